/*
 * Drives a fixed table of serial ports, each slot holding a descriptor and, if a callback was
 * given, a receive thread. uart_open configures the device and fills the slot before it starts the
 * thread, which polls, reads and calls back until uart_close clears the running flag and joins it.
 * Ports without a thread are read by the caller through uart_read_buffer_wait, which refuses a
 * port that has one, so the two never compete for bytes. The slots have no lock; only the running
 * flag is atomic.
 */
#include "uart_drv.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include "os/os_clock.h"
#include "os/os_paths.h"

const char *const UART_PORT_NAMES[UART_PORT_COUNT] = {"/dev/ttySP0", "/dev/ttySP1",  "/dev/ttySP2",
                                                      "/dev/ttySP3", "/dev/ttyUSB0", "/dev/ttyUSB1"};
// Index 1, /dev/ttySP1, is the one port uart_open refuses.
const int supported_modes[UART_PORT_COUNT] = {1, 0, 1, 1, 1, 1};

namespace {

// The position is the speed argument of uart_open: 5 selects B9600 and 9 selects B115200, while 13
// and above fall back to B1200.
constexpr speed_t BAUD_LOOKUP[] = {B110,   B300,   B1200,   B2400,   B4800,   B9600,  B19200,
                                   B38400, B57600, B115200, B230400, B460800, B921600};
constexpr unsigned kRxChunk = 255;
// Also bounds how long an idle receive thread takes to see that running was cleared, and so how
// long uart_close waits in the join.
constexpr int kRxPollMs = 50;
// Pause after a port reported ready but gave nothing.
constexpr uint64_t kFruitlessPauseUs = 1000;

struct UART_PORT_T {
    int index;
    int fd;
    pthread_t thread;
    bool hasThread;
    UART_RX_CALLBACK_T callback;
    std::atomic<int> running;
    int mode;
};

// A descriptor of -1 marks a closed port; 0 would pass the fd >= 0 tests as an open one.
UART_PORT_T m_ports[UART_PORT_COUNT] = {
    {0, -1, {}, false, nullptr, {0}, 1}, {1, -1, {}, false, nullptr, {0}, 1},
    {2, -1, {}, false, nullptr, {0}, 1}, {3, -1, {}, false, nullptr, {0}, 1},
    {4, -1, {}, false, nullptr, {0}, 1}, {5, -1, {}, false, nullptr, {0}, 1},
};

void *uart_rx_thread(void *arg) {
    UART_PORT_T *p = static_cast<UART_PORT_T *>(arg);
    uint8_t chunk[kRxChunk];
    while (p->running.load(std::memory_order_acquire)) {
        pollfd pfd{p->fd, POLLIN, 0};
        if (poll(&pfd, 1, kRxPollMs) <= 0 || (pfd.revents & POLLIN) == 0) {
            // A hung-up peer reports POLLHUP at once; do not spin on it.
            if (pfd.revents & (POLLHUP | POLLERR))
                os_clock_sleep_us(kRxPollMs * 1000u);
            // Timeouts land here too, so the running flag is looked at again about every 50 ms.
            continue;
        }
        ssize_t n = read(p->fd, chunk, sizeof chunk);
        if (n > 0)
            p->callback(chunk, static_cast<int>(n));
    }
    return nullptr;
}

} // namespace

int uart_open(unsigned port, unsigned speed, int eight_bits, int two_stop, int parity,
              UART_RX_CALLBACK_T callback) {
    if (port >= UART_PORT_COUNT || !supported_modes[port])
        return 0;
    UART_PORT_T &p = m_ports[port];
    if (p.fd >= 0)
        uart_close(port);

    int fd = open(os_path(UART_PORT_NAMES[port]).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        // close may overwrite errno, which the caller reads to learn why the open failed.
        int err = errno;
        close(fd);
        errno = err;
        return 0;
    }
    uart_termios_for(speed, eight_bits, two_stop, parity, &tio);
    // Drops bytes that arrived under the previous line settings, before the new ones apply.
    tcflush(fd, TCIFLUSH);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        int err = errno;
        close(fd);
        errno = err;
        return 0;
    }
    // The thread uses fd and callback without a lock, so both must be in place before it is
    // created.
    p.fd = fd;
    p.callback = callback;
    if (callback == nullptr)
        return 1;
    p.running.store(1, std::memory_order_release);
    if (pthread_create(&p.thread, nullptr, uart_rx_thread, &p) != 0) {
        p.running.store(0, std::memory_order_release);
        p.callback = nullptr;
        return 0;
    }
    p.hasThread = true;
    return 1;
}

// Builds the settings from nothing instead of changing the old ones, so no flag of an earlier user
// survives. For example (5, 1, 0, 2) gives 9600 bit/s, 8 data bits, even parity and one stop bit.
void uart_termios_for(unsigned speed, int eight_bits, int two_stop, int parity, termios *out) {
    termios &tio = *out;
    speed_t baud = speed < sizeof BAUD_LOOKUP / sizeof BAUD_LOOKUP[0] ? BAUD_LOOKUP[speed] : B1200;
    tio.c_cflag = CREAD | (eight_bits ? CS8 : CS7);
    if (two_stop == 1)
        tio.c_cflag |= CSTOPB;
    if (parity == 1)
        tio.c_cflag |= PARENB | PARODD;
    else if (parity != 0)
        tio.c_cflag |= PARENB;
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    // Zeroes VMIN and VTIME among the others, so a read does not wait for a minimum count or a
    // timer.
    for (cc_t &c : tio.c_cc)
        c = 0;
    cfsetispeed(&tio, baud);
    cfsetospeed(&tio, baud);
}

int uart_close(unsigned port) {
    if (port >= UART_PORT_COUNT)
        return 0;
    UART_PORT_T &p = m_ports[port];
    // The thread must have ended before the descriptor is closed, or it could poll a number
    // already reused for another file.
    if (p.hasThread) {
        p.running.store(0, std::memory_order_release);
        pthread_join(p.thread, nullptr);
        p.hasThread = false;
    }
    p.callback = nullptr;
    if (p.fd >= 0) {
        close(p.fd);
        p.fd = -1;
    }
    return 1;
}

// Only the exact value 1 selects a direction; with neither selected an open port still gives 1 and
// nothing is discarded.
int uart_flush(unsigned port, int input, int output) {
    if (port >= UART_PORT_COUNT || m_ports[port].fd < 0)
        return 0;
    if (input == 1 && output == 1)
        tcflush(m_ports[port].fd, TCIOFLUSH);
    else if (input == 1)
        tcflush(m_ports[port].fd, TCIFLUSH);
    else if (output == 1)
        tcflush(m_ports[port].fd, TCOFLUSH);
    return 1;
}

int uart_read_buffer_wait(unsigned port, char *buffer, int size, unsigned ms, int *received) {
    if (port >= UART_PORT_COUNT || received == nullptr)
        return 0;
    *received = 0;
    UART_PORT_T &p = m_ports[port];
    if (p.fd < 0 || p.hasThread || (buffer == nullptr && size != 0) || size < 0)
        return 0;
    // One wait on the program's clock for the time left: the port wakes it,
    // or the deadline does.
    const uint64_t deadline = os_clock_now_us() + static_cast<uint64_t>(ms) * 1000u;
    for (;;) {
        uint64_t now = os_clock_now_us();
        pollfd pfd{p.fd, POLLIN, 0};
        // With ms = 0 this still looks once, so data already waiting is returned.
        int ready = os_clock_poll(&pfd, 1, static_cast<int64_t>(deadline > now ? deadline - now : 0));
        if (ready < 0)
            return 0;
        if (ready > 0 && (pfd.revents & POLLIN)) {
            ssize_t n = read(p.fd, buffer, static_cast<size_t>(size));
            if (n > 0) {
                *received = static_cast<int>(n);
                return 1;
            }
        }
        now = os_clock_now_us();
        if (now >= deadline)
            return 0;
        // A hung-up port is ready at once and stays so: pace the looks.
        if (ready > 0) {
            // With 300 us left the pause is 300 us, not the full 1000, so the deadline is not
            // overslept by design.
            uint64_t left = deadline - now;
            os_clock_sleep_us(left < kFruitlessPauseUs ? left : kFruitlessPauseUs);
        }
    }
}

int uart_write_buffer(unsigned port, const void *data, int length) {
    if (port >= UART_PORT_COUNT || m_ports[port].fd < 0 || data == nullptr || length < 0)
        return 0;
    ssize_t n = write(m_ports[port].fd, data, static_cast<size_t>(length));
    // The port is non-blocking, so a write may take only part of the data. That counts as failure
    // although the first bytes are already on their way; repeating the whole buffer would send
    // them twice.
    return n == length ? 1 : 0;
}

unsigned uart_get_io_board_port(void) {
    return 2;
}
unsigned uart_get_rs232_rs422_port(void) {
    return 3;
}
