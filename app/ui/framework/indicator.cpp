/*
 * Lays out a dot and a label as a flex row that is as wide as its parent and as tall as its
 * content. The dot is created before the label, and that child order puts it on the left. The
 * state recolours only the dot and the text changes only the label, so the two setters can be
 * called in either order.
 */
#include "ui/framework/indicator.h"

namespace {

constexpr uint32_t kRed = 0xD22323;
constexpr uint32_t kOrange = 0xFF9900;
constexpr uint32_t kGreen = 0x00D65D;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr bounding_box_t kDot{15, 15};

} // namespace

Indicator::Indicator(std::shared_ptr<Lvgl_Object> parent)
    : root(std::make_shared<Lvgl_Object>(std::move(parent), LVGL_OBJECT)),
      dot(std::make_shared<Lvgl_Object>(root, kDot, LVGL_OBJECT)),
      text(std::make_shared<Lvgl_Object>(root, LVGL_LABEL)) {
    // A new LVGL label carries placeholder text, which would show until the first
    // set_label_text().
    lv_label_set_text(text->lvgl_object(), "");
}

void Indicator::initialise() {
    lv_obj_t *r = root->lvgl_object();
    lv_obj_set_flex_flow(r, LV_FLEX_FLOW_ROW);
    lv_obj_set_flex_align(r, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START);
    root->set_size({lv_pct(100), LV_SIZE_CONTENT});

    lv_obj_set_style_radius(dot->lvgl_object(), LV_RADIUS_CIRCLE, LV_PART_MAIN | LV_STATE_DEFAULT);
    // Red until the first set_state(), the same as INDICATOR_FAULT.
    dot->set_background_colour(kRed, LV_OPA_COVER);
    dot->pad_top(10);

    text->set_font(Aeonik_Regular_17);
    text->set_font_colour(kWhite, LV_OPA_COVER);
    lv_label_set_long_mode(text->lvgl_object(), LV_LABEL_LONG_SCROLL_CIRCULAR);
}

void Indicator::set_state(State state) {
    switch (state) {
    case INDICATOR_FAULT:
        dot->set_background_colour(kRed, LV_OPA_COVER);
        break;
    case INDICATOR_UNKNOWN:
        dot->set_background_colour(kOrange, LV_OPA_COVER);
        break;
    case INDICATOR_OK:
        dot->set_background_colour(kGreen, LV_OPA_COVER);
        break;
    }
}

void Indicator::set_label_text(const std::string &text_) {
    lv_obj_t *t = text->lvgl_object();
    lv_label_set_text(t, text_.c_str());
    // Long texts scroll inside the row rather than running past it.
    lv_obj_update_layout(root->lvgl_object());
    // Position and width are valid only after the layout update above: with a row 300 wide and the
    // label at x = 15, the limit is 285.
    lv_obj_set_style_max_width(t, lv_obj_get_width(root->lvgl_object()) - lv_obj_get_x(t),
                               LV_PART_MAIN | LV_STATE_DEFAULT);
}
