#pragma once
// Frames as the MCM and the devices behind it send them, built from the
// values a screen test wants the display to hear (layouts of the decoder).

#include "can_drv.h"

#include <cstdint>
#include <initializer_list>

namespace vehicle_frames {

// Flags of the state frame's byte 1.
enum : uint8_t {
    TETHER = 0x01,
    NEUTRAL = 0x02,
    PLUG_DISCONNECTED = 0x04,
    SYSTEM_OK = 0x08,
    NIGHT = 0x10,
    ALL_READY = TETHER | NEUTRAL | PLUG_DISCONNECTED | SYSTEM_OK,
};

CAN_MSG_T frame(uint32_t id, std::initializer_list<uint8_t> bytes);
// 0x702: operating state, flags, state of charge (torque scale left alone).
CAN_MSG_T state(uint8_t system_state, uint8_t flags, uint8_t soc);
// 0x1EE and 0x2EE: UTC time (0 or less: no fix) and ground speed.
CAN_MSG_T gps_time(float utc_time);
CAN_MSG_T gps_speed(float knots);
// 0x18A: battery temperature in °C (sent in eighths of a degree).
CAN_MSG_T battery_temperature(float celsius);
// 0x28A: battery voltage and current (negative while discharging).
CAN_MSG_T battery_measurements(float volts, int32_t current_ma);
// 0x281, 0x381, 0x481: motor controller temperatures, speed, DC link.
CAN_MSG_T esc_temperatures(float motor, float capacitor);
CAN_MSG_T esc_speed(float rpm);
CAN_MSG_T esc_voltage(float dc_link_volts);
// 0x201: torque request (the screen shows it times the torque scale).
CAN_MSG_T torque_request(float request);
// 0x198: charger stage and seconds until full.
CAN_MSG_T charger(uint8_t stage, uint16_t seconds_left);
// 0x667: lifetime usage in seconds.
CAN_MSG_T lifetime(uint32_t seconds);
// 0x664 index 0x6202: the motor controller's firmware version, its count of
// bad configuration entries and its configuration CRC.
CAN_MSG_T drive_firmware(uint8_t major, uint8_t minor, uint8_t patch);
CAN_MSG_T drive_bad_config(uint16_t count);
CAN_MSG_T drive_config_crc(uint16_t crc);

} // namespace vehicle_frames
