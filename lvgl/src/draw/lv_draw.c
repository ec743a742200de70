/* The renderer: pixman and cairo over a 32-bit working surface, converted
 * to RGB565 once per frame. Glyph masks, solid fills and images are
 * composited with pixman through images made once, so a frame allocates
 * nothing; transformed images and gradients are cached. */
#include "../core/lv_private.h"
#include "../widgets/lv_widgets.h"

#include <cairo.h>
#include <math.h>
#include <pixman.h>
#include <stdlib.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#define GLYPH_MAX 256
#define IMG_CACHE_SIZE 32
#define GRAD_CACHE_SIZE 16

typedef struct {
    const lv_img_dsc_t *src;
    uint16_t zoom;
    int16_t angle;
    lv_point_t pivot;
    lv_color_t recolor;
    lv_opa_t recolor_opa;
    bool antialias;
    pixman_image_t *img;
    uint32_t *bits;
    lv_coord_t ofs_x; /* drawn at the object's corner plus this */
    lv_coord_t ofs_y;
    uint32_t last_used;
} img_entry_t;

typedef struct {
    lv_color_t c1, c2;
    uint8_t dir, stop1, stop2, opa;
    lv_coord_t len;
    pixman_image_t *strip; /* len x 1 or 1 x len, repeated across */
    uint32_t *bits;
    uint32_t last_used;
} grad_entry_t;

/* Antialiased corner shapes, drawn once by cairo: a disc (inner 0) or a
 * ring, 2r x 2r; a rounded box takes its corners from the quadrants. */
typedef struct {
    lv_coord_t r, inner;
    pixman_image_t *img;
    uint8_t *bits;
    uint32_t last_used;
} mask_entry_t;

#define MASK_CACHE_SIZE 24

/* Blurred shadow shapes, made once per size, radius and blur. */
typedef struct {
    lv_coord_t w, h, r, blur;
    pixman_image_t *img;
    uint8_t *bits;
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
    pixman_image_t *cov_img, *mask_img;
    uint32_t last_used;
} arc_entry_t;

#define ARC_CACHE_SIZE 8

/* Glyphs unpacked to 8-bit masks once, kept by font and letter. */
typedef struct {
    const lv_font_t *font;
    uint32_t letter;
    pixman_image_t *img;
    uint8_t *bits;
    uint32_t last_used;
} glyph_entry_t;

#define GLYPH_CACHE_SIZE 512
#define GLYPH_CACHE_WAYS 8

typedef struct {
    uint32_t *pixels;
    int w, h;
    mask_entry_t masks[MASK_CACHE_SIZE];
    pixman_image_t *dst;
    cairo_surface_t *cs;
    cairo_t *cr;
    uint32_t solid_bits[1];
    pixman_image_t *solid;
    uint32_t opa_bits[1];
    pixman_image_t *opa_mask;
    img_entry_t imgs[IMG_CACHE_SIZE];
    grad_entry_t grads[GRAD_CACHE_SIZE];
    shadow_entry_t shadows[SHADOW_CACHE_SIZE];
    arc_entry_t arcs[ARC_CACHE_SIZE];
    glyph_entry_t glyphs[GLYPH_CACHE_SIZE];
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
    if (a->cov_img)
        pixman_image_unref(a->cov_img);
    if (a->mask_img)
        pixman_image_unref(a->mask_img);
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
    /* RGB565 rows must be whole 32-bit words for pixman. */
    if ((r->w * 2) % 4 != 0) {
        free(r);
        return false;
    }
    r->pixels = calloc((size_t)r->w * (size_t)r->h, 4);
    if (!r->pixels)
        goto fail;
    r->dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, r->w, r->h, r->pixels, r->w * 4);
    r->cs = cairo_image_surface_create_for_data((unsigned char *)r->pixels, CAIRO_FORMAT_ARGB32, r->w, r->h,
                                                r->w * 4);
    r->cr = cairo_create(r->cs);
    r->solid = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, r->solid_bits, 4);
    r->opa_mask = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1, 1, r->opa_bits, 4);
    if (!r->dst || cairo_status(r->cr) != CAIRO_STATUS_SUCCESS || !disp->driver->draw_buf->buf1 ||
        !r->solid || !r->opa_mask)
        goto fail;
    pixman_image_set_repeat(r->solid, PIXMAN_REPEAT_NORMAL);
    pixman_image_set_repeat(r->opa_mask, PIXMAN_REPEAT_NORMAL);
    cairo_set_antialias(r->cr, CAIRO_ANTIALIAS_GOOD);
    r->stale[0].full = r->stale[1].full = true;
    disp->render = r;
    return true;
fail:
    disp->render = r;
    _lv_render_deinit(disp);
    return false;
}

void _lv_render_deinit(lv_disp_t *disp) {
    render_t *r = disp->render;
    if (!r)
        return;
    for (int i = 0; i < IMG_CACHE_SIZE; i++) {
        if (r->imgs[i].img)
            pixman_image_unref(r->imgs[i].img);
        free(r->imgs[i].bits);
    }
    for (int i = 0; i < MASK_CACHE_SIZE; i++) {
        if (r->masks[i].img)
            pixman_image_unref(r->masks[i].img);
        free(r->masks[i].bits);
    }
    for (int i = 0; i < GRAD_CACHE_SIZE; i++) {
        if (r->grads[i].strip)
            pixman_image_unref(r->grads[i].strip);
        free(r->grads[i].bits);
    }
    for (int i = 0; i < SHADOW_CACHE_SIZE; i++) {
        if (r->shadows[i].img)
            pixman_image_unref(r->shadows[i].img);
        free(r->shadows[i].bits);
    }
    for (int i = 0; i < ARC_CACHE_SIZE; i++)
        arc_entry_free(&r->arcs[i]);
    for (int i = 0; i < GLYPH_CACHE_SIZE; i++) {
        if (r->glyphs[i].img)
            pixman_image_unref(r->glyphs[i].img);
        free(r->glyphs[i].bits);
    }
    if (r->cr)
        cairo_destroy(r->cr);
    if (r->cs)
        cairo_surface_destroy(r->cs);
    pixman_image_t *imgs[] = {r->dst, r->solid, r->opa_mask};
    for (size_t i = 0; i < sizeof(imgs) / sizeof(imgs[0]); i++)
        if (imgs[i])
            pixman_image_unref(imgs[i]);
    free(r->pixels);
    free(r);
    disp->render = NULL;
}

static inline uint32_t argb_premul(lv_color_t c, lv_opa_t opa) {
    uint32_t v = lv_color_to32(c);
    uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    r = (r * opa + 127) / 255;
    g = (g * opa + 127) / 255;
    b = (b * opa + 127) / 255;
    return ((uint32_t)opa << 24) | (r << 16) | (g << 8) | b;
}

/* Whether SIMD is to be used: PIXMAN_DISABLE="sse2 ..." turns pixman's off
 * to show what a CPU without it costs, and it turns ours off too, so that
 * the figure stays true. Without SIMD, blends are done by our own loops,
 * cheaper than pixman's generic paths; with it, pixman's are cheaper. */
static bool simd_on(void) {
    static int on = -1;
    if (on < 0) {
#ifdef __SSE2__
        const char *off = getenv("PIXMAN_DISABLE");
        on = !(off && strstr(off, "sse2"));
#else
        on = 0;
#endif
    }
    return on;
}

/* A premultiplied colour over a row, two channels at a time, rounded as
 * pixman rounds: its generic path, all a CPU without SIMD gets for a solid
 * OVER without a mask, costs several times more. */
static void blend_row(uint32_t *d, int n, uint32_t s) {
    uint32_t ia = 255 - (s >> 24);
    for (int x = 0; x < n; x++) {
        uint32_t p = d[x];
        uint32_t rb = (p & 0x00FF00FFu) * ia + 0x00800080u;
        uint32_t ag = ((p >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
        rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
        d[x] = s + (rb | ag);
    }
}

/* An area of the working surface set to one colour or covered with it. */
static void solid_area(const lv_area_t *r, uint32_t v) {
    int w = lv_area_get_width(r);
    uint32_t *first = &cur->pixels[r->y1 * cur->w + r->x1];
    if ((v >> 24) == 0xFF) {
        /* One row by hand, the others copied from it. */
        for (int x = 0; x < w; x++)
            first[x] = v;
        for (int y = r->y1 + 1; y <= r->y2; y++)
            memcpy(&cur->pixels[y * cur->w + r->x1], first, (size_t)w * 4);
        return;
    }
    if (simd_on()) {
        cur->solid_bits[0] = v;
        pixman_image_composite32(PIXMAN_OP_OVER, cur->solid, NULL, cur->dst, 0, 0, 0, 0, r->x1, r->y1, w,
                                 lv_area_get_height(r));
        return;
    }
    for (int y = r->y1; y <= r->y2; y++)
        blend_row(&cur->pixels[y * cur->w + r->x1], w, v);
}

static void fill_rect(lv_draw_ctx_t *ctx, const lv_area_t *a, lv_color_t c, lv_opa_t opa) {
    lv_area_t r;
    if (!_lv_area_intersect(&r, a, &ctx->clip) || opa <= LV_OPA_MIN)
        return;
    solid_area(&r, argb_premul(c, opa >= LV_OPA_MAX ? LV_OPA_COVER : opa));
}

/* An opaque gradient strip copied onto the area without pixman's repeat;
 * false when the strip does not span it. */
static bool copy_strip(pixman_image_t *strip, lv_point_t so, const lv_area_t *r) {
    const uint32_t *bits = pixman_image_get_data(strip);
    int sw = pixman_image_get_width(strip), sh = pixman_image_get_height(strip);
    if (!bits || (bits[0] >> 24) != 0xFF)
        return false;
    int w = lv_area_get_width(r);
    if (sh == 1) {
        int ofs = r->x1 - so.x;
        if (ofs < 0 || ofs + w > sw)
            return false;
        for (int y = r->y1; y <= r->y2; y++)
            memcpy(&cur->pixels[y * cur->w + r->x1], &bits[ofs], (size_t)w * 4);
        return true;
    }
    if (sw == 1) {
        if (r->y1 - so.y < 0 || r->y2 - so.y >= sh)
            return false;
        for (int y = r->y1; y <= r->y2; y++) {
            lv_area_t row = {r->x1, (lv_coord_t)y, r->x2, (lv_coord_t)y};
            solid_area(&row, bits[y - so.y]);
        }
        return true;
    }
    return false;
}

static pixman_image_t *corner_mask(lv_coord_t r, lv_coord_t inner) {
    mask_entry_t *lru = &cur->masks[0];
    for (int i = 0; i < MASK_CACHE_SIZE; i++) {
        mask_entry_t *m = &cur->masks[i];
        if (m->img && m->r == r && m->inner == inner) {
            m->last_used = cur->frame;
            return m->img;
        }
        if (!m->img || (lru->img && m->last_used < lru->last_used))
            lru = m;
    }
    if (lru->img)
        pixman_image_unref(lru->img);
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
    lru->img = pixman_image_create_bits(PIXMAN_a8, d, d, (uint32_t *)lru->bits, stride);
    if (!lru->img) {
        free(lru->bits);
        lru->bits = NULL;
        return NULL;
    }
    lru->r = r;
    lru->inner = inner;
    lru->last_used = cur->frame;
    return lru->img;
}

/* One piece of a box: src (its pixel (0,0) at src_o) through an optional
 * mask (its (0,0) at mask_o) onto the area, inside the clip. */
static void piece(lv_draw_ctx_t *ctx, pixman_image_t *src, lv_point_t src_o, pixman_image_t *mask,
                  lv_point_t mask_o, lv_coord_t x1, lv_coord_t y1, lv_coord_t x2, lv_coord_t y2) {
    lv_area_t a = {x1, y1, x2, y2}, r;
    if (x2 < x1 || y2 < y1 || !_lv_area_intersect(&r, &a, &ctx->clip))
        return;
    if (!mask && src == cur->solid) {
        solid_area(&r, cur->solid_bits[0]);
        return;
    }
    if (!mask && copy_strip(src, src_o, &r))
        return;
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, ctx->dst, r.x1 - src_o.x, r.y1 - src_o.y,
                             r.x1 - mask_o.x, r.y1 - mask_o.y, r.x1, r.y1, lv_area_get_width(&r),
                             lv_area_get_height(&r));
}

/* A rounded box filled from src: bands straight, corners through the disc. */
static void rounded_fill(lv_draw_ctx_t *ctx, pixman_image_t *src, lv_point_t so, const lv_area_t *c,
                         lv_coord_t r) {
    pixman_image_t *m = corner_mask(r, 0);
    if (!m)
        return;
    lv_coord_t x1 = c->x1, y1 = c->y1, x2 = c->x2, y2 = c->y2;
    lv_point_t none = {0, 0};
    piece(ctx, src, so, NULL, none, x1, (lv_coord_t)(y1 + r), x2, (lv_coord_t)(y2 - r));
    piece(ctx, src, so, NULL, none, (lv_coord_t)(x1 + r), y1, (lv_coord_t)(x2 - r), (lv_coord_t)(y1 + r - 1));
    piece(ctx, src, so, NULL, none, (lv_coord_t)(x1 + r), (lv_coord_t)(y2 - r + 1), (lv_coord_t)(x2 - r), y2);
    lv_point_t tl = {x1, y1}, tr = {(lv_coord_t)(x2 - 2 * r + 1), y1},
               bl = {x1, (lv_coord_t)(y2 - 2 * r + 1)},
               br = {(lv_coord_t)(x2 - 2 * r + 1), (lv_coord_t)(y2 - 2 * r + 1)};
    piece(ctx, src, so, m, tl, x1, y1, (lv_coord_t)(x1 + r - 1), (lv_coord_t)(y1 + r - 1));
    piece(ctx, src, so, m, tr, (lv_coord_t)(x2 - r + 1), y1, x2, (lv_coord_t)(y1 + r - 1));
    piece(ctx, src, so, m, bl, x1, (lv_coord_t)(y2 - r + 1), (lv_coord_t)(x1 + r - 1), y2);
    piece(ctx, src, so, m, br, (lv_coord_t)(x2 - r + 1), (lv_coord_t)(y2 - r + 1), x2, y2);
}

/* A rounded frame of width bw: straight sides, corners through the ring. */
static void rounded_ring(lv_draw_ctx_t *ctx, pixman_image_t *src, const lv_area_t *c, lv_coord_t r,
                         lv_coord_t bw) {
    pixman_image_t *m = corner_mask(r, (lv_coord_t)LV_MAX(0, r - bw));
    if (!m)
        return;
    lv_coord_t x1 = c->x1, y1 = c->y1, x2 = c->x2, y2 = c->y2;
    lv_point_t none = {0, 0};
    piece(ctx, src, none, NULL, none, (lv_coord_t)(x1 + r), y1, (lv_coord_t)(x2 - r),
          (lv_coord_t)(y1 + bw - 1));
    piece(ctx, src, none, NULL, none, (lv_coord_t)(x1 + r), (lv_coord_t)(y2 - bw + 1), (lv_coord_t)(x2 - r),
          y2);
    piece(ctx, src, none, NULL, none, x1, (lv_coord_t)(y1 + r), (lv_coord_t)(x1 + bw - 1),
          (lv_coord_t)(y2 - r));
    piece(ctx, src, none, NULL, none, (lv_coord_t)(x2 - bw + 1), (lv_coord_t)(y1 + r), x2,
          (lv_coord_t)(y2 - r));
    lv_point_t tl = {x1, y1}, tr = {(lv_coord_t)(x2 - 2 * r + 1), y1},
               bl = {x1, (lv_coord_t)(y2 - 2 * r + 1)},
               br = {(lv_coord_t)(x2 - 2 * r + 1), (lv_coord_t)(y2 - 2 * r + 1)};
    piece(ctx, src, none, m, tl, x1, y1, (lv_coord_t)(x1 + r - 1), (lv_coord_t)(y1 + r - 1));
    piece(ctx, src, none, m, tr, (lv_coord_t)(x2 - r + 1), y1, x2, (lv_coord_t)(y1 + r - 1));
    piece(ctx, src, none, m, bl, x1, (lv_coord_t)(y2 - r + 1), (lv_coord_t)(x1 + r - 1), y2);
    piece(ctx, src, none, m, br, (lv_coord_t)(x2 - r + 1), (lv_coord_t)(y2 - r + 1), x2, y2);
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
        if (s->img && s->w == w && s->h == h && s->r == r && s->blur == blur) {
            s->last_used = cur->frame;
            return s;
        }
        if (!s->img || (lru->img && s->last_used < lru->last_used))
            lru = s;
    }
    if (lru->img)
        pixman_image_unref(lru->img);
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
    lru->img = pixman_image_create_bits(PIXMAN_a8, mw, mh, (uint32_t *)lru->bits, stride);
    if (!lru->img) {
        free(lru->bits);
        lru->bits = NULL;
        return NULL;
    }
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
    cur->solid_bits[0] = argb_premul(d->shadow_color, d->shadow_opa);
    lv_point_t none = {0, 0}, mo = {all.x1, all.y1};
    /* Around the box: above, below, then the sides between. */
    piece(ctx, cur->solid, none, m->img, mo, all.x1, all.y1, all.x2, (lv_coord_t)(coords->y1 - 1));
    piece(ctx, cur->solid, none, m->img, mo, all.x1, (lv_coord_t)(coords->y2 + 1), all.x2, all.y2);
    lv_coord_t y1 = LV_MAX(all.y1, coords->y1), y2 = LV_MIN(all.y2, coords->y2);
    piece(ctx, cur->solid, none, m->img, mo, all.x1, y1, (lv_coord_t)(coords->x1 - 1), y2);
    piece(ctx, cur->solid, none, m->img, mo, (lv_coord_t)(coords->x2 + 1), y1, all.x2, y2);
}

static pixman_color_t pixman_color(lv_color_t c) {
    uint32_t v = lv_color_to32(c);
    pixman_color_t pc = {(uint16_t)(((v >> 16) & 0xFF) * 0x101), (uint16_t)(((v >> 8) & 0xFF) * 0x101),
                         (uint16_t)((v & 0xFF) * 0x101), 0xFFFF};
    return pc;
}

/* A gradient rendered once by pixman into a one-pixel strip, repeated across
 * the box when drawn; NULL when it cannot be made. */
static pixman_image_t *gradient_strip(const lv_draw_rect_dsc_t *d, lv_coord_t len) {
    bool ver = d->bg_grad_dir == LV_GRAD_DIR_VER;
    grad_entry_t *hit = NULL, *lru = &cur->grads[0];
    for (int i = 0; i < GRAD_CACHE_SIZE; i++) {
        grad_entry_t *g = &cur->grads[i];
        if (g->strip && g->c1.full == d->bg_color.full && g->c2.full == d->bg_grad_color.full &&
            g->dir == d->bg_grad_dir && g->stop1 == d->bg_main_stop && g->stop2 == d->bg_grad_stop &&
            g->len == len && g->opa == d->bg_opa) {
            hit = g;
            break;
        }
        if (!g->strip || (lru->strip && g->last_used < lru->last_used))
            lru = g;
    }
    if (!hit) {
        hit = lru;
        if (hit->strip)
            pixman_image_unref(hit->strip);
        free(hit->bits);
        memset(hit, 0, sizeof(*hit));
        int w = ver ? 1 : len, h = ver ? len : 1;
        hit->bits = malloc((size_t)len * 4);
        hit->strip = hit->bits ? pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, hit->bits, w * 4) : NULL;
        pixman_point_fixed_t p1 = {0, 0};
        pixman_point_fixed_t p2 = {ver ? 0 : pixman_int_to_fixed(len), ver ? pixman_int_to_fixed(len) : 0};
        pixman_gradient_stop_t stops[2] = {
            {pixman_double_to_fixed(d->bg_main_stop / 255.0), pixman_color(d->bg_color)},
            {pixman_double_to_fixed(d->bg_grad_stop / 255.0), pixman_color(d->bg_grad_color)}};
        if (stops[1].x < stops[0].x)
            stops[1].x = stops[0].x;
        /* The opacity goes into the strip: one composite draws it. */
        stops[0].color.alpha = stops[1].color.alpha = (uint16_t)(d->bg_opa * 0x101);
        pixman_image_t *g = hit->strip ? pixman_image_create_linear_gradient(&p1, &p2, stops, 2) : NULL;
        if (!g) {
            if (hit->strip)
                pixman_image_unref(hit->strip);
            free(hit->bits);
            memset(hit, 0, sizeof(*hit));
            return NULL;
        }
        pixman_image_set_repeat(g, PIXMAN_REPEAT_PAD);
        pixman_image_composite32(PIXMAN_OP_SRC, g, NULL, hit->strip, 0, 0, 0, 0, 0, 0, w, h);
        pixman_image_unref(g);
        pixman_image_set_repeat(hit->strip, PIXMAN_REPEAT_NORMAL);
        hit->c1 = d->bg_color;
        hit->c2 = d->bg_grad_color;
        hit->dir = d->bg_grad_dir;
        hit->stop1 = d->bg_main_stop;
        hit->stop2 = d->bg_grad_stop;
        hit->len = len;
        hit->opa = d->bg_opa;
    }
    hit->last_used = cur->frame;
    return hit->strip;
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
        pixman_image_t *strip =
            grad ? gradient_strip(d, d->bg_grad_dir == LV_GRAD_DIR_VER ? lv_area_get_height(ga)
                                                                       : lv_area_get_width(ga))
                 : NULL;
        if (rad == 0 && !grad) {
            fill_rect(ctx, coords, d->bg_color, d->bg_opa);
        } else if (strip) {
            lv_point_t so = {ga->x1, ga->y1};
            if (rad == 0)
                piece(ctx, strip, so, NULL, so, coords->x1, coords->y1, coords->x2, coords->y2);
            else
                rounded_fill(ctx, strip, so, coords, rad);
        } else if (!grad) {
            cur->solid_bits[0] = argb_premul(d->bg_color, d->bg_opa);
            lv_point_t so = {0, 0};
            rounded_fill(ctx, cur->solid, so, coords, rad);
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
            cur->solid_bits[0] = argb_premul(d->border_color, d->border_opa);
            rounded_ring(ctx, cur->solid, coords, rad, bw);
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
            cur->solid_bits[0] = argb_premul(d->outline_color, d->outline_opa);
            rounded_ring(ctx, cur->solid, &o, orad, ow);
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

/* The glyph's 8-bit mask, unpacked the first time it is drawn. */
static pixman_image_t *glyph_mask(const lv_font_glyph_dsc_t *g, uint32_t cp) {
    uint32_t h = (uint32_t)(((uintptr_t)g->resolved_font >> 4) * 31u + cp * 2654435761u);
    uint32_t set = (h % (GLYPH_CACHE_SIZE / GLYPH_CACHE_WAYS)) * GLYPH_CACHE_WAYS;
    glyph_entry_t *lru = &cur->glyphs[set];
    for (uint32_t i = 0; i < GLYPH_CACHE_WAYS; i++) {
        glyph_entry_t *e = &cur->glyphs[set + i];
        if (e->img && e->font == g->resolved_font && e->letter == cp) {
            e->last_used = cur->frame;
            return e->img;
        }
        if (!e->img || (lru->img && e->last_used < lru->last_used))
            lru = e;
    }
    const uint8_t *bm = lv_font_get_glyph_bitmap(g->resolved_font, cp);
    if (!bm)
        return NULL;
    if (lru->img)
        pixman_image_unref(lru->img);
    free(lru->bits);
    memset(lru, 0, sizeof(*lru));
    uint32_t stride = (g->box_w + 3u) & ~3u;
    lru->bits = malloc((size_t)stride * g->box_h);
    if (!lru->bits)
        return NULL;
    unpack_glyph(bm, g->box_w, g->box_h, g->bpp, lru->bits, stride);
    lru->img = pixman_image_create_bits(PIXMAN_a8, g->box_w, g->box_h, (uint32_t *)lru->bits, (int)stride);
    if (!lru->img) {
        free(lru->bits);
        lru->bits = NULL;
        return NULL;
    }
    lru->font = g->resolved_font;
    lru->letter = cp;
    lru->last_used = cur->frame;
    return lru->img;
}

static void draw_glyph(lv_draw_ctx_t *ctx, const lv_font_t *font, uint32_t cp, uint32_t next, lv_coord_t x,
                       lv_coord_t baseline, lv_coord_t *adv) {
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
                pixman_image_composite32(PIXMAN_OP_OVER, cur->solid, NULL, ctx->dst, 0, 0, 0, 0, r.x1, r.y1,
                                         lv_area_get_width(&r), lv_area_get_height(&r));
        return;
    }
    pixman_image_t *mask = glyph_mask(&g, cp);
    if (!mask)
        return;
    pixman_image_composite32(PIXMAN_OP_OVER, cur->solid, mask, ctx->dst, 0, 0, r.x1 - box.x1, r.y1 - box.y1,
                             r.x1, r.y1, lv_area_get_width(&r), lv_area_get_height(&r));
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
    cur->solid_bits[0] = argb_premul(d->color, d->opa);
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
                uint32_t cp = _lv_txt_utf8_next(txt, &i);
                if (cp == '\n' || cp == '\r')
                    break;
                if (d->flag & LV_TEXT_FLAG_RECOLOR) {
                    uint8_t before = cmd;
                    if (_lv_txt_is_cmd(&cmd, cp)) {
                        if (before == LV_TXT_CMD_STATE_WAIT)
                            par = i;
                        else if (before == LV_TXT_CMD_STATE_PAR && cmd == LV_TXT_CMD_STATE_IN)
                            cur->solid_bits[0] =
                                argb_premul(recolor_param(&txt[par], at - par, d->color), d->opa);
                        else if (before == LV_TXT_CMD_STATE_IN)
                            cur->solid_bits[0] = argb_premul(d->color, d->opa);
                        continue;
                    }
                }
                uint32_t j = i;
                uint32_t next = j < end && txt[j] ? _lv_txt_utf8_next(txt, &j) : 0;
                lv_coord_t adv = 0;
                if (x <= vis.x2)
                    draw_glyph(&sub, font, cp, next, x, baseline, &adv);
                else
                    break;
                x = (lv_coord_t)(x + adv + d->letter_space);
            }
        }
        y = (lv_coord_t)(y + line_h);
        pos += len;
        /* Like LVGL, a colour does not go on past its line. */
        cur->solid_bits[0] = argb_premul(d->color, d->opa);
    }
}

/* Premultiplied 32-bit copy of an image descriptor, recoloured. */
static bool convert_img(const lv_img_dsc_t *src, lv_color_t recolor, lv_opa_t recolor_opa, uint32_t *out) {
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
        out[i] = argb_premul(c, a);
    }
    return true;
}

static img_entry_t *cache_slot(void) {
    img_entry_t *lru = &cur->imgs[0];
    for (int i = 0; i < IMG_CACHE_SIZE; i++) {
        img_entry_t *e = &cur->imgs[i];
        if (!e->img)
            return e;
        if (e->last_used < lru->last_used)
            lru = e;
    }
    pixman_image_unref(lru->img);
    free(lru->bits);
    memset(lru, 0, sizeof(*lru));
    return lru;
}

static img_entry_t *cache_find(const lv_img_dsc_t *src, const lv_draw_img_dsc_t *d, bool plain) {
    for (int i = 0; i < IMG_CACHE_SIZE; i++) {
        img_entry_t *e = &cur->imgs[i];
        if (!e->img || e->src != src || e->recolor.full != d->recolor.full ||
            e->recolor_opa != d->recolor_opa)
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
    uint32_t w = src->header.w, h = src->header.h;
    uint32_t *bits = malloc((size_t)w * h * 4);
    if (!bits || !convert_img(src, d->recolor, d->recolor_opa, bits)) {
        free(bits);
        return NULL;
    }
    e = cache_slot();
    e->img = pixman_image_create_bits(PIXMAN_a8r8g8b8, (int)w, (int)h, bits, (int)w * 4);
    if (!e->img) {
        free(bits);
        return NULL;
    }
    e->bits = bits;
    e->src = src;
    e->zoom = LV_IMG_ZOOM_NONE;
    e->angle = 0;
    e->recolor = d->recolor;
    e->recolor_opa = d->recolor_opa;
    e->last_used = cur->frame;
    return e;
}

static img_entry_t *transformed_image(const lv_img_dsc_t *src, const lv_draw_img_dsc_t *d) {
    img_entry_t *e = cache_find(src, d, false);
    if (e)
        return e;
    img_entry_t *base = plain_image(src, d);
    if (!base)
        return NULL;
    pixman_image_ref(base->img); /* keep it while a slot is chosen */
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
    if (bw <= 0 || bh <= 0 || bw > 4096 || bh > 4096) {
        pixman_image_unref(base->img);
        return NULL;
    }
    uint32_t *bits = calloc((size_t)bw * (size_t)bh, 4);
    pixman_image_t *img = bits ? pixman_image_create_bits(PIXMAN_a8r8g8b8, bw, bh, bits, bw * 4) : NULL;
    if (!img) {
        free(bits);
        pixman_image_unref(base->img);
        return NULL;
    }
    /* Inverse map from the box's pixels to the source's. */
    struct pixman_f_transform ft;
    double det = c * c + sn * sn;
    double ic = c / det, is = -sn / det;
    ft.m[0][0] = ic, ft.m[0][1] = -is, ft.m[0][2] = px + ic * (bx - px) - is * (by - py);
    ft.m[1][0] = is, ft.m[1][1] = ic, ft.m[1][2] = py + is * (bx - px) + ic * (by - py);
    ft.m[2][0] = 0, ft.m[2][1] = 0, ft.m[2][2] = 1;
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &ft);
    pixman_image_set_transform(base->img, &t);
    pixman_image_set_filter(base->img, d->antialias ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, NULL,
                            0);
    pixman_image_composite32(PIXMAN_OP_SRC, base->img, NULL, img, 0, 0, 0, 0, 0, 0, bw, bh);
    pixman_image_set_transform(base->img, NULL);
    pixman_image_set_filter(base->img, PIXMAN_FILTER_NEAREST, NULL, 0);
    pixman_image_unref(base->img);

    e = cache_slot();
    e->img = img;
    e->bits = bits;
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
    int w = pixman_image_get_width(e->img), h = pixman_image_get_height(e->img);
    lv_area_t a = {(lv_coord_t)(coords->x1 + e->ofs_x), (lv_coord_t)(coords->y1 + e->ofs_y), 0, 0};
    a.x2 = (lv_coord_t)(a.x1 + w - 1);
    a.y2 = (lv_coord_t)(a.y1 + h - 1);
    lv_area_t r;
    if (!_lv_area_intersect(&r, &a, &ctx->clip))
        return;
    pixman_image_t *mask = NULL;
    if (d->opa < LV_OPA_MAX) {
        cur->opa_bits[0] = (uint32_t)d->opa << 24;
        mask = cur->opa_mask;
    }
    pixman_image_composite32(PIXMAN_OP_OVER, e->img, mask, ctx->dst, r.x1 - a.x1, r.y1 - a.y1, 0, 0, r.x1,
                             r.y1, lv_area_get_width(&r), lv_area_get_height(&r));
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
    lru->cov_img = pixman_image_create_bits(PIXMAN_a8, size, size, (uint32_t *)lru->cov, stride);
    lru->mask_img = pixman_image_create_bits(PIXMAN_a8, size, size, (uint32_t *)lru->mask, stride);
    if (!lru->cov_img || !lru->mask_img) {
        arc_entry_free(lru);
        return NULL;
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
    cur->solid_bits[0] = argb_premul(d->color, d->opa);
    bool whole = end_angle - start_angle >= 360;
    if (whole) {
        pixman_image_composite32(PIXMAN_OP_OVER, cur->solid, e->cov_img, ctx->dst, 0, 0, vis.x1 - box.x1,
                                 vis.y1 - box.y1, vis.x1, vis.y1, lv_area_get_width(&vis),
                                 lv_area_get_height(&vis));
        return;
    }
    /* The part of the ring between the angles, its ends antialiased by
     * their distance in pixels along the ring. */
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, e->size);
    int32_t a1 = (start_angle % 360) * 16, span = ((end_angle - start_angle) % 360 + 360) % 360 * 16;
    lv_area_t rows = {(lv_coord_t)(vis.x1 - box.x1), (lv_coord_t)(vis.y1 - box.y1),
                      (lv_coord_t)(vis.x2 - box.x1), (lv_coord_t)(vis.y2 - box.y1)};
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
    double rm = radius - w / 2.0, caps[2][2];
    if (d->rounded) {
        for (int k = 0; k < 2; k++) {
            double a = (k ? end_angle : start_angle) * M_PI / 180.0;
            caps[k][0] = radius + 0.5 + rm * cos(a);
            caps[k][1] = radius + 0.5 + rm * sin(a);
            arc_cap(e, stride, &rows, caps[k][0], caps[k][1], w);
        }
    }
    pixman_image_composite32(PIXMAN_OP_OVER, cur->solid, e->mask_img, ctx->dst, 0, 0, rows.x1, rows.y1,
                             vis.x1, vis.y1, lv_area_get_width(&vis), lv_area_get_height(&vis));
    /* Caps may reach off the ring, where the mask must stay empty. */
    if (d->rounded)
        for (int k = 0; k < 2; k++) {
            int x1 = LV_MAX(0, (int)floor(caps[k][0] - w / 2.0 - 1)),
                x2 = LV_MIN(e->size - 1, (int)ceil(caps[k][0] + w / 2.0 + 1));
            int y1 = LV_MAX(0, (int)floor(caps[k][1] - w / 2.0 - 1)),
                y2 = LV_MIN(e->size - 1, (int)ceil(caps[k][1] + w / 2.0 + 1));
            for (int y = y1; y <= y2; y++)
                for (int x = x1; x <= x2; x++)
                    if (!e->cov[y * stride + x])
                        e->mask[y * stride + x] = 0;
        }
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
    ctx.cr = r->cr;
    ctx.dst = r->dst;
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

/* 8888 to 565 by truncation, as pixman does. Our own loop: pixman's
 * generic path, all a CPU without SIMD gets, costs several times more. */
static inline uint16_t to565(uint32_t p) {
    return (uint16_t)(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
}

static void convert(render_t *r, uint16_t *out, const lv_area_t *a) {
    int w = lv_area_get_width(a);
#ifdef __SSE2__
    bool sse2_allowed = simd_on();
#endif
    for (int y = a->y1; y <= a->y2; y++) {
        const uint32_t *s = &r->pixels[y * r->w + a->x1];
        uint16_t *d = &out[y * r->w + a->x1];
        int x = 0;
        /* Two at a time in one 64-bit word where the CPU has them. */
        if (sizeof(void *) == 8
#ifdef __SSE2__
            && !sse2_allowed
#endif
        ) {
            for (; x + 2 <= w; x += 2) {
                uint64_t q;
                memcpy(&q, &s[x], 8);
                uint64_t v = ((q >> 8) & 0x0000F8000000F800ull) | ((q >> 5) & 0x000007E0000007E0ull) |
                             ((q >> 3) & 0x0000001F0000001Full);
                uint32_t two = (uint32_t)(v & 0xFFFF) | (uint32_t)((v >> 16) & 0xFFFF0000u);
                memcpy(&d[x], &two, 4);
            }
        }
#ifdef __SSE2__
        /* Eight at a time; the 16-bit results are packed with signed
         * saturation after moving them into the signed range. */
        const __m128i mr = _mm_set1_epi32(0xF800), mg = _mm_set1_epi32(0x07E0), mb = _mm_set1_epi32(0x001F),
                      bias = _mm_set1_epi32(0x8000), unbias = _mm_set1_epi16((short)0x8000);
        for (; sse2_allowed && x + 8 <= w; x += 8) {
            __m128i p0 = _mm_loadu_si128((const __m128i *)&s[x]),
                    p1 = _mm_loadu_si128((const __m128i *)&s[x + 4]);
            __m128i v0 = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(p0, 8), mr),
                                                   _mm_and_si128(_mm_srli_epi32(p0, 5), mg)),
                                      _mm_and_si128(_mm_srli_epi32(p0, 3), mb));
            __m128i v1 = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(p1, 8), mr),
                                                   _mm_and_si128(_mm_srli_epi32(p1, 5), mg)),
                                      _mm_and_si128(_mm_srli_epi32(p1, 3), mb));
            __m128i packed = _mm_packs_epi32(_mm_sub_epi32(v0, bias), _mm_sub_epi32(v1, bias));
            _mm_storeu_si128((__m128i *)&d[x], _mm_xor_si128(packed, unbias));
        }
#endif
        for (; x < w; x++)
            d[x] = to565(s[x]);
    }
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
    cairo_surface_flush(r->cs);
    int b = disp->driver->draw_buf->buf2 && (void *)out == disp->driver->draw_buf->buf2 ? 1 : 0;
    uint16_t *o = (uint16_t *)out;
    /* This buffer gets what changed now and what it missed while the other
     * one was drawn; the other one will need what changed now. */
    if (full || r->stale[b].full) {
        convert(r, o, &whole);
    } else {
        for (uint32_t i = 0; i < r->stale[b].cnt; i++) {
            /* What is converted below anyway is not converted twice. */
            const lv_area_t *s = &r->stale[b].areas[i];
            bool inside = false;
            for (uint32_t k = 0; k < area_cnt && !inside; k++)
                inside = s->x1 >= areas[k].x1 && s->y1 >= areas[k].y1 && s->x2 <= areas[k].x2 &&
                         s->y2 <= areas[k].y2;
            if (!inside)
                convert(r, o, s);
        }
        for (uint32_t i = 0; i < area_cnt; i++)
            convert(r, o, &areas[i]);
    }
    r->stale[b].cnt = 0;
    r->stale[b].full = false;
    if (full)
        r->stale[!b].full = true;
    else
        for (uint32_t i = 0; i < area_cnt; i++)
            add_stale(r, !b, &areas[i]);
    cairo_surface_mark_dirty(r->cs);
    cur = NULL;
}
