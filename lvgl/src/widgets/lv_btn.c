/* Button: a clickable container, in the default group. */
#include "../core/lv_private.h"
#include "lv_widgets.h"

/* Defines a container that sizes itself to its content and adjusts the scroll flags when it is
   constructed. */
static void lv_btn_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj);

const lv_obj_class_t lv_btn_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = lv_btn_constructor,
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .group_def = LV_OBJ_CLASS_GROUP_DEF_TRUE,
    .instance_size = sizeof(lv_btn_t),
};

lv_obj_t *lv_btn_create(lv_obj_t *parent) {
    lv_obj_t *obj = lv_obj_class_create_obj(&lv_btn_class, parent);
    if (obj)
        lv_obj_class_init_obj(obj);
    return obj;
}

static void lv_btn_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    /* The button itself does not scroll, but focusing it may scroll a parent to bring it into
       view. */
    lv_obj_clear_flag(obj, LV_OBJ_FLAG_SCROLLABLE);
    lv_obj_add_flag(obj, LV_OBJ_FLAG_SCROLL_ON_FOCUS);
}
