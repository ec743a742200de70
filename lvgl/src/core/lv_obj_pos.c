/* Position, size, alignment, flex layout and scrolling. */
#include "lv_private.h"

/* Computes sizes, positions and scroll offsets for object trees. Setters write local styles or
   mark an object changed; a later pass over a screen sizes it recursively with size_obj, children
   before content-sized parents, then places it top-down with place_obj, which fills coords. Flex
   containers run flex_layout during sizing, and it leaves item positions in layout_x and layout_y
   for placing to read. Cached inputs and results with the lay_ flags let both steps skip unchanged
   subtrees. Getters read coords from the last pass, so code needing fresh values calls
   lv_obj_update_layout first. This variable tells self-size handlers the available content width
   while an object is being sized. */
lv_coord_t _lv_self_size_avail_w = LV_COORD_MAX;

static void size_obj(lv_obj_t *obj, lv_coord_t pw, lv_coord_t ph, lv_coord_t force_w, lv_coord_t force_h);
static void place_obj(lv_obj_t *obj, lv_coord_t x, lv_coord_t y);
static void flex_layout(lv_obj_t *obj, lv_coord_t cw, lv_coord_t ch);

static inline lv_coord_t border_w(const lv_obj_t *obj) {
    return lv_obj_get_style_border_width(obj, LV_PART_MAIN);
}

/* Flex passes skip children that fail this test, and place_child then positions those by their own
   x, y and align styles. Gathering, growing and positioning must all use the same test, or item
   counts and used space would disagree. */
static inline bool in_layout(const lv_obj_t *child) {
    return !(child->flags & (LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_FLOATING | LV_OBJ_FLAG_IGNORE_LAYOUT));
}

static inline bool has_flex(const lv_obj_t *obj) {
    return lv_obj_get_style_layout(obj, LV_PART_MAIN) == LV_LAYOUT_FLEX;
}

/* Stores offsets in the local style rather than absolute coordinates: they are measured from the
   point the align style picks. A child that takes part in a flex layout is placed by its track, so
   these values have no effect on it. */
void lv_obj_set_pos(lv_obj_t *obj, lv_coord_t x, lv_coord_t y) {
    lv_obj_set_style_x(obj, x, 0);
    lv_obj_set_style_y(obj, y, 0);
}
void lv_obj_set_x(lv_obj_t *obj, lv_coord_t x) {
    lv_obj_set_style_x(obj, x, 0);
}
void lv_obj_set_y(lv_obj_t *obj, lv_coord_t y) {
    lv_obj_set_style_y(obj, y, 0);
}
void lv_obj_set_size(lv_obj_t *obj, lv_coord_t w, lv_coord_t h) {
    lv_obj_set_style_width(obj, w, 0);
    lv_obj_set_style_height(obj, h, 0);
}
void lv_obj_set_width(lv_obj_t *obj, lv_coord_t w) {
    lv_obj_set_style_width(obj, w, 0);
}
void lv_obj_set_height(lv_obj_t *obj, lv_coord_t h) {
    lv_obj_set_style_height(obj, h, 0);
}

/* Takes the size of the inner box and adds padding and both borders, since the width style covers
   the outer box. With w 100, paddings of 10 and a border of 2 the stored width is 124. Because of
   the addition, w must be plain pixels, not a percent or LV_SIZE_CONTENT. */
void lv_obj_set_content_width(lv_obj_t *obj, lv_coord_t w) {
    lv_coord_t extra = (lv_coord_t)(lv_obj_get_style_pad_left(obj, 0) + lv_obj_get_style_pad_right(obj, 0) +
                                    2 * border_w(obj));
    lv_obj_set_width(obj, (lv_coord_t)(w + extra));
}

void lv_obj_set_content_height(lv_obj_t *obj, lv_coord_t h) {
    lv_coord_t extra = (lv_coord_t)(lv_obj_get_style_pad_top(obj, 0) + lv_obj_get_style_pad_bottom(obj, 0) +
                                    2 * border_w(obj));
    lv_obj_set_height(obj, (lv_coord_t)(h + extra));
}

void lv_obj_set_layout(lv_obj_t *obj, uint32_t layout) {
    lv_obj_set_style_layout(obj, (uint16_t)layout, 0);
}

/* True when the parent's flex layout decides the place, so the object's x, y and align styles are
   ignored. NULL and objects without a parent give false. */
bool lv_obj_is_layout_positioned(const lv_obj_t *obj) {
    return obj && in_layout(obj) && obj->parent && has_flex(obj->parent);
}

void lv_obj_mark_layout_as_dirty(lv_obj_t *obj) {
    _lv_obj_changed(obj);
}

void lv_obj_set_align(lv_obj_t *obj, lv_align_t align) {
    lv_obj_set_style_align(obj, align, 0);
}

void lv_obj_align(lv_obj_t *obj, lv_align_t align, lv_coord_t x_ofs, lv_coord_t y_ofs) {
    lv_obj_set_style_align(obj, align, 0);
    lv_obj_set_pos(obj, x_ofs, y_ofs);
}

/* Computes a one-time position next to base and stores it as a plain top-left offset. No link to
   base is kept, so the call has to be repeated if base later moves or either object changes size. */
void lv_obj_align_to(lv_obj_t *obj, const lv_obj_t *base, lv_align_t align, lv_coord_t x_ofs,
                     lv_coord_t y_ofs) {
    if (!obj)
        return;
    /* The arithmetic below reads coords of the object, base and parent, which are current only
       after a layout pass. */
    lv_obj_update_layout(obj);
    if (base == NULL)
        base = obj->parent;
    if (!base || !obj->parent)
        return;
    lv_coord_t bw = lv_obj_get_width(base), bh = lv_obj_get_height(base);
    lv_coord_t w = lv_obj_get_width(obj), h = lv_obj_get_height(obj);
    lv_coord_t x = 0, y = 0;
    /* Each case gives the top-left corner relative to base's own top-left corner. The OUT_ cases
       put the object outside base, for example y = -h directly above it and y = bh directly below. */
    switch (align) {
    case LV_ALIGN_DEFAULT:
    case LV_ALIGN_TOP_LEFT:
        x = 0, y = 0;
        break;
    case LV_ALIGN_TOP_MID:
        x = bw / 2 - w / 2, y = 0;
        break;
    case LV_ALIGN_TOP_RIGHT:
        x = bw - w, y = 0;
        break;
    case LV_ALIGN_BOTTOM_LEFT:
        x = 0, y = bh - h;
        break;
    case LV_ALIGN_BOTTOM_MID:
        x = bw / 2 - w / 2, y = bh - h;
        break;
    case LV_ALIGN_BOTTOM_RIGHT:
        x = bw - w, y = bh - h;
        break;
    case LV_ALIGN_LEFT_MID:
        x = 0, y = bh / 2 - h / 2;
        break;
    case LV_ALIGN_RIGHT_MID:
        x = bw - w, y = bh / 2 - h / 2;
        break;
    case LV_ALIGN_CENTER:
        x = bw / 2 - w / 2, y = bh / 2 - h / 2;
        break;
    case LV_ALIGN_OUT_TOP_LEFT:
        x = 0, y = -h;
        break;
    case LV_ALIGN_OUT_TOP_MID:
        x = bw / 2 - w / 2, y = -h;
        break;
    case LV_ALIGN_OUT_TOP_RIGHT:
        x = bw - w, y = -h;
        break;
    case LV_ALIGN_OUT_BOTTOM_LEFT:
        x = 0, y = bh;
        break;
    case LV_ALIGN_OUT_BOTTOM_MID:
        x = bw / 2 - w / 2, y = bh;
        break;
    case LV_ALIGN_OUT_BOTTOM_RIGHT:
        x = bw - w, y = bh;
        break;
    case LV_ALIGN_OUT_LEFT_TOP:
        x = -w, y = 0;
        break;
    case LV_ALIGN_OUT_LEFT_MID:
        x = -w, y = bh / 2 - h / 2;
        break;
    case LV_ALIGN_OUT_LEFT_BOTTOM:
        x = -w, y = bh - h;
        break;
    case LV_ALIGN_OUT_RIGHT_TOP:
        x = bw, y = 0;
        break;
    case LV_ALIGN_OUT_RIGHT_MID:
        x = bw, y = bh / 2 - h / 2;
        break;
    case LV_ALIGN_OUT_RIGHT_BOTTOM:
        x = bw, y = bh - h;
        break;
    }
    const lv_obj_t *p = obj->parent;
    lv_coord_t pleft = (lv_coord_t)(lv_obj_get_style_pad_left(p, 0) + border_w(p));
    lv_coord_t ptop = (lv_coord_t)(lv_obj_get_style_pad_top(p, 0) + border_w(p));
    /* Turns the offset from base into one from the parent's content origin; the parent's scroll is
       added because placing subtracts it again. For x = 40 (right of a 40 wide base), x_ofs 3,
       base at 50, parent at 10, no scroll, padding 5 and border 1, the result is 40 + 3 + 50 - 10
       - 6 = 77. Placing adds 16 and lands on 93, which is 50 + 40 + 3. */
    x = (lv_coord_t)(x + x_ofs + base->coords.x1 - p->coords.x1 + p->scroll.x - pleft);
    y = (lv_coord_t)(y + y_ofs + base->coords.y1 - p->coords.y1 + p->scroll.y - ptop);
    /* The computed x and y count from the content's top-left corner, so a remaining center or
       right alignment would shift them a second time. */
    lv_obj_set_style_align(obj, LV_ALIGN_TOP_LEFT, 0);
    lv_obj_set_pos(obj, x, y);
}

void lv_obj_get_coords(const lv_obj_t *obj, lv_area_t *coords) {
    *coords = obj->coords;
}

/* Gives the position inside the parent's content box with scrolling undone, so scrolling the
   parent does not change the result. It derives from coords and therefore includes the translate
   style. Without a parent it is the absolute coordinate. */
lv_coord_t lv_obj_get_x(const lv_obj_t *obj) {
    const lv_obj_t *p = obj->parent;
    if (!p)
        return obj->coords.x1;
    return (lv_coord_t)(obj->coords.x1 - p->coords.x1 + p->scroll.x - lv_obj_get_style_pad_left(p, 0) -
                        border_w(p));
}

lv_coord_t lv_obj_get_y(const lv_obj_t *obj) {
    const lv_obj_t *p = obj->parent;
    if (!p)
        return obj->coords.y1;
    return (lv_coord_t)(obj->coords.y1 - p->coords.y1 + p->scroll.y - lv_obj_get_style_pad_top(p, 0) -
                        border_w(p));
}

lv_coord_t lv_obj_get_x2(const lv_obj_t *obj) {
    return (lv_coord_t)(lv_obj_get_x(obj) + lv_obj_get_width(obj));
}
lv_coord_t lv_obj_get_y2(const lv_obj_t *obj) {
    return (lv_coord_t)(lv_obj_get_y(obj) + lv_obj_get_height(obj));
}
/* Returns the style value as set, which may be a percent and is relative to the align point;
   lv_obj_get_x gives the resulting position instead. */
lv_coord_t lv_obj_get_x_aligned(const lv_obj_t *obj) {
    return lv_obj_get_style_x(obj, 0);
}
lv_coord_t lv_obj_get_y_aligned(const lv_obj_t *obj) {
    return lv_obj_get_style_y(obj, 0);
}
lv_coord_t lv_obj_get_width(const lv_obj_t *obj) {
    return lv_area_get_width(&obj->coords);
}
lv_coord_t lv_obj_get_height(const lv_obj_t *obj) {
    return lv_area_get_height(&obj->coords);
}

/* Works from the laid-out size, so it reflects the last pass and not a width style set since then. */
lv_coord_t lv_obj_get_content_width(const lv_obj_t *obj) {
    lv_area_t ins;
    _lv_obj_get_content_insets(obj, &ins);
    return (lv_coord_t)(lv_obj_get_width(obj) - ins.x1 - ins.x2);
}

lv_coord_t lv_obj_get_content_height(const lv_obj_t *obj) {
    lv_area_t ins;
    _lv_obj_get_content_insets(obj, &ins);
    return (lv_coord_t)(lv_obj_get_height(obj) - ins.y1 - ins.y2);
}

void lv_obj_get_content_coords(const lv_obj_t *obj, lv_area_t *area) {
    lv_area_t ins;
    _lv_obj_get_content_insets(obj, &ins);
    area->x1 = (lv_coord_t)(obj->coords.x1 + ins.x1);
    area->y1 = (lv_coord_t)(obj->coords.y1 + ins.y1);
    area->x2 = (lv_coord_t)(obj->coords.x2 - ins.x2);
    area->y2 = (lv_coord_t)(obj->coords.y2 - ins.y2);
}

/* Asks the object by event: a handler writes its natural size into the point, and if none does the
   answer is 0. Outside a sizing pass _lv_self_size_avail_w is LV_COORD_MAX, so the width is
   measured without a wrapping limit. */
lv_coord_t lv_obj_get_self_width(const lv_obj_t *obj) {
    lv_point_t p = {0, 0};
    lv_event_send((lv_obj_t *)obj, LV_EVENT_GET_SELF_SIZE, &p);
    return p.x;
}

lv_coord_t lv_obj_get_self_height(const lv_obj_t *obj) {
    lv_point_t p = {0, 0};
    lv_event_send((lv_obj_t *)obj, LV_EVENT_GET_SELF_SIZE, &p);
    return p.y;
}

bool lv_obj_refresh_self_size(lv_obj_t *obj) {
    _lv_obj_changed(obj);
    return true;
}

void lv_obj_refr_size(lv_obj_t *obj) {
    _lv_obj_changed(obj);
}
void lv_obj_refr_pos(lv_obj_t *obj) {
    _lv_obj_changed(obj);
}

void lv_obj_move_to(lv_obj_t *obj, lv_coord_t x, lv_coord_t y) {
    lv_obj_set_pos(obj, x, y);
}

void lv_obj_invalidate(const lv_obj_t *obj) {
    if (obj)
        _lv_obj_invalidate_painted(obj);
}

void lv_obj_invalidate_area(const lv_obj_t *obj, const lv_area_t *area) {
    lv_disp_t *d = obj ? lv_obj_get_disp(obj) : NULL;
    if (d && area)
        _lv_disp_inv_area(d, area);
}

/* An object counts as visible when neither it nor an ancestor is hidden and its screen is the
   active one or one of the two layers. Being scrolled or clipped out of view is not considered. */
bool lv_obj_is_visible(const lv_obj_t *obj) {
    for (const lv_obj_t *o = obj; o; o = o->parent)
        if (o->flags & LV_OBJ_FLAG_HIDDEN)
            return false;
    lv_disp_t *d = lv_obj_get_disp(obj);
    const lv_obj_t *scr = lv_obj_get_screen(obj);
    return d && (scr == d->act_scr || scr == d->top_layer || scr == d->sys_layer);
}

bool lv_obj_hit_test(lv_obj_t *obj, const lv_point_t *point) {
    return _lv_area_is_point_on(&obj->coords, point, 0);
}

void lv_obj_set_ext_click_area(lv_obj_t *obj, lv_coord_t size) {
    (void)obj, (void)size;
}

/* Also switches the layout style to flex, so choosing a flow is enough to turn the container into
   a flex container. */
void lv_obj_set_flex_flow(lv_obj_t *obj, lv_flex_flow_t flow) {
    lv_obj_set_style_flex_flow(obj, flow, 0);
    lv_obj_set_style_layout(obj, LV_LAYOUT_FLEX, 0);
}

void lv_obj_set_flex_align(lv_obj_t *obj, lv_flex_align_t main_place, lv_flex_align_t cross_place,
                           lv_flex_align_t track_cross_place) {
    lv_obj_set_style_flex_main_place(obj, main_place, 0);
    lv_obj_set_style_flex_cross_place(obj, cross_place, 0);
    lv_obj_set_style_flex_track_place(obj, track_cross_place, 0);
    lv_obj_set_style_layout(obj, LV_LAYOUT_FLEX, 0);
}

/* The parent is marked as well because the free space is shared by weight: a new weight on one
   item changes the sizes of its siblings. */
void lv_obj_set_flex_grow(lv_obj_t *obj, uint8_t grow) {
    lv_obj_set_style_flex_grow(obj, grow, 0);
    if (obj->parent)
        _lv_obj_changed(obj->parent);
}

void lv_flex_init(void) {}

/* The layout pass */

void lv_obj_update_layout(const lv_obj_t *obj) {
    /* Cheap to call repeatedly: when the screen's stamp equals the display's layout_gen nothing
       has changed since its last pass. A tree without a display is left as it is. */
    if (!obj)
        return;
    lv_obj_t *scr = lv_obj_get_screen(obj);
    lv_disp_t *d = lv_obj_get_disp(scr);
    if (!d || scr->layout_stamp == d->layout_gen)
        return;
    /* Changes made while laying out (by event handlers) wait for the next pass. */
    uint32_t gen = d->layout_gen;
    _lv_obj_layout_tree(scr);
    /* Stamps with the generation read before the pass. If a handler raised layout_gen meanwhile,
       the stamp no longer matches and the next call lays the tree out again; reading it here would
       lose that change. */
    scr->layout_stamp = gen;
}

/* Brings the active screen and both layers up to date. They share the display's generation but
   carry their own stamps, so one already brought up to date by lv_obj_update_layout is skipped. */
void _lv_disp_update_layout(lv_disp_t *disp) {
    lv_obj_t *trees[3] = {disp->act_scr, disp->top_layer, disp->sys_layer};
    for (int i = 0; i < 3; i++) {
        if (trees[i] && trees[i]->layout_stamp != disp->layout_gen) {
            uint32_t gen = disp->layout_gen;
            _lv_obj_layout_tree(trees[i]);
            trees[i]->layout_stamp = gen;
        }
    }
}

void _lv_obj_layout_tree(lv_obj_t *scr) {
    /* A size-changed handler asking for the layout gets the one in progress. */
    static bool running;
    /* The flag is shared by all trees, so a nested request for a different screen returns at once
       too. */
    if (running)
        return;
    running = true;
    lv_disp_t *d = lv_obj_get_disp(scr);
    lv_coord_t w = d ? lv_disp_get_hor_res(d) : lv_obj_get_width(scr);
    lv_coord_t h = d ? lv_disp_get_ver_res(d) : lv_obj_get_height(scr);
    /* A screen is always the size of its display. */
    size_obj(scr, w, h, w, h);
    /* Placing needs final sizes for alignment and flex positions, so it runs after the whole tree
       has been sized. */
    place_obj(scr, 0, 0);
    running = false;
}

/* Turns a percent style value into pixels and passes plain values through. A negative parent means
   its size is not known yet, and the percent then counts as 0. The product is formed in 32 bits so
   that it fits where lv_coord_t is narrower: 30 percent of 250 is 7500 / 100 = 75. */
static lv_coord_t resolve(lv_coord_t v, lv_coord_t parent) {
    if (LV_COORD_IS_PCT(v))
        return parent < 0 ? 0 : (lv_coord_t)((int32_t)parent * LV_COORD_GET_PCT(v) / 100);
    return v;
}

/* Width and height the children take, from the content box's origin; cw
 * and ch are the content box's size where known (-1 when not). */
static void children_extent(lv_obj_t *obj, lv_coord_t cw, lv_coord_t ch, lv_coord_t *ew, lv_coord_t *eh) {
    lv_coord_t w = 0, h = 0;
    bool flex = has_flex(obj);
    /* A flex container measures by laying its items out: wrapping needs the
     * known side. */
    if (flex)
        flex_layout(obj, cw, ch);
    for (uint32_t i = 0; i < obj->child_cnt; i++) {
        const lv_obj_t *c = obj->children[i];
        if (c->flags & LV_OBJ_FLAG_HIDDEN)
            continue;
        /* Flex items have just been given positions relative to the content box, so their far
           edges can be read directly. */
        if (flex && in_layout(c)) {
            w = LV_MAX(w, c->layout_x + c->layout_w);
            h = LV_MAX(h, c->layout_y + c->layout_h);
            continue;
        }
        /* These children do not stretch a content-sized parent; they are still sized and placed. */
        if (c->flags & (LV_OBJ_FLAG_FLOATING | LV_OBJ_FLAG_IGNORE_LAYOUT))
            continue;
        lv_align_t al = lv_obj_get_style_align(c, 0);
        lv_coord_t x = lv_obj_get_style_x(c, 0), y = lv_obj_get_style_y(c, 0);
        /* A percent offset refers to the very size being measured here, so it counts as 0 to avoid
           a circular dependency. */
        if (LV_COORD_IS_PCT(x))
            x = 0;
        if (LV_COORD_IS_PCT(y))
            y = 0;
        if (al == LV_ALIGN_DEFAULT || al == LV_ALIGN_TOP_LEFT) {
            w = LV_MAX(w, x + c->layout_w);
            h = LV_MAX(h, y + c->layout_h);
        } else {
            /* With center, right or bottom alignment the offset takes up extra room whichever sign
               it has. A centered child 40 wide with x -10 asks for 50, whereas the same child
               aligned top-left asks for 30. */
            w = LV_MAX(w, c->layout_w + LV_ABS(x));
            h = LV_MAX(h, c->layout_h + LV_ABS(y));
        }
    }
    *ew = w;
    *eh = h;
}

void _lv_obj_mark_layout(lv_obj_t *obj, bool self_only) {
    /* The weaker self-only mark never replaces a full one: on an object already fully dirty the
       flag stays 0, and a later full mark clears it. size_obj passes dirtiness on to the children
       only for a full mark. */
    obj->lay_self_only = self_only && (!obj->lay_dirty || obj->lay_self_only);
    obj->lay_dirty = 1;
    /* All the way up: a pass may have cleared an ancestor above one still marked. */
    for (lv_obj_t *p = obj->parent; p; p = p->parent)
        p->lay_child_dirty = 1;
}

/* Sizing is redone only where a change reaches: an object that is not marked
 * and gets what it got last time keeps its size and its children's layout.
 * A flex item that grows is sized twice per pass (unforced, then forced);
 * the unforced result is kept apart so that both calls can be answered. */
static bool size_cached(lv_obj_t *obj, lv_coord_t pw, lv_coord_t ph, lv_coord_t force_w, lv_coord_t force_h) {
    /* A marked object or one with a marked descendant can't be answered from here; size_obj then
       tries the cheaper re-check of its children or sizes in full. */
    if (obj->lay_dirty || obj->lay_child_dirty)
        return false;
    /* lay_in holds the four inputs of the last real sizing and lay_out its result. On an exact
       match the children's layout fits as well, so a stale mark left by an earlier unforced answer
       is dropped. */
    if (pw == obj->lay_in[0] && ph == obj->lay_in[1] && force_w == obj->lay_in[2] && force_h == obj->lay_in[3]) {
        obj->layout_w = obj->lay_out[0];
        obj->layout_h = obj->lay_out[1];
        obj->lay_stale = 0;
        return true;
    }
    /* lay_nat holds the parent size and result of the last unforced sizing. It answers the first
       of a growing item's two calls; the forced call that normally follows then matches lay_in and
       clears lay_stale. */
    if (force_w < 0 && force_h < 0 && obj->lay_nat_valid && pw == obj->lay_nat[0] && ph == obj->lay_nat[1]) {
        /* The children stay laid out for lay_in until placing settles it. */
        obj->layout_w = obj->lay_nat[2];
        obj->layout_h = obj->lay_nat[3];
        obj->lay_stale = 1;
        return true;
    }
    return false;
}

static void size_obj(lv_obj_t *obj, lv_coord_t pw, lv_coord_t ph, lv_coord_t force_w, lv_coord_t force_h);

/* Sizes again, with what they got last time, the children that are marked;
 * true when each comes out as it was in both the unforced and the last call,
 * which is all the object's own sizing took from them. */
static bool marked_children_kept(lv_obj_t *obj) {
    /* Whether its own width and height were known before its children were
     * measured, as sizing found them last time. */
    bool w_known = obj->lay_in[2] >= 0 || lv_obj_get_style_width(obj, 0) != LV_SIZE_CONTENT;
    bool h_known = obj->lay_in[3] >= 0 || lv_obj_get_style_height(obj, 0) != LV_SIZE_CONTENT;
    /* Without flex and with both sides known, children's sizes do not reach
     * its own sizing at all; placing them again (they may be aligned by
     * their size) is placing's business. */
    bool sizes_count = !w_known || !h_known || has_flex(obj);
    /* Children that are not marked are passed over, because their stored sizes are still the ones
       this object was sized with. */
    for (uint32_t i = 0; i < obj->child_cnt; i++) {
        lv_obj_t *c = obj->children[i];
        if (!c->lay_dirty && !c->lay_child_dirty)
            continue;
        /* A change of its place or flags concerns the parent's own sizing. */
        if (c->lay_dirty && !c->lay_self_only)
            return false;
        /* A stale child has its descendants laid out for other inputs than its current size, so
           its old result can't serve as a comparison. */
        if (c->lay_stale)
            return false;
        lv_coord_t in[4], out[2], nat[4];
        bool had_nat = c->lay_nat_valid;
        /* Copied because size_obj overwrites these fields while the old values are still needed as
           inputs and for comparison. */
        memcpy(in, c->lay_in, sizeof(in));
        memcpy(out, c->lay_out, sizeof(out));
        memcpy(nat, c->lay_nat, sizeof(nat));
        if (had_nat && (nat[0] != in[0] || nat[1] != in[1] || in[2] >= 0 || in[3] >= 0)) {
            /* Repeats the unforced call first, in the order the parent made them, when the last
               call had other inputs. If both calls were the same, the one below covers it. */
            size_obj(c, nat[0], nat[1], -1, -1);
            /* A growing flex item's unforced main size counts only while
             * the container's main size is not known yet. */
            bool use_w = !(in[2] >= 0 && w_known), use_h = !(in[3] >= 0 && h_known);
            if (sizes_count && ((use_w && c->layout_w != nat[2]) || (use_h && c->layout_h != nat[3])))
                return false;
        }
        /* Ends with the inputs the child had last, so its own descendants are laid out for its
           final size. Should a later child make this function return false, the full sizing can
           take the results for children already done from their caches. */
        size_obj(c, in[0], in[1], in[2], in[3]);
        if (sizes_count && (c->layout_w != out[0] || c->layout_h != out[1]))
            return false;
    }
    return true;
}

/* Sets layout_w and layout_h for an object inside a parent content box of pw by ph, where -1 means
   not known yet. A force value of 0 or more replaces the width or height style, as flex does for
   growing items; a negative one leaves it to the style. It tries the cache, then checks whether
   the changed children kept their sizes, and only then sizes in full. */
static void size_obj(lv_obj_t *obj, lv_coord_t pw, lv_coord_t ph, lv_coord_t force_w, lv_coord_t force_h) {
    if (size_cached(obj, pw, ph, force_w, force_h))
        return;
    /* Only something below changed, and it keeps the size this object saw:
     * this object's sizing stands (LVGL's rule: the parent's layout again
     * only when a child's size changed). */
    if (!obj->lay_dirty && !obj->lay_stale && pw == obj->lay_in[0] && ph == obj->lay_in[1] &&
        force_w == obj->lay_in[2] && force_h == obj->lay_in[3] && marked_children_kept(obj)) {
        obj->lay_child_dirty = 0;
        obj->layout_w = obj->lay_out[0];
        obj->layout_h = obj->lay_out[1];
        /* Tells place_obj to look through the children even if this object has not moved, since
           some of them were sized anew. */
        obj->lay_kept = 1;
        return;
    }
    /* Cleared first: a change made by a handler during the pass marks again. */
    bool dirty = obj->lay_dirty && !obj->lay_self_only;
    /* Other inputs alone leave the unforced result as it was. */
    if (obj->lay_dirty || obj->lay_child_dirty)
        obj->lay_nat_valid = 0;
    /* The mark that has to reach the children was saved in dirty above, as it can't be read from
       here on. */
    obj->lay_dirty = obj->lay_child_dirty = obj->lay_stale = obj->lay_self_only = 0;
    /* Makes place_obj recompute coords and visit every child, even if the position stays the same. */
    obj->lay_place = 1;
    lv_coord_t sw = lv_obj_get_style_width(obj, 0), sh = lv_obj_get_style_height(obj, 0);
    lv_area_t ins;
    _lv_obj_get_content_insets(obj, &ins);
    lv_coord_t pad_h = (lv_coord_t)(ins.x1 + ins.x2);
    lv_coord_t pad_v = (lv_coord_t)(ins.y1 + ins.y2);
    lv_coord_t min_w = resolve(lv_obj_get_style_min_width(obj, 0), pw);
    lv_coord_t max_w = resolve(lv_obj_get_style_max_width(obj, 0), pw);
    lv_coord_t min_h = resolve(lv_obj_get_style_min_height(obj, 0), ph);
    lv_coord_t max_h = resolve(lv_obj_get_style_max_height(obj, 0), ph);
    bool content_w = force_w < 0 && sw == LV_SIZE_CONTENT;
    bool content_h = force_h < 0 && sh == LV_SIZE_CONTENT;
    /* A forced size wins, then LV_SIZE_CONTENT leaves -1 to be filled in once the children are
       measured, and otherwise the style is resolved against the parent. */
    lv_coord_t w = force_w >= 0 ? force_w : content_w ? -1 : resolve(sw, pw);
    lv_coord_t h = force_h >= 0 ? force_h : content_h ? -1 : resolve(sh, ph);
    /* Forced sizes are clamped too, so a growing item given 100 with a maximum of 80 ends up 80
       wide. */
    if (w >= 0)
        w = LV_CLAMP(min_w, w, max_w);
    if (h >= 0)
        h = LV_CLAMP(min_h, h, max_h);

    /* Children first: a content-sized object needs their sizes. */
    lv_coord_t cw = w >= 0 ? (lv_coord_t)(w - pad_h) : -1;
    lv_coord_t ch = h >= 0 ? (lv_coord_t)(h - pad_v) : -1;
    for (uint32_t i = 0; i < obj->child_cnt; i++) {
        /* Inherited properties may have changed for the whole subtree. */
        if (dirty)
            obj->children[i]->lay_dirty = 1;
        /* If this object's own side is still unknown the children get -1 for it, so their percent
           sizes on that side become 0 before their minimum is applied. */
        size_obj(obj->children[i], cw, ch, -1, -1);
    }

    lv_point_t self = {0, 0};
    /* Set after the children, because sizing them in full puts the variable back to LV_COORD_MAX.
       With an unknown width the maximum width gives the limit: a maximum of 200 with 20 of padding
       lets text wrap at 180. */
    _lv_self_size_avail_w =
        cw >= 0 ? cw : (max_w < LV_COORD_MAX ? (lv_coord_t)(max_w - pad_h) : LV_COORD_MAX);
    lv_event_send(obj, LV_EVENT_GET_SELF_SIZE, &self);
    /* Reset so that self-size requests made outside this step are not limited by this object's
       width. */
    _lv_self_size_avail_w = LV_COORD_MAX;

    if (w < 0 || h < 0) {
        lv_coord_t ew, eh;
        children_extent(obj, cw, ch, &ew, &eh);
        if (w < 0) {
            /* The content must fit both the children and the object's own drawing, so the larger
               counts. With children 80 wide, a self width of 60 and 20 of padding, w is 100 and
               the measurement below runs with 80 available. */
            w = (lv_coord_t)(LV_MAX(ew, self.x) + pad_h);
            w = LV_CLAMP(min_w, w, max_w);
            cw = (lv_coord_t)(w - pad_h);
            /* Measure once more now the width is known (wrapping text). */
            _lv_self_size_avail_w = cw;
            self.x = self.y = 0;
            lv_event_send(obj, LV_EVENT_GET_SELF_SIZE, &self);
            _lv_self_size_avail_w = LV_COORD_MAX;
        }
        if (h < 0) {
            /* Uses the self height measured again above if the width came from the content, so the
               height belongs to the final width. */
            h = (lv_coord_t)(LV_MAX(eh, self.y) + pad_v);
            h = LV_CLAMP(min_h, h, max_h);
            ch = (lv_coord_t)(h - pad_v);
        }
    }
    obj->layout_w = w;
    obj->layout_h = h;
    /* Runs with both sides now known, even if measuring has already laid the items out: growing,
       centering and spacing need the final content size. */
    if (has_flex(obj))
        flex_layout(obj, cw, ch);
    /* Recorded last, together with the results, so the caches describe a finished sizing. */
    obj->lay_in[0] = pw;
    obj->lay_in[1] = ph;
    obj->lay_in[2] = force_w;
    obj->lay_in[3] = force_h;
    obj->lay_out[0] = w;
    obj->lay_out[1] = h;
    /* Kept separately because the forced call for a growing item overwrites lay_in but must leave
       the unforced result usable in the next pass. */
    if (force_w < 0 && force_h < 0) {
        obj->lay_nat[0] = pw;
        obj->lay_nat[1] = ph;
        obj->lay_nat[2] = w;
        obj->lay_nat[3] = h;
        obj->lay_nat_valid = 1;
    }
}

/* Places a child in its parent's content box (cont) by flex or alignment. */
static void place_child(lv_obj_t *obj, lv_obj_t *c, const lv_area_t *cont, bool flex) {
    lv_coord_t cw = lv_area_get_width(cont), ch = lv_area_get_height(cont);
    lv_coord_t rx, ry;
    /* Flex has already worked out the position within the content box, scroll not included. */
    if (flex && in_layout(c)) {
        rx = c->layout_x;
        ry = c->layout_y;
    } else {
        lv_coord_t w = c->layout_w, h = c->layout_h;
        /* Percent offsets are resolved against the content box, whose size is final by now. */
        rx = resolve(lv_obj_get_style_x(c, 0), cw);
        ry = resolve(lv_obj_get_style_y(c, 0), ch);
        switch (lv_obj_get_style_align(c, 0)) {
        case LV_ALIGN_TOP_MID:
            /* Halves are taken separately with integer division: a child 31 wide in a box of 100
               starts at 50 - 15 = 35. */
            rx = (lv_coord_t)(rx + cw / 2 - w / 2);
            break;
        case LV_ALIGN_TOP_RIGHT:
            rx = (lv_coord_t)(rx + cw - w);
            break;
        case LV_ALIGN_BOTTOM_LEFT:
            ry = (lv_coord_t)(ry + ch - h);
            break;
        case LV_ALIGN_BOTTOM_MID:
            rx = (lv_coord_t)(rx + cw / 2 - w / 2);
            ry = (lv_coord_t)(ry + ch - h);
            break;
        case LV_ALIGN_BOTTOM_RIGHT:
            rx = (lv_coord_t)(rx + cw - w);
            ry = (lv_coord_t)(ry + ch - h);
            break;
        case LV_ALIGN_LEFT_MID:
            ry = (lv_coord_t)(ry + ch / 2 - h / 2);
            break;
        case LV_ALIGN_RIGHT_MID:
            rx = (lv_coord_t)(rx + cw - w);
            ry = (lv_coord_t)(ry + ch / 2 - h / 2);
            break;
        case LV_ALIGN_CENTER:
            rx = (lv_coord_t)(rx + cw / 2 - w / 2);
            ry = (lv_coord_t)(ry + ch / 2 - h / 2);
            break;
        /* Top-left, default and the OUT_ values leave the offsets counting from the content's
           top-left corner. */
        default:
            break;
        }
    }
    /* Scrolling is applied here and nowhere else in placing, for flex and aligned children alike:
       with the content at 16, rx 77 and scroll 10, the child goes to 83. */
    place_obj(c, (lv_coord_t)(cont->x1 + rx - obj->scroll.x), (lv_coord_t)(cont->y1 + ry - obj->scroll.y));
}

static void place_obj(lv_obj_t *obj, lv_coord_t x, lv_coord_t y) {
    /* Its last size came from a cache whose children were laid out for
     * another size: lay them out for this one. */
    if (obj->lay_stale) {
        /* Without this mark size_obj would answer from lay_nat again and leave the children as
           they are. The stale flag in turn rules out the shortcut that keeps the old sizing. */
        obj->lay_child_dirty = 1;
        size_obj(obj, obj->lay_nat[0], obj->lay_nat[1], -1, -1);
    }
    /* Not sized anew and where it was: its whole subtree is where it was,
     * except children sized anew below a sizing that stood; those keep
     * their places too (their sizes and what places them are as they were). */
    if (!obj->lay_place && x == obj->lay_at.x && y == obj->lay_at.y) {
        if (obj->lay_kept) {
            obj->lay_kept = 0;
            obj->paint_below = 1;
            lv_area_t cont;
            bool got = false, flex = false;
            for (uint32_t i = 0; i < obj->child_cnt; i++) {
                lv_obj_t *c = obj->children[i];
                /* Visits only children with something to do: sized anew, kept with changes further
                   down, or stale. */
                if (!c->lay_place && !c->lay_kept && !c->lay_stale)
                    continue;
                /* The content box is fetched once, for the first such child. This object's coords
                   are still valid as it has neither moved nor been resized. */
                if (!got) {
                    lv_obj_get_content_coords(obj, &cont);
                    flex = has_flex(obj);
                    got = true;
                }
                place_child(obj, c, &cont, flex);
            }
        }
        return;
    }
    obj->lay_place = obj->lay_kept = 0;
    obj->lay_at.x = x;
    obj->lay_at.y = y;
    obj->paint_check = 1;
    /* The old size has to be read before coords is overwritten; it decides at the end whether the
       size event is sent. */
    lv_coord_t ow = lv_area_get_width(&obj->coords), oh = lv_area_get_height(&obj->coords);
    x = (lv_coord_t)(x + lv_obj_get_style_translate_x(obj, 0));
    y = (lv_coord_t)(y + lv_obj_get_style_translate_y(obj, 0));
    /* Areas include their last pixel, hence the - 1: a width of 10 at x 5 covers 5 to 14. */
    lv_area_set(&obj->coords, x, y, (lv_coord_t)(x + obj->layout_w - 1), (lv_coord_t)(y + obj->layout_h - 1));

    lv_area_t cont;
    lv_obj_get_content_coords(obj, &cont);
    bool flex = has_flex(obj);
    for (uint32_t i = 0; i < obj->child_cnt; i++)
        place_child(obj, obj->children[i], &cont, flex);
    /* Sent after the children are placed, so a handler sees the final coords of the whole subtree.
       A pure move sends nothing. */
    if (ow != obj->layout_w || oh != obj->layout_h)
        lv_event_send(obj, LV_EVENT_SIZE_CHANGED, NULL);
}

/* Start offset and extra gap for placing items in free space. */
static void place_free(lv_flex_align_t place, lv_coord_t free, uint32_t n, lv_coord_t *start,
                       lv_coord_t *gap) {
    *start = 0;
    *gap = 0;
    /* Spreading a shortage would make items overlap, so the spacing modes fall back to the start.
       End and center keep the negative value and let the content run over the start edge. The
       comparison relies on the spacing modes coming last in the enum. */
    if (free < 0 && place >= LV_FLEX_ALIGN_SPACE_EVENLY)
        return;
    switch (place) {
    case LV_FLEX_ALIGN_END:
        *start = free;
        break;
    case LV_FLEX_ALIGN_CENTER:
        *start = (lv_coord_t)(free / 2);
        break;
    /* The space before the first item equals the space between items: 100 free with 3 items gives
       a start and a gap of 25. */
    case LV_FLEX_ALIGN_SPACE_EVENLY:
        *gap = (lv_coord_t)(free / (lv_coord_t)(n + 1));
        *start = *gap;
        break;
    /* Each item gets half a gap on either side: 90 free with 3 items gives a gap of 30 and a start
       of 15. */
    case LV_FLEX_ALIGN_SPACE_AROUND:
        *gap = (lv_coord_t)(n ? free / (lv_coord_t)n : 0);
        *start = (lv_coord_t)(*gap / 2);
        break;
    case LV_FLEX_ALIGN_SPACE_BETWEEN:
        /* Free space goes between items only, 50 each for 100 free and 3 items. A single item
           stays at the start, which also avoids dividing by zero. */
        if (n > 1)
            *gap = (lv_coord_t)(free / (lv_coord_t)(n - 1));
        break;
    default:
        break;
    }
}

/* Both macros read the local variable row, so they work only where one is in scope. They let the
   same code serve rows and columns. */
#define MAIN(o) (row ? (o)->layout_w : (o)->layout_h)
#define CROSS(o) (row ? (o)->layout_h : (o)->layout_w)

/* Arranges the children that take part in the layout into tracks and stores their positions
   relative to the content box. cw or ch may be -1 while the container is being measured; without a
   known main size nothing wraps or grows, and free space on an unknown side counts as 0. */
static void flex_layout(lv_obj_t *obj, lv_coord_t cw, lv_coord_t ch) {
    lv_flex_flow_t flow = lv_obj_get_style_flex_flow(obj, 0);
    bool row = !(flow & _LV_FLEX_COLUMN);
    bool wrap = flow & _LV_FLEX_WRAP;
    bool rev = flow & _LV_FLEX_REVERSE;
    lv_flex_align_t main_place = lv_obj_get_style_flex_main_place(obj, 0);
    lv_flex_align_t cross_place = lv_obj_get_style_flex_cross_place(obj, 0);
    lv_flex_align_t track_place = lv_obj_get_style_flex_track_place(obj, 0);
    /* The gap between neighbors in a row is the column padding, and the one between rows is the
       row padding; for a column flow they swap. */
    lv_coord_t gap_main = row ? lv_obj_get_style_pad_column(obj, 0) : lv_obj_get_style_pad_row(obj, 0);
    lv_coord_t gap_cross = row ? lv_obj_get_style_pad_row(obj, 0) : lv_obj_get_style_pad_column(obj, 0);
    lv_coord_t main_size = row ? cw : ch;
    lv_coord_t cross_size = row ? ch : cw;

    /* First pass: count tracks and their cross sizes for track placement. */
    lv_coord_t tracks_cross = 0;
    uint32_t track_cnt = 0;
    uint32_t i = 0;
    while (i < obj->child_cnt) {
        lv_coord_t used = 0, tcross = 0;
        uint32_t n = 0, j = i;
        for (; j < obj->child_cnt; j++) {
            /* Reverse flows walk the children from last to first, and every loop over a track must
               use the same mapping. Wrapping therefore puts the last child in the first track. */
            lv_obj_t *c = obj->children[rev ? obj->child_cnt - 1 - j : j];
            if (!in_layout(c))
                continue;
            /* Growing items count as 0 when tracks are split up, since they take whatever the
               others leave over. */
            lv_coord_t m = lv_obj_get_style_flex_grow(c, 0) ? 0 : MAIN(c);
            /* The n > 0 test lets an item larger than the track have a track of its own, so every
               round takes at least one item. With a main size of 100, a gap of 10 and items of 40,
               two fill 90; the third would need 140 and starts a new track. */
            if (wrap && n > 0 && main_size >= 0 && used + gap_main + m > main_size)
                break;
            used = (lv_coord_t)(used + (n ? gap_main : 0) + m);
            tcross = LV_MAX(tcross, CROSS(c));
            n++;
        }
        /* The remaining children are all outside the layout; counting an empty track would add a
           gap and shift the others. */
        if (n == 0)
            break;
        tracks_cross = (lv_coord_t)(tracks_cross + (track_cnt ? gap_cross : 0) + tcross);
        track_cnt++;
        i = j;
    }
    lv_coord_t tpos, tgap;
    /* Spreads whole tracks across the container: with a cross size of 100 and tracks of 30 and 30
       with a gap of 10, 30 is free and centering starts at 15. */
    place_free(track_place, cross_size >= 0 ? (lv_coord_t)(cross_size - tracks_cross) : 0, track_cnt, &tpos,
               &tgap);

    i = 0;
    while (i < obj->child_cnt) {
        /* Gather one track. */
        lv_coord_t used = 0, tcross = 0;
        uint32_t n = 0, grow_sum = 0, j = i;
        for (; j < obj->child_cnt; j++) {
            lv_obj_t *c = obj->children[rev ? obj->child_cnt - 1 - j : j];
            if (!in_layout(c))
                continue;
            uint8_t g = lv_obj_get_style_flex_grow(c, 0);
            lv_coord_t m = g ? 0 : MAIN(c);
            /* Must break exactly where the first pass did, as the track offsets rest on that
               count. */
            if (wrap && n > 0 && main_size >= 0 && used + gap_main + m > main_size)
                break;
            used = (lv_coord_t)(used + (n ? gap_main : 0) + m);
            grow_sum += g;
            n++;
        }
        if (n == 0)
            break;
        /* Grow items share the free main size; their children follow. */
        if (grow_sum && main_size >= 0) {
            /* An overfull track leaves nothing to share, so its growing items get a forced size of
               0, subject to their minimum. */
            lv_coord_t free = (lv_coord_t)LV_MAX(0, main_size - used);
            lv_coord_t left = free;
            uint32_t grow_left = grow_sum;
            for (uint32_t k = i; k < j; k++) {
                lv_obj_t *c = obj->children[rev ? obj->child_cnt - 1 - k : k];
                uint8_t g = in_layout(c) ? lv_obj_get_style_flex_grow(c, 0) : 0;
                if (!g)
                    continue;
                /* The last growing item takes all that is left, so rounding loses no pixels: 100
                   shared by three items of weight 1 gives 33, 33 and 34. */
                lv_coord_t m = grow_left == g ? left : (lv_coord_t)((int32_t)free * g / (int32_t)grow_sum);
                left = (lv_coord_t)(left - m);
                grow_left -= g;
                if (row)
                    size_obj(c, cw, ch, m, -1);
                else
                    size_obj(c, cw, ch, -1, m);
            }
            used = (lv_coord_t)(used + free);
        }
        for (uint32_t k = i; k < j; k++) {
            lv_obj_t *c = obj->children[rev ? obj->child_cnt - 1 - k : k];
            /* Measured after growing, because a new main size can change the cross size, as when
               text wraps differently. */
            if (in_layout(c))
                tcross = LV_MAX(tcross, CROSS(c));
        }
        lv_coord_t pos, extra;
        /* After growing has used up the free space this gets 0 and the main placement has no
           effect. */
        place_free(main_place, main_size >= 0 ? (lv_coord_t)(main_size - used) : 0, n, &pos, &extra);
        bool first = true;
        for (uint32_t k = i; k < j; k++) {
            lv_obj_t *c = obj->children[rev ? obj->child_cnt - 1 - k : k];
            if (!in_layout(c))
                continue;
            if (!first)
                pos = (lv_coord_t)(pos + gap_main + extra);
            first = false;
            /* Any cross placement other than center and end aligns items with the start of the
               track. */
            lv_coord_t cpos = tpos;
            if (cross_place == LV_FLEX_ALIGN_CENTER)
                cpos = (lv_coord_t)(tpos + (tcross - CROSS(c)) / 2);
            else if (cross_place == LV_FLEX_ALIGN_END)
                cpos = (lv_coord_t)(tpos + tcross - CROSS(c));
            if (row) {
                c->layout_x = pos;
                c->layout_y = cpos;
            } else {
                c->layout_x = cpos;
                c->layout_y = pos;
            }
            pos = (lv_coord_t)(pos + MAIN(c));
        }
        /* The next track starts after this one's actual cross size, the normal gap and the extra
           gap from track placement. */
        tpos = (lv_coord_t)(tpos + tcross + gap_cross + tgap);
        i = j;
    }
}

/* Scrolling */

void _lv_obj_get_children_extent(const lv_obj_t *obj, lv_area_t *ext) {
    lv_area_t cont;
    lv_obj_get_content_coords(obj, &cont);
    lv_coord_t x2 = 0, y2 = 0, x1 = 0, y1 = 0;
    for (uint32_t i = 0; i < obj->child_cnt; i++) {
        const lv_obj_t *c = obj->children[i];
        if (c->flags & (LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_FLOATING))
            continue;
        /* Unscrolled position relative to the content box. */
        lv_coord_t cx1 = (lv_coord_t)(c->coords.x1 - cont.x1 + obj->scroll.x);
        lv_coord_t cy1 = (lv_coord_t)(c->coords.y1 - cont.y1 + obj->scroll.y);
        x1 = LV_MIN(x1, cx1);
        y1 = LV_MIN(y1, cy1);
        x2 = LV_MAX(x2, (lv_coord_t)(cx1 + lv_obj_get_width(c)));
        y2 = LV_MAX(y2, (lv_coord_t)(cy1 + lv_obj_get_height(c)));
    }
    lv_area_set(ext, x1, y1, x2, y2);
}

void lv_obj_set_scrollbar_mode(lv_obj_t *obj, lv_scrollbar_mode_t mode) {
    obj->scrollbar_mode = mode;
    lv_obj_invalidate(obj);
}
/* The direction restricts lv_obj_scroll_by_bounded and the scroll-to-view functions;
   lv_obj_scroll_to moves along either axis regardless. */
void lv_obj_set_scroll_dir(lv_obj_t *obj, lv_dir_t dir) {
    obj->scroll_dir = dir;
}
void lv_obj_set_scroll_snap_x(lv_obj_t *obj, lv_scroll_snap_t align) {
    (void)obj, (void)align;
}
void lv_obj_set_scroll_snap_y(lv_obj_t *obj, lv_scroll_snap_t align) {
    (void)obj, (void)align;
}
lv_scrollbar_mode_t lv_obj_get_scrollbar_mode(const lv_obj_t *obj) {
    return obj->scrollbar_mode;
}
lv_dir_t lv_obj_get_scroll_dir(const lv_obj_t *obj) {
    return obj->scroll_dir;
}
lv_coord_t lv_obj_get_scroll_x(const lv_obj_t *obj) {
    return obj->scroll.x;
}
lv_coord_t lv_obj_get_scroll_y(const lv_obj_t *obj) {
    return obj->scroll.y;
}
lv_coord_t lv_obj_get_scroll_top(lv_obj_t *obj) {
    return obj->scroll.y;
}
lv_coord_t lv_obj_get_scroll_left(lv_obj_t *obj) {
    return obj->scroll.x;
}

/* Distance left to scroll down, never below 0: children reaching to 300 in a content height of 200
   with scroll 40 leave 60. */
lv_coord_t lv_obj_get_scroll_bottom(lv_obj_t *obj) {
    lv_obj_update_layout(obj);
    lv_area_t ext;
    _lv_obj_get_children_extent(obj, &ext);
    return (lv_coord_t)LV_MAX(0, ext.y2 - lv_obj_get_content_height(obj) - obj->scroll.y);
}

lv_coord_t lv_obj_get_scroll_right(lv_obj_t *obj) {
    lv_obj_update_layout(obj);
    lv_area_t ext;
    _lv_obj_get_children_extent(obj, &ext);
    return (lv_coord_t)LV_MAX(0, ext.x2 - lv_obj_get_content_width(obj) - obj->scroll.x);
}

static void set_scroll(lv_obj_t *obj, lv_coord_t x, lv_coord_t y) {
    /* Repeated values, as an animation can deliver after rounding, cause neither a new layout nor
       an event. */
    if (obj->scroll.x == x && obj->scroll.y == y)
        return;
    obj->scroll.x = x;
    obj->scroll.y = y;
    /* The children's coords include the scroll offset, so they follow at the next layout pass; a
       scroll handler needing current ones must ask for a layout update. */
    _lv_obj_changed(obj);
    lv_event_send(obj, LV_EVENT_SCROLL, NULL);
}

/* Reads the other axis at every step, so a horizontal and a vertical animation can run together
   without undoing each other. */
static void scroll_x_anim(void *obj, int32_t v) {
    set_scroll(obj, (lv_coord_t)v, ((lv_obj_t *)obj)->scroll.y);
}

static void scroll_y_anim(void *obj, int32_t v) {
    set_scroll(obj, ((lv_obj_t *)obj)->scroll.x, (lv_coord_t)v);
}

static void scroll_anim_ready(lv_anim_t *a) {
    lv_obj_t *obj = a->var;
    /* When both axes are moving, the first to finish finds the other still running and stays
       silent, so the end is reported once. */
    if (!lv_anim_get(obj, a->exec_cb == scroll_x_anim ? scroll_y_anim : scroll_x_anim))
        lv_event_send(obj, LV_EVENT_SCROLL_END, NULL);
}

/* As in LVGL: half the display's width a second, eased out, 200 to 400 ms. */
static void start_scroll_anim(lv_obj_t *obj, lv_anim_exec_xcb_t exec, lv_coord_t from, lv_coord_t to) {
    lv_disp_t *d = lv_obj_get_disp(obj);
    /* At least 1, so the time calculation never divides by zero. */
    uint32_t speed = (uint32_t)LV_MAX(1, (d ? lv_disp_get_hor_res(d) : 320) / 2);
    /* On a display 320 wide the speed is 160 pixels a second: 48 pixels take 300 ms, while 80
       would take 500 and are cut to 400. */
    uint32_t t = LV_CLAMP(200u, lv_anim_speed_to_time(speed, from, to), 400u);
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, obj);
    lv_anim_set_exec_cb(&a, exec);
    lv_anim_set_values(&a, from, to);
    lv_anim_set_time(&a, t);
    lv_anim_set_path_cb(&a, lv_anim_path_ease_out);
    lv_anim_set_ready_cb(&a, scroll_anim_ready);
    lv_anim_start(&a);
}

/* Sets the offset as given, without limiting it to the content. Without animation a change sends
   the scroll event but no begin or end event. */
void lv_obj_scroll_to(lv_obj_t *obj, lv_coord_t x, lv_coord_t y, lv_anim_enable_t anim_en) {
    /* A new scroll starts from where a running one has got to. */
    lv_anim_del(obj, scroll_x_anim);
    lv_anim_del(obj, scroll_y_anim);
    if (anim_en == LV_ANIM_OFF) {
        set_scroll(obj, x, y);
        return;
    }
    /* Checked before the begin event: with no animation to start, no end event would ever follow
       it. */
    if (obj->scroll.x == x && obj->scroll.y == y)
        return;
    lv_event_send(obj, LV_EVENT_SCROLL_BEGIN, NULL);
    if (obj->scroll.x != x)
        start_scroll_anim(obj, scroll_x_anim, obj->scroll.x, x);
    if (obj->scroll.y != y)
        start_scroll_anim(obj, scroll_y_anim, obj->scroll.y, y);
}

/* Deltas describe how the content moves, so they are subtracted from the offset: with scroll 50 a
   dx of 20 gives 30 and moves the children to the right. */
void lv_obj_scroll_by(lv_obj_t *obj, lv_coord_t dx, lv_coord_t dy, lv_anim_enable_t anim_en) {
    lv_obj_scroll_to(obj, (lv_coord_t)(obj->scroll.x - dx), (lv_coord_t)(obj->scroll.y - dy), anim_en);
}

void lv_obj_scroll_by_bounded(lv_obj_t *obj, lv_coord_t dx, lv_coord_t dy, lv_anim_enable_t anim_en) {
    lv_obj_update_layout(obj);
    lv_area_t ext;
    _lv_obj_get_children_extent(obj, &ext);
    /* Scrolling stops where the far edge of the children meets the content box, or at 0 if
       everything fits. Children extending before the origin make the lower limit negative. */
    lv_coord_t max_x = (lv_coord_t)LV_MAX(0, ext.x2 - lv_obj_get_content_width(obj));
    lv_coord_t max_y = (lv_coord_t)LV_MAX(0, ext.y2 - lv_obj_get_content_height(obj));
    lv_coord_t min_x = (lv_coord_t)LV_MIN(0, ext.x1), min_y = (lv_coord_t)LV_MIN(0, ext.y1);
    /* With a content width of 200, children up to 300 and scroll 80, a dx of -50 asks for 130 and
       is limited to 100. */
    lv_coord_t x = (lv_coord_t)LV_CLAMP(min_x, obj->scroll.x - dx, max_x);
    lv_coord_t y = (lv_coord_t)LV_CLAMP(min_y, obj->scroll.y - dy, max_y);
    /* A locked axis keeps its present offset, even one outside the limits. */
    if (!(obj->scroll_dir & LV_DIR_HOR))
        x = obj->scroll.x;
    if (!(obj->scroll_dir & LV_DIR_VER))
        y = obj->scroll.y;
    lv_obj_scroll_to(obj, x, y, anim_en);
}

void lv_obj_scroll_to_x(lv_obj_t *obj, lv_coord_t x, lv_anim_enable_t anim_en) {
    lv_obj_scroll_to(obj, x, obj->scroll.y, anim_en);
}

void lv_obj_scroll_to_y(lv_obj_t *obj, lv_coord_t y, lv_anim_enable_t anim_en) {
    lv_obj_scroll_to(obj, obj->scroll.x, y, anim_en);
}

static void scroll_parent_to_show(lv_obj_t *parent, const lv_obj_t *child, lv_anim_enable_t anim_en) {
    lv_area_t cont;
    lv_obj_get_content_coords(parent, &cont);
    lv_coord_t dy = 0, dx = 0;
    /* Moves by the least amount that brings the edge into view, the top and left edges being
       tested first. With the content at 0 to 99 and a child at 120 to 139, dy is 99 - 139 = -40
       and the child ends at 80 to 99. */
    if (child->coords.y1 < cont.y1)
        dy = (lv_coord_t)(cont.y1 - child->coords.y1);
    else if (child->coords.y2 > cont.y2)
        dy = (lv_coord_t)(cont.y2 - child->coords.y2);
    if (child->coords.x1 < cont.x1)
        dx = (lv_coord_t)(cont.x1 - child->coords.x1);
    else if (child->coords.x2 > cont.x2)
        dx = (lv_coord_t)(cont.x2 - child->coords.x2);
    if (!(parent->scroll_dir & LV_DIR_HOR))
        dx = 0;
    if (!(parent->scroll_dir & LV_DIR_VER))
        dy = 0;
    if (dx || dy)
        lv_obj_scroll_by(parent, dx, dy, anim_en);
}

void lv_obj_scroll_to_view(lv_obj_t *obj, lv_anim_enable_t anim_en) {
    lv_obj_update_layout(obj);
    lv_obj_t *p = obj->parent;
    /* Takes the nearest scrollable ancestor; the ones further out stay where they are, unlike in
       the recursive version. */
    while (p && !lv_obj_has_flag(p, LV_OBJ_FLAG_SCROLLABLE))
        p = p->parent;
    if (p)
        scroll_parent_to_show(p, obj, anim_en);
}

void lv_obj_scroll_to_view_recursive(lv_obj_t *obj, lv_anim_enable_t anim_en) {
    lv_obj_update_layout(obj);
    for (lv_obj_t *p = obj->parent; p; p = p->parent) {
        if (lv_obj_has_flag(p, LV_OBJ_FLAG_SCROLLABLE)) {
            scroll_parent_to_show(p, obj, anim_en);
            /* Scrolling an inner parent moves the object, so its coords are refreshed before the
               next ancestor works out its own distance. */
            lv_obj_update_layout(obj);
        }
    }
}

/* Looks for running scroll animations, so a jump made without animation is never reported as
   scrolling. */
bool lv_obj_is_scrolling(const lv_obj_t *obj) {
    return lv_anim_get((void *)obj, scroll_x_anim) || lv_anim_get((void *)obj, scroll_y_anim);
}
