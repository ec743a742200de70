/*
 * Polls the millisecond uptime and, once a full credit period has passed, adds the elapsed whole
 * seconds to the stored counter and moves the reference time, which platform_DisplayUptimeInit
 * sets first.
 */
#include "display_uptime.h"

#include "eeprom_platform_common.h"
#include "timer_drv.h"

namespace {
uint32_t m_previousTime_display_ms = 0;
} // namespace

void platform_DisplayUptimeInit(void) {
    eeprom_platform_common_addToDisplayUptime_s(DISPLAY_UPTIME_START_CREDIT_S);
    m_previousTime_display_ms = get_uptime_milliseconds();
}

void platform_DisplayUptimeProcess(void) {
    // Unsigned difference: correct across the 49.7-day wrap of the counter.
    uint32_t elapsed = get_uptime_milliseconds() - m_previousTime_display_ms;
    // Limits EEPROM writes to one per period.
    if (elapsed < DISPLAY_UPTIME_CREDIT_PERIOD_MS)
        return;
    eeprom_platform_common_addToDisplayUptime_s(elapsed / 1000u);
    m_previousTime_display_ms = get_uptime_milliseconds();
}
