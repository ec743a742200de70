#include "ui/framework/lvgl_screen_base.h"

// Out of line, so the interface's vtable lives in one object file.
interfaces::Lvgl_Screen_Base::~Lvgl_Screen_Base() = default;
