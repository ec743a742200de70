/*
 * Draws a battery from nested LVGL objects: the root holds body and tip, and the body holds the
 * bar. The constructor creates and sizes them, and initialise() places and styles them. After that
 * set_value() moves the bar and picks its gradient.
 */
#include "ui/framework/battery_bar.h"

namespace {

constexpr lv_style_selector_t kIndicator = LV_PART_INDICATOR | LV_STATE_DEFAULT;
constexpr int32_t kLowLimit = 51; // below: the low-charge colours
constexpr uint16_t kHighTop = 0x2FED, kHighBottom = 0x0678;
constexpr uint16_t kLowTop = 0xFFE5, kLowBottom = 0xC9E0;

// The 4 pixels leave room for the 2-pixel outline, which LVGL draws outside the body on each side.
// A 50 x 100 box gives 46 x 90.
bounding_box_t body_box(bounding_box_t box) {
    return {box.width - 4, static_cast<int32_t>(box.height * 0.94) - 4};
}

// The same 50 x 100 box gives 17 x 8, as 17.5 is cut to 17.
bounding_box_t tip_box(bounding_box_t box) {
    return {static_cast<int32_t>(box.width * 0.35), static_cast<int32_t>(box.height * 0.08)};
}

} // namespace

BatteryBar::BatteryBar(std::shared_ptr<Lvgl_Object> parent, bounding_box_t box)
    : root(std::make_shared<Lvgl_Object>(std::move(parent), box, LVGL_OBJECT)),
      body(std::make_shared<Lvgl_Object>(root, body_box(box), LVGL_OBJECT)),
      tip(std::make_shared<Lvgl_Object>(root, tip_box(box), LVGL_OBJECT)),
      bar(std::make_shared<Lvgl_Object>(body, LVGL_BAR)) {}

void BatteryBar::initialise() {
    lv_obj_t *b = body->lvgl_object();
    // Lifted by 2 so that the outline below the body stays inside the root.
    body->align(LV_ALIGN_BOTTOM_MID, 0, -2);
    lv_obj_set_style_outline_width(b, 2, LV_PART_MAIN | LV_STATE_DEFAULT);
    lv_obj_set_style_outline_color(b, lv_color_white(), LV_PART_MAIN | LV_STATE_DEFAULT);

    tip->set_background_colour(0xFFFFFF, LV_OPA_COVER);
    tip->align(LV_ALIGN_TOP_MID);

    bar->set_size({lv_pct(97), lv_pct(99)});
    bar->align(LV_ALIGN_BOTTOM_MID, 0, -1);
    lv_obj_t *v = bar->lvgl_object();
    lv_bar_set_range(v, 0, 100);
    lv_obj_set_style_bg_opa(v, LV_OPA_COVER, kIndicator);
    lv_obj_set_style_radius(v, 0, kIndicator);
    lv_obj_set_style_bg_grad_dir(v, LV_GRAD_DIR_VER, kIndicator);
    set_gradient(kHighTop, kHighBottom);
}

void BatteryBar::set_value(int32_t value) {
    lv_bar_set_value(bar->lvgl_object(), value, LV_ANIM_OFF);
    if (value < kLowLimit)
        set_gradient(kLowTop, kLowBottom);
    else
        set_gradient(kHighTop, kHighBottom);
}

void BatteryBar::hide_tip() { tip->hide(); }

void BatteryBar::set_gradient(uint16_t top, uint16_t bottom) {
    lv_obj_t *v = bar->lvgl_object();
    // With the vertical direction set in initialise(), the first colour is the upper end and the
    // second the lower.
    lv_obj_set_style_bg_color(v, ui_colour565(top), kIndicator);
    lv_obj_set_style_bg_grad_color(v, ui_colour565(bottom), kIndicator);
}
