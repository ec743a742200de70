#pragma once
// The 10 ms software timer service and the uptime clock.
//
// Timers are ticked by the signal thread (timer_process on every SIGALRM);
// their callbacks run on that thread, outside the table's lock, so a
// callback may register timers. Every time reading of the program goes
// through the get_uptime_* functions.

#include <cstdint>

// Callback of a timer; takes the user argument given at registration.
typedef void (*TIMER_CALLBACK_T)(void *arg);

// Length of one tick in milliseconds.
constexpr uint32_t TIMER_TICK_MS = 10;

// Creates the table of n slots (discarding an earlier one). 1 or 0.
int timer_init(uint32_t n);

// Registers cb(arg): first expiry after first_ms (at least one tick), then
// every period_ms (0 = one-shot); times are whole ticks, truncated. The same
// (cb, arg) pair is registered at most once: registering again replaces it.
// Returns 1, or 0 when the service is not initialised, cb is null or the
// table is full.
int timer_register(TIMER_CALLBACK_T cb, void *arg, uint32_t first_ms, uint32_t period_ms);

// One tick: counts every timer down and calls the expired ones in table
// order. Called only by the signal thread (and by tests standing in for it).
void timer_process(void);

// Seconds, milliseconds (wraps after about 49.7 days) and microseconds of
// the monotonic clock.
uint32_t get_uptime_seconds(void);
uint32_t get_uptime_milliseconds(void);
uint64_t get_uptime_microseconds(void);
