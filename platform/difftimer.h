#pragma once
// Stopwatches: start times in microseconds of uptime, read back as elapsed
// seconds or milliseconds. Used only from the main thread; no lock.

#include <cstdint>

// Creates count stopwatches, all started at 0. Only the first call does
// anything: 1 on success, 0 for any later call or a failed allocation.
int DiffTimerInit(uint32_t count);

// Restarts stopwatch index at the current uptime (ignored when out of range
// or before DiffTimerInit).
void DiffTimerStartTimer(uint32_t index);

// Elapsed time since the last start, truncated; 0 when out of range.
uint32_t DiffTimerGetElapsedSeconds(uint32_t index);
uint32_t DiffTimerGetElapsedMilliseconds(uint32_t index);
