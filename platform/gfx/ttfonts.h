#pragma once
// TrueType fonts held in the program's data, rendered through FreeType with
// its cache: a 1 MiB cache manager, a character-map cache and a small-bitmap
// cache. No screen of this system draws with them; the user interface uses
// LVGL's own fonts. Main thread only.

#include <cstddef>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

// Font indices of the fonts FontInit registers, in registration order.
enum TTFONT_T {
    TTFONT_ARIAL = 0,
    TTFONT_COURIER = 1,
    TTFONT_MAIN = 2,
    TTFONT_MONOSPACE = 3,
    TTFONT_AEONIK_BOLD = 4,
    TTFONT_AEONIK_LIGHT = 5,
    TTFONT_AEONIK_MED = 6,
    TTFONT_AEONIK_REGULAR = 7,
};
constexpr int TTFONT_EMBEDDED_COUNT = 8;
constexpr int TTFONT_MAX = 10;
constexpr unsigned long TTFONT_CACHE_BYTES = 1024ul * 1024ul;

// Registers the eight embedded fonts as indices 0..7 (FreeType starts with
// the first). Registering again changes nothing.
void FontInit(void);

// Registers a font file held in memory (it must stay valid). Returns its
// index; the index it already has when the same data was registered before;
// -1 when ten fonts are registered, the data is empty or FreeType cannot
// start.
int TTFontRegister(const unsigned char *data, size_t size);

// Registered fonts.
int TTFontGetCount(void);

// The face of a font through the cache (valid until the cache evicts it), or
// null for an unknown index or data FreeType cannot read.
FT_Face TTFontGetFace(int font);

// The glyph index of a character in a font through the character-map cache;
// 0 when the font has no glyph for it.
unsigned TTFontGetGlyphIndex(int font, unsigned long charcode);

// The rendered glyph of a character at a pixel height through the
// small-bitmap cache; null when there is none. Owned by the cache.
FTC_SBit TTFontGetSmallBitmap(int font, unsigned long charcode, unsigned pixelHeight);
