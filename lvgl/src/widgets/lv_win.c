/* Window: a header row over a content area. */
#include "../core/lv_private.h"
#include "lv_widgets.h"

/* Builds a window as a flex column of two children, made in a fixed order: header first, content
   second. The getters find them again by that index alone. The constructor callback has no
   parameter for the header height, so lv_win_create leaves it in this static just before creating
   and initialising the object, which means two creations must not overlap. */
static lv_coord_t header_height_arg;
static void lv_win_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj);

const lv_obj_class_t lv_win_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = lv_win_constructor,
    .width_def = LV_PCT(100),
    .height_def = LV_PCT(100),
    .instance_size = sizeof(lv_win_t),
};

lv_obj_t *lv_win_create(lv_obj_t *parent, lv_coord_t header_height) {
    header_height_arg = header_height;
    lv_obj_t *obj = lv_obj_class_create_obj(&lv_win_class, parent);
    if (obj)
        lv_obj_class_init_obj(obj);
    return obj;
}

static void lv_win_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    lv_obj_set_flex_flow(obj, LV_FLEX_FLOW_COLUMN);
    lv_obj_clear_flag(obj, LV_OBJ_FLAG_SCROLLABLE);
    lv_obj_t *header = lv_obj_create(obj);
    lv_obj_set_size(header, LV_PCT(100), header_height_arg);
    lv_obj_set_flex_flow(header, LV_FLEX_FLOW_ROW);
    lv_obj_set_flex_align(header, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
    lv_obj_clear_flag(header, LV_OBJ_FLAG_SCROLLABLE);
    /* A zero height hides the header but still creates it, so the content stays child 1. */
    if (header_height_arg == 0)
        lv_obj_add_flag(header, LV_OBJ_FLAG_HIDDEN);
    lv_obj_t *cont = lv_obj_create(obj);
    /* The content takes whatever height the header leaves in the column. */
    lv_obj_set_flex_grow(cont, 1);
    lv_obj_set_width(cont, LV_PCT(100));
}

lv_obj_t *lv_win_add_title(lv_obj_t *win, const char *txt) {
    lv_obj_t *label = lv_label_create(lv_win_get_header(win));
    lv_label_set_text(label, txt);
    lv_label_set_long_mode(label, LV_LABEL_LONG_DOT);
    /* Growing takes the row's spare width, so buttons added after the title end up at the right,
       and a longer text is cut with dots. */
    lv_obj_set_flex_grow(label, 1);
    return label;
}

lv_obj_t *lv_win_add_btn(lv_obj_t *win, const void *icon, lv_coord_t btn_w) {
    lv_obj_t *btn = lv_btn_create(lv_win_get_header(win));
    lv_obj_set_size(btn, btn_w, LV_PCT(100));
    if (icon) {
        lv_obj_t *img = lv_img_create(btn);
        lv_img_set_src(img, icon);
        lv_obj_center(img);
    }
    return btn;
}

lv_obj_t *lv_win_get_header(lv_obj_t *win) {
    return lv_obj_get_child(win, 0);
}
lv_obj_t *lv_win_get_content(lv_obj_t *win) {
    return lv_obj_get_child(win, 1);
}
