/*
 * Maps font enumerators to assets through a table indexed by the enumerator's number, so enum and
 * table must change together: Aeonik_Regular_17 is 18 and finds the nineteenth entry. An entry out
 * of place would silently give another font.
 */
#include "ui/framework/lvgl_fonts.h"

#include "assets/assets.h"

namespace {
// In enumerator order.
const lv_font_t *const kFonts[LVGL_FONT_COUNT] = {
    &assets::Roboto_Mono_80,    &assets::Roboto_Mono_60,    &assets::Roboto_Mono_50,
    &assets::Roboto_Mono_40,    &assets::Roboto_Mono_30,    &assets::Roboto_Mono_20,
    &assets::Roboto_Mono_10,    &assets::Roboto_Mono_12,    &assets::Roboto_Mono_15,
    &assets::Roboto_Mono_17,    &assets::Roboto_Mono_25,    &assets::Aeonik_Regular_60,
    &assets::Aeonik_Regular_50, &assets::Aeonik_Regular_40, &assets::Aeonik_Regular_35,
    &assets::Aeonik_Regular_30, &assets::Aeonik_Regular_25, &assets::Aeonik_Regular_20,
    &assets::Aeonik_Regular_17, &assets::Aeonik_Regular_15, &assets::Aeonik_Bold_28_SUBSET,
    &assets::Coves_Bold_90,     &assets::Coves_Bold_100,    &assets::Coves_Bold_120,
};
} // namespace

const lv_font_t *lvgl_font(lvgl_fonts font) {
    int index = static_cast<int>(font);
    // The index is signed, so negative values are caught as well as 24, the count itself.
    if (index < 0 || index >= LVGL_FONT_COUNT)
        return nullptr;
    return kFonts[index];
}
