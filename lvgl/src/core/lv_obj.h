/* Objects: the tree, classes, flags, states, events, position, size,
 * styles, scrolling; displays, input devices and groups. */
#ifndef LV_OBJ_H
#define LV_OBJ_H

#include "../draw/lv_img_buf.h"
#include "../font/lv_font.h"
#include "../misc/lv_style.h"
#include "../misc/lv_timer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the object tree and what surrounds it: events, styles, layout, displays, input devices,
   groups and themes. An object belongs to a class whose base_class chain supplies constructors and
   event handlers, and its topmost ancestor is a screen held by a display. Changes that can move or
   resize raise the display's layout generation, and a screen compares its own stamp with it to
   know whether its coordinates are current. Style reads go through generated accessors, which try
   a shared cache inline and call lv_obj_get_style_prop on a miss. Displays and input devices are
   described by caller-supplied driver structures and worked by timers. */
struct _lv_obj_t;
typedef struct _lv_obj_t lv_obj_t;
struct _lv_group_t;
struct _lv_disp_t;
struct _lv_indev_t;

/* States */
enum {
    /* Having no bit set, the default state adds nothing to a selector: a part constant alone
       already means that part in its default state. */
    LV_STATE_DEFAULT = 0x0000,
    LV_STATE_CHECKED = 0x0001,
    LV_STATE_FOCUSED = 0x0002,
    LV_STATE_FOCUS_KEY = 0x0004,
    LV_STATE_EDITED = 0x0008,
    LV_STATE_HOVERED = 0x0010,
    LV_STATE_PRESSED = 0x0020,
    LV_STATE_SCROLLED = 0x0040,
    LV_STATE_DISABLED = 0x0080,
    /* The user states take the top four of the sixteen bits; 0x0100 to 0x0800 are unassigned. */
    LV_STATE_USER_1 = 0x1000,
    LV_STATE_USER_2 = 0x2000,
    LV_STATE_USER_3 = 0x4000,
    LV_STATE_USER_4 = 0x8000,
    /* All sixteen bits, meant as a wildcard in selectors. A nonzero AND with it is true for any
       object not in the default state. */
    LV_STATE_ANY = 0xFFFF,
};
/* Must stay 16 bits wide: the state fills the low half of a selector and bits 16 to 31 of a style
   cache tag. */
typedef uint16_t lv_state_t;

/* Parts (plain constants, so "part | state" mixes no two enumerations) */
#define LV_PART_MAIN 0x000000
/* Parts are numbers in bits 16 to 19, not flags, so two parts must not be ORed: SCROLLBAR |
   INDICATOR is 0x030000, which is KNOB. */
#define LV_PART_SCROLLBAR 0x010000
#define LV_PART_INDICATOR 0x020000
#define LV_PART_KNOB 0x030000
#define LV_PART_SELECTED 0x040000
#define LV_PART_ITEMS 0x050000
#define LV_PART_TICKS 0x060000
#define LV_PART_CURSOR 0x070000
/* Widgets may number their own parts from here up to 0x0E0000, seven in all, before the wildcard
   LV_PART_ANY. */
#define LV_PART_CUSTOM_FIRST 0x080000
/* Also the mask of the valid part bits: _lv_obj_style_lookup bypasses the cache for a part with a
   bit outside it. */
#define LV_PART_ANY 0x0F0000
typedef uint32_t lv_part_t;
/* For example LV_PART_KNOB | LV_STATE_PRESSED is 0x030020. The two halves do not overlap, so
   lv_obj_style_get_selector_part and _state can split it again. */
typedef uint32_t lv_style_selector_t; /* part | state */

/* Flags */
enum {
    LV_OBJ_FLAG_HIDDEN = (1L << 0),
    LV_OBJ_FLAG_CLICKABLE = (1L << 1),
    LV_OBJ_FLAG_CLICK_FOCUSABLE = (1L << 2),
    LV_OBJ_FLAG_CHECKABLE = (1L << 3),
    LV_OBJ_FLAG_SCROLLABLE = (1L << 4),
    LV_OBJ_FLAG_SCROLL_ELASTIC = (1L << 5),
    LV_OBJ_FLAG_SCROLL_MOMENTUM = (1L << 6),
    LV_OBJ_FLAG_SCROLL_ONE = (1L << 7),
    LV_OBJ_FLAG_SCROLL_CHAIN_HOR = (1L << 8),
    LV_OBJ_FLAG_SCROLL_CHAIN_VER = (1L << 9),
    /* Two bits, 0x300. A nonzero AND with this mask is true when only one direction is set;
       compare with the whole mask to require both. */
    LV_OBJ_FLAG_SCROLL_CHAIN = (LV_OBJ_FLAG_SCROLL_CHAIN_HOR | LV_OBJ_FLAG_SCROLL_CHAIN_VER),
    LV_OBJ_FLAG_SCROLL_ON_FOCUS = (1L << 10),
    LV_OBJ_FLAG_SCROLL_WITH_ARROW = (1L << 11),
    LV_OBJ_FLAG_SNAPPABLE = (1L << 12),
    LV_OBJ_FLAG_PRESS_LOCK = (1L << 13),
    LV_OBJ_FLAG_EVENT_BUBBLE = (1L << 14),
    LV_OBJ_FLAG_GESTURE_BUBBLE = (1L << 15),
    LV_OBJ_FLAG_ADV_HITTEST = (1L << 16),
    LV_OBJ_FLAG_IGNORE_LAYOUT = (1L << 17),
    LV_OBJ_FLAG_FLOATING = (1L << 18),
    LV_OBJ_FLAG_OVERFLOW_VISIBLE = (1L << 19),
    /* Bits 20 to 22 are unassigned. The layout and widget bits from here on have no general
       meaning; a layout or widget class gives them one. */
    LV_OBJ_FLAG_LAYOUT_1 = (1L << 23),
    LV_OBJ_FLAG_LAYOUT_2 = (1L << 24),
    LV_OBJ_FLAG_WIDGET_1 = (1L << 25),
    LV_OBJ_FLAG_WIDGET_2 = (1L << 26),
    LV_OBJ_FLAG_USER_1 = (1L << 27),
    LV_OBJ_FLAG_USER_2 = (1L << 28),
    LV_OBJ_FLAG_USER_3 = (1L << 29),
    /* The highest bit a signed 32-bit long can take by shifting 1L; bit 31 would overflow where
       long has 32 bits. */
    LV_OBJ_FLAG_USER_4 = (1L << 30),
};
typedef uint32_t lv_obj_flag_t;

/* The four values fill the two-bit scrollbar_mode field of lv_obj_t, so a fifth would be cut off
   unless the field is widened. */
typedef enum {
    LV_SCROLLBAR_MODE_OFF,
    LV_SCROLLBAR_MODE_ON,
    LV_SCROLLBAR_MODE_ACTIVE,
    LV_SCROLLBAR_MODE_AUTO,
} lv_scrollbar_mode_t;

/* One bit per direction, so they can be ORed. LV_DIR_ALL is 15, which just fits the four-bit
   scroll_dir field of lv_obj_t. */
typedef enum {
    LV_DIR_NONE = 0x00,
    LV_DIR_LEFT = (1 << 0),
    LV_DIR_RIGHT = (1 << 1),
    LV_DIR_TOP = (1 << 2),
    LV_DIR_BOTTOM = (1 << 3),
    LV_DIR_HOR = LV_DIR_LEFT | LV_DIR_RIGHT,
    LV_DIR_VER = LV_DIR_TOP | LV_DIR_BOTTOM,
    LV_DIR_ALL = LV_DIR_HOR | LV_DIR_VER,
} lv_dir_t;

typedef enum {
    LV_SCROLL_SNAP_NONE,
    LV_SCROLL_SNAP_START,
    LV_SCROLL_SNAP_END,
    LV_SCROLL_SNAP_CENTER,
} lv_scroll_snap_t;

/* Keys */
enum {
    /* The key values are control codes, below 32 or 127, so they can share one number range with
       printable characters without clashing. */
    LV_KEY_UP = 17,
    LV_KEY_DOWN = 18,
    LV_KEY_RIGHT = 19,
    LV_KEY_LEFT = 20,
    LV_KEY_ESC = 27,
    LV_KEY_DEL = 127,
    LV_KEY_BACKSPACE = 8,
    LV_KEY_ENTER = 10,
    LV_KEY_NEXT = 9,
    LV_KEY_PREV = 11,
    LV_KEY_HOME = 2,
    LV_KEY_END = 3,
};
/* Holds the constants above. Where a key may also be a character, as in lv_indev_data_t and
   lv_group_send_data, it travels as uint32_t, because a character code may need more than eight
   bits. */
typedef uint8_t lv_key_t;

/* Events */
typedef enum {
    /* Used as a registration's filter, where it stands for every event code. */
    LV_EVENT_ALL = 0,
    LV_EVENT_PRESSED,
    LV_EVENT_PRESSING,
    LV_EVENT_PRESS_LOST,
    LV_EVENT_SHORT_CLICKED,
    LV_EVENT_LONG_PRESSED,
    LV_EVENT_LONG_PRESSED_REPEAT,
    LV_EVENT_CLICKED,
    LV_EVENT_RELEASED,
    LV_EVENT_SCROLL_BEGIN,
    LV_EVENT_SCROLL_END,
    LV_EVENT_SCROLL,
    LV_EVENT_GESTURE,
    LV_EVENT_KEY,
    LV_EVENT_FOCUSED,
    LV_EVENT_DEFOCUSED,
    LV_EVENT_LEAVE,
    LV_EVENT_HIT_TEST,
    LV_EVENT_COVER_CHECK,
    LV_EVENT_REFR_EXT_DRAW_SIZE,
    LV_EVENT_DRAW_MAIN_BEGIN,
    LV_EVENT_DRAW_MAIN,
    LV_EVENT_DRAW_MAIN_END,
    LV_EVENT_DRAW_POST_BEGIN,
    LV_EVENT_DRAW_POST,
    LV_EVENT_DRAW_POST_END,
    LV_EVENT_DRAW_PART_BEGIN,
    LV_EVENT_DRAW_PART_END,
    LV_EVENT_VALUE_CHANGED,
    LV_EVENT_INSERT,
    LV_EVENT_REFRESH,
    LV_EVENT_READY,
    LV_EVENT_CANCEL,
    LV_EVENT_DELETE,
    LV_EVENT_CHILD_CHANGED,
    LV_EVENT_CHILD_CREATED,
    LV_EVENT_CHILD_DELETED,
    LV_EVENT_SCREEN_UNLOAD_START,
    LV_EVENT_SCREEN_LOAD_START,
    LV_EVENT_SCREEN_LOADED,
    LV_EVENT_SCREEN_UNLOADED,
    LV_EVENT_SIZE_CHANGED,
    LV_EVENT_STYLE_CHANGED,
    LV_EVENT_LAYOUT_CHANGED,
    LV_EVENT_GET_SELF_SIZE,
    /* Counts the codes above it, 45 with LV_EVENT_ALL included, so new built-in events belong
       before this line. The total must stay below 0x80 to keep clear of LV_EVENT_PREPROCESS. */
    _LV_EVENT_LAST,
    /* A flag to OR into a filter, asking for the callback to run before the class's own handler.
       Built-in codes stay below 0x80, so masking the bit off gives the code back. */
    LV_EVENT_PREPROCESS = 0x80,
} lv_event_code_t;

typedef struct _lv_event_t {
    /* The object the event was sent to. It stays the same while the event bubbles, whereas
       current_target moves up to the ancestor whose handlers are running. */
    struct _lv_obj_t *target;
    struct _lv_obj_t *current_target;
    lv_event_code_t code;
    void *user_data;
    void *param;
    /* Handlers may send further events, so events nest; this links to the enclosing one. Through
       the chain _lv_event_mark_deleted can reach the pending events of an object that is being
       deleted. */
    struct _lv_event_t *prev;
    /* Tells the sending code that the target is gone, so that it does not touch the object after a
       handler returns. */
    uint8_t deleted : 1;
    uint8_t stop_processing : 1;
    uint8_t stop_bubbling : 1;
} lv_event_t;

typedef void (*lv_event_cb_t)(lv_event_t *e);

/* An object keeps these by value in one array, event_dsc with event_dsc_cnt entries, so the
   address of a descriptor in it is good only while that array stays in place. */
typedef struct _lv_event_dsc_t {
    lv_event_cb_t cb;
    void *user_data;
    lv_event_code_t filter;
} lv_event_dsc_t;

/* Classes: a widget is an object whose class extends lv_obj_class. */
typedef enum {
    /* Zero on purpose: a class initializer that leaves the field out takes the setting from its
       base class. */
    LV_OBJ_CLASS_EDITABLE_INHERIT,
    LV_OBJ_CLASS_EDITABLE_TRUE,
    LV_OBJ_CLASS_EDITABLE_FALSE,
} lv_obj_class_editable_t;

typedef enum {
    /* Zero again means inherit. The setting decides whether new instances join the default group. */
    LV_OBJ_CLASS_GROUP_DEF_INHERIT,
    LV_OBJ_CLASS_GROUP_DEF_TRUE,
    LV_OBJ_CLASS_GROUP_DEF_FALSE,
} lv_obj_class_group_def_t;

struct _lv_obj_class_t;
typedef struct _lv_obj_class_t {
    /* Link towards lv_obj_class. Construction runs from the base down to the derived class and
       destruction the other way, so a constructor can rely on what its base has set up. */
    const struct _lv_obj_class_t *base_class;
    /* class_p is the class whose constructor is running, which may be a base of obj->class_p. */
    void (*constructor_cb)(const struct _lv_obj_class_t *class_p, struct _lv_obj_t *obj);
    void (*destructor_cb)(const struct _lv_obj_class_t *class_p, struct _lv_obj_t *obj);
    void *user_data;
    /* Receives the class the handler belongs to. Pass that one on to lv_obj_event_base, not
       obj->class_p: for an instance of a derived class the latter would lead back to the same
       handler. */
    void (*event_cb)(const struct _lv_obj_class_t *class_p, struct _lv_event_t *e);
    lv_coord_t width_def;
    lv_coord_t height_def;
    uint32_t editable : 2;
    uint32_t group_def : 2;
    /* Bytes to allocate for an instance, at most 65535 in 16 bits. A widget's structure must begin
       with its base's structure, and so with lv_obj_t, because it is used through lv_obj_t
       pointers. */
    uint32_t instance_size : 16;
} lv_obj_class_t;

/* One style attached to an object. Only a pointer is kept, so a shared style must outlive its use
   here; is_local marks the style that holds the object's own local properties. The largest part
   and state together, 0x0FFFFF, fit the 24-bit selector. */
typedef struct {
    const lv_style_t *style;
    uint32_t selector : 24;
    uint32_t is_local : 1;
} _lv_obj_style_t;

struct _lv_obj_t {
    const lv_obj_class_t *class_p;
    struct _lv_obj_t *parent;
    /* The order matters: later children are drawn over earlier ones, which is why moving to the
       foreground or background is a change of index. */
    struct _lv_obj_t **children;
    uint32_t child_cnt;
    struct _lv_group_t *group_p;
    lv_event_dsc_t *event_dsc;
    uint32_t event_dsc_cnt;
    _lv_obj_style_t *styles;
    uint32_t style_cnt;
    /* Two words give 128 bits, matching the prop < 128 limit of the cache. A clear bit proves that
       no style holds the property, so the styles need not be searched; a set bit only says it is
       worth looking. */
    uint64_t style_has[2];  /* properties any of its styles may hold */
    /* Styles are shared and can gain a property without the object being told. When the
       generations differ, style_has may lack a bit and has to be gathered again before it is
       relied on. */
    uint32_t style_has_gen; /* the _lv_style_add_gen style_has was gathered at */
    uint32_t style_id;      /* names it in the look-up cache (addresses are reused) */
    uint16_t style_slot;    /* where its resolved values start in that cache */
    void *user_data;
    /* Absolute coordinates with both ends included, so a width is x2 - x1 + 1: an object from x1 =
       10 to x2 = 19 is 10 wide. */
    lv_area_t coords;
    lv_point_t scroll;   /* how far the content is scrolled */
    lv_coord_t layout_w; /* size and place computed by the last layout pass */
    lv_coord_t layout_h;
    lv_coord_t layout_x; /* set by a flex parent, relative to its content box */
    lv_coord_t layout_y;
    /* Compared with layout_gen of the display. Equal values mean nothing has changed since the
       last pass, which makes a repeated lv_obj_update_layout cheap. */
    uint32_t layout_stamp; /* on screens: the layout generation they are up to date with */
    /* What the last sizing and placing were given, so that a pass redoes
     * only what a change reaches (see lv_obj_pos.c). */
    lv_coord_t lay_in[4];  /* parent content width and height, forced width and height */
    lv_coord_t lay_out[2]; /* the size that sizing gave */
    /* Kept apart from lay_in because a parent may measure a child unforced and then force another
       size on it; the forced sizing would otherwise overwrite the natural result. */
    lv_coord_t lay_nat[4]; /* the last unforced sizing: its inputs and size */
    lv_point_t lay_at;     /* where the last placing put it, before translation */
    /* Needed besides coords because, once an object has moved or shrunk, coords no longer tell
       which old pixels must be redrawn, and drawing may reach outside the box. */
    lv_area_t painted;     /* what its last drawing may have covered (x2 < x1: nothing) */
    lv_obj_flag_t flags;
    lv_state_t state;
    uint8_t scrollbar_mode : 2;
    uint8_t scroll_dir : 4;
    uint8_t being_deleted : 1;
    uint8_t lay_dirty : 1;       /* size again, with everything below */
    /* Marks the way down to a dirty object, so that a pass starting at the screen can find it
       without sizing everything in between again. */
    uint8_t lay_child_dirty : 1; /* something below is to be sized again */
    uint8_t lay_self_only : 1;   /* marked only because its own content changed */
    uint8_t lay_nat_valid : 1;   /* lay_nat holds a result */
    uint8_t lay_stale : 1;       /* size is lay_nat's, the children were laid out for lay_in */
    uint8_t lay_place : 1;       /* sized anew: to be placed again */
    uint8_t lay_kept : 1;        /* sizing stood, something below was sized anew */
    uint8_t paint_check : 1;     /* placed since its painted area was last compared */
    uint8_t paint_below : 1;     /* something below was placed since then */
    uint8_t text_changed : 1;    /* a label's new text waits for layout to be repainted */
};

extern const lv_obj_class_t lv_obj_class;

/* Library lifetime */
void lv_init(void);
void lv_deinit(void);
bool lv_is_initialized(void);

/* Creation and the tree */
lv_obj_t *lv_obj_create(lv_obj_t *parent);
/* First half of creation: allocates the instance and links it to parent, or makes a screen when
   parent is NULL. Its constructors have not run yet, so lv_obj_class_init_obj must follow before
   the object is used. */
lv_obj_t *lv_obj_class_create_obj(const lv_obj_class_t *class_p, lv_obj_t *parent);
void lv_obj_class_init_obj(lv_obj_t *obj);
void lv_obj_del(lv_obj_t *obj);
void lv_obj_clean(lv_obj_t *obj);
void lv_obj_del_delayed(lv_obj_t *obj, uint32_t delay_ms);
/* Deletes the object from the next timer run: safe inside its own events. */
void lv_obj_del_async(lv_obj_t *obj);
void lv_obj_set_parent(lv_obj_t *obj, lv_obj_t *parent);
void lv_obj_move_foreground(lv_obj_t *obj);
void lv_obj_move_background(lv_obj_t *obj);
void lv_obj_move_to_index(lv_obj_t *obj, int32_t index);
lv_obj_t *lv_obj_get_screen(const lv_obj_t *obj);
struct _lv_disp_t *lv_obj_get_disp(const lv_obj_t *obj);
lv_obj_t *lv_obj_get_parent(const lv_obj_t *obj);
/* Child by index; a negative index counts from the end. */
lv_obj_t *lv_obj_get_child(const lv_obj_t *obj, int32_t id);
uint32_t lv_obj_get_child_cnt(const lv_obj_t *obj);
/* What a walk callback returns: go on, go on but leave out the descendants of the current object,
   or stop the whole walk. */
typedef enum {
    LV_OBJ_TREE_WALK_NEXT,
    LV_OBJ_TREE_WALK_SKIP_CHILDREN,
    LV_OBJ_TREE_WALK_END,
} lv_obj_tree_walk_res_t;
typedef lv_obj_tree_walk_res_t (*lv_obj_tree_walk_cb_t)(struct _lv_obj_t *, void *);
/* Calls cb on start_obj and its descendants, parents before children; with
 * start_obj NULL, on every screen of every display. */
void lv_obj_tree_walk(lv_obj_t *start_obj, lv_obj_tree_walk_cb_t cb, void *user_data);
/* Animates the object's opacity from transparent to opaque (in) or back (out). */
void lv_obj_fade_in(lv_obj_t *obj, uint32_t time, uint32_t delay);
void lv_obj_fade_out(lv_obj_t *obj, uint32_t time, uint32_t delay);
uint32_t lv_obj_get_index(const lv_obj_t *obj);
/* Looks for the address among the living objects instead of reading through it. As addresses are
   reused, true may also mean that a newer object now lives there. */
bool lv_obj_is_valid(const lv_obj_t *obj);
/* True only for exactly this class, while lv_obj_has_class also accepts a class derived from it. */
bool lv_obj_check_type(const lv_obj_t *obj, const lv_obj_class_t *class_p);
bool lv_obj_has_class(const lv_obj_t *obj, const lv_obj_class_t *class_p);
const lv_obj_class_t *lv_obj_get_class(const lv_obj_t *obj);
void lv_obj_set_user_data(lv_obj_t *obj, void *user_data);
void *lv_obj_get_user_data(lv_obj_t *obj);

/* Flags and states */
void lv_obj_add_flag(lv_obj_t *obj, lv_obj_flag_t f);
void lv_obj_clear_flag(lv_obj_t *obj, lv_obj_flag_t f);
bool lv_obj_has_flag(const lv_obj_t *obj, lv_obj_flag_t f);
/* True when at least one bit of f is set, where lv_obj_has_flag wants all of them. With only
   SCROLL_CHAIN_HOR set, asking for SCROLL_CHAIN gives true here and false there. */
bool lv_obj_has_flag_any(const lv_obj_t *obj, lv_obj_flag_t f);
void lv_obj_add_state(lv_obj_t *obj, lv_state_t state);
void lv_obj_clear_state(lv_obj_t *obj, lv_state_t state);
lv_state_t lv_obj_get_state(const lv_obj_t *obj);
bool lv_obj_has_state(const lv_obj_t *obj, lv_state_t state);
struct _lv_group_t *lv_obj_get_group(const lv_obj_t *obj);
bool lv_obj_is_editable(lv_obj_t *obj);
bool lv_obj_is_group_def(lv_obj_t *obj);

/* Events */
lv_res_t lv_event_send(lv_obj_t *obj, lv_event_code_t event_code, void *param);
/* Called from a class's event_cb with that handler's own class, to give the event to the nearest
   base class that has a handler. The result must be checked as for lv_event_send. */
lv_res_t lv_obj_event_base(const lv_obj_class_t *class_p, lv_event_t *e);
lv_event_dsc_t *lv_obj_add_event_cb(lv_obj_t *obj, lv_event_cb_t event_cb, lv_event_code_t filter,
                                    void *user_data);
/* Remove the first registration of the callback (NULL: any). */
bool lv_obj_remove_event_cb(lv_obj_t *obj, lv_event_cb_t event_cb);
bool lv_obj_remove_event_cb_with_user_data(lv_obj_t *obj, lv_event_cb_t event_cb, const void *user_data);
bool lv_obj_remove_event_dsc(lv_obj_t *obj, lv_event_dsc_t *event_dsc);
void *lv_obj_get_event_user_data(lv_obj_t *obj, lv_event_cb_t event_cb);
lv_obj_t *lv_event_get_target(lv_event_t *e);
lv_obj_t *lv_event_get_current_target(lv_event_t *e);
lv_event_code_t lv_event_get_code(lv_event_t *e);
void *lv_event_get_param(lv_event_t *e);
void *lv_event_get_user_data(lv_event_t *e);
void lv_event_stop_bubbling(lv_event_t *e);
void lv_event_stop_processing(lv_event_t *e);
uint32_t lv_event_get_key(lv_event_t *e);
struct _lv_indev_t *lv_event_get_indev(lv_event_t *e);
uint32_t lv_event_register_id(void);
void _lv_event_mark_deleted(lv_obj_t *obj);
/* The param of LV_EVENT_HIT_TEST, sent to objects with LV_OBJ_FLAG_ADV_HITTEST. The handler reads
   point and writes its answer to res. */
typedef struct {
    lv_point_t *point;
    bool res;
} lv_hit_test_info_t;

/* Position and size. Sizes may be pixels, lv_pct(x) or LV_SIZE_CONTENT. */
void lv_obj_set_pos(lv_obj_t *obj, lv_coord_t x, lv_coord_t y);
void lv_obj_set_x(lv_obj_t *obj, lv_coord_t x);
void lv_obj_set_y(lv_obj_t *obj, lv_coord_t y);
void lv_obj_set_size(lv_obj_t *obj, lv_coord_t w, lv_coord_t h);
void lv_obj_set_width(lv_obj_t *obj, lv_coord_t w);
void lv_obj_set_height(lv_obj_t *obj, lv_coord_t h);
void lv_obj_set_content_width(lv_obj_t *obj, lv_coord_t w);
void lv_obj_set_content_height(lv_obj_t *obj, lv_coord_t h);
void lv_obj_set_layout(lv_obj_t *obj, uint32_t layout);
bool lv_obj_is_layout_positioned(const lv_obj_t *obj);
/* Only marks; the work is done by the next layout pass. Several changes in a row therefore cost
   one pass. */
void lv_obj_mark_layout_as_dirty(lv_obj_t *obj);
/* Brings the coordinates of every object of obj's screen up to date. */
void lv_obj_update_layout(const lv_obj_t *obj);
void lv_obj_set_align(lv_obj_t *obj, lv_align_t align);
void lv_obj_align(lv_obj_t *obj, lv_align_t align, lv_coord_t x_ofs, lv_coord_t y_ofs);
/* Places obj relative to base once, from the current layout. */
void lv_obj_align_to(lv_obj_t *obj, const lv_obj_t *base, lv_align_t align, lv_coord_t x_ofs,
                     lv_coord_t y_ofs);
/* Sets an alignment that later layouts keep to, so the object stays centered when it or its parent
   changes size, unlike the one-time lv_obj_align_to. */
static inline void lv_obj_center(lv_obj_t *obj) {
    lv_obj_align(obj, LV_ALIGN_CENTER, 0, 0);
}
/* This and the getters below report the last layout pass. After changing a size, position or
   style, call lv_obj_update_layout first, or the old values come back. */
void lv_obj_get_coords(const lv_obj_t *obj, lv_area_t *coords);
lv_coord_t lv_obj_get_x(const lv_obj_t *obj);
lv_coord_t lv_obj_get_x2(const lv_obj_t *obj);
lv_coord_t lv_obj_get_y(const lv_obj_t *obj);
lv_coord_t lv_obj_get_y2(const lv_obj_t *obj);
lv_coord_t lv_obj_get_x_aligned(const lv_obj_t *obj);
lv_coord_t lv_obj_get_y_aligned(const lv_obj_t *obj);
lv_coord_t lv_obj_get_width(const lv_obj_t *obj);
lv_coord_t lv_obj_get_height(const lv_obj_t *obj);
lv_coord_t lv_obj_get_content_width(const lv_obj_t *obj);
lv_coord_t lv_obj_get_content_height(const lv_obj_t *obj);
void lv_obj_get_content_coords(const lv_obj_t *obj, lv_area_t *area);
lv_coord_t lv_obj_get_self_width(const lv_obj_t *obj);
lv_coord_t lv_obj_get_self_height(const lv_obj_t *obj);
bool lv_obj_refresh_self_size(lv_obj_t *obj);
void lv_obj_refr_size(lv_obj_t *obj);
void lv_obj_refr_pos(lv_obj_t *obj);
void lv_obj_move_to(lv_obj_t *obj, lv_coord_t x, lv_coord_t y);
void lv_obj_invalidate(const lv_obj_t *obj);
void lv_obj_invalidate_area(const lv_obj_t *obj, const lv_area_t *area);
bool lv_obj_is_visible(const lv_obj_t *obj);
bool lv_obj_hit_test(lv_obj_t *obj, const lv_point_t *point);
void lv_obj_set_ext_click_area(lv_obj_t *obj, lv_coord_t size);

/* Flex layout */
void lv_obj_set_flex_flow(lv_obj_t *obj, lv_flex_flow_t flow);
void lv_obj_set_flex_align(lv_obj_t *obj, lv_flex_align_t main_place, lv_flex_align_t cross_place,
                           lv_flex_align_t track_cross_place);
void lv_obj_set_flex_grow(lv_obj_t *obj, uint8_t grow);
void lv_flex_init(void);

/* Scrolling */
void lv_obj_set_scrollbar_mode(lv_obj_t *obj, lv_scrollbar_mode_t mode);
void lv_obj_set_scroll_dir(lv_obj_t *obj, lv_dir_t dir);
void lv_obj_set_scroll_snap_x(lv_obj_t *obj, lv_scroll_snap_t align);
void lv_obj_set_scroll_snap_y(lv_obj_t *obj, lv_scroll_snap_t align);
lv_scrollbar_mode_t lv_obj_get_scrollbar_mode(const lv_obj_t *obj);
lv_dir_t lv_obj_get_scroll_dir(const lv_obj_t *obj);
lv_coord_t lv_obj_get_scroll_x(const lv_obj_t *obj);
lv_coord_t lv_obj_get_scroll_y(const lv_obj_t *obj);
lv_coord_t lv_obj_get_scroll_top(lv_obj_t *obj);
lv_coord_t lv_obj_get_scroll_bottom(lv_obj_t *obj);
lv_coord_t lv_obj_get_scroll_left(lv_obj_t *obj);
lv_coord_t lv_obj_get_scroll_right(lv_obj_t *obj);
void lv_obj_scroll_by(lv_obj_t *obj, lv_coord_t dx, lv_coord_t dy, lv_anim_enable_t anim_en);
/* As lv_obj_scroll_by, but never past the content's ends. */
void lv_obj_scroll_by_bounded(lv_obj_t *obj, lv_coord_t dx, lv_coord_t dy, lv_anim_enable_t anim_en);
void lv_obj_scroll_to(lv_obj_t *obj, lv_coord_t x, lv_coord_t y, lv_anim_enable_t anim_en);
void lv_obj_scroll_to_x(lv_obj_t *obj, lv_coord_t x, lv_anim_enable_t anim_en);
void lv_obj_scroll_to_y(lv_obj_t *obj, lv_coord_t y, lv_anim_enable_t anim_en);
/* Scrolls only the direct parent. If that parent is itself scrolled out of view, the recursive
   variant is needed, which does the same for every ancestor. */
void lv_obj_scroll_to_view(lv_obj_t *obj, lv_anim_enable_t anim_en);
void lv_obj_scroll_to_view_recursive(lv_obj_t *obj, lv_anim_enable_t anim_en);
bool lv_obj_is_scrolling(const lv_obj_t *obj);

/* Styles */
void lv_obj_add_style(lv_obj_t *obj, const lv_style_t *style, lv_style_selector_t selector);
void lv_obj_remove_style(lv_obj_t *obj, const lv_style_t *style, lv_style_selector_t selector);
/* A NULL style matches any style and the selector, 0x0FFFFF, any part and state, so local styles
   and those from the theme go too. */
static inline void lv_obj_remove_style_all(lv_obj_t *obj) {
    lv_obj_remove_style(obj, NULL, LV_PART_ANY | LV_STATE_ANY);
}
/* Objects hold only pointers to shared styles and do not notice edits. Call this after changing a
   style in use, so that the objects holding it are refreshed. */
void lv_obj_report_style_change(lv_style_t *style);
void lv_obj_refresh_style(lv_obj_t *obj, lv_part_t part, lv_style_prop_t prop);
void lv_obj_enable_style_refresh(bool en);
lv_style_value_t lv_obj_get_style_prop(const lv_obj_t *obj, lv_part_t part, lv_style_prop_t prop);

/* Resolved values of recent look-ups (lv_obj_style.c), which the accessors
 * below answer from without a call when they can. */
typedef struct {
    /* The property takes bits 0 to 6, the part bits 7 to 10, the state 16 to 31 and the generation
       32 to 63. A single comparison thus checks all four. */
    uint64_t tag; /* generation << 32 | state << 16 | part index << 7 | property */
    /* The tag does not name the object, and objects whose slots overlap can share an entry, so
       this is compared as well. */
    uint32_t id;  /* the object's style_id */
    lv_style_value_t value;
} _lv_style_cache_entry_t;
/* Must be a power of two: the look-up wraps its index by masking with size - 1. */
#define _LV_STYLE_CACHE_SIZE 2048
extern _lv_style_cache_entry_t _lv_style_cache[_LV_STYLE_CACHE_SIZE];
/* The generation the remembered values are valid in. */
extern uint32_t _lv_style_cache_gen;

/* Answers from the cache when tag and id both match, otherwise leaves the work to
   lv_obj_get_style_prop. Raising _lv_style_cache_gen outdates all entries at once without clearing
   them, and a change of state misses by itself because the state is in the tag. */
static inline lv_style_value_t _lv_obj_style_lookup(const lv_obj_t *obj, lv_part_t part, lv_style_prop_t prop) {
    /* A property of 128 or more would spill into the part bits of the key, and so pass for another
       part's property. Such requests, and parts with unknown bits, skip the cache. */
    if (prop < 128 && (part & ~(lv_part_t)LV_PART_ANY) == 0) {
        /* For LV_PART_KNOB, index 3, and property number 5 this gives 3 * 128 + 5 = 389. */
        uint32_t key = (part >> 16) << 7 | prop;
        /* The slot spreads objects over the table and the mask wraps the sum: slot 2000 with key
           389 is 2389, which lands on entry 341. */
        const _lv_style_cache_entry_t *e = &_lv_style_cache[(obj->style_slot + key) & (_LV_STYLE_CACHE_SIZE - 1)];
        /* Both casts are needed. The generation must be 64 bits wide before it is shifted by 32,
           and a 16-bit state would be promoted to int, where LV_STATE_USER_4 << 16 overflows. */
        if (e->tag == ((uint64_t)_lv_style_cache_gen << 32 | (uint32_t)obj->state << 16 | key) &&
            e->id == obj->style_id)
            return e->value;
    }
    return lv_obj_get_style_prop(obj, part, prop);
}
void lv_obj_set_local_style_prop(lv_obj_t *obj, lv_style_prop_t prop, lv_style_value_t value,
                                 lv_style_selector_t selector);
lv_res_t lv_obj_get_local_style_prop(lv_obj_t *obj, lv_style_prop_t prop, lv_style_value_t *value,
                                     lv_style_selector_t selector);
bool lv_obj_remove_local_style_prop(lv_obj_t *obj, lv_style_prop_t prop, lv_style_selector_t selector);
/* Opacity of the part multiplied through every ancestor's "opa". */
lv_opa_t lv_obj_get_style_opa_recursive(const lv_obj_t *obj, lv_part_t part);
/* Keeps bits 16 to 23, so 0x030020 gives 0x030000, still in the form of the LV_PART constants and
   not shifted down to an index. */
static inline lv_part_t lv_obj_style_get_selector_part(lv_style_selector_t selector) {
    return selector & 0xFF0000;
}
static inline lv_state_t lv_obj_style_get_selector_state(lv_style_selector_t selector) {
    return (lv_state_t)(selector & 0xFFFF);
}

#define _LV_STYLE_GET_num(v, t) ((t)(v).num)
#define _LV_STYLE_GET_ptr(v, t) ((t)(v).ptr)
/* Has no cast, unlike the other two: lv_color_t may be a structure, which C cannot cast. The type
   argument is accepted so that all three can be called alike. */
#define _LV_STYLE_GET_color(v, t) ((v).color)
/* Makes the setter and getter of one property. l and U are its lower and upper case names, t the C
   type and f the value member, num, ptr or color, which also picks the matching _LV_STYLE_GET
   macro. The value is zeroed first so that bytes the member does not cover are defined. */
#define _LV_OBJ_STYLE_ACCESSORS(l, U, t, f, i, d)                                                            \
    static inline void lv_obj_set_style_##l(lv_obj_t *obj, t value, lv_style_selector_t selector) {          \
        lv_style_value_t v;                                                                                  \
        memset(&v, 0, sizeof(v));                                                                            \
        v.f = value;                                                                                         \
        lv_obj_set_local_style_prop(obj, LV_STYLE_##U, v, selector);                                         \
    }                                                                                                        \
    static inline t lv_obj_get_style_##l(const lv_obj_t *obj, lv_part_t part) {                              \
        lv_style_value_t v = _lv_obj_style_lookup(obj, part, LV_STYLE_##U);                                  \
        return _LV_STYLE_GET_##f(v, t);                                                                      \
    }
/* Expands the accessors for each entry of the property list, so a new property there gets its
   setter and getter without a change here. */
_LV_STYLE_PROPS(_LV_OBJ_STYLE_ACCESSORS)
#undef _LV_OBJ_STYLE_ACCESSORS

static inline void lv_obj_set_style_pad_all(lv_obj_t *obj, lv_coord_t v, lv_style_selector_t s) {
    /* Each side is a property of its own, so one side can still be overridden afterwards with its
       own setter. */
    lv_obj_set_style_pad_left(obj, v, s);
    lv_obj_set_style_pad_right(obj, v, s);
    lv_obj_set_style_pad_top(obj, v, s);
    lv_obj_set_style_pad_bottom(obj, v, s);
}
static inline void lv_obj_set_style_pad_hor(lv_obj_t *obj, lv_coord_t v, lv_style_selector_t s) {
    lv_obj_set_style_pad_left(obj, v, s);
    lv_obj_set_style_pad_right(obj, v, s);
}
static inline void lv_obj_set_style_pad_ver(lv_obj_t *obj, lv_coord_t v, lv_style_selector_t s) {
    lv_obj_set_style_pad_top(obj, v, s);
    lv_obj_set_style_pad_bottom(obj, v, s);
}
static inline void lv_obj_set_style_pad_gap(lv_obj_t *obj, lv_coord_t v, lv_style_selector_t s) {
    /* pad_row is the space between rows and pad_column the space between columns, so setting both
       spaces the children equally either way. */
    lv_obj_set_style_pad_row(obj, v, s);
    lv_obj_set_style_pad_column(obj, v, s);
}
static inline void lv_obj_set_style_size(lv_obj_t *obj, lv_coord_t v, lv_style_selector_t s) {
    lv_obj_set_style_width(obj, v, s);
    lv_obj_set_style_height(obj, v, s);
}
/* The distance from the object's left edge to its content. The border lies inside the object, so a
   padding of 10 and a border of 2 give 12. */
static inline lv_coord_t lv_obj_get_style_space_left(const lv_obj_t *obj, lv_part_t part) {
    return (lv_coord_t)(lv_obj_get_style_pad_left(obj, part) + lv_obj_get_style_border_width(obj, part));
}

/* Displays */
typedef struct _lv_disp_draw_buf_t {
    void *buf1;
    void *buf2;
    /* The buffer now being drawn into; with two buffers, the other may still be read by the flush. */
    void *buf_act;
    uint32_t size; /* in pixels */
    /* Volatile because lv_disp_flush_ready may clear it from an interrupt or another thread while
       the renderer waits on it. */
    volatile int flushing;
    volatile int flushing_last;
    volatile uint32_t last_area : 1;
    volatile uint32_t last_part : 1;
} lv_disp_draw_buf_t;

/* Counts quarter turns, so the value times 90 is the angle. The four values fill the two-bit
   rotated field. */
typedef enum {
    LV_DISP_ROT_NONE = 0,
    LV_DISP_ROT_90,
    LV_DISP_ROT_180,
    LV_DISP_ROT_270,
} lv_disp_rot_t;

typedef struct _lv_disp_drv_t {
    lv_coord_t hor_res;
    lv_coord_t ver_res;
    /* The panel's full size. Together with the offsets it allows hor_res by ver_res to be a window
       on a larger panel. */
    lv_coord_t physical_hor_res;
    lv_coord_t physical_ver_res;
    lv_coord_t offset_x;
    lv_coord_t offset_y;
    /* Held by pointer, so the buffer description must live as long as the driver. */
    lv_disp_draw_buf_t *draw_buf;
    uint32_t direct_mode : 1;
    uint32_t full_refresh : 1;
    uint32_t sw_rotate : 1;
    uint32_t antialiasing : 1;
    uint32_t rotated : 2;
    uint32_t screen_transp : 1;
    /* Ten bits, so at most 1023. */
    uint32_t dpi : 10;
    /* The pixels at color_p lie in the draw buffer and may be overwritten once lv_disp_flush_ready
       has been called, so call it only after they have been taken. If it is never called,
       rendering waits. */
    void (*flush_cb)(struct _lv_disp_drv_t *disp_drv, const lv_area_t *area, lv_color_t *color_p);
    void (*rounder_cb)(struct _lv_disp_drv_t *disp_drv, lv_area_t *area);
    void (*monitor_cb)(struct _lv_disp_drv_t *disp_drv, uint32_t time, uint32_t px);
    void (*wait_cb)(struct _lv_disp_drv_t *disp_drv);
    void (*clean_dcache_cb)(struct _lv_disp_drv_t *disp_drv);
    lv_color_t color_chroma_key;
    void *user_data;
} lv_disp_drv_t;

struct _lv_theme_t;

typedef struct _lv_disp_t {
    /* Points to the caller's structure, so a driver must not be a local variable of the function
       that registers it. */
    lv_disp_drv_t *driver;
    lv_timer_t *refr_timer;
    struct _lv_theme_t *theme;
    lv_obj_t **screens;
    uint32_t screen_cnt;
    lv_obj_t *act_scr;
    lv_obj_t *prev_scr;
    /* The target of a screen change still in progress; act_scr and prev_scr alone cannot name it
       while its start is delayed. */
    lv_obj_t *scr_to_load;
    lv_obj_t *top_layer;
    lv_obj_t *sys_layer;
    /* Carries auto_del of lv_scr_load_anim until the change is complete, as the old screen is
       still shown during the animation. */
    uint8_t del_prev : 1;
    uint8_t invalid : 1; /* the whole frame is to be redrawn */
    /* Counts the used entries of inv_areas. Being 8 bits wide, it limits LV_INV_BUF_SIZE to 255. */
    uint8_t inv_cnt;     /* areas to redraw, when not the whole frame */
    lv_area_t inv_areas[LV_INV_BUF_SIZE];
    /* Compared with layout_stamp of each screen, so one increment outdates all screens of the
       display without visiting them. */
    uint32_t layout_gen;  /* raised by every change that can move or resize */
    uint8_t paint_all : 1; /* compare every object's painted area at the next frame */
    lv_color_t bg_color;
    lv_opa_t bg_opa;
    uint32_t last_activity_time;
    void *render; /* renderer state, owned by the draw module */
    /* Displays form a singly linked list, which lv_disp_get_next steps through. */
    struct _lv_disp_t *next;
} lv_disp_t;

typedef enum {
    LV_SCR_LOAD_ANIM_NONE,
    LV_SCR_LOAD_ANIM_OVER_LEFT,
    LV_SCR_LOAD_ANIM_OVER_RIGHT,
    LV_SCR_LOAD_ANIM_OVER_TOP,
    LV_SCR_LOAD_ANIM_OVER_BOTTOM,
    LV_SCR_LOAD_ANIM_MOVE_LEFT,
    LV_SCR_LOAD_ANIM_MOVE_RIGHT,
    LV_SCR_LOAD_ANIM_MOVE_TOP,
    LV_SCR_LOAD_ANIM_MOVE_BOTTOM,
    LV_SCR_LOAD_ANIM_FADE_IN,
    /* An alias of FADE_IN, value 9. FADE_OUT counts on from it and is 10, so the alias leaves no
       gap. */
    LV_SCR_LOAD_ANIM_FADE_ON = LV_SCR_LOAD_ANIM_FADE_IN,
    LV_SCR_LOAD_ANIM_FADE_OUT,
    LV_SCR_LOAD_ANIM_OUT_LEFT,
    LV_SCR_LOAD_ANIM_OUT_RIGHT,
    LV_SCR_LOAD_ANIM_OUT_TOP,
    LV_SCR_LOAD_ANIM_OUT_BOTTOM,
} lv_scr_load_anim_t;

/* The size counts pixels, not bytes: a full 320 by 240 frame is 76800 whatever the color depth.
   buf2 may be NULL for single buffering. */
void lv_disp_draw_buf_init(lv_disp_draw_buf_t *draw_buf, void *buf1, void *buf2, uint32_t size_in_px_cnt);
void lv_disp_drv_init(lv_disp_drv_t *driver);
/* Registers a display; NULL when its buffers cannot hold a full frame or the
 * renderer cannot be set up. */
lv_disp_t *lv_disp_drv_register(lv_disp_drv_t *driver);
void lv_disp_drv_update(lv_disp_t *disp, lv_disp_drv_t *new_drv);
void lv_disp_remove(lv_disp_t *disp);
void lv_disp_set_default(lv_disp_t *disp);
lv_disp_t *lv_disp_get_default(void);
lv_disp_t *lv_disp_get_next(lv_disp_t *disp);
lv_coord_t lv_disp_get_hor_res(lv_disp_t *disp);
lv_coord_t lv_disp_get_ver_res(lv_disp_t *disp);
/* A function call at each use, not a constant: it follows the current default display and cannot
   initialize a static variable. */
#define LV_HOR_RES lv_disp_get_hor_res(lv_disp_get_default())
#define LV_VER_RES lv_disp_get_ver_res(lv_disp_get_default())
lv_coord_t lv_disp_get_dpi(const lv_disp_t *disp);
/* Scales n by the pixel density so that a length looks alike on different panels. A NULL disp, as
   LV_DPX passes, means the default display. */
lv_coord_t lv_disp_dpx(const lv_disp_t *disp, lv_coord_t n);
#define LV_DPX(n) lv_disp_dpx(NULL, n)
/* Called by the flush callback (or later) when the pixels are taken. */
void lv_disp_flush_ready(lv_disp_drv_t *disp_drv);
bool lv_disp_flush_is_last(lv_disp_drv_t *disp_drv);
lv_disp_draw_buf_t *lv_disp_get_draw_buf(lv_disp_t *disp);
lv_obj_t *lv_disp_get_scr_act(lv_disp_t *disp);
lv_obj_t *lv_disp_get_scr_prev(lv_disp_t *disp);
/* Takes no display, because a screen already belongs to the one it was created on. */
void lv_disp_load_scr(lv_obj_t *scr);
lv_obj_t *lv_disp_get_layer_top(lv_disp_t *disp);
lv_obj_t *lv_disp_get_layer_sys(lv_disp_t *disp);
void lv_disp_set_theme(lv_disp_t *disp, struct _lv_theme_t *th);
struct _lv_theme_t *lv_disp_get_theme(lv_disp_t *disp);
void lv_disp_set_bg_color(lv_disp_t *disp, lv_color_t color);
void lv_disp_set_bg_opa(lv_disp_t *disp, lv_opa_t opa);
uint32_t lv_disp_get_inactive_time(const lv_disp_t *disp);
void lv_disp_trig_activity(lv_disp_t *disp);
lv_timer_t *_lv_disp_get_refr_timer(lv_disp_t *disp);
/* Redraws and flushes now when anything changed. */
void _lv_disp_refr_timer(lv_timer_t *timer);
void lv_refr_now(lv_disp_t *disp);
void lv_scr_load_anim(lv_obj_t *scr, lv_scr_load_anim_t anim_type, uint32_t time, uint32_t delay,
                      bool auto_del);
/* Like the layer helpers below, this works on the default display; with several displays, call the
   lv_disp function with the one meant. The top layer is drawn over the screens and the system
   layer over both. */
static inline lv_obj_t *lv_scr_act(void) {
    return lv_disp_get_scr_act(lv_disp_get_default());
}
static inline lv_obj_t *lv_layer_top(void) {
    return lv_disp_get_layer_top(lv_disp_get_default());
}
static inline lv_obj_t *lv_layer_sys(void) {
    return lv_disp_get_layer_sys(lv_disp_get_default());
}
static inline void lv_scr_load(lv_obj_t *scr) {
    lv_disp_load_scr(scr);
}

/* Input devices */
typedef enum {
    LV_INDEV_TYPE_NONE,
    LV_INDEV_TYPE_POINTER,
    LV_INDEV_TYPE_KEYPAD,
    LV_INDEV_TYPE_BUTTON,
    LV_INDEV_TYPE_ENCODER,
} lv_indev_type_t;

typedef enum {
    /* Zero, so data that was cleared before a read counts as released. */
    LV_INDEV_STATE_RELEASED = 0,
    LV_INDEV_STATE_PRESSED,
} lv_indev_state_t;
#define LV_INDEV_STATE_REL LV_INDEV_STATE_RELEASED
#define LV_INDEV_STATE_PR LV_INDEV_STATE_PRESSED

/* Filled in by read_cb. Which fields count depends on the driver type: point for a pointer, key
   for a keypad, btn_id for buttons and enc_diff for an encoder, with state used by all of these. */
typedef struct {
    lv_point_t point;
    uint32_t key;
    uint32_t btn_id;
    /* Steps turned since the previous read, signed by direction, not an absolute position. */
    int16_t enc_diff;
    lv_indev_state_t state;
    /* Asks for read_cb to be called again at once, so that a device with queued events can empty
       its queue in one timer run. */
    bool continue_reading;
} lv_indev_data_t;

typedef struct _lv_indev_drv_t {
    lv_indev_type_t type;
    void (*read_cb)(struct _lv_indev_drv_t *indev_drv, lv_indev_data_t *data);
    void (*feedback_cb)(struct _lv_indev_drv_t *, uint8_t);
    void *user_data;
    lv_disp_t *disp;
    lv_timer_t *read_timer;
    /* Movement in pixels before a press turns into scrolling; lower values make small finger
       movements scroll instead of click. */
    uint8_t scroll_limit;
    uint8_t scroll_throw;
    uint8_t gesture_min_velocity;
    uint8_t gesture_limit;
    uint16_t long_press_time;
    uint16_t long_press_repeat_time;
} lv_indev_drv_t;

typedef struct {
    lv_indev_state_t state;
    uint8_t long_pr_sent : 1;
    uint8_t reset_query : 1;
    uint8_t disabled : 1;
    /* Ignores the rest of the current press. lv_indev_wait_release sets it, so that a press
       already used for one purpose does not go on to click something else. */
    uint8_t wait_until_release : 1;
    lv_point_t act_point;
    /* The object being pressed. Deleting an object must clear it from here, which is what
       lv_indev_reset is for; otherwise the next read would send events to freed memory. */
    lv_obj_t *act_obj;
    uint32_t last_key;
    uint32_t last_btn;
    /* When the press began. Long presses are timed from here, while the repeats are timed from
       longpr_rep_timestamp. */
    uint32_t pr_timestamp;
    uint32_t longpr_rep_timestamp;
} _lv_indev_proc_t;

typedef struct _lv_indev_t {
    lv_indev_drv_t *driver;
    _lv_indev_proc_t proc;
    struct _lv_obj_t *cursor;
    struct _lv_group_t *group;
    /* Refers to the array given to lv_indev_set_button_points, which must therefore stay valid,
       with an entry for each button id the driver reports. */
    const lv_point_t *btn_points;
    struct _lv_indev_t *next;
} lv_indev_t;

void lv_indev_drv_init(lv_indev_drv_t *driver);
lv_indev_t *lv_indev_drv_register(lv_indev_drv_t *driver);
void lv_indev_drv_update(lv_indev_t *indev, lv_indev_drv_t *new_drv);
void lv_indev_delete(lv_indev_t *indev);
lv_indev_t *lv_indev_get_next(lv_indev_t *indev);
/* Reads the device once and acts on it (the read timer's work). */
void lv_indev_read_timer_cb(lv_timer_t *timer);
void lv_indev_enable(lv_indev_t *indev, bool en);
lv_indev_t *lv_indev_get_act(void);
lv_indev_type_t lv_indev_get_type(const lv_indev_t *indev);
void lv_indev_reset(lv_indev_t *indev, lv_obj_t *obj);
void lv_indev_reset_long_press(lv_indev_t *indev);
void lv_indev_set_group(lv_indev_t *indev, struct _lv_group_t *group);
/* Points pressed by a button device, indexed by button id. */
void lv_indev_set_button_points(lv_indev_t *indev, const lv_point_t points[]);
void lv_indev_get_point(const lv_indev_t *indev, lv_point_t *point);
uint32_t lv_indev_get_key(const lv_indev_t *indev);
lv_obj_t *lv_indev_get_obj_act(void);
void lv_indev_wait_release(lv_indev_t *indev);
lv_timer_t *lv_indev_get_read_timer(lv_disp_t *indev);
/* Topmost clickable object under the point, searched from obj down. */
lv_obj_t *lv_indev_search_obj(lv_obj_t *obj, lv_point_t *point);

/* Groups: objects navigated by keys */
typedef void (*lv_group_focus_cb_t)(struct _lv_group_t *);
typedef void (*lv_group_edge_cb_t)(struct _lv_group_t *, bool);

typedef struct _lv_group_t {
    lv_obj_t **objs;
    uint32_t obj_cnt;
    /* Points to a slot of objs, not to the object, so neighbours are reached by stepping the
       pointer. It is NULL when nothing has focus, and has to be set again whenever objs is
       reallocated or its entries are shifted. */
    lv_obj_t **obj_focus;
    lv_group_focus_cb_t focus_cb;
    lv_group_edge_cb_t edge_cb;
    void *user_data;
    uint8_t frozen : 1;
    /* Decides what turning an encoder does: change the value of the focused object when set, move
       the focus when clear. */
    uint8_t editing : 1;
    uint8_t refocus_policy : 1;
    /* At either end, continue at the other one. When clear, the focus stays and edge_cb can be
       told, its bool giving the direction. */
    uint8_t wrap : 1;
} lv_group_t;

/* Which neighbour takes over when the focused object leaves the group. The values 0 and 1 fit the
   one-bit refocus_policy field. */
typedef enum {
    LV_GROUP_REFOCUS_POLICY_NEXT = 0,
    LV_GROUP_REFOCUS_POLICY_PREV = 1,
} lv_group_refocus_policy_t;

lv_group_t *lv_group_create(void);
void lv_group_del(lv_group_t *group);
void lv_group_set_default(lv_group_t *group);
lv_group_t *lv_group_get_default(void);
void lv_group_add_obj(lv_group_t *group, lv_obj_t *obj);
void lv_group_swap_obj(lv_obj_t *obj1, lv_obj_t *obj2);
void lv_group_remove_obj(lv_obj_t *obj);
void lv_group_remove_all_objs(lv_group_t *group);
void lv_group_focus_obj(lv_obj_t *obj);
void lv_group_focus_next(lv_group_t *group);
void lv_group_focus_prev(lv_group_t *group);
void lv_group_focus_freeze(lv_group_t *group, bool en);
/* Sends the key to the focused object as LV_EVENT_KEY; LV_RES_INV means the object was deleted
   while handling it. */
lv_res_t lv_group_send_data(lv_group_t *group, uint32_t c);
void lv_group_set_focus_cb(lv_group_t *group, lv_group_focus_cb_t focus_cb);
void lv_group_set_edge_cb(lv_group_t *group, lv_group_edge_cb_t edge_cb);
void lv_group_set_refocus_policy(lv_group_t *group, lv_group_refocus_policy_t policy);
void lv_group_set_editing(lv_group_t *group, bool edit);
void lv_group_set_wrap(lv_group_t *group, bool en);
lv_obj_t *lv_group_get_focused(const lv_group_t *group);
bool lv_group_get_editing(const lv_group_t *group);
bool lv_group_get_wrap(lv_group_t *group);
uint32_t lv_group_get_obj_count(lv_group_t *group);

/* Themes */
struct _lv_theme_t;
typedef void (*lv_theme_apply_cb_t)(struct _lv_theme_t *, lv_obj_t *);
typedef struct _lv_theme_t {
    lv_theme_apply_cb_t apply_cb;
    /* Applied before the theme itself, so a theme can build on another and add only its
       differences. */
    struct _lv_theme_t *parent;
    void *user_data;
    lv_disp_t *disp;
    lv_color_t color_primary;
    lv_color_t color_secondary;
    /* Fonts are kept by pointer and must live as long as the theme. */
    const lv_font_t *font_small;
    const lv_font_t *font_normal;
    const lv_font_t *font_large;
    uint32_t flags;
} lv_theme_t;

lv_theme_t *lv_theme_get_from_obj(lv_obj_t *obj);
/* Gives obj the styles of its display's theme. This is part of creating an object, so call it
   again only after the styles were removed. */
void lv_theme_apply(lv_obj_t *obj);
const lv_font_t *lv_theme_get_font_normal(lv_obj_t *obj);
lv_color_t lv_theme_get_color_primary(lv_obj_t *obj);
lv_theme_t *lv_theme_default_init(lv_disp_t *disp, lv_color_t color_primary, lv_color_t color_secondary,
                                  bool dark, const lv_font_t *font);
lv_theme_t *lv_theme_default_get(void);
bool lv_theme_default_is_inited(void);

#ifdef __cplusplus
}
#endif
#endif
