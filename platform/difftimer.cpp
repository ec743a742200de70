/*
 * Keeps one start time per index in a zero-filled array that DiffTimerInit allocates once; elapsed
 * time is the current uptime minus that entry, so an index never started counts from uptime 0.
 */
#include "difftimer.h"

#include "timer_drv.h"

#include <cstdlib>

namespace {
uint64_t *m_pTimers = nullptr;
uint32_t m_numTimers = 0;

// Elapsed microseconds, or 0 for a stopwatch that does not exist.
uint64_t elapsed_us(uint32_t index) {
    if (m_pTimers == nullptr || index >= m_numTimers)
        return 0;
    return get_uptime_microseconds() - m_pTimers[index];
}
} // namespace

int DiffTimerInit(uint32_t count) {
    if (m_pTimers != nullptr)
        return 0;
    // A count of 0 still allocates one entry, which keeps calloc's result clear of the failure
    // test below.
    uint64_t *timers = static_cast<uint64_t *>(calloc(count == 0 ? 1 : count, sizeof(uint64_t)));
    if (timers == nullptr)
        return 0;
    m_pTimers = timers;
    m_numTimers = count;
    return 1;
}

void DiffTimerStartTimer(uint32_t index) {
    if (m_pTimers == nullptr || index >= m_numTimers)
        return;
    m_pTimers[index] = get_uptime_microseconds();
}

uint32_t DiffTimerGetElapsedSeconds(uint32_t index) { return static_cast<uint32_t>(elapsed_us(index) / 1000000u); }

uint32_t DiffTimerGetElapsedMilliseconds(uint32_t index) { return static_cast<uint32_t>(elapsed_us(index) / 1000u); }
