/*
 * Does the LVGL work behind the ButtonList template, which keeps the item maps and decides which
 * button is active. The list's constructor calls init_style(), and its initialise() calls
 * lay_out(), then apply_style() for each button, then mark(). The shared style gives the inactive
 * look; mark() overrides its text and border colours on the single button, so a later change of
 * focus needs mark() alone.
 */
#include "ui/screens/button_list.h"

#include "ui/screens/screen_style.h"

namespace {

constexpr uint16_t kInactive565 = 0xA534; // light grey
constexpr uint16_t kFrame565 = 0x0539;    // blue
constexpr lv_style_selector_t kMain = LV_PART_MAIN | LV_STATE_DEFAULT;

// Searches by widget type, not position, since a list button can also hold an icon. Gives null
// when there is no label.
lv_obj_t *label_of(lv_obj_t *button) {
    for (uint32_t i = 0; i < lv_obj_get_child_cnt(button); i++) {
        lv_obj_t *child = lv_obj_get_child(button, static_cast<int32_t>(i));
        if (lv_obj_check_type(child, &lv_label_class))
            return child;
    }
    return nullptr;
}

} // namespace

void button_list::init_style(lv_style_t &style) {
    lv_style_init(&style);
    lv_style_set_bg_opa(&style, LV_OPA_TRANSP);
    lv_style_set_text_color(&style, ui_colour565(kInactive565));
    lv_style_set_border_color(&style, ui_colour565(kInactive565));
    lv_style_set_border_width(&style, 1);
    // With only the top edge drawn, neighbours are separated by one line, not two.
    lv_style_set_border_side(&style, LV_BORDER_SIDE_TOP);
    lv_style_set_border_opa(&style, LV_OPA_COVER);
    lv_style_set_text_font(&style, lvgl_font(Aeonik_Regular_20));
    lv_style_set_width(&style, lv_pct(100));
    lv_style_set_text_align(&style, LV_TEXT_ALIGN_CENTER);
    lv_style_set_pad_top(&style, 5);
    lv_style_set_pad_bottom(&style, 5);
    // Without a layout, the label keeps the position that apply_style() gives it by centring.
    lv_style_set_layout(&style, 0);
}

lv_obj_t *button_list::add_button(lv_obj_t *list, const std::string &text) {
    return lv_list_add_btn(list, nullptr, text.c_str());
}

void button_list::apply_style(lv_obj_t *button, lv_style_t &style) {
    // This also removes local properties, such as the colours from mark() and the first button's
    // border width, so those have to be set afterwards.
    lv_obj_remove_style_all(button);
    // LVGL keeps a pointer to the style, not a copy.
    lv_obj_add_style(button, &style, kMain);
    if (lv_obj_t *label = label_of(button))
        lv_obj_center(label);
}

void button_list::set_text(lv_obj_t *button, const std::string &text) {
    lv_obj_t *label = label_of(button);
    // Comparing first spares a new layout and redraw when the text is unchanged.
    if (label != nullptr && text != lv_label_get_text(label))
        lv_label_set_text(label, text.c_str());
}

void button_list::lay_out(Lvgl_Object &list) {
    list.align(LV_ALIGN_TOP_MID);
    lv_obj_add_flag(list.lvgl_object(), LV_OBJ_FLAG_SCROLLABLE);
    list.set_background_colour(screen_style::background, LV_OPA_COVER);
}

// With items A, B and C and B active, B gets active and framed, and C gets framed only: C's blue
// top border closes the frame below B.
void button_list::mark(lv_obj_t *button, bool active, bool framed) {
    lv_obj_set_style_text_color(button, active ? lv_color_white() : ui_colour565(kInactive565), kMain);
    lv_obj_set_style_border_color(button, framed ? ui_colour565(kFrame565) : ui_colour565(kInactive565),
                                  kMain);
}
