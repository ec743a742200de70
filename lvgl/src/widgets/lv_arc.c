/* Arc and spinner: a background arc with an indicator arc over it. */
#include "../core/lv_private.h"
#include "lv_widgets.h"

/* Draws a background arc, an indicator arc over it and, for plain arcs, a round knob at the
   indicator's end. Setters for value, range, mode and background angles feed
   update_indic_from_value, which turns the value into indicator angles and requests a redraw;
   drawing then reads the stored angles and adds the rotation. The spinner reuses the same
   structure and drawing, but two endless animations write its indicator angles directly. Its
   creation arguments pass through static variables, which must be set before its constructor runs. */
#define MY_CLASS &lv_arc_class

static void lv_arc_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj);
static void lv_arc_event(const lv_obj_class_t *class_p, lv_event_t *e);
static void lv_spinner_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj);

/* An arc defaults to LV_DPI_DEF in both directions, so it starts as a square box. */
const lv_obj_class_t lv_arc_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = lv_arc_constructor,
    .event_cb = lv_arc_event,
    .width_def = LV_DPI_DEF,
    .height_def = LV_DPI_DEF,
    .instance_size = sizeof(lv_arc_t),
};

/* It sets no event callback, so drawing falls to the arc's handler through the base class. The
   instance size is the arc's because the spinner adds no fields. */
const lv_obj_class_t lv_spinner_class = {
    .base_class = &lv_arc_class,
    .constructor_cb = lv_spinner_constructor,
    .instance_size = sizeof(lv_arc_t),
};

/* A constructor receives just the class and the object, so lv_spinner_create leaves its arguments
   here for it. Creating two spinners at once from different threads would mix them up. */
static uint32_t spinner_time_arg = 1000, spinner_len_arg = 60;

lv_obj_t *lv_arc_create(lv_obj_t *parent) {
    lv_obj_t *obj = lv_obj_class_create_obj(MY_CLASS, parent);
    if (obj)
        lv_obj_class_init_obj(obj);
    return obj;
}

/* Angles are in degrees, with 0 at the right and growing clockwise, as y points down. From 135 to
   45 the track covers 270 degrees and leaves its gap at the bottom. The indicator begins at 270,
   halfway, until a setter derives it from the value. */
static void lv_arc_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    lv_arc_t *arc = (lv_arc_t *)obj;
    arc->rotation = 0;
    arc->bg_angle_start = 135;
    arc->bg_angle_end = 45;
    arc->indic_angle_start = 135;
    arc->indic_angle_end = 270;
    arc->min_value = 0;
    arc->max_value = 100;
    arc->value = 0;
    arc->chg_rate = 255;
    /* Keeps a drag on the arc from scrolling the arc itself or being passed on to a scrollable
       parent. */
    lv_obj_clear_flag(obj, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_CHAIN);
}

/* Maps the value linearly onto the track. With the default angles and range, the track end 45 is
   unwrapped to 405, and value 50 lands at 135 + 270 / 2 = 270. */
static void update_indic_from_value(lv_obj_t *obj) {
    lv_arc_t *arc = (lv_arc_t *)obj;
    int32_t bg_end = arc->bg_angle_end;
    /* An end below the start means the track crosses 0 degrees. Without the added turn the mapping
       would run backwards through the gap. */
    if (bg_end < arc->bg_angle_start)
        bg_end += 360;
    int32_t angle = lv_map(arc->value, arc->min_value, arc->max_value, arc->bg_angle_start, bg_end);
    if (arc->type == LV_ARC_MODE_REVERSE) {
        /* The mapping runs from the end back to the start, and the indicator's start moves while
           its end stays put. Value 20 on the defaults gives 405 - 54 = 351, so the arc runs from
           351 to 45. */
        angle = lv_map(arc->value, arc->min_value, arc->max_value, bg_end, arc->bg_angle_start);
        arc->indic_angle_start = (uint16_t)(angle % 360);
        arc->indic_angle_end = arc->bg_angle_end;
    } else if (arc->type == LV_ARC_MODE_SYMMETRICAL) {
        /* The arc grows from the middle to either side, so the smaller angle has to become the
           start. On the defaults the middle is 270: value 20 gives 189 to 270, and value 80 gives
           270 to 351. */
        int32_t mid = (arc->bg_angle_start + bg_end) / 2;
        arc->indic_angle_start = (uint16_t)(LV_MIN(mid, angle) % 360);
        arc->indic_angle_end = (uint16_t)(LV_MAX(mid, angle) % 360);
    } else {
        arc->indic_angle_start = arc->bg_angle_start;
        arc->indic_angle_end = (uint16_t)(angle % 360);
    }
    lv_obj_invalidate(obj);
}

void lv_arc_set_start_angle(lv_obj_t *obj, uint16_t start) {
    ((lv_arc_t *)obj)->indic_angle_start = (uint16_t)(start % 360);
    lv_obj_invalidate(obj);
}

void lv_arc_set_end_angle(lv_obj_t *obj, uint16_t end) {
    ((lv_arc_t *)obj)->indic_angle_end = (uint16_t)(end % 360);
    lv_obj_invalidate(obj);
}

/* Sets the angles directly and leaves the value alone. The next change of value, range, mode or
   background angles computes them anew and overwrites these. */
void lv_arc_set_angles(lv_obj_t *obj, uint16_t start, uint16_t end) {
    lv_arc_set_start_angle(obj, start);
    lv_arc_set_end_angle(obj, end);
}

void lv_arc_set_bg_start_angle(lv_obj_t *obj, uint16_t start) {
    ((lv_arc_t *)obj)->bg_angle_start = (uint16_t)(start % 360);
    update_indic_from_value(obj);
}

void lv_arc_set_bg_end_angle(lv_obj_t *obj, uint16_t end) {
    ((lv_arc_t *)obj)->bg_angle_end = (uint16_t)(end % 360);
    update_indic_from_value(obj);
}

/* Stores both angles before updating, so the indicator is never computed from one new and one old
   angle. */
void lv_arc_set_bg_angles(lv_obj_t *obj, uint16_t start, uint16_t end) {
    lv_arc_t *arc = (lv_arc_t *)obj;
    arc->bg_angle_start = (uint16_t)(start % 360);
    /* A full circle from 0 keeps its end as 360; reduced to 0 it would look like an empty arc. The
       single-angle setter reduces 360 to 0, so set a full circle here. */
    arc->bg_angle_end = end >= 360 && start % 360 == 0 ? 360 : (uint16_t)(end % 360);
    update_indic_from_value(obj);
}

/* Applied while drawing, so the angles stored and returned by the getters stay unrotated. */
void lv_arc_set_rotation(lv_obj_t *obj, uint16_t rotation) {
    ((lv_arc_t *)obj)->rotation = (uint16_t)(rotation % 360);
    lv_obj_invalidate(obj);
}

void lv_arc_set_mode(lv_obj_t *obj, lv_arc_mode_t type) {
    ((lv_arc_t *)obj)->type = type;
    update_indic_from_value(obj);
}

void lv_arc_set_value(lv_obj_t *obj, int16_t value) {
    lv_arc_t *arc = (lv_arc_t *)obj;
    arc->value = (int16_t)LV_CLAMP(arc->min_value, value, arc->max_value);
    update_indic_from_value(obj);
}

/* An empty or reversed range is ignored and the old one kept, as lv_map needs a nonzero input
   span. The current value is pulled into the new range: 80 becomes 50 when the range shrinks to 0
   to 50. */
void lv_arc_set_range(lv_obj_t *obj, int16_t min, int16_t max) {
    lv_arc_t *arc = (lv_arc_t *)obj;
    if (min >= max)
        return;
    arc->min_value = min;
    arc->max_value = max;
    arc->value = (int16_t)LV_CLAMP(min, arc->value, max);
    update_indic_from_value(obj);
}

/* Capped before the narrowing cast, so 300 is stored as 255 instead of wrapping to 44. */
void lv_arc_set_change_rate(lv_obj_t *obj, uint16_t rate) {
    ((lv_arc_t *)obj)->chg_rate = (uint8_t)LV_MIN(rate, 255);
}
uint16_t lv_arc_get_angle_start(lv_obj_t *obj) {
    return ((lv_arc_t *)obj)->indic_angle_start;
}
uint16_t lv_arc_get_angle_end(lv_obj_t *obj) {
    return ((lv_arc_t *)obj)->indic_angle_end;
}
uint16_t lv_arc_get_bg_angle_start(lv_obj_t *obj) {
    return ((lv_arc_t *)obj)->bg_angle_start;
}
uint16_t lv_arc_get_bg_angle_end(lv_obj_t *obj) {
    return ((lv_arc_t *)obj)->bg_angle_end;
}
int16_t lv_arc_get_value(const lv_obj_t *obj) {
    return ((const lv_arc_t *)obj)->value;
}
int16_t lv_arc_get_min_value(const lv_obj_t *obj) {
    return ((const lv_arc_t *)obj)->min_value;
}
int16_t lv_arc_get_max_value(const lv_obj_t *obj) {
    return ((const lv_arc_t *)obj)->max_value;
}
lv_arc_mode_t lv_arc_get_mode(const lv_obj_t *obj) {
    return ((const lv_arc_t *)obj)->type;
}

/* Paints background, indicator and knob in that order, so later parts lie on top. The circle fits
   the shorter side of the content area, and nothing is drawn when no radius is left. */
static void draw_arc(lv_obj_t *obj, lv_draw_ctx_t *ctx) {
    lv_arc_t *arc = (lv_arc_t *)obj;
    lv_area_t c;
    lv_obj_get_content_coords(obj, &c);
    lv_coord_t r = (lv_coord_t)(LV_MIN(lv_area_get_width(&c), lv_area_get_height(&c)) / 2);
    lv_point_t center = {(lv_coord_t)(c.x1 + (lv_area_get_width(&c) - 1) / 2),
                         (lv_coord_t)(c.y1 + (lv_area_get_height(&c) - 1) / 2)};
    if (r <= 0)
        return;
    lv_draw_arc_dsc_t d;
    lv_draw_arc_dsc_init(&d);
    lv_obj_init_draw_arc_dsc(obj, LV_PART_MAIN, &d);
    /* The sums are not reduced to one turn, so a full circle rotated by 270 goes out as 270 to 630
       and keeps its length. */
    uint16_t bs = (uint16_t)(arc->bg_angle_start + arc->rotation),
             be = (uint16_t)(arc->bg_angle_end + arc->rotation);
    if (arc->bg_angle_end == 360 && arc->bg_angle_start == 0)
        be = (uint16_t)(bs + 360);
    lv_draw_arc(ctx, &d, &center, (uint16_t)r, bs, be);
    lv_draw_arc_dsc_init(&d);
    lv_obj_init_draw_arc_dsc(obj, LV_PART_INDICATOR, &d);
    /* Left padding on the indicator part moves it inwards; the knob below follows this reduced
       radius. */
    lv_coord_t indic_r = (lv_coord_t)(r - lv_obj_get_style_pad_left(obj, LV_PART_INDICATOR));
    if (indic_r > 0)
        lv_draw_arc(ctx, &d, &center, (uint16_t)indic_r, (uint16_t)(arc->indic_angle_start + arc->rotation),
                    (uint16_t)(arc->indic_angle_end + arc->rotation));
    /* An exact class test, which leaves the knob off spinners. */
    if (obj->class_p == &lv_arc_class) {
        lv_draw_rect_dsc_t k;
        lv_obj_init_draw_rect_dsc(obj, LV_PART_KNOB, &k);
        if (k.bg_opa > LV_OPA_MIN) {
            lv_coord_t aw = lv_obj_get_style_arc_width(obj, LV_PART_INDICATOR);
            int32_t ang = arc->indic_angle_end + arc->rotation;
            lv_coord_t kr = (lv_coord_t)(aw / 2 + lv_obj_get_style_pad_left(obj, LV_PART_KNOB));
            /* The middle of the indicator's stroke, where the knob is centred. With a radius of 50
               and a width of 12 it is 44 from the centre, so at 270 degrees the knob sits 44
               pixels above it. */
            lv_coord_t mid = (lv_coord_t)(indic_r - aw / 2);
            lv_coord_t kx = (lv_coord_t)(center.x + (lv_trigo_cos((int16_t)ang) * mid >> LV_TRIGO_SHIFT));
            lv_coord_t ky = (lv_coord_t)(center.y + (lv_trigo_sin((int16_t)ang) * mid >> LV_TRIGO_SHIFT));
            lv_area_t ka = {(lv_coord_t)(kx - kr), (lv_coord_t)(ky - kr), (lv_coord_t)(kx + kr),
                            (lv_coord_t)(ky + kr)};
            lv_draw_rect(ctx, &k, &ka);
        }
    }
}

static void lv_arc_event(const lv_obj_class_t *class_p, lv_event_t *e) {
    (void)class_p;
    /* The base class handles the event first; any result other than LV_RES_OK may mean the object
       is gone, so it isn't touched after that. */
    if (lv_obj_event_base(MY_CLASS, e) != LV_RES_OK)
        return;
    lv_obj_t *obj = lv_event_get_current_target(e);
    if (lv_event_get_code(e) == LV_EVENT_DRAW_MAIN)
        draw_arc(obj, lv_event_get_param(e));
}

/* Spinner */

static void spin_start(void *obj, int32_t v) {
    lv_arc_t *arc = obj;
    arc->indic_angle_start = (uint16_t)(v % 360);
    lv_obj_invalidate(obj);
}

/* The value runs past a full turn, up to 360 plus the arc length, and the remainder brings it
   back: 420 becomes 60. */
static void spin_end(void *obj, int32_t v) {
    lv_arc_t *arc = obj;
    arc->indic_angle_end = (uint16_t)(v % 360);
    lv_obj_invalidate(obj);
}

/* A time of 0 becomes 1000 ms, and the length wraps at a full turn. Both are stored before the
   object is initialised, because that is when the constructor reads them. */
lv_obj_t *lv_spinner_create(lv_obj_t *parent, uint32_t time, uint32_t arc_length) {
    spinner_time_arg = time ? time : 1000;
    spinner_len_arg = arc_length % 360;
    lv_obj_t *obj = lv_obj_class_create_obj(&lv_spinner_class, parent);
    if (obj)
        lv_obj_class_init_obj(obj);
    return obj;
}

/* The arc's constructor has already run, so the lines here replace its track angles with a full
   circle. Rotation 270 puts angle 0 at the top. */
static void lv_spinner_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    lv_arc_t *arc = (lv_arc_t *)obj;
    lv_obj_clear_flag(obj, LV_OBJ_FLAG_CLICKABLE);
    arc->bg_angle_start = 0;
    arc->bg_angle_end = 360;
    arc->rotation = 270;
    /* The head leads, the tail follows eased: the arc stretches and shrinks
     * as it turns. */
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, obj);
    lv_anim_set_time(&a, spinner_time_arg);
    lv_anim_set_repeat_count(&a, LV_ANIM_REPEAT_INFINITE);
    lv_anim_set_exec_cb(&a, spin_end);
    /* Head and tail both cover exactly 360 degrees per period, so a repeat begins where the last
       one ended, without a jump. With length 60 the head goes from 60 to 420. */
    lv_anim_set_values(&a, (int32_t)spinner_len_arg, 360 + (int32_t)spinner_len_arg);
    lv_anim_set_path_cb(&a, lv_anim_path_linear);
    lv_anim_start(&a);
    /* The descriptor is reused after the first start, since LVGL copies it. The two animations
       share the object but differ in callback, so the second does not replace the first. */
    lv_anim_set_exec_cb(&a, spin_start);
    lv_anim_set_values(&a, 0, 360);
    lv_anim_set_path_cb(&a, lv_anim_path_ease_in_out);
    lv_anim_start(&a);
}
