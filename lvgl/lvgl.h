/* Public header of the LVGL 8 compatible library (see README.md). */
#ifndef LVGL_H
#define LVGL_H

#define LVGL_VERSION_MAJOR 8
#define LVGL_VERSION_MINOR 3
#define LVGL_VERSION_PATCH 11
#define LVGL_VERSION_INFO ""

/* True when the library has major version x and is at least x.y.z. At 8.3.11, (8, 2, 20) passes on
   the lower minor, (8, 3, 12) fails on the patch and (7, 0, 0) on the major. */
#define LV_VERSION_CHECK(x, y, z)                                                                            \
    (x == LVGL_VERSION_MAJOR &&                                                                              \
     (y < LVGL_VERSION_MINOR || (y == LVGL_VERSION_MINOR && z <= LVGL_VERSION_PATCH)))

#include "lv_conf.h"
#include "src/misc/lv_types.h"
#include "src/misc/lv_style.h"
#include "src/misc/lv_timer.h"
#include "src/font/lv_font.h"
#include "src/font/lv_symbol_def.h"
#include "src/draw/lv_img_buf.h"
#include "src/core/lv_obj.h"
#include "src/widgets/lv_widgets.h"

#endif
