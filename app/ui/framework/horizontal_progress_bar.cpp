/*
 * Wraps one LVGL bar with two styled parts: the main part is the track and the indicator part is
 * the fill laid over it. Call initialise() before showing values, because it sets the range and
 * makes both parts visible.
 */
#include "ui/framework/horizontal_progress_bar.h"

namespace {

constexpr lv_style_selector_t kMain = LV_PART_MAIN | LV_STATE_DEFAULT;
constexpr lv_style_selector_t kIndicator = LV_PART_INDICATOR | LV_STATE_DEFAULT;
// Raw RGB565: 35953 is 0x8C71, which splits into red 17, green 35 and blue 17.
constexpr uint16_t kTrackGrey = 35953;
constexpr uint16_t kFillFrom = 0x0539, kFillTo = 0xB819;

} // namespace

HorizontalProgressBar::HorizontalProgressBar(std::shared_ptr<Lvgl_Object> parent, bounding_box_t box)
    : bar(std::make_shared<Lvgl_Object>(std::move(parent), box, LVGL_BAR)) {}

void HorizontalProgressBar::initialise() {
    lv_obj_t *b = bar->lvgl_object();
    lv_bar_set_range(b, 0, 100);
    lv_obj_set_style_radius(b, 0, kMain);
    lv_obj_set_style_radius(b, 0, kIndicator);
    // The default look leaves the main part transparent, so the track colour would not show
    // without this.
    lv_obj_set_style_bg_opa(b, LV_OPA_COVER, kMain);
    lv_obj_set_style_bg_color(b, ui_colour565(kTrackGrey), kMain);
    lv_obj_set_style_bg_opa(b, LV_OPA_COVER, kIndicator);
    lv_obj_set_style_bg_color(b, ui_colour565(kFillFrom), kIndicator);
    lv_obj_set_style_bg_grad_color(b, ui_colour565(kFillTo), kIndicator);
    lv_obj_set_style_bg_grad_dir(b, LV_GRAD_DIR_HOR, kIndicator);
}

// LVGL clamps to the range, so 130 shows as a full bar.
void HorizontalProgressBar::set_value(int32_t value) { lv_bar_set_value(bar->lvgl_object(), value, LV_ANIM_OFF); }

void HorizontalProgressBar::set_value_animated(int32_t value) {
    lv_bar_set_value(bar->lvgl_object(), value, LV_ANIM_ON);
}

void HorizontalProgressBar::set_background_colour(uint32_t rgb, uint32_t opacity) {
    bar->set_background_colour(rgb, opacity);
}
