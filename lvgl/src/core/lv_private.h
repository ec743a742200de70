/* Internal interfaces between the library's modules. */
#ifndef LV_PRIVATE_H
#define LV_PRIVATE_H

#include "lv_obj.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Any style, size, text or tree change: recompute layout and redraw. */
void _lv_style_changed(void);
/* A property's value changed: repaint, and lay out again if it can move things. */
void _lv_style_prop_changed(lv_style_prop_t prop);
/* The object's size or place may have changed (NULL: anything may have):
 * lay it out again with its subtree, and repaint. */
void _lv_obj_changed(const lv_obj_t *obj);
/* Marks the object and its subtree for the next layout pass (self_only:
 * only its own content changed, such as a label's text). */
void _lv_obj_mark_layout(lv_obj_t *obj, bool self_only);
/* A label's text changed: lay it out again, its parent only if its size
 * changes; after layout, repaint what it covered and covers. */
void _lv_obj_content_changed(lv_obj_t *obj);
/* After layout, for a label whose text changed: repaint the text's old and
 * new span, unless the layout moved it (and so repainted it whole). */
void _lv_label_text_laid_out(lv_obj_t *obj, bool moved);
/* The object whose local style is being changed (NULL: a shared style). */
extern const lv_obj_t *_lv_style_local_owner;
/* Redraw an area of the display in the next frame (the whole frame when
 * too many are pending). */
void _lv_disp_inv_area(lv_disp_t *disp, const lv_area_t *area);
/* Redraw what the object painted last and covers now, where it is shown. */
void _lv_obj_invalidate_painted(const lv_obj_t *obj);
/* The area the object's drawing may cover: its box with outline and shadow. */
void _lv_obj_get_paint_area(const lv_obj_t *obj, lv_area_t *area);
/* Starts the style transitions of a state change (before the state is set). */
void _lv_obj_style_state_changing(lv_obj_t *obj, lv_state_t old_state, lv_state_t new_state);
void _lv_obj_style_transitions_del(lv_obj_t *obj);
lv_disp_t *_lv_disp_list(void);
void _lv_disp_core_reset(void);
void _lv_timer_core_reset(void);
void _lv_anim_core_init(void);
void _lv_indev_core_reset(void);
void _lv_indev_obj_deleted(lv_obj_t *obj);
lv_indev_t *_lv_indev_act(void);
void _lv_group_core_reset(void);

/* Layout of one display's trees when anything changed. */
void _lv_disp_update_layout(lv_disp_t *disp);
void _lv_obj_layout_tree(lv_obj_t *obj);
/* Width a widget may use for its own content while the layout measures it
 * (LV_EVENT_GET_SELF_SIZE); LV_COORD_MAX when unbounded. */
extern lv_coord_t _lv_self_size_avail_w;

/* Values worked out from styles, remembered with the resolved look-ups
 * under property numbers of their own. */
enum { _LV_STYLE_DERIVED_OPA = 120, _LV_STYLE_DERIVED_INSET_HOR, _LV_STYLE_DERIVED_INSET_VER };
static inline bool _lv_style_cache_get(const lv_obj_t *obj, uint32_t key, lv_style_value_t *v) {
    const _lv_style_cache_entry_t *e = &_lv_style_cache[(obj->style_slot + key) & (_LV_STYLE_CACHE_SIZE - 1)];
    if (e->tag != ((uint64_t)_lv_style_cache_gen << 32 | (uint32_t)obj->state << 16 | key) ||
        e->id != obj->style_id)
        return false;
    *v = e->value;
    return true;
}
/* Border width plus padding of the left and right, and top and bottom, sides,
 * each pair as two 16-bit numbers; worked out and remembered. */
void _lv_obj_content_insets_work_out(const lv_obj_t *obj, lv_style_value_t *hor, lv_style_value_t *ver);
/* Border width plus padding on each side (left, top, right, bottom). */
static inline void _lv_obj_get_content_insets(const lv_obj_t *obj, lv_area_t *ins) {
    lv_style_value_t h, v;
    if (!_lv_style_cache_get(obj, _LV_STYLE_DERIVED_INSET_HOR, &h) ||
        !_lv_style_cache_get(obj, _LV_STYLE_DERIVED_INSET_VER, &v))
        _lv_obj_content_insets_work_out(obj, &h, &v);
    ins->x1 = (lv_coord_t)(int16_t)((uint32_t)h.num & 0xFFFF);
    ins->x2 = (lv_coord_t)(int16_t)((uint32_t)h.num >> 16);
    ins->y1 = (lv_coord_t)(int16_t)((uint32_t)v.num & 0xFFFF);
    ins->y2 = (lv_coord_t)(int16_t)((uint32_t)v.num >> 16);
}
/* Scrollable extent of the children, relative to the content area. */
void _lv_obj_get_children_extent(const lv_obj_t *obj, lv_area_t *ext);

/* Renderer (lv_draw.c) */
typedef struct _lv_draw_ctx_t lv_draw_ctx_t;
bool _lv_render_init(lv_disp_t *disp);
void _lv_render_deinit(lv_disp_t *disp);
/* Draws the screen, the top and system layers into the working surface, in
 * the given areas (none: everything), and brings the buffer up to date with
 * it, converting only what changed since that buffer was last written. */
void _lv_render_frame(lv_disp_t *disp, lv_color_t *out, const lv_area_t *areas, uint32_t area_cnt);
void _lv_obj_draw_tree(lv_draw_ctx_t *ctx, lv_obj_t *obj);

/* What a widget's draw callback gets in the DRAW_MAIN and DRAW_POST events. */
struct _lv_draw_ctx_t {
    void *dst;      /* the RGB565 working surface */
    lv_area_t clip; /* current clip, absolute */
};

typedef struct {
    lv_coord_t radius;
    lv_color_t bg_color;
    lv_color_t bg_grad_color;
    lv_opa_t bg_opa;
    lv_grad_dir_t bg_grad_dir;
    uint8_t bg_main_stop;
    uint8_t bg_grad_stop;
    const lv_area_t *bg_grad_area; /* the gradient spans this area (NULL: the rectangle) */
    lv_color_t border_color;
    lv_coord_t border_width;
    lv_opa_t border_opa;
    lv_border_side_t border_side;
    lv_color_t outline_color;
    lv_coord_t outline_width;
    lv_coord_t outline_pad;
    lv_opa_t outline_opa;
    lv_color_t shadow_color;
    lv_coord_t shadow_width;
    lv_coord_t shadow_ofs_x;
    lv_coord_t shadow_ofs_y;
    lv_coord_t shadow_spread;
    lv_opa_t shadow_opa;
    const void *bg_img_src;
} lv_draw_rect_dsc_t;

typedef struct {
    const lv_font_t *font;
    lv_color_t color;
    lv_opa_t opa;
    lv_coord_t letter_space;
    lv_coord_t line_space;
    lv_text_align_t align;
    lv_text_decor_t decor;
    lv_text_flag_t flag;
} lv_draw_label_dsc_t;

typedef struct {
    int16_t angle; /* 0.1 degree */
    uint16_t zoom;
    lv_point_t pivot;
    lv_color_t recolor;
    lv_opa_t recolor_opa;
    lv_opa_t opa;
    bool antialias;
} lv_draw_img_dsc_t;

typedef struct {
    lv_color_t color;
    lv_coord_t width;
    lv_opa_t opa;
    bool rounded;
} lv_draw_arc_dsc_t;

void lv_draw_rect_dsc_init(lv_draw_rect_dsc_t *dsc);
void lv_draw_label_dsc_init(lv_draw_label_dsc_t *dsc);
void lv_draw_img_dsc_init(lv_draw_img_dsc_t *dsc);
void lv_draw_arc_dsc_init(lv_draw_arc_dsc_t *dsc);
void lv_obj_init_draw_rect_dsc(lv_obj_t *obj, lv_part_t part, lv_draw_rect_dsc_t *dsc);
void lv_obj_init_draw_label_dsc(lv_obj_t *obj, lv_part_t part, lv_draw_label_dsc_t *dsc);
void lv_obj_init_draw_img_dsc(lv_obj_t *obj, lv_part_t part, lv_draw_img_dsc_t *dsc);
void lv_obj_init_draw_arc_dsc(lv_obj_t *obj, lv_part_t part, lv_draw_arc_dsc_t *dsc);

void lv_draw_rect(lv_draw_ctx_t *ctx, const lv_draw_rect_dsc_t *dsc, const lv_area_t *coords);
/* Text in coords, lines broken at max_w (LV_COORD_MAX: only at '\n');
 * ofs shifts the text (scrolling labels). */
void lv_draw_label(lv_draw_ctx_t *ctx, const lv_draw_label_dsc_t *dsc, const lv_area_t *coords,
                   const char *txt, lv_coord_t max_w, lv_point_t ofs);
/* Image whose unzoomed, unrotated top-left corner is at coords.x1/y1. */
void lv_draw_img(lv_draw_ctx_t *ctx, const lv_draw_img_dsc_t *dsc, const lv_area_t *coords,
                 const lv_img_dsc_t *src);
void lv_draw_arc(lv_draw_ctx_t *ctx, const lv_draw_arc_dsc_t *dsc, const lv_point_t *center, uint16_t radius,
                 uint16_t start_angle, uint16_t end_angle);

/* Text layout (lv_txt.c) */
uint32_t _lv_txt_utf8_next(const char *txt, uint32_t *i);
uint32_t _lv_txt_get_line_end(const char *txt, const lv_font_t *font, lv_coord_t letter_space,
                              lv_coord_t max_w, lv_text_flag_t flag);
lv_coord_t _lv_txt_get_width(const char *txt, uint32_t length, const lv_font_t *font, lv_coord_t letter_space,
                             lv_text_flag_t flag);
/* Recolouring marks ("#rrggbb text#", "##" for a '#'): *state starts at 0
 * for each line; true when c is part of a mark and not drawn. */
enum { LV_TXT_CMD_STATE_WAIT, LV_TXT_CMD_STATE_PAR, LV_TXT_CMD_STATE_IN };
bool _lv_txt_is_cmd(uint8_t *state, uint32_t c);

/* How far any glyph of the font (and its fallbacks) may reach past its
 * advance on either side; -1 when the font does not say. */
lv_coord_t _lv_font_get_overhang(const lv_font_t *font);

/* The first letter in full and what the next one starts with: ASCII is
 * decoded here, anything longer by _lv_txt_utf8_next. */
static inline uint32_t _lv_txt_next(const char *txt, uint32_t *i) {
    uint8_t c = (uint8_t)txt[*i];
    if (c < 0x80) {
        (*i)++;
        return c;
    }
    return _lv_txt_utf8_next(txt, i);
}

/* The printable ASCII letters (0x20 to 0x7F) of a font made of lv_font_conv
 * tables and of its fallback, each looked up in the character maps once:
 * measuring and drawing text take a letter's advance and glyph box from
 * here. Bounded (a few fonts at a time), nothing allocated. */
#define _LV_FONT_ASCII_FIRST 0x20u
#define _LV_FONT_ASCII_CNT 96u

typedef struct {
    const lv_font_t *font; /* the font holding the glyph (the asked one for the placeholder); NULL: none */
    uint16_t adv;          /* advance in pixels, before kerning */
    uint16_t adv16;        /* the font's advance in 1/16 pixel */
    uint16_t gid;
    uint16_t box_w;
    uint16_t box_h;
    int16_t ofs_x;
    int16_t ofs_y;
    uint8_t bpp;
    uint8_t placeholder : 1;
    uint8_t kern : 1; /* its font kerns: the advance depends on the next letter */
    uint8_t ready : 1;
} _lv_font_glyph_t;

typedef struct {
    /* What the glyphs depend on: the font, its tables and its fallback's. */
    const lv_font_t *font;
    const void *dsc;
    const lv_font_t *fallback;
    const void *fallback_dsc;
    lv_coord_t line_height;
    lv_coord_t base_line;
    _lv_font_glyph_t g[_LV_FONT_ASCII_CNT];
} _lv_font_table_t;

/* The font's table; NULL when the font (or a fallback) is not made of
 * lv_font_conv tables or has more than one fallback. */
const _lv_font_table_t *_lv_font_table(const lv_font_t *font);
const _lv_font_glyph_t *_lv_font_table_fill(const _lv_font_table_t *t, uint32_t letter);
uint16_t _lv_font_table_kerned(const _lv_font_table_t *t, const _lv_font_glyph_t *g, uint32_t letter,
                               uint32_t next);
/* Forgets every table (lv_deinit). */
void _lv_font_core_reset(void);

static inline bool _lv_font_ascii(uint32_t letter) {
    return letter - _LV_FONT_ASCII_FIRST < _LV_FONT_ASCII_CNT;
}

static inline const _lv_font_glyph_t *_lv_font_table_glyph(const _lv_font_table_t *t, uint32_t letter) {
    const _lv_font_glyph_t *g = &t->g[letter - _LV_FONT_ASCII_FIRST];
    return g->ready ? g : _lv_font_table_fill(t, letter);
}

/* The advance of an ASCII letter followed by next (any letter, 0: none), as
 * lv_font_get_glyph_dsc gives it. */
static inline uint16_t _lv_font_table_adv(const _lv_font_table_t *t, const _lv_font_glyph_t *g, uint32_t letter,
                                          uint32_t next) {
    return g->kern && next ? _lv_font_table_kerned(t, g, letter, next) : g->adv;
}

/* Theme */
void _lv_theme_default_apply(lv_theme_t *th, lv_obj_t *obj);

#ifdef __cplusplus
}
#endif
#endif
