/*
 * Checks timed beeps, muting and start-up of the buzzer by reading what the driver leaves in its
 * channel's duty_cycle attribute. Time moves through run_ms, which advances the clock and then
 * processes the timers, so a beep ends at an exact tick. The text "untouched" planted in the
 * attribute proves that the driver has written nothing since.
 */
#include "drivers_fixture.h"

#include "buzzer_drv.h"
#include "pwm_drv.h"
#include "timer_drv.h"

#include <atomic>
#include <thread>

using namespace vexor_test;
using namespace drivers_test;

namespace {

// A duty of 4980 in 10000 of the 680000 ns period: 680000 * 4980 / 10000 = 338640.
const char *const kOn = "338640";
const char *const kOff = "0";

class BuzzerTest : public SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        pre_export_channel(PWM_CHANNEL[PWM_INDEX_BUZZER]);
        ASSERT_EQ(timer_init(16), 1);
        buzzer_mute(0);
        buzzer_out(0);
        buzzer_init();
        // Comes last, because buzzer_init writes the off value and would overwrite the marker.
        write_file(duty_path(), "untouched");
    }
    static std::string duty_path() { return pwm_file(PWM_CHANNEL[PWM_INDEX_BUZZER], "duty_cycle"); }
    static std::string duty() { return read_file(duty_path()); }
    // The signal thread's part: one timer tick per 10 ms.
    void run_ms(unsigned ms) {
        for (unsigned t = 0; t < ms / TIMER_TICK_MS; ++t) {
            advance_ms(TIMER_TICK_MS);
            timer_process();
        }
    }
};

} // namespace

TEST_F(BuzzerTest, a_timed_beep_sounds_for_its_length) {
    buzzer_out_timed(100);
    EXPECT_EQ(duty(), kOn);
    run_ms(90);
    EXPECT_EQ(duty(), kOn);
    EXPECT_EQ(buzzer_is_on(), 1);
    run_ms(10);
    EXPECT_EQ(duty(), kOff);
    EXPECT_EQ(buzzer_is_on(), 0);
}

TEST_F(BuzzerTest, two_clicks_50_ms_apart_give_one_beep_ending_100_ms_after_the_second) {
    buzzer_out_timed(100);
    run_ms(50);
    write_file(duty_path(), "untouched");
    buzzer_out_timed(100);
    // The first beep alone would end 5 ticks into this loop. Nine silent ticks prove its end was
    // moved, and the tenth is 100 ms after the second click.
    for (int t = 1; t < 10; ++t) {
        run_ms(10);
        ASSERT_EQ(duty(), "untouched") << "the beep must not stop or restart, tick " << t;
    }
    run_ms(10);
    EXPECT_EQ(duty(), kOff);
}

TEST_F(BuzzerTest, muted_beeps_make_no_sound_and_their_expiry_changes_nothing) {
    buzzer_mute(1);
    buzzer_out_timed(100);
    buzzer_out(1);
    run_ms(200);
    EXPECT_EQ(duty(), "untouched");
    EXPECT_EQ(buzzer_is_on(), 0);
}

TEST_F(BuzzerTest, muting_during_a_beep_silences_it_at_once_and_for_good) {
    buzzer_out_timed(500);
    run_ms(30);
    buzzer_mute(1);
    EXPECT_EQ(duty(), kOff);
    EXPECT_EQ(buzzer_is_on(), 0);
    buzzer_mute(0);
    write_file(duty_path(), "untouched");
    // Runs past the 500 ms mark of the cancelled beep, whose end must not write either.
    run_ms(500);
    EXPECT_EQ(duty(), "untouched");
}

TEST_F(BuzzerTest, init_silences_the_buzzer_and_clears_the_mute) {
    buzzer_out(1);
    EXPECT_EQ(duty(), kOn);
    buzzer_init();
    EXPECT_EQ(duty(), kOff);
    buzzer_mute(1);
    buzzer_init();
    EXPECT_EQ(buzzer_is_muted(), 0);
}

TEST_F(BuzzerTest, no_beep_starts_when_nothing_could_end_it) {
    // A table without a free slot cannot take the end of the beep.
    ASSERT_EQ(timer_init(1), 1);
    ASSERT_EQ(timer_register([](void *) {}, nullptr, 1000, 1000), 1);
    buzzer_out_timed(100);
    EXPECT_EQ(duty(), "untouched");
    EXPECT_EQ(buzzer_is_on(), 0);
}

TEST_F(BuzzerTest, beeps_and_mutes_are_safe_against_the_timer_thread) {
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
        while (!stop.load())
            timer_process();
    });
    // Multiples of 7 alternate between even and odd, so the mute is switched off at 0, on at 7,
    // off at 14.
    for (int i = 0; i < 200; ++i) {
        buzzer_out_timed(10);
        if (i % 7 == 0)
            buzzer_mute(i % 2);
    }
    stop = true;
    // Joined first, so that no timer pass runs beside the final checks.
    ticker.join();
    buzzer_mute(0);
    buzzer_out(0);
    EXPECT_EQ(buzzer_is_on(), 0);
}
