/* The renderer: our own loops over an RGB565 working surface, the format of
 * the display, so a frame needs no conversion and blends quantise as LVGL's
 * do. Masks (glyphs, rounded corners, shadows, arcs), gradient strips and
 * images are made once (cairo and pixman draw them) and cached, so a frame
 * allocates nothing. */
#include "../core/lv_private.h"
#include "../widgets/lv_widgets.h"

#include <cairo.h>
#include <math.h>
#include <pixman.h>
#include <stdlib.h>

#define GLYPH_MAX 256
#define IMG_CACHE_SIZE 32
#define GRAD_CACHE_SIZE 16

/* An image ready to draw: RGB565 colours and, unless every pixel is opaque,
 * an alpha per pixel. */
typedef struct {
    const lv_img_dsc_t *src;
    uint16_t zoom;
    int16_t angle;
    lv_point_t pivot;
    lv_color_t recolor;
    lv_opa_t recolor_opa;
    bool antialias;
    uint16_t *px;
    uint8_t *alpha; /* NULL: opaque */
    int w, h;
    lv_coord_t ofs_x; /* drawn at the object's corner plus this */
    lv_coord_t ofs_y;
    uint32_t last_used;
} img_entry_t;

typedef struct {
    lv_color_t c1, c2;
    uint8_t dir, stop1, stop2;
    lv_coord_t len;
    uint16_t *px; /* len colours along the gradient */
    uint32_t last_used;
} grad_entry_t;

/* Antialiased corner shapes, drawn once by cairo: a disc (inner 0) or a
 * ring, 2r x 2r; a rounded box takes its corners from the quadrants. */
typedef struct {
    lv_coord_t r, inner;
    uint8_t *bits;
    int stride;
    uint32_t last_used;
} mask_entry_t;

#define MASK_CACHE_SIZE 24

/* Blurred shadow shapes, made once per size, radius and blur. */
typedef struct {
    lv_coord_t w, h, r, blur;
    uint8_t *bits;
    int stride;
    uint32_t last_used;
} shadow_entry_t;

#define SHADOW_CACHE_SIZE 16

/* A ring drawn once by cairo, with each pixel's angle and distance from the
 * centre, so that any arc of it is masked out per frame without a path. */
typedef struct {
    lv_coord_t radius, width;
    int size;        /* the box is size x size, its centre at (radius + 0.5) */
    uint8_t *cov;    /* the whole ring's coverage */
    uint16_t *angle; /* 1/16 degree, clockwise from 3 o'clock */
    uint8_t *dist;   /* distance from the centre in pixels */
    uint8_t *mask;   /* the arc being drawn; zero off the ring */
    int16_t *span;   /* per row: first and last ring pixel, first and last of the hole */
    uint32_t last_used;
} arc_entry_t;

#define ARC_CACHE_SIZE 8

/* Glyphs unpacked to 8-bit masks once, kept by font and letter. Large glyphs
 * also get their rows as runs (first pixel, length, full or partial), so
 * that painting skips their empty pixels and fills their full ones without
 * looking at each: row y's runs are runs[row_at[y]] to runs[row_at[y + 1]]. */
typedef struct glyph_entry {
    const lv_font_t *font;
    uint32_t letter;
    uint8_t *bits;
    int stride;
    uint16_t *row_at; /* NULL: painted pixel by pixel */
    uint16_t *runs;   /* pairs: first pixel, length | GLYPH_RUN_FULL */
    uint32_t last_used;
    struct glyph_entry **ascii; /* its place in a font's ASCII table, NULL: none */
} glyph_entry_t;

#define GLYPH_RUN_FULL 0x8000u

#define GLYPH_CACHE_SIZE 512
#define GLYPH_CACHE_WAYS 8
/* Inked pixels per run below which looking at each pixel is cheaper. */
#define GLYPH_RUN_MIN_PIXELS 4

/* The cached masks of a font's ASCII letters, found without a search. */
typedef struct {
    const lv_font_t *font;
    glyph_entry_t *glyph[_LV_FONT_ASCII_CNT];
} ascii_masks_t;

#define ASCII_MASKS_CNT 8

typedef struct {
    uint16_t *pixels; /* RGB565, w x h */
    int w, h;
    mask_entry_t masks[MASK_CACHE_SIZE];
    img_entry_t imgs[IMG_CACHE_SIZE];
    grad_entry_t grads[GRAD_CACHE_SIZE];
    shadow_entry_t shadows[SHADOW_CACHE_SIZE];
    arc_entry_t arcs[ARC_CACHE_SIZE];
    glyph_entry_t glyphs[GLYPH_CACHE_SIZE];
    ascii_masks_t ascii[ASCII_MASKS_CNT];
    uint32_t ascii_next;
    uint32_t frame;
    /* Per display buffer: what changed in the working surface since the
     * buffer was last written (full: everything). */
    struct {
        lv_area_t areas[LV_INV_BUF_SIZE];
        uint32_t cnt;
        bool full;
    } stale[2];
} render_t;

static render_t *cur; /* renderer of the frame being drawn */

static void arc_entry_free(arc_entry_t *a) {
    free(a->cov);
    free(a->angle);
    free(a->dist);
    free(a->mask);
    free(a->span);
    memset(a, 0, sizeof(*a));
}

bool _lv_render_init(lv_disp_t *disp) {
    render_t *r = calloc(1, sizeof(*r));
    if (!r)
        return false;
    r->w = disp->driver->hor_res;
    r->h = disp->driver->ver_res;
    r->pixels = calloc((size_t)r->w * (size_t)r->h, sizeof(uint16_t));
    if (!r->pixels || !disp->driver->draw_buf->buf1) {
        free(r->pixels);
        free(r);
        return false;
    }
    r->stale[0].full = r->stale[1].full = true;
    disp->render = r;
    return true;
}

void _lv_render_deinit(lv_disp_t *disp) {
    render_t *r = disp->render;
    if (!r)
        return;
    for (int i = 0; i < IMG_CACHE_SIZE; i++) {
        free(r->imgs[i].px);
        free(r->imgs[i].alpha);
    }
    for (int i = 0; i < MASK_CACHE_SIZE; i++)
        free(r->masks[i].bits);
    for (int i = 0; i < GRAD_CACHE_SIZE; i++)
        free(r->grads[i].px);
    for (int i = 0; i < SHADOW_CACHE_SIZE; i++)
        free(r->shadows[i].bits);
    for (int i = 0; i < ARC_CACHE_SIZE; i++)
        arc_entry_free(&r->arcs[i]);
    for (int i = 0; i < GLYPH_CACHE_SIZE; i++) {
        free(r->glyphs[i].bits);
        free(r->glyphs[i].row_at);
    }
    free(r->pixels);
    free(r);
    disp->render = NULL;
}

/* Blending in RGB565 as LVGL does it: the three channels spread apart in one
 * 32-bit word (green high, red and blue low) are mixed by one multiply each
 * with a weight of 0 to 32, rounded. */
#define SPREAD_MASK 0x07E0F81Fu
#define SPREAD_HALF 0x02008010u /* 16 in each channel */

static inline uint32_t spread(uint16_t c) {
    return ((uint32_t)c | ((uint32_t)c << 16)) & SPREAD_MASK;
}

static inline uint16_t unspread(uint32_t v) {
    return (uint16_t)(v | (v >> 16));
}

/* fg (spread, already times a) over bg with weight a of 32. */
static inline uint16_t mix_pre(uint32_t fg_a, uint16_t bg, uint32_t a) {
    return unspread(((fg_a + spread(bg) * (32 - a) + SPREAD_HALF) >> 5) & SPREAD_MASK);
}

static inline uint16_t mix565(uint16_t fg, uint16_t bg, uint32_t a) {
    return mix_pre(spread(fg) * a, bg, a);
}

/* An opacity (0-255) as a weight of 32; and the product of two. */
static inline uint32_t weight(uint32_t opa) {
    return (opa + 4) >> 3;
}

static inline uint32_t weight2(uint32_t a, uint32_t b) {
    return (a * b + 1040) >> 11;
}

/* Two pixels spread in one 64-bit word: the pair and a copy 27 bits up give
 * each channel of both pixels room for the multiply (first pixel's blue and
 * red, second's green, first's green, second's blue and red). */
#define PAIR_MASK 0x07C0F83F07E0F81Full
#define PAIR_HALF 0x0400801002008010ull

static inline uint64_t spread2(uint32_t two) {
    return ((uint64_t)two | ((uint64_t)two << 27)) & PAIR_MASK;
}

static inline uint32_t unspread2(uint64_t w) {
    return (uint32_t)((w & 0x07E0F81Fu) | ((w >> 27) & 0xF81F07E0u));
}

/* One colour over a row with weight a of 32 (1 to 31): a translucent fill,
 * two pixels at a time where words are 64 bits wide. */
static void blend_const(uint16_t *d, int n, uint16_t c, uint32_t a) {
    uint32_t fa = spread(c) * a;
    int x = 0;
    if (sizeof(void *) == 8) {
        if (n > 0 && ((uintptr_t)d & 2)) {
            d[0] = mix_pre(fa, d[0], a);
            x = 1;
        }
        uint64_t fa2 = spread2((uint32_t)c | ((uint32_t)c << 16)) * a + PAIR_HALF;
        uint32_t ia = 32 - a;
        for (; x + 2 <= n; x += 2) {
            uint32_t two;
            memcpy(&two, &d[x], 4);
            two = unspread2(((fa2 + spread2(two) * ia) >> 5) & PAIR_MASK);
            memcpy(&d[x], &two, 4);
        }
    }
    for (; x < n; x++)
        d[x] = mix_pre(fa, d[x], a);
}

static void fill16(uint16_t *d, int n, uint16_t c) {
    int x = 0;
    /* Aligned 32-bit stores, two pixels each. */
    if (n > 0 && ((uintptr_t)d & 2)) {
        d[0] = c;
        x = 1;
    }
    uint32_t two = (uint32_t)c | ((uint32_t)c << 16);
    for (; x + 2 <= n; x += 2)
        memcpy(&d[x], &two, 4);
    if (x < n)
        d[x] = c;
}

/* One colour c (fg: spread) through the mask m[0..n) at opacity opa. */
static inline void mask_row(uint16_t *d, int n, uint16_t c, uint32_t fg, const uint8_t *m, lv_opa_t opa) {
    if (opa >= LV_OPA_MAX) {
        for (int x = 0; x < n; x++) {
            uint32_t v = m[x];
            if (v == 0)
                continue;
            if (v == 255) {
                d[x] = c;
            } else {
                uint32_t a = weight(v);
                d[x] = mix_pre(fg * a, d[x], a);
            }
        }
    } else {
        for (int x = 0; x < n; x++) {
            uint32_t v = m[x];
            if (v == 0)
                continue;
            uint32_t a = weight2(v, opa);
            d[x] = mix_pre(fg * a, d[x], a);
        }
    }
}

/* One row of pixels painted: one colour c or colours cs[0..n), with an
 * opacity of opa times, when given, as[0..n) (a mask or the image's alpha). */
static void span(uint16_t *d, int n, uint16_t c, const uint16_t *cs, const uint8_t *as, lv_opa_t opa) {
    if (!as) {
        if (opa >= LV_OPA_MAX) {
            if (cs)
                memcpy(d, cs, (size_t)n * 2);
            else
                fill16(d, n, c);
            return;
        }
        uint32_t a = weight(opa);
        if (a == 0)
            return;
        if (!cs) {
            blend_const(d, n, c, a);
        } else {
            for (int x = 0; x < n; x++)
                d[x] = mix565(cs[x], d[x], a);
        }
        return;
    }
    if (!cs) {
        mask_row(d, n, c, spread(c), as, opa);
        return;
    }
    for (int x = 0; x < n; x++) {
        uint32_t m = as[x];
        if (m == 0)
            continue;
        if (m == 255 && opa >= LV_OPA_MAX) {
            d[x] = cs[x];
            continue;
        }
        uint32_t a = opa >= LV_OPA_MAX ? weight(m) : weight2(m, opa);
        d[x] = mix565(cs[x], d[x], a);
    }
}

/* What a piece is painted with: one colour, or a gradient strip (its first
 * colour at so, along x or y) at an opacity. */
typedef struct {
    uint16_t color;
    lv_opa_t opa;
    const uint16_t *strip;
    lv_coord_t strip_len;
    bool strip_ver;
    lv_point_t so;
} paint_t;

/* A mask: 8-bit coverage, its pixel (0,0) at o. */
typedef struct {
    const uint8_t *bits;
    int stride;
    lv_point_t o;
} mask_t;

static paint_t solid_paint(lv_color_t c, lv_opa_t opa) {
    paint_t p = {c.full, opa >= LV_OPA_MAX ? LV_OPA_COVER : opa, NULL, 0, false, {0, 0}};
    return p;
}

/* An area (inside the surface) painted, through the mask when given. */
static void paint_area(const paint_t *p, const mask_t *m, const lv_area_t *r) {
    int w = lv_area_get_width(r);
    const uint8_t *mrow = m ? &m->bits[(r->y1 - m->o.y) * m->stride + (r->x1 - m->o.x)] : NULL;
    if (!p->strip && !m && p->opa == LV_OPA_COVER) {
        /* One row by hand, the others copied from it. */
        uint16_t *first = &cur->pixels[r->y1 * cur->w + r->x1];
        fill16(first, w, p->color);
        for (int y = r->y1 + 1; y <= r->y2; y++)
            memcpy(&cur->pixels[y * cur->w + r->x1], first, (size_t)w * 2);
        return;
    }
    for (int y = r->y1; y <= r->y2; y++) {
        uint16_t *d = &cur->pixels[y * cur->w + r->x1];
        uint16_t c = p->color;
        const uint16_t *cs = NULL;
        if (p->strip && p->strip_ver)
            c = p->strip[LV_CLAMP(0, y - p->so.y, p->strip_len - 1)];
        else if (p->strip) {
            int ofs = r->x1 - p->so.x;
            if (ofs >= 0 && ofs + w <= p->strip_len) {
                cs = &p->strip[ofs];
            } else {
                /* Past the strip's ends it keeps its end colours. */
                for (int x = 0; x < w; x++) {
                    uint16_t *one = &d[x];
                    uint16_t sc = p->strip[LV_CLAMP(0, ofs + x, p->strip_len - 1)];
                    span(one, 1, sc, NULL, mrow ? &mrow[x] : NULL, p->opa);
                }
                if (mrow)
                    mrow += m->stride;
                continue;
            }
        }
        span(d, w, c, cs, mrow, p->opa);
        if (mrow)
            mrow += m->stride;
    }
}

static void fill_rect(lv_draw_ctx_t *ctx, const lv_area_t *a, lv_color_t c, lv_opa_t opa) {
    lv_area_t r;
    if (!_lv_area_intersect(&r, a, &ctx->clip) || opa <= LV_OPA_MIN)
        return;
    paint_t p = solid_paint(c, opa);
    paint_area(&p, NULL, &r);
}

static mask_entry_t *corner_mask(lv_coord_t r, lv_coord_t inner) {
    mask_entry_t *lru = &cur->masks[0];
    for (int i = 0; i < MASK_CACHE_SIZE; i++) {
        mask_entry_t *m = &cur->masks[i];
        if (m->bits && m->r == r && m->inner == inner) {
            m->last_used = cur->frame;
            return m;
        }
        if (!m->bits || (lru->bits && m->last_used < lru->last_used))
            lru = m;
    }
    free(lru->bits);
    memset(lru, 0, sizeof(*lru));
    int d = 2 * r;
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, d);
    lru->bits = calloc((size_t)stride * (size_t)d, 1);
    if (!lru->bits)
        return NULL;
    cairo_surface_t *cs = cairo_image_surface_create_for_data(lru->bits, CAIRO_FORMAT_A8, d, d, stride);
    cairo_t *cr = cairo_create(cs);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_arc(cr, r, r, r, 0, 2 * M_PI);
    if (inner > 0) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, r, r, inner, 0, 2 * M_PI);
    }
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(cs);
    cairo_surface_destroy(cs);
    lru->stride = stride;
    lru->r = r;
    lru->inner = inner;
    lru->last_used = cur->frame;
    return lru;
}

/* One piece of a box painted through an optional mask (its (0,0) at
 * mask_o) onto the area, inside the clip. */
static void piece(lv_draw_ctx_t *ctx, const paint_t *p, const uint8_t *mask_bits, int mask_stride,
                  lv_point_t mask_o, lv_coord_t x1, lv_coord_t y1, lv_coord_t x2, lv_coord_t y2) {
    lv_area_t a = {x1, y1, x2, y2}, r;
    if (x2 < x1 || y2 < y1 || !_lv_area_intersect(&r, &a, &ctx->clip))
        return;
    mask_t m = {mask_bits, mask_stride, mask_o};
    paint_area(p, mask_bits ? &m : NULL, &r);
}

/* A rounded box filled with p: bands straight, corners through the disc. */
static void rounded_fill(lv_draw_ctx_t *ctx, const paint_t *p, const lv_area_t *c, lv_coord_t r) {
    mask_entry_t *m = corner_mask(r, 0);
    if (!m)
        return;
    lv_coord_t x1 = c->x1, y1 = c->y1, x2 = c->x2, y2 = c->y2;
    lv_point_t none = {0, 0};
    piece(ctx, p, NULL, 0, none, x1, (lv_coord_t)(y1 + r), x2, (lv_coord_t)(y2 - r));
    piece(ctx, p, NULL, 0, none, (lv_coord_t)(x1 + r), y1, (lv_coord_t)(x2 - r), (lv_coord_t)(y1 + r - 1));
    piece(ctx, p, NULL, 0, none, (lv_coord_t)(x1 + r), (lv_coord_t)(y2 - r + 1), (lv_coord_t)(x2 - r), y2);
    lv_point_t tl = {x1, y1}, tr = {(lv_coord_t)(x2 - 2 * r + 1), y1},
               bl = {x1, (lv_coord_t)(y2 - 2 * r + 1)},
               br = {(lv_coord_t)(x2 - 2 * r + 1), (lv_coord_t)(y2 - 2 * r + 1)};
    piece(ctx, p, m->bits, m->stride, tl, x1, y1, (lv_coord_t)(x1 + r - 1), (lv_coord_t)(y1 + r - 1));
    piece(ctx, p, m->bits, m->stride, tr, (lv_coord_t)(x2 - r + 1), y1, x2, (lv_coord_t)(y1 + r - 1));
    piece(ctx, p, m->bits, m->stride, bl, x1, (lv_coord_t)(y2 - r + 1), (lv_coord_t)(x1 + r - 1), y2);
    piece(ctx, p, m->bits, m->stride, br, (lv_coord_t)(x2 - r + 1), (lv_coord_t)(y2 - r + 1), x2, y2);
}

/* A rounded frame of width bw: straight sides, corners through the ring. */
static void rounded_ring(lv_draw_ctx_t *ctx, const paint_t *p, const lv_area_t *c, lv_coord_t r,
                         lv_coord_t bw) {
    mask_entry_t *m = corner_mask(r, (lv_coord_t)LV_MAX(0, r - bw));
    if (!m)
        return;
    lv_coord_t x1 = c->x1, y1 = c->y1, x2 = c->x2, y2 = c->y2;
    lv_point_t none = {0, 0};
    piece(ctx, p, NULL, 0, none, (lv_coord_t)(x1 + r), y1, (lv_coord_t)(x2 - r), (lv_coord_t)(y1 + bw - 1));
    piece(ctx, p, NULL, 0, none, (lv_coord_t)(x1 + r), (lv_coord_t)(y2 - bw + 1), (lv_coord_t)(x2 - r), y2);
    piece(ctx, p, NULL, 0, none, x1, (lv_coord_t)(y1 + r), (lv_coord_t)(x1 + bw - 1), (lv_coord_t)(y2 - r));
    piece(ctx, p, NULL, 0, none, (lv_coord_t)(x2 - bw + 1), (lv_coord_t)(y1 + r), x2, (lv_coord_t)(y2 - r));
    lv_point_t tl = {x1, y1}, tr = {(lv_coord_t)(x2 - 2 * r + 1), y1},
               bl = {x1, (lv_coord_t)(y2 - 2 * r + 1)},
               br = {(lv_coord_t)(x2 - 2 * r + 1), (lv_coord_t)(y2 - 2 * r + 1)};
    piece(ctx, p, m->bits, m->stride, tl, x1, y1, (lv_coord_t)(x1 + r - 1), (lv_coord_t)(y1 + r - 1));
    piece(ctx, p, m->bits, m->stride, tr, (lv_coord_t)(x2 - r + 1), y1, x2, (lv_coord_t)(y1 + r - 1));
    piece(ctx, p, m->bits, m->stride, bl, x1, (lv_coord_t)(y2 - r + 1), (lv_coord_t)(x1 + r - 1), y2);
    piece(ctx, p, m->bits, m->stride, br, (lv_coord_t)(x2 - r + 1), (lv_coord_t)(y2 - r + 1), x2, y2);
}

/* One pass of a box blur of n pixels over len values step apart. */
static void box_blur(uint8_t *p, int len, int step, int n, uint16_t *tmp) {
    int lo = n / 2, hi = n - 1 - lo;
    uint32_t sum = 0;
    for (int i = 0; i < len; i++)
        tmp[i] = p[i * step];
    for (int i = -lo; i <= hi; i++)
        sum += i >= 0 && i < len ? tmp[i] : 0;
    for (int i = 0; i < len; i++) {
        p[i * step] = (uint8_t)(sum / (uint32_t)n);
        int out = i - lo, in = i + hi + 1;
        sum -= out >= 0 && out < len ? tmp[out] : 0;
        sum += in < len ? tmp[in] : 0;
    }
}

/* The shadow of a w x h box of radius r blurred over blur pixels, as an
 * 8-bit mask of (w + blur) x (h + blur): the edge fades from half the blur
 * inside to half outside. */
static shadow_entry_t *shadow_mask(lv_coord_t w, lv_coord_t h, lv_coord_t r, lv_coord_t blur) {
    shadow_entry_t *lru = &cur->shadows[0];
    for (int i = 0; i < SHADOW_CACHE_SIZE; i++) {
        shadow_entry_t *s = &cur->shadows[i];
        if (s->bits && s->w == w && s->h == h && s->r == r && s->blur == blur) {
            s->last_used = cur->frame;
            return s;
        }
        if (!s->bits || (lru->bits && s->last_used < lru->last_used))
            lru = s;
    }
    free(lru->bits);
    memset(lru, 0, sizeof(*lru));
    int mw = w + blur, mh = h + blur;
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, mw);
    lru->bits = calloc((size_t)stride * (size_t)mh, 1);
    uint16_t *tmp = malloc(sizeof(uint16_t) * (size_t)LV_MAX(mw, mh));
    if (!lru->bits || !tmp) {
        free(lru->bits);
        free(tmp);
        lru->bits = NULL;
        return NULL;
    }
    cairo_surface_t *cs = cairo_image_surface_create_for_data(lru->bits, CAIRO_FORMAT_A8, mw, mh, stride);
    cairo_t *cr = cairo_create(cs);
    double x = blur / 2.0, y = blur / 2.0;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(cs);
    cairo_surface_destroy(cs);
    if (blur > 1) {
        for (int row = 0; row < mh; row++)
            box_blur(lru->bits + row * stride, mw, 1, blur, tmp);
        for (int col = 0; col < mw; col++)
            box_blur(lru->bits + col, mh, stride, blur, tmp);
    }
    free(tmp);
    lru->stride = stride;
    lru->w = w;
    lru->h = h;
    lru->r = r;
    lru->blur = blur;
    lru->last_used = cur->frame;
    return lru;
}

/* The shadow around (not under) the box, as LVGL draws it. */
static void draw_shadow(lv_draw_ctx_t *ctx, const lv_draw_rect_dsc_t *d, const lv_area_t *coords,
                        lv_coord_t rad) {
    lv_coord_t sw = d->shadow_width, sp = d->shadow_spread;
    lv_area_t s = {
        (lv_coord_t)(coords->x1 + d->shadow_ofs_x - sp), (lv_coord_t)(coords->y1 + d->shadow_ofs_y - sp),
        (lv_coord_t)(coords->x2 + d->shadow_ofs_x + sp), (lv_coord_t)(coords->y2 + d->shadow_ofs_y + sp)};
    lv_coord_t w = lv_area_get_width(&s), h = lv_area_get_height(&s);
    if (w <= 0 || h <= 0)
        return;
    lv_coord_t r = (lv_coord_t)LV_MIN(rad + sp, LV_MIN(w, h) / 2);
    if (r < 0)
        r = 0;
    lv_area_t all = {(lv_coord_t)(s.x1 - sw / 2), (lv_coord_t)(s.y1 - sw / 2), 0, 0};
    all.x2 = (lv_coord_t)(all.x1 + w + sw - 1);
    all.y2 = (lv_coord_t)(all.y1 + h + sw - 1);
    lv_area_t tmp;
    if (!_lv_area_intersect(&tmp, &all, &ctx->clip))
        return;
    shadow_entry_t *m = shadow_mask(w, h, r, sw);
    if (!m)
        return;
    paint_t p = solid_paint(d->shadow_color, d->shadow_opa);
    lv_point_t mo = {all.x1, all.y1};
    /* Around the box: above, below, then the sides between. */
    piece(ctx, &p, m->bits, m->stride, mo, all.x1, all.y1, all.x2, (lv_coord_t)(coords->y1 - 1));
    piece(ctx, &p, m->bits, m->stride, mo, all.x1, (lv_coord_t)(coords->y2 + 1), all.x2, all.y2);
    lv_coord_t y1 = LV_MAX(all.y1, coords->y1), y2 = LV_MIN(all.y2, coords->y2);
    piece(ctx, &p, m->bits, m->stride, mo, all.x1, y1, (lv_coord_t)(coords->x1 - 1), y2);
    piece(ctx, &p, m->bits, m->stride, mo, (lv_coord_t)(coords->x2 + 1), y1, all.x2, y2);
}

static pixman_color_t pixman_color(lv_color_t c) {
    uint32_t v = lv_color_to32(c);
    pixman_color_t pc = {(uint16_t)(((v >> 16) & 0xFF) * 0x101), (uint16_t)(((v >> 8) & 0xFF) * 0x101),
                         (uint16_t)((v & 0xFF) * 0x101), 0xFFFF};
    return pc;
}

/* A gradient rendered once by pixman into a strip of colours along it;
 * NULL when it cannot be made. */
static grad_entry_t *gradient_strip(const lv_draw_rect_dsc_t *d, lv_coord_t len) {
    bool ver = d->bg_grad_dir == LV_GRAD_DIR_VER;
    grad_entry_t *lru = &cur->grads[0];
    for (int i = 0; i < GRAD_CACHE_SIZE; i++) {
        grad_entry_t *g = &cur->grads[i];
        if (g->px && g->c1.full == d->bg_color.full && g->c2.full == d->bg_grad_color.full &&
            g->dir == d->bg_grad_dir && g->stop1 == d->bg_main_stop && g->stop2 == d->bg_grad_stop &&
            g->len == len) {
            g->last_used = cur->frame;
            return g;
        }
        if (!g->px || (lru->px && g->last_used < lru->last_used))
            lru = g;
    }
    free(lru->px);
    memset(lru, 0, sizeof(*lru));
    int w = ver ? 1 : len, h = ver ? len : 1;
    uint32_t *argb = malloc((size_t)len * 4);
    lru->px = malloc((size_t)len * 2);
    pixman_image_t *strip = argb ? pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, argb, w * 4) : NULL;
    pixman_point_fixed_t p1 = {0, 0};
    pixman_point_fixed_t p2 = {ver ? 0 : pixman_int_to_fixed(len), ver ? pixman_int_to_fixed(len) : 0};
    pixman_gradient_stop_t stops[2] = {
        {pixman_double_to_fixed(d->bg_main_stop / 255.0), pixman_color(d->bg_color)},
        {pixman_double_to_fixed(d->bg_grad_stop / 255.0), pixman_color(d->bg_grad_color)}};
    if (stops[1].x < stops[0].x)
        stops[1].x = stops[0].x;
    pixman_image_t *g = strip ? pixman_image_create_linear_gradient(&p1, &p2, stops, 2) : NULL;
    if (g && lru->px) {
        pixman_image_set_repeat(g, PIXMAN_REPEAT_PAD);
        pixman_image_composite32(PIXMAN_OP_SRC, g, NULL, strip, 0, 0, 0, 0, 0, 0, w, h);
        /* To RGB565 by truncation, as lv_color_make does. */
        for (int i = 0; i < len; i++)
            lru->px[i] = (uint16_t)(((argb[i] >> 8) & 0xF800) | ((argb[i] >> 5) & 0x07E0) | ((argb[i] >> 3) & 0x1F));
        lru->c1 = d->bg_color;
        lru->c2 = d->bg_grad_color;
        lru->dir = d->bg_grad_dir;
        lru->stop1 = d->bg_main_stop;
        lru->stop2 = d->bg_grad_stop;
        lru->len = len;
        lru->last_used = cur->frame;
    } else {
        free(lru->px);
        lru->px = NULL;
    }
    if (g)
        pixman_image_unref(g);
    if (strip)
        pixman_image_unref(strip);
    free(argb);
    return lru->px ? lru : NULL;
}

void lv_draw_rect(lv_draw_ctx_t *ctx, const lv_draw_rect_dsc_t *d, const lv_area_t *coords) {
    lv_coord_t w = lv_area_get_width(coords), h = lv_area_get_height(coords);
    if (w <= 0 || h <= 0)
        return;
    lv_coord_t rad = LV_MIN(d->radius, LV_MIN(w, h) / 2);
    lv_area_t vis;
    bool visible = _lv_area_intersect(&vis, coords, &ctx->clip);

    if (d->shadow_width > 0 && d->shadow_opa > LV_OPA_MIN)
        draw_shadow(ctx, d, coords, rad);

    if (visible && d->bg_opa > LV_OPA_MIN) {
        bool grad = d->bg_grad_dir != LV_GRAD_DIR_NONE && d->bg_grad_color.full != d->bg_color.full;
        const lv_area_t *ga = d->bg_grad_area ? d->bg_grad_area : coords;
        grad_entry_t *strip =
            grad ? gradient_strip(d, d->bg_grad_dir == LV_GRAD_DIR_VER ? lv_area_get_height(ga)
                                                                       : lv_area_get_width(ga))
                 : NULL;
        paint_t p = solid_paint(d->bg_color, d->bg_opa);
        if (strip) {
            p.strip = strip->px;
            p.strip_len = strip->len;
            p.strip_ver = d->bg_grad_dir == LV_GRAD_DIR_VER;
            p.so.x = ga->x1;
            p.so.y = ga->y1;
        }
        if (rad == 0 && !grad) {
            fill_rect(ctx, coords, d->bg_color, d->bg_opa);
        } else if (strip || !grad) {
            lv_point_t none = {0, 0};
            if (rad == 0)
                piece(ctx, &p, NULL, 0, none, coords->x1, coords->y1, coords->x2, coords->y2);
            else
                rounded_fill(ctx, &p, coords, rad);
        }
    }

    if (visible && d->border_width > 0 && d->border_opa > LV_OPA_MIN &&
        d->border_side != LV_BORDER_SIDE_NONE) {
        lv_coord_t bw = LV_MIN(d->border_width, LV_MIN(w, h) / 2);
        if (bw < 1)
            bw = 1;
        if (rad == 0 || d->border_side != LV_BORDER_SIDE_FULL) {
            lv_area_t a;
            if (d->border_side & LV_BORDER_SIDE_TOP) {
                lv_area_set(&a, coords->x1, coords->y1, coords->x2, (lv_coord_t)(coords->y1 + bw - 1));
                fill_rect(ctx, &a, d->border_color, d->border_opa);
            }
            if (d->border_side & LV_BORDER_SIDE_BOTTOM) {
                lv_area_set(&a, coords->x1, (lv_coord_t)(coords->y2 - bw + 1), coords->x2, coords->y2);
                fill_rect(ctx, &a, d->border_color, d->border_opa);
            }
            lv_coord_t y1 =
                (d->border_side & LV_BORDER_SIDE_TOP) ? (lv_coord_t)(coords->y1 + bw) : coords->y1;
            lv_coord_t y2 =
                (d->border_side & LV_BORDER_SIDE_BOTTOM) ? (lv_coord_t)(coords->y2 - bw) : coords->y2;
            if (d->border_side & LV_BORDER_SIDE_LEFT) {
                lv_area_set(&a, coords->x1, y1, (lv_coord_t)(coords->x1 + bw - 1), y2);
                fill_rect(ctx, &a, d->border_color, d->border_opa);
            }
            if (d->border_side & LV_BORDER_SIDE_RIGHT) {
                lv_area_set(&a, (lv_coord_t)(coords->x2 - bw + 1), y1, coords->x2, y2);
                fill_rect(ctx, &a, d->border_color, d->border_opa);
            }
        } else {
            paint_t p = solid_paint(d->border_color, d->border_opa);
            rounded_ring(ctx, &p, coords, rad, bw);
        }
    }

    if (d->outline_width > 0 && d->outline_opa > LV_OPA_MIN) {
        lv_coord_t ow = d->outline_width, op = d->outline_pad;
        lv_area_t o = {(lv_coord_t)(coords->x1 - op - ow), (lv_coord_t)(coords->y1 - op - ow),
                       (lv_coord_t)(coords->x2 + op + ow), (lv_coord_t)(coords->y2 + op + ow)};
        lv_area_t tmp;
        if (!_lv_area_intersect(&tmp, &o, &ctx->clip))
            return;
        lv_coord_t orad = rad ? (lv_coord_t)(rad + op + ow) : 0;
        if (orad == 0) {
            lv_area_t a;
            lv_area_set(&a, o.x1, o.y1, o.x2, (lv_coord_t)(o.y1 + ow - 1));
            fill_rect(ctx, &a, d->outline_color, d->outline_opa);
            lv_area_set(&a, o.x1, (lv_coord_t)(o.y2 - ow + 1), o.x2, o.y2);
            fill_rect(ctx, &a, d->outline_color, d->outline_opa);
            lv_area_set(&a, o.x1, (lv_coord_t)(o.y1 + ow), (lv_coord_t)(o.x1 + ow - 1),
                        (lv_coord_t)(o.y2 - ow));
            fill_rect(ctx, &a, d->outline_color, d->outline_opa);
            lv_area_set(&a, (lv_coord_t)(o.x2 - ow + 1), (lv_coord_t)(o.y1 + ow), o.x2,
                        (lv_coord_t)(o.y2 - ow));
            fill_rect(ctx, &a, d->outline_color, d->outline_opa);
        } else {
            orad = LV_MIN(orad, LV_MIN(lv_area_get_width(&o), lv_area_get_height(&o)) / 2);
            paint_t p = solid_paint(d->outline_color, d->outline_opa);
            rounded_ring(ctx, &p, &o, orad, ow);
        }
    }
}

/* Unpacks a glyph's bpp-bit pixels into the 8-bit mask image. */
static void unpack_glyph(const uint8_t *bm, uint32_t w, uint32_t h, uint8_t bpp, uint8_t *dst,
                         uint32_t stride) {
    static const uint8_t scale4[16] = {0,   17,  34,  51,  68,  85,  102, 119,
                                       136, 153, 170, 187, 204, 221, 238, 255};
    uint32_t bit = 0;
    for (uint32_t y = 0; y < h; y++) {
        uint8_t *row = dst + y * stride;
        for (uint32_t x = 0; x < w; x++) {
            uint8_t v;
            switch (bpp) {
            case 8:
                v = bm[bit >> 3];
                break;
            case 4:
                v = scale4[(bm[bit >> 3] >> (4 - (bit & 7))) & 0xF];
                break;
            case 2:
                v = (uint8_t)(((bm[bit >> 3] >> (6 - (bit & 7))) & 0x3) * 85);
                break;
            default:
                v = (bm[bit >> 3] >> (7 - (bit & 7))) & 1 ? 255 : 0;
                break;
            }
            row[x] = v;
            bit += bpp;
        }
    }
}

/* A pixel's kind in a run: 0 empty, 1 partial, 2 full. */
static inline int coverage_kind(uint8_t m) {
    return m == 0 ? 0 : m == 255 ? 2 : 1;
}

/* Splits the glyph's rows into runs of partial and of full pixels, when
 * they are long enough on average for runs to be cheaper than looking at
 * every pixel; without memory for them it is painted pixel by pixel. */
static void glyph_runs(glyph_entry_t *e, uint32_t w, uint32_t h) {
    uint32_t n = 0, inked = 0;
    for (uint32_t y = 0; y < h; y++) {
        const uint8_t *row = &e->bits[y * (uint32_t)e->stride];
        int prev = 0;
        for (uint32_t x = 0; x < w; x++) {
            int k = coverage_kind(row[x]);
            inked += k != 0;
            n += k != 0 && k != prev;
            prev = k;
        }
    }
    if (n == 0 || inked < GLYPH_RUN_MIN_PIXELS * n)
        return;
    e->row_at = malloc(sizeof(uint16_t) * ((size_t)h + 1 + 2 * (size_t)n));
    if (!e->row_at)
        return;
    e->runs = &e->row_at[h + 1];
    uint32_t at = 0;
    for (uint32_t y = 0; y < h; y++) {
        e->row_at[y] = (uint16_t)at;
        const uint8_t *row = &e->bits[y * (uint32_t)e->stride];
        uint32_t x = 0;
        while (x < w) {
            int k = coverage_kind(row[x]);
            uint32_t x0 = x;
            while (x < w && coverage_kind(row[x]) == k)
                x++;
            if (k == 0)
                continue;
            e->runs[2 * at] = (uint16_t)x0;
            e->runs[2 * at + 1] = (uint16_t)((x - x0) | (k == 2 ? GLYPH_RUN_FULL : 0));
            at++;
        }
    }
    e->row_at[h] = (uint16_t)at;
}

/* The part r of a glyph whose pixel (0,0) is at o, painted run by run. */
static void paint_glyph_runs(const paint_t *p, const glyph_entry_t *e, lv_point_t o, const lv_area_t *r) {
    uint16_t c = p->color;
    uint32_t fg = spread(c);
    bool cover = p->opa >= LV_OPA_MAX;
    uint32_t full_a = weight2(255, p->opa);
    for (int y = r->y1; y <= r->y2; y++) {
        int gy = y - o.y;
        uint16_t *row = &cur->pixels[y * cur->w];
        const uint8_t *mrow = &e->bits[gy * e->stride];
        const uint16_t *run = &e->runs[2 * e->row_at[gy]], *end = &e->runs[2 * e->row_at[gy + 1]];
        for (; run < end; run += 2) {
            int x1 = o.x + run[0], x2 = x1 + (run[1] & ~GLYPH_RUN_FULL) - 1;
            if (x2 < r->x1)
                continue;
            if (x1 > r->x2)
                break;
            x1 = LV_MAX(x1, r->x1);
            x2 = LV_MIN(x2, r->x2);
            if (run[1] & GLYPH_RUN_FULL) {
                if (cover)
                    fill16(&row[x1], x2 - x1 + 1, c);
                else
                    blend_const(&row[x1], x2 - x1 + 1, c, full_a);
            } else if (cover) {
                for (int x = x1; x <= x2; x++) {
                    uint32_t a = weight(mrow[x - o.x]);
                    row[x] = mix_pre(fg * a, row[x], a);
                }
            } else {
                for (int x = x1; x <= x2; x++) {
                    uint32_t a = weight2(mrow[x - o.x], p->opa);
                    row[x] = mix_pre(fg * a, row[x], a);
                }
            }
        }
    }
}

/* The part r of a cached glyph whose pixel (0,0) is at (bx, by), in one
 * colour: by its runs when it has them, else row by row through its mask. */
static void paint_glyph(const paint_t *p, const glyph_entry_t *e, lv_coord_t bx, lv_coord_t by,
                        const lv_area_t *r) {
    if (e->row_at) {
        paint_glyph_runs(p, e, (lv_point_t){bx, by}, r);
        return;
    }
    int w = r->x2 - r->x1 + 1;
    const uint8_t *m = &e->bits[(r->y1 - by) * e->stride + (r->x1 - bx)];
    uint16_t *d = &cur->pixels[r->y1 * cur->w + r->x1];
    uint16_t c = p->color;
    uint32_t fg = spread(c);
    /* The opacity's test taken out of the rows. */
    if (p->opa >= LV_OPA_MAX)
        for (int y = r->y1; y <= r->y2; y++, d += cur->w, m += e->stride)
            mask_row(d, w, c, fg, m, LV_OPA_COVER);
    else
        for (int y = r->y1; y <= r->y2; y++, d += cur->w, m += e->stride)
            mask_row(d, w, c, fg, m, p->opa);
}

/* The glyph's 8-bit mask, unpacked the first time it is drawn. */
static glyph_entry_t *glyph_mask(const lv_font_glyph_dsc_t *g, uint32_t cp) {
    uint32_t h = (uint32_t)(((uintptr_t)g->resolved_font >> 4) * 31u + cp * 2654435761u);
    uint32_t set = (h % (GLYPH_CACHE_SIZE / GLYPH_CACHE_WAYS)) * GLYPH_CACHE_WAYS;
    glyph_entry_t *lru = &cur->glyphs[set];
    for (uint32_t i = 0; i < GLYPH_CACHE_WAYS; i++) {
        glyph_entry_t *e = &cur->glyphs[set + i];
        if (e->bits && e->font == g->resolved_font && e->letter == cp) {
            e->last_used = cur->frame;
            return e;
        }
        if (!e->bits || (lru->bits && e->last_used < lru->last_used))
            lru = e;
    }
    const uint8_t *bm = lv_font_get_glyph_bitmap(g->resolved_font, cp);
    if (!bm)
        return NULL;
    if (lru->ascii)
        *lru->ascii = NULL;
    free(lru->bits);
    free(lru->row_at);
    memset(lru, 0, sizeof(*lru));
    uint32_t stride = (g->box_w + 3u) & ~3u;
    lru->bits = malloc((size_t)stride * g->box_h);
    if (!lru->bits)
        return NULL;
    unpack_glyph(bm, g->box_w, g->box_h, g->bpp, lru->bits, stride);
    lru->stride = (int)stride;
    glyph_runs(lru, g->box_w, g->box_h);
    lru->font = g->resolved_font;
    lru->letter = cp;
    lru->last_used = cur->frame;
    return lru;
}

static void draw_glyph(lv_draw_ctx_t *ctx, const paint_t *p, const lv_font_t *font, uint32_t cp, uint32_t next,
                       lv_coord_t x, lv_coord_t baseline, lv_coord_t *adv) {
    lv_font_glyph_dsc_t g;
    if (!lv_font_get_glyph_dsc(font, &g, cp, next)) {
        *adv = 0;
        return;
    }
    *adv = (lv_coord_t)g.adv_w;
    if (g.box_w == 0 || g.box_h == 0 || g.box_w > GLYPH_MAX || g.box_h > GLYPH_MAX)
        return;
    lv_area_t box = {(lv_coord_t)(x + g.ofs_x), (lv_coord_t)(baseline - g.ofs_y - g.box_h), 0, 0};
    box.x2 = (lv_coord_t)(box.x1 + g.box_w - 1);
    box.y2 = (lv_coord_t)(box.y1 + g.box_h - 1);
    lv_area_t r;
    if (!_lv_area_intersect(&r, &box, &ctx->clip))
        return;
    if (g.is_placeholder) {
        const lv_area_t sides[4] = {{box.x1, box.y1, box.x2, box.y1},
                                    {box.x1, box.y2, box.x2, box.y2},
                                    {box.x1, box.y1, box.x1, box.y2},
                                    {box.x2, box.y1, box.x2, box.y2}};
        for (int i = 0; i < 4; i++)
            if (_lv_area_intersect(&r, &sides[i], &ctx->clip))
                paint_area(p, NULL, &r);
        return;
    }
    glyph_entry_t *e = glyph_mask(&g, cp);
    if (e)
        paint_glyph(p, e, box.x1, box.y1, &r);
}

/* A font's ASCII masks; a font new to the tables takes the oldest one. */
static ascii_masks_t *ascii_masks(const lv_font_t *font) {
    for (uint32_t i = 0; i < ASCII_MASKS_CNT; i++)
        if (cur->ascii[i].font == font)
            return &cur->ascii[i];
    ascii_masks_t *a = &cur->ascii[cur->ascii_next];
    cur->ascii_next = (cur->ascii_next + 1) % ASCII_MASKS_CNT;
    for (uint32_t k = 0; k < _LV_FONT_ASCII_CNT; k++)
        if (a->glyph[k])
            a->glyph[k]->ascii = NULL;
    memset(a, 0, sizeof(*a));
    a->font = font;
    return a;
}

/* An ASCII letter drawn from its font's table (placeholders aside). */
static void draw_ascii_glyph(const lv_area_t *clip, const paint_t *p, ascii_masks_t **masks,
                             const _lv_font_glyph_t *g, uint32_t cp, lv_coord_t x, lv_coord_t baseline) {
    if (g->box_w == 0 || g->box_h == 0 || g->box_w > GLYPH_MAX || g->box_h > GLYPH_MAX)
        return;
    lv_coord_t bx = (lv_coord_t)(x + g->ofs_x), by = (lv_coord_t)(baseline - g->ofs_y - g->box_h);
    lv_area_t r = {LV_MAX(bx, clip->x1), LV_MAX(by, clip->y1), LV_MIN((lv_coord_t)(bx + g->box_w - 1), clip->x2),
                   LV_MIN((lv_coord_t)(by + g->box_h - 1), clip->y2)};
    if (r.x1 > r.x2 || r.y1 > r.y2)
        return;
    if (!*masks || (*masks)->font != g->font)
        *masks = ascii_masks(g->font);
    glyph_entry_t **slot = &(*masks)->glyph[cp - _LV_FONT_ASCII_FIRST];
    glyph_entry_t *e = *slot;
    if (!e) {
        lv_font_glyph_dsc_t d = {g->font, g->adv, g->box_w, g->box_h, g->ofs_x, g->ofs_y, g->bpp, 0};
        e = glyph_mask(&d, cp);
        if (!e)
            return;
        if (e->ascii)
            *e->ascii = NULL;
        *slot = e;
        e->ascii = slot;
    }
    e->last_used = cur->frame;
    paint_glyph(p, e, bx, by, &r);
}

static int hex_digit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

/* The colour of a recolouring mark's "rrggbb"; anything else keeps the text's. */
static lv_color_t recolor_param(const char *p, uint32_t len, lv_color_t def) {
    if (len != 6)
        return def;
    uint32_t v = 0;
    for (int k = 0; k < 6; k++) {
        int h = hex_digit(p[k]);
        if (h < 0)
            return def;
        v = v << 4 | (uint32_t)h;
    }
    return lv_color_hex(v);
}

void lv_draw_label(lv_draw_ctx_t *ctx, const lv_draw_label_dsc_t *d, const lv_area_t *coords, const char *txt,
                   lv_coord_t max_w, lv_point_t ofs) {
    if (!txt || !d->font || d->opa <= LV_OPA_MIN)
        return;
    lv_area_t vis;
    if (!_lv_area_intersect(&vis, coords, &ctx->clip))
        return;
    lv_draw_ctx_t sub = *ctx;
    sub.clip = vis;
    const lv_font_t *font = d->font;
    lv_coord_t line_h = (lv_coord_t)(font->line_height + d->line_space);
    lv_coord_t box_w = lv_area_get_width(coords);
    paint_t p = solid_paint(d->color, d->opa);
    const _lv_font_table_t *table = _lv_font_table(font);
    ascii_masks_t *masks = NULL;
    lv_coord_t y = (lv_coord_t)(coords->y1 + ofs.y);
    uint32_t pos = 0;
    while (txt[pos]) {
        uint32_t len = _lv_txt_get_line_end(&txt[pos], font, d->letter_space, max_w, d->flag);
        if (y > vis.y2)
            break;
        if (y + line_h >= vis.y1) {
            lv_coord_t x = (lv_coord_t)(coords->x1 + ofs.x);
            if (d->align == LV_TEXT_ALIGN_CENTER || d->align == LV_TEXT_ALIGN_RIGHT) {
                lv_coord_t lw = _lv_txt_get_width(&txt[pos], len, font, d->letter_space, d->flag);
                x = (lv_coord_t)(x + (d->align == LV_TEXT_ALIGN_CENTER ? (box_w - lw) / 2 : box_w - lw));
            }
            lv_coord_t baseline = (lv_coord_t)(y + font->line_height - font->base_line);
            uint32_t i = pos, end = pos + len, par = 0;
            uint8_t cmd = LV_TXT_CMD_STATE_WAIT;
            while (i < end && txt[i]) {
                uint32_t at = i;
                uint32_t cp = _lv_txt_next(txt, &i);
                if (cp == '\n' || cp == '\r')
                    break;
                if (d->flag & LV_TEXT_FLAG_RECOLOR) {
                    uint8_t before = cmd;
                    if (_lv_txt_is_cmd(&cmd, cp)) {
                        if (before == LV_TXT_CMD_STATE_WAIT)
                            par = i;
                        else if (before == LV_TXT_CMD_STATE_PAR && cmd == LV_TXT_CMD_STATE_IN)
                            p.color = recolor_param(&txt[par], at - par, d->color).full;
                        else if (before == LV_TXT_CMD_STATE_IN)
                            p.color = d->color.full;
                        continue;
                    }
                }
                uint32_t j = i;
                uint32_t next = j < end && txt[j] ? _lv_txt_next(txt, &j) : 0;
                lv_coord_t adv = 0;
                if (x > vis.x2)
                    break;
                const _lv_font_glyph_t *g = table && _lv_font_ascii(cp) ? _lv_font_table_glyph(table, cp) : NULL;
                if (g && !g->placeholder) {
                    adv = (lv_coord_t)_lv_font_table_adv(table, g, cp, next);
                    if (g->font)
                        draw_ascii_glyph(&sub.clip, &p, &masks, g, cp, x, baseline);
                } else {
                    draw_glyph(&sub, &p, font, cp, next, x, baseline, &adv);
                }
                x = (lv_coord_t)(x + adv + d->letter_space);
            }
        }
        y = (lv_coord_t)(y + line_h);
        pos += len;
        /* Like LVGL, a colour does not go on past its line. */
        p.color = d->color.full;
    }
}

/* An image descriptor's pixels in RGB565 with their alpha, recoloured;
 * false when its data is short. */
static bool convert_img(const lv_img_dsc_t *src, lv_color_t recolor, lv_opa_t recolor_opa, uint16_t *px,
                        uint8_t *alpha) {
    uint32_t w = src->header.w, h = src->header.h, n = w * h;
    const uint8_t *p = src->data;
    uint8_t cf = src->header.cf;
    uint32_t need = cf == LV_IMG_CF_TRUE_COLOR_ALPHA ? n * 3 : cf == LV_IMG_CF_ALPHA_8BIT ? n : n * 2;
    if (!p || src->data_size < need)
        return false;
    for (uint32_t i = 0; i < n; i++) {
        lv_color_t c;
        lv_opa_t a = LV_OPA_COVER;
        switch (cf) {
        case LV_IMG_CF_TRUE_COLOR_ALPHA:
            c.full = (uint16_t)(p[i * 3] | (p[i * 3 + 1] << 8));
            a = p[i * 3 + 2];
            break;
        case LV_IMG_CF_ALPHA_8BIT:
            c = recolor;
            a = p[i];
            break;
        case LV_IMG_CF_TRUE_COLOR_CHROMA_KEYED:
            c.full = (uint16_t)(p[i * 2] | (p[i * 2 + 1] << 8));
            if (c.full == 0x07E0)
                a = 0;
            break;
        default:
            c.full = (uint16_t)(p[i * 2] | (p[i * 2 + 1] << 8));
            break;
        }
        if (recolor_opa > LV_OPA_MIN && cf != LV_IMG_CF_ALPHA_8BIT)
            c = lv_color_mix(recolor, c, recolor_opa);
        px[i] = c.full;
        alpha[i] = a;
    }
    return true;
}

/* Drops the alpha of an image whose pixels are all opaque. */
static void drop_opaque_alpha(img_entry_t *e) {
    size_t n = (size_t)e->w * (size_t)e->h;
    for (size_t i = 0; i < n; i++)
        if (e->alpha[i] != 255)
            return;
    free(e->alpha);
    e->alpha = NULL;
}

static img_entry_t *cache_slot(void) {
    img_entry_t *lru = &cur->imgs[0];
    for (int i = 0; i < IMG_CACHE_SIZE; i++) {
        img_entry_t *e = &cur->imgs[i];
        if (!e->px)
            return e;
        if (e->last_used < lru->last_used)
            lru = e;
    }
    free(lru->px);
    free(lru->alpha);
    memset(lru, 0, sizeof(*lru));
    return lru;
}

static img_entry_t *cache_find(const lv_img_dsc_t *src, const lv_draw_img_dsc_t *d, bool plain) {
    for (int i = 0; i < IMG_CACHE_SIZE; i++) {
        img_entry_t *e = &cur->imgs[i];
        if (!e->px || e->src != src || e->recolor.full != d->recolor.full || e->recolor_opa != d->recolor_opa)
            continue;
        if (plain ? (e->zoom == LV_IMG_ZOOM_NONE && e->angle == 0)
                  : (e->zoom == d->zoom && e->angle == d->angle && e->pivot.x == d->pivot.x &&
                     e->pivot.y == d->pivot.y && e->antialias == d->antialias)) {
            e->last_used = cur->frame;
            return e;
        }
    }
    return NULL;
}

static img_entry_t *plain_image(const lv_img_dsc_t *src, const lv_draw_img_dsc_t *d) {
    img_entry_t *e = cache_find(src, d, true);
    if (e)
        return e;
    size_t n = (size_t)src->header.w * src->header.h;
    uint16_t *px = malloc(n * 2);
    uint8_t *alpha = malloc(n);
    if (!px || !alpha || !convert_img(src, d->recolor, d->recolor_opa, px, alpha)) {
        free(px);
        free(alpha);
        return NULL;
    }
    e = cache_slot();
    e->px = px;
    e->alpha = alpha;
    e->w = (int)src->header.w;
    e->h = (int)src->header.h;
    drop_opaque_alpha(e);
    e->src = src;
    e->zoom = LV_IMG_ZOOM_NONE;
    e->angle = 0;
    e->recolor = d->recolor;
    e->recolor_opa = d->recolor_opa;
    e->last_used = cur->frame;
    return e;
}

static inline uint32_t argb_premul(uint16_t c565, lv_opa_t opa) {
    lv_color_t c;
    c.full = c565;
    uint32_t v = lv_color_to32(c);
    uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    r = (r * opa + 127) / 255;
    g = (g * opa + 127) / 255;
    b = (b * opa + 127) / 255;
    return ((uint32_t)opa << 24) | (r << 16) | (g << 8) | b;
}

/* A premultiplied 32-bit pixel back to RGB565 and its alpha. */
static inline uint16_t unpremul565(uint32_t p) {
    uint32_t a = p >> 24;
    if (a == 0)
        return 0;
    uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (a < 255) {
        r = LV_MIN(255u, (r * 255 + a / 2) / a);
        g = LV_MIN(255u, (g * 255 + a / 2) / a);
        b = LV_MIN(255u, (b * 255 + a / 2) / a);
    }
    return (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

/* Zoomed and rotated by pixman once, kept until the source, zoom, angle or
 * pivot changes. */
static img_entry_t *transformed_image(const lv_img_dsc_t *src, const lv_draw_img_dsc_t *d) {
    img_entry_t *e = cache_find(src, d, false);
    if (e)
        return e;
    img_entry_t *base = plain_image(src, d);
    if (!base)
        return NULL;
    double s = d->zoom / 256.0, a = d->angle * M_PI / 1800.0;
    double c = cos(a) * s, sn = sin(a) * s;
    double px = d->pivot.x, py = d->pivot.y;
    /* Forward map about the pivot: p' = pivot + R*S*(p - pivot). */
    double xs[4] = {0, src->header.w, 0, src->header.w}, ys[4] = {0, 0, src->header.h, src->header.h};
    double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
    for (int i = 0; i < 4; i++) {
        double dx = xs[i] - px, dy = ys[i] - py;
        double X = px + c * dx - sn * dy, Y = py + sn * dx + c * dy;
        minx = fmin(minx, X), maxx = fmax(maxx, X), miny = fmin(miny, Y), maxy = fmax(maxy, Y);
    }
    int bx = (int)floor(minx), by = (int)floor(miny);
    int bw = (int)ceil(maxx) - bx, bh = (int)ceil(maxy) - by;
    if (bw <= 0 || bh <= 0 || bw > 4096 || bh > 4096)
        return NULL;
    size_t sn_px = (size_t)base->w * (size_t)base->h, n = (size_t)bw * (size_t)bh;
    uint32_t *sbits = malloc(sn_px * 4);
    uint32_t *bits = calloc(n, 4);
    uint16_t *out_px = malloc(n * 2);
    uint8_t *out_a = malloc(n);
    pixman_image_t *simg =
        sbits ? pixman_image_create_bits(PIXMAN_a8r8g8b8, base->w, base->h, sbits, base->w * 4) : NULL;
    pixman_image_t *img = bits ? pixman_image_create_bits(PIXMAN_a8r8g8b8, bw, bh, bits, bw * 4) : NULL;
    bool ok = simg && img && out_px && out_a;
    if (ok) {
        for (size_t i = 0; i < sn_px; i++)
            sbits[i] = argb_premul(base->px[i], base->alpha ? base->alpha[i] : LV_OPA_COVER);
        /* Inverse map from the box's pixels to the source's. */
        struct pixman_f_transform ft;
        double det = c * c + sn * sn;
        double ic = c / det, is = -sn / det;
        ft.m[0][0] = ic, ft.m[0][1] = -is, ft.m[0][2] = px + ic * (bx - px) - is * (by - py);
        ft.m[1][0] = is, ft.m[1][1] = ic, ft.m[1][2] = py + is * (bx - px) + ic * (by - py);
        ft.m[2][0] = 0, ft.m[2][1] = 0, ft.m[2][2] = 1;
        pixman_transform_t t;
        pixman_transform_from_pixman_f_transform(&t, &ft);
        pixman_image_set_transform(simg, &t);
        pixman_image_set_filter(simg, d->antialias ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, NULL, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, simg, NULL, img, 0, 0, 0, 0, 0, 0, bw, bh);
        for (size_t i = 0; i < n; i++) {
            out_px[i] = unpremul565(bits[i]);
            out_a[i] = (uint8_t)(bits[i] >> 24);
        }
    }
    if (simg)
        pixman_image_unref(simg);
    if (img)
        pixman_image_unref(img);
    free(sbits);
    free(bits);
    if (!ok) {
        free(out_px);
        free(out_a);
        return NULL;
    }
    e = cache_slot();
    e->px = out_px;
    e->alpha = out_a;
    e->w = bw;
    e->h = bh;
    drop_opaque_alpha(e);
    e->src = src;
    e->zoom = d->zoom;
    e->angle = d->angle;
    e->pivot = d->pivot;
    e->antialias = d->antialias;
    e->recolor = d->recolor;
    e->recolor_opa = d->recolor_opa;
    e->ofs_x = (lv_coord_t)bx;
    e->ofs_y = (lv_coord_t)by;
    e->last_used = cur->frame;
    return e;
}

void lv_draw_img(lv_draw_ctx_t *ctx, const lv_draw_img_dsc_t *d, const lv_area_t *coords,
                 const lv_img_dsc_t *src) {
    if (!src || d->opa <= LV_OPA_MIN || src->header.w == 0 || src->header.h == 0)
        return;
    bool plain = d->zoom == LV_IMG_ZOOM_NONE && d->angle == 0;
    img_entry_t *e = plain ? plain_image(src, d) : transformed_image(src, d);
    if (!e)
        return;
    lv_area_t a = {(lv_coord_t)(coords->x1 + e->ofs_x), (lv_coord_t)(coords->y1 + e->ofs_y), 0, 0};
    a.x2 = (lv_coord_t)(a.x1 + e->w - 1);
    a.y2 = (lv_coord_t)(a.y1 + e->h - 1);
    lv_area_t r;
    if (!_lv_area_intersect(&r, &a, &ctx->clip))
        return;
    lv_opa_t opa = d->opa >= LV_OPA_MAX ? LV_OPA_COVER : d->opa;
    int w = lv_area_get_width(&r);
    for (int y = r.y1; y <= r.y2; y++) {
        size_t at = (size_t)(y - a.y1) * (size_t)e->w + (size_t)(r.x1 - a.x1);
        span(&cur->pixels[y * cur->w + r.x1], w, 0, &e->px[at], e->alpha ? &e->alpha[at] : NULL, opa);
    }
}

static arc_entry_t *arc_ring(lv_coord_t radius, lv_coord_t width) {
    arc_entry_t *lru = &cur->arcs[0];
    for (int i = 0; i < ARC_CACHE_SIZE; i++) {
        arc_entry_t *a = &cur->arcs[i];
        if (a->cov && a->radius == radius && a->width == width) {
            a->last_used = cur->frame;
            return a;
        }
        if (!a->cov || (lru->cov && a->last_used < lru->last_used))
            lru = a;
    }
    arc_entry_free(lru);
    int size = 2 * radius + 2;
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, size);
    size_t n = (size_t)stride * (size_t)size;
    lru->cov = calloc(n, 1);
    lru->mask = calloc(n, 1);
    lru->angle = malloc(n * sizeof(uint16_t));
    lru->dist = malloc(n);
    lru->span = malloc(sizeof(int16_t) * 4 * (size_t)size);
    if (!lru->cov || !lru->mask || !lru->angle || !lru->dist || !lru->span) {
        arc_entry_free(lru);
        return NULL;
    }
    cairo_surface_t *cs = cairo_image_surface_create_for_data(lru->cov, CAIRO_FORMAT_A8, size, size, stride);
    cairo_t *cr = cairo_create(cs);
    cairo_arc(cr, radius + 0.5, radius + 0.5, radius - width / 2.0, 0, 2 * M_PI);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(cs);
    cairo_surface_destroy(cs);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double dx = x - radius, dy = y - radius; /* pixel centres from the ring's centre */
            double a = atan2(dy, dx) * 180.0 / M_PI;
            if (a < 0)
                a += 360;
            lru->angle[y * stride + x] = (uint16_t)((int)(a * 16 + 0.5) % 5760);
            lru->dist[y * stride + x] = (uint8_t)LV_MIN(255, (int)(sqrt(dx * dx + dy * dy) + 0.5));
        }
    for (int y = 0; y < size; y++) {
        const uint8_t *c = &lru->cov[y * stride];
        int first = size, last = -1, hole1 = size, hole2 = -1;
        for (int x = 0; x < size; x++)
            if (c[x]) {
                first = LV_MIN(first, x);
                last = x;
            }
        /* The hole: the empty run around the centre column, if any (none:
         * an empty run just past the last pixel). */
        hole1 = last + 1;
        hole2 = last;
        int mid = radius;
        if (first <= mid && mid <= last && !c[mid]) {
            hole1 = hole2 = mid;
            while (hole1 - 1 > first && !c[hole1 - 1])
                hole1--;
            while (hole2 + 1 < last && !c[hole2 + 1])
                hole2++;
        }
        int16_t *sp = &lru->span[4 * y];
        sp[0] = (int16_t)first, sp[1] = (int16_t)last, sp[2] = (int16_t)hole1, sp[3] = (int16_t)hole2;
    }
    lru->radius = radius;
    lru->width = width;
    lru->size = size;
    lru->last_used = cur->frame;
    return lru;
}

/* A round cap of diameter w centred at (cx, cy) in the mask's coordinates,
 * added to what the mask holds. */
static void arc_cap(arc_entry_t *e, int stride, const lv_area_t *rows, double cx, double cy, lv_coord_t w) {
    double rr = w / 2.0;
    int x1 = LV_MAX(rows->x1, (int)floor(cx - rr - 1)), x2 = LV_MIN(rows->x2, (int)ceil(cx + rr + 1));
    int y1 = LV_MAX(rows->y1, (int)floor(cy - rr - 1)), y2 = LV_MIN(rows->y2, (int)ceil(cy + rr + 1));
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            double c = rr + 0.5 - sqrt(dx * dx + dy * dy);
            if (c <= 0)
                continue;
            uint8_t v = c >= 1 ? 255 : (uint8_t)(c * 255);
            uint8_t *m = &e->mask[y * stride + x];
            if (v > *m)
                *m = v;
        }
}

/* The mask painted over the ring's pixels of each row of rows (in the ring's
 * box at box), skipping the hole; a row that a cap's box (caps, ncaps)
 * reaches is painted whole, since a cap may reach past the ring. */
static void arc_paint(const arc_entry_t *e, const uint8_t *mask, int stride, const paint_t *p,
                      const lv_area_t *box, const lv_area_t *rows, const lv_area_t *caps, int ncaps) {
    mask_t m = {mask, stride, {box->x1, box->y1}};
    for (int y = rows->y1; y <= rows->y2; y++) {
        const int16_t *sp = &e->span[4 * y];
        int run[2][2] = {{sp[0], LV_MIN(sp[1], sp[2] - 1)}, {LV_MAX(sp[0], sp[3] + 1), sp[1]}};
        int nrun = 2, lo = sp[0], hi = sp[1];
        for (int k = 0; k < ncaps; k++)
            if (y >= caps[k].y1 && y <= caps[k].y2) {
                lo = LV_MIN(lo, caps[k].x1);
                hi = LV_MAX(hi, caps[k].x2);
                nrun = 1;
            }
        if (nrun == 1) {
            run[0][0] = lo;
            run[0][1] = hi;
        }
        for (int i = 0; i < nrun; i++) {
            int x1 = LV_MAX(rows->x1, run[i][0]), x2 = LV_MIN(rows->x2, run[i][1]);
            if (x1 > x2)
                continue;
            lv_area_t a = {(lv_coord_t)(box->x1 + x1), (lv_coord_t)(box->y1 + y), (lv_coord_t)(box->x1 + x2),
                           (lv_coord_t)(box->y1 + y)};
            paint_area(p, &m, &a);
        }
    }
}

void lv_draw_arc(lv_draw_ctx_t *ctx, const lv_draw_arc_dsc_t *d, const lv_point_t *center, uint16_t radius,
                 uint16_t start_angle, uint16_t end_angle) {
    if (d->opa <= LV_OPA_MIN || d->width <= 0 || radius == 0 || start_angle == end_angle)
        return;
    lv_coord_t w = LV_MIN(d->width, (lv_coord_t)radius);
    lv_area_t box = {(lv_coord_t)(center->x - radius), (lv_coord_t)(center->y - radius), 0, 0};
    arc_entry_t *e = arc_ring((lv_coord_t)radius, w);
    if (!e)
        return;
    box.x2 = (lv_coord_t)(box.x1 + e->size - 1);
    box.y2 = (lv_coord_t)(box.y1 + e->size - 1);
    lv_area_t vis;
    if (!_lv_area_intersect(&vis, &box, &ctx->clip))
        return;
    paint_t p = solid_paint(d->color, d->opa);
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, e->size);
    bool whole = end_angle - start_angle >= 360;
    lv_area_t rows = {(lv_coord_t)(vis.x1 - box.x1), (lv_coord_t)(vis.y1 - box.y1),
                      (lv_coord_t)(vis.x2 - box.x1), (lv_coord_t)(vis.y2 - box.y1)};
    if (whole) {
        arc_paint(e, e->cov, stride, &p, &box, &rows, NULL, 0);
        return;
    }
    /* The part of the ring between the angles, its ends antialiased by
     * their distance in pixels along the ring. */
    int32_t a1 = (start_angle % 360) * 16, span = ((end_angle - start_angle) % 360 + 360) % 360 * 16;
    const double px_per_unit = M_PI / (180.0 * 16);
    /* Farther than a pixel from both edges at the inner radius: no need to
     * measure the distance. */
    int32_t far = (int32_t)ceil(1.0 / (px_per_unit * LV_MAX(1, radius - w))) + 1;
    for (int y = rows.y1; y <= rows.y2; y++) {
        const uint8_t *cov = &e->cov[y * stride];
        const uint16_t *ang = &e->angle[y * stride];
        const uint8_t *dist = &e->dist[y * stride];
        uint8_t *m = &e->mask[y * stride];
        const int16_t *sp = &e->span[4 * y];
        /* The ring's pixels of the row: left of the hole, then right of it. */
        for (int part = 0; part < 2; part++) {
            int from = part ? LV_MAX(sp[0], sp[3] + 1) : sp[0], to = part ? sp[1] : LV_MIN(sp[1], sp[2] - 1);
            for (int x = LV_MAX(rows.x1, from); x <= LV_MIN(rows.x2, to); x++) {
                if (!cov[x]) {
                    m[x] = 0;
                    continue;
                }
                int32_t rel = ang[x] - a1;
                if (rel < 0)
                    rel += 5760;
                /* Signed distances inside the start and the end edge, in 1/16 degree. */
                int32_t from_start = rel > (span + 5760) / 2 ? rel - 5760 : rel;
                int32_t to_end = span - rel;
                if (to_end < -(5760 - span) / 2)
                    to_end += 5760;
                int32_t inside = LV_MIN(from_start, to_end);
                if (inside >= far) {
                    m[x] = cov[x];
                    continue;
                }
                if (inside <= -far) {
                    m[x] = 0;
                    continue;
                }
                double px = inside * px_per_unit * dist[x] + 0.5;
                m[x] = px >= 1 ? cov[x] : px <= 0 ? 0 : (uint8_t)(cov[x] * px);
            }
        }
    }
    double rm = radius - w / 2.0;
    lv_area_t caps[2];
    if (d->rounded) {
        for (int k = 0; k < 2; k++) {
            double a = (k ? end_angle : start_angle) * M_PI / 180.0;
            double cx = radius + 0.5 + rm * cos(a), cy = radius + 0.5 + rm * sin(a);
            arc_cap(e, stride, &rows, cx, cy, w);
            lv_area_set(&caps[k], (lv_coord_t)LV_MAX(0, (int)floor(cx - w / 2.0 - 1)),
                        (lv_coord_t)LV_MAX(0, (int)floor(cy - w / 2.0 - 1)),
                        (lv_coord_t)LV_MIN(e->size - 1, (int)ceil(cx + w / 2.0 + 1)),
                        (lv_coord_t)LV_MIN(e->size - 1, (int)ceil(cy + w / 2.0 + 1)));
        }
    }
    arc_paint(e, e->mask, stride, &p, &box, &rows, caps, d->rounded ? 2 : 0);
    /* Caps may reach off the ring, where the mask must stay empty. */
    if (d->rounded)
        for (int k = 0; k < 2; k++)
            for (int y = caps[k].y1; y <= caps[k].y2; y++)
                for (int x = caps[k].x1; x <= caps[k].x2; x++)
                    if (!e->cov[y * stride + x])
                        e->mask[y * stride + x] = 0;
}

/* Objects that draw outside their box (transformed images, outlines). */
static lv_coord_t ext_draw(lv_obj_t *obj) {
    lv_coord_t ext =
        (lv_coord_t)(lv_obj_get_style_outline_width(obj, 0) + lv_obj_get_style_outline_pad(obj, 0));
    lv_coord_t sw = lv_obj_get_style_shadow_width(obj, 0);
    if (sw > 0) {
        lv_coord_t ofs = (lv_coord_t)LV_MAX(LV_ABS(lv_obj_get_style_shadow_ofs_x(obj, 0)),
                                            LV_ABS(lv_obj_get_style_shadow_ofs_y(obj, 0)));
        ext = (lv_coord_t)LV_MAX(ext, sw / 2 + 1 + lv_obj_get_style_shadow_spread(obj, 0) + ofs);
    }
    if (lv_obj_has_class(obj, &lv_img_class)) {
        lv_img_t *img = (lv_img_t *)obj;
        if (img->zoom != LV_IMG_ZOOM_NONE || img->angle != 0)
            ext = (lv_coord_t)LV_MAX(ext, LV_MAX(img->w, img->h) * LV_MAX(img->zoom, 256) / 256 + 2);
    }
    return ext;
}

void _lv_obj_draw_tree(lv_draw_ctx_t *ctx, lv_obj_t *obj) {
    if (obj->flags & LV_OBJ_FLAG_HIDDEN)
        return;
    /* What it painted last covers what it paints now (invalidation relies on
     * that): most objects of a frame drawn in part are rejected here without
     * working out their extent. */
    const lv_area_t *p = &obj->painted;
    if (p->x2 >= p->x1 && !(obj->flags & LV_OBJ_FLAG_OVERFLOW_VISIBLE) &&
        (p->x1 > ctx->clip.x2 || p->x2 < ctx->clip.x1 || p->y1 > ctx->clip.y2 || p->y2 < ctx->clip.y1))
        return;
    lv_coord_t ext = ext_draw(obj);
    lv_area_t area = {(lv_coord_t)(obj->coords.x1 - ext), (lv_coord_t)(obj->coords.y1 - ext),
                      (lv_coord_t)(obj->coords.x2 + ext), (lv_coord_t)(obj->coords.y2 + ext)};
    lv_area_t vis;
    bool overflow = obj->flags & LV_OBJ_FLAG_OVERFLOW_VISIBLE;
    if (!_lv_area_intersect(&vis, &area, &ctx->clip) && !overflow)
        return;
    if (lv_obj_get_style_opa(obj, 0) <= LV_OPA_MIN)
        return;
    lv_event_send(obj, LV_EVENT_DRAW_MAIN, ctx);
    if (obj->child_cnt) {
        lv_area_t saved = ctx->clip;
        if (overflow || _lv_area_intersect(&ctx->clip, &saved, &obj->coords)) {
            for (uint32_t i = 0; i < obj->child_cnt; i++)
                _lv_obj_draw_tree(ctx, obj->children[i]);
        }
        ctx->clip = saved;
    }
    lv_event_send(obj, LV_EVENT_DRAW_POST, ctx);
}

void _lv_obj_get_paint_area(const lv_obj_t *obj, lv_area_t *area) {
    /* One pixel more for antialiased edges (arcs) that reach past the box. */
    lv_coord_t ext = (lv_coord_t)(ext_draw((lv_obj_t *)obj) + 1);
    lv_area_set(area, (lv_coord_t)(obj->coords.x1 - ext), (lv_coord_t)(obj->coords.y1 - ext),
                (lv_coord_t)(obj->coords.x2 + ext), (lv_coord_t)(obj->coords.y2 + ext));
}

static bool screen_covers(const lv_disp_t *disp);

static void draw_area(lv_disp_t *disp, render_t *r, const lv_area_t *area) {
    lv_draw_ctx_t ctx;
    ctx.dst = r->pixels;
    ctx.clip = *area;
    if (!screen_covers(disp))
        fill_rect(&ctx, &ctx.clip, disp->bg_color, LV_OPA_COVER);
    if (disp->act_scr)
        _lv_obj_draw_tree(&ctx, disp->act_scr);
    if (disp->top_layer)
        _lv_obj_draw_tree(&ctx, disp->top_layer);
    if (disp->sys_layer)
        _lv_obj_draw_tree(&ctx, disp->sys_layer);
}

static void add_stale(render_t *r, int b, const lv_area_t *a) {
    if (r->stale[b].full)
        return;
    if (r->stale[b].cnt == LV_INV_BUF_SIZE) {
        r->stale[b].full = true;
        return;
    }
    r->stale[b].areas[r->stale[b].cnt++] = *a;
}

/* The buffer brought up to date with the working surface in an area. */
static void copy_out(render_t *r, uint16_t *out, const lv_area_t *a) {
    size_t bytes = (size_t)lv_area_get_width(a) * 2;
    for (int y = a->y1; y <= a->y2; y++)
        memcpy(&out[y * r->w + a->x1], &r->pixels[y * r->w + a->x1], bytes);
}

/* Whether the active screen's own background covers everything under it. */
static bool screen_covers(const lv_disp_t *disp) {
    const lv_obj_t *s = disp->act_scr;
    return s && !(s->flags & LV_OBJ_FLAG_HIDDEN) && lv_obj_get_style_bg_opa(s, 0) >= LV_OPA_MAX &&
           lv_obj_get_style_opa(s, 0) >= LV_OPA_MAX && lv_obj_get_style_radius(s, 0) == 0 &&
           s->coords.x1 <= 0 && s->coords.y1 <= 0 && s->coords.x2 >= cur->w - 1 && s->coords.y2 >= cur->h - 1;
}

void _lv_render_frame(lv_disp_t *disp, lv_color_t *out, const lv_area_t *areas, uint32_t area_cnt) {
    render_t *r = disp->render;
    cur = r;
    r->frame++;
    lv_area_t whole = {0, 0, (lv_coord_t)(r->w - 1), (lv_coord_t)(r->h - 1)};
    bool full = areas == NULL || area_cnt == 0;
    if (full) {
        draw_area(disp, r, &whole);
    } else {
        for (uint32_t i = 0; i < area_cnt; i++)
            draw_area(disp, r, &areas[i]);
    }
    int b = disp->driver->draw_buf->buf2 && (void *)out == disp->driver->draw_buf->buf2 ? 1 : 0;
    uint16_t *o = (uint16_t *)out;
    /* This buffer gets what changed now and what it missed while the other
     * one was drawn; the other one will need what changed now. */
    if (full || r->stale[b].full) {
        copy_out(r, o, &whole);
    } else {
        for (uint32_t i = 0; i < r->stale[b].cnt; i++) {
            /* What is copied below anyway is not copied twice. */
            const lv_area_t *s = &r->stale[b].areas[i];
            bool inside = false;
            for (uint32_t k = 0; k < area_cnt && !inside; k++)
                inside = s->x1 >= areas[k].x1 && s->y1 >= areas[k].y1 && s->x2 <= areas[k].x2 &&
                         s->y2 <= areas[k].y2;
            if (!inside)
                copy_out(r, o, s);
        }
        for (uint32_t i = 0; i < area_cnt; i++)
            copy_out(r, o, &areas[i]);
    }
    r->stale[b].cnt = 0;
    r->stale[b].full = false;
    if (full)
        r->stale[!b].full = true;
    else
        for (uint32_t i = 0; i < area_cnt; i++)
            add_stale(r, !b, &areas[i]);
    cur = NULL;
}
