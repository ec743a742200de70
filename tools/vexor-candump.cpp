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
#include "os/os_clock.h"
#include "os/os_paths.h"

static volatile sig_atomic_t m_stop = 0;

static void on_signal(int) {
    m_stop = 1;
}

static void usage(FILE *out) {
    fprintf(out, "Usage: vexor-candump [--root DIR] [-L] [-n COUNT] [-T MS] IFNAME...\n"
                 "Prints every frame received on the given interfaces until interrupted.\n"
                 "\n"
                 "  --root DIR  the simulator root (default $VEXOR_SIM_ROOT); without one\n"
                 "              the real SocketCAN interfaces are read\n"
                 "  -L          log format, one line per frame, that vexor-canplayer,\n"
                 "              canplayer and log2asc read\n"
                 "  -n COUNT    stop after COUNT frames\n"
                 "  -T MS       stop when no frame came for MS milliseconds\n"
                 "  --help      this text\n"
                 "\n"
                 "Examples:\n"
                 "  vexor-candump --root /tmp/boat can0\n"
                 "      can0  702   [8]  02 1F 00 50 00 00 00 00\n"
                 "  vexor-candump -L can0 can1 > trace.log\n"
                 "      (1700000000.123456) can0 702#021F005000000000\n"
                 "  vexor-candump -L -n 1 -T 1000 can0     # one frame, or give up after 1 s\n"
                 "  log2asc -I trace.log can0 can1 > trace.asc\n");
}

static bool parse_count(const char *text, long *out) {
    char *end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno || !end || *end || v < 0)
        return false;
    *out = v;
    return true;
}

int main(int argc, char **argv) {
    const char *root = getenv("VEXOR_SIM_ROOT");
    bool log = false;
    long count = 0, timeout_ms = -1;
    std::vector<std::string> ifnames;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "-L") {
            log = true;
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
            ifnames.push_back(a);
        }
    }
    if (ifnames.empty()) {
        usage(stderr);
        return 2;
    }
    os_set_sim_root(root && root[0] ? root : nullptr);
    std::vector<std::unique_ptr<CanNode>> nodes;
    size_t width = 0;
    for (const std::string &name : ifnames) {
        nodes.push_back(std::make_unique<CanNode>());
        if (nodes.back()->open(name) != 0) {
            fprintf(stderr, "vexor-candump: %s\n", nodes.back()->error().c_str());
            return 1;
        }
        width = name.size() > width ? name.size() : width;
    }
    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    setvbuf(stdout, nullptr, _IOLBF, 0);

    long seen = 0;
    uint64_t quiet_since = os_clock_now_us();
    std::vector<struct pollfd> fds;
    for (auto &node : nodes)
        fds.push_back({node->fd(), POLLIN, 0});
    while (!m_stop && (count == 0 || seen < count)) {
        bool any = false;
        for (auto &node : nodes) {
            CANBUS_FRAME_T f;
            int r = 0;
            while ((count == 0 || seen < count) && (r = node->receive(&f, 0)) == 1) {
                any = true;
                seen++;
                if (log) {
                    struct timespec ts;
                    clock_gettime(CLOCK_REALTIME, &ts); // a log carries wall-clock time
                    CanLogEntry e;
                    e.seconds = uint64_t(ts.tv_sec);
                    e.microseconds = uint32_t(ts.tv_nsec / 1000);
                    e.ifname = node->ifname();
                    e.frame = f;
                    printf("%s\n", can_log_format(e).c_str());
                } else {
                    printf("%s\n", can_dump_format(node->ifname(), f, width).c_str());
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
            quiet_since = os_clock_now_us();
            continue;
        }
        int wait_ms = 100; // short enough to notice a signal soon
        if (timeout_ms >= 0) {
            uint64_t quiet_ms = (os_clock_now_us() - quiet_since) / 1000;
            if (quiet_ms >= uint64_t(timeout_ms))
                break;
            if (uint64_t(timeout_ms) - quiet_ms < uint64_t(wait_ms))
                wait_ms = int(uint64_t(timeout_ms) - quiet_ms);
        }
        if (poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) {
            fprintf(stderr, "vexor-candump: cannot wait for frames: %s\n", strerror(errno));
            return 1;
        }
    }
    return 0;
}
