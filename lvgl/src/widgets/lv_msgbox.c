/* Message box: title, text and a row of buttons; modal on a backdrop of
 * the top layer when made without a parent. */
#include "../core/lv_private.h"
#include "lv_widgets.h"

/* Assembles a dialog from labels, a button matrix and a content container, and keeps pointers to
   these parts in the instance for the getters. Creation without a parent first makes a full-size
   backdrop on the top layer and flags the box as belonging to it. Both close functions ask
   closing_root what to delete, so a flagged box takes its backdrop along. The close button goes
   through the deferred path. */
#define MY_CLASS &lv_msgbox_class

static void msgbox_close_cb(lv_event_t *e);

const lv_obj_class_t lv_msgbox_class = {
    .base_class = &lv_obj_class,
    .width_def = LV_DPI_DEF * 2,
    .height_def = LV_SIZE_CONTENT,
    .instance_size = sizeof(lv_msgbox_t),
};

const lv_obj_class_t lv_msgbox_content_class = {
    .base_class = &lv_obj_class,
    .width_def = LV_PCT(100),
    .height_def = LV_SIZE_CONTENT,
    .instance_size = sizeof(lv_obj_t),
};

const lv_obj_class_t lv_msgbox_backdrop_class = {
    .base_class = &lv_obj_class,
    .width_def = LV_PCT(100),
    .height_def = LV_PCT(100),
    .instance_size = sizeof(lv_obj_t),
};

lv_obj_t *lv_msgbox_create(lv_obj_t *parent, const char *title, const char *txt, const char *btn_txts[],
                           bool add_close_btn) {
    /* Remembered before parent is overwritten, since the flag and the centring further down depend
       on who supplied the parent. */
    bool auto_parent = parent == NULL;
    if (auto_parent) {
        parent = lv_obj_class_create_obj(&lv_msgbox_backdrop_class, lv_layer_top());
        if (!parent)
            return NULL;
        lv_obj_class_init_obj(parent);
        lv_obj_clear_flag(parent, LV_OBJ_FLAG_IGNORE_LAYOUT);
        lv_obj_set_size(parent, LV_PCT(100), LV_PCT(100));
    }
    lv_obj_t *obj = lv_obj_class_create_obj(MY_CLASS, parent);
    if (!obj)
        return NULL;
    lv_obj_class_init_obj(obj);
    lv_msgbox_t *mbox = (lv_msgbox_t *)obj;
    /* This mark tells closing_root that the backdrop was made for this box and must be deleted
       with it. */
    if (auto_parent)
        lv_obj_add_flag(obj, LV_OBJ_FLAG_USER_1);
    /* With wrapping, the title and close button share the first line, and the full-width content
       moves to a line of its own. */
    lv_obj_set_flex_flow(obj, LV_FLEX_FLOW_ROW_WRAP);
    lv_obj_clear_flag(obj, LV_OBJ_FLAG_SCROLLABLE);

    bool has_title = title && title[0];
    /* A close button alone still gets an empty title label, whose flex grow fills the line and
       pushes the button to the far end. */
    if (has_title || add_close_btn) {
        mbox->title = lv_label_create(obj);
        lv_label_set_text(mbox->title, has_title ? title : "");
        lv_label_set_long_mode(mbox->title, LV_LABEL_LONG_SCROLL_CIRCULAR);
        lv_obj_set_flex_grow(mbox->title, 1);
    }
    if (add_close_btn) {
        mbox->close_btn = lv_btn_create(obj);
        lv_obj_t *x = lv_label_create(mbox->close_btn);
        lv_label_set_text(x, "X");
        lv_obj_add_event_cb(mbox->close_btn, msgbox_close_cb, LV_EVENT_CLICKED, NULL);
    }
    mbox->content = lv_obj_class_create_obj(&lv_msgbox_content_class, obj);
    lv_obj_class_init_obj(mbox->content);
    /* Size and flex flow are local styles, so they must be set after this call or it would wipe
       them. */
    lv_obj_remove_style_all(mbox->content);
    lv_obj_set_size(mbox->content, LV_PCT(100), LV_SIZE_CONTENT);
    lv_obj_set_flex_flow(mbox->content, LV_FLEX_FLOW_COLUMN);
    lv_obj_clear_flag(mbox->content, LV_OBJ_FLAG_SCROLLABLE);
    mbox->text = lv_label_create(mbox->content);
    lv_label_set_text(mbox->text, txt ? txt : "");
    lv_label_set_long_mode(mbox->text, LV_LABEL_LONG_WRAP);
    lv_obj_set_width(mbox->text, LV_PCT(100));

    /* The map has to end with an empty string, as the counting loop below stops only there. A NULL
       map or one that starts with the terminator makes no button matrix. */
    if (btn_txts && btn_txts[0] && btn_txts[0][0]) {
        mbox->btns = lv_btnmatrix_create(obj);
        lv_btnmatrix_set_map(mbox->btns, btn_txts);
        uint32_t n = 0;
        while (btn_txts[n][0])
            n++;
        const lv_font_t *font = lv_obj_get_style_text_font(mbox->btns, LV_PART_ITEMS);
        lv_coord_t h = (lv_coord_t)(font->line_height + LV_DPI_DEF / 10);
        /* Each map entry before the terminator adds two thirds of LV_DPI_DEF. With a value of 130
           that is 86 per entry, so three entries ask for 258. The maximum width set next keeps a
           long row inside the box. */
        lv_obj_set_size(mbox->btns, (lv_coord_t)(n * (2 * LV_DPI_DEF / 3)), h);
        lv_obj_set_style_max_width(mbox->btns, LV_PCT(100), 0);
        /* Bubbling lets a handler attached to the box receive the button matrix's events and then
           ask for the active button. */
        lv_obj_add_flag(mbox->btns, LV_OBJ_FLAG_EVENT_BUBBLE);
    }
    if (auto_parent)
        lv_obj_center(obj);
    return obj;
}

static void msgbox_close_cb(lv_event_t *e) {
    lv_obj_t *btn = lv_event_get_target(e);
    /* The handler sits on the close button, whose parent is the box. Deletion is deferred because
       the button is still processing its own click. */
    lv_msgbox_close_async(lv_obj_get_parent(btn));
}

lv_obj_t *lv_msgbox_get_title(lv_obj_t *obj) {
    return ((lv_msgbox_t *)obj)->title;
}
lv_obj_t *lv_msgbox_get_close_btn(lv_obj_t *obj) {
    return ((lv_msgbox_t *)obj)->close_btn;
}
lv_obj_t *lv_msgbox_get_text(lv_obj_t *obj) {
    return ((lv_msgbox_t *)obj)->text;
}
lv_obj_t *lv_msgbox_get_content(lv_obj_t *obj) {
    return ((lv_msgbox_t *)obj)->content;
}
lv_obj_t *lv_msgbox_get_btns(lv_obj_t *obj) {
    return ((lv_msgbox_t *)obj)->btns;
}

/* A box without buttons answers LV_BTNMATRIX_BTN_NONE, the same value a matrix uses for no
   selection. */
uint16_t lv_msgbox_get_active_btn(lv_obj_t *mbox) {
    lv_obj_t *b = ((lv_msgbox_t *)mbox)->btns;
    return b ? lv_btnmatrix_get_selected_btn(b) : LV_BTNMATRIX_BTN_NONE;
}

/* Gives NULL, not an empty string, when the box has no button matrix. */
const char *lv_msgbox_get_active_btn_text(lv_obj_t *mbox) {
    lv_obj_t *b = ((lv_msgbox_t *)mbox)->btns;
    return b ? lv_btnmatrix_get_btn_text(b, lv_btnmatrix_get_selected_btn(b)) : NULL;
}

/* A modal box goes with its backdrop. */
static lv_obj_t *closing_root(lv_obj_t *mbox) {
    lv_obj_t *p = lv_obj_get_parent(mbox);
    /* The flag alone is not enough: if the box has been moved to another parent, the type check
       stops that parent from being deleted. */
    if (lv_obj_has_flag(mbox, LV_OBJ_FLAG_USER_1) && p && lv_obj_check_type(p, &lv_msgbox_backdrop_class))
        return p;
    return mbox;
}

void lv_msgbox_close(lv_obj_t *mbox) {
    lv_obj_del(closing_root(mbox));
}
void lv_msgbox_close_async(lv_obj_t *mbox) {
    /* The object to delete is chosen now, while the deletion itself runs later from the timer
       handler. */
    lv_obj_del_async(closing_root(mbox));
}
