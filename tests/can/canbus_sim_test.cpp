// The simulator's virtual bus: folders, node files and their clean-up.
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "can_node.h"
#include "os/canbus_pace.h"
#include "vexor_test.h"

namespace {

CANBUS_FRAME_T frame(uint32_t id, uint8_t byte) {
    CANBUS_FRAME_T f = {};
    f.can_id = id;
    f.len = 1;
    f.data[0] = byte;
    return f;
}

class CanBusSimTest : public vexor_test::SimRootTest {};

TEST_F(CanBusSimTest, a_node_left_by_a_dead_process_is_removed_and_the_others_still_hear) {
    CanNode a, b;
    ASSERT_EQ(a.open("can0"), 0);
    ASSERT_EQ(b.open("can0"), 0);
    // A socket file whose socket is gone, as a killed process leaves it.
    std::string stale = m_root.file("can/can0/node.999999.3");
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(stale.size(), sizeof addr.sun_path);
    strcpy(addr.sun_path, stale.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    close(fd);
    ASSERT_TRUE(vexor_test::file_exists(stale));

    ASSERT_EQ(a.send(frame(0x702, 1)), 0);
    EXPECT_FALSE(vexor_test::file_exists(stale));
    CANBUS_FRAME_T f;
    ASSERT_EQ(b.receive(&f, 0), 1);
    EXPECT_EQ(f.data[0], 1);

    b.close();
    EXPECT_EQ(a.send(frame(0x702, 2)), 0) << "a bus without listeners takes frames";
}

TEST_F(CanBusSimTest, a_root_deeper_than_a_socket_path_still_carries_frames) {
    std::string deep = m_root.path() + "/" + std::string(60, 'd') + "/" + std::string(60, 'e');
    ASSERT_EQ(os_mkdirs(deep), 0);
    os_set_sim_root(deep.c_str());
    CanNode a, b;
    ASSERT_EQ(a.open("can1"), 0) << a.error();
    ASSERT_EQ(b.open("can1"), 0) << b.error();
    ASSERT_EQ(a.send(frame(0x5E4, 4)), 0);
    CANBUS_FRAME_T f;
    ASSERT_EQ(b.receive(&f, 0), 1);
    EXPECT_EQ(f.can_id, 0x5E4u);
    a.close();
    b.close();
}

TEST_F(CanBusSimTest, only_classic_frames_on_named_ports_are_carried) {
    CanNode n;
    EXPECT_EQ(n.open("eth0"), -1);
    EXPECT_NE(n.error().find("eth0"), std::string::npos);
    ASSERT_EQ(n.open("can0"), 0);
    uint8_t fd_frame[72] = {};
    EXPECT_EQ(canbus_ops()->write(n.fd(), fd_frame, sizeof fd_frame), -1);
    EXPECT_EQ(errno, EINVAL);
}

} // namespace

namespace {

TEST(CanBusTiming, frames_last_as_long_as_the_kernel_counts_them) {
    struct Case {
        const char *name;
        uint32_t id;
        uint8_t len;
        uint32_t bits;
    } cases[] = {
        {"standard, 8 bytes", 0x702, 8, (6 + 8) * 8},
        {"standard, empty", 0x5E4, 0, 6 * 8},
        {"extended line, 8 bytes", 0x0FFFFFF2 | CANBUS_EFF_FLAG, 8, (9 + 8) * 8},
        {"extended answer, 2 bytes", 0x0FFFFFF5 | CANBUS_EFF_FLAG, 2, (9 + 2) * 8},
        {"remote request carries no data", 0x123 | CANBUS_RTR_FLAG, 8, 6 * 8},
    };
    for (const Case &c : cases) {
        CANBUS_FRAME_T f = {};
        f.can_id = c.id;
        f.len = c.len;
        EXPECT_EQ(canbus_frame_wire_bits(f), c.bits) << c.name;
    }
}

class PacedBusTest : public CanBusSimTest {
  protected:
    void SetUp() override {
        CanBusSimTest::SetUp();
        ASSERT_TRUE(vexor_test::write_file(m_root.file("can/paced"), ""));
        ASSERT_EQ(a.open("can0"), 0);
        ASSERT_EQ(b.open("can0"), 0);
    }
    void TearDown() override {
        // Closed while the root is still the simulator's world.
        a.close();
        b.close();
        CanBusSimTest::TearDown();
    }
    // The time at which the port's wire is free, as every process sees it.
    uint64_t wire_free_ns() {
        std::string w = vexor_test::read_file(m_root.file("can/can0/.wire"));
        uint64_t ns = 0;
        if (w.size() >= sizeof ns)
            memcpy(&ns, w.data(), sizeof ns);
        return ns;
    }
    void set_wire_free_ns(uint64_t ns) {
        ASSERT_TRUE(vexor_test::write_file(m_root.file("can/can0/.wire"),
                                           std::string(reinterpret_cast<const char *>(&ns), sizeof ns)));
    }
    static CANBUS_FRAME_T extended(uint32_t id, uint8_t len, uint8_t first) {
        CANBUS_FRAME_T f = {};
        f.can_id = id | CANBUS_EFF_FLAG;
        f.len = len;
        f.data[0] = first;
        return f;
    }
    CanNode a, b;
};

// Stop and wait on a paced bus: each line and its answer take exactly their
// time on the wire (136 + 88 bits at 250 kbit/s), and none is lost.
TEST_F(PacedBusTest, a_line_and_its_answer_take_exactly_their_wire_time) {
    os_clock_use_virtual(1'000'000, true); // each frame's wait moves the clock
    constexpr int kLines = 40;
    const uint64_t start = os_clock_now_us();
    for (int i = 0; i < kLines; i++) {
        ASSERT_EQ(a.send(extended(0x0FFFFFF2, 8, uint8_t(i))), 0);
        EXPECT_EQ(os_clock_now_us(), start + uint64_t(i) * 896 + 544) << i;
        CANBUS_FRAME_T f;
        ASSERT_EQ(b.receive(&f, 0), 1) << "delivered when the send returns, line " << i;
        EXPECT_EQ(f.data[0], i);
        ASSERT_EQ(b.send(extended(0x0FFFFFF5, 2, uint8_t(i))), 0);
        ASSERT_EQ(a.receive(&f, 0), 1) << i;
        EXPECT_EQ(f.data[0], i);
    }
    EXPECT_EQ(os_clock_now_us(), start + kLines * 896);
}

// The wire as another process left it: a frame still on it delays the next
// one; a time further ahead than any queue of senders could reach (a root
// kept from another boot of the host) counts as a free wire.
TEST_F(PacedBusTest, a_frame_starts_when_the_wire_is_free) {
    os_clock_use_virtual(1'000'000, true);
    struct Case {
        const char *name;
        int64_t free_in_us; // the wire's free time, from now
        uint64_t took_us;
    } cases[] = {
        {"free long ago", -1'000'000, 544},
        {"free now", 0, 544},
        {"a frame ends in 300 us", 300, 300 + 544},
        {"frames queued for 0.9 s", 900'000, 900'000 + 544},
        {"an hour ahead: another clock", 3600'000'000, 544},
    };
    for (const Case &c : cases) {
        const uint64_t now = os_clock_now_us();
        set_wire_free_ns(uint64_t(int64_t(now) + c.free_in_us) * 1000);
        ASSERT_EQ(a.send(extended(0x0FFFFFF2, 8, 0)), 0);
        EXPECT_EQ(os_clock_now_us() - now, c.took_us) << c.name;
        EXPECT_EQ(wire_free_ns(), (now + c.took_us) * 1000) << c.name;
        CANBUS_FRAME_T f;
        EXPECT_EQ(b.receive(&f, 0), 1) << c.name;
    }
}

// Two senders at once share the wire: nobody hears a frame before its last
// bit has passed, and the second waits for the first.
TEST_F(PacedBusTest, frames_sent_at_once_arrive_one_after_the_other_and_never_early) {
    CanNode c;
    ASSERT_EQ(c.open("can0"), 0);
    const uint64_t start_ns = os_clock_now_us() * 1000;
    std::thread ta([&] { EXPECT_EQ(a.send(extended(0x0FFFFFF2, 8, 1)), 0); });
    std::thread tb([&] { EXPECT_EQ(b.send(extended(0x0FFFFFF2, 8, 2)), 0); });
    // Both frames have their time on the wire once it is free 1088 us on.
    const auto host_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (wire_free_ns() != start_ns + 2 * 544'000 && std::chrono::steady_clock::now() < host_deadline)
        std::this_thread::yield();
    ASSERT_EQ(wire_free_ns(), start_ns + 2 * 544'000);

    CANBUS_FRAME_T f;
    os_clock_advance_us(543);
    EXPECT_EQ(c.receive(&f, 0), 0) << "the first frame is not over";
    os_clock_advance_us(1);
    ASSERT_EQ(c.receive(&f, 5000), 1);
    const uint8_t first = f.data[0];
    os_clock_advance_us(543);
    EXPECT_EQ(c.receive(&f, 0), 0) << "the second frame is not over";
    os_clock_advance_us(1);
    ASSERT_EQ(c.receive(&f, 5000), 1);
    EXPECT_EQ(f.data[0] + first, 3) << "one frame from each sender";
    ta.join();
    tb.join();
}

} // namespace
