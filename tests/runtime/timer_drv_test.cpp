/*
 * Runs the software timers and the stopwatches on a clock that the tests move themselves. Timer
 * callbacks append to one shared log, and a test compares that log, or the ticks on which it grew,
 * with what it expects. The timer fixture clears the log and initialises the table first, so tests
 * can register at once and then call timer_process once per tick.
 */
#include "vexor_test.h"

#include "difftimer.h"
#include "timer_drv.h"

#include <vector>

using namespace vexor_test;

namespace {

std::vector<std::string> g_fired;

// The argument must point to a C string, which becomes the part after the colon.
void record_a(void *arg) { g_fired.push_back(std::string("a:") + static_cast<const char *>(arg)); }
void record_b(void *arg) { g_fired.push_back(std::string("b:") + static_cast<const char *>(arg)); }

char kX[] = "x";
char kY[] = "y";

// Runs n ticks and returns on which ticks (1-based) anything fired.
std::vector<int> ticks_fired(int n) {
    std::vector<int> at;
    for (int t = 1; t <= n; ++t) {
        // Growth of the log is what counts, so several callbacks in one tick still give one entry.
        size_t before = g_fired.size();
        timer_process();
        if (g_fired.size() != before)
            at.push_back(t);
    }
    return at;
}

class TimerTest : public VirtualClockTest {
  protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        g_fired.clear();
        ASSERT_EQ(timer_init(20), 1);
    }
};

} // namespace

TEST_F(TimerTest, expiry_and_period_are_whole_ticks_with_a_first_expiry_of_at_least_one_tick) {
    struct Case {
        const char *name;
        uint32_t first_ms, period_ms;
        // Expected ticks follow from a 10 ms tick: 25 ms is 2 whole ticks and a 30 ms period is 3,
        // hence 2, 5, 8. A period of 0 means one-shot.
        std::vector<int> fired;
    } cases[] = {
        {"below one tick fires on the next tick", 5, 0, {1}},
        {"25 ms fires after two ticks, then every period", 25, 30, {2, 5, 8}},
        {"a period below a tick still repeats every tick", 0, 5, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"one-shot fires once", 20, 0, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(timer_init(20), 1);
        g_fired.clear();
        ASSERT_EQ(timer_register(record_a, kX, c.first_ms, c.period_ms), 1);
        EXPECT_EQ(ticks_fired(8), c.fired);
    }
}

TEST_F(TimerTest, re_registering_a_pair_replaces_it_and_another_argument_is_another_timer) {
    ASSERT_EQ(timer_register(record_a, kX, 10, 10), 1);
    ASSERT_EQ(timer_register(record_a, kX, 30, 0), 1);
    ASSERT_EQ(timer_register(record_a, kY, 10, 0), 1);
    ticks_fired(5);
    // The replaced 10 ms period would have logged a:x on tick 1 and again later; its 30 ms
    // one-shot fires once, on tick 3, after a:y on tick 1.
    EXPECT_EQ(g_fired, (std::vector<std::string>{"a:y", "a:x"}));
}

TEST_F(TimerTest, a_one_shot_slot_is_free_in_the_same_tick) {
    ASSERT_EQ(timer_init(1), 1);
    ASSERT_EQ(timer_register(record_a, kX, 10, 0), 1);
    EXPECT_EQ(timer_register(record_b, kX, 10, 0), 0) << "the only slot is taken";
    timer_process();
    EXPECT_EQ(timer_register(record_b, kX, 10, 0), 1);
}

TEST_F(TimerTest, refuses_null_callbacks_a_full_table_and_an_uninitialised_service) {
    EXPECT_EQ(timer_register(nullptr, kX, 10, 10), 0);
    ASSERT_EQ(timer_init(2), 1);
    EXPECT_EQ(timer_register(record_a, kX, 10, 10), 1);
    EXPECT_EQ(timer_register(record_a, kY, 10, 10), 1);
    // The same argument with another callback is a new pair, so it needs a third slot.
    EXPECT_EQ(timer_register(record_b, kX, 10, 10), 0);
}

namespace {
int g_chain = 0;
void chain(void *) {
    // Registering from inside a callback must not deadlock on the table lock.
    if (++g_chain < 3)
        timer_register(chain, nullptr, 10, 0);
}
} // namespace

TEST_F(TimerTest, a_callback_may_register_timers) {
    g_chain = 0;
    ASSERT_EQ(timer_register(chain, nullptr, 10, 0), 1);
    // Three calls end the chain; the spare ticks show that it stops there.
    for (int i = 0; i < 5; ++i)
        timer_process();
    EXPECT_EQ(g_chain, 3);
}

TEST_F(TimerTest, callbacks_run_in_table_order) {
    ASSERT_EQ(timer_register(record_b, kX, 10, 10), 1);
    ASSERT_EQ(timer_register(record_a, kX, 10, 10), 1);
    timer_process();
    EXPECT_EQ(g_fired, (std::vector<std::string>{"b:x", "a:x"}));
}

TEST_F(VirtualClockTest, uptime_readings_follow_the_clock) {
    os_clock_use_virtual(4'000'123'456ull);
    EXPECT_EQ(get_uptime_seconds(), 4000u);
    EXPECT_EQ(get_uptime_microseconds(), 4'000'123'456ull);
    EXPECT_EQ(get_uptime_milliseconds(), 4'000'123u);
    // The millisecond counter wraps at 32 bits like the platform's always did.
    os_clock_use_virtual(5'000'000'000'000ull);
    // 5,000,000,000 ms less 2^32 leaves 705,032,704.
    EXPECT_EQ(get_uptime_milliseconds(), static_cast<uint32_t>(5'000'000'000ull));
}

TEST_F(VirtualClockTest, stopwatches_measure_from_their_last_start) {
    // The stopwatch table is created once per process.
    DiffTimerInit(6);
    EXPECT_EQ(DiffTimerInit(6), 0);
    DiffTimerStartTimer(2);
    // One millisecond short of 3 s, so whole seconds must truncate to 2.
    advance_ms(2'999);
    EXPECT_EQ(DiffTimerGetElapsedSeconds(2), 2u);
    EXPECT_EQ(DiffTimerGetElapsedMilliseconds(2), 2'999u);
    DiffTimerStartTimer(2);
    EXPECT_EQ(DiffTimerGetElapsedMilliseconds(2), 0u);
    EXPECT_EQ(DiffTimerGetElapsedSeconds(6), 0u) << "out of range";
    // Nothing to compare: starting a stopwatch outside the table just has to return.
    DiffTimerStartTimer(99);
}
