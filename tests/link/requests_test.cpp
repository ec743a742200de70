/*
 * Checks the frames that the request functions put on the bus, and what an incoming update stream
 * does to the admin status. The requests run from a table: call the function, drain the sent
 * frames, compare the single frame as text. The stream test goes the other way, feeding in
 * received frames and reading back the status and the answers. Its frames must keep their order,
 * since each step builds on the transfer state the previous one left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include "AdminActions.h"
#include "link_fixtures.h"

namespace {

using link_test::frame_text;

class Requests : public link_test::LinkBusTest {};

struct RequestCase {
    const char *name;
    // std::function lets plain functions and lambdas with fixed arguments share one table.
    std::function<int()> send;
    const char *frame;
};

// The text is the hex id, a #, then the data bytes, so the data length is checked as well. In the
// setpoint rows the index goes out plus one and the value low byte first: index 2 with 0x1234
// gives 01 07, then 03, then 34 12.
const RequestCase REQUEST_CASES[] = {
    {"heartbeat, operational", sendDisplayHeartBeat, "764#05"},
    {"fault history", requestFaultHistory, "5E4#02200000"},
    {"warning history", requestWarningHistory, "5E4#05200000"},
    {"MCM versions", requestMCMVersions, "5E4#01"},
    {"log version", requestLogVersion, "5E4#04"},
    {"drive firmware", requestEmDriveFirmwareVersion, "5E4#08"},
    {"reverse flow on", [] { return sendReverseFlowRequest(true); }, "5E4#06"},
    {"reverse flow off", [] { return sendReverseFlowRequest(false); }, "5E4#05"},
    {"reverse bucket toggle", sendReverseBucketToggleRequest, "5E4#09"},
    {"night mode toggle", sendNightModeToggleRequest, "5E4#0A"},
    {"throttle config", requestThrottleConfig, "5E4#01620000"},
    {"calculated throttle value", requestCalculatedThrottleValue, "5E4#01620100"},
    {"throttle type 0 stays 0", [] { return sendThrottleTypeSave(0); }, "5E4#01070000"},
    {"throttle type 5 is sent as 1", [] { return sendThrottleTypeSave(5); }, "5E4#01070001"},
    {"setpoint 2 with 0x1234", [] { return sendThrottleSetpointSave(2, 0x1234); }, "5E4#0107033412"},
    {"setpoint 0 with 0xFFFF", [] { return sendThrottleSetpointSave(0, 0xFFFF); }, "5E4#010701FFFF"},
    {"load configuration", loadMCMConfig, "5EF#0064000000000000"},
    {"export configuration", exportMCMConfig, "5EF#0164000000000000"},
    {"export logs", exportMCMLog, "5EF#0264000000000000"},
    {"MCM software update, 2 bytes", updateMCMSoftware, "5EF#0364"},
    {"reboot", rebootMCM, "5EF#0464000000000000"},
    {"display update, 2 bytes", requestDisplayUpdate, "5EF#0564"},
};

TEST_F(Requests, every_operation_sends_its_frame_byte_for_byte_on_port_0) {
    for (const RequestCase &c : REQUEST_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.send(), 1);
        auto frames = link_test::take_sent();
        // Fatal because frames[0] is read next. A count of one also relies on take_sent having
        // emptied the log in the previous round.
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frame_text(frames[0]), c.frame);
        EXPECT_EQ(frames[0].extended, 0);
        EXPECT_EQ(frames[0].remote, 0);
    }
}

TEST_F(Requests, a_closed_port_sends_nothing_and_says_so) {
    can_close(0);
    // An open port gives 1 for a sent frame; 0 is the only sign of failure the caller gets here.
    EXPECT_EQ(sendDisplayHeartBeat(), 0);
    EXPECT_EQ(rebootMCM(), 0);
    EXPECT_TRUE(link_test::take_sent().empty());
}

} // namespace

namespace {

class UpdateStream : public link_test::LinkBusTest {
  protected:
    // The update writes "cksum.txt" into the working directory: the root's.
    void SetUp() override {
        LinkBusTest::SetUp();
        // The old directory must be stored before the change, since TearDown needs it to get back.
        ASSERT_NE(getcwd(m_cwd, sizeof m_cwd), nullptr);
        ASSERT_EQ(chdir(m_root.file("work").c_str()), 0);
    }
    void TearDown() override {
        // The working directory belongs to the whole process, so it is restored before the base
        // tears down; later tests would otherwise start in this test's directory.
        EXPECT_EQ(chdir(m_cwd), 0);
        LinkBusTest::TearDown();
    }
    char m_cwd[4096] = {};
    AdminStatus admin() {
        // The copy is made while the guard is held, so the caller checks a snapshot that later
        // frames cannot change.
        CANCommsGuard guard;
        return *findCANCommunicator()->admin_status;
    }
};

// The stream's frames reach the update module, whose phases land in the
// admin status for the UI; each frame is answered on the bus.
TEST_F(UpdateStream, phases_of_a_transfer_reach_the_admin_status) {
    using link_test::frame;
    link_test::receive(frame(0x0FFFFFF1, {0x11, 0x22, 0x33, 0x44, 14, 0, 0, 0}, true));
    AdminStatus a = admin();
    EXPECT_EQ(a.action, 0x6500);
    EXPECT_EQ(a.result, 11);
    EXPECT_EQ(a.active, 1);

    // After the leading byte come seven data bytes, half of the 14 announced by the first frame.
    link_test::receive(frame(0x0FFFFFF2, {0, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}, true));
    EXPECT_EQ(admin().action, 0x6501);

    // Seven of fourteen bytes: the size check fails before anything runs.
    link_test::receive(frame(0x0FFFFFF3, {}, true));
    a = admin();
    EXPECT_EQ(a.action, 0x6504);
    EXPECT_EQ(a.result, 0);

    std::vector<std::string> answers;
    for (const CAN_MSG_T &f : link_test::take_sent())
        answers.push_back(frame_text(f));
    // One answer per received frame, in order, each with an id three above the one it answers:
    // 0x0FFFFFF1 gets 0x0FFFFFF4.
    EXPECT_EQ(answers, (std::vector<std::string>{"0FFFFFF4#00", "0FFFFFF5#0000", "0FFFFFF6#01"}));
}

} // namespace
