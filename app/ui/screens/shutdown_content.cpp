/*
 * Shows a fixed message and a turning spinner. Everything is set up once in initialise(); LVGL's
 * own animation moves the spinner, so update() has nothing to do.
 */
#include "ui/screens/shutdown_content.h"

#include "ui/framework/lvgl_screen.h"
#include "ui/screens/lvgl_ui.h"
#include "ui/screens/screen_style.h"

namespace {
constexpr uint32_t kSpinTimeMs = 1000;
constexpr uint32_t kSpinArcDegrees = 60;
constexpr lv_coord_t kSpinnerSize = 60;
// RGB565 values, as the arc styles take them.
constexpr uint16_t kSpinnerBlue = 0x0539;
// In hex 0xA534: red 20 of 31, green 41 of 63 and blue 20 of 31, a neutral grey.
constexpr uint16_t kSpinnerGrey = 42292;

// Stores the packed value unconverted, which gives the right colour only if LVGL is built for
// 16-bit colour in the same byte order.
lv_color_t rgb565(uint16_t value) {
    lv_color_t colour;
    colour.full = value;
    return colour;
}
} // namespace

// The label, footer and header are built on root, so root must stay declared before them in the
// class.
ShutdownContent::ShutdownContent(std::shared_ptr<Lvgl_Object> parent)
    : root(std::make_shared<Lvgl_Object>(parent, constants::screen_bounding_box, LVGL_OBJECT)),
      message(std::make_shared<Lvgl_Object>(root, LVGL_LABEL)), footer_(root), header_(root) {
    header_.title_source = [] { return std::string(); };
}

void ShutdownContent::initialise() {
    root->set_background_colour(screen_style::background, LV_OPA_COVER);
    lv_label_set_text(message->lvgl_object(), "Powering Down...");
    message->set_font_colour(screen_style::white, LV_OPA_COVER);
    message->set_font(Aeonik_Regular_35);
    message->align(LV_ALIGN_BOTTOM_MID, 0, -85);

    // Owned by the root, which deletes it with itself.
    lv_obj_t *spinner = lv_spinner_create(root->lvgl_object(), kSpinTimeMs, kSpinArcDegrees);
    lv_obj_set_size(spinner, kSpinnerSize, kSpinnerSize);
    // 50 down plus 60 high puts the spinner's lower edge 110 pixels below the top.
    lv_obj_align(spinner, LV_ALIGN_TOP_MID, 0, 50);
    lv_obj_set_style_arc_color(spinner, rgb565(kSpinnerBlue), LV_PART_INDICATOR);
    lv_obj_set_style_arc_color(spinner, rgb565(kSpinnerGrey), LV_PART_MAIN);
}

void ShutdownContent::teardown() {
    footer_.teardown();
    header_.teardown();
}

std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_shutdown_screen() {
    auto screen = std::make_unique<Lvgl_Screen<ShutdownContent>>();
    screen->initialise();
    return screen;
}
