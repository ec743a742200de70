/*
 * Records bus traffic for a reader that asks for it in portions. The thread made by start() waits
 * on the joined ports, stamps each frame and passes it to add(), while lines_since() formats a
 * numbered stretch for its caller. Both sides share the ring and its counter under one mutex;
 * stop() ends the thread through a flag and a pipe.
 */
#include "bus_trace.h"

#include "can_node.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

BusTrace::~BusTrace() {
    stop();
}

int BusTrace::start(const std::vector<std::string> &ifnames) {
    auto nodes = std::make_shared<std::vector<std::unique_ptr<CanNode>>>();
    std::vector<std::string> failures;
    for (const std::string &name : ifnames) {
        auto node = std::make_unique<CanNode>();
        // A port that cannot be joined is skipped; the first such reason is reported only when no
        // port is left.
        if (node->open(name) != 0) {
            failures.push_back(node->error());
            continue;
        }
        nodes->push_back(std::move(node));
    }
    if (nodes->empty()) {
        m_error = failures.empty() ? "no port to listen on" : failures.front();
        return -1;
    }
    if (pipe2(m_wake, O_CLOEXEC) != 0) {
        m_error = std::string("cannot make a pipe: ") + strerror(errno);
        return -1;
    }
    m_stop = false;
    // The thread holds its own share of the nodes, which keeps them open after start() has
    // returned.
    m_thread = std::thread([this, nodes] {
        std::vector<pollfd> fds;
        for (const auto &n : *nodes)
            fds.push_back({n->fd(), POLLIN, 0});
        // poll() waits without a timeout, so stop() needs this pipe to wake it.
        fds.push_back({m_wake[0], POLLIN, 0});
        while (!m_stop) {
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                break;
            for (size_t i = 0; i < nodes->size(); ++i) {
                CanLogEntry entry;
                while ((*nodes)[i]->receive(&entry.frame, 0) == 1) {
                    timespec ts;
                    clock_gettime(CLOCK_REALTIME, &ts); // a log carries wall-clock time
                    entry.seconds = static_cast<uint64_t>(ts.tv_sec);
                    entry.microseconds = static_cast<uint32_t>(ts.tv_nsec / 1000);
                    entry.ifname = (*nodes)[i]->ifname();
                    add(entry);
                }
            }
        }
    });
    return 0;
}

void BusTrace::stop() {
    if (m_thread.joinable()) {
        m_stop = true;
        char c = 0;
        (void)!write(m_wake[1], &c, 1);
        // Joined before the pipe is closed, because the thread still polls its read end.
        m_thread.join();
    }
    for (int &fd : m_wake) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void BusTrace::add(const CanLogEntry &entry) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.push_back(entry);
    ++m_last_seq;
    if (m_frames.size() > CAPACITY)
        m_frames.pop_front();
}

std::string BusTrace::lines_since(uint64_t since, uint64_t *next) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // With 5000 frames kept and the newest numbered 5200, the oldest is 5200 + 1 - 5000 = 201, and
    // frame 300 sits at index 99.
    const uint64_t first_seq = m_last_seq + 1 - m_frames.size();
    // A reader that fell behind the ring continues with the oldest kept; one
    // ahead of it (a restarted simulator) starts over.
    uint64_t seq = since + 1 < first_seq || since > m_last_seq ? first_seq : since + 1;
    std::string out;
    size_t count = 0;
    for (; seq <= m_last_seq && count < MAX_LINES; ++seq, ++count) {
        out += can_log_format(m_frames[seq - first_seq]);
        out += '\n';
    }
    *next = seq - 1;
    return out;
}
