/* Bitmap fonts in the format lv_font_conv writes (its "lvgl" output). */
#ifndef LV_FONT_H
#define LV_FONT_H

#include "../misc/lv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Describes how text code gets glyphs out of a bitmap font. An lv_font_t pairs two lookup
   callbacks with a descriptor that they interpret. A caller first asks for a letter's description,
   which also names the font that supplied it, and then asks for the bitmap. For converter fonts
   the callbacks are the fmt_txt functions: a character map turns the code point into a glyph id,
   the id selects a table entry, and that entry gives the offset into the shared bitmap array. */
struct _lv_font_t;

typedef struct {
    const struct _lv_font_t *resolved_font; /* the font (or fallback) that holds the glyph */
    /* Whole pixels, unlike the table field of the same name, which counts sixteenths. */
    uint16_t adv_w;                         /* advance in pixels */
    uint16_t box_w;
    uint16_t box_h;
    int16_t ofs_x; /* from the pen position to the box's left edge */
    /* Negative for descenders: with box_h 10 and ofs_y -3 the box reaches 3 pixels below the
       baseline and 7 above it. */
    int16_t ofs_y; /* from the baseline to the box's bottom edge */
    uint8_t bpp : 4;
    uint8_t is_placeholder : 1;
} lv_font_glyph_dsc_t;

typedef enum {
    LV_FONT_SUBPX_NONE,
    LV_FONT_SUBPX_HOR,
    LV_FONT_SUBPX_VER,
    LV_FONT_SUBPX_BOTH,
} lv_font_subpx_t;

typedef struct _lv_font_t {
    /* Receives the font itself, so one function can serve many fonts. The next letter is passed
       because kerning changes the advance. */
    bool (*get_glyph_dsc)(const struct _lv_font_t *, lv_font_glyph_dsc_t *, uint32_t letter,
                          uint32_t letter_next);
    const uint8_t *(*get_glyph_bitmap)(const struct _lv_font_t *, uint32_t letter);
    lv_coord_t line_height;
    /* With line_height 20 and base_line 4 the baseline lies 16 pixels below the top of the line. */
    lv_coord_t base_line; /* distance of the baseline from the bottom of the line */
    /* Two bits are just enough for the four lv_font_subpx_t values, 0 to 3. */
    uint8_t subpx : 2;
    int8_t underline_position;
    int8_t underline_thickness;
    /* Untyped because its layout is a matter between the font and its callbacks; the fmt_txt
       callbacks expect an lv_font_fmt_txt_dsc_t. */
    const void *dsc;
    /* Next font to try for a missing letter. NULL ends the chain, which must not lead back to
       itself. */
    const struct _lv_font_t *fallback;
    void *user_data;
} lv_font_t;

/* The semicolon is part of the macro, so uses need none. */
#define LV_FONT_DECLARE(font_name) extern const lv_font_t font_name;

/* Glyph description of a letter, looked up in the font and then in its
 * fallbacks. False when no font has it. */
bool lv_font_get_glyph_dsc(const lv_font_t *font, lv_font_glyph_dsc_t *dsc_out, uint32_t letter,
                           uint32_t letter_next);
const uint8_t *lv_font_get_glyph_bitmap(const lv_font_t *font, uint32_t letter);
uint16_t lv_font_get_glyph_width(const lv_font_t *font, uint32_t letter, uint32_t letter_next);
static inline lv_coord_t lv_font_get_line_height(const lv_font_t *font) {
    return font->line_height;
}

/* lv_font_conv's descriptor tables */
typedef struct {
    /* Shares one 32-bit word with adv_w: 20 bits address offsets up to 1048575, so widening either
       field takes range from the other. */
    uint32_t bitmap_index : 20;
    /* 137 means 8.5625 pixels; the 12 bits end just below 256 pixels. */
    uint32_t adv_w : 12; /* 1/16 pixel */
    uint8_t box_w;
    uint8_t box_h;
    int8_t ofs_x;
    int8_t ofs_y;
} lv_font_fmt_txt_glyph_dsc_t;

/* TINY maps have consecutive glyph ids and need no offset list, while FULL maps read one. SPARSE
   maps first search unicode_list for the letter. */
typedef enum {
    LV_FONT_FMT_TXT_CMAP_FORMAT0_FULL,
    LV_FONT_FMT_TXT_CMAP_SPARSE_FULL,
    LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY,
    LV_FONT_FMT_TXT_CMAP_SPARSE_TINY,
} lv_font_fmt_txt_cmap_type_t;

/* For a FORMAT0_TINY map with range_start 32 and glyph_id_start 1, letter 65 is 33 places into the
   range and gets glyph id 34. */
typedef struct {
    uint32_t range_start;
    uint16_t range_length;
    uint16_t glyph_id_start;
    /* Holds distances from range_start, not code points, in ascending order for the binary search. */
    const uint16_t *unicode_list;
    const void *glyph_id_ofs_list;
    uint16_t list_length;
    lv_font_fmt_txt_cmap_type_t type;
} lv_font_fmt_txt_cmap_t;

/* Entry i of values belongs to the i-th left and right id pair, so both tables must keep the same
   order. */
typedef struct {
    const void *glyph_ids; /* pairs of 8-bit ids, or 16-bit ids when glyph_ids_size is 1 */
    const int8_t *values;
    uint32_t pair_cnt : 30;
    uint32_t glyph_ids_size : 2;
} lv_font_fmt_txt_kern_pair_t;

/* Class 0 means no kerning, so real classes start at 1. With right_class_cnt 49, left class 2 and
   right class 3 select value 1 * 49 + 2 = 51. */
typedef struct {
    const int8_t *class_pair_values; /* left_class_cnt * right_class_cnt values */
    const uint8_t *left_class_mapping;
    const uint8_t *right_class_mapping;
    uint8_t left_class_cnt;
    uint8_t right_class_cnt;
} lv_font_fmt_txt_kern_classes_t;

typedef enum {
    LV_FONT_FMT_TXT_PLAIN = 0,
    LV_FONT_FMT_TXT_COMPRESSED = 1,
    LV_FONT_FMT_TXT_COMPRESSED_NO_PREFILTER = 1,
} lv_font_fmt_txt_bitmap_format_t;

typedef struct {
    uint32_t last_letter;
    uint32_t last_glyph_id;
} lv_font_fmt_txt_glyph_cache_t;

typedef struct {
    const uint8_t *glyph_bitmap;
    const lv_font_fmt_txt_glyph_dsc_t *glyph_dsc;
    const lv_font_fmt_txt_cmap_t *cmaps;
    /* kern_classes decides the type behind this pointer: 0 for the pair table, 1 for the class
       table. */
    const void *kern_dsc;
    uint16_t kern_scale;
    uint16_t cmap_num : 9;
    uint16_t bpp : 4;
    uint16_t kern_classes : 1;
    uint16_t bitmap_format : 2;
    /* Not const, so a lookup can update the cache although the font and this descriptor are
       constant. */
    lv_font_fmt_txt_glyph_cache_t *cache;
} lv_font_fmt_txt_dsc_t;

bool lv_font_get_glyph_dsc_fmt_txt(const lv_font_t *font, lv_font_glyph_dsc_t *dsc_out,
                                   uint32_t unicode_letter, uint32_t unicode_letter_next);
const uint8_t *lv_font_get_bitmap_fmt_txt(const lv_font_t *font, uint32_t letter);

/* Size of a text laid out in lines no wider than max_width. */
enum {
    LV_TEXT_FLAG_NONE = 0x00,
    LV_TEXT_FLAG_RECOLOR = 0x01,
    LV_TEXT_FLAG_EXPAND = 0x02,
    LV_TEXT_FLAG_FIT = 0x04,
};
/* A plain byte rather than the enum type, so that flags can be combined with a bitwise or. */
typedef uint8_t lv_text_flag_t;
void lv_txt_get_size(lv_point_t *size_res, const char *text, const lv_font_t *font, lv_coord_t letter_space,
                     lv_coord_t line_space, lv_coord_t max_width, lv_text_flag_t flag);

/* The built-in fonts lv_conf.h enables. */
#if LV_FONT_MONTSERRAT_8
LV_FONT_DECLARE(lv_font_montserrat_8)
#endif
#if LV_FONT_MONTSERRAT_10
LV_FONT_DECLARE(lv_font_montserrat_10)
#endif
#if LV_FONT_MONTSERRAT_12
LV_FONT_DECLARE(lv_font_montserrat_12)
#endif
#if LV_FONT_MONTSERRAT_14
LV_FONT_DECLARE(lv_font_montserrat_14)
#endif
#if LV_FONT_MONTSERRAT_16
LV_FONT_DECLARE(lv_font_montserrat_16)
#endif
#if LV_FONT_MONTSERRAT_18
LV_FONT_DECLARE(lv_font_montserrat_18)
#endif
#if LV_FONT_MONTSERRAT_20
LV_FONT_DECLARE(lv_font_montserrat_20)
#endif
#if LV_FONT_MONTSERRAT_22
LV_FONT_DECLARE(lv_font_montserrat_22)
#endif
#if LV_FONT_MONTSERRAT_24
LV_FONT_DECLARE(lv_font_montserrat_24)
#endif
#if LV_FONT_MONTSERRAT_26
LV_FONT_DECLARE(lv_font_montserrat_26)
#endif
#if LV_FONT_MONTSERRAT_28
LV_FONT_DECLARE(lv_font_montserrat_28)
#endif
#if LV_FONT_MONTSERRAT_30
LV_FONT_DECLARE(lv_font_montserrat_30)
#endif
#if LV_FONT_MONTSERRAT_32
LV_FONT_DECLARE(lv_font_montserrat_32)
#endif
#if LV_FONT_MONTSERRAT_34
LV_FONT_DECLARE(lv_font_montserrat_34)
#endif
#if LV_FONT_MONTSERRAT_36
LV_FONT_DECLARE(lv_font_montserrat_36)
#endif
#if LV_FONT_MONTSERRAT_38
LV_FONT_DECLARE(lv_font_montserrat_38)
#endif
#if LV_FONT_MONTSERRAT_40
LV_FONT_DECLARE(lv_font_montserrat_40)
#endif
#if LV_FONT_MONTSERRAT_42
LV_FONT_DECLARE(lv_font_montserrat_42)
#endif
#if LV_FONT_MONTSERRAT_44
LV_FONT_DECLARE(lv_font_montserrat_44)
#endif
#if LV_FONT_MONTSERRAT_46
LV_FONT_DECLARE(lv_font_montserrat_46)
#endif
#if LV_FONT_MONTSERRAT_48
LV_FONT_DECLARE(lv_font_montserrat_48)
#endif

#ifdef __cplusplus
}
#endif
#endif
