/*
 * Registers the built-in fonts and checks that each index leads to the expected family, style and
 * glyphs through FreeType. It then fills the remaining places of the registry to test duplicates,
 * the limit and unreadable data.
 */
#include "gfx/ttfonts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(TTFonts, the_eight_embedded_fonts_register_in_order_and_render) {
    FontInit();
    ASSERT_EQ(TTFontGetCount(), TTFONT_EMBEDDED_COUNT);
    // Pairs each index constant with the names stored in the font data, so a change in
    // registration order shows up as a wrong family or style.
    struct {
        int font;
        const char *family;
        const char *style;
    } const expected[] = {
        {TTFONT_ARIAL, "Liberation Sans", "Regular"}, {TTFONT_COURIER, "Liberation Mono", "Regular"},
        {TTFONT_MAIN, "DejaVu Sans", "Book"},         {TTFONT_MONOSPACE, "DejaVu Sans Mono", "Book"},
        {TTFONT_AEONIK_BOLD, "Roboto", "Bold"},       {TTFONT_AEONIK_LIGHT, "Roboto", "Light"},
        {TTFONT_AEONIK_MED, "Roboto", "Medium"},      {TTFONT_AEONIK_REGULAR, "Roboto", "Regular"},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.family);
        FT_Face face = TTFontGetFace(e.font);
        ASSERT_NE(face, nullptr);
        EXPECT_STREQ(face->family_name, e.family);
        EXPECT_STREQ(face->style_name, e.style);
        EXPECT_TRUE(FT_IS_SFNT(face) && face->num_glyphs > 200);
        EXPECT_NE(TTFontGetGlyphIndex(e.font, 'A'), 0u);
        FTC_SBit a = TTFontGetSmallBitmap(e.font, 'A', 16);
        ASSERT_NE(a, nullptr);
        EXPECT_GT(a->width, 4);
        EXPECT_GT(a->height, 8);
    }
    EXPECT_EQ(TTFontGetGlyphIndex(TTFONT_ARIAL, 0x10FFFD), 0u) << "a private-use character has no glyph";
    EXPECT_EQ(TTFontGetFace(TTFONT_MAX), nullptr);
    EXPECT_EQ(TTFontGetSmallBitmap(-1, 'A', 16), nullptr);

    // Initialising again registers the same data blocks, which must give back their old indices
    // instead of using up places.
    FontInit();
    EXPECT_EQ(TTFontGetCount(), TTFONT_EMBEDDED_COUNT) << "the same data keeps its index";

    // Room for two more; their data need not be a font to be registered.
    static const unsigned char other[3][4] = {{1}, {2}, {3}};
    // The embedded fonts occupy indices 0 to 7, so the next two get 8 and 9. Repeating the first
    // returns 8 again, and a third new block finds the ten places taken.
    EXPECT_EQ(TTFontRegister(other[0], sizeof other[0]), 8);
    EXPECT_EQ(TTFontRegister(other[1], sizeof other[1]), 9);
    EXPECT_EQ(TTFontRegister(other[0], sizeof other[0]), 8);
    EXPECT_EQ(TTFontRegister(other[2], sizeof other[2]), -1) << "ten at most";
    EXPECT_EQ(TTFontGetFace(8), nullptr) << "data FreeType cannot read";
    EXPECT_EQ(TTFontRegister(nullptr, 10), -1);
}
