#pragma once
// An LVGL display without a screen: frames are rendered into memory on
// demand, with the tick driven by the caller. Uses LVGL's public API only,
// so it works with the bundled library and with an installed LVGL 8.

#include <cstdint>

#include "lvgl.h"

namespace lvgl_headless {

constexpr int width = 320;
constexpr int height = 240;

// lv_init, one 320 x 240 display with two full-frame buffers and full
// refresh. Safe to call again after deinit().
void init();
// Deletes the display's objects and the library's state (bundled library).
void deinit();
// Advances the tick by ms in 10 ms steps, running the timer handler after
// each step, as the main loop does.
void run_ms(uint32_t ms);
// Redraws everything now and returns the RGB565 frame (width x height).
const uint16_t *render();
// The last flushed frame, or nullptr before the first one.
const uint16_t *last_frame();
// Number of flushes so far.
uint32_t flush_count();

} // namespace lvgl_headless
