/*
 * Turns the shared vehicle state into the numbers and texts the screens show, and moves the LCD
 * backlight through a day or a night table. Queries copy what they need out of the state object
 * while its lock is held, so nothing handed to a screen points back into it. The backlight
 * functions share one index for the selected level. Forced full brightness has no flag of its own:
 * it is deduced by comparing the driver's current level with the selected one.
 */
#include "SystemControl.h"

#include <cstdio>
#include <cstdlib>

#include "CANCommunicator.h"
#include "lcd_backlight.h"

namespace System {

const uint32_t backlight_levels[4] = {10000, 5120, 1280, 320};
const uint32_t backlight_levels_night_mode[2] = {0, 1};
int32_t current_backlight_level_index = 0;

namespace {

constexpr uint32_t FULL_BRIGHTNESS = 10000;

const char *const TIME_UNKNOWN = "--:--";

struct ChargeStageText {
    uint32_t stage;
    const char *text;
};
const ChargeStageText CHARGE_STAGE_TEXTS[] = {
    {CHARGE_STATE_STARTING, "Starting"},       {CHARGE_STATE_CHARGING, "Charge"},
    {CHARGE_STATE_BALANCING, "Balance"},       {CHARGE_STATE_DONE, "Done"},
    {CHARGE_STATE_NO_COMMUNICATION, "No Com"}, {CHARGE_STATE_STOPPED, "Stopped"},
};
const char *const CHARGE_STAGE_ERROR = "Error";

// Reads one value of the state object under its lock.
template <typename Read> auto read_state(Read read) {
    CANUpdateInfoObj *s = findCANCommunicator();
    CANCommsGuard guard;
    // The guard is still held while the result is copied out, so read should return a plain value,
    // not a pointer into s that would outlive the lock.
    return read(s);
}

struct LevelTable {
    const uint32_t *levels;
    int32_t count;
};

LevelTable table_in_use() {
    bool night = read_state([](CANUpdateInfoObj *s) { return s->night_mode == NIGHT_MODE_ON; });
    if (night)
        return {backlight_levels_night_mode, 2};
    return {backlight_levels, 4};
}

// The selected level; an index outside the table (possible between a change
// of night mode and the UI's reset) reads as the first entry.
uint32_t selected_level(const LevelTable &t) {
    int32_t i = current_backlight_level_index;
    return t.levels[(i >= 0 && i < t.count) ? i : 0];
}

} // namespace

bool emergency_tether_connected() {
    return read_state([](CANUpdateInfoObj *s) { return s->tether_connected != 0; });
}
bool throttle_is_neutral() {
    return read_state([](CANUpdateInfoObj *s) { return s->throttle_neutral != 0; });
}
bool charge_plug_is_disconnected() {
    return read_state([](CANUpdateInfoObj *s) { return s->charge_plug_disconnected != 0; });
}
bool system_status() {
    return read_state([](CANUpdateInfoObj *s) { return s->system_ok != 0; });
}
uint32_t lifetime_usage_hours() {
    return read_state([](CANUpdateInfoObj *s) { return s->lifetime_seconds / 3600; });
}
int battery_temperature() {
    // The cast comes before abs, so the fraction is dropped first: -7.9 becomes -7 and shows as 7.
    return read_state(
        [](CANUpdateInfoObj *s) { return std::abs(static_cast<int>(s->battery->temperature)); });
}
float torque_request() {
    return read_state(
        [](CANUpdateInfoObj *s) { return s->throttle->torque_request * s->throttle->torque_scale; });
}
float drive_power() {
    return read_state([](CANUpdateInfoObj *s) {
        // The current is negative while discharging, hence the sign change; the divisions take mA
        // to A and W to kW. 400 V at -50000 mA gives 20 kW.
        return s->battery->voltage * (-static_cast<float>(s->battery->current_ma)) / 1000.0f / 1000.0f;
    });
}

std::string charge_state() {
    uint32_t stage = read_state([](CANUpdateInfoObj *s) { return s->charge_state; });
    for (const ChargeStageText &t : CHARGE_STAGE_TEXTS)
        if (t.stage == stage)
            return t.text;
    return CHARGE_STAGE_ERROR;
}

std::string time_remaining() {
    uint32_t stage = 0;
    uint32_t seconds = 0;
    {
        // Both fields are read under one guard so that the time belongs to the stage it is judged
        // by.
        CANUpdateInfoObj *s = findCANCommunicator();
        CANCommsGuard guard;
        stage = s->charge_state;
        seconds = s->charge_time_remaining;
    }
    if ((stage != CHARGE_STATE_CHARGING && stage != CHARGE_STATE_BALANCING) || seconds == 0)
        return TIME_UNKNOWN;
    // Rounds up to whole minutes, so a remainder under a minute still shows 0:01; 3601 seconds
    // give 61 minutes, shown as 1:01.
    uint32_t minutes = (seconds + 59) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "%u:%02u", minutes / 60, minutes % 60);
    return text;
}

void enumerate_brightness_levels() {
    LevelTable t = table_in_use();
    int32_t next = current_backlight_level_index + 1;
    // An index left over from the longer table also restarts at 0: coming from 3 with the night
    // table, next is 4 and fails the range check.
    current_backlight_level_index = (next > 0 && next < t.count) ? next : 0;
    lcd_set_current_backlight_level(static_cast<int>(t.levels[current_backlight_level_index]));
}

void set_max_brightness_mode() {
    lcd_set_current_backlight_level(FULL_BRIGHTNESS);
}

void clear_max_brightness_mode() {
    lcd_set_current_backlight_level(static_cast<int>(selected_level(table_in_use())));
}

// With 10000 itself selected the answer is false, since clearing would change nothing.
bool is_max_brightness_mode() {
    return lcd_get_current_backlight_level() == static_cast<int>(FULL_BRIGHTNESS) &&
           selected_level(table_in_use()) != FULL_BRIGHTNESS;
}

} // namespace System
