/* Displays: registration, screens and layers, the refresh timer. */
#include "lv_private.h"

#include <stdlib.h>

static lv_disp_t *disp_head;
/* Used wherever a caller passes no display. The first display registered stays the default until
   it is removed or another is set; the list itself has the newest at its head. */
static lv_disp_t *disp_def;

lv_disp_t *_lv_disp_list(void) {
    return disp_head;
}

/* Every tree of every display is to be laid out and compared whole. */
static void all_changed(void) {
    for (lv_disp_t *d = disp_head; d; d = d->next) {
        d->layout_gen++;
        d->paint_all = 1;
        for (uint32_t i = 0; i < d->screen_cnt; i++)
            d->screens[i]->lay_dirty = 1;
        if (d->top_layer)
            d->top_layer->lay_dirty = 1;
        if (d->sys_layer)
            d->sys_layer->lay_dirty = 1;
    }
}

/* A full repaint as well as a new layout, since there is no telling here which objects use the
   changed style. */
void _lv_style_changed(void) {
    for (lv_disp_t *d = disp_head; d; d = d->next)
        d->invalid = 1;
    all_changed();
}

/* The cast comes before the multiplication, so the product is formed in 64 bits. */
static inline int64_t area_size(const lv_area_t *a) {
    return (int64_t)lv_area_get_width(a) * lv_area_get_height(a);
}

/* Adds a rectangle, clipped to the display, to what the next frame redraws. Both corners are
   included in an area. Once the whole display is invalid the list no longer matters, so nothing is
   added. */
void _lv_disp_inv_area(lv_disp_t *d, const lv_area_t *area) {
    if (!d || d->invalid)
        return;
    lv_area_t scr = {0, 0, (lv_coord_t)(d->driver->hor_res - 1), (lv_coord_t)(d->driver->ver_res - 1)};
    lv_area_t a;
    if (!_lv_area_intersect(&a, area, &scr))
        return;
    /* Join with any area it overlaps or touches when the union is not much
     * bigger than both; again until nothing joins. */
    bool joined = true;
    while (joined) {
        joined = false;
        for (uint8_t i = 0; i < d->inv_cnt; i++) {
            lv_area_t *b = &d->inv_areas[i];
            /* The + 1 lets neighbours count as touching: an area ending at x 9 meets one starting
               at x 10. */
            if (a.x1 > b->x2 + 1 || b->x1 > a.x2 + 1 || a.y1 > b->y2 + 1 || b->y1 > a.y2 + 1)
                continue;
            lv_area_t u = {LV_MIN(a.x1, b->x1), LV_MIN(a.y1, b->y1), LV_MAX(a.x2, b->x2),
                           LV_MAX(a.y2, b->y2)};
            /* Two 10x10 areas side by side have a union of 200, under the limit of 100 + 100 + 50,
               and join. Touching only at a corner, the union is 400 against 300, and they stay
               apart. */
            if (area_size(&u) > area_size(&a) + area_size(b) + area_size(&u) / 4)
                continue;
            a = u;
            /* The last entry fills the gap, as order does not matter. The scan then starts over,
               because the grown area may reach entries already passed; each join shortens the
               list, so this ends. */
            d->inv_areas[i] = d->inv_areas[--d->inv_cnt];
            joined = true;
            break;
        }
    }
    /* A full list, or an area as big as the screen, turns into a redraw of the whole display. */
    if (d->inv_cnt == LV_INV_BUF_SIZE || area_size(&a) == area_size(&scr)) {
        d->invalid = 1;
        d->inv_cnt = 0;
        return;
    }
    d->inv_areas[d->inv_cnt++] = a;
}

/* Whatever a tree covers on its display, in the areas its objects last
 * painted and the areas they cover now. */
static void note_move(lv_disp_t *d, lv_obj_t *obj, bool visible);

/* Runs after layout and finds what has to be repainted because it moved, appeared or disappeared.
   With all set, the marks are ignored and every object in the tree is compared. */
static void note_moves(lv_disp_t *d, lv_obj_t *obj, bool visible, bool all) {
    /* Only what layout placed anew can have moved (placing reaches an
     * object only through its parent). */
    if (!all && !obj->paint_check && !obj->paint_below)
        return;
    /* An object with only paint_below set is not compared itself, just passed through on the way
       to its children. */
    bool check = all || obj->paint_check;
    obj->paint_check = obj->paint_below = 0;
    /* A hidden object hides its whole subtree, so the children are compared as not visible even
       when their own flag is clear. */
    visible = visible && !(obj->flags & LV_OBJ_FLAG_HIDDEN);
    if (check)
        note_move(d, obj, visible);
    for (uint32_t i = 0; i < obj->child_cnt; i++)
        note_moves(d, obj->children[i], visible, all);
}

static void note_move(lv_disp_t *d, lv_obj_t *obj, bool visible) {
    /* x2 below x1 stands for "paints nothing". An object that was just hidden thus differs from
       its painted area, and only the old place is invalidated; one just shown invalidates only the
       new place. */
    lv_area_t now = {0, 0, -1, -1};
    if (visible)
        _lv_obj_get_paint_area(obj, &now);
    bool moved = memcmp(&now, &obj->painted, sizeof(now)) != 0;
    if (moved) {
        if (obj->painted.x2 >= obj->painted.x1)
            _lv_disp_inv_area(d, &obj->painted);
        if (now.x2 >= now.x1)
            _lv_disp_inv_area(d, &now);
        obj->painted = now;
    }
    /* The mark is dropped for hidden labels too. moved tells the label that its old and new areas
       are already invalidated. */
    if (obj->text_changed) {
        obj->text_changed = 0;
        if (visible)
            _lv_label_text_laid_out(obj, moved);
    }
}

/* Climbs to the root and looks for a display that shows it. NULL for a screen that is not loaded:
   its changes invalidate nothing, and lv_disp_load_scr makes up for that with paint_all. */
static lv_disp_t *shown_on(const lv_obj_t *obj) {
    const lv_obj_t *scr = obj;
    while (scr->parent)
        scr = scr->parent;
    for (lv_disp_t *d = disp_head; d; d = d->next)
        if (scr == d->act_scr || scr == d->top_layer || scr == d->sys_layer)
            return d;
    return NULL;
}

/* Repaints an object at once, where it was last painted and where it is now, without waiting for a
   layout. */
void _lv_obj_invalidate_painted(const lv_obj_t *obj) {
    /* Even when the whole frame is redrawn: painted must follow. */
    lv_disp_t *d = shown_on(obj);
    if (!d)
        return;
    if (obj->painted.x2 >= obj->painted.x1)
        _lv_disp_inv_area(d, &obj->painted);
    lv_area_t now = {0, 0, -1, -1};
    if (!(obj->flags & LV_OBJ_FLAG_HIDDEN)) {
        _lv_obj_get_paint_area(obj, &now);
        _lv_disp_inv_area(d, &now);
    }
    /* Both are redrawn: a later change need not redraw the old area again,
     * and one that shrinks what it paints knows what it painted. */
    lv_area_t old = obj->painted;
    ((lv_obj_t *)obj)->painted = now;
    /* Children drawn outside their parent are repainted too. */
    for (uint32_t i = 0; i < obj->child_cnt; i++) {
        const lv_area_t *c = &obj->children[i]->painted;
        /* Children inside the parent's old area are covered already. One that sticks out, say to x
           109 with the parent ending at 99, needs its own area, and so may its children. */
        if (c->x2 >= c->x1 && (c->x1 < old.x1 || c->y1 < old.y1 || c->x2 > old.x2 || c->y2 > old.y2))
            _lv_obj_invalidate_painted(obj->children[i]);
    }
}

/* Properties that can move or resize something; the others only repaint. */
static bool prop_moves(lv_style_prop_t prop) {
    /* A property that affects size or position must be listed here; otherwise its change repaints
       the object without laying it out again. */
    switch (prop) {
    case LV_STYLE_WIDTH:
    case LV_STYLE_MIN_WIDTH:
    case LV_STYLE_MAX_WIDTH:
    case LV_STYLE_HEIGHT:
    case LV_STYLE_MIN_HEIGHT:
    case LV_STYLE_MAX_HEIGHT:
    case LV_STYLE_X:
    case LV_STYLE_Y:
    case LV_STYLE_ALIGN:
    case LV_STYLE_TRANSFORM_WIDTH:
    case LV_STYLE_TRANSFORM_HEIGHT:
    case LV_STYLE_TRANSLATE_X:
    case LV_STYLE_TRANSLATE_Y:
    case LV_STYLE_PAD_TOP:
    case LV_STYLE_PAD_BOTTOM:
    case LV_STYLE_PAD_LEFT:
    case LV_STYLE_PAD_RIGHT:
    case LV_STYLE_PAD_ROW:
    case LV_STYLE_PAD_COLUMN:
    case LV_STYLE_BASE_DIR:
    case LV_STYLE_BORDER_WIDTH:
    case LV_STYLE_TEXT_FONT:
    case LV_STYLE_TEXT_LETTER_SPACE:
    case LV_STYLE_TEXT_LINE_SPACE:
    case LV_STYLE_LAYOUT:
    case LV_STYLE_FLEX_FLOW:
    case LV_STYLE_FLEX_MAIN_PLACE:
    case LV_STYLE_FLEX_CROSS_PLACE:
    case LV_STYLE_FLEX_TRACK_PLACE:
    case LV_STYLE_FLEX_GROW:
        return true;
    default:
        return false;
    }
}

/* Tells _lv_style_prop_changed whose local style is changing; NULL means the style is a shared
   one. */
const lv_obj_t *_lv_style_local_owner;

void _lv_style_prop_changed(lv_style_prop_t prop) {
    /* A local style concerns its object only; a shared one may be anywhere. */
    if (_lv_style_local_owner) {
        if (prop_moves(prop))
            _lv_obj_changed(_lv_style_local_owner);
        else
            _lv_obj_invalidate_painted(_lv_style_local_owner);
        return;
    }
    if (prop_moves(prop)) {
        _lv_style_changed();
        return;
    }
    /* No layout is needed, but any object may use the style, so everything is redrawn. paint_all
       also refreshes the recorded painted areas, which such a property can still alter. */
    for (lv_disp_t *d = disp_head; d; d = d->next) {
        d->invalid = 1;
        d->paint_all = 1;
    }
}

/* For a change that may move or resize obj; NULL means anything may have changed, and all displays
   are laid out and compared. */
void _lv_obj_changed(const lv_obj_t *obj) {
    if (!obj) {
        all_changed();
        return;
    }
    for (lv_disp_t *d = disp_head; d; d = d->next)
        d->layout_gen++;
    /* The invalidation below covers the place known now. If layout then moves the object or others
       around it, note_moves adds those areas during the refresh. */
    _lv_obj_mark_layout((lv_obj_t *)obj, false);
    _lv_obj_invalidate_painted(obj);
}

/* Unlike _lv_obj_changed this invalidates nothing yet: when the new text leaves the area as it
   was, the label gets to decide what to repaint. */
void _lv_obj_content_changed(lv_obj_t *obj) {
    for (lv_disp_t *d = disp_head; d; d = d->next)
        d->layout_gen++;
    _lv_obj_mark_layout(obj, true);
    /* Layout places it anew (it is marked), and note_moves repaints then. */
    obj->text_changed = 1;
}

/* The size is in pixels, not bytes. buf2 may be NULL for a single buffer; drawing starts in buf1. */
void lv_disp_draw_buf_init(lv_disp_draw_buf_t *draw_buf, void *buf1, void *buf2, uint32_t size_in_px_cnt) {
    memset(draw_buf, 0, sizeof(*draw_buf));
    draw_buf->buf1 = buf1;
    draw_buf->buf2 = buf2;
    draw_buf->buf_act = buf1;
    draw_buf->size = size_in_px_cnt;
}

/* Must come before any field is set, because it clears the whole driver, callbacks and buffer
   pointer included. */
void lv_disp_drv_init(lv_disp_drv_t *driver) {
    memset(driver, 0, sizeof(*driver));
    driver->hor_res = 320;
    driver->ver_res = 240;
    driver->physical_hor_res = -1;
    driver->physical_ver_res = -1;
    driver->antialiasing = 1;
    driver->dpi = LV_DPI_DEF;
    driver->color_chroma_key = lv_color_make(0, 0xFF, 0);
}

static lv_obj_t *make_layer(lv_disp_t *disp) {
    lv_obj_t *layer = lv_obj_create(NULL);
    if (!layer)
        return NULL;
    /* Layers are not screens: take them out of the screen list. */
    disp->screen_cnt--;
    /* A themed background would cover the screen beneath, and a clickable layer would catch its
       touches. */
    lv_obj_remove_style_all(layer);
    lv_obj_clear_flag(layer, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
    return layer;
}

lv_disp_t *lv_disp_drv_register(lv_disp_drv_t *driver) {
    /* Full refresh renders whole frames: the buffers must hold one. */
    if (!driver || !driver->draw_buf || !driver->draw_buf->buf1 || !driver->flush_cb ||
        driver->draw_buf->size < (uint32_t)driver->hor_res * (uint32_t)driver->ver_res)
        return NULL;
    lv_disp_t *disp = calloc(1, sizeof(*disp));
    if (!disp)
        return NULL;
    /* The driver is kept by pointer, not copied, so it and its buffers must outlive the display. */
    disp->driver = driver;
    disp->bg_color = lv_color_white();
    disp->bg_opa = LV_OPA_COVER;
    if (!_lv_render_init(disp)) {
        free(disp);
        return NULL;
    }
    disp->next = disp_head;
    disp_head = disp;
    lv_disp_t *prev_def = disp_def;
    /* Objects created without a parent go to the default display, so the new one takes that role
       while its theme, screen and layers are made. An earlier default gets it back at the end. */
    disp_def = disp;
    disp->refr_timer = lv_timer_create(_lv_disp_refr_timer, LV_DISP_DEF_REFR_PERIOD, disp);
    disp->theme = lv_theme_default_init(disp, lv_palette_main(LV_PALETTE_BLUE),
                                        lv_palette_main(LV_PALETTE_RED), false, LV_FONT_DEFAULT);
    disp->act_scr = lv_obj_create(NULL);
    disp->top_layer = make_layer(disp);
    disp->sys_layer = make_layer(disp);
    disp->invalid = 1;
    disp->layout_gen = 1;
    disp->paint_all = 1;
    disp->last_activity_time = lv_tick_get();
    if (prev_def)
        disp_def = prev_def;
    return disp;
}

/* The new driver may have another resolution, so everything is laid out and drawn again. */
void lv_disp_drv_update(lv_disp_t *disp, lv_disp_drv_t *new_drv) {
    disp->driver = new_drv;
    _lv_style_changed();
}

void lv_disp_remove(lv_disp_t *disp) {
    if (!disp)
        return;
    lv_disp_t *keep_def = disp_def;
    /* Default while its objects are deleted, so that code falling back on the default display
       reaches this one. */
    disp_def = disp;
    /* Takes the last screen each time and relies on lv_obj_del to shorten the list. The layers are
       not in that list and are deleted separately. */
    while (disp->screen_cnt)
        lv_obj_del(disp->screens[disp->screen_cnt - 1]);
    if (disp->top_layer)
        lv_obj_del(disp->top_layer);
    if (disp->sys_layer)
        lv_obj_del(disp->sys_layer);
    /* If the default itself goes, the head of the remaining list takes over below, or NULL when
       none is left. */
    disp_def = keep_def == disp ? NULL : keep_def;
    for (lv_disp_t **pp = &disp_head; *pp; pp = &(*pp)->next) {
        if (*pp == disp) {
            *pp = disp->next;
            break;
        }
    }
    if (!disp_def)
        disp_def = disp_head;
    /* The timer goes first, as its callback uses both the renderer's data and the display. The
       driver and draw buffers stay with the caller. */
    lv_timer_del(disp->refr_timer);
    _lv_render_deinit(disp);
    free(disp->screens);
    free(disp);
}

void _lv_disp_core_reset(void) {
    while (disp_head)
        lv_disp_remove(disp_head);
    disp_def = NULL;
}

void lv_disp_set_default(lv_disp_t *disp) {
    disp_def = disp;
}
lv_disp_t *lv_disp_get_default(void) {
    return disp_def;
}
/* NULL gives the first display, so a loop over all of them can start from NULL. */
lv_disp_t *lv_disp_get_next(lv_disp_t *disp) {
    return disp ? disp->next : disp_head;
}

lv_coord_t lv_disp_get_hor_res(lv_disp_t *disp) {
    if (!disp)
        disp = disp_def;
    return disp ? disp->driver->hor_res : 0;
}

lv_coord_t lv_disp_get_ver_res(lv_disp_t *disp) {
    if (!disp)
        disp = disp_def;
    return disp ? disp->driver->ver_res : 0;
}

lv_coord_t lv_disp_get_dpi(const lv_disp_t *disp) {
    if (!disp)
        disp = disp_def;
    return disp ? (lv_coord_t)disp->driver->dpi : LV_DPI_DEF;
}

lv_coord_t lv_disp_dpx(const lv_disp_t *disp, lv_coord_t n) {
    /* Scales from 160 dpi with rounding: at 130 dpi, 10 gives (1300 + 80) / 160 = 8. The minimum
       of 1 keeps thin lines and small gaps from vanishing. */
    return n == 0 ? 0 : (lv_coord_t)LV_MAX(1, (n * lv_disp_get_dpi(disp) + 80) / 160);
}

/* The driver calls this once a frame is sent; until then refresh starts no other. */
void lv_disp_flush_ready(lv_disp_drv_t *disp_drv) {
    disp_drv->draw_buf->flushing = 0;
    disp_drv->draw_buf->flushing_last = 0;
}

bool lv_disp_flush_is_last(lv_disp_drv_t *disp_drv) {
    return disp_drv->draw_buf->flushing_last;
}
lv_disp_draw_buf_t *lv_disp_get_draw_buf(lv_disp_t *disp) {
    return disp->driver->draw_buf;
}

lv_obj_t *lv_disp_get_scr_act(lv_disp_t *disp) {
    if (!disp)
        disp = disp_def;
    return disp ? disp->act_scr : NULL;
}

lv_obj_t *lv_disp_get_scr_prev(lv_disp_t *disp) {
    if (!disp)
        disp = disp_def;
    return disp ? disp->prev_scr : NULL;
}

lv_obj_t *lv_disp_get_layer_top(lv_disp_t *disp) {
    if (!disp)
        disp = disp_def;
    return disp ? disp->top_layer : NULL;
}

lv_obj_t *lv_disp_get_layer_sys(lv_disp_t *disp) {
    if (!disp)
        disp = disp_def;
    return disp ? disp->sys_layer : NULL;
}

/* Does nothing for NULL, for an object with a parent or for the screen already shown. The two
   START events go out before the switch, so their handlers still find the old screen active. */
void lv_disp_load_scr(lv_obj_t *scr) {
    if (!scr || scr->parent)
        return;
    lv_disp_t *d = lv_obj_get_disp(scr);
    if (!d || d->act_scr == scr)
        return;
    lv_obj_t *old = d->act_scr;
    lv_event_send(scr, LV_EVENT_SCREEN_LOAD_START, NULL);
    if (old)
        lv_event_send(old, LV_EVENT_SCREEN_UNLOAD_START, NULL);
    d->prev_scr = old;
    d->act_scr = scr;
    d->invalid = 1;
    d->layout_gen++;
    /* What it painted while not shown was not followed. */
    d->paint_all = 1;
    scr->lay_dirty = 1;
    lv_event_send(scr, LV_EVENT_SCREEN_LOADED, NULL);
    /* A handler of the loaded event may itself load another screen, which changes prev_scr; the
       old screen then gets no event from here. */
    if (old && d->prev_scr == old)
        lv_event_send(old, LV_EVENT_SCREEN_UNLOADED, NULL);
}

void lv_scr_load_anim(lv_obj_t *scr, lv_scr_load_anim_t anim_type, uint32_t time, uint32_t delay,
                      bool auto_del) {
    (void)anim_type, (void)time, (void)delay;
    lv_disp_t *d = lv_obj_get_disp(scr);
    /* The switch is immediate, as type, time and delay are ignored. The old screen has to be read
       before it, for auto_del; loading the screen already shown deletes nothing. */
    lv_obj_t *old = d ? d->act_scr : NULL;
    lv_disp_load_scr(scr);
    if (auto_del && old && old != scr)
        lv_obj_del(old);
}

void lv_disp_set_theme(lv_disp_t *disp, lv_theme_t *th) {
    if (!disp)
        disp = disp_def;
    if (disp)
        disp->theme = th;
    _lv_style_values_changed();
}

lv_theme_t *lv_disp_get_theme(lv_disp_t *disp) {
    if (!disp)
        disp = disp_def;
    return disp ? disp->theme : NULL;
}

void lv_disp_set_bg_color(lv_disp_t *disp, lv_color_t color) {
    if (!disp)
        disp = disp_def;
    disp->bg_color = color;
    disp->invalid = 1;
    disp->paint_all = 1;
}

void lv_disp_set_bg_opa(lv_disp_t *disp, lv_opa_t opa) {
    if (!disp)
        disp = disp_def;
    disp->bg_opa = opa;
    disp->invalid = 1;
}

/* NULL asks about the default display alone, not the shortest time over all displays. */
uint32_t lv_disp_get_inactive_time(const lv_disp_t *disp) {
    if (!disp)
        disp = disp_def;
    return disp ? lv_tick_elaps(disp->last_activity_time) : 0;
}

void lv_disp_trig_activity(lv_disp_t *disp) {
    if (!disp)
        disp = disp_def;
    if (disp)
        disp->last_activity_time = lv_tick_get();
}

lv_timer_t *_lv_disp_get_refr_timer(lv_disp_t *disp) {
    return disp ? disp->refr_timer : NULL;
}

static void refresh(lv_disp_t *disp, bool always);

void _lv_disp_refr_timer(lv_timer_t *timer) {
    refresh(timer->user_data, false);
}

/* always: a frame even when nothing changed (the frame as it is). */
static void refresh(lv_disp_t *disp, bool always) {
    lv_disp_draw_buf_t *db = disp->driver->draw_buf;
    /* Layout has to come first: note_moves compares the positions it yields, and only then is it
       known whether there is anything to draw. */
    _lv_disp_update_layout(disp);
    lv_obj_t *trees[] = {disp->act_scr, disp->top_layer, disp->sys_layer};
    bool all = disp->paint_all;
    disp->paint_all = 0;
    for (int i = 0; i < 3; i++)
        if (trees[i])
            note_moves(disp, trees[i], true, all);
    if (!disp->invalid && disp->inv_cnt == 0) {
        if (!always)
            return;
        disp->invalid = 1;
    }
    /* With two buffers the next frame goes into the one not being sent; with
     * one, a frame still in flight waits for the next period. */
    if (db->flushing && !db->buf2)
        return;
    /* With two buffers as well, a frame in flight holds back the next. The invalid areas are kept,
       so a later refresh draws them. */
    if (db->buf2 && db->flushing)
        return;
    lv_color_t *out = db->buf_act;
    /* No list means the whole display. */
    _lv_render_frame(disp, out, disp->invalid ? NULL : disp->inv_areas, disp->invalid ? 0 : disp->inv_cnt);
    /* Cleared before the flush, so that whatever flush_cb invalidates is kept for the next frame. */
    disp->invalid = 0;
    disp->inv_cnt = 0;
    lv_area_t area = {0, 0, (lv_coord_t)(disp->driver->hor_res - 1), (lv_coord_t)(disp->driver->ver_res - 1)};
    /* Set before the call, because flush_cb may finish at once and call lv_disp_flush_ready. Each
       frame is one flush of the full screen, so it is also the last. */
    db->flushing = 1;
    db->flushing_last = 1;
    disp->driver->flush_cb(disp->driver, &area, out);
    if (db->buf2)
        db->buf_act = db->buf_act == db->buf1 ? db->buf2 : db->buf1;
}

void lv_refr_now(lv_disp_t *disp) {
    /* With a display given, the loop runs once; with NULL it goes through all of them. */
    for (lv_disp_t *d = disp ? disp : disp_head; d; d = disp ? NULL : d->next) {
        /* A frame now, of whatever is invalid (nothing new: the frame as it is). */
        refresh(d, true);
    }
}
