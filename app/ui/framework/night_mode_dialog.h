#pragma once
// The confirmation before night mode goes on: "Yes" and "No" under keys 2
// and 4, with glows and arrows pointing at them. While it is open only those
// two keys act, pressing the buttons' points; destroying it gives the keys
// back.

#include "ui/framework/dialog.h"
#include "ui/framework/lvgl_object.h"

#include <functional>

class NightModeDialog {
  public:
    NightModeDialog(lv_obj_t *parent, std::function<void()> yes, std::function<void()> no);
    ~NightModeDialog();
    NightModeDialog(const NightModeDialog &) = delete;
    NightModeDialog &operator=(const NightModeDialog &) = delete;

    Dialog &dialog() { return box; }

  private:
    Dialog::ButtonMapping yes_mapping;
    Dialog::ButtonMapping no_mapping;
    Dialog box;
    Lvgl_Object left_glow;
    Lvgl_Object right_glow;
    Lvgl_Object left_arrow;
    Lvgl_Object right_arrow;
};
