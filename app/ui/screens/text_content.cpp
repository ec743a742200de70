/*
 * Shows one scrollable page of text that a getter supplies. The builder sets the getter and font
 * first, then initialise() styles the page, load() gives it the keys, and update() fetches the
 * text and redraws it only when it has changed.
 */
#include "ui/screens/text_content.h"

#include "AdminActions.h"
#include "ui/framework/display_driver.h"
#include "ui/screens/screen_style.h"

namespace {
// Applied on all four sides, so a label at 100% width is 10 pixels narrower than the area inside
// its border.
constexpr int32_t kTextPadding = 5;
} // namespace

TextContent::TextContent(std::shared_ptr<Lvgl_Object> parent)
    : root(std::make_shared<Lvgl_Object>(parent, constants::screen_bounding_box, LVGL_OBJECT)),
      // On the screen root after the root, so it is drawn above it.
      text_area(std::make_shared<Lvgl_Object>(parent, constants::content_bounding_box, LVGL_OBJECT)),
      text_label(std::make_shared<Lvgl_Object>(text_area, LVGL_LABEL)), footer_(root), header_(root) {
    // Until the builder's set_font_size, which comes before initialise().
    text_label->set_font(Roboto_Mono_20);
}

void TextContent::initialise() {
    root->set_background_colour(screen_style::background, LV_OPA_COVER);
    text_area->align(LV_ALIGN_TOP_LEFT, 0, screen_style::content_top);
    text_area->pad_left(kTextPadding);
    text_area->pad_right(kTextPadding);
    text_area->pad_top(kTextPadding);
    text_area->pad_bottom(kTextPadding);
    // The one scrolling object of the UI: the keys scroll long texts.
    lv_obj_add_flag(text_area->lvgl_object(), LV_OBJ_FLAG_SCROLLABLE);
    // Long lines wrap inside the page instead of running off its side.
    lv_obj_set_width(text_label->lvgl_object(), lv_pct(100));
    text_label->set_font_colour(screen_style::white, LV_OPA_COVER);
    footer_.initialise();
    header_.initialise();
    text.clear();
    // The label keeps a pointer into text instead of a copy, so text must live as long as the
    // label.
    lv_label_set_text_static(text_label->lvgl_object(), text.c_str());
}

void TextContent::load() {
    lv_group_t *group = InputManager::keypad_group();
    lv_group_add_obj(group, text_area->lvgl_object());
    // Focus sends the keys to the text area, which is what lets them scroll it.
    lv_group_focus_obj(text_area->lvgl_object());
    footer_.load();
    header_.load();
    requestMCMVersions();
    requestLogVersion();
}

void TextContent::teardown() {
    // Empties the whole shared group, including a dialog button in it; keep_result_keys() in
    // lvgl_ui.cpp puts such a button back.
    lv_group_remove_all_objs(InputManager::keypad_group());
    footer_.teardown();
    header_.teardown();
}

void TextContent::update() {
    // A false predicate also holds back the footer and header updates below.
    if (!refresh_predicate())
        return;
    std::string next = text_getter();
    if (next != text) {
        text = std::move(next);
        // The move may have freed the buffer the label points at, so the new pointer must be set
        // before LVGL next reads the label.
        lv_label_set_text_static(text_label->lvgl_object(), text.c_str());
    }
    footer_.update();
    header_.update();
}

// Sizes without a font of their own get 20, not the nearest: 14 gives Roboto_Mono_20.
void TextContent::set_font_size(int size) {
    switch (size) {
    case 10:
        text_label->set_font(Roboto_Mono_10);
        break;
    case 12:
        text_label->set_font(Roboto_Mono_12);
        break;
    case 15:
        text_label->set_font(Roboto_Mono_15);
        break;
    case 17:
        text_label->set_font(Roboto_Mono_17);
        break;
    default:
        text_label->set_font(Roboto_Mono_20);
        break;
    }
}
