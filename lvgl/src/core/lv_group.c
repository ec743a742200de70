/* Groups: the objects a keypad moves the focus through. */
#include "lv_private.h"

#include <stdlib.h>

/* Keeps an array of member objects for a group, plus obj_focus, a pointer to the array slot that
   has the focus. Moves by key, by object or by removal go through one routine, which sends
   DEFOCUSED to the old object and then FOCUSED to the new one. Because obj_focus points into the
   array, code that reallocates or shifts the array has to set it again from an index. Members
   point back through group_p, so an object belongs to at most one group at a time. */
static lv_group_t *group_def;

static void focus_core(lv_group_t *g, lv_obj_t **target);
static bool focusable(const lv_obj_t *obj);

lv_group_t *lv_group_create(void) {
    lv_group_t *g = calloc(1, sizeof(*g));
    /* calloc leaves the group empty, unfrozen and without callbacks; wrapping is the one setting
       that starts switched on. */
    if (g)
        g->wrap = 1;
    return g;
}

/* Members are detached, not deleted. DEFOCUSED goes out first, while the group and its group_p
   links still hold, so handlers can still query it. Devices and the default pointer let go of the
   group before its memory is freed. */
void lv_group_del(lv_group_t *group) {
    if (!group)
        return;
    lv_obj_t *f = lv_group_get_focused(group);
    if (f)
        lv_event_send(f, LV_EVENT_DEFOCUSED, lv_indev_get_act());
    for (uint32_t i = 0; i < group->obj_cnt; i++)
        group->objs[i]->group_p = NULL;
    for (lv_indev_t *i = lv_indev_get_next(NULL); i; i = lv_indev_get_next(i))
        if (i->group == group)
            i->group = NULL;
    if (group_def == group)
        group_def = NULL;
    free(group->objs);
    free(group);
}

void lv_group_set_default(lv_group_t *group) {
    group_def = group;
}
lv_group_t *lv_group_get_default(void) {
    return group_def;
}

void lv_group_add_obj(lv_group_t *group, lv_obj_t *obj) {
    if (!group || !obj)
        return;
    if (obj->group_p == group)
        return;
    /* Leaving the former group first keeps obj out of two arrays at once, since group_p can name
       just one. */
    if (obj->group_p)
        lv_group_remove_obj(obj);
    lv_obj_t **o = realloc(group->objs, (group->obj_cnt + 1) * sizeof(*o));
    if (!o)
        return;
    /* realloc may have moved the array, so the focused slot is kept as a number and made a pointer
       again once objs is replaced. */
    size_t focus_idx = group->obj_focus ? (size_t)(group->obj_focus - group->objs) : 0;
    group->objs = o;
    group->objs[group->obj_cnt++] = obj;
    obj->group_p = group;
    if (group->obj_focus)
        group->obj_focus = &group->objs[focus_idx];
    /* The first object takes the focus. */
    if (group->obj_cnt == 1)
        focus_core(group, &group->objs[0]);
}

void lv_group_swap_obj(lv_obj_t *obj1, lv_obj_t *obj2) {
    lv_group_t *g = obj1->group_p;
    if (!g || g != obj2->group_p)
        return;
    for (uint32_t i = 0; i < g->obj_cnt; i++) {
        /* The else matters: a slot just changed from obj1 to obj2 would otherwise match the second
           test and be changed back. */
        if (g->objs[i] == obj1)
            g->objs[i] = obj2;
        else if (g->objs[i] == obj2)
            g->objs[i] = obj1;
    }
}

/* The focus moves on before the slot is closed, so the usual events go out while the array is
   still whole. */
void lv_group_remove_obj(lv_obj_t *obj) {
    lv_group_t *g = obj ? obj->group_p : NULL;
    if (!g)
        return;
    uint32_t idx = 0;
    while (idx < g->obj_cnt && g->objs[idx] != obj)
        idx++;
    if (idx == g->obj_cnt)
        return;
    bool was_focused = g->obj_focus && *g->obj_focus == obj;
    size_t focus_idx = g->obj_focus ? (size_t)(g->obj_focus - g->objs) : 0;
    if (was_focused) {
        /* Stepping does nothing in a frozen group, so the freeze ends when the focused object
           leaves. */
        g->frozen = 0;
        if (g->obj_cnt > 1) {
            if (g->refocus_policy == LV_GROUP_REFOCUS_POLICY_NEXT)
                lv_group_focus_next(g);
            else
                lv_group_focus_prev(g);
            /* The step may have found no other visible object, so both the focused slot and
               whether obj still holds it are read again. */
            focus_idx = g->obj_focus ? (size_t)(g->obj_focus - g->objs) : 0;
            was_focused = g->obj_focus && *g->obj_focus == obj;
        }
    }
    /* No other member could take the focus, so obj is told it lost it and the group is left with
       none. */
    if (was_focused) {
        lv_event_send(obj, LV_EVENT_DEFOCUSED, lv_indev_get_act());
        g->obj_focus = NULL;
    }
    memmove(&g->objs[idx], &g->objs[idx + 1], (g->obj_cnt - idx - 1) * sizeof(lv_obj_t *));
    g->obj_cnt--;
    obj->group_p = NULL;
    if (g->obj_focus) {
        /* Slots behind the gap moved down by one: with obj at 1 and the focus at 3, the focused
           object is now at 2. */
        if (focus_idx > idx)
            focus_idx--;
        g->obj_focus = &g->objs[focus_idx];
    }
}

void lv_group_remove_all_objs(lv_group_t *group) {
    if (!group)
        return;
    lv_obj_t *f = lv_group_get_focused(group);
    if (f)
        lv_event_send(f, LV_EVENT_DEFOCUSED, lv_indev_get_act());
    for (uint32_t i = 0; i < group->obj_cnt; i++)
        group->objs[i]->group_p = NULL;
    /* The array's memory stays with the group for the next lv_group_add_obj, or until lv_group_del
       frees it. */
    group->obj_cnt = 0;
    group->obj_focus = NULL;
}

/* Unlike a step, a direct request does not test whether obj is hidden. Editing ends even when obj
   already has the focus and no events follow. */
void lv_group_focus_obj(lv_obj_t *obj) {
    lv_group_t *g = obj ? obj->group_p : NULL;
    if (!g || g->frozen)
        return;
    lv_group_set_editing(g, false);
    for (uint32_t i = 0; i < g->obj_cnt; i++) {
        if (g->objs[i] == obj) {
            focus_core(g, &g->objs[i]);
            return;
        }
    }
}

static bool focusable(const lv_obj_t *obj) {
    /* A hidden ancestor hides the object too, so the whole parent chain is checked. */
    for (const lv_obj_t *o = obj; o; o = o->parent)
        if (o->flags & LV_OBJ_FLAG_HIDDEN)
            return false;
    return true;
}

/* Steps from the focused object, skipping hidden ones, wrapping when the
 * group allows it. */
static void focus_step(lv_group_t *g, int dir) {
    if (g->frozen || g->obj_cnt == 0)
        return;
    int32_t n = (int32_t)g->obj_cnt;
    /* Without a focus the start lies just outside the array, so the first step lands on slot 0
       going forward or n - 1 going back. */
    int32_t start = g->obj_focus ? (int32_t)(g->obj_focus - g->objs) : (dir > 0 ? -1 : n);
    int32_t idx = start;
    /* With three objects and the focus on 2, a forward step gives 3, which wraps to 0, then 1,
       then 2. Limiting the loop to n steps ends it when everything is hidden. */
    for (int32_t k = 0; k < n; k++) {
        idx += dir;
        if (idx >= n || idx < 0) {
            if (!g->wrap) {
                /* edge_cb gets true past the end and false before the start; the focus stays where
                   it was. */
                if (g->edge_cb)
                    g->edge_cb(g, dir > 0);
                return;
            }
            idx = dir > 0 ? 0 : n - 1;
        }
        if (focusable(g->objs[idx])) {
            /* Back at the start after a full circle: there is no other visible object to move to. */
            if (g->obj_focus && idx == start)
                return;
            focus_core(g, &g->objs[idx]);
            return;
        }
    }
}

void lv_group_focus_next(lv_group_t *group) {
    if (group)
        focus_step(group, 1);
}

void lv_group_focus_prev(lv_group_t *group) {
    if (group)
        focus_step(group, -1);
}

static void focus_core(lv_group_t *g, lv_obj_t **target) {
    if (g->obj_focus == target)
        return;
    lv_obj_t *old = g->obj_focus ? *g->obj_focus : NULL;
    lv_obj_t *next = *target;
    if (old) {
        /* Cleared before the event, so handlers see no focused object and no old slot pointer
           survives a change to the array. */
        g->obj_focus = NULL;
        lv_event_send(old, LV_EVENT_DEFOCUSED, lv_indev_get_act());
    }
    /* The list may have changed during the defocus event. */
    for (uint32_t i = 0; i < g->obj_cnt; i++) {
        /* next is compared by address and not read, so it may have been deleted by the handler. If
           it is gone, the group stays without a focus. */
        if (g->objs[i] == next) {
            g->obj_focus = &g->objs[i];
            lv_event_send(next, LV_EVENT_FOCUSED, lv_indev_get_act());
            if (g->focus_cb)
                g->focus_cb(g);
            return;
        }
    }
}

void lv_group_focus_freeze(lv_group_t *group, bool en) {
    group->frozen = en;
}

lv_res_t lv_group_send_data(lv_group_t *group, uint32_t c) {
    lv_obj_t *f = lv_group_get_focused(group);
    if (!f)
        return LV_RES_OK;
    /* Handlers get a pointer to this call's own c, so they must read the key before they return. */
    return lv_event_send(f, LV_EVENT_KEY, &c);
}

void lv_group_set_focus_cb(lv_group_t *group, lv_group_focus_cb_t focus_cb) {
    group->focus_cb = focus_cb;
}
void lv_group_set_edge_cb(lv_group_t *group, lv_group_edge_cb_t edge_cb) {
    group->edge_cb = edge_cb;
}
void lv_group_set_refocus_policy(lv_group_t *group, lv_group_refocus_policy_t policy) {
    group->refocus_policy = policy;
}
void lv_group_set_editing(lv_group_t *group, bool edit) {
    group->editing = edit;
}
void lv_group_set_wrap(lv_group_t *group, bool en) {
    group->wrap = en;
}
lv_obj_t *lv_group_get_focused(const lv_group_t *group) {
    return group && group->obj_focus ? *group->obj_focus : NULL;
}
bool lv_group_get_editing(const lv_group_t *group) {
    return group && group->editing;
}
bool lv_group_get_wrap(lv_group_t *group) {
    return group && group->wrap;
}
uint32_t lv_group_get_obj_count(lv_group_t *group) {
    return group ? group->obj_cnt : 0;
}
