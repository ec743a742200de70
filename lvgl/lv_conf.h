/* Build-time configuration of the library. The values are the ones the
 * display relies on; they match LVGL 8's defaults where LVGL has one. */
#ifndef LV_CONF_H
#define LV_CONF_H

#define LV_COLOR_DEPTH 16
#define LV_COLOR_16_SWAP 0
#define LV_DPI_DEF 130

/* Heap budget the application is sized for; objects come from malloc. */
#define LV_MEM_SIZE (256U * 1024U)

#define LV_DISP_DEF_REFR_PERIOD 30
#define LV_INDEV_DEF_READ_PERIOD 30
#define LV_INDEV_DEF_LONG_PRESS_TIME 400
#define LV_INDEV_DEF_LONG_PRESS_REP_TIME 100
#define LV_INDEV_DEF_SCROLL_LIMIT 10

#define LV_USE_LOG 0
#define LV_USE_FLEX 1
#define LV_USE_THEME_DEFAULT 1

#endif
