/*
 * Gives each client one snapshot of the object tree and then closes the connection; nothing is
 * read from the client. ui_dump_server_init() must first open the listener kept in m_listenFd,
 * otherwise ui_dump_server_process() returns at once. Each pass accepts clients, fills in the text
 * for new ones and sends what their sockets take. A slow client stays in m_clients until it has
 * everything, fails or runs out of frames.
 */
#include "ui/framework/ui_dump_server.h"

#include "ui/framework/ui_dump.h"
#include "os/os_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// A few tools at a time; more wait in the backlog.
constexpr size_t kMaxClients = 8;
// A client that stops reading is dropped after this many frames (10 s).
constexpr unsigned kClientFrames = 400;

// pending is the client's own copy of the tree and sent the offset of the first unsent byte.
// frames counts completed passes; 0 means pending is still to be filled.
struct CLIENT_T {
    int fd;
    std::string pending;
    size_t sent;
    unsigned frames;
};

int m_listenFd = -1;
std::vector<CLIENT_T> m_clients;

void accept_clients() {
    while (m_clients.size() < kMaxClients) {
        // Any failure, an empty backlog included, ends accepting until the next frame.
        int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        m_clients.push_back({fd, std::string(), 0, 0});
    }
}

// Sends what the socket takes now. False when the client is finished.
bool send_some(CLIENT_T &c) {
    while (c.sent < c.pending.size()) {
        // MSG_NOSIGNAL makes a closed peer an ordinary error instead of a SIGPIPE, which would end
        // the process by default.
        ssize_t n =
            send(c.fd, c.pending.data() + c.sent, c.pending.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        // A full socket keeps the client: if 4096 of 10000 bytes were taken, the next frame goes
        // on at offset 4096. Other errors finish it.
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.sent += static_cast<size_t>(n);
    }
    return false;
}

} // namespace

int ui_dump_server_init(void) {
    // A repeated call reports the open listener and creates no second one.
    if (!os_is_simulated() || m_listenFd >= 0)
        return m_listenFd >= 0 ? 1 : 0;
    std::string path = std::string(os_sim_root()) + "/" + UI_DUMP_SOCKET_NAME;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Equality is refused too, because the terminating null must also fit.
    if (path.size() >= sizeof addr.sun_path) {
        printf("ERROR: ui dump socket path too long: %s\n", path.c_str());
        return 0;
    }
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        printf("ERROR: ui dump socket: %s\n", strerror(errno));
        return 0;
    }
    // A socket left by an earlier run of this root is ours to replace.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        printf("ERROR: ui dump socket %s: %s\n", path.c_str(), strerror(errno));
        close(fd);
        return 0;
    }
    m_listenFd = fd;
    return 1;
}

void ui_dump_server_process(void) {
    if (m_listenFd < 0)
        return;
    accept_clients();
    std::string tree;
    bool haveTree = false;
    for (size_t i = 0; i < m_clients.size();) {
        CLIENT_T &c = m_clients[i];
        if (c.frames == 0) {
            // Built once for all clients that are new in this frame, and not at all when there are
            // none.
            if (!haveTree) {
                tree = ui_dump_text();
                haveTree = true;
            }
            c.pending = tree;
        }
        // The send comes before the count, so a client still unfinished after its 400th pass is
        // dropped.
        bool more = send_some(c) && ++c.frames < kClientFrames;
        if (more) {
            ++i;
            continue;
        }
        close(c.fd);
        // Erasing moves the next client into slot i, so i stays as it is. The reference c must not
        // be used after this.
        m_clients.erase(m_clients.begin() + static_cast<long>(i));
    }
}
