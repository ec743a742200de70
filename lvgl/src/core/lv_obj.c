/* Objects: creation, the tree, flags, states, events and deletion. */
#include "lv_private.h"

#include <stdlib.h>

/* Builds the object tree under displays and runs its events. Creation links a zeroed object into
   its parent or display, then applies the theme and runs constructors from base class to derived.
   An event goes to the class handler first, then to registered callbacks, then up to the parent if
   the object asks for it. Sends in progress form a list on the stack through event_head; deletion
   marks them, so senders learn that their object is gone. Deletion works from the leaves upwards
   and removes groups', devices' and animations' hold on an object before freeing it. */
#define MY_CLASS &lv_obj_class

static void lv_obj_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj);
static void lv_obj_destructor(const lv_obj_class_t *class_p, lv_obj_t *obj);
static void lv_obj_event(const lv_obj_class_t *class_p, lv_event_t *e);
static void obj_del_core(lv_obj_t *obj);
static void del_async_cb(void *obj);

static bool initialized;
static lv_event_t *event_head;

/* The root of class chains: base_class is NULL, which ends the walks over constructors, handlers
   and inherited settings. */
const lv_obj_class_t lv_obj_class = {
    .base_class = NULL,
    .constructor_cb = lv_obj_constructor,
    .destructor_cb = lv_obj_destructor,
    .event_cb = lv_obj_event,
    .width_def = LV_DPI_DEF,
    .height_def = LV_DPI_DEF,
    .editable = LV_OBJ_CLASS_EDITABLE_FALSE,
    .group_def = LV_OBJ_CLASS_GROUP_DEF_FALSE,
    .instance_size = sizeof(lv_obj_t),
};

/* Calling it again does nothing until lv_deinit has run. */
void lv_init(void) {
    if (initialized)
        return;
    _lv_anim_core_init();
    initialized = true;
}

void lv_deinit(void) {
    if (!initialized)
        return;
    /* Deleting a device also deletes its read timer, so devices go before the timer core is reset. */
    _lv_indev_core_reset();
    _lv_disp_core_reset();
    lv_anim_del_all();
    _lv_timer_core_reset();
    _lv_font_core_reset();
    initialized = false;
}

bool lv_is_initialized(void) {
    return initialized;
}

lv_obj_t *lv_obj_create(lv_obj_t *parent) {
    lv_obj_t *obj = lv_obj_class_create_obj(MY_CLASS, parent);
    if (obj)
        lv_obj_class_init_obj(obj);
    return obj;
}

/* Allocates and links the object but runs no constructor; lv_obj_class_init_obj must follow. On
   failure the object is freed and the tree is left as it was. */
lv_obj_t *lv_obj_class_create_obj(const lv_obj_class_t *class_p, lv_obj_t *parent) {
    const lv_obj_class_t *c = class_p;
    /* An instance_size of 0 means the class adds no fields, so the nearest base class with a size
       decides. */
    while (c && c->instance_size == 0)
        c = c->base_class;
    uint32_t size = c ? c->instance_size : sizeof(lv_obj_t);
    lv_obj_t *obj = calloc(1, size);
    if (!obj)
        return NULL;
    obj->class_p = class_p;
    obj->parent = parent;
    /* Named by the count of objects made rather than their address, which a
     * later object may be given; objects made one after the other start far
     * apart in the look-up cache. */
    static uint32_t made;
    obj->style_id = ++made;
    /* The product wraps at 32 bits and its upper half is kept: object 1 gets slot 40503 and object
       2 gets 15470. */
    obj->style_slot = (uint16_t)((made * 2654435761u) >> 16);
    /* An area whose end lies before its start is empty: its width is -1 - 0 + 1 = 0. Nothing has
       been painted yet. */
    lv_area_set(&obj->painted, 0, 0, -1, -1);
    /* Without a parent the object is a screen. It joins the default display, so creation fails
       when there is none. */
    if (parent == NULL) {
        lv_disp_t *disp = lv_disp_get_default();
        if (!disp) {
            free(obj);
            return NULL;
        }
        lv_obj_t **s = realloc(disp->screens, (disp->screen_cnt + 1) * sizeof(lv_obj_t *));
        if (!s) {
            free(obj);
            return NULL;
        }
        disp->screens = s;
        disp->screens[disp->screen_cnt++] = obj;
        /* Areas include their last pixel, so a display 320 wide gives x2 = 319. */
        lv_area_set(&obj->coords, 0, 0, (lv_coord_t)(lv_disp_get_hor_res(disp) - 1),
                    (lv_coord_t)(lv_disp_get_ver_res(disp) - 1));
    } else {
        lv_obj_t **ch = realloc(parent->children, (parent->child_cnt + 1) * sizeof(lv_obj_t *));
        if (!ch) {
            free(obj);
            return NULL;
        }
        parent->children = ch;
        parent->children[parent->child_cnt++] = obj;
        /* A child starts with its parent's box, which is a valid area until layout or a size
           setting replaces it. */
        obj->coords = parent->coords;
    }
    return obj;
}

static void call_constructors(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    /* Base classes go first, so a derived constructor can change what the base one has set. */
    if (class_p->base_class)
        call_constructors(class_p->base_class, obj);
    if (class_p->constructor_cb)
        class_p->constructor_cb(class_p, obj);
}

void lv_obj_class_init_obj(lv_obj_t *obj) {
    /* Theme first: constructors may then set their own local styles. */
    lv_theme_apply(obj);
    call_constructors(obj->class_p, obj);
    /* Joining comes after construction because the first member of a group gets FOCUSED at once,
       and its handlers need a complete object. */
    if (lv_obj_is_group_def(obj)) {
        lv_group_t *g = lv_group_get_default();
        if (g)
            lv_group_add_obj(g, obj);
    }
    _lv_obj_changed(obj);
    if (obj->parent) {
        /* The parent hears of the child once it is ready for use; the new object is the event's
           parameter. */
        lv_event_send(obj->parent, LV_EVENT_CHILD_CHANGED, obj);
        lv_event_send(obj->parent, LV_EVENT_CHILD_CREATED, obj);
    }
}

static void lv_obj_constructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    /* This assigns rather than adds, so flags set before construction are lost; derived
       constructors run later and can adjust them. */
    obj->flags = LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SNAPPABLE | LV_OBJ_FLAG_PRESS_LOCK |
                 LV_OBJ_FLAG_SCROLL_ELASTIC | LV_OBJ_FLAG_SCROLL_MOMENTUM | LV_OBJ_FLAG_SCROLL_WITH_ARROW |
                 LV_OBJ_FLAG_SCROLL_CHAIN | LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_GESTURE_BUBBLE;
    /* Screens have no parent and go without these two, so pressing a bare screen does not move the
       focus to it. */
    if (obj->parent)
        obj->flags |= LV_OBJ_FLAG_CLICK_FOCUSABLE | LV_OBJ_FLAG_SCROLL_ON_FOCUS;
    obj->scrollbar_mode = LV_SCROLLBAR_MODE_AUTO;
    obj->scroll_dir = LV_DIR_ALL;
}

static void lv_obj_destructor(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    (void)class_p;
    for (uint32_t i = 0; i < obj->style_cnt; i++) {
        /* Local styles belong to the object and are freed with it. Other styles are shared and
           just lose this reference. */
        if (obj->styles[i].is_local) {
            lv_style_t *s = (lv_style_t *)obj->styles[i].style;
            free(s->entries);
            free(s);
        }
    }
    free(obj->styles);
    obj->styles = NULL;
    obj->style_cnt = 0;
    free(obj->event_dsc);
    obj->event_dsc = NULL;
    obj->event_dsc_cnt = 0;
    /* The child objects are already gone by now, since obj_del_core empties the list first; this
       frees the array alone. */
    free(obj->children);
    obj->children = NULL;
}

void lv_obj_del(lv_obj_t *obj) {
    /* being_deleted stops a DELETE handler from starting a second deletion of the same object. */
    if (!obj || obj->being_deleted)
        return;
    /* Read now because obj is freed by the time the parent is told, which is also why those events
       carry NULL instead of the child. */
    lv_obj_t *parent = obj->parent;
    obj_del_core(obj);
    if (parent) {
        _lv_obj_changed(parent);
        lv_event_send(parent, LV_EVENT_CHILD_CHANGED, NULL);
        lv_event_send(parent, LV_EVENT_CHILD_DELETED, NULL);
    } else {
        lv_disp_t *d = lv_disp_get_default();
        if (d)
            d->invalid = 1;
    }
}

void lv_obj_clean(lv_obj_t *obj) {
    /* Taking the last child means the array has nothing to shift, and each deletion lowers
       child_cnt until it reaches 0. */
    while (obj && obj->child_cnt)
        lv_obj_del(obj->children[obj->child_cnt - 1]);
}

static void del_delayed_cb(lv_anim_t *a) {
    lv_obj_del(a->var);
}

/* An animation without an exec callback serves as the timer, and its ready callback deletes the
   object. Since obj is the animation's variable, deleting obj earlier also cancels it through
   lv_anim_del. */
void lv_obj_del_delayed(lv_obj_t *obj, uint32_t delay_ms) {
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, obj);
    lv_anim_set_exec_cb(&a, NULL);
    lv_anim_set_time(&a, 1);
    lv_anim_set_delay(&a, delay_ms);
    lv_anim_set_ready_cb(&a, del_delayed_cb);
    lv_anim_start(&a);
}

/* Lets an object be deleted from its own event handler, because the deletion runs later from
   lv_async_call. Deleting it sooner cancels the pending call. */
void lv_obj_del_async(lv_obj_t *obj) {
    if (obj)
        lv_async_call(del_async_cb, obj);
}

static void del_async_cb(void *obj) {
    /* The object may have gone with its parent in the meantime. */
    if (lv_obj_is_valid(obj))
        lv_obj_del(obj);
}

/* Runs from derived class to base, the reverse of construction, so a derived destructor can still
   use what the base owns. */
static void call_destructors(const lv_obj_class_t *class_p, lv_obj_t *obj) {
    if (class_p->destructor_cb)
        class_p->destructor_cb(class_p, obj);
    if (class_p->base_class)
        call_destructors(class_p->base_class, obj);
}

static void obj_del_core(lv_obj_t *obj) {
    /* Done first, while the object still knows where it was painted, so that area gets redrawn. */
    _lv_obj_invalidate_painted(obj);
    obj->being_deleted = 1;
    /* Handlers still find the children, the group and the parent in place at this point. */
    lv_event_send(obj, LV_EVENT_DELETE, NULL);
    /* Each nested call unlinks its object from this array, which is what lowers child_cnt and ends
       the loop. */
    while (obj->child_cnt)
        obj_del_core(obj->children[obj->child_cnt - 1]);
    /* This may still send DEFOCUSED to obj, so it comes before animations, transitions and pending
       calls are dropped; anything a handler starts is dropped with them. */
    lv_group_remove_obj(obj);
    _lv_indev_obj_deleted(obj);
    lv_anim_del(obj, NULL);
    _lv_obj_style_transitions_del(obj);
    lv_async_call_cancel(del_async_cb, obj);
    /* From here on, sends still running for obj return LV_RES_INV and do not touch its memory. */
    _lv_event_mark_deleted(obj);

    if (obj->parent) {
        lv_obj_t *p = obj->parent;
        for (uint32_t i = 0; i < p->child_cnt; i++) {
            if (p->children[i] == obj) {
                memmove(&p->children[i], &p->children[i + 1], (p->child_cnt - i - 1) * sizeof(lv_obj_t *));
                p->child_cnt--;
                break;
            }
        }
    } else {
        for (lv_disp_t *d = _lv_disp_list(); d; d = d->next) {
            for (uint32_t i = 0; i < d->screen_cnt; i++) {
                if (d->screens[i] == obj) {
                    memmove(&d->screens[i], &d->screens[i + 1], (d->screen_cnt - i - 1) * sizeof(lv_obj_t *));
                    d->screen_cnt--;
                    break;
                }
            }
            /* A screen or layer can be referenced by several fields, so each one is cleared; later
               code then finds NULL instead of a freed object. */
            if (d->act_scr == obj)
                d->act_scr = NULL;
            if (d->prev_scr == obj)
                d->prev_scr = NULL;
            if (d->scr_to_load == obj)
                d->scr_to_load = NULL;
            if (d->top_layer == obj)
                d->top_layer = NULL;
            if (d->sys_layer == obj)
                d->sys_layer = NULL;
        }
    }
    call_destructors(obj->class_p, obj);
    free(obj);
}

void lv_obj_set_parent(lv_obj_t *obj, lv_obj_t *parent) {
    /* Screens cannot be moved under a parent, because they are listed in a display rather than in
       a children array. */
    if (!obj || !parent || obj->parent == parent || !obj->parent)
        return;
    lv_obj_t *old = obj->parent;
    /* Room in the new parent is secured before the old link is cut, so running out of memory
       leaves the tree unchanged. */
    lv_obj_t **ch = realloc(parent->children, (parent->child_cnt + 1) * sizeof(lv_obj_t *));
    if (!ch)
        return;
    parent->children = ch;
    for (uint32_t i = 0; i < old->child_cnt; i++) {
        if (old->children[i] == obj) {
            memmove(&old->children[i], &old->children[i + 1], (old->child_cnt - i - 1) * sizeof(lv_obj_t *));
            old->child_cnt--;
            break;
        }
    }
    /* Appended last, so the object ends up in the foreground of its new parent. */
    parent->children[parent->child_cnt++] = obj;
    obj->parent = parent;
    /* Inherited values now come from the new ancestors. */
    _lv_style_values_changed();
    _lv_obj_changed(old);
    _lv_obj_changed(parent);
    lv_event_send(old, LV_EVENT_CHILD_CHANGED, obj);
    lv_event_send(parent, LV_EVENT_CHILD_CHANGED, obj);
}

void lv_obj_move_to_index(lv_obj_t *obj, int32_t index) {
    lv_obj_t *p = obj ? obj->parent : NULL;
    if (!p)
        return;
    /* Negative positions count from the end: with four children, -1 becomes 3. What is still out
       of range is ignored. */
    if (index < 0)
        index += (int32_t)p->child_cnt;
    if (index < 0 || index >= (int32_t)p->child_cnt)
        return;
    uint32_t cur = lv_obj_get_index(obj);
    /* The objects between both places shift by one to fill the gap. In A B C D, moving A to 2
       gives B C A D, and moving D to 1 gives A D B C. */
    if (cur < (uint32_t)index)
        memmove(&p->children[cur], &p->children[cur + 1], (index - cur) * sizeof(lv_obj_t *));
    else
        memmove(&p->children[index + 1], &p->children[index], (cur - index) * sizeof(lv_obj_t *));
    p->children[index] = obj;
    _lv_obj_changed(p);
}

void lv_obj_move_foreground(lv_obj_t *obj) {
    lv_obj_move_to_index(obj, -1);
}
void lv_obj_move_background(lv_obj_t *obj) {
    lv_obj_move_to_index(obj, 0);
}

lv_obj_t *lv_obj_get_screen(const lv_obj_t *obj) {
    while (obj && obj->parent)
        obj = obj->parent;
    return (lv_obj_t *)obj;
}

/* Layers are compared as well as screens, as they have no parent either. An object found under no
   display gets the default one. */
lv_disp_t *lv_obj_get_disp(const lv_obj_t *obj) {
    const lv_obj_t *scr = lv_obj_get_screen(obj);
    for (lv_disp_t *d = _lv_disp_list(); d; d = d->next) {
        if (d->top_layer == scr || d->sys_layer == scr)
            return d;
        for (uint32_t i = 0; i < d->screen_cnt; i++)
            if (d->screens[i] == scr)
                return d;
    }
    return lv_disp_get_default();
}

lv_obj_t *lv_obj_get_parent(const lv_obj_t *obj) {
    return obj ? obj->parent : NULL;
}

lv_obj_t *lv_obj_get_child(const lv_obj_t *obj, int32_t id) {
    if (!obj)
        return NULL;
    /* As in lv_obj_move_to_index, -1 is the last child; in an empty list it stays negative and
       gives NULL. */
    if (id < 0)
        id += (int32_t)obj->child_cnt;
    if (id < 0 || (uint32_t)id >= obj->child_cnt)
        return NULL;
    return obj->children[id];
}

uint32_t lv_obj_get_child_cnt(const lv_obj_t *obj) {
    return obj ? obj->child_cnt : 0;
}

uint32_t lv_obj_get_index(const lv_obj_t *obj) {
    lv_obj_t *p = obj ? obj->parent : NULL;
    /* Objects without a parent have no index; the value returned is the largest uint32_t, so
       callers must test for it before using it on an array. */
    if (!p)
        return 0xFFFFFFFF;
    for (uint32_t i = 0; i < p->child_cnt; i++)
        if (p->children[i] == obj)
            return i;
    return 0xFFFFFFFF;
}

static bool tree_has(const lv_obj_t *root, const lv_obj_t *obj) {
    if (root == obj)
        return true;
    for (uint32_t i = 0; i < root->child_cnt; i++)
        if (tree_has(root->children[i], obj))
            return true;
    return false;
}

/* The pointer is compared with live objects and not read, so asking about a deleted object is
   fine. If a new object was given the same address, the answer is true for that one. */
bool lv_obj_is_valid(const lv_obj_t *obj) {
    if (!obj)
        return false;
    for (lv_disp_t *d = _lv_disp_list(); d; d = d->next) {
        for (uint32_t i = 0; i < d->screen_cnt; i++)
            if (tree_has(d->screens[i], obj))
                return true;
        if (d->top_layer && tree_has(d->top_layer, obj))
            return true;
        if (d->sys_layer && tree_has(d->sys_layer, obj))
            return true;
    }
    return false;
}

/* Matches the exact class, while lv_obj_has_class also accepts classes derived from class_p. */
bool lv_obj_check_type(const lv_obj_t *obj, const lv_obj_class_t *class_p) {
    return obj && obj->class_p == class_p;
}

bool lv_obj_has_class(const lv_obj_t *obj, const lv_obj_class_t *class_p) {
    for (const lv_obj_class_t *c = obj ? obj->class_p : NULL; c; c = c->base_class)
        if (c == class_p)
            return true;
    return false;
}

const lv_obj_class_t *lv_obj_get_class(const lv_obj_t *obj) {
    return obj->class_p;
}
void lv_obj_set_user_data(lv_obj_t *obj, void *user_data) {
    obj->user_data = user_data;
}
void *lv_obj_get_user_data(lv_obj_t *obj) {
    return obj->user_data;
}

void lv_obj_add_flag(lv_obj_t *obj, lv_obj_flag_t f) {
    if (!obj)
        return;
    lv_obj_flag_t old = obj->flags;
    obj->flags |= f;
    if (old != obj->flags)
        _lv_obj_changed(obj);
    /* Tested against the old flags, so the focus moves when the object becomes hidden and not on
       repeated calls. */
    if ((f & LV_OBJ_FLAG_HIDDEN) && !(old & LV_OBJ_FLAG_HIDDEN)) {
        /* A hidden object cannot keep the focus. */
        lv_group_t *g = obj->group_p;
        if (g && lv_group_get_focused(g) == obj && g->obj_cnt > 1)
            lv_group_focus_next(g);
    }
}

void lv_obj_clear_flag(lv_obj_t *obj, lv_obj_flag_t f) {
    if (!obj)
        return;
    lv_obj_flag_t old = obj->flags;
    obj->flags &= ~f;
    if (old != obj->flags)
        _lv_obj_changed(obj);
}

bool lv_obj_has_flag(const lv_obj_t *obj, lv_obj_flag_t f) {
    /* True when all bits in f are set; lv_obj_has_flag_any is content with one of them. */
    return obj && (obj->flags & f) == f;
}
bool lv_obj_has_flag_any(const lv_obj_t *obj, lv_obj_flag_t f) {
    return obj && (obj->flags & f);
}

void lv_obj_add_state(lv_obj_t *obj, lv_state_t state) {
    if (!obj)
        return;
    lv_state_t n = (lv_state_t)(obj->state | state);
    if (n != obj->state) {
        /* Called while obj->state still holds the old value, so the style code can compare both
           sides of the change. Nothing happens when the bits were already set. */
        _lv_obj_style_state_changing(obj, obj->state, n);
        obj->state = n;
        _lv_style_values_changed();
        _lv_obj_changed(obj);
    }
}

void lv_obj_clear_state(lv_obj_t *obj, lv_state_t state) {
    if (!obj)
        return;
    lv_state_t n = (lv_state_t)(obj->state & ~state);
    if (n != obj->state) {
        /* Same order as in lv_obj_add_state: the style code first, then the new state, then the
           refresh of cached values. */
        _lv_obj_style_state_changing(obj, obj->state, n);
        obj->state = n;
        _lv_style_values_changed();
        _lv_obj_changed(obj);
    }
}

lv_state_t lv_obj_get_state(const lv_obj_t *obj) {
    return obj->state;
}
bool lv_obj_has_state(const lv_obj_t *obj, lv_state_t state) {
    return obj && (obj->state & state) == state;
}
lv_group_t *lv_obj_get_group(const lv_obj_t *obj) {
    return obj ? obj->group_p : NULL;
}

bool lv_obj_is_editable(lv_obj_t *obj) {
    /* INHERIT passes the question to the base class; a chain that ends without an answer counts as
       not editable. */
    const lv_obj_class_t *c = obj->class_p;
    while (c && c->editable == LV_OBJ_CLASS_EDITABLE_INHERIT)
        c = c->base_class;
    return c && c->editable == LV_OBJ_CLASS_EDITABLE_TRUE;
}

bool lv_obj_is_group_def(lv_obj_t *obj) {
    const lv_obj_class_t *c = obj->class_p;
    while (c && c->group_def == LV_OBJ_CLASS_GROUP_DEF_INHERIT)
        c = c->base_class;
    return c && c->group_def == LV_OBJ_CLASS_GROUP_DEF_TRUE;
}

/* Events */

static bool event_bubbles(lv_event_code_t code) {
    switch (code) {
    case LV_EVENT_HIT_TEST:
    case LV_EVENT_COVER_CHECK:
    case LV_EVENT_REFR_EXT_DRAW_SIZE:
    case LV_EVENT_DRAW_MAIN_BEGIN:
    case LV_EVENT_DRAW_MAIN:
    case LV_EVENT_DRAW_MAIN_END:
    case LV_EVENT_DRAW_POST_BEGIN:
    case LV_EVENT_DRAW_POST:
    case LV_EVENT_DRAW_POST_END:
    case LV_EVENT_DRAW_PART_BEGIN:
    case LV_EVENT_DRAW_PART_END:
    case LV_EVENT_REFRESH:
    case LV_EVENT_DELETE:
    case LV_EVENT_CHILD_CREATED:
    case LV_EVENT_CHILD_DELETED:
    case LV_EVENT_CHILD_CHANGED:
    case LV_EVENT_SIZE_CHANGED:
    case LV_EVENT_STYLE_CHANGED:
    case LV_EVENT_GET_SELF_SIZE:
        return false;
    default:
        return true;
    }
}

/* Returns LV_RES_INV once the target or the object now being served is deleted; callers must then
   stop using it. */
static lv_res_t event_send_core(lv_event_t *e) {
    lv_obj_t *obj = e->current_target;
    /* Widget behaviour runs for the object itself, not for bubbled events. */
    if (e->target == obj) {
        lv_res_t res = lv_obj_event_base(NULL, e);
        if (res != LV_RES_OK || e->deleted)
            return LV_RES_INV;
    }
    /* Index-based: a callback may add or remove registrations, even its own. */
    for (uint32_t i = 0; i < obj->event_dsc_cnt && !e->stop_processing; i++) {
        /* Copied because the callback may register another one, and realloc could then move the
           array. */
        lv_event_dsc_t d = obj->event_dsc[i];
        if (d.cb && (d.filter == LV_EVENT_ALL || d.filter == e->code)) {
            e->user_data = d.user_data;
            d.cb(e);
            /* obj may already be freed, so this comes before the loop condition reads it again. */
            if (e->deleted)
                return LV_RES_INV;
        }
    }
    if (e->stop_bubbling || !event_bubbles(e->code))
        return LV_RES_OK;
    if ((obj->flags & LV_OBJ_FLAG_EVENT_BUBBLE) && obj->parent) {
        e->current_target = obj->parent;
        /* Stopping applies to one object's remaining callbacks; the parent's callbacks start
           afresh. target keeps naming the object where the event began. */
        e->stop_processing = 0;
        return event_send_core(e);
    }
    return LV_RES_OK;
}

lv_res_t lv_event_send(lv_obj_t *obj, lv_event_code_t event_code, void *param) {
    if (!obj)
        return LV_RES_OK;
    lv_event_t e;
    memset(&e, 0, sizeof(e));
    e.target = obj;
    e.current_target = obj;
    e.code = event_code;
    e.param = param;
    /* An event sent from inside a handler links to the outer one, so _lv_event_mark_deleted
       reaches every send still running. */
    e.prev = event_head;
    event_head = &e;
    lv_res_t res = event_send_core(&e);
    /* Unlinked whatever the result, since e is on this stack frame and is gone after the return. */
    event_head = e.prev;
    return res;
}

lv_res_t lv_obj_event_base(const lv_obj_class_t *class_p, lv_event_t *e) {
    /* With NULL the search starts at the object's own class. A class handler passes its own class
       to hand the event on to its base. Classes without a handler are skipped. */
    const lv_obj_class_t *base = class_p ? class_p->base_class : e->current_target->class_p;
    while (base && !base->event_cb)
        base = base->base_class;
    if (!base)
        return LV_RES_OK;
    /* Class handlers have no registration, so a value left over from an earlier callback must not
       show through. */
    e->user_data = NULL;
    base->event_cb(base, e);
    return e->deleted ? LV_RES_INV : LV_RES_OK;
}

void _lv_event_mark_deleted(lv_obj_t *obj) {
    for (lv_event_t *e = event_head; e; e = e->prev)
        if (e->current_target == obj || e->target == obj)
            e->deleted = 1;
}

/* The returned pointer leads into the array. Adding a callback may move the array and removing one
   shifts it, so use the pointer before either happens. */
lv_event_dsc_t *lv_obj_add_event_cb(lv_obj_t *obj, lv_event_cb_t event_cb, lv_event_code_t filter,
                                    void *user_data) {
    if (!obj)
        return NULL;
    lv_event_dsc_t *d = realloc(obj->event_dsc, (obj->event_dsc_cnt + 1) * sizeof(*d));
    if (!d)
        return NULL;
    obj->event_dsc = d;
    d = &obj->event_dsc[obj->event_dsc_cnt++];
    d->cb = event_cb;
    d->filter = filter;
    d->user_data = user_data;
    return d;
}

static void remove_dsc_at(lv_obj_t *obj, uint32_t i) {
    memmove(&obj->event_dsc[i], &obj->event_dsc[i + 1],
            (obj->event_dsc_cnt - i - 1) * sizeof(lv_event_dsc_t));
    obj->event_dsc_cnt--;
}

bool lv_obj_remove_event_cb(lv_obj_t *obj, lv_event_cb_t event_cb) {
    for (uint32_t i = 0; obj && i < obj->event_dsc_cnt; i++) {
        /* NULL matches the first registration. One entry is removed per call, so a callback added
           twice needs two calls. */
        if (event_cb == NULL || obj->event_dsc[i].cb == event_cb) {
            remove_dsc_at(obj, i);
            return true;
        }
    }
    return false;
}

bool lv_obj_remove_event_cb_with_user_data(lv_obj_t *obj, lv_event_cb_t event_cb, const void *user_data) {
    for (uint32_t i = 0; obj && i < obj->event_dsc_cnt; i++) {
        if ((event_cb == NULL || obj->event_dsc[i].cb == event_cb) &&
            obj->event_dsc[i].user_data == user_data) {
            remove_dsc_at(obj, i);
            return true;
        }
    }
    return false;
}

bool lv_obj_remove_event_dsc(lv_obj_t *obj, lv_event_dsc_t *event_dsc) {
    for (uint32_t i = 0; obj && i < obj->event_dsc_cnt; i++) {
        if (&obj->event_dsc[i] == event_dsc) {
            remove_dsc_at(obj, i);
            return true;
        }
    }
    return false;
}

void *lv_obj_get_event_user_data(lv_obj_t *obj, lv_event_cb_t event_cb) {
    for (uint32_t i = 0; obj && i < obj->event_dsc_cnt; i++)
        if (obj->event_dsc[i].cb == event_cb)
            return obj->event_dsc[i].user_data;
    return NULL;
}

lv_obj_t *lv_event_get_target(lv_event_t *e) {
    return e->target;
}
lv_obj_t *lv_event_get_current_target(lv_event_t *e) {
    return e->current_target;
}
lv_event_code_t lv_event_get_code(lv_event_t *e) {
    /* The preprocess bit is masked out, so handlers can compare with the plain event codes. */
    return (lv_event_code_t)(e->code & ~LV_EVENT_PREPROCESS);
}
void *lv_event_get_param(lv_event_t *e) {
    return e->param;
}
void *lv_event_get_user_data(lv_event_t *e) {
    return e->user_data;
}
void lv_event_stop_bubbling(lv_event_t *e) {
    e->stop_bubbling = 1;
}
void lv_event_stop_processing(lv_event_t *e) {
    e->stop_processing = 1;
}
lv_indev_t *lv_event_get_indev(lv_event_t *e) {
    (void)e;
    /* Taken from the read in progress rather than from the event, so it is NULL for events sent
       outside one. */
    return lv_indev_get_act();
}

uint32_t lv_event_get_key(lv_event_t *e) {
    /* For other events param may point to something else, so it is read as a key for LV_EVENT_KEY
       alone; otherwise the answer is 0. */
    if (e->code == LV_EVENT_KEY && e->param)
        return *(const uint32_t *)e->param;
    return 0;
}

uint32_t lv_event_register_id(void) {
    static uint32_t last = _LV_EVENT_LAST;
    /* Counted up before returning, so the first id is _LV_EVENT_LAST + 1 and no built-in code is
       reused. */
    return ++last;
}

/* The vertical scrollbar of a scrollable object whose content is taller
 * than its box (always in LV_SCROLLBAR_MODE_ON). */
static void draw_scrollbars(lv_obj_t *obj, lv_draw_ctx_t *ctx) {
    if (!(obj->flags & LV_OBJ_FLAG_SCROLLABLE) || obj->scrollbar_mode == LV_SCROLLBAR_MODE_OFF ||
        !(obj->scroll_dir & LV_DIR_VER))
        return;
    lv_area_t ext;
    _lv_obj_get_children_extent(obj, &ext);
    lv_coord_t view = lv_obj_get_content_height(obj);
    /* Content counts as at least one view high, so the range below cannot be negative. */
    lv_coord_t content = (lv_coord_t)LV_MAX(ext.y2, view);
    if (content <= view && obj->scrollbar_mode != LV_SCROLLBAR_MODE_ON)
        return;
    if (obj->scrollbar_mode == LV_SCROLLBAR_MODE_ACTIVE)
        return;
    lv_coord_t w = lv_obj_get_style_width(obj, LV_PART_SCROLLBAR);
    if (w <= 0 || LV_COORD_IS_SPEC(w))
        return;
    lv_coord_t top = (lv_coord_t)(obj->coords.y1 + lv_obj_get_style_pad_top(obj, LV_PART_SCROLLBAR));
    lv_coord_t bottom = (lv_coord_t)(obj->coords.y2 - lv_obj_get_style_pad_bottom(obj, LV_PART_SCROLLBAR));
    lv_coord_t track = (lv_coord_t)(bottom - top + 1);
    if (track <= 0 || content <= 0)
        return;
    /* The thumb's share of the track is the visible share of the content: track 100, view 100 and
       content 400 give 25. Content of 2000 would give 5, which is raised to 10 so the thumb stays
       visible; a track shorter than 10 is filled. */
    lv_coord_t thumb = (lv_coord_t)LV_MAX(LV_MIN(track, (int32_t)track * view / content), LV_MIN(track, 10));
    lv_coord_t range = (lv_coord_t)(content - view);
    /* In that first case the range is 300, so scrolling by 150 puts the thumb at 75 * 150 / 300 =
       37. The clamp holds it on the track when scrolled past an end, and a range of 0 avoids the
       division. */
    lv_coord_t pos =
        range > 0 ? (lv_coord_t)((int32_t)(track - thumb) * LV_CLAMP(0, obj->scroll.y, range) / range) : 0;
    lv_coord_t x2 = (lv_coord_t)(obj->coords.x2 - lv_obj_get_style_pad_right(obj, LV_PART_SCROLLBAR));
    lv_area_t a = {(lv_coord_t)(x2 - w + 1), (lv_coord_t)(top + pos), x2,
                   (lv_coord_t)(top + pos + thumb - 1)};
    lv_draw_rect_dsc_t d;
    lv_obj_init_draw_rect_dsc(obj, LV_PART_SCROLLBAR, &d);
    lv_draw_rect(ctx, &d, &a);
}

/* The behaviour every object shares. */
static void lv_obj_event(const lv_obj_class_t *class_p, lv_event_t *e) {
    (void)class_p;
    lv_obj_t *obj = e->current_target;
    /* Widget behaviour acts on the object itself, not on bubbled events. */
    if (e->target != obj)
        return;
    switch (e->code) {
    case LV_EVENT_PRESSED:
        lv_obj_add_state(obj, LV_STATE_PRESSED);
        break;
    case LV_EVENT_RELEASED:
        lv_obj_clear_state(obj, LV_STATE_PRESSED);
        /* A checkable object toggles on RELEASED, so VALUE_CHANGED reaches callbacks before the
           device sends its click events. */
        if (lv_obj_has_flag(obj, LV_OBJ_FLAG_CHECKABLE)) {
            if (lv_obj_has_state(obj, LV_STATE_CHECKED))
                lv_obj_clear_state(obj, LV_STATE_CHECKED);
            else
                lv_obj_add_state(obj, LV_STATE_CHECKED);
            lv_event_send(obj, LV_EVENT_VALUE_CHANGED, NULL);
        }
        break;
    case LV_EVENT_PRESS_LOST:
        lv_obj_clear_state(obj, LV_STATE_PRESSED);
        break;
    case LV_EVENT_KEY: {
        uint32_t c = lv_event_get_key(e);
        /* Arrows set a fixed state instead of toggling: right or up checks, left or down unchecks.
           VALUE_CHANGED is sent even if the state was already so. */
        if (lv_obj_has_flag(obj, LV_OBJ_FLAG_CHECKABLE) && (c == LV_KEY_RIGHT || c == LV_KEY_UP)) {
            lv_obj_add_state(obj, LV_STATE_CHECKED);
            lv_event_send(obj, LV_EVENT_VALUE_CHANGED, NULL);
        } else if (lv_obj_has_flag(obj, LV_OBJ_FLAG_CHECKABLE) && (c == LV_KEY_LEFT || c == LV_KEY_DOWN)) {
            lv_obj_clear_state(obj, LV_STATE_CHECKED);
            lv_event_send(obj, LV_EVENT_VALUE_CHANGED, NULL);
        } else if (lv_obj_has_flag(obj, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_WITH_ARROW) &&
                   !lv_obj_is_editable(obj)) {
            /* The step is a quarter of the current size, 50 for a height of 200, so layout must be
               up to date. Up and left use positive amounts because they move the content down and
               right. */
            lv_obj_update_layout(obj);
            lv_coord_t sh = (lv_coord_t)(lv_obj_get_height(obj) / 4);
            lv_coord_t sw = (lv_coord_t)(lv_obj_get_width(obj) / 4);
            if (c == LV_KEY_UP)
                lv_obj_scroll_by_bounded(obj, 0, sh, LV_ANIM_ON);
            else if (c == LV_KEY_DOWN)
                lv_obj_scroll_by_bounded(obj, 0, (lv_coord_t)-sh, LV_ANIM_ON);
            else if (c == LV_KEY_LEFT)
                lv_obj_scroll_by_bounded(obj, sw, 0, LV_ANIM_ON);
            else if (c == LV_KEY_RIGHT)
                lv_obj_scroll_by_bounded(obj, (lv_coord_t)-sw, 0, LV_ANIM_ON);
        }
        break;
    }
    case LV_EVENT_FOCUSED: {
        if (lv_obj_has_flag(obj, LV_OBJ_FLAG_SCROLL_ON_FOCUS))
            lv_obj_scroll_to_view_recursive(obj, LV_ANIM_ON);
        lv_indev_t *indev = lv_indev_get_act();
        lv_indev_type_t t = indev ? lv_indev_get_type(indev) : LV_INDEV_TYPE_NONE;
        lv_obj_add_state(obj, LV_STATE_FOCUSED);
        lv_obj_clear_state(obj, LV_STATE_EDITED);
        /* FOCUS_KEY is set just for focus gained through keys, so it can be styled apart. Focus
           set by program code has no device and clears it. */
        if (t == LV_INDEV_TYPE_KEYPAD || t == LV_INDEV_TYPE_ENCODER)
            lv_obj_add_state(obj, LV_STATE_FOCUS_KEY);
        else
            lv_obj_clear_state(obj, LV_STATE_FOCUS_KEY);
        break;
    }
    case LV_EVENT_DEFOCUSED:
        lv_obj_clear_state(obj, LV_STATE_FOCUSED | LV_STATE_FOCUS_KEY | LV_STATE_EDITED);
        break;
    case LV_EVENT_DRAW_MAIN: {
        lv_draw_ctx_t *ctx = lv_event_get_param(e);
        lv_draw_rect_dsc_t d;
        lv_obj_init_draw_rect_dsc(obj, LV_PART_MAIN, &d);
        lv_draw_rect(ctx, &d, &obj->coords);
        break;
    }
    case LV_EVENT_DRAW_POST:
        draw_scrollbars(obj, lv_event_get_param(e));
        break;
    default:
        break;
    }
}

static lv_obj_tree_walk_res_t walk(lv_obj_t *obj, lv_obj_tree_walk_cb_t cb, void *user_data) {
    /* The parent is visited before its children. Skipping the children still returns NEXT, so
       siblings go on, while END travels up through all levels. */
    lv_obj_tree_walk_res_t r = cb(obj, user_data);
    if (r == LV_OBJ_TREE_WALK_END)
        return r;
    if (r != LV_OBJ_TREE_WALK_SKIP_CHILDREN)
        for (uint32_t i = 0; i < obj->child_cnt; i++)
            if (walk(obj->children[i], cb, user_data) == LV_OBJ_TREE_WALK_END)
                return LV_OBJ_TREE_WALK_END;
    return LV_OBJ_TREE_WALK_NEXT;
}

void lv_obj_tree_walk(lv_obj_t *start_obj, lv_obj_tree_walk_cb_t cb, void *user_data) {
    if (!cb)
        return;
    if (start_obj) {
        walk(start_obj, cb, user_data);
        return;
    }
    /* Without a start object the screens of all displays are walked, and END stops the displays
       still to come as well. */
    for (lv_disp_t *d = lv_disp_get_next(NULL); d; d = lv_disp_get_next(d))
        for (uint32_t i = 0; i < d->screen_cnt; i++)
            if (walk(d->screens[i], cb, user_data) == LV_OBJ_TREE_WALK_END)
                return;
}

static void fade_exec(void *obj, int32_t v) {
    lv_obj_set_style_opa(obj, (lv_opa_t)v, 0);
}

/* The opacity is written as a local style at each step. The object is the animation's variable, so
   deleting it ends the fade. */
static void fade(lv_obj_t *obj, int32_t from, int32_t to, uint32_t time, uint32_t delay) {
    lv_anim_t a;
    lv_anim_init(&a);
    lv_anim_set_var(&a, obj);
    lv_anim_set_values(&a, from, to);
    lv_anim_set_exec_cb(&a, fade_exec);
    lv_anim_set_time(&a, time);
    lv_anim_set_delay(&a, delay);
    lv_anim_start(&a);
}

void lv_obj_fade_in(lv_obj_t *obj, uint32_t time, uint32_t delay) {
    fade(obj, LV_OPA_TRANSP, LV_OPA_COVER, time, delay);
}

/* The object is left transparent but stays in the tree; removing it is up to the caller, for
   example with lv_obj_del_delayed. */
void lv_obj_fade_out(lv_obj_t *obj, uint32_t time, uint32_t delay) {
    fade(obj, LV_OPA_COVER, LV_OPA_TRANSP, time, delay);
}
