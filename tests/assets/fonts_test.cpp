/*
 * Checks the LVGL fonts that the screens use against one table of expected line heights and glyph
 * sets. Each test walks the whole table: the first looks at the storage format and the line
 * metrics, the second asks every font for each letter of a common list and compares the answer
 * with in_set, the third looks at the fallback links. The font's name is put into the trace, so a
 * failure says which row it belongs to.
 */
#include <gtest/gtest.h>

#include "assets/assets.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Names the letters a font must have and, just as strictly, those it must lack; in_set gives the
// exact ranges.
enum GlyphSet { SET_A, ASCII_DEGREE, ASCII_DEGREE_BULLET, DIGITS };

struct FontCase {
    const char *name;
    const lv_font_t *font;
    // In pixels, with a tolerance of one either way: 54 accepts 53 to 55.
    int design_line_height;
    GlyphSet set;
};

// The design's table; the line heights are those of the original faces.
const FontCase kFonts[] = {
    {"Roboto_Mono_80", &assets::Roboto_Mono_80, 84, SET_A},
    {"Roboto_Mono_60", &assets::Roboto_Mono_60, 62, SET_A},
    {"Roboto_Mono_50", &assets::Roboto_Mono_50, 53, SET_A},
    {"Roboto_Mono_40", &assets::Roboto_Mono_40, 43, SET_A},
    {"Roboto_Mono_30", &assets::Roboto_Mono_30, 31, SET_A},
    {"Roboto_Mono_20", &assets::Roboto_Mono_20, 22, SET_A},
    {"Roboto_Mono_10", &assets::Roboto_Mono_10, 12, SET_A},
    {"Roboto_Mono_12", &assets::Roboto_Mono_12, 14, SET_A},
    {"Roboto_Mono_15", &assets::Roboto_Mono_15, 16, SET_A},
    {"Roboto_Mono_17", &assets::Roboto_Mono_17, 18, SET_A},
    {"Roboto_Mono_25", &assets::Roboto_Mono_25, 27, SET_A},
    {"Aeonik_Regular_60", &assets::Aeonik_Regular_60, 54, SET_A},
    {"Aeonik_Regular_50", &assets::Aeonik_Regular_50, 46, SET_A},
    {"Aeonik_Regular_40", &assets::Aeonik_Regular_40, 37, SET_A},
    {"Aeonik_Regular_35", &assets::Aeonik_Regular_35, 32, SET_A},
    {"Aeonik_Regular_30", &assets::Aeonik_Regular_30, 28, SET_A},
    {"Aeonik_Regular_25", &assets::Aeonik_Regular_25, 23, SET_A},
    {"Aeonik_Regular_20", &assets::Aeonik_Regular_20, 19, SET_A},
    {"Aeonik_Regular_17", &assets::Aeonik_Regular_17, 17, ASCII_DEGREE},
    {"Aeonik_Regular_15", &assets::Aeonik_Regular_15, 14, SET_A},
    {"Aeonik_Bold_28_SUBSET", &assets::Aeonik_Bold_28_SUBSET, 30, ASCII_DEGREE_BULLET},
    {"Coves_Bold_90", &assets::Coves_Bold_90, 91, SET_A},
    {"Coves_Bold_100", &assets::Coves_Bold_100, 72, DIGITS},
    {"Coves_Bold_120", &assets::Coves_Bold_120, 86, DIGITS},
};

constexpr uint32_t kDegree = 0xB0;
constexpr uint32_t kBullet = 0x2022;

bool in_set(GlyphSet set, uint32_t c) {
    switch (set) {
    case SET_A:
        // Printable ASCII without the closing square bracket (0x5D) and the two curly braces (0x7B
        // and 0x7D), plus the degree sign. The vertical bar and the tilde lie among and after the
        // braces and are therefore named one by one.
        return (c >= 0x20 && c <= 0x5C) || (c >= 0x5E && c <= 0x7A) || c == '|' || c == '~' || c == kDegree;
    case ASCII_DEGREE:
        return (c >= 0x20 && c <= 0x7E) || c == kDegree;
    case ASCII_DEGREE_BULLET:
        return (c >= 0x20 && c <= 0x7E) || c == kDegree || c == kBullet;
    case DIGITS:
        return c >= '0' && c <= '9';
    }
    // Reached only with a value outside the enumeration, as every enumerator returns from the
    // switch.
    return false;
}

// Every letter a test looks at: printable ASCII and the two extra signs.
std::vector<uint32_t> letters() {
    // 95 ASCII characters and two signs. A glyph outside this list goes unnoticed, so a new set
    // with other letters must extend it too.
    std::vector<uint32_t> v;
    for (uint32_t c = 0x20; c <= 0x7E; ++c)
        v.push_back(c);
    v.push_back(kDegree);
    v.push_back(kBullet);
    return v;
}

const lv_font_fmt_txt_dsc_t *dsc_of(const lv_font_t *font) {
    // LVGL keeps the descriptor as an untyped pointer, so the cast holds only for fonts in its
    // built-in text format. Callers check for null first.
    return static_cast<const lv_font_fmt_txt_dsc_t *>(font->dsc);
}

} // namespace

TEST(Fonts, every_font_is_a_plain_4_bit_font_within_a_pixel_of_the_design_line_height) {
    for (const FontCase &c : kFonts) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.font->dsc, nullptr);
        EXPECT_EQ(dsc_of(c.font)->bpp, 4u);
        EXPECT_EQ(dsc_of(c.font)->bitmap_format, LV_FONT_FMT_TXT_PLAIN);
        // Screens are laid out on the design's line heights: each stand-in is
        // generated at the size that gives them.
        EXPECT_LE(std::abs(c.font->line_height - c.design_line_height), 1) << "line height " << c.font->line_height;
        EXPECT_GE(c.font->base_line, 0);
        // The base line is measured up from the bottom of the line, so it has to fall inside the
        // line height.
        EXPECT_LT(c.font->base_line, c.font->line_height);
    }
}

TEST(Fonts, every_font_has_exactly_its_glyph_set) {
    for (const FontCase &c : kFonts) {
        SCOPED_TRACE(c.name);
        for (uint32_t letter : letters()) {
            lv_font_glyph_dsc_t g = {};
            // LVGL can describe a placeholder box for a letter it does not find; that must not
            // pass for a glyph.
            bool has = lv_font_get_glyph_dsc(c.font, &g, letter, 0) && !g.is_placeholder;
            EXPECT_EQ(has, in_set(c.set, letter)) << "letter 0x" << std::hex << letter;
            // The space has a width but nothing to draw, so its empty box is no fault.
            if (has && letter != ' ') {
                // A letter found through a fallback also counts as present above. This shows that
                // the glyph is the font's own, which matters for Aeonik_Regular_17, whose fallback
                // holds most of the same letters.
                EXPECT_EQ(g.resolved_font, c.font) << "letter 0x" << std::hex << letter;
                EXPECT_GT(g.box_w * g.box_h, 0) << "letter 0x" << std::hex << letter;
                EXPECT_NE(lv_font_get_glyph_bitmap(c.font, letter), nullptr);
            }
        }
    }
}

TEST(Fonts, only_the_17_pixel_regular_font_falls_back_to_the_15_pixel_one) {
    for (const FontCase &c : kFonts) {
        SCOPED_TRACE(c.name);
        // Every other font must have no fallback, so a letter missing there stays missing instead
        // of appearing in another size.
        EXPECT_EQ(c.font->fallback,
                  c.font == &assets::Aeonik_Regular_17 ? &assets::Aeonik_Regular_15 : nullptr);
    }
}
