#include <gtest/gtest.h>

#include <functional>

#include "AdminActions.h"
#include "link_fixtures.h"

namespace {

using link_test::frame_text;

class Requests : public link_test::LinkBusTest {};

struct RequestCase {
    const char *name;
    std::function<int()> send;
    const char *frame;
};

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
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frame_text(frames[0]), c.frame);
        EXPECT_EQ(frames[0].extended, 0);
        EXPECT_EQ(frames[0].remote, 0);
    }
}

TEST_F(Requests, a_closed_port_sends_nothing_and_says_so) {
    can_close(0);
    EXPECT_EQ(sendDisplayHeartBeat(), 0);
    EXPECT_EQ(rebootMCM(), 0);
    EXPECT_TRUE(link_test::take_sent().empty());
}

} // namespace
