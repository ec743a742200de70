/* Animations: a fixed pool stepped by one timer, so starting one allocates
 * nothing. */
#include "lv_timer.h"

/* Runs value animations from a fixed array of slots. Starting one copies the caller's description
   into a free slot; the timer callback then advances each used slot by the elapsed time, turns
   time into a value through the path function and hands changed values to exec_cb. At the end of a
   pass the slot is either freed or set up for its playback or next repeat. Negative act_time
   stands for a delay still to run. Core init has to come first, since it clears the pool and
   creates the timer. */
#define ANIM_POOL_SIZE 64

/* Pointers handed out by start and get point into these slots, so they hold good only until the
   animation ends; the slot may then serve another one. */
typedef struct {
    lv_anim_t a;
    bool used;
} anim_slot_t;

static anim_slot_t pool[ANIM_POOL_SIZE];
/* Slots in use: widgets ask for their animation while drawing and measuring,
 * mostly with none running. */
static uint32_t used_cnt;
static lv_timer_t *anim_timer;
static uint32_t last_timer_run;
static bool list_changed;

static void anim_timer_cb(lv_timer_t *t);

void _lv_anim_core_init(void) {
    memset(pool, 0, sizeof(pool));
    used_cnt = 0;
    anim_timer = lv_timer_create(anim_timer_cb, LV_DISP_DEF_REFR_PERIOD, NULL);
    last_timer_run = lv_tick_get();
}

/* The zeroed rest means no playback, no delays and no callbacks. The caller still has to supply
   var and exec_cb. */
void lv_anim_init(lv_anim_t *a) {
    memset(a, 0, sizeof(*a));
    a->time = 500;
    a->start_value = 0;
    a->end_value = 100;
    a->repeat_cnt = 1;
    a->path_cb = lv_anim_path_linear;
    a->early_apply = 1;
}

/* The slot is marked free before deleted_cb runs, so a delete call from inside the callback cannot
   find it again. ready_cb is not called on this path. */
static void slot_free(anim_slot_t *s) {
    s->used = false;
    used_cnt--;
    list_changed = true;
    if (s->a.deleted_cb)
        s->a.deleted_cb(&s->a);
}

/* Replaces a running animation with the same var and exec_cb, so two never fight over one
   property. Returns NULL when all 64 slots are taken. */
lv_anim_t *lv_anim_start(const lv_anim_t *a) {
    if (a->exec_cb)
        lv_anim_del(a->var, a->exec_cb);
    anim_slot_t *s = NULL;
    for (int i = 0; i < ANIM_POOL_SIZE; i++) {
        if (!pool[i].used) {
            s = &pool[i];
            break;
        }
    }
    if (!s)
        return NULL;
    s->a = *a;
    /* An animation that uses itself as var must follow the copy, because the caller's struct may
       be a local that soon disappears. */
    if (s->a.var == a)
        s->a.var = &s->a;
    s->used = true;
    used_cnt++;
    s->a.run_round = 0;
    s->a.last_timer_run = lv_tick_get();
    if (s->a.get_value_cb) {
        /* Makes the range relative to the present value: 0 to 100 with a present value of 30
           becomes 30 to 130. */
        int32_t d = s->a.get_value_cb(&s->a) - s->a.start_value;
        s->a.start_value += d;
        s->a.end_value += d;
    }
    s->a.current_value = s->a.start_value;
    /* Early apply shows the start value at once, during a delay too. */
    if (s->a.early_apply && s->a.exec_cb && s->a.var) {
        s->a.exec_cb(s->a.var, s->a.start_value);
    }
    /* A timer that has not run for a while must not make the new animation
     * jump ahead. */
    if (anim_timer && lv_tick_elaps(last_timer_run) > LV_DISP_DEF_REFR_PERIOD)
        last_timer_run = lv_tick_get() - LV_DISP_DEF_REFR_PERIOD;
    list_changed = true;
    return &s->a;
}

/* NULL acts as a wildcard for either argument. The scan does not stop at the first match, and the
   result tells whether anything was removed. */
bool lv_anim_del(void *var, lv_anim_exec_xcb_t exec_cb) {
    bool del = false;
    if (used_cnt == 0)
        return false;
    for (int i = 0; i < ANIM_POOL_SIZE; i++) {
        anim_slot_t *s = &pool[i];
        if (s->used && (s->a.var == var || var == NULL) && (s->a.exec_cb == exec_cb || exec_cb == NULL)) {
            slot_free(s);
            del = true;
        }
    }
    return del;
}

void lv_anim_del_all(void) {
    for (int i = 0; i < ANIM_POOL_SIZE; i++)
        if (pool[i].used)
            slot_free(&pool[i]);
}

/* Here only exec_cb may be a wildcard; a NULL var matches just animations whose var is NULL. */
lv_anim_t *lv_anim_get(void *var, lv_anim_exec_xcb_t exec_cb) {
    if (used_cnt == 0)
        return NULL;
    for (int i = 0; i < ANIM_POOL_SIZE; i++) {
        anim_slot_t *s = &pool[i];
        if (s->used && s->a.var == var && (s->a.exec_cb == exec_cb || exec_cb == NULL))
            return &s->a;
    }
    return NULL;
}

uint16_t lv_anim_count_running(void) {
    uint16_t n = 0;
    for (int i = 0; i < ANIM_POOL_SIZE; i++)
        n += pool[i].used;
    return n;
}

/* Speed is in units per second: 200 units at speed 50 take 4000 ms. Speed 0 counts as 1, and the
   result is at least 1. Distances up to 4294967 keep the product within 32 bits. */
uint32_t lv_anim_speed_to_time(uint32_t speed, int32_t start, int32_t end) {
    uint32_t d = (uint32_t)LV_ABS(start - end);
    uint32_t time = (d * 1000) / (speed ? speed : 1);
    return time ? time : 1;
}

uint32_t lv_anim_get_playtime(lv_anim_t *a) {
    if (a->repeat_cnt == LV_ANIM_REPEAT_INFINITE)
        return LV_ANIM_PLAYTIME_INFINITE;
    uint32_t one = (uint32_t)a->time + a->playback_delay + a->playback_time;
    /* Repeat delays fall only between rounds: 500 + 100 + 300 ms, three rounds and a 50 ms repeat
       delay give 2700 + 100 = 2800 ms. */
    return one * a->repeat_cnt + a->repeat_delay * (a->repeat_cnt ? a->repeat_cnt - 1 : 0);
}

/* Progress 0..1024 of the running round. */
static int32_t progress(const lv_anim_t *a) {
    /* A zero duration counts as finished, which also avoids dividing by zero below. */
    if (a->time <= 0)
        return LV_ANIM_RESOLUTION;
    int32_t t = LV_CLAMP(0, a->act_time, a->time);
    return (int32_t)(((int64_t)t * LV_ANIM_RESOLUTION) / a->time);
}

/* p may exceed 1024 when a path overshoots; 0 to 100 at p 1126 gives 109. The product is 64-bit so
   that wide ranges do not overflow. */
static int32_t value_at(const lv_anim_t *a, int32_t p) {
    return a->start_value + (int32_t)(((int64_t)(a->end_value - a->start_value) * p) >> LV_ANIM_RES_SHIFT);
}

int32_t lv_anim_path_linear(const lv_anim_t *a) {
    return value_at(a, progress(a));
}

int32_t lv_anim_path_ease_in(const lv_anim_t *a) {
    int64_t p = progress(a);
    /* Cubing holds the start back: half the time, 512, gives 128. */
    return value_at(a, (int32_t)(p * p * p / (LV_ANIM_RESOLUTION * LV_ANIM_RESOLUTION)));
}

int32_t lv_anim_path_ease_out(const lv_anim_t *a) {
    /* The ease-in curve mirrored: half the time gives 1024 - 128 = 896. */
    int64_t q = LV_ANIM_RESOLUTION - progress(a);
    return value_at(a, (int32_t)(LV_ANIM_RESOLUTION - q * q * q / (LV_ANIM_RESOLUTION * LV_ANIM_RESOLUTION)));
}

/* Two cubic halves that meet at 512; the factor 4 makes each cover half the range. */
int32_t lv_anim_path_ease_in_out(const lv_anim_t *a) {
    int64_t p = progress(a);
    int64_t r;
    if (p < LV_ANIM_RESOLUTION / 2) {
        r = 4 * p * p * p / (LV_ANIM_RESOLUTION * LV_ANIM_RESOLUTION);
    } else {
        int64_t q = LV_ANIM_RESOLUTION - p;
        r = LV_ANIM_RESOLUTION - 4 * q * q * q / (LV_ANIM_RESOLUTION * LV_ANIM_RESOLUTION);
    }
    return value_at(a, (int32_t)r);
}

int32_t lv_anim_path_overshoot(const lv_anim_t *a) {
    int64_t p = progress(a);
    /* Goes 10 % past the end at 70 % of the time, then settles. */
    int64_t r = p < 717 ? p * 1126 / 717 : 1126 - (p - 717) * 102 / 307;
    return value_at(a, (int32_t)r);
}

int32_t lv_anim_path_bounce(const lv_anim_t *a) {
    int64_t p = progress(a);
    int64_t r = p < 700 ? p * p / 479 : LV_ANIM_RESOLUTION - ((p - 850) * (p - 850)) / 180;
    return value_at(a, (int32_t)LV_CLAMP(0, r, LV_ANIM_RESOLUTION));
}

int32_t lv_anim_path_step(const lv_anim_t *a) {
    return a->act_time >= a->time ? a->end_value : a->start_value;
}

/* A round is counted after the forward pass without playback, otherwise only after the way back. */
static void anim_ready(anim_slot_t *s) {
    lv_anim_t *a = &s->a;
    if (a->playback_now == 0 && a->repeat_cnt > 0 && a->repeat_cnt != LV_ANIM_REPEAT_INFINITE &&
        a->playback_time == 0)
        a->repeat_cnt--;
    else if (a->playback_now == 1 && a->repeat_cnt > 0 && a->repeat_cnt != LV_ANIM_REPEAT_INFINITE)
        a->repeat_cnt--;

    if (a->repeat_cnt == 0 && (a->playback_time == 0 || a->playback_now == 1)) {
        /* Callbacks get a copy because the slot is already free, and an animation they start may
           overwrite it. */
        lv_anim_t copy = *a;
        s->used = false;
        used_cnt--;
        list_changed = true;
        if (copy.ready_cb)
            copy.ready_cb(&copy);
        if (copy.deleted_cb)
            copy.deleted_cb(&copy);
        return;
    }
    a->act_time = -(int32_t)a->repeat_delay;
    if (a->playback_time != 0) {
        if (a->playback_now == 0)
            a->act_time = -(int32_t)a->playback_delay;
        a->playback_now = !a->playback_now;
        /* Swapping ends and durations lets the same path code run backwards: 0 to 100 in 500 ms
           becomes 100 to 0 in 300 ms. The next swap restores them. */
        int32_t tmp = a->start_value;
        a->start_value = a->end_value;
        a->end_value = tmp;
        int32_t tt = a->time;
        a->time = (int32_t)a->playback_time;
        a->playback_time = (uint32_t)tt;
    }
}

static void anim_timer_cb(lv_timer_t *t) {
    (void)t;
    uint32_t elaps = lv_tick_elaps(last_timer_run);
    last_timer_run = lv_tick_get();
    for (int i = 0; i < ANIM_POOL_SIZE; i++) {
        anim_slot_t *s = &pool[i];
        if (!s->used)
            continue;
        lv_anim_t *a = &s->a;
        int32_t before = a->act_time;
        a->act_time += (int32_t)elaps;
        if (before < 0 && a->act_time >= 0 && a->start_cb && !a->start_cb_called) {
            a->start_cb_called = 1;
            a->start_cb(a);
            /* start_cb may have deleted this animation. */
            if (!s->used)
                continue;
        }
        if (a->act_time < 0)
            continue;
        /* Clamping makes a late timer run land on the end value. */
        if (a->act_time > a->time)
            a->act_time = a->time;
        int32_t v = a->path_cb ? a->path_cb(a) : lv_anim_path_linear(a);
        if (v != a->current_value) {
            a->current_value = v;
            if (a->exec_cb)
                a->exec_cb(a->var, v);
        }
        /* exec_cb may have deleted the animation, so used is checked again. */
        if (s->used && a->act_time >= a->time)
            anim_ready(s);
    }
}

/* Counts only the time since the last run and resets that mark, so the next timer run does not add
   it twice. */
void lv_anim_refr_now(void) {
    anim_timer_cb(anim_timer);
}
