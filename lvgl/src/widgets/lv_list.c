/* List: a scrolling column of buttons and captions. */
#include "../core/lv_private.h"
#include "lv_widgets.h"

/* Builds lists out of ordinary child objects, so the object tree is the only record of the rows.
   Each add function creates one child of the list, runs its class setup and then fills it from the
   arguments, while the constructors pick the flex flow that places the children. Reading a
   button's text back walks the button's children rather than using a stored pointer. */
static void lv_list_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj);
static void lv_list_btn_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj);

const lv_obj_class_t lv_list_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = lv_list_constructor,
    .width_def = (LV_DPI_DEF * 3) / 2,
    .height_def = LV_DPI_DEF * 2,
    .instance_size = sizeof(lv_obj_t),
};

const lv_obj_class_t lv_list_btn_class = {
    .base_class = &lv_btn_class,
    .constructor_cb = lv_list_btn_constructor,
    .width_def = LV_PCT(100),
    .height_def = LV_SIZE_CONTENT,
    .instance_size = sizeof(lv_btn_t),
};

/* Captions have a class of their own, so a type check can tell them from plain labels. */
const lv_obj_class_t lv_list_text_class = {
    .base_class = &lv_label_class,
    .width_def = LV_PCT(100),
    .height_def = LV_SIZE_CONTENT,
    .instance_size = sizeof(lv_label_t),
};

lv_obj_t *lv_list_create(lv_obj_t *parent) {
    lv_obj_t *obj = lv_obj_class_create_obj(&lv_list_class, parent);
    if (obj)
        lv_obj_class_init_obj(obj);
    return obj;
}

static void lv_list_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    lv_obj_set_flex_flow(obj, LV_FLEX_FLOW_COLUMN);
}

static void lv_list_btn_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    lv_obj_set_flex_flow(obj, LV_FLEX_FLOW_ROW);
    lv_obj_set_flex_align(obj, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
}

lv_obj_t *lv_list_add_text(lv_obj_t *list, const char *txt) {
    lv_obj_t *obj = lv_obj_class_create_obj(&lv_list_text_class, list);
    if (!obj)
        return NULL;
    lv_obj_class_init_obj(obj);
    lv_label_set_text(obj, txt);
    lv_label_set_long_mode(obj, LV_LABEL_LONG_SCROLL_CIRCULAR);
    return obj;
}

/* Icon and txt may each be NULL, and that part is then not created. The image is made before the
   label, which puts it first in the row. */
lv_obj_t *lv_list_add_btn(lv_obj_t *list, const void *icon, const char *txt) {
    lv_obj_t *obj = lv_obj_class_create_obj(&lv_list_btn_class, list);
    if (!obj)
        return NULL;
    lv_obj_class_init_obj(obj);
    if (icon) {
        lv_obj_t *img = lv_img_create(obj);
        lv_img_set_src(img, icon);
    }
    if (txt) {
        lv_obj_t *label = lv_label_create(obj);
        lv_label_set_text(label, txt);
        lv_label_set_long_mode(label, LV_LABEL_LONG_SCROLL_CIRCULAR);
        /* The label takes the width the icon leaves over, which gives the circular scrolling a
           bounded width to work in. */
        lv_obj_set_flex_grow(label, 1);
    }
    return obj;
}

const char *lv_list_get_btn_text(lv_obj_t *list, lv_obj_t *btn) {
    (void)list;
    /* The label is found by type because its index varies: 1 behind an icon, 0 without one. A
       button with no label gives an empty string, not NULL. */
    for (uint32_t i = 0; i < lv_obj_get_child_cnt(btn); i++) {
        lv_obj_t *c = lv_obj_get_child(btn, (int32_t)i);
        if (lv_obj_check_type(c, &lv_label_class))
            return lv_label_get_text(c);
    }
    return "";
}
