/*
 * Shows a screen's title together with icons and counts for active warnings and errors. The
 * constructor builds the object tree, initialise() places and styles it, and update() polls the
 * title source and NotificationMapping. Since update() is meant to be repeated, it compares the
 * title text, title size and count texts with what is shown and writes only the differences.
 */
#include "ui/framework/header.h"

#include "CANCommunicator.h"
#include "assets/assets.h"
#include "notifications/NotificationMapping.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr bounding_box_t kIconArea{106, 36};
// The title gives the icon area the right 107 pixels while it shows anything.
constexpr bounding_box_t kShortTitle{213, 36};

void set_visible(const std::shared_ptr<Lvgl_Object> &o, bool visible) {
    if (visible)
        lv_obj_clear_flag(o->lvgl_object(), LV_OBJ_FLAG_HIDDEN);
    else
        o->hide();
}

// One kind of notification: icon from one up, the count from two up.
void show_count(const std::shared_ptr<Lvgl_Object> &icon, const std::shared_ptr<Lvgl_Object> &count, int n) {
    // One notification shows the icon alone; three show the icon and "3"; zero hides both. A
    // hidden count keeps its old text, which is compared again when it next shows. The 12 bytes
    // hold the longest 32-bit int, 11 characters with its sign, and the terminator.
    set_visible(icon, n > 0);
    set_visible(count, n > 1);
    if (n > 1) {
        char text[12];
        snprintf(text, sizeof text, "%d", n);
        if (strcmp(lv_label_get_text(count->lvgl_object()), text) != 0)
            lv_label_set_text(count->lvgl_object(), text);
    }
}

} // namespace

// root must be declared before its children, and icon_area before the icons and counts, because
// members are initialised in the order of their declaration.
Header::Header(std::shared_ptr<Lvgl_Object> parent)
    : root(std::make_shared<Lvgl_Object>(std::move(parent), constants::header_bounding_box, LVGL_OBJECT)),
      title(std::make_shared<Lvgl_Object>(root, constants::header_bounding_box, LVGL_LABEL)),
      icon_area(std::make_shared<Lvgl_Object>(root, kIconArea, LVGL_OBJECT)),
      warning_icon(std::make_shared<Lvgl_Object>(icon_area, bounding_box_t{LV_SIZE_CONTENT, LV_SIZE_CONTENT},
                                                 LVGL_IMAGE)),
      error_icon(std::make_shared<Lvgl_Object>(icon_area, bounding_box_t{LV_SIZE_CONTENT, LV_SIZE_CONTENT},
                                               LVGL_IMAGE)),
      warning_count(std::make_shared<Lvgl_Object>(icon_area, bounding_box_t{LV_SIZE_CONTENT, LV_SIZE_CONTENT},
                                                  LVGL_LABEL)),
      error_count(std::make_shared<Lvgl_Object>(icon_area, bounding_box_t{LV_SIZE_CONTENT, LV_SIZE_CONTENT},
                                                LVGL_LABEL)) {
    // A new LVGL label starts with placeholder text; clearing it keeps that off the screen until
    // update() writes the real one.
    lv_label_set_text(title->lvgl_object(), "");
    lv_label_set_text(warning_count->lvgl_object(), "");
    lv_label_set_text(error_count->lvgl_object(), "");
}

void Header::initialise() {
    root->align(LV_ALIGN_TOP_MID);

    title->align(LV_ALIGN_LEFT_MID, 0, 8);
    title->set_font(Aeonik_Regular_30);
    title->set_font_colour(kWhite, LV_OPA_COVER);
    lv_obj_set_style_text_align(title->lvgl_object(), LV_TEXT_ALIGN_CENTER, LV_PART_MAIN | LV_STATE_DEFAULT);
    lv_label_set_long_mode(title->lvgl_object(), LV_LABEL_LONG_SCROLL_CIRCULAR);

    icon_area->align(LV_ALIGN_RIGHT_MID);
    // The offsets run leftwards from the right edge of the icon area: error icon at 5, its count
    // at 35, warning icon at 55 and its count at 90.
    lv_img_set_src(error_icon->lvgl_object(), &assets::ui_img_error);
    error_icon->align(LV_ALIGN_RIGHT_MID, -5, 0);
    error_count->align(LV_ALIGN_RIGHT_MID, -35, 3);
    error_count->set_font_colour(kWhite, LV_OPA_COVER);
    error_count->set_font(Aeonik_Regular_30);

    lv_img_set_src(warning_icon->lvgl_object(), &assets::ui_img_warning);
    warning_icon->align(LV_ALIGN_RIGHT_MID, -55, 0);
    warning_count->align(LV_ALIGN_RIGHT_MID, -90, 3);
    warning_count->set_font_colour(kWhite, LV_OPA_COVER);
    warning_count->set_font(Aeonik_Regular_30);
}

void Header::update() {
    // Without a title source the title is empty.
    std::string text = title_source ? title_source() : std::string();
    // Setting an unchanged text would redraw the label and restart its scroll.
    if (text != lv_label_get_text(title->lvgl_object()))
        lv_label_set_text(title->lvgl_object(), text.c_str());

    int w = NotificationMapping::nWarnings();
    int e = NotificationMapping::nErrors();
    // A single warning or error is enough to narrow the title from the full header width to 213
    // pixels; it widens again once both counts are zero.
    bounding_box_t box = (w != 0 || e != 0) ? kShortTitle : constants::header_bounding_box;
    bounding_box_t now = title->get_size();
    if (now.width != box.width || now.height != box.height)
        title->set_size(box);
    show_count(warning_icon, warning_count, w);
    show_count(error_icon, error_count, e);

    // Copied out inside the guard's scope so that the lock is released before the slower printing.
    uint8_t state;
    {
        CANCommsGuard guard;
        state = findCANCommunicator()->system_state;
    }
    printf("state: %u\n", static_cast<unsigned>(state));
    fflush(stdout);
}
