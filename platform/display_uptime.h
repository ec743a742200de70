#pragma once
// The display's operating-time counter, kept in the EEPROM's platform block.
// Time is credited in steps of at least three minutes; the 90 seconds
// credited at each start make up, on average, for the part of the last
// step a power loss takes away.

#include <cstdint>

constexpr unsigned DISPLAY_UPTIME_START_CREDIT_S = 90;
constexpr uint32_t DISPLAY_UPTIME_CREDIT_PERIOD_MS = 180000;

// Credits the start's 90 seconds and starts counting.
void platform_DisplayUptimeInit(void);

// Once per frame: after at least three minutes since the last credit,
// credits the whole seconds passed (the fraction is dropped).
void platform_DisplayUptimeProcess(void);
