/* Image: an image descriptor, zoomed and turned about a pivot. */
#include "../core/lv_private.h"
#include "lv_widgets.h"

/* Shows an image held in memory, with an offset, a rotation and a zoom. Setting the source reads
   the size from the descriptor's header and puts the pivot in the middle, so a custom pivot has to
   be set afterwards. The other setters record values and mostly just ask for a repaint, while a
   new source also reports a change of the object, as its content size may differ. At draw time the
   stored values are copied into a draw descriptor and passed on with the source. */
#define MY_CLASS &lv_img_class

static void lv_img_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj);
static void lv_img_event(const lv_obj_class_t *class_p, lv_event_t *e);

const lv_obj_class_t lv_img_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = lv_img_constructor,
    .event_cb = lv_img_event,
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .instance_size = sizeof(lv_img_t),
};

/* Tells the kinds apart by the first byte alone: 'A' (0x41) means a file path, 0xEF the start of a
   UTF-8 symbol. A descriptor is recognised by a first byte below 0x20, so its header has to begin
   with such a byte. */
lv_img_src_t lv_img_src_get_type(const void *src) {
    if (!src)
        return LV_IMG_SRC_UNKNOWN;
    const uint8_t *u = src;
    if (u[0] >= 0x20 && u[0] <= 0x7F)
        return LV_IMG_SRC_FILE;
    if (u[0] >= 0x80)
        return LV_IMG_SRC_SYMBOL;
    return LV_IMG_SRC_VARIABLE;
}

lv_obj_t *lv_img_create(lv_obj_t *parent) {
    lv_obj_t *obj = lv_obj_class_create_obj(MY_CLASS, parent);
    if (obj)
        lv_obj_class_init_obj(obj);
    return obj;
}

static void lv_img_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    lv_img_t *img = (lv_img_t *)obj;
    img->zoom = LV_IMG_ZOOM_NONE;
    img->antialias = 1;
    img->src_type = LV_IMG_SRC_UNKNOWN;
    /* Touches pass through to what lies behind unless the flag is set again. */
    lv_obj_clear_flag(obj, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
    lv_obj_add_flag(obj, LV_OBJ_FLAG_ADV_HITTEST);
}

void lv_img_set_src(lv_obj_t *obj, const void *src) {
    lv_img_t *img = (lv_img_t *)obj;
    /* Only compiled-in descriptors are drawn; a file name or symbol shows
     * nothing. */
    img->src = src;
    img->src_type = (uint8_t)lv_img_src_get_type(src);
    if (img->src_type == LV_IMG_SRC_VARIABLE) {
        const lv_img_dsc_t *d = src;
        img->w = (lv_coord_t)d->header.w;
        img->h = (lv_coord_t)d->header.h;
        img->cf = (uint8_t)d->header.cf;
    } else {
        /* A zero size keeps the previous image's dimensions from being reported as content. */
        img->w = img->h = 0;
    }
    /* An image of 101 by 50 gets the pivot 50, 25. */
    img->pivot.x = (lv_coord_t)(img->w / 2);
    img->pivot.y = (lv_coord_t)(img->h / 2);
    _lv_obj_changed(obj);
}

void lv_img_set_offset_x(lv_obj_t *obj, lv_coord_t x) {
    ((lv_img_t *)obj)->offset.x = x;
    lv_obj_invalidate(obj);
}

void lv_img_set_offset_y(lv_obj_t *obj, lv_coord_t y) {
    ((lv_img_t *)obj)->offset.y = y;
    lv_obj_invalidate(obj);
}

void lv_img_set_angle(lv_obj_t *obj, int16_t angle) {
    /* The angle is in tenths of a degree, and % keeps the sign in C, so -100 stays -100 here and
       becomes 3500 below. Storing 0 to 3599 lets equal directions compare equal. */
    int32_t a = angle % 3600;
    if (a < 0)
        a += 3600;
    lv_img_t *img = (lv_img_t *)obj;
    if (img->angle == a)
        return;
    img->angle = (uint16_t)a;
    lv_obj_invalidate(obj);
}

void lv_img_set_pivot(lv_obj_t *obj, lv_coord_t x, lv_coord_t y) {
    lv_img_t *img = (lv_img_t *)obj;
    img->pivot.x = x;
    img->pivot.y = y;
    lv_obj_invalidate(obj);
}

void lv_img_set_zoom(lv_obj_t *obj, uint16_t zoom) {
    lv_img_t *img = (lv_img_t *)obj;
    /* Zero would scale the image away to nothing, so the smallest factor is used instead. */
    if (zoom == 0)
        zoom = 1;
    if (img->zoom == zoom)
        return;
    img->zoom = zoom;
    lv_obj_invalidate(obj);
}

void lv_img_set_antialias(lv_obj_t *obj, bool antialias) {
    ((lv_img_t *)obj)->antialias = antialias;
    lv_obj_invalidate(obj);
}

void lv_img_set_size_mode(lv_obj_t *obj, lv_img_size_mode_t mode) {
    ((lv_img_t *)obj)->obj_size_mode = mode;
}
const void *lv_img_get_src(lv_obj_t *obj) {
    return ((lv_img_t *)obj)->src;
}
lv_coord_t lv_img_get_offset_x(lv_obj_t *obj) {
    return ((lv_img_t *)obj)->offset.x;
}
lv_coord_t lv_img_get_offset_y(lv_obj_t *obj) {
    return ((lv_img_t *)obj)->offset.y;
}
uint16_t lv_img_get_angle(lv_obj_t *obj) {
    return ((lv_img_t *)obj)->angle;
}
void lv_img_get_pivot(lv_obj_t *obj, lv_point_t *pivot) {
    *pivot = ((lv_img_t *)obj)->pivot;
}
uint16_t lv_img_get_zoom(lv_obj_t *obj) {
    return ((lv_img_t *)obj)->zoom;
}
bool lv_img_get_antialias(lv_obj_t *obj) {
    return ((lv_img_t *)obj)->antialias;
}

static void lv_img_event(const lv_obj_class_t *class_p, lv_event_t *e) {
    (void)class_p;
    if (lv_obj_event_base(MY_CLASS, e) != LV_RES_OK)
        return;
    lv_obj_t *obj = lv_event_get_current_target(e);
    lv_img_t *img = (lv_img_t *)obj;
    switch (lv_event_get_code(e)) {
    case LV_EVENT_GET_SELF_SIZE: {
        lv_point_t *p = lv_event_get_param(e);
        /* The larger of the base class's size and the image's is reported. Zoom and angle do not
           count, so turning or enlarging an image does not move its neighbours. */
        p->x = LV_MAX(p->x, img->w);
        p->y = LV_MAX(p->y, img->h);
        break;
    }
    case LV_EVENT_DRAW_MAIN: {
        if (img->src_type != LV_IMG_SRC_VARIABLE)
            break;
        lv_draw_ctx_t *ctx = lv_event_get_param(e);
        lv_draw_img_dsc_t d;
        lv_draw_img_dsc_init(&d);
        lv_obj_init_draw_img_dsc(obj, 0, &d);
        /* The stored angle is at most 3599, which fits the signed field. */
        d.angle = (int16_t)img->angle;
        d.zoom = img->zoom;
        d.pivot = img->pivot;
        d.antialias = img->antialias;
        lv_area_t cont;
        lv_obj_get_content_coords(obj, &cont);
        /* The offset moves the top left corner of the area; the bottom right stays at the content
           box. */
        cont.x1 = (lv_coord_t)(cont.x1 + img->offset.x);
        cont.y1 = (lv_coord_t)(cont.y1 + img->offset.y);
        lv_draw_img(ctx, &d, &cont, img->src);
        break;
    }
    default:
        break;
    }
}
