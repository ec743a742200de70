// vexor-ui-dump: prints the visible LVGL object tree of a running display,
// one JSON object a line, as the display's main loop serves it on
// ROOT/ui-dump.sock between two frames.

#include "ui/framework/ui_dump_server.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kDefaultTimeoutMs = 3000;

void usage(FILE *out) {
    fprintf(out,
            "Usage: vexor-ui-dump [--root DIR] [--timeout MS]\n"
            "Prints the visible object tree of the display running in a simulator root,\n"
            "one JSON object a line, parents before their children:\n"
            "  {\"type\":\"label\",\"x\":12,\"y\":8,\"w\":200,\"h\":36,\"text\":\"Settings\",\n"
            "   \"focused\":false,\"layer\":\"screen\",\"depth\":2}\n"
            "Objects that are hidden, or under a hidden parent, are left out.\n"
            "\n"
            "  --root DIR    the simulator root (default $VEXOR_SIM_ROOT)\n"
            "  --timeout MS  how long to wait for the display's answer (default %d)\n"
            "\n"
            "Examples:\n"
            "  vexor-ui-dump --root /tmp/boat\n"
            "  vexor-ui-dump --root sim-root | grep '\"layer\":\"top\"'\n"
            "  vexor-ui-dump --root sim-root | jq -r 'select(.type==\"label\") | .text'\n",
            kDefaultTimeoutMs);
}

long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char **argv) {
    const char *root = getenv("VEXOR_SIM_ROOT");
    int timeout_ms = kDefaultTimeoutMs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            usage(stdout);
            return 0;
        } else if (a == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (a == "--timeout" && i + 1 < argc) {
            char *end = nullptr;
            long v = strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || v <= 0 || v > 600000) {
                fprintf(stderr, "vexor-ui-dump: --timeout takes milliseconds, 1 to 600000\n");
                return 2;
            }
            timeout_ms = static_cast<int>(v);
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (root == nullptr || root[0] == '\0') {
        fprintf(stderr, "vexor-ui-dump: no simulator root: give --root DIR or set VEXOR_SIM_ROOT\n");
        return 2;
    }
    std::string path = std::string(root) + "/" + UI_DUMP_SOCKET_NAME;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        fprintf(stderr, "vexor-ui-dump: socket path too long: %s\n", path.c_str());
        return 1;
    }
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        fprintf(stderr, "vexor-ui-dump: socket: %s\n", strerror(errno));
        return 1;
    }
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        fprintf(stderr, "vexor-ui-dump: cannot reach the display at %s: %s (is it running in this root?)\n",
                path.c_str(), strerror(errno));
        close(fd);
        return 1;
    }
    const long long end = now_ms() + timeout_ms;
    char buf[8192];
    for (;;) {
        long long left = end - now_ms();
        if (left <= 0) {
            fprintf(stderr, "vexor-ui-dump: the display did not answer within %d ms\n", timeout_ms);
            close(fd);
            return 1;
        }
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fprintf(stderr, "vexor-ui-dump: read: %s\n", strerror(errno));
            close(fd);
            return 1;
        }
        if (n == 0)
            break;
        if (fwrite(buf, 1, static_cast<size_t>(n), stdout) != static_cast<size_t>(n)) {
            fprintf(stderr, "vexor-ui-dump: cannot write: %s\n", strerror(errno));
            close(fd);
            return 1;
        }
    }
    close(fd);
    return fflush(stdout) == 0 ? 0 : 1;
}
