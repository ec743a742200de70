#pragma once
// The program's fonts. Each enumerator bears the name of its font asset;
// all are anti-aliased 4-bit bitmap fonts.

#include "lvgl.h"

#include <cstdint>

enum lvgl_fonts : int32_t {
    Roboto_Mono_80 = 0,
    Roboto_Mono_60 = 1,
    Roboto_Mono_50 = 2,
    Roboto_Mono_40 = 3,
    Roboto_Mono_30 = 4,
    Roboto_Mono_20 = 5,
    Roboto_Mono_10 = 6,
    Roboto_Mono_12 = 7,
    Roboto_Mono_15 = 8,
    Roboto_Mono_17 = 9,
    Roboto_Mono_25 = 10,
    Aeonik_Regular_60 = 11,
    Aeonik_Regular_50 = 12,
    Aeonik_Regular_40 = 13,
    Aeonik_Regular_35 = 14,
    Aeonik_Regular_30 = 15,
    Aeonik_Regular_25 = 16,
    Aeonik_Regular_20 = 17,
    Aeonik_Regular_17 = 18,
    Aeonik_Regular_15 = 19,
    Aeonik_Bold_28_SUBSET = 20,
    Coves_Bold_90 = 21,
    Coves_Bold_100 = 22,
    Coves_Bold_120 = 23,
    LVGL_FONT_COUNT = 24,
};

// The asset of a font, or nullptr for a value outside the table.
const lv_font_t *lvgl_font(lvgl_fonts font);
