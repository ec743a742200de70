#pragma once
// A headless display with a keypad and a button device whose state the test
// sets; LVGL's tick is advanced by the test, never by the wall clock.

#include <gtest/gtest.h>

#include "lvgl_headless.h"
#include "lvgl_scenes.h"

#include <ostream>
#include <string>

namespace lvgl_scenes {
// Test names and failures show the scene's name.
inline void PrintTo(const Scene &s, std::ostream *os) {
    *os << s.name;
}
} // namespace lvgl_scenes

// A test over the scenes is named after its scene.
inline std::string scene_test_name(const ::testing::TestParamInfo<lvgl_scenes::Scene> &info) {
    return info.param.name;
}

class LvglTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Advances the tick in 10 ms steps, running the timer handler each step.
    void run_ms(uint32_t ms) { lvgl_headless::run_ms(ms); }
    void press_key(uint32_t key) {
        s_key = key;
        s_key_state = LV_INDEV_STATE_PRESSED;
    }
    void release_key() { s_key_state = LV_INDEV_STATE_RELEASED; }
    void press_button(uint32_t id) {
        s_btn = id;
        s_btn_state = LV_INDEV_STATE_PRESSED;
    }
    void release_button() { s_btn_state = LV_INDEV_STATE_RELEASED; }
    // Key press and release with enough time for both to be read.
    void tap_key(uint32_t key) {
        press_key(key);
        run_ms(40);
        release_key();
        run_ms(40);
    }

    lv_indev_t *m_keypad = nullptr;
    lv_indev_t *m_buttons = nullptr;
    lv_group_t *m_group = nullptr;

  public:
    // What the read callbacks report.
    static inline uint32_t s_key = 0;
    static inline lv_indev_state_t s_key_state = LV_INDEV_STATE_RELEASED;
    static inline uint32_t s_btn = 0;
    static inline lv_indev_state_t s_btn_state = LV_INDEV_STATE_RELEASED;
    static const lv_point_t s_points[5];
};
