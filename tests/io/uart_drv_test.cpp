/*
 * Tests the UART driver, and the text receiver on top of it, against pseudo-terminals linked in as
 * serial ports. Driver tests open a port, pass bytes through a PtyPeer and check what a timed read
 * or the receive thread's callback delivers. Receiver tests feed bytes straight to UARTReceive and
 * read the queued lines back, except for one that goes through port 3. The PtyPeer has to exist
 * before its port is opened, since opening fails without a device.
 */
#include <atomic>
#include <condition_variable>
#include <thread>
#include <cstring>
#include <mutex>
#include <termios.h>
#include <fcntl.h>
#include <unistd.h>

#include "io_test_support.h"
#include "uart.h"
#include "uart_drv.h"
#include "vexor_test.h"

using io_test::PtyPeer;

namespace {

class UartDrvTest : public vexor_test::SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        // Timeouts pass at once: every sleep moves the clock.
        os_clock_use_virtual(1'000'000, true);
    }
    void TearDown() override {
        // Closing a port that was never opened is allowed, so the loop needs no record of what a
        // test used.
        for (unsigned p = 0; p < UART_PORT_COUNT; p++)
            uart_close(p);
        SimRootTest::TearDown();
    }
    // Terminal settings belong to the device, not to one descriptor, so a second open sees what
    // the driver has set.
    static termios settings_of(const PtyPeer &pty) {
        termios tio{};
        int fd = open(pty.slave_name().c_str(), O_RDWR | O_NOCTTY);
        tcgetattr(fd, &tio);
        close(fd);
        return tio;
    }
};

TEST_F(UartDrvTest, unusable_unknown_and_missing_ports_are_refused) {
    // The device is really there, so the refusal below comes from the driver's own rule for port 1
    // and not from a failed open.
    PtyPeer pty1(1);
    ASSERT_TRUE(pty1.ok());
    EXPECT_EQ(uart_open(1, 9, 1, 0, 0, nullptr), 0); // exists, but the port is not usable
    EXPECT_EQ(uart_open(6, 9, 1, 0, 0, nullptr), 0);
    EXPECT_EQ(uart_open(0, 9, 1, 0, 0, nullptr), 0); // no device under the root
    EXPECT_EQ(uart_write_buffer(1, "x", 1), 0);
    EXPECT_EQ(uart_flush(0, 1, 1), 0);
    EXPECT_EQ(uart_close(0), 1);
    EXPECT_EQ(uart_close(6), 0);
    EXPECT_EQ(uart_get_io_board_port(), 2u);
    EXPECT_EQ(uart_get_rs232_rs422_port(), 3u);
}

TEST_F(UartDrvTest, open_applies_speed_and_framing) {
    struct Case {
        const char *name;
        unsigned speed;
        int eight, two_stop, parity;
        speed_t baud;
        // Expected c_cflag bits, each compared under its own mask; zero means the bits must be
        // clear, as CSTOPB for one stop bit.
        tcflag_t size, stop, par;
    } cases[] = {
        {"115200 8N1", 9, 1, 0, 0, B115200, CS8, 0, 0},
        {"38400 7O2", 7, 0, 1, 1, B38400, CS7, CSTOPB, PARENB | PARODD},
        {"parity 2 is even", 5, 1, 0, 2, B9600, CS8, 0, PARENB},
        {"two-stop other than 1 is one", 0, 1, 2, 0, B110, CS8, 0, 0},
        {"unknown speed index is 1200", 13, 1, 0, 0, B1200, CS8, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        termios tio{};
        uart_termios_for(c.speed, c.eight, c.two_stop, c.parity, &tio);
        EXPECT_EQ(cfgetispeed(&tio), c.baud);
        EXPECT_EQ(cfgetospeed(&tio), c.baud);
        EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
        EXPECT_EQ(tio.c_cflag & CSTOPB, c.stop);
        EXPECT_EQ(tio.c_cflag & (PARENB | PARODD), c.par);
        EXPECT_TRUE(tio.c_cflag & CREAD);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        // With VMIN and VTIME both zero a read returns at once, even with nothing there, so any
        // waiting is left to the driver.
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
    }
    // A pseudo-terminal keeps only the speed and the raw mode of these.
    PtyPeer pty(2);
    ASSERT_TRUE(pty.ok());
    // Index 13 falls back to 1200 baud, a speed PtyPeer never sets, so finding it on the device
    // shows that the open applied it.
    ASSERT_EQ(uart_open(2, 13, 1, 0, 2, nullptr), 1);
    termios tio = settings_of(pty);
    EXPECT_EQ(cfgetispeed(&tio), B1200);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
}

TEST_F(UartDrvTest, timed_read_returns_what_is_there_or_times_out) {
    PtyPeer pty(2);
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(uart_open(2, 9, 1, 0, 0, nullptr), 1);
    char buf[16];
    // Starts at -1 so that the 0 expected after the timeout must have been written by the call.
    int n = -1;
    EXPECT_EQ(uart_read_buffer_wait(2, buf, sizeof buf, 500, &n), 0);
    EXPECT_EQ(n, 0);

    pty.write("$W*A5\r");
    n = 0;
    ASSERT_EQ(uart_read_buffer_wait(2, buf, sizeof buf, 500, &n), 1);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "$W*A5\r");

    EXPECT_EQ(uart_read_buffer_wait(2, buf, sizeof buf, 500, nullptr), 0);
    EXPECT_EQ(uart_read_buffer_wait(2, nullptr, 4, 500, &n), 0);
    EXPECT_EQ(uart_read_buffer_wait(0, buf, sizeof buf, 500, &n), 0); // closed

    // The result is 1 for success, not the number of bytes written.
    ASSERT_EQ(uart_write_buffer(2, "$x*A6\r", 6), 1);
    EXPECT_EQ(pty.read_all(), "$x*A6\r");
}

TEST_F(UartDrvTest, timed_read_waits_once_and_wakes_for_data_or_its_deadline) {
    // A clock that moves only when told: the read must wait on the port
    // itself, not look again at every tick of the clock.
    os_clock_use_virtual(1'000'000, false);
    PtyPeer pty(2);
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(uart_open(2, 9, 1, 0, 0, nullptr), 1);
    // Shared by the reader thread and the test. The plain fields are written before done is set
    // and read only after the join, so they need no lock of their own.
    struct Read {
        std::atomic<bool> started{false}, done{false};
        int result = -1, n = -1;
        uint64_t started_at = 0, ended_at = 0;
        char buf[16];
    };
    auto start = [](Read &r, unsigned ms) {
        std::thread t([&r, ms] {
            r.started_at = os_clock_now_us();
            r.started = true;
            r.result = uart_read_buffer_wait(2, r.buf, sizeof r.buf, ms, &r.n);
            r.ended_at = os_clock_now_us();
            r.done = true;
        });
        // Waiting for started ensures that started_at is taken before the test moves the clock;
        // otherwise the elapsed time could come out too short.
        while (!r.started)
            std::this_thread::yield();
        return t;
    };
    auto finished = [](const Read &r, int looks) {
        for (int i = 0; i < looks && !r.done; i++) // bounded: the reader needs microseconds
            std::this_thread::yield();
        return r.done.load();
    };

    // The data comes once the reader is (most likely) waiting.
    Read data;
    std::thread t = start(data, 1000);
    // Only gives the reader time to reach its wait; it is not expected to finish, so the result is
    // ignored.
    finished(data, 10'000);
    pty.write("$W*A5\r");
    // The clock stands still here, so a read that finishes was woken by the data and not by its
    // 1000 ms timeout.
    bool seen_before_the_clock_moved = finished(data, 2'000'000);
    os_clock_advance_ms(2000); // frees a reader that missed the data
    t.join();
    EXPECT_TRUE(seen_before_the_clock_moved);
    EXPECT_EQ(data.result, 1);
    EXPECT_EQ(std::string(data.buf, static_cast<size_t>(data.n)), "$W*A5\r");

    Read quiet;
    t = start(quiet, 500);
    // Moves the clock in 10 ms steps, so the 500 ms deadline takes at least 50 of them. Only a
    // lower bound is checked afterwards, as the clock may move on before the reader notices its
    // deadline.
    while (!finished(quiet, 1'000))
        os_clock_advance_ms(10);
    t.join();
    EXPECT_EQ(quiet.result, 0);
    EXPECT_EQ(quiet.n, 0);
    EXPECT_GE(quiet.ended_at - quiet.started_at, 500'000u) << "ended before its time";
}

TEST_F(UartDrvTest, receive_thread_hands_chunks_to_its_callback) {
    // The callback captures nothing and can use these only because they are static. They outlive a
    // run of the test, hence the clear() below.
    static std::mutex lock;
    static std::condition_variable arrived;
    static std::string got;
    got.clear();
    auto callback = [](const uint8_t *data, int length) {
        std::lock_guard<std::mutex> l(lock);
        got.append(reinterpret_cast<const char *>(data), static_cast<size_t>(length));
        arrived.notify_all();
    };
    PtyPeer pty(3);
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(uart_open(3, 7, 1, 0, 0, callback), 1);
    char buf[4];
    int n = 0;
    // A port read by its thread cannot be read directly.
    EXPECT_EQ(uart_read_buffer_wait(3, buf, sizeof buf, 100, &n), 0);
    pty.write("hello");
    std::unique_lock<std::mutex> l(lock);
    // Compares the whole text because the bytes may arrive in several chunks. The wait gives up
    // the lock meanwhile, which lets the callback append.
    EXPECT_TRUE(arrived.wait_for(l, std::chrono::seconds(10), [] { return got == "hello"; }));
    // Released before the reopen: a callback blocked on this lock would keep the old thread from
    // ending.
    l.unlock();
    // Opening again replaces the thread cleanly.
    ASSERT_EQ(uart_open(3, 7, 1, 0, 0, nullptr), 1);
    EXPECT_EQ(uart_close(3), 1);
}

class UartTextReceiverTest : public UartDrvTest {
  protected:
    // Reads by index, oldest line first, until UARTQueueLine reports no more. The lines stay
    // queued, so a test may call this repeatedly.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        char line[UART_LINE_LENGTH];
        for (unsigned i = 0; UARTQueueLine(i, line); i++)
            out.emplace_back(line);
        return out;
    }
    void feed(const std::string &bytes) {
        UARTReceive(reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<int>(bytes.size()));
    }
};

TEST_F(UartTextReceiverTest, lines_end_at_cr_or_lf_without_leading_space) {
    UARTInit(); // no port 3 under the root: the receiver stays idle
    feed("  $AB\r\n");
    // CR ends "$AB" and the LF right after it ends an empty line, which is queued too.
    EXPECT_EQ(lines(), (std::vector<std::string>{"$AB", ""}));
}

TEST_F(UartTextReceiverTest, an_overlong_line_is_dropped_and_the_next_is_whole) {
    UARTInit();
    // All 130 characters are discarded up to the CR; the part beyond the limit does not turn into
    // a line of its own.
    feed(std::string(130, 'x') + "\r");
    feed("next line\r");
    EXPECT_EQ(lines(), (std::vector<std::string>{"next line"}));
    // The longest line kept has 119 characters.
    UARTInit();
    feed(std::string(119, 'y') + "\r");
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].size(), 119u);
}

TEST_F(UartTextReceiverTest, the_ring_keeps_the_newest_255_lines) {
    UARTInit();
    for (int i = 0; i < 300; i++)
        feed("L" + std::to_string(i) + "\n");
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 255u);
    // Of L0 to L299 the oldest 300 - 255 = 45 are overwritten, which leaves L45 in front.
    EXPECT_EQ(got.front(), "L45");
    EXPECT_EQ(got.back(), "L299");
}

TEST_F(UartTextReceiverTest, lines_arrive_through_port_3) {
    PtyPeer pty(3);
    ASSERT_TRUE(pty.ok());
    UARTInit();
    pty.write("$GPS,1\r\n");
    // The receive thread works in real time, and wait_until naps in real time too, unaffected by
    // the virtual clock. Two lines are due because CR and LF each end one.
    EXPECT_TRUE(io_test::wait_until([] { return UARTQueueCount() == 2; }, 10000));
    EXPECT_EQ(lines(), (std::vector<std::string>{"$GPS,1", ""}));
}

} // namespace
