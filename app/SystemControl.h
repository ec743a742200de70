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

} // namespace System
