/*
 * Embeds eight font files in read-only data, keeps a table of registered fonts and answers face,
 * glyph-index and bitmap requests through FreeType's cache. FontInit passes each embedded range to
 * TTFontRegister, which starts FreeType when the first font is added. Lookups go by table index:
 * face_id turns it into a cache id, and on a miss the cache manager calls request_face, which
 * turns the id back and opens the font from memory. The state is file-wide and has no lock, and
 * lookups fail until a registration has succeeded.
 */
#include "gfx/ttfonts.h"

#include <cstdint>

// The font files, embedded at build time from the paths platform/CMakeLists.txt
// gives in index order.
#define TTFONT_EMBED(n)                                                                                      \
    asm(".pushsection .rodata\n"                                                                             \
        ".balign 16\n"                                                                                       \
        "vexor_ttfont_" #n ":\n"                                                                             \
        ".incbin \"" VEXOR_TTFONT_FILE_##n "\"\n"                                                            \
                                           "vexor_ttfont_" #n "_end:\n"                                      \
                                           ".popsection\n");                                                 \
    extern "C" const unsigned char vexor_ttfont_##n[] asm("vexor_ttfont_" #n);                               \
    extern "C" const unsigned char vexor_ttfont_##n##_end[] asm("vexor_ttfont_" #n "_end");

TTFONT_EMBED(0)
TTFONT_EMBED(1)
TTFONT_EMBED(2)
TTFONT_EMBED(3)
TTFONT_EMBED(4)
TTFONT_EMBED(5)
TTFONT_EMBED(6)
TTFONT_EMBED(7)

namespace {

// Both labels come from one assembler block, so end - begin is the file's size in bytes.
struct EMBEDDED_FONT_T {
    const unsigned char *begin;
    const unsigned char *end;
};

const EMBEDDED_FONT_T kEmbedded[TTFONT_EMBEDDED_COUNT] = {
    {vexor_ttfont_0, vexor_ttfont_0_end}, {vexor_ttfont_1, vexor_ttfont_1_end},
    {vexor_ttfont_2, vexor_ttfont_2_end}, {vexor_ttfont_3, vexor_ttfont_3_end},
    {vexor_ttfont_4, vexor_ttfont_4_end}, {vexor_ttfont_5, vexor_ttfont_5_end},
    {vexor_ttfont_6, vexor_ttfont_6_end}, {vexor_ttfont_7, vexor_ttfont_7_end},
};

struct FONT_T {
    const unsigned char *data;
    size_t size;
};

// Entries 0 to m_fontCount - 1 are in use; none is ever removed, so an index stays good.
FONT_T m_fonts[TTFONT_MAX];
int m_fontCount = 0;
FT_Library m_library = nullptr;
FTC_Manager m_cacheManager = nullptr;
FTC_CMapCache m_cmapCache = nullptr;
// Created last by start_freetype, so non-null means that the library, the manager and both caches
// are ready.
FTC_SBitCache m_sbitCache = nullptr;

// The cache's face ids are font index + 1, so that none is null.
FTC_FaceID face_id(int font) {
    return reinterpret_cast<FTC_FaceID>(static_cast<uintptr_t>(font) + 1);
}

FT_Error request_face(FTC_FaceID id, FT_Library library, FT_Pointer, FT_Face *face) {
    const int font = static_cast<int>(reinterpret_cast<uintptr_t>(id)) - 1;
    if (font < 0 || font >= m_fontCount)
        return FT_Err_Invalid_Argument;
    // FreeType reads the font in place and makes no copy, which is why registered memory must stay
    // valid.
    return FT_New_Memory_Face(library, m_fonts[font].data, static_cast<FT_Long>(m_fonts[font].size), 0, face);
}

// Builds the chain in dependency order and keeps each finished stage, so a call after a failure
// resumes at the stage that failed. The null tests decide where to resume, hence the resets to
// null.
bool start_freetype(void) {
    if (m_sbitCache != nullptr)
        return true;
    if (m_library == nullptr && FT_Init_FreeType(&m_library) != 0) {
        m_library = nullptr;
        return false;
    }
    if (m_cacheManager == nullptr &&
        FTC_Manager_New(m_library, 0, 0, TTFONT_CACHE_BYTES, request_face, nullptr, &m_cacheManager) != 0) {
        m_cacheManager = nullptr;
        return false;
    }
    if (m_cmapCache == nullptr && FTC_CMapCache_New(m_cacheManager, &m_cmapCache) != 0) {
        m_cmapCache = nullptr;
        return false;
    }
    if (FTC_SBitCache_New(m_cacheManager, &m_sbitCache) != 0) {
        m_sbitCache = nullptr;
        return false;
    }
    return true;
}

bool known(int font) {
    return m_sbitCache != nullptr && font >= 0 && font < m_fontCount;
}

} // namespace

void FontInit(void) {
    for (const EMBEDDED_FONT_T &f : kEmbedded)
        TTFontRegister(f.begin, static_cast<size_t>(f.end - f.begin));
}

int TTFontRegister(const unsigned char *data, size_t size) {
    if (data == nullptr || size == 0)
        return -1;
    for (int i = 0; i < m_fontCount; ++i) {
        // Compared by address, not by content: equal bytes at two addresses take two entries.
        if (m_fonts[i].data == data)
            return i;
    }
    if (m_fontCount >= TTFONT_MAX || !start_freetype())
        return -1;
    m_fonts[m_fontCount] = {data, size};
    return m_fontCount++;
}

int TTFontGetCount(void) {
    return m_fontCount;
}

FT_Face TTFontGetFace(int font) {
    FT_Face face = nullptr;
    if (!known(font) || FTC_Manager_LookupFace(m_cacheManager, face_id(font), &face) != 0)
        return nullptr;
    return face;
}

unsigned TTFontGetGlyphIndex(int font, unsigned long charcode) {
    if (!known(font))
        return 0;
    // -1: the face's Unicode map.
    return FTC_CMapCache_Lookup(m_cmapCache, face_id(font), -1, static_cast<FT_UInt32>(charcode));
}

FTC_SBit TTFontGetSmallBitmap(int font, unsigned long charcode, unsigned pixelHeight) {
    const unsigned glyph = TTFontGetGlyphIndex(font, charcode);
    // Glyph 0 covers both an unknown font and a character the font lacks.
    if (glyph == 0 || pixelHeight == 0)
        return nullptr;
    FTC_ImageTypeRec type{};
    type.face_id = face_id(font);
    // A width of 0 makes FreeType use the height for both directions.
    type.width = 0;
    type.height = pixelHeight;
    type.flags = FT_LOAD_DEFAULT | FT_LOAD_RENDER;
    FTC_SBit sbit = nullptr;
    // No cache node is requested, so the bitmap is only sure to last until the next call into the
    // cache.
    if (FTC_SBitCache_Lookup(m_sbitCache, &type, glyph, &sbit, nullptr) != 0)
        return nullptr;
    return sbit;
}
