#pragma once
// Values the screens derive from the vehicle state, and the LCD backlight's
// brightness cycle. Main thread only; every query reads the state object
// under its lock.

#include <cstdint>
#include <string>

namespace System {

bool emergency_tether_connected();
bool throttle_is_neutral();
bool charge_plug_is_disconnected();
// The MCM reports the system as good.
bool system_status();
// Lifetime usage in whole hours.
uint32_t lifetime_usage_hours();
// Battery temperature truncated toward zero, made positive, °C.
int battery_temperature();
// Torque request in percent of full torque.
float torque_request();
// kW, positive while the battery discharges.
float drive_power();
// Text of the charger stage ("Charge", "Done", ..., "Error").
std::string charge_state();
// Time to full as h:mm while charging or balancing, else "--:--".
std::string time_remaining();

// Backlight levels (10000 is full brightness), brightest first; the night
// table is in use while night mode is on.
extern const uint32_t backlight_levels[4];
extern const uint32_t backlight_levels_night_mode[2];
// Index into the table in use; the UI resets it when night mode changes.
extern int32_t current_backlight_level_index;

// Steps to the next level of the table in use (back to the first after the
// last) and puts it in force.
void enumerate_brightness_levels();
// Forces full brightness without changing the selected level.
void set_max_brightness_mode();
// Back to the selected level.
void clear_max_brightness_mode();
// Full brightness is forced over a dimmer selected level.
bool is_max_brightness_mode();

} // namespace System
