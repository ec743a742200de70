/* Button matrix: rows of buttons drawn from a text map, one object. */
#include "../core/lv_private.h"
#include "lv_widgets.h"

#include <stdlib.h>

/* Lays out and draws many buttons inside a single object, from a list of strings in which a lone
   newline starts a new row. The list is borrowed from the caller, while the per-button control
   bits and rectangles are held in two arrays owned by the widget and indexed by button number,
   newlines not counted. Rectangles are worked out afresh before each draw and each hit test.
   Presses and keys move one selected index, and a release acts on it, toggling the button if it is
   checkable and then reporting its number. */
#define MY_CLASS &lv_btnmatrix_class

static void lv_btnmatrix_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj);
static void lv_btnmatrix_destructor(const lv_obj_class_t *class_p, lv_obj_t *obj);
static void lv_btnmatrix_event(const lv_obj_class_t *class_p, lv_event_t *e);

static const char *empty_map[] = {""};

/* The setters cast lv_obj_t to lv_btnmatrix_t, which relies on instance_size covering the larger
   struct. */
const lv_obj_class_t lv_btnmatrix_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = lv_btnmatrix_constructor,
    .destructor_cb = lv_btnmatrix_destructor,
    .event_cb = lv_btnmatrix_event,
    .width_def = LV_DPI_DEF * 2,
    .height_def = LV_DPI_DEF,
    .group_def = LV_OBJ_CLASS_GROUP_DEF_TRUE,
    .editable = LV_OBJ_CLASS_EDITABLE_TRUE,
    .instance_size = sizeof(lv_btnmatrix_t),
};

lv_obj_t *lv_btnmatrix_create(lv_obj_t *parent) {
    lv_obj_t *obj = lv_obj_class_create_obj(MY_CLASS, parent);
    if (obj)
        lv_obj_class_init_obj(obj);
    return obj;
}

static void lv_btnmatrix_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    m->btn_id_sel = LV_BTNMATRIX_BTN_NONE;
    lv_obj_clear_flag(obj, LV_OBJ_FLAG_SCROLLABLE);
    /* Gives map_p a list to walk from the start, since layout reads it without a null check. */
    lv_btnmatrix_set_map(obj, empty_map);
}

static void lv_btnmatrix_destructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    free(m->button_areas);
    free(m->ctrl_bits);
    m->button_areas = NULL;
    m->ctrl_bits = NULL;
}

/* Only an entry that is exactly one newline breaks a row; a newline inside a longer text belongs
   to that button's label. */
static bool is_newline(const char *s) {
    return s[0] == '\n' && s[1] == '\0';
}

/* The map is kept by pointer, so the array and its strings must outlive their use here. It has to
   end with an entry whose first character is the terminator, as that is what stops each walk over
   it. */
void lv_btnmatrix_set_map(lv_obj_t *obj, const char *map[]) {
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    if (!map)
        return;
    uint16_t btns = 0, rows = 1;
    for (uint32_t i = 0; map[i][0] != '\0'; i++) {
        if (is_newline(map[i]))
            rows++;
        else
            btns++;
    }
    /* The arrays are replaced only when the number of buttons changes. A new map with the same
       count therefore keeps the old control bits, while a different count starts with all of them
       cleared. */
    if (btns != m->btn_cnt) {
        /* At least one element is requested, because calloc may return NULL for a size of zero,
           which would look like a failure. */
        lv_area_t *a = calloc(btns ? btns : 1, sizeof(*a));
        lv_btnmatrix_ctrl_t *c = calloc(btns ? btns : 1, sizeof(*c));
        /* Both arrays are obtained before anything is replaced, so running out of memory leaves
           the old map working. */
        if (!a || !c) {
            free(a);
            free(c);
            return;
        }
        free(m->button_areas);
        free(m->ctrl_bits);
        m->button_areas = a;
        m->ctrl_bits = c;
    }
    m->map_p = map;
    m->btn_cnt = btns;
    m->row_cnt = rows;
    /* The selection must stay below the button count or be NONE, since the release handler indexes
       ctrl_bits with it directly. */
    if (m->btn_id_sel != LV_BTNMATRIX_BTN_NONE && m->btn_id_sel >= btns)
        m->btn_id_sel = LV_BTNMATRIX_BTN_NONE;
    lv_obj_invalidate(obj);
}

void lv_btnmatrix_set_ctrl_map(lv_obj_t *obj, const lv_btnmatrix_ctrl_t ctrl_map[]) {
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    /* ctrl_map needs one entry per button, in map order without the newlines. Whole entries are
       overwritten, width units included. */
    memcpy(m->ctrl_bits, ctrl_map, m->btn_cnt * sizeof(lv_btnmatrix_ctrl_t));
    lv_obj_invalidate(obj);
}

void lv_btnmatrix_set_selected_btn(lv_obj_t *obj, uint16_t btn_id) {
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    if (btn_id >= m->btn_cnt && btn_id != LV_BTNMATRIX_BTN_NONE)
        return;
    m->btn_id_sel = btn_id;
    lv_obj_invalidate(obj);
}

void lv_btnmatrix_set_btn_ctrl(lv_obj_t *obj, uint16_t btn_id, lv_btnmatrix_ctrl_t ctrl) {
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    if (btn_id >= m->btn_cnt)
        return;
    /* With one_check set, the other checked buttons are cleared first, so the bit added below is
       the only one left. */
    if (m->one_check && (ctrl & LV_BTNMATRIX_CTRL_CHECKED))
        lv_btnmatrix_clear_btn_ctrl_all(obj, LV_BTNMATRIX_CTRL_CHECKED);
    m->ctrl_bits[btn_id] |= ctrl;
    lv_obj_invalidate(obj);
}

void lv_btnmatrix_clear_btn_ctrl(lv_obj_t *obj, uint16_t btn_id, lv_btnmatrix_ctrl_t ctrl) {
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    if (btn_id >= m->btn_cnt)
        return;
    m->ctrl_bits[btn_id] &= (lv_btnmatrix_ctrl_t)~ctrl;
    lv_obj_invalidate(obj);
}

void lv_btnmatrix_set_btn_ctrl_all(lv_obj_t *obj, lv_btnmatrix_ctrl_t ctrl) {
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    for (uint16_t i = 0; i < m->btn_cnt; i++)
        m->ctrl_bits[i] |= ctrl;
    lv_obj_invalidate(obj);
}

void lv_btnmatrix_clear_btn_ctrl_all(lv_obj_t *obj, lv_btnmatrix_ctrl_t ctrl) {
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    for (uint16_t i = 0; i < m->btn_cnt; i++)
        m->ctrl_bits[i] &= (lv_btnmatrix_ctrl_t)~ctrl;
    lv_obj_invalidate(obj);
}

void lv_btnmatrix_set_btn_width(lv_obj_t *obj, uint16_t btn_id, uint8_t width) {
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    if (btn_id >= m->btn_cnt)
        return;
    /* Only the width bits change; the control flags sharing the entry are kept. A width of 0 is
       later treated as 1 unit. */
    m->ctrl_bits[btn_id] = (lv_btnmatrix_ctrl_t)((m->ctrl_bits[btn_id] & ~LV_BTNMATRIX_WIDTH_MASK) |
                                                 (width & LV_BTNMATRIX_WIDTH_MASK));
    lv_obj_invalidate(obj);
}

void lv_btnmatrix_set_one_checked(lv_obj_t *obj, bool en) {
    ((lv_btnmatrix_t *)obj)->one_check = en;
}
const char **lv_btnmatrix_get_map(const lv_obj_t *obj) {
    return ((const lv_btnmatrix_t *)obj)->map_p;
}
uint16_t lv_btnmatrix_get_selected_btn(const lv_obj_t *obj) {
    return ((const lv_btnmatrix_t *)obj)->btn_id_sel;
}
bool lv_btnmatrix_get_one_checked(const lv_obj_t *obj) {
    return ((const lv_btnmatrix_t *)obj)->one_check;
}

const char *lv_btnmatrix_get_btn_text(const lv_obj_t *obj, uint16_t btn_id) {
    const lv_btnmatrix_t *m = (const lv_btnmatrix_t *)obj;
    if (btn_id >= m->btn_cnt)
        return NULL;
    uint16_t b = 0;
    for (uint32_t i = 0; m->map_p[i][0] != '\0'; i++) {
        if (is_newline(m->map_p[i]))
            continue;
        /* b counts only real buttons, so in the list "A", newline, "B" the id 1 finds "B" at index
           2. */
        if (b++ == btn_id)
            return m->map_p[i];
    }
    return NULL;
}

bool lv_btnmatrix_has_btn_ctrl(lv_obj_t *obj, uint16_t btn_id, lv_btnmatrix_ctrl_t ctrl) {
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    /* Every bit in ctrl must be set, not just one of them. */
    return btn_id < m->btn_cnt && (m->ctrl_bits[btn_id] & ctrl) == ctrl;
}

static uint8_t unit_of(lv_btnmatrix_ctrl_t c) {
    uint8_t w = c & LV_BTNMATRIX_WIDTH_MASK;
    return w ? w : 1;
}

/* Places the buttons in the content box: rows of equal height, widths by
 * their units, gaps between. */
static void compute_areas(lv_obj_t *obj) {
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    lv_area_t c;
    lv_obj_get_content_coords(obj, &c);
    lv_coord_t gap_x = lv_obj_get_style_pad_column(obj, 0), gap_y = lv_obj_get_style_pad_row(obj, 0);
    lv_coord_t cw = lv_area_get_width(&c), ch = lv_area_get_height(&c);
    /* The gaps between rows come off before the height is shared: 100 pixels, 3 rows and a gap of
       5 give (100 - 10) / 3 = 30, with rows starting at 0, 35 and 70. */
    lv_coord_t row_h = (lv_coord_t)((ch - (m->row_cnt - 1) * gap_y) / (m->row_cnt ? m->row_cnt : 1));
    uint32_t i = 0;
    uint16_t b = 0;
    for (uint16_t r = 0; r < m->row_cnt; r++) {
        uint32_t units = 0, n = 0;
        uint16_t first = b;
        /* A first pass adds up the row's units, since no width can be set before the total is
           known. A row without buttons has no units, but then the division below is never reached. */
        for (uint32_t k = i; m->map_p[k][0] != '\0' && !is_newline(m->map_p[k]); k++) {
            units += unit_of(m->ctrl_bits[first + n]);
            n++;
        }
        lv_coord_t y1 = (lv_coord_t)(c.y1 + r * (row_h + gap_y));
        lv_coord_t avail = (lv_coord_t)(cw - (lv_coord_t)(n ? n - 1 : 0) * gap_x);
        lv_coord_t x = c.x1;
        uint32_t acc = 0;
        for (uint32_t k = 0; k < n; k++) {
            /* Edges come from the running total rather than from added widths, so rounding does
               not build up. With 100 pixels, gaps of 10 and three equal buttons, 80 pixels are
               shared and the buttons cover 0 to 25, 36 to 62 and 73 to 99, ending exactly at the
               edge. */
            acc += unit_of(m->ctrl_bits[first + k]);
            lv_coord_t x2 =
                (lv_coord_t)(c.x1 + (int32_t)avail * (int32_t)acc / (int32_t)units + k * gap_x - 1);
            lv_area_set(&m->button_areas[b], x, y1, x2, (lv_coord_t)(y1 + row_h - 1));
            x = (lv_coord_t)(x2 + 1 + gap_x);
            b++;
        }
        i += n;
        if (m->map_p[i][0] != '\0')
            i++; /* the "\n" */
    }
}

static uint16_t btn_at(lv_obj_t *obj, const lv_point_t *p) {
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    /* The object may have been resized or restyled since the last draw, so the rectangles are
       refreshed before the test. */
    compute_areas(obj);
    for (uint16_t i = 0; i < m->btn_cnt; i++) {
        if (!(m->ctrl_bits[i] & LV_BTNMATRIX_CTRL_HIDDEN) && _lv_area_is_point_on(&m->button_areas[i], p, 0))
            return i;
    }
    /* A point in a gap or on a hidden button selects nothing. */
    return LV_BTNMATRIX_BTN_NONE;
}

static void draw(lv_obj_t *obj, lv_draw_ctx_t *ctx) {
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    if (m->btn_cnt == 0)
        return;
    compute_areas(obj);
    lv_state_t saved = obj->state;
    /* The matrix's own remaining states, such as disabled, still apply to every button. */
    lv_state_t base = (lv_state_t)(saved & ~(LV_STATE_PRESSED | LV_STATE_FOCUSED | LV_STATE_FOCUS_KEY |
                                             LV_STATE_CHECKED | LV_STATE_EDITED));
    for (uint16_t i = 0; i < m->btn_cnt; i++) {
        lv_btnmatrix_ctrl_t c = m->ctrl_bits[i];
        if (c & LV_BTNMATRIX_CTRL_HIDDEN)
            continue;
        /* Each button is drawn in its own state: the selected one carries the
         * matrix's focus and press. */
        lv_state_t s = base;
        if (c & LV_BTNMATRIX_CTRL_CHECKED)
            s |= LV_STATE_CHECKED;
        if (c & LV_BTNMATRIX_CTRL_DISABLED)
            s |= LV_STATE_DISABLED;
        if (i == m->btn_id_sel)
            s |= saved & (LV_STATE_PRESSED | LV_STATE_FOCUSED | LV_STATE_FOCUS_KEY | LV_STATE_EDITED);
        /* Style lookup reads the object's state, so it is swapped for this button while the two
           descriptors are filled and put back before anything is drawn. */
        obj->state = s;
        lv_draw_rect_dsc_t rd;
        lv_obj_init_draw_rect_dsc(obj, LV_PART_ITEMS, &rd);
        lv_draw_label_dsc_t ld;
        lv_obj_init_draw_label_dsc(obj, LV_PART_ITEMS, &ld);
        obj->state = saved;
        lv_draw_rect(ctx, &rd, &m->button_areas[i]);
        const char *txt = lv_btnmatrix_get_btn_text(obj, i);
        if (txt && txt[0]) {
            /* A text too wide for its button wraps, centred on the button,
             * and may spill over it up to the matrix's edge, as in LVGL. */
            lv_area_t a = m->button_areas[i];
            lv_coord_t bw = lv_area_get_width(&a), bh = lv_area_get_height(&a);
            lv_point_t size;
            lv_txt_get_size(&size, txt, ld.font, ld.letter_space, ld.line_space, bw, 0);
            /* A text 16 high in a button 40 high starts 12 pixels down; a taller text gets a
               negative shift and spills evenly above and below. */
            a.y1 = (lv_coord_t)(a.y1 + (bh - size.y) / 2);
            a.y2 = (lv_coord_t)(a.y1 + size.y - 1);
            ld.align = LV_TEXT_ALIGN_CENTER;
            /* The clip is narrowed on a copy, leaving the caller's context as it was for the next
               button. */
            lv_draw_ctx_t sub = *ctx;
            if (_lv_area_intersect(&sub.clip, &obj->coords, &ctx->clip))
                lv_draw_label(&sub, &ld, &a, txt, bw, (lv_point_t){0, 0});
        }
    }
}

/* Steps to the next usable button, stopping at either end without wrapping round. With 1 selected
   and 2 hidden, a step forward passes 2 and lands on 3. */
static void move_sel(lv_obj_t *obj, int dir) {
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    if (m->btn_cnt == 0)
        return;
    uint16_t s = m->btn_id_sel;
    /* The bound ends the walk when no button in that direction can be used. */
    for (uint16_t k = 0; k < m->btn_cnt; k++) {
        if (s == LV_BTNMATRIX_BTN_NONE)
            s = 0;
        else if (dir > 0)
            s = (uint16_t)(s + 1 < m->btn_cnt ? s + 1 : s);
        else
            s = (uint16_t)(s > 0 ? s - 1 : 0);
        if (!(m->ctrl_bits[s] & (LV_BTNMATRIX_CTRL_HIDDEN | LV_BTNMATRIX_CTRL_DISABLED)))
            break;
    }
    m->btn_id_sel = s;
    lv_obj_invalidate(obj);
}

static void lv_btnmatrix_event(const lv_obj_class_t *class_p, lv_event_t *e) {
    (void)class_p;
    if (lv_obj_event_base(MY_CLASS, e) != LV_RES_OK)
        return;
    lv_obj_t *obj = lv_event_get_current_target(e);
    lv_btnmatrix_t *m = (lv_btnmatrix_t *)obj;
    lv_indev_t *indev = lv_indev_get_act();
    lv_indev_type_t t = lv_indev_get_type(indev);
    switch (lv_event_get_code(e)) {
    case LV_EVENT_PRESSED:
        /* Touch input picks the button by position; with keys or an encoder the selection made
           earlier stands. */
        if (t == LV_INDEV_TYPE_POINTER || t == LV_INDEV_TYPE_BUTTON) {
            lv_point_t p;
            lv_indev_get_point(indev, &p);
            m->btn_id_sel = btn_at(obj, &p);
            lv_obj_invalidate(obj);
        }
        break;
    case LV_EVENT_RELEASED: {
        uint16_t s = m->btn_id_sel;
        if (s == LV_BTNMATRIX_BTN_NONE ||
            (m->ctrl_bits[s] & (LV_BTNMATRIX_CTRL_DISABLED | LV_BTNMATRIX_CTRL_HIDDEN)))
            break;
        /* The bits change before the event is sent, so a handler already reads the new checked
           state. */
        if (m->ctrl_bits[s] & LV_BTNMATRIX_CTRL_CHECKABLE) {
            if (m->ctrl_bits[s] & LV_BTNMATRIX_CTRL_CHECKED)
                lv_btnmatrix_clear_btn_ctrl(obj, s, LV_BTNMATRIX_CTRL_CHECKED);
            else
                lv_btnmatrix_set_btn_ctrl(obj, s, LV_BTNMATRIX_CTRL_CHECKED);
        }
        /* Handlers receive a pointer to this local, which holds only while the event is being
           sent. */
        uint32_t id = s;
        lv_event_send(obj, LV_EVENT_VALUE_CHANGED, &id);
        break;
    }
    case LV_EVENT_FOCUSED:
        /* Focus gained without touch needs a starting button; a pointer chooses its own when it
           presses. */
        if ((t == LV_INDEV_TYPE_KEYPAD || t == LV_INDEV_TYPE_ENCODER || t == LV_INDEV_TYPE_NONE) &&
            m->btn_id_sel == LV_BTNMATRIX_BTN_NONE)
            move_sel(obj, 1);
        break;
    case LV_EVENT_KEY: {
        uint32_t c = lv_event_get_key(e);
        if (c == LV_KEY_RIGHT || c == LV_KEY_DOWN)
            move_sel(obj, 1);
        else if (c == LV_KEY_LEFT || c == LV_KEY_UP)
            move_sel(obj, -1);
        break;
    }
    case LV_EVENT_DRAW_MAIN:
        draw(obj, lv_event_get_param(e));
        break;
    default:
        break;
    }
}
