// Timers and animations on a controlled tick.
#include <vector>

#include "lvgl_fixture.h"

namespace {

std::vector<uint32_t> g_runs;

// Notes the tick of the run, so a test can check both how often and when the timer fired. LVGL
// calls a plain function here, which is why the list is a global.
void record_cb(lv_timer_t *t) {
    (void)t;
    g_runs.push_back(lv_tick_get());
}

// Deletes its own timer while the handler is still running it. The tick is noted first, so even
// this one run leaves an entry.
void self_delete_cb(lv_timer_t *t) {
    g_runs.push_back(lv_tick_get());
    lv_timer_del(t);
}

class LvglTimers : public LvglTest {
  protected:
    // The base set-up goes first, so the start tick is read after whatever it does to the clock.
    void SetUp() override {
        LvglTest::SetUp();
        g_runs.clear();
        m_start = lv_tick_get();
    }
    uint32_t m_start = 0;
};

TEST_F(LvglTimers, a_timer_runs_once_per_period_and_repeat_count_ends_it) {
    lv_timer_t *t = lv_timer_create(record_cb, 50, nullptr);
    lv_timer_set_repeat_count(t, 3);
    // Time for eight periods of 50 ms, so a count of three can only come from the repeat limit.
    // LVGL deletes the timer when the limit is used up, so the test does not.
    run_ms(400);
    ASSERT_EQ(g_runs.size(), 3u);
    EXPECT_EQ(g_runs[0] - m_start, 50u);
    EXPECT_EQ(g_runs[1] - g_runs[0], 50u);
    EXPECT_EQ(g_runs[2] - g_runs[1], 50u);
}

TEST_F(LvglTimers, pause_ready_and_deletion_from_the_callback) {
    lv_timer_t *t = lv_timer_create(record_cb, 100, nullptr);
    lv_timer_pause(t);
    run_ms(300);
    EXPECT_TRUE(g_runs.empty());
    lv_timer_resume(t);
    // Makes the timer due at once. The 10 ms that follow allow this run but are too short for
    // another 100 ms period.
    lv_timer_ready(t);
    run_ms(10);
    EXPECT_EQ(g_runs.size(), 1u);
    lv_timer_del(t);
    g_runs.clear();
    lv_timer_create(self_delete_cb, 20, nullptr);
    run_ms(200);
    EXPECT_EQ(g_runs.size(), 1u);
}

TEST_F(LvglTimers, handler_reports_the_time_until_the_next_timer) {
    lv_timer_t *t = lv_timer_create(record_cb, 500, nullptr);
    run_ms(100);
    uint32_t next = lv_timer_handler();
    EXPECT_LE(next, 30u); // the display's refresh timer comes first
    lv_timer_del(t);
}

int32_t g_value;
void set_value(void *, int32_t v) {
    g_value = v;
}
bool g_ready;
void ready_cb(lv_anim_t *) {
    g_ready = true;
}

TEST_F(LvglTimers, an_animation_moves_linearly_and_ends_exactly) {
    // Only the address matters: with the callback it identifies the animation, and set_value
    // ignores the pointer.
    static int var;
    g_ready = false;
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, &var);
    lv_anim_set_exec_cb(&a, set_value);
    lv_anim_set_values(&a, 0, 1000);
    lv_anim_set_time(&a, 300);
    lv_anim_set_ready_cb(&a, ready_cb);
    lv_anim_start(&a);
    EXPECT_EQ(g_value, 0);
    run_ms(150);
    // Halfway through 300 ms the value is near 500. The margin of 110 is about 33 ms of movement,
    // which allows for the steps between handler runs.
    EXPECT_NEAR(g_value, 500, 110);
    EXPECT_FALSE(g_ready);
    run_ms(200);
    EXPECT_EQ(g_value, 1000);
    EXPECT_TRUE(g_ready);
    EXPECT_EQ(lv_anim_count_running(), 0u);
}

TEST_F(LvglTimers, a_new_animation_on_the_same_variable_replaces_the_old) {
    static int var;
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, &var);
    lv_anim_set_exec_cb(&a, set_value);
    lv_anim_set_values(&a, 0, 100);
    lv_anim_set_time(&a, 1000);
    lv_anim_set_repeat_count(&a, LV_ANIM_REPEAT_INFINITE);
    lv_anim_start(&a);
    // LVGL copies the descriptor, so it can be started twice. The second start removes the first
    // animation because variable and callback are the same.
    lv_anim_start(&a);
    EXPECT_EQ(lv_anim_count_running(), 1u);
    EXPECT_TRUE(lv_anim_del(&var, set_value));
    EXPECT_EQ(lv_anim_count_running(), 0u);
}

TEST_F(LvglTimers, bar_value_is_clamped_and_animates_from_what_is_shown) {
    lv_obj_t *bar = lv_bar_create(lv_scr_act());
    lv_obj_set_size(bar, 200, 20);
    lv_obj_set_style_pad_all(bar, 0, 0);
    lv_obj_set_style_anim_time(bar, 200, 0);
    lv_bar_set_range(bar, 0, 100);
    lv_bar_set_value(bar, 150, LV_ANIM_OFF);
    EXPECT_EQ(lv_bar_get_value(bar), 100);
    lv_bar_set_value(bar, -5, LV_ANIM_OFF);
    EXPECT_EQ(lv_bar_get_value(bar), 0);
    lv_bar_set_range(bar, 100, 0); // backwards: swapped
    EXPECT_EQ(lv_bar_get_min_value(bar), 0);
    EXPECT_EQ(lv_bar_get_max_value(bar), 100);

    lv_bar_set_value(bar, 100, LV_ANIM_ON);
    EXPECT_EQ(lv_bar_get_value(bar), 100);
    lvgl_headless::render();
    run_ms(100);
    lvgl_headless::render();
    // The indicator's area is worked out while drawing, so a render must come before each reading.
    // After 100 of 200 ms it is about 100 of 200 pixels wide.
    lv_coord_t mid = lv_area_get_width(&reinterpret_cast<lv_bar_t *>(bar)->indic_area);
    EXPECT_GT(mid, 40);
    EXPECT_LT(mid, 160);
    run_ms(200);
    lvgl_headless::render();
    EXPECT_EQ(lv_area_get_width(&reinterpret_cast<lv_bar_t *>(bar)->indic_area), 200);
}

} // namespace
