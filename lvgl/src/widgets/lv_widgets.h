/* Widgets: label, image, bar, arc, spinner, button, button matrix, message
 * box, list, window, table. */
#ifndef LV_WIDGETS_H
#define LV_WIDGETS_H

#include "../core/lv_obj.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Label */
#define LV_LABEL_WAIT_CHAR_COUNT 3
#define LV_LABEL_DOT_NUM 3
#define LV_LABEL_POS_LAST 0xFFFF
#define LV_LABEL_TEXT_SELECTION_OFF LV_DRAW_LABEL_NO_TXT_SEL
#define LV_DRAW_LABEL_NO_TXT_SEL (0xFFFF)

enum {
    LV_LABEL_LONG_WRAP,            /* keep the width, wrap lines, grow in height */
    LV_LABEL_LONG_DOT,             /* keep the size, end the text with "..." */
    LV_LABEL_LONG_SCROLL,          /* keep the size, scroll back and forth */
    LV_LABEL_LONG_SCROLL_CIRCULAR, /* keep the size, scroll in a loop */
    LV_LABEL_LONG_CLIP,            /* keep the size, clip the text */
};
typedef uint8_t lv_label_long_mode_t;

typedef struct {
    lv_obj_t obj;
    char *text;
    lv_point_t offset;     /* scroll offset of the text */
    lv_point_t text_size;  /* size of the laid-out text at the last measure */
    lv_coord_t measured_w; /* width constraint the text was measured with */
    const void *measured_font;
    lv_coord_t measured_space[2]; /* letter and line space it was measured with */
    lv_point_t free_size;         /* size without a width constraint, when free_measured */
    char *dot_text;   /* the text cut to fit with "...", LV_LABEL_LONG_DOT */
    lv_coord_t dot_w; /* box size the cut was made for */
    lv_coord_t dot_h;
    uint32_t dot_end;
    lv_label_long_mode_t long_mode : 3;
    uint8_t static_txt : 1;
    uint8_t recolor : 1;
    uint8_t expand : 1;
    uint8_t text_measured : 1;
    uint8_t free_measured : 1;
    uint8_t span_valid : 1;
    /* Where the text is drawn across the content box, for repainting only
     * that when the text changes; and what it was worked out for. */
    lv_coord_t span_x1, span_x2;
    lv_coord_t span_cw, span_letter_space;
    const void *span_font;
    lv_text_align_t span_align;
} lv_label_t;

extern const lv_obj_class_t lv_label_class;
lv_obj_t *lv_label_create(lv_obj_t *parent);
/* Copies the text; NULL redraws the current one. */
void lv_label_set_text(lv_obj_t *obj, const char *text);
void lv_label_set_text_fmt(lv_obj_t *obj, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
/* Keeps the pointer: the text must outlive the label. */
void lv_label_set_text_static(lv_obj_t *obj, const char *text);
void lv_label_set_long_mode(lv_obj_t *obj, lv_label_long_mode_t long_mode);
void lv_label_set_recolor(lv_obj_t *obj, bool en);
char *lv_label_get_text(const lv_obj_t *obj);
lv_label_long_mode_t lv_label_get_long_mode(const lv_obj_t *obj);
bool lv_label_get_recolor(const lv_obj_t *obj);
void lv_label_ins_text(lv_obj_t *obj, uint32_t pos, const char *txt);
void lv_label_cut_text(lv_obj_t *obj, uint32_t pos, uint32_t cnt);

/* Image */
enum {
    LV_IMG_SIZE_MODE_VIRTUAL = 0,
    LV_IMG_SIZE_MODE_REAL,
};
typedef uint8_t lv_img_size_mode_t;

typedef struct {
    lv_obj_t obj;
    const void *src;
    lv_point_t offset;
    lv_coord_t w;
    lv_coord_t h;
    uint16_t angle; /* 0.1 degree */
    lv_point_t pivot;
    uint16_t zoom; /* 256: no zoom */
    uint8_t src_type : 2;
    uint8_t cf : 5;
    uint8_t antialias : 1;
    uint8_t obj_size_mode : 2;
} lv_img_t;

extern const lv_obj_class_t lv_img_class;
lv_obj_t *lv_img_create(lv_obj_t *parent);
void lv_img_set_src(lv_obj_t *obj, const void *src);
void lv_img_set_offset_x(lv_obj_t *obj, lv_coord_t x);
void lv_img_set_offset_y(lv_obj_t *obj, lv_coord_t y);
/* Angle in 0.1 degree, clockwise, about the pivot. */
void lv_img_set_angle(lv_obj_t *obj, int16_t angle);
void lv_img_set_pivot(lv_obj_t *obj, lv_coord_t x, lv_coord_t y);
/* 256 is no zoom, 128 half size, 512 double. */
void lv_img_set_zoom(lv_obj_t *obj, uint16_t zoom);
void lv_img_set_antialias(lv_obj_t *obj, bool antialias);
void lv_img_set_size_mode(lv_obj_t *obj, lv_img_size_mode_t mode);
const void *lv_img_get_src(lv_obj_t *obj);
lv_coord_t lv_img_get_offset_x(lv_obj_t *obj);
lv_coord_t lv_img_get_offset_y(lv_obj_t *obj);
uint16_t lv_img_get_angle(lv_obj_t *obj);
void lv_img_get_pivot(lv_obj_t *obj, lv_point_t *pivot);
uint16_t lv_img_get_zoom(lv_obj_t *obj);
bool lv_img_get_antialias(lv_obj_t *obj);

/* Bar */
enum {
    LV_BAR_MODE_NORMAL,
    LV_BAR_MODE_SYMMETRICAL,
    LV_BAR_MODE_RANGE,
};
typedef uint8_t lv_bar_mode_t;

typedef struct {
    lv_obj_t *bar;
    int32_t anim_start;
    int32_t anim_end;
    int32_t anim_state; /* LV_BAR_ANIM_STATE_INV when idle, else 0..255 */
} _lv_bar_anim_t;

typedef struct {
    lv_obj_t obj;
    int32_t cur_value;
    int32_t min_value;
    int32_t max_value;
    int32_t start_value;
    lv_area_t indic_area;
    _lv_bar_anim_t cur_value_anim;
    _lv_bar_anim_t start_value_anim;
    lv_bar_mode_t mode : 2;
} lv_bar_t;

extern const lv_obj_class_t lv_bar_class;
lv_obj_t *lv_bar_create(lv_obj_t *parent);
/* Clamps the value to the range; with LV_ANIM_ON the indicator moves there
 * over the main part's anim_time. */
void lv_bar_set_value(lv_obj_t *obj, int32_t value, lv_anim_enable_t anim);
void lv_bar_set_start_value(lv_obj_t *obj, int32_t start_value, lv_anim_enable_t anim);
/* Ignored when min equals max; swapped when given backwards. */
void lv_bar_set_range(lv_obj_t *obj, int32_t min, int32_t max);
void lv_bar_set_mode(lv_obj_t *obj, lv_bar_mode_t mode);
int32_t lv_bar_get_value(const lv_obj_t *obj);
int32_t lv_bar_get_start_value(const lv_obj_t *obj);
int32_t lv_bar_get_min_value(const lv_obj_t *obj);
int32_t lv_bar_get_max_value(const lv_obj_t *obj);
lv_bar_mode_t lv_bar_get_mode(lv_obj_t *obj);

/* Arc */
enum {
    LV_ARC_MODE_NORMAL,
    LV_ARC_MODE_SYMMETRICAL,
    LV_ARC_MODE_REVERSE,
};
typedef uint8_t lv_arc_mode_t;

typedef struct {
    lv_obj_t obj;
    uint16_t rotation;
    uint16_t indic_angle_start;
    uint16_t indic_angle_end;
    uint16_t bg_angle_start;
    uint16_t bg_angle_end;
    int16_t value;
    int16_t min_value;
    int16_t max_value;
    uint8_t dragging : 1;
    uint8_t type : 2;
    uint8_t min_close : 1;
    uint8_t chg_rate;
    uint32_t last_tick;
    int16_t last_angle;
} lv_arc_t;

extern const lv_obj_class_t lv_arc_class;
lv_obj_t *lv_arc_create(lv_obj_t *parent);
/* Angles in degrees, 0 at 3 o'clock, clockwise. */
void lv_arc_set_start_angle(lv_obj_t *obj, uint16_t start);
void lv_arc_set_end_angle(lv_obj_t *obj, uint16_t end);
void lv_arc_set_angles(lv_obj_t *obj, uint16_t start, uint16_t end);
void lv_arc_set_bg_start_angle(lv_obj_t *obj, uint16_t start);
void lv_arc_set_bg_end_angle(lv_obj_t *obj, uint16_t end);
void lv_arc_set_bg_angles(lv_obj_t *obj, uint16_t start, uint16_t end);
void lv_arc_set_rotation(lv_obj_t *obj, uint16_t rotation);
void lv_arc_set_mode(lv_obj_t *obj, lv_arc_mode_t type);
void lv_arc_set_value(lv_obj_t *obj, int16_t value);
void lv_arc_set_range(lv_obj_t *obj, int16_t min, int16_t max);
void lv_arc_set_change_rate(lv_obj_t *obj, uint16_t rate);
uint16_t lv_arc_get_angle_start(lv_obj_t *obj);
uint16_t lv_arc_get_angle_end(lv_obj_t *obj);
uint16_t lv_arc_get_bg_angle_start(lv_obj_t *obj);
uint16_t lv_arc_get_bg_angle_end(lv_obj_t *obj);
int16_t lv_arc_get_value(const lv_obj_t *obj);
int16_t lv_arc_get_min_value(const lv_obj_t *obj);
int16_t lv_arc_get_max_value(const lv_obj_t *obj);
lv_arc_mode_t lv_arc_get_mode(const lv_obj_t *obj);

/* Spinner: an arc turning once per time ms, arc_length degrees long. */
extern const lv_obj_class_t lv_spinner_class;
lv_obj_t *lv_spinner_create(lv_obj_t *parent, uint32_t time, uint32_t arc_length);

/* Button */
typedef struct {
    lv_obj_t obj;
} lv_btn_t;
extern const lv_obj_class_t lv_btn_class;
lv_obj_t *lv_btn_create(lv_obj_t *parent);

/* Button matrix */
#define LV_BTNMATRIX_BTN_NONE 0xFFFF
enum {
    LV_BTNMATRIX_CTRL_HIDDEN = 0x0008,
    LV_BTNMATRIX_CTRL_NO_REPEAT = 0x0010,
    LV_BTNMATRIX_CTRL_DISABLED = 0x0020,
    LV_BTNMATRIX_CTRL_CHECKABLE = 0x0040,
    LV_BTNMATRIX_CTRL_CHECKED = 0x0080,
    LV_BTNMATRIX_CTRL_CLICK_TRIG = 0x0100,
    LV_BTNMATRIX_CTRL_POPOVER = 0x0200,
    LV_BTNMATRIX_CTRL_RECOLOR = 0x1000,
    _LV_BTNMATRIX_CTRL_RESERVED = 0x2000,
    LV_BTNMATRIX_CTRL_CUSTOM_1 = 0x4000,
    LV_BTNMATRIX_CTRL_CUSTOM_2 = 0x8000,
};
#define LV_BTNMATRIX_WIDTH_MASK 0x0007
typedef uint16_t lv_btnmatrix_ctrl_t;

typedef struct {
    lv_obj_t obj;
    const char **map_p;
    lv_area_t *button_areas;
    lv_btnmatrix_ctrl_t *ctrl_bits;
    uint16_t btn_cnt;
    uint16_t row_cnt;
    uint16_t btn_id_sel;
    uint8_t one_check : 1;
} lv_btnmatrix_t;

extern const lv_obj_class_t lv_btnmatrix_class;
lv_obj_t *lv_btnmatrix_create(lv_obj_t *parent);
/* The map is kept by pointer: texts, "\n" for a new row, "" at the end. */
void lv_btnmatrix_set_map(lv_obj_t *obj, const char *map[]);
void lv_btnmatrix_set_ctrl_map(lv_obj_t *obj, const lv_btnmatrix_ctrl_t ctrl_map[]);
void lv_btnmatrix_set_selected_btn(lv_obj_t *obj, uint16_t btn_id);
void lv_btnmatrix_set_btn_ctrl(lv_obj_t *obj, uint16_t btn_id, lv_btnmatrix_ctrl_t ctrl);
void lv_btnmatrix_clear_btn_ctrl(lv_obj_t *obj, uint16_t btn_id, lv_btnmatrix_ctrl_t ctrl);
void lv_btnmatrix_set_btn_ctrl_all(lv_obj_t *obj, lv_btnmatrix_ctrl_t ctrl);
void lv_btnmatrix_clear_btn_ctrl_all(lv_obj_t *obj, lv_btnmatrix_ctrl_t ctrl);
void lv_btnmatrix_set_btn_width(lv_obj_t *obj, uint16_t btn_id, uint8_t width);
void lv_btnmatrix_set_one_checked(lv_obj_t *obj, bool en);
const char **lv_btnmatrix_get_map(const lv_obj_t *obj);
uint16_t lv_btnmatrix_get_selected_btn(const lv_obj_t *obj);
const char *lv_btnmatrix_get_btn_text(const lv_obj_t *obj, uint16_t btn_id);
bool lv_btnmatrix_has_btn_ctrl(lv_obj_t *obj, uint16_t btn_id, lv_btnmatrix_ctrl_t ctrl);
bool lv_btnmatrix_get_one_checked(const lv_obj_t *obj);

/* Message box */
typedef struct {
    lv_obj_t obj;
    lv_obj_t *title;
    lv_obj_t *close_btn;
    lv_obj_t *content;
    lv_obj_t *text;
    lv_obj_t *btns;
} lv_msgbox_t;

extern const lv_obj_class_t lv_msgbox_class;
extern const lv_obj_class_t lv_msgbox_content_class;
extern const lv_obj_class_t lv_msgbox_backdrop_class;
/* With a NULL parent the box is modal: it sits on a full-screen backdrop on
 * the top layer, and closing it deletes the backdrop too. */
lv_obj_t *lv_msgbox_create(lv_obj_t *parent, const char *title, const char *txt, const char *btn_txts[],
                           bool add_close_btn);
lv_obj_t *lv_msgbox_get_title(lv_obj_t *obj);
lv_obj_t *lv_msgbox_get_close_btn(lv_obj_t *obj);
lv_obj_t *lv_msgbox_get_text(lv_obj_t *obj);
lv_obj_t *lv_msgbox_get_content(lv_obj_t *obj);
lv_obj_t *lv_msgbox_get_btns(lv_obj_t *obj);
uint16_t lv_msgbox_get_active_btn(lv_obj_t *mbox);
const char *lv_msgbox_get_active_btn_text(lv_obj_t *mbox);
void lv_msgbox_close(lv_obj_t *mbox);
void lv_msgbox_close_async(lv_obj_t *mbox);

/* List */
extern const lv_obj_class_t lv_list_class;
extern const lv_obj_class_t lv_list_text_class;
extern const lv_obj_class_t lv_list_btn_class;
lv_obj_t *lv_list_create(lv_obj_t *parent);
lv_obj_t *lv_list_add_text(lv_obj_t *list, const char *txt);
/* A button with an optional image and a label of txt (NULL: no label). */
lv_obj_t *lv_list_add_btn(lv_obj_t *list, const void *icon, const char *txt);
const char *lv_list_get_btn_text(lv_obj_t *list, lv_obj_t *btn);

/* Window */
typedef struct {
    lv_obj_t obj;
} lv_win_t;
extern const lv_obj_class_t lv_win_class;
lv_obj_t *lv_win_create(lv_obj_t *parent, lv_coord_t header_height);
lv_obj_t *lv_win_add_title(lv_obj_t *win, const char *txt);
lv_obj_t *lv_win_add_btn(lv_obj_t *win, const void *icon, lv_coord_t btn_w);
lv_obj_t *lv_win_get_header(lv_obj_t *win);
lv_obj_t *lv_win_get_content(lv_obj_t *win);

/* Table */
enum {
    LV_TABLE_CELL_CTRL_MERGE_RIGHT = 1 << 0, /* the cell also covers the next one to the right */
    LV_TABLE_CELL_CTRL_TEXT_CROP = 1 << 1,   /* one line, cut at the cell's edge */
    LV_TABLE_CELL_CTRL_CUSTOM_1 = 1 << 4,
    LV_TABLE_CELL_CTRL_CUSTOM_2 = 1 << 5,
    LV_TABLE_CELL_CTRL_CUSTOM_3 = 1 << 6,
    LV_TABLE_CELL_CTRL_CUSTOM_4 = 1 << 7,
};
typedef uint8_t lv_table_cell_ctrl_t;
typedef struct {
    lv_obj_t obj;
    uint16_t col_cnt;
    uint16_t row_cnt;
    char **cell_data;
    lv_table_cell_ctrl_t *cell_ctrl;
    lv_coord_t *row_h;
    lv_coord_t *col_w;
    uint16_t col_act;
    uint16_t row_act;
} lv_table_t;
extern const lv_obj_class_t lv_table_class;
lv_obj_t *lv_table_create(lv_obj_t *parent);
void lv_table_set_cell_value(lv_obj_t *obj, uint16_t row, uint16_t col, const char *txt);
void lv_table_set_row_cnt(lv_obj_t *obj, uint16_t row_cnt);
void lv_table_set_col_cnt(lv_obj_t *obj, uint16_t col_cnt);
void lv_table_set_col_width(lv_obj_t *obj, uint16_t col_id, lv_coord_t w);
const char *lv_table_get_cell_value(lv_obj_t *obj, uint16_t row, uint16_t col);
uint16_t lv_table_get_row_cnt(lv_obj_t *obj);
uint16_t lv_table_get_col_cnt(lv_obj_t *obj);
lv_coord_t lv_table_get_col_width(lv_obj_t *obj, uint16_t col);
void lv_table_add_cell_ctrl(lv_obj_t *obj, uint16_t row, uint16_t col, lv_table_cell_ctrl_t ctrl);
void lv_table_clear_cell_ctrl(lv_obj_t *obj, uint16_t row, uint16_t col, lv_table_cell_ctrl_t ctrl);
bool lv_table_has_cell_ctrl(lv_obj_t *obj, uint16_t row, uint16_t col, lv_table_cell_ctrl_t ctrl);

#ifdef __cplusplus
}
#endif
#endif
