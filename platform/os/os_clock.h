#pragma once
// The one source of time for the whole program.
//
// Every uptime reading, every timed wait and the 10 ms interval timer of the
// program go through here. Normally it is the monotonic clock; tests switch
// to a virtual clock that only moves when told to (or when code sleeps on
// it), so a minute of boat time passes in microseconds and nothing depends
// on the host's speed.

#include <cstdint>
#include <poll.h>

// Microseconds of the monotonic clock (or of the virtual clock).
uint64_t os_clock_now_us();

// Waits for the given time. On the virtual clock the caller waits until the
// clock has been advanced past its deadline (by a test, or by another
// sleeper in auto-advance mode); in auto-advance mode, and for the driving
// thread of a driven clock, a sleep itself moves the clock forward to its
// deadline and returns at once.
void os_clock_sleep_us(uint64_t us);

// Waits until one of fds is ready (as poll() reports it) or timeout_us has
// passed on the program's clock; a negative timeout waits for the fds
// alone. Returns poll()'s result: the number of ready fds, 0 when the time
// ran out, -1 on error. On the virtual clock the time runs out when the
// clock passes the deadline (in auto-advance mode the wait moves the clock
// on itself, in steps of at most a millisecond, while nothing is ready).
int os_clock_poll(struct pollfd *fds, nfds_t count, int64_t timeout_us);

// Switches to the virtual clock, starting at start_us. Thread-safe.
void os_clock_use_virtual(uint64_t start_us = 1'000'000, bool auto_advance = false);
// Switches to the virtual clock driven by the calling thread: its sleeps
// move the clock (a program's main loop paces its frames on them), while
// the sleeps of every other thread wait until the clock reaches theirs.
// Pauses of other threads shorter than OS_CLOCK_HOST_PAUSE_US only keep a
// polling loop from spinning: they pass on the host's clock, so such a loop
// goes on between the driver's frames.
void os_clock_use_virtual_driven(uint64_t start_us = 1'000'000);
constexpr uint64_t OS_CLOCK_HOST_PAUSE_US = 10000;
// Back to the monotonic clock.
void os_clock_use_real();
bool os_clock_is_virtual();
// Moves the virtual clock forward (ignored on the real clock).
void os_clock_advance_us(uint64_t us);
inline void os_clock_advance_ms(uint64_t ms) {
    os_clock_advance_us(ms * 1000);
}

// The interval timer: an expiry every period_us from now, until stopped. On
// the monotonic clock each expiry is a SIGALRM to the process (whichever
// thread waits for it calls the tick itself). On the virtual clock tick()
// is called for each expiry the clock passes, on the thread that moves it,
// with the clock standing at that expiry.
void os_clock_interval_start(uint64_t period_us, void (*tick)(void));
void os_clock_interval_stop();
