/* Input devices: keypads send keys to a group's focused object; pointers and
 * buttons press the object under a point. */
#include "lv_private.h"

#include <stdlib.h>

/* Polls registered input devices from timers and turns the states they report into object events.
   A read fills an lv_indev_data_t through the driver; keypads then act on their group's focused
   object, pointers and buttons on the object found under the point. Both paths compare the new
   state with the one kept in proc to tell a press, a hold and a release apart. indev_act and
   indev_obj_act describe the read in progress and are cleared when it ends. Handlers may delete
   the object or reset the device, so click sequences stop as soon as send returns false. */
static lv_indev_t *indev_head;
static lv_indev_t *indev_act;
static lv_obj_t *indev_obj_act;

static void keypad_proc(lv_indev_t *i, const lv_indev_data_t *data);
static void pointer_proc(lv_indev_t *i, const lv_indev_data_t *data);

/* Call this before filling in the driver, since it wipes the whole struct. A device whose type
   stays LV_INDEV_TYPE_NONE is still read but sends no input events. */
void lv_indev_drv_init(lv_indev_drv_t *driver) {
    memset(driver, 0, sizeof(*driver));
    driver->type = LV_INDEV_TYPE_NONE;
    driver->scroll_limit = LV_INDEV_DEF_SCROLL_LIMIT;
    driver->long_press_time = LV_INDEV_DEF_LONG_PRESS_TIME;
    driver->long_press_repeat_time = LV_INDEV_DEF_LONG_PRESS_REP_TIME;
}

/* Gives NULL without a read_cb, without a display or when memory runs out. A driver that names no
   display gets the default one, written into the driver itself. */
lv_indev_t *lv_indev_drv_register(lv_indev_drv_t *driver) {
    if (!driver || !driver->read_cb)
        return NULL;
    if (!driver->disp)
        driver->disp = lv_disp_get_default();
    if (!driver->disp)
        return NULL;
    lv_indev_t *i = calloc(1, sizeof(*i));
    if (!i)
        return NULL;
    /* The pointer is kept, not a copy, so the driver must live as long as the device. It also
       stores the device's timer, so two devices cannot share one driver. */
    i->driver = driver;
    i->proc.state = LV_INDEV_STATE_RELEASED;
    driver->read_timer = lv_timer_create(lv_indev_read_timer_cb, LV_INDEV_DEF_READ_PERIOD, i);
    /* Following the links themselves treats an empty list and a tail alike, and keeps devices in
       order of registration. */
    lv_indev_t **pp = &indev_head;
    while (*pp)
        pp = &(*pp)->next;
    *pp = i;
    return i;
}

/* The running timer is handed to the new driver because lv_indev_delete and
   lv_indev_get_read_timer look for it there. The driver is looked up at each read, so the next one
   uses the new read_cb. */
void lv_indev_drv_update(lv_indev_t *indev, lv_indev_drv_t *new_drv) {
    lv_timer_t *t = indev->driver->read_timer;
    indev->driver = new_drv;
    new_drv->read_timer = t;
}

/* The device is looked for in the list first, so a pointer that is not registered changes nothing.
   The timer is deleted before the memory is freed because its user data is the device. */
void lv_indev_delete(lv_indev_t *indev) {
    for (lv_indev_t **pp = &indev_head; *pp; pp = &(*pp)->next) {
        if (*pp == indev) {
            *pp = indev->next;
            lv_timer_del(indev->driver->read_timer);
            indev->driver->read_timer = NULL;
            if (indev_act == indev)
                indev_act = NULL;
            free(indev);
            return;
        }
    }
}

void _lv_indev_core_reset(void) {
    /* Deleting a device unlinks it, so the head moves on until the list is empty. */
    while (indev_head)
        lv_indev_delete(indev_head);
    indev_act = NULL;
    indev_obj_act = NULL;
}

/* obj_del_core calls this before the object is freed. Clearing act_obj keeps later reads from
   sending to it, and reset_query makes a send in progress return false. */
void _lv_indev_obj_deleted(lv_obj_t *obj) {
    for (lv_indev_t *i = indev_head; i; i = i->next) {
        if (i->proc.act_obj == obj) {
            i->proc.act_obj = NULL;
            i->proc.reset_query = 1;
        }
    }
    if (indev_obj_act == obj)
        indev_obj_act = NULL;
}

lv_indev_t *lv_indev_get_next(lv_indev_t *indev) {
    return indev ? indev->next : indev_head;
}
lv_indev_t *lv_indev_get_act(void) {
    return indev_act;
}
lv_indev_t *_lv_indev_act(void) {
    return indev_act;
}
lv_indev_type_t lv_indev_get_type(const lv_indev_t *indev) {
    return indev ? indev->driver->type : LV_INDEV_TYPE_NONE;
}
lv_obj_t *lv_indev_get_obj_act(void) {
    return indev_obj_act;
}
void lv_indev_enable(lv_indev_t *indev, bool en) {
    indev->proc.disabled = !en;
}
void lv_indev_set_group(lv_indev_t *indev, lv_group_t *group) {
    indev->group = group;
}
void lv_indev_set_button_points(lv_indev_t *indev, const lv_point_t points[]) {
    /* The table is kept by pointer and indexed by button id, so it must stay alive and hold an
       entry for each id the driver can report. */
    indev->btn_points = points;
}
void lv_indev_get_point(const lv_indev_t *indev, lv_point_t *point) {
    *point = indev->proc.act_point;
}
uint32_t lv_indev_get_key(const lv_indev_t *indev) {
    return indev->proc.last_key;
}
void lv_indev_wait_release(lv_indev_t *indev) {
    /* Reads then send nothing until one reports a release. That read is swallowed as well, so the
       press ends without RELEASED or a click. */
    indev->proc.wait_until_release = 1;
}
lv_timer_t *lv_indev_get_read_timer(lv_disp_t *indev) {
    /* The argument is cast straight back, so callers must pass an lv_indev_t pointer despite the
       parameter's type. */
    return ((lv_indev_t *)indev)->driver->read_timer;
}

void lv_indev_reset(lv_indev_t *indev, lv_obj_t *obj) {
    /* A NULL indev walks the whole list, while a given one ends the loop after a single pass. A
       NULL obj matches whatever the device is pressing. */
    for (lv_indev_t *i = indev ? indev : indev_head; i; i = indev ? NULL : i->next) {
        if (obj == NULL || i->proc.act_obj == obj) {
            i->proc.reset_query = 1;
            i->proc.act_obj = NULL;
        }
    }
}

/* The hold is timed from now on, so a long press needs the full long_press_time again. */
void lv_indev_reset_long_press(lv_indev_t *indev) {
    indev->proc.long_pr_sent = 0;
    indev->proc.pr_timestamp = lv_tick_get();
    indev->proc.longpr_rep_timestamp = lv_tick_get();
}

void lv_indev_read_timer_cb(lv_timer_t *timer) {
    lv_indev_t *i = timer->user_data;
    if (i->proc.disabled)
        return;
    lv_indev_data_t data;
    memset(&data, 0, sizeof(data));
    /* What the driver leaves unwritten reads as the last key or button,
     * released. */
    data.key = i->proc.last_key;
    data.btn_id = i->proc.last_btn;
    data.point = i->proc.act_point;
    /* Set around the whole read so that handlers can ask which device caused their event;
       lv_obj_event uses it to tell focus by key from focus by pointer. */
    indev_act = i;
    i->driver->read_cb(i->driver, &data);
    if (data.state == LV_INDEV_STATE_PRESSED)
        lv_disp_trig_activity(i->driver->disp);
    if (i->driver->type == LV_INDEV_TYPE_KEYPAD)
        keypad_proc(i, &data);
    else if (i->driver->type == LV_INDEV_TYPE_POINTER || i->driver->type == LV_INDEV_TYPE_BUTTON)
        pointer_proc(i, &data);
    /* Between reads there is no acting device, so a focus change made by program code sees NULL. */
    indev_act = NULL;
    indev_obj_act = NULL;
}

/* Sends an event to the object; false when the object or the device state
 * went away meanwhile. */
static bool send(lv_indev_t *i, lv_obj_t *obj, lv_event_code_t code, void *param) {
    lv_res_t res = lv_event_send(obj, code, param);
    /* reset_query is cleared as it is reported, so one reset stops one sequence. */
    if (res != LV_RES_OK || i->proc.reset_query) {
        i->proc.reset_query = 0;
        return false;
    }
    return true;
}

static void keypad_proc(lv_indev_t *i, const lv_indev_data_t *data) {
    _lv_indev_proc_t *p = &i->proc;
    lv_group_t *g = i->group;
    uint32_t prev_key = p->last_key;
    lv_indev_state_t prev_state = p->state;
    /* Stored before any event goes out, so lv_indev_get_key gives the current key inside handlers.
       Key and state are tracked even when the device has no group. */
    p->last_key = data->key;
    p->state = data->state;
    if (p->wait_until_release) {
        if (data->state == LV_INDEV_STATE_RELEASED)
            p->wait_until_release = 0;
        return;
    }
    if (!g)
        return;
    lv_obj_t *focused = lv_group_get_focused(g);
    indev_obj_act = focused;
    uint32_t key = data->key;

    /* A changed key while pressed counts as the old key's release. */
    if (prev_state == LV_INDEV_STATE_PRESSED && data->state == LV_INDEV_STATE_PRESSED && prev_key != key) {
        /* ENTER followed by another key without a release in between ends in RELEASED alone; no
           click is sent. */
        if (prev_key == LV_KEY_ENTER && focused) {
            send(i, focused, LV_EVENT_RELEASED, NULL);
        }
        /* Treating the old key as released lets the new one start as a fresh press within this
           same read. */
        prev_state = LV_INDEV_STATE_RELEASED;
    }

    if (prev_state == LV_INDEV_STATE_RELEASED && data->state == LV_INDEV_STATE_PRESSED) {
        p->pr_timestamp = lv_tick_get();
        p->long_pr_sent = 0;
        /* NEXT and PREV move the focus and are not passed on as key events, so they also work when
           nothing has the focus yet. */
        if (key == LV_KEY_NEXT) {
            lv_group_focus_next(g);
        } else if (key == LV_KEY_PREV) {
            lv_group_focus_prev(g);
        } else if (focused) {
            /* ENTER acts like a pointer press and gets the pressed and clicked events; other keys
               arrive as LV_EVENT_KEY. */
            if (key == LV_KEY_ENTER) {
                send(i, focused, LV_EVENT_PRESSED, NULL);
            } else {
                lv_group_send_data(g, key);
            }
        }
    } else if (data->state == LV_INDEV_STATE_PRESSED && prev_state == LV_INDEV_STATE_PRESSED) {
        if (key == LV_KEY_ENTER && focused && !send(i, focused, LV_EVENT_PRESSING, NULL))
            return;
        /* The comparison is strict. With reads every 30 ms, a long_press_time of 400 and a repeat
           time of 100, the long press comes at 420 ms and repeats follow at 540 and 660. For keys
           other than ENTER the first threshold sends nothing and just starts the repeats. */
        if (!p->long_pr_sent && lv_tick_elaps(p->pr_timestamp) > i->driver->long_press_time) {
            p->long_pr_sent = 1;
            p->longpr_rep_timestamp = lv_tick_get();
            if (key == LV_KEY_ENTER && focused)
                send(i, focused, LV_EVENT_LONG_PRESSED, NULL);
        } else if (p->long_pr_sent &&
                   lv_tick_elaps(p->longpr_rep_timestamp) > i->driver->long_press_repeat_time) {
            p->longpr_rep_timestamp = lv_tick_get();
            if (key == LV_KEY_ENTER) {
                if (focused)
                    send(i, focused, LV_EVENT_LONG_PRESSED_REPEAT, NULL);
            } else if (key == LV_KEY_NEXT) {
                lv_group_focus_next(g);
            } else if (key == LV_KEY_PREV) {
                lv_group_focus_prev(g);
            } else if (focused) {
                lv_group_send_data(g, key);
            }
        }
    } else if (data->state == LV_INDEV_STATE_RELEASED && prev_state == LV_INDEV_STATE_PRESSED) {
        if (key == LV_KEY_ENTER && focused) {
            /* The order is RELEASED, SHORT_CLICKED unless the hold was long, then CLICKED. A
               handler that deletes the object ends the chain, since the next event would use freed
               memory. */
            if (!send(i, focused, LV_EVENT_RELEASED, NULL))
                return;
            if (!p->long_pr_sent && !send(i, focused, LV_EVENT_SHORT_CLICKED, NULL))
                return;
            send(i, focused, LV_EVENT_CLICKED, NULL);
        }
        p->pr_timestamp = 0;
        p->long_pr_sent = 0;
    }
}

/* The object's own box is tested last, after its ancestors. With a parent spanning x 0 to 99 and a
   child spanning 80 to 120, a point at 110 is on the child but is refused unless the parent has
   LV_OBJ_FLAG_OVERFLOW_VISIBLE. */
static bool obj_takes_point(lv_obj_t *obj, lv_point_t *point) {
    for (lv_obj_t *o = obj; o; o = o->parent) {
        if (o->flags & LV_OBJ_FLAG_HIDDEN)
            return false;
        /* Outside a clipping ancestor nothing can be hit. */
        if (o != obj && !(o->flags & LV_OBJ_FLAG_OVERFLOW_VISIBLE) &&
            !_lv_area_is_point_on(&o->coords, point, 0))
            return false;
    }
    return _lv_area_is_point_on(&obj->coords, point, 0);
}

lv_obj_t *lv_indev_search_obj(lv_obj_t *obj, lv_point_t *point) {
    if (!obj || (obj->flags & LV_OBJ_FLAG_HIDDEN))
        return NULL;
    bool on = obj_takes_point(obj, point);
    /* With visible overflow, children may lie outside this box, so the search goes on even though
       the point missed the object itself. */
    if (!on && !(obj->flags & LV_OBJ_FLAG_OVERFLOW_VISIBLE))
        return NULL;
    /* Later children are in the foreground, so going backwards finds the topmost one first. */
    for (int32_t k = (int32_t)obj->child_cnt - 1; k >= 0; k--) {
        lv_obj_t *found = lv_indev_search_obj(obj->children[k], point);
        if (found)
            return found;
    }
    /* An object that is not clickable lets the point through: NULL sends the caller on to the
       sibling below or to the parent. */
    if (on && (obj->flags & LV_OBJ_FLAG_CLICKABLE))
        return obj;
    return NULL;
}

static void pointer_proc(lv_indev_t *i, const lv_indev_data_t *data) {
    _lv_indev_proc_t *p = &i->proc;
    lv_point_t pt = data->point;
    if (i->driver->type == LV_INDEV_TYPE_BUTTON) {
        if (!i->btn_points)
            return;
        /* Kept so that a driver which leaves btn_id unwritten on release still refers to the same
           button. */
        p->last_btn = data->btn_id;
        pt = i->btn_points[data->btn_id];
    }
    lv_indev_state_t prev_state = p->state;
    p->state = data->state;
    p->act_point = pt;
    if (p->wait_until_release) {
        if (data->state == LV_INDEV_STATE_RELEASED) {
            /* Dropping the object along with the wait means this release cannot turn into a click. */
            p->wait_until_release = 0;
            p->act_obj = NULL;
        }
        return;
    }
    lv_disp_t *d = i->driver->disp;
    if (data->state == LV_INDEV_STATE_PRESSED) {
        /* Searched on a new press, and again on each read while held with no object, so a pointer
           that slides onto an object starts pressing it there. */
        if (prev_state == LV_INDEV_STATE_RELEASED || p->act_obj == NULL) {
            /* The search compares coordinates, so pending layout has to be worked out first. */
            if (d)
                _lv_disp_update_layout(d);
            lv_obj_t *found = NULL;
            if (d) {
                /* Layers are tried from the top down: sys_layer, top_layer, then the active
                   screen. A missing one is NULL, which the search answers with NULL. */
                found = lv_indev_search_obj(d->sys_layer, &pt);
                if (!found)
                    found = lv_indev_search_obj(d->top_layer, &pt);
                if (!found)
                    found = lv_indev_search_obj(d->act_scr, &pt);
            }
            /* A new press is recorded even over empty ground. A held pointer that still finds
               nothing falls through and returns below, where act_obj is NULL. */
            if (prev_state == LV_INDEV_STATE_RELEASED || found) {
                p->act_obj = found;
                p->pr_timestamp = lv_tick_get();
                p->long_pr_sent = 0;
                if (!found)
                    return;
                indev_obj_act = found;
                if (!send(i, found, LV_EVENT_PRESSED, NULL))
                    return;
                /* Focus follows PRESSED and is given only if that handler left the object and the
                   device state alone. */
                if (lv_obj_has_flag(found, LV_OBJ_FLAG_CLICK_FOCUSABLE) && found->group_p)
                    lv_group_focus_obj(found);
                return;
            }
        }
        /* While held, the object found at the press stays the target; the point is not searched
           again. */
        lv_obj_t *obj = p->act_obj;
        if (!obj)
            return;
        indev_obj_act = obj;
        if (!send(i, obj, LV_EVENT_PRESSING, NULL))
            return;
        if (!p->long_pr_sent && lv_tick_elaps(p->pr_timestamp) > i->driver->long_press_time) {
            p->long_pr_sent = 1;
            p->longpr_rep_timestamp = lv_tick_get();
            send(i, obj, LV_EVENT_LONG_PRESSED, NULL);
        } else if (p->long_pr_sent &&
                   lv_tick_elaps(p->longpr_rep_timestamp) > i->driver->long_press_repeat_time) {
            p->longpr_rep_timestamp = lv_tick_get();
            send(i, obj, LV_EVENT_LONG_PRESSED_REPEAT, NULL);
        }
    } else if (prev_state == LV_INDEV_STATE_PRESSED) {
        lv_obj_t *obj = p->act_obj;
        /* Cleared before the events, so the device is already idle for handlers. If one deletes
           the object, send still notices through the result of lv_event_send. */
        p->act_obj = NULL;
        if (!obj)
            return;
        indev_obj_act = obj;
        /* Copied because the flag is reset before the events, while the choice of SHORT_CLICKED
           comes after RELEASED. */
        bool long_sent = p->long_pr_sent;
        p->long_pr_sent = 0;
        if (!send(i, obj, LV_EVENT_RELEASED, NULL))
            return;
        if (!long_sent && !send(i, obj, LV_EVENT_SHORT_CLICKED, NULL))
            return;
        send(i, obj, LV_EVENT_CLICKED, NULL);
    }
}
