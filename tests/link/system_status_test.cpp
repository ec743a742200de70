/*
 * Checks the values and texts that System derives from the shared vehicle state. State enters
 * either as a received 0x702 frame or through set, which writes fields under the comms guard and
 * releases it before the System functions are called. The state is reset before each test but not
 * between the cases of a loop, so a case must set the fields it depends on.
 */
#include <gtest/gtest.h>

#include "SystemControl.h"
#include "link_fixtures.h"

namespace {

using link_test::frame;
using link_test::receive;

class SystemStatus : public ::testing::Test {
  protected:
    void SetUp() override { link_test::reset_vehicle_state(); }
    void set(std::function<void(CANUpdateInfoObj *)> write) {
        CANCommsGuard guard;
        write(findCANCommunicator());
    }
};

TEST_F(SystemStatus, flags_follow_the_state_frame) {
    // 0x05 and 0x0A are complements in their low four bits, so each of the four flags must flip
    // between the two frames; one stuck at a fixed value fails.
    receive(frame(0x702, {4, 0x05}));
    EXPECT_TRUE(System::emergency_tether_connected());
    EXPECT_FALSE(System::throttle_is_neutral());
    EXPECT_TRUE(System::charge_plug_is_disconnected());
    EXPECT_FALSE(System::system_status());
    receive(frame(0x702, {4, 0x0A}));
    EXPECT_FALSE(System::emergency_tether_connected());
    EXPECT_TRUE(System::throttle_is_neutral());
    EXPECT_FALSE(System::charge_plug_is_disconnected());
    EXPECT_TRUE(System::system_status());
}

TEST_F(SystemStatus, derived_numbers) {
    set([](CANUpdateInfoObj *s) {
        s->lifetime_seconds = 7199;
        s->battery->temperature = -7.9f;
        s->battery->voltage = 50.0f;
        s->battery->current_ma = -20000;
        s->throttle->torque_request = 10.0f;
    });
    // 7199 s is one second short of two hours and is cut to 1. The temperature loses sign and
    // fraction, so -7.9 reads 7. 50 V times 20 A is 1000 W, giving 1.0 with the current's sign
    // turned, and the torque request of 10 is scaled by 2.632.
    EXPECT_EQ(System::lifetime_usage_hours(), 1u);
    EXPECT_EQ(System::battery_temperature(), 7);
    EXPECT_FLOAT_EQ(System::drive_power(), 1.0f);
    EXPECT_FLOAT_EQ(System::torque_request(), 26.32f);
    set([](CANUpdateInfoObj *s) {
        // INT32_MIN has no positive counterpart in 32 bits. The 50 V written above still applies,
        // so the power must come out positive.
        s->battery->current_ma = INT32_MIN; // no overflow in the sign change
        s->battery->temperature = 7.9f;
    });
    EXPECT_GT(System::drive_power(), 0.0f);
    EXPECT_EQ(System::battery_temperature(), 7);
}

TEST_F(SystemStatus, charge_stage_texts) {
    // 7 and 255 have no text of their own and read as "Error", like stage 5.
    const std::pair<uint32_t, const char *> cases[] = {{0, "Starting"}, {1, "Charge"}, {2, "Balance"},
                                                       {3, "Done"},     {4, "No Com"}, {5, "Error"},
                                                       {6, "Stopped"},  {7, "Error"},  {255, "Error"}};
    for (auto [stage, text] : cases) {
        set([&](CANUpdateInfoObj *s) { s->charge_state = stage; });
        EXPECT_EQ(System::charge_state(), text) << stage;
    }
}

TEST_F(SystemStatus, time_remaining_rounds_up_to_minutes_while_charging) {
    struct Case {
        const char *name;
        uint32_t stage;
        uint16_t seconds;
        const char *text;
    } cases[] = {
        {"3599 s is one hour", 1, 3599, "1:00"},
        {"61 s rounds up to two minutes", 1, 61, "0:02"},
        {"one second is a minute", 2, 1, "0:01"},
        {"largest value", 1, 65535, "18:13"},
        {"nothing left to charge", 1, 0, "--:--"},
        {"done ignores the seconds", 3, 600, "--:--"},
        {"stopped", 6, 600, "--:--"},
    };
    // Minutes are rounded up before the split into hours: 65535 / 60 = 1092.25 becomes 1093, which
    // is 18 h 13 min. Stages 3 and 6 give dashes even with 600 s left.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        set([&](CANUpdateInfoObj *s) {
            s->charge_state = c.stage;
            s->charge_time_remaining = c.seconds;
        });
        EXPECT_EQ(System::time_remaining(), c.text);
    }
}

} // namespace
