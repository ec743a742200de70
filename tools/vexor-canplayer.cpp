// Replays a log of frames (vexor-candump -L, candump -L) onto buses.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "can_frame_text.h"
#include "can_node.h"
#include "tool_root.h"
#include "os/os_clock.h"
#include "os/os_paths.h"

static void usage(FILE *out) {
    fprintf(out, "Usage: vexor-canplayer [--root DIR] [-I FILE] [-l LOOPS|i] [-t] [-g MS] [-s S] [-n COUNT] [-x] [-v]\n"
                 "                       [TO=FROM...]\n"
                 "Sends the frames of a log, keeping the time between them as recorded.\n"
                 "\n"
                 "  --root DIR  the simulator root (default $VEXOR_SIM_ROOT); without one\n"
                 "              the frames go to the real SocketCAN interfaces\n"
                 "  -I FILE     the log (default standard input)\n"
                 "  -l LOOPS    play the log LOOPS times (default 1); i plays it for ever\n"
                 "  -t          ignore the time stamps: send one frame every -g milliseconds\n"
                 "  -g MS       the gap between frames when time stamps are ignored (default 1)\n"
                 "  -s S        skip any pause of more than S seconds between two frames\n"
                 "  -n COUNT    stop after COUNT frames\n"
                 "  -x          no local loopback: programs on this host (or root) do not\n"
                 "              hear the frames, only other hosts on a real bus do\n"
                 "  -v          print each frame as it is sent\n"
                 "  TO=FROM     send frames logged on FROM to interface TO; once any such\n"
                 "              assignment is given, frames of other interfaces are skipped\n"
                 "  --help      this text\n"
                 "\n"
                 "Log lines look like (1700000000.123456) can0 702#021F005000000000; lines not\n"
                 "beginning with '(' are ignored, CAN FD frames (##) skipped with a warning.\n"
                 "\n"
                 "Examples:\n"
                 "  vexor-canplayer --root /tmp/boat -I trace.log\n"
                 "  vexor-canplayer -I trace.log can1=can0      # can0's frames onto can1\n"
                 "  vexor-canplayer -I trace.log -l i -s 2      # for ever, no pause over 2 s\n"
                 "  vexor-candump -L can0 | vexor-canplayer can1=can0 -t -g 0\n");
}

// Refuses empty text, trailing characters, overflow and values below min, and leaves *out alone
// then, so a default survives until a good value is read.
static bool parse_number(const char *text, long min, long *out) {
    char *end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno || !end || end == text || *end || v < min)
        return false;
    *out = v;
    return true;
}

// Works in three stages: the arguments, then the whole log up to its end, then the sending. A
// malformed line or a bus that cannot be opened therefore ends the program before the first frame
// goes out.
int main(int argc, char **argv) {
    const char *root = getenv("VEXOR_SIM_ROOT");
    const char *input = nullptr;
    bool ignore_time = false, verbose = false, no_loopback = false;
    // skip_s of -1 means that no pause is skipped; 0 is a real setting that skips each pause.
    long loops = 1, gap_ms = 1, skip_s = -1, count = 0; // loops 0: for ever; count 0: all
    std::map<std::string, std::string> route; // logged name -> interface
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if ((a == "--root" || a == "-I" || a == "-l" || a == "-g" || a == "-s" || a == "-n") &&
                   i + 1 >= argc) {
            fprintf(stderr, "vexor-canplayer: %s needs a value\n", a.c_str());
            return 2;
        } else if (a == "--root") {
            root = argv[++i];
        } else if (a == "-I") {
            input = argv[++i];
        } else if (a == "-l") {
            ++i;
            if (strcmp(argv[i], "i") == 0) {
                loops = 0;
            } else if (!parse_number(argv[i], 1, &loops)) {
                fprintf(stderr, "vexor-canplayer: -l needs a count of 1 or more or i, not '%s'\n", argv[i]);
                return 2;
            }
        } else if (a == "-g" || a == "-s" || a == "-n") {
            long *v = a == "-g" ? &gap_ms : a == "-s" ? &skip_s : &count;
            // -n starts at 1 because a count of 0 stands for no limit; -g and -s accept 0.
            if (!parse_number(argv[++i], a == "-n" ? 1 : 0, v)) {
                fprintf(stderr, "vexor-canplayer: %s needs a whole number, not '%s'\n", a.c_str(), argv[i]);
                return 2;
            }
        } else if (a == "-t") {
            ignore_time = true;
        } else if (a == "-x") {
            no_loopback = true;
        } else if (a == "-v") {
            verbose = true;
        } else if (a.find('=') != std::string::npos && a[0] != '-') {
            size_t eq = a.find('=');
            // can1=can0 is stored as route["can0"] = "can1", since the lookup goes by the logged
            // name. A second assignment for the same logged name replaces the first, so a frame
            // goes to one interface.
            route[a.substr(eq + 1)] = a.substr(0, eq);
        } else {
            fprintf(stderr, "vexor-canplayer: unknown argument %s\n", a.c_str());
            return 2;
        }
    }

    FILE *in = input ? fopen(input, "r") : stdin;
    if (!in) {
        fprintf(stderr, "vexor-canplayer: cannot open %s: %s\n", input, strerror(errno));
        return 1;
    }
    // A frame to send, and the interface its log line named.
    struct Entry : CanLogEntry {
        std::string logged_as;
    };
    std::vector<Entry> entries;
    long fd_lines = 0;
    char line[512];
    for (int number = 1; fgets(line, sizeof line, in); number++) {
        std::string l = line;
        if (l.empty() || l[0] != '(')
            continue; // comments and headers, as canplayer reads them
        CanLogEntry e;
        std::string why;
        if (!can_log_parse(l, &e, &why)) {
            // The parser refuses CAN FD lines too; the "##" tells them from malformed ones, which
            // end the program. The first is reported with its line number, the others just counted
            // for the total.
            if (l.find("##") != std::string::npos) {
                if (fd_lines++ == 0)
                    fprintf(stderr, "vexor-canplayer: line %d: CAN FD frame skipped (only classic frames are sent)\n",
                            number);
                continue;
            }
            fprintf(stderr, "vexor-canplayer: line %d: %s\n", number, why.c_str());
            return 2;
        }
        Entry entry;
        // The logged name is saved before the route changes e.ifname, as -v prints both.
        entry.logged_as = e.ifname;
        if (!route.empty()) {
            auto it = route.find(e.ifname);
            if (it == route.end())
                continue;
            e.ifname = it->second;
        }
        // Assigns the base part alone, so logged_as keeps its value.
        static_cast<CanLogEntry &>(entry) = e;
        entries.push_back(entry);
    }
    if (in != stdin)
        fclose(in);
    if (fd_lines > 1)
        fprintf(stderr, "vexor-canplayer: %ld CAN FD frames skipped in all\n", fd_lines);

    if (tool_select_root("vexor-canplayer", root) != 0)
        return 1;
    std::map<std::string, std::unique_ptr<CanNode>> nodes;
    for (const Entry &e : entries) {
        // Frames for the same interface share one node, opened when the first of them is met.
        if (nodes.count(e.ifname))
            continue;
        auto node = std::make_unique<CanNode>();
        // The order matters: the loopback setting is tried only on a node that has been opened.
        if (node->open(e.ifname) != 0 || (no_loopback && node->set_loopback(false) != 0)) {
            fprintf(stderr, "vexor-canplayer: %s\n", node->error().c_str());
            return 1;
        }
        nodes[e.ifname] = std::move(node);
    }
    // Counts over all loops, so -n 10 with a log of 4 frames stops at the second frame of the
    // third loop.
    long sent = 0;
    for (long loop = 0; loops == 0 || loop < loops; loop++) {
        if (entries.empty())
            break;
        // Time of the log that the clock's "now" stands for; moved on past
        // any pause that -s skips.
        uint64_t started = os_clock_now_us();
        // Both references start anew in each loop, so the first frame of a repeat is due at once,
        // whatever the log's time span.
        uint64_t base = entries[0].seconds * 1000000 + entries[0].microseconds, previous = base;
        for (const Entry &e : entries) {
            uint64_t at = e.seconds * 1000000 + e.microseconds;
            if (ignore_time) {
                // The gap comes before each frame but the very first, which also puts one between
                // two loops.
                if (sent > 0 && gap_ms > 0)
                    os_clock_sleep_us(uint64_t(gap_ms) * 1000);
            } else {
                // With -s 2 and frames at 100.0, 100.5 and 110.5 s, the last pause is 10 s, so
                // base moves from 100.0 to 110.0. The third frame is then due 0.5 s after the
                // start, just like the second, and goes at once.
                if (skip_s >= 0 && at > previous && at - previous > uint64_t(skip_s) * 1000000)
                    base += at - previous; // the pause is skipped: the frame goes at once
                previous = at;
                // Due times are counted from the start of the loop and not from the previous
                // frame, so small delays do not add up. A frame stamped before base is due at the
                // start; the test avoids an unsigned difference below zero.
                uint64_t due = started + (at > base ? at - base : 0);
                uint64_t now = os_clock_now_us();
                if (due > now)
                    os_clock_sleep_us(due - now);
            }
            if (nodes[e.ifname]->send(e.frame) != 0) {
                fprintf(stderr, "vexor-canplayer: %s\n", nodes[e.ifname]->error().c_str());
                return 1;
            }
            if (verbose) // as canplayer: "can1 (can0)      702   [8]  02 1F ..."
                printf("%s (%s) %s\n", e.ifname.c_str(), e.logged_as.c_str(), can_dump_frame(e.frame, true).c_str());
            // sent starts at 0 and is raised before the comparison, so a count of 0 does not stop
            // the replay.
            if (++sent == count)
                return 0;
        }
    }
    return 0;
}
