/*
 * Calls registered functions after a delay, once or periodically, from a table whose size
 * timer_init fixes. Each timer_process call is one tick: it counts the occupied slots down under
 * the mutex, collects the due calls in a second array and makes them after unlocking. A null
 * callback marks a free slot. Before timer_init succeeds, registering fails and ticks do nothing.
 */
#include "timer_drv.h"

#include "multithread.h"
#include "os/os_clock.h"

#include <cstdlib>

namespace {

struct TimerSlot {
    TIMER_CALLBACK_T callback;
    void *argument;
    // Ticks left, at least 1 in an occupied slot: timer_process decrements before it tests, so a 0
    // would wrap to the largest count.
    uint32_t countdown;
    uint32_t reload; // 0: one-shot
};

struct PendingCall {
    TIMER_CALLBACK_T callback;
    void *argument;
};

TimerSlot *m_timers = nullptr;
// As long as m_timers, because one tick adds at most one entry per slot.
PendingCall *m_pending = nullptr;
uint32_t m_timerCallbackCount = 0;
uint32_t m_maxTimers = 0;
bool m_bInitialised = false;
MUTEX_T *m_mutex = nullptr;

// Rounds down: with a 10 ms tick, 25 ms gives 2 and 9 ms gives 0.
uint32_t ms_to_ticks(uint32_t ms) { return ms / TIMER_TICK_MS; }

} // namespace

int timer_init(uint32_t n) {
    // A repeated call drops every registered timer and starts again with n empty slots.
    if (m_bInitialised) {
        MutexLock(&m_mutex);
        m_bInitialised = false;
        free(m_timers);
        free(m_pending);
        m_timers = nullptr;
        m_pending = nullptr;
        m_maxTimers = 0;
        m_timerCallbackCount = 0;
        MutexUnlock(&m_mutex);
        MutexDestroy(&m_mutex);
    }
    if (!MutexCreate(&m_mutex))
        return 0;
    m_timers = static_cast<TimerSlot *>(calloc(n, sizeof(TimerSlot)));
    m_pending = static_cast<PendingCall *>(calloc(n, sizeof(PendingCall)));
    if (m_timers == nullptr || m_pending == nullptr) {
        free(m_timers);
        free(m_pending);
        m_timers = nullptr;
        m_pending = nullptr;
        MutexDestroy(&m_mutex);
        return 0;
    }
    m_maxTimers = n;
    m_timerCallbackCount = 0;
    m_bInitialised = true;
    return 1;
}

int timer_register(TIMER_CALLBACK_T cb, void *arg, uint32_t first_ms, uint32_t period_ms) {
    if (!m_bInitialised || cb == nullptr)
        return 0;

    MutexLock(&m_mutex);
    for (uint32_t i = 0; i < m_maxTimers; ++i) {
        // Callback and argument together identify a timer, so registering the same pair again
        // replaces it and restarts its countdown. The same callback with another argument is a
        // separate timer.
        if (m_timers[i].callback == cb && m_timers[i].argument == arg) {
            m_timers[i].callback = nullptr;
            m_timers[i].argument = nullptr;
        }
    }
    MutexUnlock(&m_mutex);

    int result = 0;
    MutexLock(&m_mutex);
    for (uint32_t i = 0; i < m_maxTimers; ++i) {
        if (m_timers[i].callback == nullptr) {
            uint32_t first = ms_to_ticks(first_ms);
            uint32_t reload = ms_to_ticks(period_ms);
            m_timers[i].callback = cb;
            m_timers[i].argument = arg;
            m_timers[i].countdown = first == 0 ? 1 : first;
            // A period shorter than one tick becomes one tick, because a reload of 0 would turn it
            // into a one-shot.
            m_timers[i].reload = (period_ms != 0 && reload == 0) ? 1 : reload;
            result = 1;
            break;
        }
    }
    MutexUnlock(&m_mutex);
    return result;
}

void timer_process(void) {
    if (!m_bInitialised)
        return;

    MutexLock(&m_mutex);
    for (uint32_t i = 0; i < m_maxTimers; ++i) {
        TimerSlot &slot = m_timers[i];
        if (slot.callback == nullptr)
            continue;
        if (--slot.countdown == 0) {
            m_pending[m_timerCallbackCount++] = {slot.callback, slot.argument};
            if (slot.reload != 0) {
                slot.countdown = slot.reload;
            } else {
                // Freed before the callback runs, so a one-shot can register itself again from
                // inside it.
                slot.callback = nullptr;
                slot.argument = nullptr;
            }
        }
    }
    MutexUnlock(&m_mutex);

    // Outside the lock: a callback may register or replace timers.
    for (uint32_t i = 0; i < m_timerCallbackCount; ++i)
        m_pending[i].callback(m_pending[i].argument);
    m_timerCallbackCount = 0;
}

uint32_t get_uptime_seconds(void) { return static_cast<uint32_t>(os_clock_now_us() / 1000000u); }

// Wraps to 0 after 2^32 ms, about 49.7 days. An uptime of 1 234 567 us gives 1000 + 234 = 1234.
uint32_t get_uptime_milliseconds(void) {
    uint64_t us = os_clock_now_us();
    // Seconds x 1000 + the millisecond part, truncated to 32 bits as the
    // platform's millisecond counter always was.
    return static_cast<uint32_t>((us / 1000000u) * 1000u + (us % 1000000u) / 1000u);
}

uint64_t get_uptime_microseconds(void) { return os_clock_now_us(); }
