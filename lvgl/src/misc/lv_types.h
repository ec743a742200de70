/* Basic types: coordinates, areas, opacity, colours, results. */
#ifndef LV_TYPES_H
#define LV_TYPES_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "../../lv_conf.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LV_ATTRIBUTE_LARGE_CONST
#define LV_ATTRIBUTE_MEM_ALIGN
#define LV_ATTRIBUTE_IMG_DUMMY
#define LV_ATTRIBUTE_TIMER_HANDLER
#define LV_ATTRIBUTE_FLUSH_READY
#define LV_ATTRIBUTE_TICK_INC
#define LV_UNUSED(x) ((void)(x))

/* Sixteen bits, and bits 13 and 14 serve as type tags, so plain pixel values stay within
   LV_COORD_MIN to LV_COORD_MAX. Sums that may go past that range are kept in int32_t and capped
   before the cast back. */
typedef int16_t lv_coord_t;
typedef uint8_t lv_opa_t;

typedef enum {
    LV_RES_INV = 0, /* the object was deleted or the action failed */
    LV_RES_OK,
} lv_res_t;

/* Coordinates with bit 13 set carry a special meaning: a percentage or the
 * content size. */
#define _LV_COORD_TYPE_SHIFT (13U)
/* Both tag bits are tested together: 0 means pixels and 1 means special. */
#define _LV_COORD_TYPE_MASK (3 << _LV_COORD_TYPE_SHIFT)
#define _LV_COORD_TYPE_PX (0 << _LV_COORD_TYPE_SHIFT)
#define _LV_COORD_TYPE_SPEC (1 << _LV_COORD_TYPE_SHIFT)
#define _LV_COORD_TYPE(x) ((x)&_LV_COORD_TYPE_MASK)
#define _LV_COORD_PLAIN(x) ((x) & ~_LV_COORD_TYPE_MASK)
#define LV_COORD_IS_PX(x) (_LV_COORD_TYPE(x) == _LV_COORD_TYPE_PX)
/* The comparison covers both bits, not just bit 13. A negative pixel value such as -1 has both set
   in two's complement, so it is not mistaken for a percentage. */
#define LV_COORD_IS_SPEC(x) (_LV_COORD_TYPE(x) == _LV_COORD_TYPE_SPEC)
#define LV_COORD_SET_SPEC(x) ((x) | _LV_COORD_TYPE_SPEC)
/* 8191, the largest value that leaves the tag bits clear. The text code also takes it as a width
   limit meaning that lines need not be broken to fit. */
#define LV_COORD_MAX ((1 << _LV_COORD_TYPE_SHIFT) - 1)
#define LV_COORD_MIN (-LV_COORD_MAX)
/* 2001 lies just past the percentage codes, which end at 2000, so LV_COORD_IS_PCT rejects it. The
   stored value is 8192 + 2001 = 10193. */
#define LV_SIZE_CONTENT LV_COORD_SET_SPEC(2001)
/* Negative percentages are stored above 1000 to keep the sign out of the tag bits: -20 becomes
   1020 and 50 stays 50, before the tag is added. The range that survives is -1000 to 1000. */
#define LV_PCT(x) (x < 0 ? LV_COORD_SET_SPEC(1000 - (x)) : LV_COORD_SET_SPEC(x))
#define LV_COORD_IS_PCT(x) ((LV_COORD_IS_SPEC(x) && _LV_COORD_PLAIN(x) <= 2000))
/* Undoes LV_PCT: a plain part of 1020 gives 1000 - 1020 = -20. It doesn't check the tag, so test
   LV_COORD_IS_PCT first. */
#define LV_COORD_GET_PCT(x) (_LV_COORD_PLAIN(x) > 1000 ? 1000 - _LV_COORD_PLAIN(x) : _LV_COORD_PLAIN(x))
#define LV_RADIUS_CIRCLE 0x7FFF

static inline lv_coord_t lv_pct(lv_coord_t x) {
    return (lv_coord_t)LV_PCT(x);
}

/* These macros evaluate an argument twice, so don't pass an expression with side effects. */
#define LV_MIN(a, b) ((a) < (b) ? (a) : (b))
#define LV_MAX(a, b) ((a) > (b) ? (a) : (b))
/* The upper limit is applied first and the lower one last, so min wins if the limits are crossed. */
#define LV_CLAMP(min, val, max) (LV_MAX(min, (LV_MIN(val, max))))
#define LV_ABS(x) ((x) > 0 ? (x) : (-(x)))

typedef struct {
    lv_coord_t x;
    lv_coord_t y;
} lv_point_t;

/* Both corners belong to the area, so a single pixel has x1 == x2 and y1 == y2. */
typedef struct {
    lv_coord_t x1;
    lv_coord_t y1;
    lv_coord_t x2;
    lv_coord_t y2;
} lv_area_t;

/* The + 1 counts the last column: x1 = 10 and x2 = 19 give 10. An area with x2 = x1 - 1 has width
   0. */
static inline lv_coord_t lv_area_get_width(const lv_area_t *a) {
    return (lv_coord_t)(a->x2 - a->x1 + 1);
}
static inline lv_coord_t lv_area_get_height(const lv_area_t *a) {
    return (lv_coord_t)(a->y2 - a->y1 + 1);
}
static inline void lv_area_set(lv_area_t *a, lv_coord_t x1, lv_coord_t y1, lv_coord_t x2, lv_coord_t y2) {
    a->x1 = x1;
    a->y1 = y1;
    a->x2 = x2;
    a->y2 = y2;
}
static inline void lv_area_copy(lv_area_t *dst, const lv_area_t *src) {
    *dst = *src;
}
/* Intersection of two areas; false when they do not overlap. */
bool _lv_area_intersect(lv_area_t *res, const lv_area_t *a1, const lv_area_t *a2);
bool _lv_area_is_point_on(const lv_area_t *a, const lv_point_t *p, lv_coord_t radius);

/* Opacity */
enum {
    LV_OPA_TRANSP = 0,
    LV_OPA_0 = 0,
    LV_OPA_10 = 25,
    LV_OPA_20 = 51,
    LV_OPA_30 = 76,
    LV_OPA_40 = 102,
    LV_OPA_50 = 127,
    LV_OPA_60 = 153,
    LV_OPA_70 = 178,
    LV_OPA_80 = 204,
    LV_OPA_90 = 229,
    LV_OPA_100 = 255,
    LV_OPA_COVER = 255,
};
#define LV_OPA_MIN 2
#define LV_OPA_MAX 253

/* Colour: RGB565 in one 16-bit word, red in the top bits. */
typedef union {
    /* The fields run from the lowest bits up where the compiler fills bit-fields that way, which
       makes them agree with the shifts in LV_COLOR_MAKE. */
    struct {
        uint16_t blue : 5;
        uint16_t green : 6;
        uint16_t red : 5;
    } ch;
    uint16_t full;
} lv_color_t;
typedef uint16_t lv_color_int_t;
typedef lv_color_t lv_color16_t;

typedef struct {
    uint16_t h;
    uint8_t s;
    uint8_t v;
} lv_color_hsv_t;

#define LV_COLOR_SIZE 16
/* Drops the low bits of the channels and packs the rest: 0xFF, 0x80, 0x00 becomes 0xF800 | 0x0400
   = 0xFC00. */
#define LV_COLOR_MAKE(r8, g8, b8)                                                                            \
    ((lv_color_t){.full = (uint16_t)((((r8)&0xF8) << 8) | (((g8)&0xFC) << 3) | (((b8)&0xF8) >> 3))})

static inline lv_color_t lv_color_make(uint8_t r, uint8_t g, uint8_t b) {
    return LV_COLOR_MAKE(r, g, b);
}
static inline lv_color_t lv_color_hex(uint32_t c) {
    return lv_color_make((uint8_t)((c >> 16) & 0xFF), (uint8_t)((c >> 8) & 0xFF), (uint8_t)(c & 0xFF));
}
/* Doubles the hex digits as CSS does, so 0xF80 gives the same colour as 0xFF8800. */
static inline lv_color_t lv_color_hex3(uint32_t c) {
    return lv_color_make((uint8_t)(((c >> 4) & 0xF0) | ((c >> 8) & 0xF)),
                         (uint8_t)((c & 0xF0) | ((c & 0xF0) >> 4)), (uint8_t)(((c & 0xF) << 4) | (c & 0xF)));
}
static inline lv_color_t lv_color_white(void) {
    return lv_color_make(0xFF, 0xFF, 0xFF);
}
static inline lv_color_t lv_color_black(void) {
    return lv_color_make(0, 0, 0);
}
static inline uint16_t lv_color_to16(lv_color_t c) {
    return c.full;
}
/* The factors stretch 5 and 6 bits over the full 8-bit range without a division: red 31 gives (31
   * 263 + 7) >> 5 = 255, and 0 stays 0. The top byte is an opaque alpha. */
static inline uint32_t lv_color_to32(lv_color_t c) {
    uint32_t r = (uint32_t)(c.ch.red * 263 + 7) >> 5;
    uint32_t g = (uint32_t)(c.ch.green * 259 + 3) >> 6;
    uint32_t b = (uint32_t)(c.ch.blue * 263 + 7) >> 5;
    return 0xFF000000U | (r << 16) | (g << 8) | b;
}
static inline uint8_t lv_color_brightness(lv_color_t c) {
    uint32_t v = lv_color_to32(c);
    return (uint8_t)((((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) / 3);
}
/* Mixes c1 over c2 with weight mix (255: all c1). */
lv_color_t lv_color_mix(lv_color_t c1, lv_color_t c2, uint8_t mix);
lv_color_t lv_color_lighten(lv_color_t c, lv_opa_t lvl);
lv_color_t lv_color_darken(lv_color_t c, lv_opa_t lvl);
lv_color_t lv_color_hsv_to_rgb(uint16_t h, uint8_t s, uint8_t v);

typedef enum {
    LV_PALETTE_RED,
    LV_PALETTE_PINK,
    LV_PALETTE_PURPLE,
    LV_PALETTE_DEEP_PURPLE,
    LV_PALETTE_INDIGO,
    LV_PALETTE_BLUE,
    LV_PALETTE_LIGHT_BLUE,
    LV_PALETTE_CYAN,
    LV_PALETTE_TEAL,
    LV_PALETTE_GREEN,
    LV_PALETTE_LIGHT_GREEN,
    LV_PALETTE_LIME,
    LV_PALETTE_YELLOW,
    LV_PALETTE_AMBER,
    LV_PALETTE_ORANGE,
    LV_PALETTE_DEEP_ORANGE,
    LV_PALETTE_BROWN,
    LV_PALETTE_BLUE_GREY,
    LV_PALETTE_GREY,
    /* Equals the number of colours before it, 19, so a new colour goes above this entry. */
    _LV_PALETTE_LAST,
    LV_PALETTE_NONE = 0xff,
} lv_palette_t;
lv_color_t lv_palette_main(lv_palette_t p);
lv_color_t lv_palette_lighten(lv_palette_t p, uint8_t lvl);
lv_color_t lv_palette_darken(lv_palette_t p, uint8_t lvl);

/* Memory: the application's allocations go through these. */
void *lv_mem_alloc(size_t size);
void *lv_mem_realloc(void *p, size_t size);
void lv_mem_free(void *p);
static inline void lv_memset_00(void *p, size_t n) {
    memset(p, 0, n);
}
static inline void lv_memcpy(void *d, const void *s, size_t n) {
    memcpy(d, s, n);
}

typedef enum {
    LV_ANIM_OFF,
    LV_ANIM_ON,
} lv_anim_enable_t;

typedef enum {
    LV_BASE_DIR_LTR = 0x00,
    LV_BASE_DIR_RTL = 0x01,
    LV_BASE_DIR_AUTO = 0x02,
    LV_BASE_DIR_NEUTRAL = 0x20,
    LV_BASE_DIR_WEAK = 0x21,
} lv_base_dir_t;

/* Trigonometry in degrees for the renderer and the arcs. */
int16_t lv_trigo_sin(int16_t angle);
/* Relies on cos(a) = sin(a + 90), so lv_trigo_sin is handed angles beyond one turn when a is
   large. */
static inline int16_t lv_trigo_cos(int16_t angle) {
    return lv_trigo_sin((int16_t)(angle + 90));
}
/* Full scale is one short of 1 << LV_TRIGO_SHIFT, so multiplying and shifting rounds down
   slightly: 50 * 32767 >> 15 is 49. */
#define LV_TRIGO_SIN_MAX 32767
#define LV_TRIGO_SHIFT 15
uint32_t lv_rand(uint32_t min, uint32_t max);
int32_t lv_map(int32_t x, int32_t min_in, int32_t max_in, int32_t min_out, int32_t max_out);

#ifdef __cplusplus
}
#endif
#endif
