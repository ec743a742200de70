#pragma once
// Looking closer at what a screen shows than the object tree tells: the
// font, colours and values of the LVGL objects the tree names.

#include "app_harness.h"
#include "lvgl.h"
#include "ui/framework/lvgl_fonts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace screen_probe {

// The visible label whose text is text, or nullptr.
lv_obj_t *label(const vexor_test::AppHarness &app, const std::string &text);
// Every visible LVGL bar, vertical ones (gauges) or horizontal ones.
std::vector<lv_obj_t *> bars(const vexor_test::AppHarness &app, bool vertical);

bool has_font(const lv_obj_t *obj, lvgl_fonts font);
// RGB565 values, as the display shows them.
uint16_t text_colour(const lv_obj_t *obj);
uint16_t background_colour(const lv_obj_t *obj, lv_part_t part = LV_PART_MAIN);
// 0xRRGGBB reduced to RGB565, to compare with the above.
uint16_t rgb565(uint32_t rgb);

} // namespace screen_probe
