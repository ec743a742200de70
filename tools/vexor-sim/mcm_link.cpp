/*
 * Carries one request and its reply over a fresh Unix stream socket, blocking the caller until the
 * peer closes or the deadline passes. Closing the sending side ends the request; the peer's close
 * ends the reply. *reply holds either the answer or a failure reason, so only the return value
 * tells them apart.
 */
#include "mcm_link.h"

#include "os/os_clock.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int mcm_link_command(const std::string &socket_path, const std::string &line, std::string *reply) {
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // The >= leaves room for the terminating zero, which the zeroed addr supplies.
    if (socket_path.size() >= sizeof addr.sun_path) {
        *reply = "socket path too long: " + socket_path;
        return -1;
    }
    memcpy(addr.sun_path, socket_path.c_str(), socket_path.size());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        *reply = "cannot reach the MCM simulator at " + socket_path + ": " + strerror(errno);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    const std::string out = line + "\n";
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            *reply = std::string("cannot send to the MCM simulator: ") + strerror(errno);
            close(fd);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    // The simulator answers and closes once it has read everything we send.
    shutdown(fd, SHUT_WR);
    reply->clear();
    const uint64_t deadline = os_clock_now_us() + static_cast<uint64_t>(MCM_LINK_TIMEOUT_MS) * 1000;
    for (;;) {
        const uint64_t now = os_clock_now_us();
        if (now >= deadline) {
            *reply = "no answer from the MCM simulator";
            close(fd);
            return -1;
        }
        pollfd p = {fd, POLLIN, 0};
        // Rounds up, since 400 us left would otherwise give a 0 ms timeout and spin: (400 + 999) /
        // 1000 = 1.
        int r = poll(&p, 1, static_cast<int>((deadline - now + 999) / 1000));
        if (r < 0 && errno != EINTR)
            break;
        if (r <= 0)
            continue;
        char buf[1024];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        // Past the limit, data is still read but dropped, so the peer can finish writing and
        // close.
        if (reply->size() < MCM_LINK_MAX_REPLY)
            reply->append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return 0;
}
