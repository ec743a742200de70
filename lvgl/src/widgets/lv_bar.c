/* Bar: an indicator showing a value within a range, optionally animated. */
#include "../core/lv_private.h"
#include "lv_widgets.h"

/* Keeps a value, and in range mode a start value, inside a minimum and maximum, and paints the
   stretch between them as a filled rectangle. The setters store the new number at once and leave
   the visual change to an animation, whose callbacks write a progress counter and ask for a
   repaint. Drawing turns that counter back into an intermediate value, so the getters report the
   target while the screen is still catching up. Both animations point into the widget's own memory
   and are deleted with it. */
#define MY_CLASS &lv_bar_class
/* Marks an idle animation; it lies outside the 0 to 256 progress range, so no step can be mistaken
   for it. */
#define ANIM_STATE_INV -1
#define ANIM_STATE_END 256

static void lv_bar_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj);
static void lv_bar_event(const lv_obj_class_t *class_p, lv_event_t *e);

const lv_obj_class_t lv_bar_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = lv_bar_constructor,
    .event_cb = lv_bar_event,
    .width_def = LV_DPI_DEF * 2,
    .height_def = LV_DPI_DEF / 10,
    .instance_size = sizeof(lv_bar_t),
};

lv_obj_t *lv_bar_create(lv_obj_t *parent) {
    lv_obj_t *obj = lv_obj_class_create_obj(MY_CLASS, parent);
    if (obj)
        lv_obj_class_init_obj(obj);
    return obj;
}

static void lv_bar_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    lv_bar_t *bar = (lv_bar_t *)obj;
    bar->min_value = 0;
    bar->max_value = 100;
    bar->cur_value_anim.bar = obj;
    /* Both animations must start out idle, or shown() would blend between ends that were never
       set. */
    bar->cur_value_anim.anim_state = ANIM_STATE_INV;
    bar->start_value_anim.bar = obj;
    bar->start_value_anim.anim_state = ANIM_STATE_INV;
    lv_obj_clear_flag(obj, LV_OBJ_FLAG_CHECKABLE | LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_ON_FOCUS);
}

/* v is progress from 0 to 256, not a bar value; the ends it applies to are kept beside it in a. */
static void anim_exec(void *var, int32_t v) {
    _lv_bar_anim_t *a = var;
    a->anim_state = v;
    lv_obj_invalidate(a->bar);
}

static void anim_ready(lv_anim_t *a) {
    _lv_bar_anim_t *ba = a->var;
    ba->anim_state = ANIM_STATE_INV;
    lv_obj_invalidate(ba->bar);
}

/* Value the indicator shows now: between the animation's ends while one runs. */
static int32_t shown(const _lv_bar_anim_t *a, int32_t value) {
    if (a->anim_state == ANIM_STATE_INV)
        return value;
    /* From 20 to 80 at progress 64 this gives 20 + 60 * 64 / 256 = 35. The product is taken in 64
       bits because a wide span times 256 may not fit in 32. */
    return a->anim_start +
           (int32_t)(((int64_t)(a->anim_end - a->anim_start) * a->anim_state) / ANIM_STATE_END);
}

static void set_value_with_anim(lv_obj_t *obj, int32_t new_value, int32_t *value_ptr, _lv_bar_anim_t *a,
                                lv_anim_enable_t en) {
    uint32_t time = lv_obj_get_style_anim_time(obj, 0);
    if (en == LV_ANIM_OFF || time == 0) {
        /* An animation under way has to stop first, or its next step would overwrite the idle
           marker and bring the old ends back. */
        lv_anim_del(a, NULL);
        a->anim_state = ANIM_STATE_INV;
        *value_ptr = new_value;
        lv_obj_invalidate(obj);
        return;
    }
    /* Start from what is shown, so a new value mid-way does not jump. */
    int32_t from = shown(a, *value_ptr);
    *value_ptr = new_value;
    /* The start was read before the stored value changed, because shown() falls back on that value
       when idle. */
    a->anim_start = from;
    a->anim_end = new_value;
    lv_anim_t an;
    lv_anim_init(&an);
    lv_anim_set_var(&an, a);
    lv_anim_set_exec_cb(&an, anim_exec);
    lv_anim_set_values(&an, 0, ANIM_STATE_END);
    lv_anim_set_ready_cb(&an, anim_ready);
    lv_anim_set_time(&an, time);
    lv_anim_start(&an);
}

void lv_bar_set_value(lv_obj_t *obj, int32_t value, lv_anim_enable_t anim) {
    lv_bar_t *bar = (lv_bar_t *)obj;
    value = LV_CLAMP(bar->min_value, value, bar->max_value);
    /* In range mode the value cannot drop below the start: with a start of 30, asking for 10
       stores 30. */
    if (bar->mode == LV_BAR_MODE_RANGE && value < bar->start_value)
        value = bar->start_value;
    if (bar->cur_value == value)
        return;
    set_value_with_anim(obj, value, &bar->cur_value, &bar->cur_value_anim, anim);
}

void lv_bar_set_start_value(lv_obj_t *obj, int32_t start_value, lv_anim_enable_t anim) {
    lv_bar_t *bar = (lv_bar_t *)obj;
    if (bar->mode != LV_BAR_MODE_RANGE)
        return;
    /* The current value is the upper limit, so to move both ends up, raise the value first: with
       the value at 40, a start of 60 is stored as 40. */
    start_value = LV_CLAMP(bar->min_value, start_value, bar->cur_value);
    if (bar->start_value == start_value)
        return;
    set_value_with_anim(obj, start_value, &bar->start_value, &bar->start_value_anim, anim);
}

void lv_bar_set_range(lv_obj_t *obj, int32_t min, int32_t max) {
    lv_bar_t *bar = (lv_bar_t *)obj;
    if (min == max)
        return;
    if (min > max) {
        int32_t t = min;
        min = max;
        max = t;
    }
    bar->min_value = min;
    bar->max_value = max;
    /* The value is clamped before the start, which is then limited by the result; this keeps min
       <= start <= value <= max. */
    bar->cur_value = LV_CLAMP(min, bar->cur_value, max);
    bar->start_value = LV_CLAMP(min, bar->start_value, bar->cur_value);
    lv_obj_invalidate(obj);
}

void lv_bar_set_mode(lv_obj_t *obj, lv_bar_mode_t mode) {
    lv_bar_t *bar = (lv_bar_t *)obj;
    bar->mode = mode;
    if (mode != LV_BAR_MODE_RANGE)
        bar->start_value = bar->min_value;
    lv_obj_invalidate(obj);
}

int32_t lv_bar_get_value(const lv_obj_t *obj) {
    return ((const lv_bar_t *)obj)->cur_value;
}
int32_t lv_bar_get_start_value(const lv_obj_t *obj) {
    const lv_bar_t *bar = (const lv_bar_t *)obj;
    return bar->mode == LV_BAR_MODE_RANGE ? bar->start_value : bar->min_value;
}
int32_t lv_bar_get_min_value(const lv_obj_t *obj) {
    return ((const lv_bar_t *)obj)->min_value;
}
int32_t lv_bar_get_max_value(const lv_obj_t *obj) {
    return ((const lv_bar_t *)obj)->max_value;
}
lv_bar_mode_t lv_bar_get_mode(lv_obj_t *obj) {
    return ((lv_bar_t *)obj)->mode;
}

static void draw_indicator(lv_obj_t *obj, lv_draw_ctx_t *ctx) {
    lv_bar_t *bar = (lv_bar_t *)obj;
    int32_t range = bar->max_value - bar->min_value;
    int32_t v = shown(&bar->cur_value_anim, bar->cur_value);
    int32_t s =
        bar->mode == LV_BAR_MODE_RANGE ? shown(&bar->start_value_anim, bar->start_value) : bar->min_value;
    /* The fill grows from zero, or from the end nearest zero when the range leaves zero out. For
       -50 to 50 and a value of -20, s is 0 and v is -20; the swap below orders them. */
    if (bar->mode == LV_BAR_MODE_SYMMETRICAL)
        s = LV_CLAMP(bar->min_value, 0, bar->max_value);
    if (s > v) {
        int32_t t = s;
        s = v;
        v = t;
    }
    lv_area_t a, whole;
    lv_obj_get_content_coords(obj, &a);
    whole = a;
    lv_coord_t w = lv_area_get_width(&a), h = lv_area_get_height(&a);
    if (w <= 0 || h <= 0 || range <= 0)
        return;
    bool hor = lv_obj_get_width(obj) >= lv_obj_get_height(obj);
    if (hor) {
        lv_coord_t x1 = (lv_coord_t)(a.x1 + (int64_t)w * (s - bar->min_value) / range);
        /* The end is exclusive until 1 is taken off: in a box 200 wide with the range 0 to 100,
           the value 50 covers pixels 0 to 99. Equal ends give x2 = x1 - 1, an empty area that is
           not drawn. */
        lv_coord_t x2 = (lv_coord_t)(a.x1 + (int64_t)w * (v - bar->min_value) / range - 1);
        a.x1 = x1;
        a.x2 = x2;
    } else {
        /* Vertical bars fill from the bottom. */
        lv_coord_t y2 = (lv_coord_t)(a.y2 - (int64_t)h * (s - bar->min_value) / range);
        lv_coord_t y1 = (lv_coord_t)(a.y2 - (int64_t)h * (v - bar->min_value) / range + 1);
        a.y1 = y1;
        a.y2 = y2;
    }
    bar->indic_area = a;
    if (a.x2 < a.x1 || a.y2 < a.y1)
        return;
    lv_draw_rect_dsc_t d;
    lv_obj_init_draw_rect_dsc(obj, LV_PART_INDICATOR, &d);
    /* As in LVGL, a gradient spans the whole bar and the value shows part of it. */
    d.bg_grad_area = &whole;
    lv_draw_rect(ctx, &d, &a);
}

static void lv_bar_event(const lv_obj_class_t *class_p, lv_event_t *e) {
    (void)class_p;
    /* The base class goes first, so its own drawing lies under the indicator. */
    if (lv_obj_event_base(MY_CLASS, e) != LV_RES_OK)
        return;
    lv_obj_t *obj = lv_event_get_current_target(e);
    if (lv_event_get_code(e) == LV_EVENT_DRAW_MAIN)
        draw_indicator(obj, lv_event_get_param(e));
    else if (lv_event_get_code(e) == LV_EVENT_DELETE) {
        lv_bar_t *bar = (lv_bar_t *)obj;
        /* The animations hold pointers into this object and must not outlive it. */
        lv_anim_del(&bar->cur_value_anim, NULL);
        lv_anim_del(&bar->start_value_anim, NULL);
    }
}
