/* The tick, the timer list and asynchronous calls. */
#include "lv_timer.h"

#include <stdatomic.h>
#include <stdlib.h>

typedef struct {
    lv_async_cb_t cb;
    void *user_data;
} async_info_t;

static void async_timer_cb(lv_timer_t *t);

/* Written by the platform's timer thread, read by the main thread. */
static _Atomic uint32_t sys_time;
static lv_timer_t *timer_head;
static bool timers_enabled = true;
static bool list_changed;
static lv_timer_t *timer_running;
static bool running_deleted;
static uint8_t idle_last;
static uint32_t handler_pass;

void lv_tick_inc(uint32_t tick_period) {
    atomic_fetch_add_explicit(&sys_time, tick_period, memory_order_relaxed);
}

uint32_t lv_tick_get(void) {
    return atomic_load_explicit(&sys_time, memory_order_relaxed);
}

uint32_t lv_tick_elaps(uint32_t prev_tick) {
    return lv_tick_get() - prev_tick;
}

void _lv_timer_core_reset(void) {
    while (timer_head)
        lv_timer_del(timer_head);
    timers_enabled = true;
}

lv_timer_t *lv_timer_create_basic(void) {
    return lv_timer_create(NULL, 500, NULL);
}

lv_timer_t *lv_timer_create(lv_timer_cb_t timer_xcb, uint32_t period, void *user_data) {
    lv_timer_t *t = calloc(1, sizeof(*t));
    if (!t)
        return NULL;
    t->period = period;
    t->timer_cb = timer_xcb;
    t->user_data = user_data;
    t->repeat_count = -1;
    t->last_run = lv_tick_get();
    t->_born_pass = handler_pass;
    t->_ran_pass = handler_pass - 1;
    /* The newest timer runs first, as in LVGL: an input device, registered
     * after its display, is read before that display refreshes, so a key
     * shows in the same pass instead of one refresh period later. */
    t->next = timer_head;
    timer_head = t;
    list_changed = true;
    return t;
}

void lv_timer_del(lv_timer_t *timer) {
    if (!timer)
        return;
    for (lv_timer_t **pp = &timer_head; *pp; pp = &(*pp)->next) {
        if (*pp == timer) {
            *pp = timer->next;
            list_changed = true;
            if (timer == timer_running)
                running_deleted = true;
            if (timer->timer_cb == async_timer_cb)
                free(timer->user_data);
            free(timer);
            return;
        }
    }
}

void lv_timer_pause(lv_timer_t *timer) {
    timer->paused = 1;
}
void lv_timer_resume(lv_timer_t *timer) {
    timer->paused = 0;
}
void lv_timer_set_cb(lv_timer_t *timer, lv_timer_cb_t timer_cb) {
    timer->timer_cb = timer_cb;
}
void lv_timer_set_period(lv_timer_t *timer, uint32_t period) {
    timer->period = period;
}
void lv_timer_ready(lv_timer_t *timer) {
    timer->last_run = lv_tick_get() - timer->period - 1;
}
void lv_timer_set_repeat_count(lv_timer_t *timer, int32_t repeat_count) {
    timer->repeat_count = repeat_count;
}
void lv_timer_reset(lv_timer_t *timer) {
    timer->last_run = lv_tick_get();
}
void lv_timer_enable(bool en) {
    timers_enabled = en;
}
uint8_t lv_timer_get_idle(void) {
    return idle_last;
}
lv_timer_t *lv_timer_get_next(lv_timer_t *timer) {
    return timer ? timer->next : timer_head;
}

/* Runs the timer when it is due; true if it ran. */
static bool timer_exec(lv_timer_t *t) {
    if (t->paused)
        return false;
    uint32_t elapsed = lv_tick_elaps(t->last_run);
    if (elapsed < t->period)
        return false;
    t->last_run = lv_tick_get();
    if (t->repeat_count > 0)
        t->repeat_count--;
    timer_running = t;
    running_deleted = false;
    if (t->timer_cb)
        t->timer_cb(t);
    timer_running = NULL;
    if (!running_deleted && t->repeat_count == 0)
        lv_timer_del(t);
    return true;
}

uint32_t lv_timer_handler(void) {
    static bool in_handler;
    if (in_handler || !timers_enabled)
        return 1;
    in_handler = true;
    /* One pass over the list; a timer that changes the list restarts the pass
     * so no timer is skipped or run from freed memory. */
    /* Timers made during this pass (lv_async_call from an event) wait for
     * the next one. */
    handler_pass++;
    bool restart;
    do {
        restart = false;
        list_changed = false;
        for (lv_timer_t *t = timer_head; t; t = t->next) {
            if (t->_ran_pass == handler_pass || t->_born_pass == handler_pass)
                continue;
            t->_ran_pass = handler_pass;
            if (timer_exec(t) && list_changed) {
                restart = true;
                break;
            }
        }
    } while (restart);

    uint32_t next = LV_NO_TIMER_READY;
    for (lv_timer_t *t = timer_head; t; t = t->next) {
        if (t->paused)
            continue;
        uint32_t elapsed = lv_tick_elaps(t->last_run);
        uint32_t left = elapsed >= t->period ? 0 : t->period - elapsed;
        if (left < next)
            next = left;
    }
    in_handler = false;
    return next;
}

static void async_timer_cb(lv_timer_t *t) {
    async_info_t info = *(async_info_t *)t->user_data;
    lv_timer_del(t);
    info.cb(info.user_data);
}

lv_res_t lv_async_call(lv_async_cb_t async_xcb, void *user_data) {
    async_info_t *info = malloc(sizeof(*info));
    if (!info)
        return LV_RES_INV;
    info->cb = async_xcb;
    info->user_data = user_data;
    lv_timer_t *t = lv_timer_create(async_timer_cb, 0, info);
    if (!t) {
        free(info);
        return LV_RES_INV;
    }
    lv_timer_set_repeat_count(t, 1);
    return LV_RES_OK;
}

lv_res_t lv_async_call_cancel(lv_async_cb_t async_xcb, void *user_data) {
    lv_res_t res = LV_RES_INV;
    lv_timer_t *t = timer_head;
    while (t) {
        lv_timer_t *next = t->next;
        if (t->timer_cb == async_timer_cb) {
            async_info_t *info = t->user_data;
            if (info->cb == async_xcb && info->user_data == user_data) {
                lv_timer_del(t);
                res = LV_RES_OK;
            }
        }
        t = next;
    }
    return res;
}
