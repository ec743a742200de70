/*
 * Connects to the display's Unix socket and gathers bytes until the peer closes the connection,
 * which marks the end of the tree; no request is written. One deadline covers the whole answer,
 * however many reads it takes. On a timeout or read error *out keeps the part received so far, so
 * the return value decides whether it may be used.
 */
#include "ui_dump_client.h"

#include "ui/framework/ui_dump_server.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The steady clock keeps a change of the system time from shortening or stretching a deadline.
long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Closes the socket whichever way the read ends.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

int ui_dump_read(const std::string &root, int timeout_ms, std::string *out, std::string *why) {
    out->clear();
    const std::string path = root + "/" + UI_DUMP_SOCKET_NAME;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must be shorter than sun_path, because the copy below includes its ending zero.
    if (path.size() >= sizeof addr.sun_path) {
        *why = "socket path too long: " + path;
        return -1;
    }
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    Fd s{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (s.fd < 0) {
        *why = std::string("socket: ") + strerror(errno);
        return -1;
    }
    if (connect(s.fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        *why = "cannot reach the display at " + path + ": " + strerror(errno) + " (is it running in this root?)";
        return -1;
    }
    const long long end = now_ms() + timeout_ms;
    char buf[8192];
    for (;;) {
        // Worked out anew in each round: with a timeout of 1000 ms and 300 ms gone, poll gets 700.
        const long long left = end - now_ms();
        if (left <= 0) {
            *why = "the display did not answer within " + std::to_string(timeout_ms) + " ms";
            return -1;
        }
        pollfd p{s.fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r <= 0)
            continue; // EINTR, or the deadline above
        ssize_t n = read(s.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = std::string("read: ") + strerror(errno);
            return -1;
        }
        if (n == 0)
            return 0;
        out->append(buf, static_cast<size_t>(n));
    }
}
