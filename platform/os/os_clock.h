#pragma once
// The one source of time for the whole program.
//
// Every uptime reading and every timed wait of the program goes through
// here. Normally it is the monotonic clock; tests switch to a virtual clock
// that only moves when told to (or when code sleeps on it), so a minute of
// boat time passes in microseconds and nothing depends on the host's speed.

#include <cstdint>

// Microseconds of the monotonic clock (or of the virtual clock).
uint64_t os_clock_now_us();

// Waits for the given time. On the virtual clock the caller waits until the
// clock has been advanced past its deadline (by a test, or by another
// sleeper in auto-advance mode); in auto-advance mode a sleep itself moves
// the clock forward to its deadline and returns at once.
void os_clock_sleep_us(uint64_t us);

// Switches to the virtual clock, starting at start_us. Thread-safe.
void os_clock_use_virtual(uint64_t start_us = 1'000'000, bool auto_advance = false);
// Back to the monotonic clock.
void os_clock_use_real();
bool os_clock_is_virtual();
// Moves the virtual clock forward (ignored on the real clock).
void os_clock_advance_us(uint64_t us);
inline void os_clock_advance_ms(uint64_t ms) { os_clock_advance_us(ms * 1000); }
