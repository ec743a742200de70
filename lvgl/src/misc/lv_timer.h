/* Tick, timers and animations. */
#ifndef LV_TIMER_H
#define LV_TIMER_H

#include "lv_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The tick: milliseconds, advanced by the platform (any thread). */
void lv_tick_inc(uint32_t tick_period);
uint32_t lv_tick_get(void);
/* Unsigned subtraction keeps the result right across one wrap of the counter: from 0xFFFFFFF0 to
   0x10 is 0x20, or 32 ms. */
uint32_t lv_tick_elaps(uint32_t prev_tick);

/* Returned by lv_timer_handler when the list holds no unpaused timer. It is the largest 32-bit
   value, so it also serves as the start of the search for the shortest wait. */
#define LV_NO_TIMER_READY 0xFFFFFFFF

struct _lv_timer_t;
typedef void (*lv_timer_cb_t)(struct _lv_timer_t *);

/* A heap node owned by the timer list; lv_timer_del unlinks and frees it, so a kept pointer is
   dead once a counted timer has finished. */
typedef struct _lv_timer_t {
    /* Due when at least this much time has passed; 0 makes the timer due in each handler pass. */
    uint32_t period;
    /* Set before the callback, so time spent in it counts towards the next period. */
    uint32_t last_run;
    lv_timer_cb_t timer_cb;
    void *user_data;
    /* Counted down before the callback: a count of 1 becomes 0, the callback runs, then the timer
       is deleted. */
    int32_t repeat_count; /* -1: forever; 0: deleted after its last run */
    uint32_t paused : 1;
    struct _lv_timer_t *next;
    /* Timers whose number equals the current pass are skipped, so a callback that creates timers
       cannot keep the pass going forever. */
    uint32_t _born_pass; /* handler pass that created it */
    /* Set even when the timer was looked at and not due. When a changed list restarts the pass,
       this stops a second visit. */
    uint32_t _ran_pass;  /* handler pass that last ran it */
} lv_timer_t;

/* Runs every timer that is due, newest first. Returns the time in ms
 * until the next one is due. */
uint32_t lv_timer_handler(void);
/* LVGL 7's name, still accepted by LVGL 8. */
static inline uint32_t lv_task_handler(void) {
    return lv_timer_handler();
}
/* The first run comes a full period after creation, and it repeats forever unless given a count.
   NULL when memory runs out. */
lv_timer_t *lv_timer_create(lv_timer_cb_t timer_xcb, uint32_t period, void *user_data);
/* Starts with a period of 500 ms and no callback; set one with lv_timer_set_cb. */
lv_timer_t *lv_timer_create_basic(void);
/* NULL or a timer no longer in the list is ignored. A timer may delete itself in its callback, as
   the handler then leaves it alone. */
void lv_timer_del(lv_timer_t *timer);
void lv_timer_pause(lv_timer_t *timer);
/* The clock is not stopped by a pause, so a timer paused for longer than its period is due at
   once. */
void lv_timer_resume(lv_timer_t *timer);
void lv_timer_set_cb(lv_timer_t *timer, lv_timer_cb_t timer_cb);
/* Measured from the last run: with 400 ms gone, changing 1000 to 300 makes the timer due. */
void lv_timer_set_period(lv_timer_t *timer, uint32_t period);
/* Moves the last run back by the period plus one, so the handler finds it due; a paused timer
   still waits. */
void lv_timer_ready(lv_timer_t *timer);
void lv_timer_set_repeat_count(lv_timer_t *timer, int32_t repeat_count);
void lv_timer_reset(lv_timer_t *timer);
/* While off, the handler returns 1 without running anything; overdue timers run after enabling. */
void lv_timer_enable(bool en);
uint8_t lv_timer_get_idle(void);
/* NULL gives the first timer. Fetch the next one before deleting the current. */
lv_timer_t *lv_timer_get_next(lv_timer_t *timer);

typedef void (*lv_async_cb_t)(void *);
/* Calls the function from the next timer run. */
lv_res_t lv_async_call(lv_async_cb_t async_xcb, void *user_data);
/* Both pointers must match. Every matching pending call is dropped; LV_RES_INV means there was
   none. */
lv_res_t lv_async_call_cancel(lv_async_cb_t async_xcb, void *user_data);

/* Animations */
#define LV_ANIM_REPEAT_INFINITE 0xFFFF
#define LV_ANIM_PLAYTIME_INFINITE 0xFFFFFFFF
#define LV_ANIM_RESOLUTION 1024
/* Must match the resolution above: 1 << 10 = 1024, so the shift replaces a division. */
#define LV_ANIM_RES_SHIFT 10

struct _lv_anim_t;
typedef int32_t (*lv_anim_path_cb_t)(const struct _lv_anim_t *);
typedef void (*lv_anim_exec_xcb_t)(void *, int32_t);
/* Receives the animation instead of its variable. It is stored in exec_cb by a cast, so both types
   must keep the same shape. */
typedef void (*lv_anim_custom_exec_cb_t)(struct _lv_anim_t *, int32_t);
typedef void (*lv_anim_ready_cb_t)(struct _lv_anim_t *);
typedef void (*lv_anim_start_cb_t)(struct _lv_anim_t *);
typedef int32_t (*lv_anim_get_value_cb_t)(struct _lv_anim_t *);
typedef void (*lv_anim_deleted_cb_t)(struct _lv_anim_t *);

typedef struct _lv_anim_t {
    void *var;
    lv_anim_exec_xcb_t exec_cb;
    lv_anim_start_cb_t start_cb;
    lv_anim_ready_cb_t ready_cb;
    lv_anim_deleted_cb_t deleted_cb;
    lv_anim_get_value_cb_t get_value_cb;
    void *user_data;
    lv_anim_path_cb_t path_cb;
    int32_t start_value;
    int32_t current_value;
    int32_t end_value;
    int32_t time;
    int32_t act_time; /* negative while the delay runs */
    uint32_t playback_delay;
    uint32_t playback_time;
    uint32_t repeat_delay;
    uint16_t repeat_cnt;
    uint8_t early_apply : 1;
    uint8_t playback_now : 1;
    uint8_t run_round : 1;
    uint8_t start_cb_called : 1;
    uint32_t last_timer_run;
} lv_anim_t;

/* Comes before the setters, which write just their own fields and leave the rest to this. */
void lv_anim_init(lv_anim_t *a);
static inline void lv_anim_set_var(lv_anim_t *a, void *var) {
    a->var = var;
}
static inline void lv_anim_set_exec_cb(lv_anim_t *a, lv_anim_exec_xcb_t exec_cb) {
    a->exec_cb = exec_cb;
}
static inline void lv_anim_set_time(lv_anim_t *a, uint32_t duration) {
    a->time = (int32_t)duration;
}
static inline void lv_anim_set_delay(lv_anim_t *a, uint32_t delay) {
    /* The delay shares act_time with the running clock: 200 is stored as -200, and the animation
       proper begins at 0. */
    a->act_time = -(int32_t)delay;
}
static inline void lv_anim_set_values(lv_anim_t *a, int32_t start, int32_t end) {
    a->start_value = start;
    a->current_value = start;
    a->end_value = end;
}
static inline void lv_anim_set_custom_exec_cb(lv_anim_t *a, lv_anim_custom_exec_cb_t exec_cb) {
    /* Replaces a variable set earlier; calling lv_anim_set_var afterwards would undo this. */
    a->var = a;
    a->exec_cb = (lv_anim_exec_xcb_t)exec_cb;
}
static inline void lv_anim_set_path_cb(lv_anim_t *a, lv_anim_path_cb_t path_cb) {
    a->path_cb = path_cb;
}
static inline void lv_anim_set_start_cb(lv_anim_t *a, lv_anim_start_cb_t start_cb) {
    a->start_cb = start_cb;
}
static inline void lv_anim_set_get_value_cb(lv_anim_t *a, lv_anim_get_value_cb_t get_value_cb) {
    a->get_value_cb = get_value_cb;
}
static inline void lv_anim_set_ready_cb(lv_anim_t *a, lv_anim_ready_cb_t ready_cb) {
    a->ready_cb = ready_cb;
}
static inline void lv_anim_set_deleted_cb(lv_anim_t *a, lv_anim_deleted_cb_t deleted_cb) {
    a->deleted_cb = deleted_cb;
}
static inline void lv_anim_set_playback_time(lv_anim_t *a, uint32_t time) {
    a->playback_time = time;
}
static inline void lv_anim_set_playback_delay(lv_anim_t *a, uint32_t delay) {
    a->playback_delay = delay;
}
static inline void lv_anim_set_repeat_count(lv_anim_t *a, uint16_t cnt) {
    a->repeat_cnt = cnt;
}
static inline void lv_anim_set_repeat_delay(lv_anim_t *a, uint32_t delay) {
    a->repeat_delay = delay;
}
static inline void lv_anim_set_early_apply(lv_anim_t *a, bool en) {
    a->early_apply = en;
}
static inline void lv_anim_set_user_data(lv_anim_t *a, void *user_data) {
    a->user_data = user_data;
}
static inline void *lv_anim_get_user_data(lv_anim_t *a) {
    return a->user_data;
}
static inline uint32_t lv_anim_get_delay(lv_anim_t *a) {
    /* Gives the delay still left: -200 reads as 200, and 0 once the animation has begun. */
    return (uint32_t)(a->act_time < 0 ? -a->act_time : 0);
}

/* Starts a copy of the animation; an animation already running on the same
 * variable with the same function is replaced. NULL when the pool is full. */
lv_anim_t *lv_anim_start(const lv_anim_t *a);
/* Deletes the animations of var with exec_cb (NULL: any). True if one went. */
bool lv_anim_del(void *var, lv_anim_exec_xcb_t exec_cb);
void lv_anim_del_all(void);
lv_anim_t *lv_anim_get(void *var, lv_anim_exec_xcb_t exec_cb);
uint16_t lv_anim_count_running(void);
uint32_t lv_anim_speed_to_time(uint32_t speed, int32_t start, int32_t end);
uint32_t lv_anim_get_playtime(lv_anim_t *a);
void lv_anim_refr_now(void);

/* The curves share the lv_anim_path_cb_t signature, so they fit lv_anim_set_path_cb and style
   transitions alike. */
int32_t lv_anim_path_linear(const lv_anim_t *a);
int32_t lv_anim_path_ease_in(const lv_anim_t *a);
int32_t lv_anim_path_ease_out(const lv_anim_t *a);
int32_t lv_anim_path_ease_in_out(const lv_anim_t *a);
int32_t lv_anim_path_overshoot(const lv_anim_t *a);
int32_t lv_anim_path_bounce(const lv_anim_t *a);
int32_t lv_anim_path_step(const lv_anim_t *a);

#ifdef __cplusplus
}
#endif
#endif
