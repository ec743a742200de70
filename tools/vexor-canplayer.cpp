// Replays a log of frames (vexor-candump -L, candump -L) onto buses.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "can_frame_text.h"
#include "can_node.h"
#include "os/os_clock.h"
#include "os/os_paths.h"

static void usage(FILE *out) {
    fprintf(out, "Usage: vexor-canplayer [--root DIR] [-I FILE] [-t] [-l LOOPS] [-v] [TO=FROM...]\n"
                 "Sends the frames of a log, keeping the time between them as recorded.\n"
                 "\n"
                 "  --root DIR  the simulator root (default $VEXOR_SIM_ROOT); without one\n"
                 "              the frames go to the real SocketCAN interfaces\n"
                 "  -I FILE     the log (default standard input)\n"
                 "  -t          ignore the time stamps: send as fast as possible\n"
                 "  -l LOOPS    play the log LOOPS times (default 1)\n"
                 "  -v          print each frame as it is sent\n"
                 "  TO=FROM     send frames logged on FROM to interface TO; once any such\n"
                 "              assignment is given, frames of other interfaces are skipped\n"
                 "  --help      this text\n"
                 "\n"
                 "Log lines look like (1700000000.123456) can0 702#021F005000000000.\n"
                 "\n"
                 "Examples:\n"
                 "  vexor-canplayer --root /tmp/boat -I trace.log\n"
                 "  vexor-canplayer -I trace.log can1=can0      # can0's frames onto can1\n"
                 "  vexor-candump -L can0 | vexor-canplayer can1=can0 -t\n");
}

int main(int argc, char **argv) {
    const char *root = getenv("VEXOR_SIM_ROOT");
    const char *input = nullptr;
    bool ignore_time = false, verbose = false;
    long loops = 1;
    std::map<std::string, std::string> route; // logged name -> interface
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if ((a == "--root" || a == "-I" || a == "-l") && i + 1 >= argc) {
            fprintf(stderr, "vexor-canplayer: %s needs a value\n", a.c_str());
            return 2;
        } else if (a == "--root") {
            root = argv[++i];
        } else if (a == "-I") {
            input = argv[++i];
        } else if (a == "-l") {
            char *end = nullptr;
            loops = strtol(argv[++i], &end, 10);
            if (!end || *end || loops < 1) {
                fprintf(stderr, "vexor-canplayer: -l needs a count of 1 or more, not '%s'\n", argv[i]);
                return 2;
            }
        } else if (a == "-t") {
            ignore_time = true;
        } else if (a == "-v") {
            verbose = true;
        } else if (a.find('=') != std::string::npos && a[0] != '-') {
            size_t eq = a.find('=');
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
    std::vector<CanLogEntry> entries;
    char line[256];
    for (int number = 1; fgets(line, sizeof line, in); number++) {
        std::string l = line;
        if (l.find_first_not_of(" \t\r\n") == std::string::npos || l[0] == '#')
            continue;
        CanLogEntry e;
        std::string why;
        if (!can_log_parse(l, &e, &why)) {
            fprintf(stderr, "vexor-canplayer: line %d: %s\n", number, why.c_str());
            return 2;
        }
        if (!route.empty()) {
            auto it = route.find(e.ifname);
            if (it == route.end())
                continue;
            e.ifname = it->second;
        }
        entries.push_back(e);
    }
    if (in != stdin)
        fclose(in);

    os_set_sim_root(root && root[0] ? root : nullptr);
    std::map<std::string, std::unique_ptr<CanNode>> nodes;
    for (const CanLogEntry &e : entries) {
        if (nodes.count(e.ifname))
            continue;
        auto node = std::make_unique<CanNode>();
        if (node->open(e.ifname) != 0) {
            fprintf(stderr, "vexor-canplayer: %s\n", node->error().c_str());
            return 1;
        }
        nodes[e.ifname] = std::move(node);
    }
    for (long loop = 0; loop < loops; loop++) {
        uint64_t started = os_clock_now_us();
        for (const CanLogEntry &e : entries) {
            if (!ignore_time) {
                uint64_t first = entries[0].seconds * 1000000 + entries[0].microseconds;
                uint64_t at = e.seconds * 1000000 + e.microseconds;
                uint64_t due = started + (at > first ? at - first : 0);
                uint64_t now = os_clock_now_us();
                if (due > now)
                    os_clock_sleep_us(due - now);
            }
            if (nodes[e.ifname]->send(e.frame) != 0) {
                fprintf(stderr, "vexor-canplayer: %s\n", nodes[e.ifname]->error().c_str());
                return 1;
            }
            if (verbose)
                printf("%s\n", can_log_format(e).c_str());
        }
    }
    return 0;
}
