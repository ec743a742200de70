/* Table: rows and columns of text cells. */
#include "../core/lv_private.h"
#include "lv_widgets.h"

#include <stdlib.h>

/* Stores cell texts and control flags in flat arrays indexed by row * col_cnt + col, with separate
   arrays for column widths and row heights. Every change of dimensions goes through resize, which
   setters also use to grow the table when they address a cell outside it. The table owns its text
   copies and frees them on replacement, shrinking or destruction. Row heights are derived data:
   measure_rows recomputes them before the size is reported and before drawing, and cell_width
   gives both steps the same view of merged cells. */
#define MY_CLASS &lv_table_class

static void lv_table_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj);
static void lv_table_destructor(const lv_obj_class_t *class_p, lv_obj_t *obj);
static void lv_table_event(const lv_obj_class_t *class_p, lv_event_t *e);

const lv_obj_class_t lv_table_class = {
    .base_class = &lv_obj_class,
    .constructor_cb = lv_table_constructor,
    .destructor_cb = lv_table_destructor,
    .event_cb = lv_table_event,
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .instance_size = sizeof(lv_table_t),
};

lv_obj_t *lv_table_create(lv_obj_t *parent) {
    lv_obj_t *obj = lv_obj_class_create_obj(MY_CLASS, parent);
    if (obj)
        lv_obj_class_init_obj(obj);
    return obj;
}

/* Replaces all four arrays and returns false with the table unchanged if a dimension is zero or an
   allocation fails. It also serves the first allocation, where the old counts are zero and there
   is nothing to carry over. */
static bool resize(lv_table_t *t, uint16_t rows, uint16_t cols) {
    if (rows == 0 || cols == 0)
        return false;
    /* Zeroed memory matters here: a NULL text is an empty cell and zero flags mean no control
       bits. */
    char **cells = calloc((size_t)rows * cols, sizeof(char *));
    lv_table_cell_ctrl_t *ctrl = calloc((size_t)rows * cols, sizeof(lv_table_cell_ctrl_t));
    lv_coord_t *col_w = calloc(cols, sizeof(lv_coord_t));
    lv_coord_t *row_h = calloc(rows, sizeof(lv_coord_t));
    /* All allocations are checked before the old arrays are touched, so a failure can simply drop
       the new ones. */
    if (!cells || !ctrl || !col_w || !row_h) {
        free(cells), free(ctrl), free(col_w), free(row_h);
        return false;
    }
    for (uint16_t r = 0; r < t->row_cnt; r++) {
        for (uint16_t c = 0; c < t->col_cnt; c++) {
            /* The flat index depends on the column count, so cells must be moved one by one. Going
               from 2 to 3 columns, cell (1, 0) moves from index 2 to index 3. Text pointers are
               handed over, not duplicated, and texts outside the new bounds are freed. */
            char *v = t->cell_data[r * t->col_cnt + c];
            if (r < rows && c < cols) {
                cells[r * cols + c] = v;
                ctrl[r * cols + c] = t->cell_ctrl[r * t->col_cnt + c];
            } else {
                free(v);
            }
        }
    }
    /* Existing columns keep their width and new ones start at LV_DPI_DEF. Row heights are not
       carried over, since measure_rows fills them in. */
    for (uint16_t c = 0; c < cols; c++)
        col_w[c] = c < t->col_cnt ? t->col_w[c] : LV_DPI_DEF;
    free(t->cell_data), free(t->cell_ctrl), free(t->col_w), free(t->row_h);
    t->cell_data = cells;
    t->cell_ctrl = ctrl;
    t->col_w = col_w;
    t->row_h = row_h;
    t->row_cnt = rows;
    t->col_cnt = cols;
    return true;
}

static void lv_table_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    /* Starts with a single empty cell, as resize does not accept a table with zero rows or
       columns. */
    resize((lv_table_t *)obj, 1, 1);
}

static void lv_table_destructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    lv_table_t *t = (lv_table_t *)obj;
    /* The cast makes the product unsigned: 65535 * 65535 fits in uint32_t but would overflow the
       int that uint16_t promotes to. The texts must go before the array that holds their pointers. */
    for (uint32_t i = 0; i < (uint32_t)t->row_cnt * t->col_cnt; i++)
        free(t->cell_data[i]);
    free(t->cell_data), free(t->cell_ctrl), free(t->col_w), free(t->row_h);
    t->cell_data = NULL;
    t->cell_ctrl = NULL;
}

void lv_table_add_cell_ctrl(lv_obj_t *obj, uint16_t row, uint16_t col, lv_table_cell_ctrl_t ctrl) {
    lv_table_t *t = (lv_table_t *)obj;
    /* Flags may be set before any text, so a cell outside the table makes it grow. If it cannot
       grow, the call has no effect. */
    if ((row >= t->row_cnt || col >= t->col_cnt) &&
        !resize(t, (uint16_t)LV_MAX(t->row_cnt, row + 1), (uint16_t)LV_MAX(t->col_cnt, col + 1)))
        return;
    t->cell_ctrl[row * t->col_cnt + col] |= ctrl;
    _lv_obj_changed(obj);
}

void lv_table_clear_cell_ctrl(lv_obj_t *obj, uint16_t row, uint16_t col, lv_table_cell_ctrl_t ctrl) {
    lv_table_t *t = (lv_table_t *)obj;
    /* Unlike adding flags, clearing them never enlarges the table. */
    if (row >= t->row_cnt || col >= t->col_cnt)
        return;
    t->cell_ctrl[row * t->col_cnt + col] &= (lv_table_cell_ctrl_t)~ctrl;
    _lv_obj_changed(obj);
}

bool lv_table_has_cell_ctrl(lv_obj_t *obj, uint16_t row, uint16_t col, lv_table_cell_ctrl_t ctrl) {
    lv_table_t *t = (lv_table_t *)obj;
    if (row >= t->row_cnt || col >= t->col_cnt)
        return false;
    /* With several bits in ctrl, all of them must be set for the answer to be true. */
    return (t->cell_ctrl[row * t->col_cnt + col] & ctrl) == ctrl;
}

/* Width of the cell at (row, col) with the cells it merges to its right;
 * *last is the last column it covers. */
static lv_coord_t cell_width(const lv_table_t *t, uint16_t row, uint16_t col, uint16_t *last) {
    lv_coord_t w = t->col_w[col];
    uint16_t c = col;
    /* The flag is tested on each column reached, so merging runs on as a chain. With widths 50, 60
       and 70 and the flag on columns 0 and 1, column 0 gives 180 and *last becomes 2. A flag in
       the final column has no effect. */
    while (c + 1 < t->col_cnt && (t->cell_ctrl[row * t->col_cnt + c] & LV_TABLE_CELL_CTRL_MERGE_RIGHT)) {
        c++;
        w = (lv_coord_t)(w + t->col_w[c]);
    }
    *last = c;
    return w;
}

void lv_table_set_cell_value(lv_obj_t *obj, uint16_t row, uint16_t col, const char *txt) {
    lv_table_t *t = (lv_table_t *)obj;
    /* NULL leaves the cell as it is; pass an empty string to blank it. */
    if (!txt)
        return;
    if (row >= t->row_cnt || col >= t->col_cnt) {
        /* LV_MAX keeps the dimension that is already large enough: writing cell (4, 1) in a 2 by 2
           table gives 5 rows and 2 columns. Row 65535 would need 65536 rows, which the cast turns
           into 0, and resize refuses that. */
        if (!resize(t, (uint16_t)LV_MAX(t->row_cnt, row + 1), (uint16_t)LV_MAX(t->col_cnt, col + 1)))
            return;
    }
    /* Copied before the old text is freed, so a failed allocation keeps the old value and txt may
       even point at this cell's current text. */
    char *copy = strdup(txt);
    if (!copy)
        return;
    free(t->cell_data[row * t->col_cnt + col]);
    t->cell_data[row * t->col_cnt + col] = copy;
    _lv_obj_changed(obj);
}

void lv_table_set_row_cnt(lv_obj_t *obj, uint16_t row_cnt) {
    lv_table_t *t = (lv_table_t *)obj;
    /* Fewer rows free the texts that fall away, and a count of zero is refused. */
    if (resize(t, row_cnt, t->col_cnt))
        _lv_obj_changed(obj);
}

void lv_table_set_col_cnt(lv_obj_t *obj, uint16_t col_cnt) {
    lv_table_t *t = (lv_table_t *)obj;
    if (resize(t, t->row_cnt, col_cnt))
        _lv_obj_changed(obj);
}

void lv_table_set_col_width(lv_obj_t *obj, uint16_t col_id, lv_coord_t w) {
    lv_table_t *t = (lv_table_t *)obj;
    /* A width for a column that does not exist yet creates it, along with any columns in between,
       which get the default width. */
    if (col_id >= t->col_cnt && !resize(t, t->row_cnt, (uint16_t)(col_id + 1)))
        return;
    t->col_w[col_id] = w;
    _lv_obj_changed(obj);
}

const char *lv_table_get_cell_value(lv_obj_t *obj, uint16_t row, uint16_t col) {
    lv_table_t *t = (lv_table_t *)obj;
    if (row >= t->row_cnt || col >= t->col_cnt)
        return "";
    /* An empty cell and one outside the table both read as an empty string. The returned text
       belongs to the table and lasts until the cell is rewritten or removed. */
    const char *v = t->cell_data[row * t->col_cnt + col];
    return v ? v : "";
}

uint16_t lv_table_get_row_cnt(lv_obj_t *obj) {
    return ((lv_table_t *)obj)->row_cnt;
}
uint16_t lv_table_get_col_cnt(lv_obj_t *obj) {
    return ((lv_table_t *)obj)->col_cnt;
}
lv_coord_t lv_table_get_col_width(lv_obj_t *obj, uint16_t col) {
    lv_table_t *t = (lv_table_t *)obj;
    return col < t->col_cnt ? t->col_w[col] : 0;
}

/* Row heights from the tallest cell text at each column's width. */
static void measure_rows(lv_obj_t *obj) {
    lv_table_t *t = (lv_table_t *)obj;
    const lv_font_t *font = lv_obj_get_style_text_font(obj, LV_PART_ITEMS);
    lv_coord_t pv = (lv_coord_t)(lv_obj_get_style_pad_top(obj, LV_PART_ITEMS) +
                                 lv_obj_get_style_pad_bottom(obj, LV_PART_ITEMS));
    lv_coord_t ph = (lv_coord_t)(lv_obj_get_style_pad_left(obj, LV_PART_ITEMS) +
                                 lv_obj_get_style_pad_right(obj, LV_PART_ITEMS));
    for (uint16_t r = 0; r < t->row_cnt; r++) {
        /* One text line plus padding is the minimum, so empty rows keep a height. With a line
           height of 16 and padding of 20 in total, a row starts at 36, and a text 48 high raises
           it to 68. */
        lv_coord_t h = (lv_coord_t)(font->line_height + pv);
        for (uint16_t c = 0; c < t->col_cnt; c++) {
            uint16_t last;
            lv_coord_t cw = cell_width(t, r, c, &last);
            const char *v = t->cell_data[r * t->col_cnt + c];
            bool crop = t->cell_ctrl[r * t->col_cnt + c] & LV_TABLE_CELL_CTRL_TEXT_CROP;
            /* Cropped text does not wrap, so it must not make the row taller. */
            if (v && !crop) {
                lv_point_t s;
                lv_txt_get_size(&s, v, font, 0, 0, (lv_coord_t)(cw - ph), 0);
                h = LV_MAX(h, (lv_coord_t)(s.y + pv));
            }
            /* Columns covered by a merge are skipped, and their own texts do not count towards the
               height. */
            c = last;
        }
        t->row_h[r] = h;
    }
}

static void lv_table_event(const lv_obj_class_t *class_p, lv_event_t *e) {
    (void)class_p;
    /* The base class handles the event first, and any result other than LV_RES_OK ends processing
       here. */
    if (lv_obj_event_base(MY_CLASS, e) != LV_RES_OK)
        return;
    lv_obj_t *obj = lv_event_get_current_target(e);
    lv_table_t *t = (lv_table_t *)obj;
    if (lv_event_get_code(e) == LV_EVENT_GET_SELF_SIZE) {
        /* Must come before the summing below, because a resize leaves the row heights at zero. */
        measure_rows(obj);
        lv_point_t *p = lv_event_get_param(e);
        lv_coord_t w = 0, h = 0;
        for (uint16_t c = 0; c < t->col_cnt; c++)
            w = (lv_coord_t)(w + t->col_w[c]);
        for (uint16_t r = 0; r < t->row_cnt; r++)
            h = (lv_coord_t)(h + t->row_h[r]);
        /* Only raises the size already in the parameter, so a larger request from elsewhere
           stands. */
        p->x = LV_MAX(p->x, w);
        p->y = LV_MAX(p->y, h);
    } else if (lv_event_get_code(e) == LV_EVENT_DRAW_MAIN) {
        lv_draw_ctx_t *ctx = lv_event_get_param(e);
        /* Drawing measures again so that cell positions follow the current texts, widths and
           styles. */
        measure_rows(obj);
        lv_area_t c;
        lv_obj_get_content_coords(obj, &c);
        lv_draw_rect_dsc_t rd;
        lv_obj_init_draw_rect_dsc(obj, LV_PART_ITEMS, &rd);
        lv_draw_label_dsc_t ld;
        lv_obj_init_draw_label_dsc(obj, LV_PART_ITEMS, &ld);
        lv_coord_t pl = lv_obj_get_style_pad_left(obj, LV_PART_ITEMS),
                   pr = lv_obj_get_style_pad_right(obj, LV_PART_ITEMS),
                   pt = lv_obj_get_style_pad_top(obj, LV_PART_ITEMS),
                   pb = lv_obj_get_style_pad_bottom(obj, LV_PART_ITEMS);
        /* Inner borders are shared: a cell's border reaches half a width
         * into its neighbours, which are drawn over it. */
        lv_coord_t bw = rd.border_width, half = (lv_coord_t)(bw / 2), rest = (lv_coord_t)(bw - bw / 2);
        lv_coord_t y = c.y1;
        for (uint16_t r = 0; r < t->row_cnt; r++) {
            lv_coord_t x = c.x1;
            for (uint16_t col = 0; col < t->col_cnt; col++) {
                uint16_t last;
                lv_coord_t cw = cell_width(t, r, col, &last);
                /* Area coordinates are inclusive, hence the - 1: a cell at x 10 with width 50
                   covers 10 to 59. */
                lv_area_t cell = {x, y, (lv_coord_t)(x + cw - 1), (lv_coord_t)(y + t->row_h[r] - 1)};
                lv_area_t border = cell;
                if (bw > 0) {
                    /* Only inner edges are widened; the outer ones stay on the table's content
                       area. With a border of 3, half is 1 and rest is 2. If one cell ends at 99
                       and the next starts at 100, the first reaches 101 and the second starts at
                       99, so both draw their border on 99 to 101. */
                    if (col > 0)
                        border.x1 = (lv_coord_t)(border.x1 - half);
                    if (r > 0)
                        border.y1 = (lv_coord_t)(border.y1 - half);
                    /* Uses last, not col, because a merged cell's right edge is that of the final
                       column it covers. */
                    if (last + 1 < t->col_cnt)
                        border.x2 = (lv_coord_t)(border.x2 + rest);
                    if (r + 1 < t->row_cnt)
                        border.y2 = (lv_coord_t)(border.y2 + rest);
                }
                lv_draw_rect(ctx, &rd, &border);
                const char *v = t->cell_data[r * t->col_cnt + col];
                if (v) {
                    bool crop = t->cell_ctrl[r * t->col_cnt + col] & LV_TABLE_CELL_CTRL_TEXT_CROP;
                    /* The text area is inset by the same padding that measure_rows took off the
                       width and added to the height. */
                    lv_area_t ta = {(lv_coord_t)(cell.x1 + pl), (lv_coord_t)(cell.y1 + pt),
                                    (lv_coord_t)(cell.x2 - pr), (lv_coord_t)(cell.y2 - pb)};
                    /* The huge width keeps cropped text from wrapping, while other text wraps at
                       the width of its area. */
                    lv_draw_label(ctx, &ld, &ta, v, crop ? LV_COORD_MAX : lv_area_get_width(&ta),
                                  (lv_point_t){0, 0});
                }
                x = (lv_coord_t)(x + cw);
                /* Continues after the merged columns; x has already moved by their combined width. */
                col = last;
            }
            y = (lv_coord_t)(y + t->row_h[r]);
        }
    }
}
