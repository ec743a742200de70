/*
 * Builds a yes/no dialog, decorates it with images on the top layer and takes over the keys for as
 * long as the object exists. The constructor body locks input after every member is built, and the
 * destructor body releases it before any member is destroyed.
 */
#include "ui/framework/night_mode_dialog.h"

#include "assets/assets.h"
#include "ui/framework/display_driver.h"

namespace {

const char *const kTitle = "Enable Night Mode?";
const char *const kText = "This turns LCD/beeps/lights off.\n\nPress any LCD key to turn display on with low "
                          "brightness.\n\nDisable in Options menu.";
// Keys 0, 2 and 4 do nothing while the dialog is open.
constexpr uint32_t kKeyMask = 21;
// LVGL counts 256 as full size, so 75 draws the glow at about 29 percent.
constexpr uint16_t kGlowZoom = 75;
constexpr lv_opa_t kArrowRecolourOpa = 25;

void place_image(Lvgl_Object &image, const void *src, uint16_t zoom, int16_t x, int16_t y) {
    lv_img_set_src(image.lvgl_object(), src);
    lv_img_set_zoom(image.lvgl_object(), zoom);
    image.align(LV_ALIGN_BOTTOM_MID, x, y);
}

} // namespace

NightModeDialog::NightModeDialog(lv_obj_t *parent, std::function<void()> yes, std::function<void()> no)
    : yes_mapping{"Yes", std::move(yes)}, no_mapping{"No", std::move(no)},
      box(kTitle, kText, yes_mapping, no_mapping, parent), left_glow(LVGL_IMAGE), right_glow(LVGL_IMAGE),
      left_arrow(LVGL_IMAGE), right_arrow(LVGL_IMAGE) {
    InputManager::lock();
    // 21 is binary 10101, which sets bits 0, 2 and 4 and leaves 1 and 3 free for the two answers.
    InputManager::set_button_mask(kKeyMask);
    InputManager::enable_alternative_button_points();

    // Positive y points down, so the glow's box ends 110 pixels below the bottom edge; the arrows
    // end 5 above it.
    place_image(left_glow, &assets::radial_gradient, kGlowZoom, -62, 110);
    place_image(right_glow, &assets::radial_gradient, kGlowZoom, 62, 110);
    place_image(left_arrow, &assets::ui_img_up_png, LV_IMG_ZOOM_NONE, -62, -5);
    place_image(right_arrow, &assets::ui_img_up_png, LV_IMG_ZOOM_NONE, 62, -5);
    lv_obj_set_style_img_recolor_opa(left_arrow.lvgl_object(), kArrowRecolourOpa, LV_PART_MAIN | LV_STATE_DEFAULT);
    lv_obj_set_style_img_recolor_opa(right_arrow.lvgl_object(), kArrowRecolourOpa, LV_PART_MAIN | LV_STATE_DEFAULT);
}

NightModeDialog::~NightModeDialog() {
    InputManager::disable_alternative_button_points();
    // Clears the whole mask; one set before the dialog opened is not restored.
    InputManager::set_button_mask(0);
    InputManager::unlock();
}
