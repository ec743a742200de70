#include "os/os_console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pipe takes writes up to this size whole, never mixed with another
// writer's; longer text is written in pieces cut at line ends.
constexpr size_t PIECE = 4096;
// What these lines may keep queued on a terminal: half of a serial port's
// usual transmit buffer (a page), so that the rest stays free.
constexpr size_t TTY_SHARE = 2048;

std::mutex m_lock;
// A description of standard output of its own, so that it alone does not
// wait: the descriptor 1 that everything else prints through keeps its mode.
int m_fd = -1;
dev_t m_dev = 0;
ino_t m_ino = 0;
bool m_socket = false;
bool m_direct = false; // a file or device that never makes a writer wait long
bool m_tty = false;
// What these lines may keep queued in the output: the other lines of the
// program (written the usual way, waiting) must always find room, or a
// full console would stop the main loop in its printf.
size_t m_share = 0;
// The rest of a line cut by a short write, sent before anything new.
char m_tail[PIECE];
size_t m_tailLength = 0;
uint64_t m_dropped = 0;
uint64_t m_droppedReported = 0;

// With m_lock held. Follows standard output when it is redirected.
void select_output() {
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) != 0) {
        m_direct = true;
        return;
    }
    if (m_fd >= 0 && st.st_dev == m_dev && st.st_ino == m_ino)
        return;
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_tailLength = 0;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_socket = S_ISSOCK(st.st_mode);
    m_direct = !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) || m_socket;
    m_tty = S_ISCHR(st.st_mode);
    if (!m_direct)
        m_fd = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (!m_direct && m_fd < 0)
        m_direct = true;
    m_share = TTY_SHARE;
    if (!m_direct && !m_tty) {
        int capacity = fcntl(m_fd, F_GETPIPE_SZ);
        m_share = capacity > 0 ? static_cast<size_t>(capacity) / 2 : PIECE;
    }
}

// Bytes these lines may still queue: up to their share of the output.
size_t room() {
    if (m_direct)
        return SIZE_MAX;
    int queued = 0;
    // A pipe reports what waits to be read; a terminal what waits to be
    // sent (a pseudo-terminal always 0: its writes go straight across).
    if (ioctl(m_fd, m_tty ? TIOCOUTQ : FIONREAD, &queued) != 0 || queued < 0)
        return SIZE_MAX; // unknown: the non-blocking write alone decides
    if (m_tty && queued == 0)
        return SIZE_MAX;
    return static_cast<size_t>(queued) >= m_share ? 0 : m_share - static_cast<size_t>(queued);
}

// Bytes written, or -1 when the output is full (or failed).
ssize_t put(const char *data, size_t size) {
    const size_t free = room();
    if (size > free) {
        // Whole lines, as far as the share goes.
        const void *nl = free > 0 ? memrchr(data, '\n', free) : nullptr;
        if (nl == nullptr)
            return errno = EAGAIN, -1;
        size = static_cast<size_t>(static_cast<const char *>(nl) - data) + 1;
    }
    ssize_t n;
    do {
        if (m_socket)
            n = send(STDOUT_FILENO, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        else
            n = write(m_direct ? STDOUT_FILENO : m_fd, data, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

size_t count_lines(const char *text, size_t size) {
    size_t lines = 0;
    for (size_t i = 0; i < size; i++)
        lines += text[i] == '\n';
    return lines + (size > 0 && text[size - 1] != '\n');
}

// Writes as much of text as goes; a cut line's rest becomes the tail.
// False when not all of it went out.
bool put_all(const char *text, size_t size) {
    size_t done = 0;
    while (done < size) {
        size_t piece = size - done;
        if (piece > PIECE) {
            piece = PIECE;
            const void *nl = memrchr(text + done, '\n', PIECE);
            if (nl)
                piece = static_cast<size_t>(static_cast<const char *>(nl) - (text + done)) + 1;
        }
        ssize_t n = put(text + done, piece);
        if (n <= 0) {
            m_dropped += count_lines(text + done, size - done);
            return false;
        }
        done += static_cast<size_t>(n);
        if (static_cast<size_t>(n) < piece) {
            // The line in progress is finished first next time; the lines
            // after it are lost.
            const char *rest = text + done;
            const void *nl = memchr(rest, '\n', size - done);
            size_t line = nl ? static_cast<size_t>(static_cast<const char *>(nl) - rest) + 1 : size - done;
            if (line > sizeof m_tail)
                line = sizeof m_tail;
            memcpy(m_tail, rest, line);
            m_tailLength = line;
            m_dropped += count_lines(rest + line, size - done - line);
            return false;
        }
    }
    return true;
}

} // namespace

void os_console_write_nowait(const char *text, size_t size) {
    if (size == 0)
        return;
    std::lock_guard<std::mutex> g(m_lock);
    select_output();
    if (m_tailLength > 0) {
        ssize_t n = put(m_tail, m_tailLength);
        if (n > 0) {
            memmove(m_tail, m_tail + n, m_tailLength - static_cast<size_t>(n));
            m_tailLength -= static_cast<size_t>(n);
        }
        if (m_tailLength > 0) {
            m_dropped += count_lines(text, size);
            return;
        }
    }
    if (m_dropped > m_droppedReported) {
        char note[64];
        int len = snprintf(note, sizeof note, "(%llu console lines dropped: output full)\n",
                           static_cast<unsigned long long>(m_dropped - m_droppedReported));
        ssize_t n = put(note, static_cast<size_t>(len));
        if (n != len) {
            if (n > 0) { // finish the note before anything else
                memcpy(m_tail, note + n, static_cast<size_t>(len - n));
                m_tailLength = static_cast<size_t>(len - n);
            }
            if (n > 0)
                m_droppedReported = m_dropped;
            m_dropped += count_lines(text, size);
            return;
        }
        m_droppedReported = m_dropped;
    }
    put_all(text, size);
}

uint64_t os_console_dropped_lines() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_dropped;
}
