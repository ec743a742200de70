/* Styles of objects: local and shared styles, look-up with states,
 * inheritance and class defaults; descriptors for the renderer. */
#include "lv_private.h"

#include <stdlib.h>

static _lv_obj_style_t *find_local(lv_obj_t *obj, lv_style_selector_t selector) {
    for (uint32_t i = 0; i < obj->style_cnt; i++)
        if (obj->styles[i].is_local && obj->styles[i].selector == selector)
            return &obj->styles[i];
    return NULL;
}

static bool insert_style(lv_obj_t *obj, uint32_t at, const lv_style_t *style, lv_style_selector_t selector,
                         bool local) {
    _lv_obj_style_t *s = realloc(obj->styles, (obj->style_cnt + 1) * sizeof(*s));
    if (!s)
        return false;
    obj->styles = s;
    memmove(&s[at + 1], &s[at], (obj->style_cnt - at) * sizeof(*s));
    s[at].style = style;
    s[at].selector = selector;
    s[at].is_local = local;
    obj->style_cnt++;
    return true;
}

void lv_obj_add_style(lv_obj_t *obj, const lv_style_t *style, lv_style_selector_t selector) {
    if (!obj || !style)
        return;
    /* Local styles stay in front; among shared ones the newest wins. */
    uint32_t at = 0;
    while (at < obj->style_cnt && obj->styles[at].is_local)
        at++;
    if (insert_style(obj, at, style, selector, false))
        _lv_obj_changed(obj);
}

void lv_obj_remove_style(lv_obj_t *obj, const lv_style_t *style, lv_style_selector_t selector) {
    if (!obj)
        return;
    lv_state_t state = lv_obj_style_get_selector_state(selector);
    lv_part_t part = lv_obj_style_get_selector_part(selector);
    uint32_t i = 0;
    while (i < obj->style_cnt) {
        _lv_obj_style_t *s = &obj->styles[i];
        lv_state_t st = lv_obj_style_get_selector_state(s->selector);
        lv_part_t pt = lv_obj_style_get_selector_part(s->selector);
        bool match = (state == LV_STATE_ANY || st == state) && (part == LV_PART_ANY || pt == part) &&
                     (style == NULL || s->style == style);
        if (!match) {
            i++;
            continue;
        }
        if (s->is_local) {
            lv_style_t *ls = (lv_style_t *)s->style;
            free(ls->entries);
            free(ls);
        }
        memmove(s, s + 1, (obj->style_cnt - i - 1) * sizeof(*s));
        obj->style_cnt--;
    }
    _lv_obj_changed(obj);
}

void lv_obj_report_style_change(lv_style_t *style) {
    (void)style;
    _lv_style_changed();
}

void lv_obj_refresh_style(lv_obj_t *obj, lv_part_t part, lv_style_prop_t prop) {
    (void)part;
    (void)prop;
    _lv_obj_changed(obj);
}

void lv_obj_enable_style_refresh(bool en) {
    (void)en;
}

void lv_obj_set_local_style_prop(lv_obj_t *obj, lv_style_prop_t prop, lv_style_value_t value,
                                 lv_style_selector_t selector) {
    if (!obj)
        return;
    _lv_obj_style_t *s = find_local(obj, selector);
    if (!s) {
        lv_style_t *ls = calloc(1, sizeof(*ls));
        if (!ls)
            return;
        if (!insert_style(obj, 0, ls, selector, true)) {
            free(ls);
            return;
        }
        s = &obj->styles[0];
    }
    lv_style_set_prop((lv_style_t *)s->style, prop, value);
}

lv_res_t lv_obj_get_local_style_prop(lv_obj_t *obj, lv_style_prop_t prop, lv_style_value_t *value,
                                     lv_style_selector_t selector) {
    _lv_obj_style_t *s = find_local(obj, selector);
    return s ? lv_style_get_prop(s->style, prop, value) : LV_RES_INV;
}

bool lv_obj_remove_local_style_prop(lv_obj_t *obj, lv_style_prop_t prop, lv_style_selector_t selector) {
    _lv_obj_style_t *s = find_local(obj, selector);
    if (!s)
        return false;
    bool r = lv_style_remove_prop((lv_style_t *)s->style, prop);
    _lv_obj_changed(obj);
    return r;
}

/* The value of the style that matches the object's state most specifically;
 * at equal specificity the first in the list (local, then newest). */
static bool get_prop_core(const lv_obj_t *obj, lv_part_t part, lv_style_prop_t prop, lv_style_value_t *v) {
    int32_t best = -1;
    lv_state_t state = obj->state;
    for (uint32_t i = 0; i < obj->style_cnt; i++) {
        const _lv_obj_style_t *s = &obj->styles[i];
        if (lv_obj_style_get_selector_part(s->selector) != part)
            continue;
        lv_state_t st = lv_obj_style_get_selector_state(s->selector);
        if ((st & ~state) != 0 || (int32_t)st <= best)
            continue;
        lv_style_value_t tmp;
        if (lv_style_get_prop(s->style, prop, &tmp) == LV_RES_OK) {
            *v = tmp;
            best = st;
        }
    }
    return best >= 0;
}

lv_style_value_t lv_obj_get_style_prop(const lv_obj_t *obj, lv_part_t part, lv_style_prop_t prop) {
    lv_style_value_t v;
    const lv_obj_t *o = obj;
    bool inherit = _lv_style_prop_is_inherited(prop);
    while (o) {
        if (get_prop_core(o, part, prop, &v))
            return v;
        if (!inherit)
            break;
        o = o->parent;
        part = LV_PART_MAIN;
    }
    if (prop == LV_STYLE_WIDTH || prop == LV_STYLE_HEIGHT) {
        const lv_obj_class_t *c = obj->class_p;
        while (c && (prop == LV_STYLE_WIDTH ? c->width_def : c->height_def) == 0)
            c = c->base_class;
        v.num = c ? (prop == LV_STYLE_WIDTH ? c->width_def : c->height_def) : 0;
        return v;
    }
    v = lv_style_prop_get_default(prop);
    if (prop == LV_STYLE_TEXT_FONT && v.ptr == NULL)
        v.ptr = lv_theme_get_font_normal((lv_obj_t *)obj);
    return v;
}

lv_opa_t lv_obj_get_style_opa_recursive(const lv_obj_t *obj, lv_part_t part) {
    uint32_t opa = lv_obj_get_style_opa(obj, part);
    for (const lv_obj_t *o = obj->parent; o && opa > LV_OPA_MIN; o = o->parent)
        opa = opa * lv_obj_get_style_opa(o, LV_PART_MAIN) / 255;
    return (lv_opa_t)(opa < LV_OPA_MIN ? 0 : opa);
}

/* Descriptors for drawing */

void lv_draw_rect_dsc_init(lv_draw_rect_dsc_t *d) {
    memset(d, 0, sizeof(*d));
    d->bg_color = lv_color_white();
    d->bg_opa = LV_OPA_COVER;
    d->bg_grad_stop = 255;
    d->border_opa = LV_OPA_COVER;
    d->border_side = LV_BORDER_SIDE_FULL;
    d->outline_opa = LV_OPA_COVER;
    d->shadow_opa = LV_OPA_COVER;
}

void lv_obj_init_draw_rect_dsc(lv_obj_t *obj, lv_part_t part, lv_draw_rect_dsc_t *d) {
    memset(d, 0, sizeof(*d));
    d->radius = lv_obj_get_style_radius(obj, part);
    d->bg_opa = lv_obj_get_style_bg_opa(obj, part);
    if (d->bg_opa > LV_OPA_MIN) {
        d->bg_color = lv_obj_get_style_bg_color(obj, part);
        d->bg_grad_dir = lv_obj_get_style_bg_grad_dir(obj, part);
        if (d->bg_grad_dir != LV_GRAD_DIR_NONE) {
            d->bg_grad_color = lv_obj_get_style_bg_grad_color(obj, part);
            d->bg_main_stop = (uint8_t)lv_obj_get_style_bg_main_stop(obj, part);
            d->bg_grad_stop = (uint8_t)lv_obj_get_style_bg_grad_stop(obj, part);
        }
        const lv_grad_dsc_t *g = lv_obj_get_style_bg_grad(obj, part);
        if (g && g->stops_count >= 2) {
            d->bg_grad_dir = g->dir;
            d->bg_color = g->stops[0].color;
            d->bg_main_stop = g->stops[0].frac;
            d->bg_grad_color = g->stops[1].color;
            d->bg_grad_stop = g->stops[1].frac;
        }
    }
    d->border_width = lv_obj_get_style_border_width(obj, part);
    if (d->border_width) {
        d->border_opa = lv_obj_get_style_border_opa(obj, part);
        d->border_color = lv_obj_get_style_border_color(obj, part);
        d->border_side = lv_obj_get_style_border_side(obj, part);
    }
    d->outline_width = lv_obj_get_style_outline_width(obj, part);
    if (d->outline_width) {
        d->outline_opa = lv_obj_get_style_outline_opa(obj, part);
        d->outline_color = lv_obj_get_style_outline_color(obj, part);
        d->outline_pad = lv_obj_get_style_outline_pad(obj, part);
    }
    d->shadow_width = lv_obj_get_style_shadow_width(obj, part);
    if (d->shadow_width) {
        d->shadow_opa = lv_obj_get_style_shadow_opa(obj, part);
        d->shadow_color = lv_obj_get_style_shadow_color(obj, part);
        d->shadow_ofs_x = lv_obj_get_style_shadow_ofs_x(obj, part);
        d->shadow_ofs_y = lv_obj_get_style_shadow_ofs_y(obj, part);
        d->shadow_spread = lv_obj_get_style_shadow_spread(obj, part);
    }
    lv_opa_t opa = lv_obj_get_style_opa_recursive(obj, part);
    if (opa < LV_OPA_COVER) {
        d->bg_opa = (lv_opa_t)(d->bg_opa * opa / 255);
        d->border_opa = (lv_opa_t)(d->border_opa * opa / 255);
        d->outline_opa = (lv_opa_t)(d->outline_opa * opa / 255);
        d->shadow_opa = (lv_opa_t)(d->shadow_opa * opa / 255);
    }
}

void lv_draw_label_dsc_init(lv_draw_label_dsc_t *d) {
    memset(d, 0, sizeof(*d));
    d->opa = LV_OPA_COVER;
    d->font = LV_FONT_DEFAULT;
}

void lv_obj_init_draw_label_dsc(lv_obj_t *obj, lv_part_t part, lv_draw_label_dsc_t *d) {
    d->font = lv_obj_get_style_text_font(obj, part);
    d->color = lv_obj_get_style_text_color(obj, part);
    d->opa = lv_obj_get_style_text_opa(obj, part);
    uint32_t opa = lv_obj_get_style_opa_recursive(obj, part);
    d->opa = (lv_opa_t)(d->opa * opa / 255);
    d->letter_space = lv_obj_get_style_text_letter_space(obj, part);
    d->line_space = lv_obj_get_style_text_line_space(obj, part);
    d->align = lv_obj_get_style_text_align(obj, part);
    d->decor = lv_obj_get_style_text_decor(obj, part);
}

void lv_draw_img_dsc_init(lv_draw_img_dsc_t *d) {
    memset(d, 0, sizeof(*d));
    d->zoom = LV_IMG_ZOOM_NONE;
    d->opa = LV_OPA_COVER;
    d->antialias = true;
}

void lv_obj_init_draw_img_dsc(lv_obj_t *obj, lv_part_t part, lv_draw_img_dsc_t *d) {
    d->opa =
        (lv_opa_t)(lv_obj_get_style_img_opa(obj, part) * lv_obj_get_style_opa_recursive(obj, part) / 255);
    d->recolor_opa = lv_obj_get_style_img_recolor_opa(obj, part);
    d->recolor = lv_obj_get_style_img_recolor(obj, part);
}

void lv_draw_arc_dsc_init(lv_draw_arc_dsc_t *d) {
    memset(d, 0, sizeof(*d));
    d->width = 1;
    d->opa = LV_OPA_COVER;
}

void lv_obj_init_draw_arc_dsc(lv_obj_t *obj, lv_part_t part, lv_draw_arc_dsc_t *d) {
    d->width = lv_obj_get_style_arc_width(obj, part);
    d->color = lv_obj_get_style_arc_color(obj, part);
    d->opa =
        (lv_opa_t)(lv_obj_get_style_arc_opa(obj, part) * lv_obj_get_style_opa_recursive(obj, part) / 255);
    d->rounded = lv_obj_get_style_arc_rounded(obj, part);
}
