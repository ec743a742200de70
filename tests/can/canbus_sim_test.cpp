// The simulator's virtual bus: folders, node files and their clean-up.
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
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

// A root that asks for timing: frames cross the bus no faster than 250
// kbit/s allows, and none is lost on the way.
TEST_F(CanBusSimTest, a_paced_bus_carries_frames_at_its_bit_rate) {
    ASSERT_TRUE(vexor_test::write_file(m_root.file("can/paced"), ""));
    CanNode a, b;
    ASSERT_EQ(a.open("can0"), 0);
    ASSERT_EQ(b.open("can0"), 0);
    CANBUS_FRAME_T line = {};
    line.can_id = 0x0FFFFFF2 | CANBUS_EFF_FLAG;
    line.len = 8;
    constexpr int kFrames = 40;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; i++) {
        line.data[0] = uint8_t(i);
        ASSERT_EQ(a.send(line), 0);
        // Delivered once it has crossed the wire, when the send returns.
        CANBUS_FRAME_T f;
        ASSERT_EQ(b.receive(&f, 0), 1) << i;
        EXPECT_EQ(f.data[0], i);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // 136 bits at 250 kbit/s: 544 us each, a lower bound that cannot flake.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(took).count(), kFrames * 544);
}

} // namespace
