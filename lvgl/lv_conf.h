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
/* Areas a frame redraws before it redraws everything. */
#define LV_INV_BUF_SIZE 32
#define LV_INDEV_DEF_READ_PERIOD 30
#define LV_INDEV_DEF_LONG_PRESS_TIME 400
#define LV_INDEV_DEF_LONG_PRESS_REP_TIME 100
#define LV_INDEV_DEF_SCROLL_LIMIT 10

#define LV_USE_LOG 0
#define LV_USE_FLEX 1
#define LV_USE_THEME_DEFAULT 1

/* Built-in fonts (Montserrat Medium with the LV_SYMBOL_* glyphs, 4 bits per
 * pixel); the build generates only the enabled sizes. */
#define LV_FONT_MONTSERRAT_8 0
#define LV_FONT_MONTSERRAT_10 0
#define LV_FONT_MONTSERRAT_12 1
#define LV_FONT_MONTSERRAT_14 1
#define LV_FONT_MONTSERRAT_16 1
#define LV_FONT_MONTSERRAT_18 1
#define LV_FONT_MONTSERRAT_20 1
#define LV_FONT_MONTSERRAT_22 1
#define LV_FONT_MONTSERRAT_24 1
#define LV_FONT_MONTSERRAT_26 1
#define LV_FONT_MONTSERRAT_28 1
#define LV_FONT_MONTSERRAT_30 1
#define LV_FONT_MONTSERRAT_32 1
#define LV_FONT_MONTSERRAT_34 1
#define LV_FONT_MONTSERRAT_36 1
#define LV_FONT_MONTSERRAT_38 1
#define LV_FONT_MONTSERRAT_40 1
#define LV_FONT_MONTSERRAT_42 1
#define LV_FONT_MONTSERRAT_44 1
#define LV_FONT_MONTSERRAT_46 1
#define LV_FONT_MONTSERRAT_48 1
#define LV_FONT_DEFAULT &lv_font_montserrat_14
/* A letter no font has draws as a box instead of nothing. */
#define LV_USE_FONT_PLACEHOLDER 1

#endif
