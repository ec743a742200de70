#pragma once
// The board's three PWM outputs over sysfs PWM (pwmchip0): the buzzer, the
// keypad backlight and the LCD backlight. Duty cycles are given in
// hundredths of a percent: 0 is off, 10000 is fully on.

#include <cstdint>

constexpr unsigned PWM_INDEX_BUZZER = 0;
constexpr unsigned PWM_INDEX_KEYPAD_BACKLIGHT = 1;
constexpr unsigned PWM_INDEX_LCD_BACKLIGHT = 2;
constexpr unsigned PWM_COUNT = 3;
constexpr unsigned PWM_DUTY_MAX = 10000;

// Sysfs channel number and period of each index.
constexpr unsigned PWM_CHANNEL[PWM_COUNT] = {0, 1, 4};
constexpr uint32_t PWM_PERIOD_NS[PWM_COUNT] = {680000, 680000, 680000};

// Drives output index (0..2; others are ignored) at dutycycle (values above
// 10000 count as 10000). The first use of an index exports its channel and
// sets its period and enable, unless the channel directory exists already.
// Sysfs failures are only printed. Not locked: callers serialise per index.
void pwm_set_dutycycle(unsigned index, unsigned dutycycle);
