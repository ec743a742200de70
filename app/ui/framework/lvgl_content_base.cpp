#include "ui/framework/lvgl_content_base.h"

// Out of line, so the interface's vtable lives in one object file.
interfaces::Lvgl_Content_Base::~Lvgl_Content_Base() = default;
