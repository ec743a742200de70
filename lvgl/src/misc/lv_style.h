/* Styles: property lists that objects take for a part in a state. */
#ifndef LV_STYLE_H
#define LV_STYLE_H

#include "lv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Defines styles as compact lists of property/value pairs, with one table of properties as the
   source for everything generated from it. That table yields the property numbers, the typed
   setters here, and the inheritance flags and defaults in the implementation. A typed setter packs
   its argument into the value union and hands it to lv_style_set_prop, which stores it and
   notifies. Readers ask lv_style_get_prop and can turn to lv_style_prop_get_default when a style
   lacks the property. A style must be initialised before its first use, and pointers put into it
   are stored as they are, so what they point to has to outlive their use. */
struct _lv_font_t;
struct _lv_anim_t;

/* Normal blending is zero and also the table default, so a zeroed value means plain drawing. */
typedef enum {
    LV_BLEND_MODE_NORMAL,
    LV_BLEND_MODE_ADDITIVE,
    LV_BLEND_MODE_SUBTRACTIVE,
    LV_BLEND_MODE_MULTIPLY,
    LV_BLEND_MODE_REPLACE,
} lv_blend_mode_t;

/* Separate bits that can be combined: underline with strikethrough is 0x03. */
typedef enum {
    LV_TEXT_DECOR_NONE = 0x00,
    LV_TEXT_DECOR_UNDERLINE = 0x01,
    LV_TEXT_DECOR_STRIKETHROUGH = 0x02,
} lv_text_decor_t;

/* One bit per side, to be combined with OR; top and bottom together are 0x03. */
typedef enum {
    LV_BORDER_SIDE_NONE = 0x00,
    LV_BORDER_SIDE_BOTTOM = 0x01,
    LV_BORDER_SIDE_TOP = 0x02,
    LV_BORDER_SIDE_LEFT = 0x04,
    LV_BORDER_SIDE_RIGHT = 0x08,
    /* The four outer sides together: 0x01 + 0x02 + 0x04 + 0x08 = 0x0F. This is the default, so a
       border with a width shows on all four sides unless told otherwise. */
    LV_BORDER_SIDE_FULL = 0x0F,
    /* Lies outside LV_BORDER_SIDE_FULL, so it has to be added explicitly when wanted. */
    LV_BORDER_SIDE_INTERNAL = 0x10,
} lv_border_side_t;

/* Zero means no gradient and is the default of bg_grad_dir. */
typedef enum {
    LV_GRAD_DIR_NONE = 0,
    LV_GRAD_DIR_VER,
    LV_GRAD_DIR_HOR,
} lv_grad_dir_t;

typedef enum {
    LV_DITHER_NONE,
    LV_DITHER_ORDERED,
    LV_DITHER_ERR_DIFF,
} lv_dither_mode_t;

/* AUTO is the zero value and the default. The property is inherited, so it can be set once on a
   parent for the text below it. */
typedef enum {
    LV_TEXT_ALIGN_AUTO,
    LV_TEXT_ALIGN_LEFT,
    LV_TEXT_ALIGN_CENTER,
    LV_TEXT_ALIGN_RIGHT,
} lv_text_align_t;

/* Sizes the stops array below, so stops_count must stay within 0 to 2. */
#define LV_GRADIENT_MAX_STOPS 2
typedef struct {
    lv_color_t color;
    /* A byte, so positions run from 0 to 255; the default of bg_grad_stop, 255, is the far end of
       the same range. */
    uint8_t frac;
} lv_gradient_stop_t;

/* Styles refer to this through the bg_grad property by pointer. The setter stores the pointer
   alone, so the descriptor must stay alive and in place while a style holds it. */
typedef struct {
    lv_gradient_stop_t stops[LV_GRADIENT_MAX_STOPS];
    uint8_t stops_count;
    /* Three bits suffice for the values 0 to 2. Where the compiler treats enum bit-fields as
       signed they reach only 3, so check the width before adding enumerators here or in the dither
       mode. */
    lv_grad_dir_t dir : 3;
    lv_dither_mode_t dither : 3;
} lv_grad_dsc_t;

/* There is no tag telling which field is valid: the value field column of the property table
   decides it, and writer and reader must agree on it. The fields can differ in size, so zero the
   whole union before filling one. lv_style_set_prop compares complete unions byte by byte, and
   leftover bytes would make equal values look different. */
typedef union {
    /* Carries coordinates, opacities, booleans, times and enum values alike. */
    int32_t num;
    /* Borrowed: resetting a style frees its entry array but not what the entries point to. */
    const void *ptr;
    lv_color_t color;
} lv_style_value_t;

/* Every property the library knows, in one table:
 * _P(lower-case name, upper-case name, value type, value field, inherited, default) */
#define _LV_STYLE_PROPS(_P)                                                                                  \
    _P(width, WIDTH, lv_coord_t, num, 0, 0)                                                                  \
    _P(min_width, MIN_WIDTH, lv_coord_t, num, 0, 0)                                                          \
    _P(max_width, MAX_WIDTH, lv_coord_t, num, 0, LV_COORD_MAX)                                               \
    _P(height, HEIGHT, lv_coord_t, num, 0, 0)                                                                \
    _P(min_height, MIN_HEIGHT, lv_coord_t, num, 0, 0)                                                        \
    _P(max_height, MAX_HEIGHT, lv_coord_t, num, 0, LV_COORD_MAX)                                             \
    _P(x, X, lv_coord_t, num, 0, 0)                                                                          \
    _P(y, Y, lv_coord_t, num, 0, 0)                                                                          \
    _P(align, ALIGN, lv_align_t, num, 0, 0)                                                                  \
    _P(transform_width, TRANSFORM_WIDTH, lv_coord_t, num, 0, 0)                                              \
    _P(transform_height, TRANSFORM_HEIGHT, lv_coord_t, num, 0, 0)                                            \
    _P(translate_x, TRANSLATE_X, lv_coord_t, num, 0, 0)                                                      \
    _P(translate_y, TRANSLATE_Y, lv_coord_t, num, 0, 0)                                                      \
    _P(transform_zoom, TRANSFORM_ZOOM, lv_coord_t, num, 0, 256)                                              \
    _P(transform_angle, TRANSFORM_ANGLE, lv_coord_t, num, 0, 0)                                              \
    _P(transform_pivot_x, TRANSFORM_PIVOT_X, lv_coord_t, num, 0, 0)                                          \
    _P(transform_pivot_y, TRANSFORM_PIVOT_Y, lv_coord_t, num, 0, 0)                                          \
    _P(pad_top, PAD_TOP, lv_coord_t, num, 0, 0)                                                              \
    _P(pad_bottom, PAD_BOTTOM, lv_coord_t, num, 0, 0)                                                        \
    _P(pad_left, PAD_LEFT, lv_coord_t, num, 0, 0)                                                            \
    _P(pad_right, PAD_RIGHT, lv_coord_t, num, 0, 0)                                                          \
    _P(pad_row, PAD_ROW, lv_coord_t, num, 0, 0)                                                              \
    _P(pad_column, PAD_COLUMN, lv_coord_t, num, 0, 0)                                                        \
    _P(base_dir, BASE_DIR, lv_base_dir_t, num, 1, LV_BASE_DIR_LTR)                                           \
    _P(clip_corner, CLIP_CORNER, bool, num, 0, 0)                                                            \
    _P(bg_color, BG_COLOR, lv_color_t, color, 0, 0xFFFF)                                                     \
    _P(bg_opa, BG_OPA, lv_opa_t, num, 0, LV_OPA_TRANSP)                                                      \
    _P(bg_grad_color, BG_GRAD_COLOR, lv_color_t, color, 0, 0)                                                \
    _P(bg_grad_dir, BG_GRAD_DIR, lv_grad_dir_t, num, 0, LV_GRAD_DIR_NONE)                                    \
    _P(bg_main_stop, BG_MAIN_STOP, lv_coord_t, num, 0, 0)                                                    \
    _P(bg_grad_stop, BG_GRAD_STOP, lv_coord_t, num, 0, 255)                                                  \
    _P(bg_grad, BG_GRAD, const lv_grad_dsc_t *, ptr, 0, 0)                                                   \
    _P(bg_dither_mode, BG_DITHER_MODE, lv_dither_mode_t, num, 0, LV_DITHER_NONE)                             \
    _P(bg_img_src, BG_IMG_SRC, const void *, ptr, 0, 0)                                                      \
    _P(bg_img_opa, BG_IMG_OPA, lv_opa_t, num, 0, LV_OPA_COVER)                                               \
    _P(bg_img_recolor, BG_IMG_RECOLOR, lv_color_t, color, 0, 0)                                              \
    _P(bg_img_recolor_opa, BG_IMG_RECOLOR_OPA, lv_opa_t, num, 0, LV_OPA_TRANSP)                              \
    _P(bg_img_tiled, BG_IMG_TILED, bool, num, 0, 0)                                                          \
    _P(border_color, BORDER_COLOR, lv_color_t, color, 0, 0)                                                  \
    _P(border_opa, BORDER_OPA, lv_opa_t, num, 0, LV_OPA_COVER)                                               \
    _P(border_width, BORDER_WIDTH, lv_coord_t, num, 0, 0)                                                    \
    _P(border_side, BORDER_SIDE, lv_border_side_t, num, 0, LV_BORDER_SIDE_FULL)                              \
    _P(border_post, BORDER_POST, bool, num, 0, 0)                                                            \
    _P(outline_width, OUTLINE_WIDTH, lv_coord_t, num, 0, 0)                                                  \
    _P(outline_color, OUTLINE_COLOR, lv_color_t, color, 0, 0)                                                \
    _P(outline_opa, OUTLINE_OPA, lv_opa_t, num, 0, LV_OPA_COVER)                                             \
    _P(outline_pad, OUTLINE_PAD, lv_coord_t, num, 0, 0)                                                      \
    _P(shadow_width, SHADOW_WIDTH, lv_coord_t, num, 0, 0)                                                    \
    _P(shadow_ofs_x, SHADOW_OFS_X, lv_coord_t, num, 0, 0)                                                    \
    _P(shadow_ofs_y, SHADOW_OFS_Y, lv_coord_t, num, 0, 0)                                                    \
    _P(shadow_spread, SHADOW_SPREAD, lv_coord_t, num, 0, 0)                                                  \
    _P(shadow_color, SHADOW_COLOR, lv_color_t, color, 0, 0)                                                  \
    _P(shadow_opa, SHADOW_OPA, lv_opa_t, num, 0, LV_OPA_COVER)                                               \
    _P(img_opa, IMG_OPA, lv_opa_t, num, 0, LV_OPA_COVER)                                                     \
    _P(img_recolor, IMG_RECOLOR, lv_color_t, color, 0, 0)                                                    \
    _P(img_recolor_opa, IMG_RECOLOR_OPA, lv_opa_t, num, 0, LV_OPA_TRANSP)                                    \
    _P(line_width, LINE_WIDTH, lv_coord_t, num, 0, 0)                                                        \
    _P(line_dash_width, LINE_DASH_WIDTH, lv_coord_t, num, 0, 0)                                              \
    _P(line_dash_gap, LINE_DASH_GAP, lv_coord_t, num, 0, 0)                                                  \
    _P(line_rounded, LINE_ROUNDED, bool, num, 0, 0)                                                          \
    _P(line_color, LINE_COLOR, lv_color_t, color, 0, 0)                                                      \
    _P(line_opa, LINE_OPA, lv_opa_t, num, 0, LV_OPA_COVER)                                                   \
    _P(arc_width, ARC_WIDTH, lv_coord_t, num, 0, 0)                                                          \
    _P(arc_rounded, ARC_ROUNDED, bool, num, 0, 0)                                                            \
    _P(arc_color, ARC_COLOR, lv_color_t, color, 0, 0)                                                        \
    _P(arc_opa, ARC_OPA, lv_opa_t, num, 0, LV_OPA_COVER)                                                     \
    _P(arc_img_src, ARC_IMG_SRC, const void *, ptr, 0, 0)                                                    \
    _P(text_color, TEXT_COLOR, lv_color_t, color, 1, 0)                                                      \
    _P(text_opa, TEXT_OPA, lv_opa_t, num, 1, LV_OPA_COVER)                                                   \
    _P(text_font, TEXT_FONT, const struct _lv_font_t *, ptr, 1, 0)                                           \
    _P(text_letter_space, TEXT_LETTER_SPACE, lv_coord_t, num, 1, 0)                                          \
    _P(text_line_space, TEXT_LINE_SPACE, lv_coord_t, num, 1, 0)                                              \
    _P(text_decor, TEXT_DECOR, lv_text_decor_t, num, 1, LV_TEXT_DECOR_NONE)                                  \
    _P(text_align, TEXT_ALIGN, lv_text_align_t, num, 1, LV_TEXT_ALIGN_AUTO)                                  \
    _P(radius, RADIUS, lv_coord_t, num, 0, 0)                                                                \
    _P(opa, OPA, lv_opa_t, num, 0, LV_OPA_COVER)                                                             \
    _P(color_filter_opa, COLOR_FILTER_OPA, lv_opa_t, num, 0, LV_OPA_TRANSP)                                  \
    _P(anim, ANIM, const struct _lv_anim_t *, ptr, 0, 0)                                                     \
    _P(transition, TRANSITION, const struct _lv_style_transition_dsc_t *, ptr, 0, 0)                         \
    _P(anim_time, ANIM_TIME, uint32_t, num, 0, 0)                                                            \
    _P(anim_speed, ANIM_SPEED, uint32_t, num, 0, 0)                                                          \
    _P(blend_mode, BLEND_MODE, lv_blend_mode_t, num, 0, LV_BLEND_MODE_NORMAL)                                \
    _P(layout, LAYOUT, uint16_t, num, 0, 0)                                                                  \
    _P(flex_flow, FLEX_FLOW, lv_flex_flow_t, num, 0, 0)                                                      \
    _P(flex_main_place, FLEX_MAIN_PLACE, lv_flex_align_t, num, 0, 0)                                         \
    _P(flex_cross_place, FLEX_CROSS_PLACE, lv_flex_align_t, num, 0, 0)                                       \
    _P(flex_track_place, FLEX_TRACK_PLACE, lv_flex_align_t, num, 0, 0)                                       \
    _P(flex_grow, FLEX_GROW, uint8_t, num, 0, 0)

/* Numbers follow the order of the table rows, starting at 1: width is 1, min_width 2, and the last
   row, flex_grow, is 88, which makes _LV_STYLE_NUM_BUILT_IN_PROPS 89. Inserting a row renumbers
   the ones after it, so code compiled against the old order must be rebuilt. Numbers have to stay
   below 128, the size of the bitmap in lv_style_t. */
typedef enum {
    /* Zero is kept free of real properties because it ends the property lists of transitions. */
    LV_STYLE_PROP_INV = 0,
#define _LV_STYLE_ENUM(l, U, t, f, i, d) LV_STYLE_##U,
    _LV_STYLE_PROPS(_LV_STYLE_ENUM)
#undef _LV_STYLE_ENUM
        _LV_STYLE_NUM_BUILT_IN_PROPS,
    /* A marker rather than a storable property: it is far outside the bitmap and the inheritance
       table, and look-ups reject it by range. */
    LV_STYLE_PROP_ANY = 0xFFFF,
} lv_style_prop_t;

/* The default must stay zero, because the table gives the align property the default 0. */
typedef enum {
    LV_ALIGN_DEFAULT = 0,
    LV_ALIGN_TOP_LEFT,
    LV_ALIGN_TOP_MID,
    LV_ALIGN_TOP_RIGHT,
    LV_ALIGN_BOTTOM_LEFT,
    LV_ALIGN_BOTTOM_MID,
    LV_ALIGN_BOTTOM_RIGHT,
    LV_ALIGN_LEFT_MID,
    LV_ALIGN_RIGHT_MID,
    LV_ALIGN_CENTER,
    /* From here on the values place an object outside the edges of its reference, while the ones
       above place it inside. The first word after OUT names the side, the second the position
       along that side. */
    LV_ALIGN_OUT_TOP_LEFT,
    LV_ALIGN_OUT_TOP_MID,
    LV_ALIGN_OUT_TOP_RIGHT,
    LV_ALIGN_OUT_BOTTOM_LEFT,
    LV_ALIGN_OUT_BOTTOM_MID,
    LV_ALIGN_OUT_BOTTOM_RIGHT,
    LV_ALIGN_OUT_LEFT_TOP,
    LV_ALIGN_OUT_LEFT_MID,
    LV_ALIGN_OUT_LEFT_BOTTOM,
    LV_ALIGN_OUT_RIGHT_TOP,
    LV_ALIGN_OUT_RIGHT_MID,
    LV_ALIGN_OUT_RIGHT_BOTTOM,
} lv_align_t;
/* One-byte storage for an lv_align_t, whose values run from 0 to 21. */
typedef uint8_t lv_align8_t;

/* Flex layout */
#define _LV_FLEX_COLUMN (1 << 0)
/* Bit 1 is unused between column and wrap, so the flow values are not consecutive and should be
   tested by bit rather than by range. */
#define _LV_FLEX_WRAP (1 << 2)
#define _LV_FLEX_REVERSE (1 << 3)

/* START is zero and the table default for main, cross and track placement. */
typedef enum {
    LV_FLEX_ALIGN_START,
    LV_FLEX_ALIGN_END,
    LV_FLEX_ALIGN_CENTER,
    LV_FLEX_ALIGN_SPACE_EVENLY,
    LV_FLEX_ALIGN_SPACE_AROUND,
    LV_FLEX_ALIGN_SPACE_BETWEEN,
} lv_flex_align_t;

/* Built from the three flag bits so that direction, wrapping and reversal can be tested
   separately. Row is the absence of the column bit: LV_FLEX_FLOW_ROW is 0 and cannot be found with
   an AND. For example, LV_FLEX_FLOW_COLUMN_WRAP_REVERSE is 1 + 4 + 8 = 13, and
   LV_FLEX_FLOW_ROW_WRAP_REVERSE is 12. */
typedef enum {
    LV_FLEX_FLOW_ROW = 0x00,
    LV_FLEX_FLOW_COLUMN = _LV_FLEX_COLUMN,
    LV_FLEX_FLOW_ROW_WRAP = LV_FLEX_FLOW_ROW | _LV_FLEX_WRAP,
    LV_FLEX_FLOW_ROW_REVERSE = LV_FLEX_FLOW_ROW | _LV_FLEX_REVERSE,
    LV_FLEX_FLOW_ROW_WRAP_REVERSE = LV_FLEX_FLOW_ROW | _LV_FLEX_WRAP | _LV_FLEX_REVERSE,
    LV_FLEX_FLOW_COLUMN_WRAP = LV_FLEX_FLOW_COLUMN | _LV_FLEX_WRAP,
    LV_FLEX_FLOW_COLUMN_REVERSE = LV_FLEX_FLOW_COLUMN | _LV_FLEX_REVERSE,
    LV_FLEX_FLOW_COLUMN_WRAP_REVERSE = LV_FLEX_FLOW_COLUMN | _LV_FLEX_WRAP | _LV_FLEX_REVERSE,
} lv_flex_flow_t;

/* Values for the layout property, which is stored as a number; its default 0 means that no layout
   arranges the children. */
enum {
    LV_LAYOUT_NONE = 0,
    LV_LAYOUT_FLEX = 1,
    LV_LAYOUT_GRID = 2,
};

/* A style is a small array of property/value pairs. */
typedef struct {
    /* A property appears at most once in a style, because setting it again overwrites the existing
       entry. Entries stand in the order they were first added, not by number. */
    lv_style_prop_t prop;
    lv_style_value_t value;
} lv_style_entry_t;

/* Entries, count and bitmap describe the same set and must change together, so go through the
   functions below instead of writing fields. A zeroed struct is a valid empty style. Copying the
   struct would share the entry array, and resetting one copy would leave the other with a freed
   pointer. */
typedef struct {
    /* Heap array owned by the style, NULL until the first property is added. Growing may move it,
       so don't keep pointers to entries across a set. */
    lv_style_entry_t *entries;
    uint16_t count;
    /* Slots allocated, at least count. Removing properties does not shrink it; lv_style_reset
       gives the memory back. */
    uint16_t capacity;
    uint64_t has[2]; /* one bit per property held, for a quick miss */
} lv_style_t;

/* Raised whenever a style gains a property or an object a style, so that
 * objects know when to gather again which properties their styles hold. */
extern uint32_t _lv_style_add_gen;
/* Whatever may change the value an object's look-up resolves to calls this:
 * the resolved values remembered for look-ups are then forgotten. */
void _lv_style_values_changed(void);

/* The upper part of the number picks the word and the low six bits the bit: text_color is 68, so
   68 >> 6 = 1 and 68 & 63 = 4, which is bit 4 of has[1]. There is no range check, so the caller
   must ensure prop is below 128. It takes one shift and mask, cheap enough to ask before walking
   the entries. */
static inline bool _lv_style_may_have(const lv_style_t *style, lv_style_prop_t prop) {
    return (style->has[prop >> 6] >> (prop & 63)) & 1;
}

/* Properties that move from their old to their new value over time when the
 * object enters a state whose styles hold this descriptor. */
typedef struct _lv_style_transition_dsc_t {
    /* The list itself is not copied, so it is best a static array. Forgetting the closing 0 leaves
       a reader no way to find the end. */
    const lv_style_prop_t *props; /* ends with 0 */
    void *user_data;
    /* Same signature as lv_anim_path_cb_t, spelled out because that type is declared in the timer
       header, which is not included here. Ready-made curves such as lv_anim_path_linear fit. */
    int32_t (*path_xcb)(const struct _lv_anim_t *);
    uint32_t time;
    uint32_t delay;
} lv_style_transition_dsc_t;
/* Overwrites the whole descriptor and keeps the props and user_data pointers as given; both must
   remain valid as long as a style holds the descriptor. */
void lv_style_transition_dsc_init(lv_style_transition_dsc_t *tr, const lv_style_prop_t props[],
                                  int32_t (*path_cb)(const struct _lv_anim_t *), uint32_t time,
                                  uint32_t delay, void *user_data);

/* Needed once before any other call, since the others trust the count, capacity and pointer they
   find. To empty a style that has been filled, call lv_style_reset, which also frees its entries. */
void lv_style_init(lv_style_t *style);
/* Leaves the style empty and ready for new properties, with no further init needed. The style must
   have been initialised, because its entry pointer is freed. */
void lv_style_reset(lv_style_t *style);
/* Replaces the value if the property is present and appends it otherwise. Setting an identical
   value returns early without notifying, so repeating a setter is cheap. If the array cannot grow,
   the style stays as it was. */
void lv_style_set_prop(lv_style_t *style, lv_style_prop_t prop, lv_style_value_t value);
/* Result LV_RES_OK and the value when the style holds the property. */
lv_res_t lv_style_get_prop(const lv_style_t *style, lv_style_prop_t prop, lv_style_value_t *value);
/* True if the property was there. Otherwise nothing changes and no notification goes out. */
bool lv_style_remove_prop(lv_style_t *style, lv_style_prop_t prop);
/* Goes by the number of entries, so a style whose last property was removed is empty even though
   it still owns memory. */
bool lv_style_is_empty(const lv_style_t *style);
/* Default value of a property for objects that set none. */
lv_style_value_t lv_style_prop_get_default(lv_style_prop_t prop);
/* True for base_dir and the text properties, whose inherited column is 1. Anything outside the
   table gives false. */
bool _lv_style_prop_is_inherited(lv_style_prop_t prop);

/* Turns a table row into a typed setter, so the compiler checks the argument and the right union
   field is written. lv_style_set_width(style, 100) sets num to 100 and passes LV_STYLE_WIDTH. The
   memset is required: without it, unused bytes of the union would hold stack leftovers and defeat
   the equality check in lv_style_set_prop. */
#define _LV_STYLE_SETTER(l, U, t, f, i, d)                                                                   \
    static inline void lv_style_set_##l(lv_style_t *style, t value) {                                        \
        lv_style_value_t v;                                                                                  \
        memset(&v, 0, sizeof(v));                                                                            \
        v.f = value;                                                                                         \
        lv_style_set_prop(style, LV_STYLE_##U, v);                                                           \
    }
/* Generates one setter per row; a new property in the table gets its setter without further code. */
_LV_STYLE_PROPS(_LV_STYLE_SETTER)
#undef _LV_STYLE_SETTER

static inline void lv_style_set_pad_all(lv_style_t *s, lv_coord_t v) {
    /* These helpers are plain sequences of single setters: each side is stored as its own property
       and can be overridden later, and each side that really changes sends its own notification. */
    lv_style_set_pad_left(s, v);
    lv_style_set_pad_right(s, v);
    lv_style_set_pad_top(s, v);
    lv_style_set_pad_bottom(s, v);
}
/* Touches left and right; the vertical paddings keep their values, or stay unset if they were. */
static inline void lv_style_set_pad_hor(lv_style_t *s, lv_coord_t v) {
    lv_style_set_pad_left(s, v);
    lv_style_set_pad_right(s, v);
}
static inline void lv_style_set_pad_ver(lv_style_t *s, lv_coord_t v) {
    lv_style_set_pad_top(s, v);
    lv_style_set_pad_bottom(s, v);
}
/* Row and column gaps are separate from the four edge paddings, which is why lv_style_set_pad_all
   leaves them alone. */
static inline void lv_style_set_pad_gap(lv_style_t *s, lv_coord_t v) {
    lv_style_set_pad_row(s, v);
    lv_style_set_pad_column(s, v);
}
/* Gives width and height the same value; use the single setters for a size that is not square. */
static inline void lv_style_set_size(lv_style_t *s, lv_coord_t v) {
    lv_style_set_width(s, v);
    lv_style_set_height(s, v);
}

#ifdef __cplusplus
}
#endif
#endif
