#pragma once
// Scenes of widgets built with LVGL's public API only, for the golden-image
// tests, the benchmark and vexor-lvgl-render. Each builds on the active
// screen of an initialised display (see lvgl_headless.h).

#include <string>
#include <vector>

#include "lvgl.h"

namespace lvgl_scenes {

// A 64 x 64 image with per-pixel alpha: a colour ramp in a soft disc with an
// arrow, so that turns and zooms show.
const lv_img_dsc_t *test_image();

void label_4bit();      // wrapped and aligned labels in a 4-bit font
void gradient_bar();    // horizontal and vertical bars with gradients
void image_transform(); // the test image rotated and zoomed, recoloured
void message_box();     // a modal message box with title, text and buttons
void drive_screen();    // labels, two gradient bars, a rotated image
void busy_screen();     // a message box over a list, an 80-pixel label, a rotated image
void arc_spinner();     // an arc with its knob and a turning spinner
void list_menu();       // a list styled as the menus are, the second entry framed

struct Scene {
    const char *name;
    void (*build)();
};
const std::vector<Scene> &all();

} // namespace lvgl_scenes
