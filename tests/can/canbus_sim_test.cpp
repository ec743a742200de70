// The simulator's virtual bus: folders, node files and their clean-up.
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "can_node.h"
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
