// Prints the frames seen on one or more buses, as can-utils' candump does.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

#include "can_frame_text.h"
#include "can_node.h"
#include "tool_root.h"
#include "os/os_clock.h"
#include "os/os_paths.h"

// The handler does no more than set this flag, which the main loop tests; volatile sig_atomic_t is
// a type that a signal handler may write.
static volatile sig_atomic_t m_stop = 0;

static void on_signal(int) {
    m_stop = 1;
}

// Goes to stdout for --help, and to stderr with exit status 2 when no interface is given.
static void usage(FILE *out) {
    fprintf(out, "Usage: vexor-candump [--root DIR] [-L] [-t a|d|z|A] [-n COUNT] [-T MS] IFNAME[,FILTER]...\n"
                 "Prints every frame received on the given interfaces until interrupted.\n"
                 "\n"
                 "  --root DIR  the simulator root (default $VEXOR_SIM_ROOT); without one\n"
                 "              the real SocketCAN interfaces are read\n"
                 "  -L          log format, one line per frame, that vexor-canplayer,\n"
                 "              canplayer and log2asc read\n"
                 "  -t TYPE     time stamps: a absolute, d delta to the previous frame,\n"
                 "              z since the first frame, A absolute with the date\n"
                 "  -n COUNT    stop after COUNT frames\n"
                 "  -T MS       stop when no frame came for MS milliseconds\n"
                 "  --help      this text\n"
                 "\n"
                 "Filters, comma separated after the interface, as candump takes them:\n"
                 "  ID:MASK     frames whose identifier & MASK equals ID & MASK\n"
                 "  ID~MASK     frames whose identifier & MASK differs from ID & MASK\n"
                 "  j           all filters must match (default: any one of them)\n"
                 "  An ID of 8 hex digits is an extended identifier.\n"
                 "\n"
                 "Examples:\n"
                 "  vexor-candump --root /tmp/boat can0\n"
                 "      can0  702   [8]  02 1F 00 50 00 00 00 00\n"
                 "  vexor-candump -t a can0,702:7FF,764:7FF     # the state and the heartbeat\n"
                 "   (1700000000.123456)  can0  702   [8]  02 1F 00 50 00 00 00 00\n"
                 "  vexor-candump can0,0FFFFFF0:1FFFFFF0 can1,700~700\n"
                 "  vexor-candump -L can0 can1 > trace.log\n"
                 "      (1700000000.123456) can0 702#021F005000000000\n"
                 "  vexor-candump -L -n 1 -T 1000 can0     # one frame, or give up after 1 s\n"
                 "  log2asc -I trace.log can0 can1 > trace.asc\n");
}

// One interface with candump's filters.
struct Listen {
    std::string ifname;
    struct Filter {
        uint32_t id, mask;
        bool inverse;
    };
    std::vector<Filter> filters;
    bool join = false;
    // Without join the first matching filter accepts the frame; with join the first failing one
    // rejects it. The comparison with inverse flips the result: for 400~700, identifier 702 gives
    // 700 against 400, which differs, so it matches, while 412 gives 400 and does not.
    bool accepts(const CANBUS_FRAME_T &f) const {
        if (filters.empty())
            return true;
        for (const Filter &flt : filters) {
            bool match = ((f.can_id & flt.mask) == (flt.id & flt.mask)) != flt.inverse;
            if (match && !join)
                return true;
            if (!match && join)
                return false;
        }
        // Reaching the end means that no filter matched (join false) or that none failed (join
        // true), so join itself is the answer.
        return join;
    }
};

// Takes 1 to 8 hex digits, which fit in 32 bits. The character check comes first because strtoul
// alone would also take blanks, a sign or a 0x prefix. *out is not touched on failure.
static bool parse_hex(const std::string &text, uint32_t *out) {
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    *out = uint32_t(strtoul(text.c_str(), nullptr, 16));
    return true;
}

// "can0,702:7FF,400~700,j": the interface and its filters. An error-frame
// mask (#...) is taken and has no effect: error frames never reach a node.
static bool parse_listen(const std::string &arg, Listen *out, std::string *why) {
    // Without a comma, find gives npos and substr takes the whole argument as the interface name.
    size_t comma = arg.find(',');
    out->ifname = arg.substr(0, comma);
    // For "can0,702:7FF,j" comma is 4 and next is 12, so f is the 7 characters from position 5,
    // "702:7FF". In the next round next is npos and f is the rest, "j".
    while (comma != std::string::npos) {
        size_t next = arg.find(',', comma + 1);
        std::string f = arg.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
        comma = next;
        if (f == "j" || f == "J") {
            out->join = true;
            continue;
        }
        uint32_t mask;
        if (!f.empty() && f[0] == '#' && parse_hex(f.substr(1), &mask))
            continue;
        size_t sep = f.find_first_of(":~");
        Listen::Filter flt = {};
        // The test for a missing separator must come first: the calls after it use sep as a
        // position. An empty part between two commas fails here as well.
        if (sep == std::string::npos || !parse_hex(f.substr(0, sep), &flt.id) ||
            !parse_hex(f.substr(sep + 1), &flt.mask)) {
            *why = "bad filter '" + f + "' (ID:MASK or ID~MASK in hex)";
            return false;
        }
        flt.inverse = f[sep] == '~';
        // The separator at position 8 means that eight digits were written: 00000702 is an
        // extended identifier, 702 a standard one. The flag counts in the comparison only where
        // the mask has that bit too.
        if (sep == 8)
            flt.id |= CANBUS_EFF_FLAG;
        // Without this bit in the mask, the error flag has no say in whether a filter matches.
        flt.mask &= ~CANBUS_ERR_FLAG;
        out->filters.push_back(flt);
    }
    if (out->ifname.empty()) {
        *why = "no interface in '" + arg + "'";
        return false;
    }
    return true;
}

// candump's time stamp in front of a line, or nothing.
static std::string stamp_text(char type, const struct timespec &now, struct timespec *first, struct timespec *last) {
    char buf[64];
    if (type == 'a') {
        snprintf(buf, sizeof buf, " (%010lld.%06ld)", (long long)now.tv_sec, now.tv_nsec / 1000);
    } else if (type == 'A') {
        struct tm tm;
        localtime_r(&now.tv_sec, &tm);
        char date[32];
        strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &tm);
        snprintf(buf, sizeof buf, " (%s.%06ld)", date, now.tv_nsec / 1000);
    } else if (type == 'd' || type == 'z') {
        struct timespec *from = type == 'd' ? last : first;
        // A zero time means not set yet: the first stamped frame becomes its own reference and
        // shows 000.000000.
        if (from->tv_sec == 0 && from->tv_nsec == 0)
            *from = now;
        // From 10.900000000 to 12.000100000 this is 2000000 - 899900 = 1100100 microseconds,
        // printed as 001.100100.
        long long us = (now.tv_sec - from->tv_sec) * 1000000LL + (now.tv_nsec - from->tv_nsec) / 1000;
        // The wall clock can be set back between two frames; the difference is then shown as zero.
        if (us < 0)
            us = 0;
        snprintf(buf, sizeof buf, " (%03lld.%06lld)", us / 1000000, us % 1000000);
        // Moving last on makes d a step from frame to frame, while first stays put for z.
        if (type == 'd')
            *last = now;
    } else {
        return "";
    }
    return buf;
}

static bool parse_count(const char *text, long *out) {
    char *end = nullptr;
    // strtol reports overflow through errno and does not clear it on success, so it is reset
    // before the call. The test of *end refuses trailing text such as "10ms".
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno || !end || *end || v < 0)
        return false;
    *out = v;
    return true;
}

// Exit status 2 stands for a bad command line, 1 for a root, bus or poll that fails, and 0 for
// help or a normal stop. The arguments are checked before a bus is opened.
int main(int argc, char **argv) {
    const char *root = getenv("VEXOR_SIM_ROOT");
    bool log = false;
    char stamps = 0;
    long count = 0, timeout_ms = -1;
    std::vector<Listen> listens;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "-L") {
            log = true;
        } else if (a.rfind("-t", 0) == 0 && a != "-T") {
            // The type may be attached (-ta) or be the next argument (-t a). If there is no next
            // argument it stays empty and is refused below.
            std::string type = a.size() > 2 ? a.substr(2) : i + 1 < argc ? argv[++i] : "";
            if (type.size() != 1 || std::string("adzA").find(type[0]) == std::string::npos) {
                fprintf(stderr, "vexor-candump: -t needs a, d, z or A, not '%s'\n", type.c_str());
                return 2;
            }
            stamps = type[0];
        } else if ((a == "--root" || a == "-n" || a == "-T") && i + 1 >= argc) {
            fprintf(stderr, "vexor-candump: %s needs a value\n", a.c_str());
            return 2;
        } else if (a == "--root") {
            root = argv[++i];
        } else if (a == "-n" || a == "-T") {
            long v;
            if (!parse_count(argv[++i], &v)) {
                fprintf(stderr, "vexor-candump: %s needs a whole number, not '%s'\n", a.c_str(), argv[i]);
                return 2;
            }
            (a == "-n" ? count : timeout_ms) = v;
        } else if (!a.empty() && a[0] == '-') {
            fprintf(stderr, "vexor-candump: unknown option %s\n", a.c_str());
            return 2;
        } else {
            Listen l;
            std::string why;
            if (!parse_listen(a, &l, &why)) {
                fprintf(stderr, "vexor-candump: %s\n", why.c_str());
                return 2;
            }
            listens.push_back(l);
        }
    }
    if (listens.empty()) {
        usage(stderr);
        return 2;
    }
    // The root has to be selected before the nodes are opened, as it decides whether they work in
    // a simulator or on real interfaces.
    if (tool_select_root("vexor-candump", root) != 0)
        return 1;
    std::vector<std::unique_ptr<CanNode>> nodes;
    size_t width = 0;
    // nodes and listens are filled in the same order, so that listens[n] holds the filters for
    // nodes[n]. The longest interface name becomes the column width of the dump.
    for (const Listen &l : listens) {
        nodes.push_back(std::make_unique<CanNode>());
        if (nodes.back()->open(l.ifname) != 0) {
            fprintf(stderr, "vexor-candump: %s\n", nodes.back()->error().c_str());
            return 1;
        }
        width = l.ifname.size() > width ? l.ifname.size() : width;
    }
    struct timespec first = {}, last = {};
    bool wide_ids = false; // once an extended identifier was shown
    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    // Line buffering hands on each line as it is finished, also when stdout is a pipe or a file.
    setvbuf(stdout, nullptr, _IOLBF, 0);

    long seen = 0;
    // Start of the current silence for -T. It begins here, so the limit also applies before the
    // first frame.
    uint64_t quiet_since = os_clock_now_us();
    std::vector<struct pollfd> fds;
    for (auto &node : nodes)
        fds.push_back({node->fd(), POLLIN, 0});
    while (!m_stop && (count == 0 || seen < count)) {
        bool any = false;
        for (size_t n = 0; n < nodes.size(); n++) {
            CanNode *node = nodes[n].get();
            CANBUS_FRAME_T f;
            int r = 0;
            // Takes out what is waiting on this node without blocking: 1 is a frame, a negative
            // value an error, and another result ends this node's turn. The count is tested first,
            // so no further frame is taken once -n is reached.
            while ((count == 0 || seen < count) && (r = node->receive(&f, 0)) == 1) {
                // Set before the filters are asked: a frame that they reject still ends the
                // silence for -T, but does not count for -n.
                any = true;
                if (!listens[n].accepts(f))
                    continue;
                seen++;
                struct timespec ts;
                clock_gettime(CLOCK_REALTIME, &ts); // a log and its stamps carry wall-clock time
                if (log) {
                    CanLogEntry e;
                    e.seconds = uint64_t(ts.tv_sec);
                    e.microseconds = uint32_t(ts.tv_nsec / 1000);
                    e.ifname = node->ifname();
                    e.frame = f;
                    printf("%s\n", can_log_format(e).c_str());
                } else {
                    // Stays true once set, so the wide identifier column does not switch back for
                    // later standard frames.
                    wide_ids = wide_ids || (f.can_id & CANBUS_EFF_FLAG) != 0;
                    printf("%s%s\n", stamp_text(stamps, ts, &first, &last).c_str(),
                           can_dump_format(node->ifname(), f, width, wide_ids).c_str());
                }
            }
            if (count != 0 && seen >= count)
                break;
            if (r < 0) {
                fprintf(stderr, "vexor-candump: %s\n", node->error().c_str());
                return 1;
            }
        }
        if (any) {
            // Another pass follows at once, without polling, until a pass over the nodes finds
            // nothing.
            quiet_since = os_clock_now_us();
            continue;
        }
        int wait_ms = 100; // short enough to notice a signal soon
        if (timeout_ms >= 0) {
            // With -T 250 and 200 ms of silence the wait is cut to 50 ms, so the limit is not
            // overrun by a full poll interval. With -T 0 the program ends at the first pass that
            // finds nothing.
            uint64_t quiet_ms = (os_clock_now_us() - quiet_since) / 1000;
            if (quiet_ms >= uint64_t(timeout_ms))
                break;
            if (uint64_t(timeout_ms) - quiet_ms < uint64_t(wait_ms))
                wait_ms = int(uint64_t(timeout_ms) - quiet_ms);
        }
        // A signal interrupts poll with EINTR; that is no error here, and the loop condition then
        // sees m_stop.
        if (poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) {
            fprintf(stderr, "vexor-candump: cannot wait for frames: %s\n", strerror(errno));
            return 1;
        }
    }
    return 0;
}
