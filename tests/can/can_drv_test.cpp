// The CAN driver over the simulator's virtual bus.
#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "can_drv.h"
#include "can_node.h"
#include "timer_drv.h"
#include "vexor_test.h"

using vexor_test::SimRootTest;

namespace {

// The structure is cleared first because tests compare whole frames with memcmp, unused data bytes
// included. The data must fit the frame's array, as the copy is not limited.
CANBUS_FRAME_T frame(uint32_t id, std::vector<uint8_t> data) {
    CANBUS_FRAME_T f = {};
    f.can_id = id;
    f.len = uint8_t(data.size());
    std::copy(data.begin(), data.end(), f.data);
    return f;
}

// A node of another device: a child process with a controller of its own,
// which sends what it is handed and answers with a byte (1 sent, 0 not).
class RemotePeer {
  public:
    // Returns only after the child has reported whether its node is open, so a test that finds
    // ready() true can send at once. If a pipe or the child fails, m_ready stays false.
    RemotePeer() {
        int to[2], from[2];
        if (pipe(to) != 0 || pipe(from) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(to[1]);
            ::close(from[0]);
            CanNode node;
            char ok = node.open("can0") == 0;
            if (::write(from[1], &ok, 1) != 1)
                _exit(1);
            CANBUS_FRAME_T f;
            // Runs until the parent closes its end of the pipe, which makes the read return 0.
            while (::read(to[0], &f, sizeof f) == ssize_t(sizeof f)) {
                ok = node.send(f) == 0;
                if (::write(from[1], &ok, 1) != 1)
                    break;
            }
            // Leaves without running the destructors and exit handlers the child inherited from
            // the test process.
            _exit(0);
        }
        ::close(to[0]);
        ::close(from[1]);
        m_to = to[1];
        m_from = from[0];
        char ok = 0;
        // Blocks until the child answers. If the child ends without a word, the read returns 0 and
        // the peer counts as not ready.
        m_ready = ::read(m_from, &ok, 1) == 1 && ok;
    }
    ~RemotePeer() {
        ::close(m_to);
        ::close(m_from);
        // Closing the pipe above is what ends the child's loop. Waiting before that would block
        // for good, with the child still reading.
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    bool ready() const { return m_ready; }
    // Waits for the child's answer, so when this returns 0 the frame has already been sent and the
    // test can check for its effect straight away.
    int send(const CANBUS_FRAME_T &f) {
        char ok = 0;
        if (::write(m_to, &f, sizeof f) != ssize_t(sizeof f) || ::read(m_from, &ok, 1) != 1)
            return -1;
        return ok ? 0 : -1;
    }

  private:
    pid_t m_pid = -1;
    int m_to = -1, m_from = -1;
    bool m_ready = false;
};

// Each test starts with port 0 of the driver open and with peer as a second node on the same bus.
// What the driver sends is read at peer, and what it should receive is sent from there.
class CanDrvTest : public SimRootTest {
  protected:
    // The base class goes first, as the port and the node are opened in the simulated root it sets
    // up; TearDown undoes the steps in the opposite order.
    void SetUp() override {
        SimRootTest::SetUp();
        ASSERT_EQ(can_open(0), 0);
        ASSERT_EQ(peer.open("can0"), 0) << peer.error();
    }
    void TearDown() override {
        peer.close();
        can_close(0);
        // Port 1 is not opened by SetUp, but closing a port that is not open does no harm.
        can_close(1);
        SimRootTest::TearDown();
    }
    CanNode peer;
};

TEST_F(CanDrvTest, a_frame_reaches_every_other_node_and_not_its_sender) {
    CanNode second;
    ASSERT_EQ(second.open("can0"), 0);
    CANBUS_FRAME_T f = frame(0x702, {2, 0x1F, 0, 0x50});
    ASSERT_EQ(peer.send(f), 0);

    CAN_MSG_T msg = {};
    ASSERT_EQ(can_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.id, 0x702u);
    EXPECT_EQ(msg.extended, 0);
    EXPECT_EQ(msg.remote, 0);
    ASSERT_EQ(msg.length, 4);
    EXPECT_EQ(0, memcmp(msg.data, f.data, 4));
    // Exact equality holds only because the test's clock does not advance between the two calls.
    EXPECT_EQ(msg.timestamp, get_uptime_microseconds());

    CANBUS_FRAME_T got;
    // With a timeout of 0, receive gives 1 for a frame and 0 for an empty queue without waiting.
    EXPECT_EQ(second.receive(&got, 0), 1);
    EXPECT_EQ(0, memcmp(&got, &f, sizeof f));
    EXPECT_EQ(peer.receive(&got, 0), 0) << "a sender does not hear itself";
}

TEST_F(CanDrvTest, a_sent_frame_is_the_kernels_classic_frame_with_its_flags) {
    CAN_MSG_T msg = {};
    msg.id = 0x0FFFFFF4;
    msg.extended = 1;
    msg.length = 1;
    msg.data[0] = 0;
    // Moves the clock so that the time stamp expected below cannot be a stale one from the start
    // of the test.
    os_clock_advance_us(1234);
    ASSERT_EQ(can_transmit_message(0, &msg), 0);
    // The driver writes the time of sending back into the caller's message.
    EXPECT_EQ(msg.timestamp, get_uptime_microseconds());

    CANBUS_FRAME_T got;
    ASSERT_EQ(peer.receive(&got, 0), 1);
    // The identifier and the extended flag share one 32-bit word in the kernel's frame, while the
    // driver's message keeps them apart.
    CANBUS_FRAME_T want = frame(0x0FFFFFF4 | CANBUS_EFF_FLAG, {0});
    EXPECT_EQ(0, memcmp(&got, &want, sizeof want));

    msg = {};
    msg.id = 0x123;
    msg.remote = 1;
    msg.length = 3;
    ASSERT_EQ(can_transmit_message(0, &msg), 0);
    ASSERT_EQ(peer.receive(&got, 0), 1);
    EXPECT_EQ(got.can_id, 0x123u | CANBUS_RTR_FLAG);
    EXPECT_EQ(got.len, 3);
}

TEST_F(CanDrvTest, received_flags_and_lengths_are_as_sent) {
    ASSERT_EQ(peer.send(frame(0x0FFFFFF1 | CANBUS_EFF_FLAG, {1, 2, 3, 4, 5, 6, 7, 8})), 0);
    CANBUS_FRAME_T rtr = frame(0x5E4 | CANBUS_RTR_FLAG, {});
    rtr.len = 2;
    rtr.data[0] = 0xAA; // not part of a remote frame
    ASSERT_EQ(peer.send(rtr), 0);

    CAN_MSG_T msg;
    // The filler shows that the driver sets the fields itself: an extended or length left
    // untouched would read 0x55.
    memset(&msg, 0x55, sizeof msg);
    ASSERT_EQ(can_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.id, 0x0FFFFFF1u);
    EXPECT_EQ(msg.extended, 1);
    EXPECT_EQ(msg.length, 8);

    // Filled again because the eight bytes of the first frame have overwritten the array; the
    // check on data[2] needs a known value there.
    memset(msg.data, 0x55, sizeof msg.data);
    ASSERT_EQ(can_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.id, 0x5E4u);
    EXPECT_EQ(msg.remote, 1);
    EXPECT_EQ(msg.extended, 0);
    EXPECT_EQ(msg.length, 2);
    EXPECT_EQ(msg.data[2], 0x55) << "bytes beyond the length keep their contents";
    EXPECT_EQ(can_receive_message(0, &msg), -1) << "an empty port returns at once";
}

TEST_F(CanDrvTest, error_frames_never_reach_the_application) {
    ASSERT_EQ(peer.send(frame(CANBUS_ERR_FLAG | 0x004, {0, 0x04, 0, 0, 0, 0, 0, 0})), 0);
    ASSERT_EQ(peer.send(frame(0x100, {9})), 0);
    ASSERT_EQ(peer.send(frame(CANBUS_ERR_FLAG | 0x008, {})), 0);
    CAN_MSG_T msg = {};
    // The first error frame is ahead in the queue, so this single call has to pass over it and go
    // on to the data frame instead of reporting an empty port.
    ASSERT_EQ(can_receive_message(0, &msg), 0);
    EXPECT_EQ(msg.id, 0x100u);
    // Only the second error frame is left, and it must look like an empty port.
    EXPECT_EQ(can_receive_message(0, &msg), -1);
    EXPECT_EQ(can_status_get(0), CAN_STATE_ERROR_ACTIVE) << "an error frame without bus-off changes no state";
}

TEST_F(CanDrvTest, bus_off_stops_the_port_until_the_restart_delay_has_passed) {
    RemotePeer mcm;
    ASSERT_TRUE(mcm.ready());
    // The error frame from peer plays the part of the controller's report. The driver learns of
    // the bus-off when it next reads the port, and the read itself delivers nothing.
    ASSERT_EQ(peer.send(frame(CANBUS_ERR_FLAG | CANBUS_ERR_BUSOFF, {})), 0);
    CAN_MSG_T msg = {};
    EXPECT_EQ(can_receive_message(0, &msg), -1);
    EXPECT_EQ(can_status_get(0), CAN_STATE_BUS_OFF);

    msg.id = 0x764;
    msg.length = 1;
    EXPECT_EQ(can_transmit_message(0, &msg), -1) << "a bus-off controller cannot send";
    // Sent by the other process, whose controller is not affected, so the send succeeds while the
    // stopped port hears nothing.
    ASSERT_EQ(mcm.send(frame(0x702, {2})), 0);
    EXPECT_EQ(can_receive_message(0, &msg), -1) << "nor hear the bus";

    // 999 ms and then 1 ms, so that the state is seen on both sides of the 1000 ms limit.
    os_clock_advance_us(999'000);
    EXPECT_EQ(can_status_get(0), CAN_STATE_BUS_OFF);
    os_clock_advance_us(1'000);
    EXPECT_EQ(can_status_get(0), CAN_STATE_ERROR_ACTIVE) << "the 1000 ms auto restart";
    EXPECT_EQ(can_transmit_message(0, &msg), 0);

    CAN_STATISTICS_T st;
    ASSERT_EQ(can_statistics_get(0, &st), 0);
    EXPECT_EQ(st.bus_off, 1u);
    EXPECT_EQ(st.restarts, 1u);
}

TEST_F(CanDrvTest, statistics_come_from_the_interfaces_sysfs_files) {
    ASSERT_TRUE(vexor_test::write_file(root_path("/sys/class/net/can0/statistics/rx_packets"), "42\n"));
    ASSERT_TRUE(vexor_test::write_file(root_path("/sys/class/net/can0/statistics/collisions"), "7\n"));
    CAN_STATISTICS_T st;
    // Filled with ones so that a counter the driver leaves untouched cannot pass for the zero
    // expected below.
    memset(&st, 0xFF, sizeof st);
    ASSERT_EQ(can_statistics_get(0, &st), 0);
    EXPECT_EQ(st.rx_packets, 42u);
    EXPECT_EQ(st.collisions, 7u);
    EXPECT_EQ(st.rx_bytes, 0u);
    EXPECT_EQ(st.restarts, 0u);
    EXPECT_EQ(can_statistics_get(0, nullptr), -1);

    testing::internal::CaptureStdout();
    // Missing files do not fail the call. Each is reported on standard output and its counter
    // reads 0.
    ASSERT_EQ(can_statistics_get(1, &st), 0) << "can1 was never bound: its files are missing";
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error opening attribute /sys/class/net/can1/statistics/rx_bytes!\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(st.rx_bytes, 0u);
}

TEST_F(CanDrvTest, an_invalid_port_fails_every_operation) {
    CAN_MSG_T msg = {};
    CAN_STATISTICS_T st;
    EXPECT_EQ(can_open(2), -1);
    EXPECT_EQ(can_close(2), -1);
    EXPECT_EQ(can_bitrate_set(2, 125000), -1);
    EXPECT_EQ(can_transmit_message(2, &msg), -1);
    EXPECT_EQ(can_receive_message(2, &msg), -1);
    EXPECT_EQ(can_statistics_get(2, &st), -1);
    // The status has no error value of its own, so an invalid port reads like one that is stopped.
    EXPECT_EQ(can_status_get(2), CAN_STATE_STOPPED);
    EXPECT_EQ(can_transmit_message(0, nullptr), -1);
    EXPECT_EQ(can_receive_message(0, nullptr), -1);
    msg.length = 9;
    EXPECT_EQ(can_transmit_message(0, &msg), -1) << "a classic frame carries at most 8 bytes";
}

TEST_F(CanDrvTest, a_closed_port_neither_sends_nor_receives) {
    RemotePeer mcm;
    ASSERT_TRUE(mcm.ready());
    EXPECT_EQ(can_status_get(1), CAN_STATE_STOPPED);
    CAN_MSG_T msg = {};
    EXPECT_EQ(can_transmit_message(1, &msg), -1);
    // The port is still open from SetUp. Opening it again must succeed, just as the second close
    // below does.
    EXPECT_EQ(can_open(0), 0) << "opening an open port does nothing";
    EXPECT_EQ(can_close(0), 0);
    EXPECT_EQ(can_close(0), 0);
    EXPECT_EQ(can_status_get(0), CAN_STATE_STOPPED);
    // The frame does go out on the bus, so the failed receive that follows is due to the closed
    // port.
    ASSERT_EQ(mcm.send(frame(0x702, {2})), 0);
    EXPECT_EQ(can_receive_message(0, &msg), -1);
}

TEST_F(CanDrvTest, a_bit_rate_set_on_a_closed_port_applies_at_the_next_open) {
    can_close(0);
    // The result is -1 although the rate is kept, which the next open proves by failing on it.
    EXPECT_EQ(can_bitrate_set(0, 0), -1) << "stored, not applied";
    testing::internal::CaptureStdout();
    EXPECT_EQ(can_open(0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to set bitrate for can0. Invalid argument\n");
    EXPECT_EQ(can_status_get(0), CAN_STATE_STOPPED);

    // Replaces the stored 0, so the same open now succeeds even though this call again returned
    // -1.
    EXPECT_EQ(can_bitrate_set(0, 250000), -1);
    EXPECT_EQ(can_open(0), 0);
    // On an open port the rate takes effect at once and the call returns 0. The frame sent next
    // shows that the port is receiving after the reopening.
    EXPECT_EQ(can_bitrate_set(0, 125000), 0) << "an open port is reopened at the new rate";
    ASSERT_EQ(peer.send(frame(0x702, {2})), 0);
    CAN_MSG_T msg = {};
    EXPECT_EQ(can_receive_message(0, &msg), 0);
}

// Both recorders write to this one list, so it also shows the order in which they ran. record_b
// adds 10 to the port, which tells its entries from those of record_a: port 0 becomes 10.
std::vector<std::pair<CAN_PORTS_T, uint32_t>> m_calls;
void record_a(CAN_PORTS_T port, CAN_MSG_T *msg) {
    m_calls.push_back({port, msg->id});
}
void record_b(CAN_PORTS_T port, CAN_MSG_T *msg) {
    m_calls.push_back({port + 10, msg->id});
}

// The table has room for four entries, and the two ignored calls must not use one up. The frame
// 0x702 on port 0 then runs record_a and record_b in the order of registration, and 0x764 runs the
// transmit callback. The entry for port 1 fills a place but stays silent. Had the fifth been
// accepted, a further {0, 0x702} would be in the list.
int exercise_callback_table(CanNode &peer) {
    can_set_receive_callback(2, record_a); // invalid port: ignored
    can_set_receive_callback(0, nullptr);  // null: ignored
    can_set_receive_callback(0, record_a);
    can_set_transmit_callback(0, record_b);
    can_set_receive_callback(1, record_b);
    can_set_receive_callback(0, record_b);
    can_set_receive_callback(0, record_a); // fifth: no free entry
    peer.send(frame(0x702, {2}));
    CAN_MSG_T msg = {};
    can_receive_message(0, &msg);
    msg.id = 0x764;
    can_transmit_message(0, &msg);
    std::vector<std::pair<CAN_PORTS_T, uint32_t>> want = {{0, 0x702}, {10, 0x702}, {10, 0x764}};
    return m_calls == want ? 0 : 1;
}

TEST_F(CanDrvTest, callbacks_run_per_port_and_direction_and_a_fifth_is_dropped) {
    // The table lives for the whole process, so this runs in a fresh copy of it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program anew for this statement, so the table and
    // m_calls are empty at first. The result comes back as the exit code, since the parent does
    // not see the child's variables.
    EXPECT_EXIT(exit(exercise_callback_table(peer)), testing::ExitedWithCode(0), "");
}

} // namespace
