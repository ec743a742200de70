/*
 * Keeps one non-blocking CAN socket, reached through the canbus_ops() table. An m_fd of -1 means
 * closed, and send, receive and set_loopback then fail with EBADF. Failures go through fail(),
 * which builds the message from the current errno and returns -1.
 */
#include "can_node.h"

#include <cerrno>
#include <cstring>
#include <poll.h>

CanNode::~CanNode() {
    close();
}

int CanNode::fail(const char *what) {
    m_error = std::string(what) + " " + m_ifname + ": " + strerror(errno);
    return -1;
}

int CanNode::open(const std::string &ifname) {
    close();
    const CANBUS_OPS_T *ops = canbus_ops();
    m_ifname = ifname;
    int fd = ops->socket_open();
    if (fd < 0)
        return fail("cannot open a socket for");
    int index = ops->get_ifindex(fd, ifname.c_str());
    if (index < 0 || ops->bind(fd, ifname.c_str(), index) != 0 || ops->set_nonblock(fd) != 0) {
        // Closing the socket may change errno, so the bind error is saved for the message.
        int e = errno;
        ops->close(fd);
        errno = e;
        return fail("cannot bind to");
    }
    // Stored only once the set-up has succeeded, so a failed open() leaves the node closed.
    m_fd = fd;
    return 0;
}

void CanNode::close() {
    if (m_fd >= 0)
        canbus_ops()->close(m_fd);
    m_fd = -1;
}

int CanNode::set_loopback(bool on) {
    if (m_fd < 0)
        return errno = EBADF, fail("not open:");
    if (canbus_ops()->set_loopback(m_fd, on ? 1 : 0) != 0)
        return fail("cannot set the loopback of");
    return 0;
}

int CanNode::send(const CANBUS_FRAME_T &frame) {
    if (m_fd < 0)
        return errno = EBADF, fail("not open:");
    if (canbus_ops()->write(m_fd, &frame, sizeof(frame)) != ssize_t(sizeof(frame)))
        return fail("cannot send on");
    return 0;
}

int CanNode::receive(CANBUS_FRAME_T *frame, int timeout_ms) {
    if (m_fd < 0)
        return errno = EBADF, fail("not open:");
    for (;;) {
        ssize_t r = canbus_ops()->read(m_fd, frame, sizeof(*frame));
        if (r == ssize_t(sizeof(*frame)))
            return 1;
        // A read of any other size is dropped and the next one tried.
        if (r >= 0)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return fail("cannot read from");
        // The read comes first, so a frame already waiting is returned even with a timeout of 0.
        // After poll() reports data or is interrupted, the loop reads again.
        if (timeout_ms == 0)
            return 0;
        struct pollfd p = {m_fd, POLLIN, 0};
        int n = poll(&p, 1, timeout_ms);
        if (n < 0 && errno != EINTR)
            return fail("cannot wait on");
        if (n == 0)
            return 0;
    }
}
