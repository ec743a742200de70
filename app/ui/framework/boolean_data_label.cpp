/*
 * Shows one boolean as a dot and a caption; set_data() only recolours them, and the text is set
 * apart by set_label_text().
 */
#include "ui/framework/boolean_data_label.h"

namespace {

constexpr uint32_t kRed = 0xD22323;
constexpr uint32_t kGreen = 0x00D65D;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0xA5A5A5;
constexpr bounding_box_t kDot{15, 15};

} // namespace

BooleanDataLabel::BooleanDataLabel(std::shared_ptr<Lvgl_Object> parent)
    : root(std::make_shared<Lvgl_Object>(std::move(parent), LVGL_OBJECT)),
      dot(std::make_shared<Lvgl_Object>(root, kDot, LVGL_OBJECT)),
      caption(std::make_shared<Lvgl_Object>(root, LVGL_LABEL)) {
    // A new LVGL label shows a default text; this clears it.
    lv_label_set_text(caption->lvgl_object(), "");
}

void BooleanDataLabel::initialise() {
    root->set_size({LV_SIZE_CONTENT, LV_SIZE_CONTENT});
    lv_obj_set_style_radius(dot->lvgl_object(), LV_RADIUS_CIRCLE, LV_PART_MAIN | LV_STATE_DEFAULT);
    // Starts in the look that set_data(false) gives.
    dot->set_background_colour(kRed, LV_OPA_COVER);
    dot->pad_top(10);
    caption->set_font(Aeonik_Regular_17);
    caption->set_font_colour(kGrey, LV_OPA_COVER);
    // The dot is 15 wide, so 8 pixels remain between it and the text.
    caption->pad_left(23);
}

void BooleanDataLabel::set_data(bool value) {
    dot->set_background_colour(value ? kGreen : kRed, LV_OPA_COVER);
    caption->set_font_colour(value ? kWhite : kGrey, LV_OPA_COVER);
}

void BooleanDataLabel::set_label_text(const std::string &text) {
    lv_label_set_text(caption->lvgl_object(), text.c_str());
}
