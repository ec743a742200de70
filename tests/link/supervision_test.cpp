#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "difftimer.h"
#include "link_fixtures.h"
#include "timer_drv.h"

namespace {

using link_test::frame;
using link_test::frame_text;
using link_test::receive;

constexpr uint64_t FRAME_MS = 25; // the main loop's pace

// The main loop on the virtual clock: each frame advances 25 ms and ends
// with the supervision, as the loop does. An optional boat sends its state
// frame every 100 ms and its battery status with it.
class Supervision : public link_test::LinkBusTest {
  protected:
    void SetUp() override {
        LinkBusTest::SetUp();
        DiffTimerInit(6);
        testing::internal::CaptureStdout();
        pollingInit();
        m_startup_out = testing::internal::GetCapturedStdout();
        m_start_us = get_uptime_microseconds();
    }

    void run_ms(uint64_t ms) {
        for (uint64_t t = 0; t < ms; t += FRAME_MS) {
            advance_ms(FRAME_MS);
            m_elapsed_ms += FRAME_MS;
            if (m_elapsed_ms % 100 == 0) {
                if (mcm_talks)
                    receive(frame(0x702, {soc_state, 0x08, 0, 66}));
                if (battery_talks)
                    receive(frame(0x18A, {0, 0, 0, 0xA0, 0x00}));
            }
            pollCANCheck();
        }
    }

    // Sent frames as "ms since pollingInit: frame".
    std::vector<std::string> sent_log() {
        std::vector<std::string> out;
        for (const CAN_MSG_T &f : link_test::take_sent())
            out.push_back(std::to_string((f.timestamp - m_start_us) / 1000) + ": " + frame_text(f));
        return out;
    }

    uint8_t system_state() {
        CANCommsGuard guard;
        return findCANCommunicator()->system_state;
    }
    uint32_t soc() {
        CANCommsGuard guard;
        return findCANCommunicator()->battery->soc;
    }

    bool mcm_talks = true;
    bool battery_talks = true;
    uint8_t soc_state = 4;
    uint64_t m_elapsed_ms = 0;
    uint64_t m_start_us = 0;
    std::string m_startup_out;
};

TEST_F(Supervision, start_up_asks_for_both_histories_then_beats_once) {
    EXPECT_EQ(sent_log(), (std::vector<std::string>{"0: 5E4#05200000", "0: 5E4#02200000", "0: 764#05"}));
    EXPECT_EQ(m_startup_out, "CAN status:0\n");
}

TEST_F(Supervision, heartbeat_every_500_ms_and_history_every_30_s) {
    sent_log();
    mcm_talks = battery_talks = false;
    run_ms(61000);
    std::vector<std::string> beats, history;
    for (const std::string &line : sent_log())
        (line.find("764#") != std::string::npos ? beats : history).push_back(line);
    ASSERT_GE(beats.size(), 3u);
    EXPECT_EQ(beats[0], "500: 764#05");
    EXPECT_EQ(beats[1], "1000: 764#05");
    EXPECT_EQ(beats.size(), 122u);
    EXPECT_EQ(history, (std::vector<std::string>{"30000: 5E4#02200000", "30000: 5E4#05200000",
                                                 "60000: 5E4#02200000", "60000: 5E4#05200000"}));
}

TEST_F(Supervision, a_stalled_frame_catches_up_once_and_still_gets_its_history_poll) {
    sent_log();
    run_ms(29000);
    sent_log();
    mcm_talks = false;
    advance_ms(2500); // one frame that takes 2.5 s: from 29 s straight to 31.5 s
    pollCANCheck();
    std::vector<std::string> log = sent_log();
    // Caught up with one heartbeat, one supervision pass and one history
    // poll, not more.
    EXPECT_EQ(log, (std::vector<std::string>{"31500: 764#05", "31500: 5E4#02200000", "31500: 5E4#05200000"}));
    // A second stall without the MCM: 2.5 s of silence count as one period.
    advance_ms(2500);
    pollCANCheck();
    CANCommsGuard guard;
    EXPECT_EQ(findCANCommunicator()->mcm_silent_periods, 1u);
    EXPECT_EQ(findCANCommunicator()->system_state, 4);
}

TEST_F(Supervision, a_talking_mcm_keeps_its_state_and_count) {
    soc_state = 2;
    run_ms(5000);
    CANCommsGuard guard;
    EXPECT_EQ(findCANCommunicator()->mcm_silent_periods, 0u);
    EXPECT_EQ(findCANCommunicator()->system_state, 2);
    EXPECT_EQ(findCANCommunicator()->battery->soc, 66u);
}

TEST_F(Supervision, a_silent_mcm_is_no_communication_from_the_fourth_pass_and_recovers_at_once) {
    soc_state = 2;
    run_ms(1200); // passes at 600 and 1200 ms, both with evidence
    mcm_talks = false;
    // Passes at 1800, 2400 and 3000 ms only count.
    run_ms(1800);
    EXPECT_EQ(system_state(), 2);
    {
        CANCommsGuard guard;
        EXPECT_EQ(findCANCommunicator()->mcm_silent_periods, 3u);
    }
    run_ms(600); // the fourth silent pass
    EXPECT_EQ(system_state(), 7);
    run_ms(1200);
    EXPECT_EQ(system_state(), 7);

    receive(frame(0x702, {2, 0x08, 0, 66}));
    EXPECT_EQ(system_state(), 2);
    mcm_talks = true;
    run_ms(600);
    CANCommsGuard guard;
    EXPECT_EQ(findCANCommunicator()->mcm_silent_periods, 0u);
    EXPECT_EQ(findCANCommunicator()->system_state, 2);
}

TEST_F(Supervision, a_silent_battery_loses_its_values_while_the_mcm_goes_on) {
    run_ms(1200);
    {
        CANCommsGuard guard;
        BatteryInfo *b = findCANCommunicator()->battery;
        b->voltage = 50.0f;
        b->current_ma = -1000;
    }
    battery_talks = false;
    run_ms(1800);
    EXPECT_EQ(soc(), 66u);
    // The fourth pass, at 3600 ms, clears it; the state frame is at 3600 too,
    // before the pass, so just after it soc reads 0.
    run_ms(600);
    {
        CANCommsGuard guard;
        BatteryInfo *b = findCANCommunicator()->battery;
        EXPECT_EQ(b->soc, 0u);
        EXPECT_FLOAT_EQ(b->temperature, 0.0f);
        EXPECT_FLOAT_EQ(b->voltage, 0.0f);
        EXPECT_EQ(b->current_ma, 0);
    }
    run_ms(100); // the next state frame brings the soc back
    EXPECT_EQ(soc(), 66u);
    EXPECT_EQ(system_state(), 4);
}

TEST_F(Supervision, a_silent_motor_controller_keeps_only_current_and_link_voltage) {
    receive(frame(0x181, {0x01, 0x00}));
    CAN_MSG_T speed = frame(0x381, {});
    link_test::put_f32(speed.data, 1500.0f);
    link_test::put_f32(speed.data + 4, 12.0f);
    speed.length = 8;
    receive(speed);
    CAN_MSG_T volts = frame(0x481, {});
    link_test::put_f32(volts.data, 48.0f);
    volts.length = 4;
    receive(volts);
    run_ms(600 * 4); // the first pass had the evidence; passes 2 to 4 count 3
    {
        CANCommsGuard guard;
        EXPECT_FLOAT_EQ(findCANCommunicator()->esc->motor_speed, 1500.0f);
    }
    run_ms(600);
    CANCommsGuard guard;
    EscInfo *esc = findCANCommunicator()->esc;
    EXPECT_EQ(esc->silent_periods, 4u);
    EXPECT_FLOAT_EQ(esc->motor_speed, 0.0f);
    EXPECT_EQ(esc->status_word, 0u);
    EXPECT_FLOAT_EQ(esc->phase_a_current, 12.0f);
    EXPECT_FLOAT_EQ(esc->dc_link_voltage, 48.0f);
}

} // namespace
