#pragma once
// A small electric boat as the MCM sees it: operating state, throttle and
// drive train, battery, charger, temperatures, GPS, versions and the fault
// and warning sets. Advanced in steps of simulated time; the MCM node turns
// it into frames.

#include <cstdint>
#include <set>
#include <string>

struct BoatModel {
    // Operating state and the flags of the state frame.
    uint8_t state = 4; // standby
    bool tether = true;
    bool plug_disconnected = true;
    bool system_ok = true;
    bool night_mode = false;
    bool reverse_flow = false;
    bool reverse_bucket = false;

    // Throttle demand in percent (-100 reverse to 100 forward), and what the
    // drive train made of it.
    float throttle_demand = 0;
    float torque_percent = 0;
    float torque_scale = 2.632f;
    float motor_rpm = 0;
    float speed_knots = 0;
    float phase_current = 0;

    // Battery: 10 kWh pack around 48 V.
    float soc = 80;
    float battery_voltage = 0;
    int32_t battery_current_ma = 0;
    float battery_temperature = 22;
    float motor_temperature = 25;
    float capacitor_temperature = 25;
    float ambient = 20;

    // Charger: stage as the charger reports it, and its power.
    uint8_t charger_stage = 6;
    float charge_kw = 3.0f;
    float charger_stage_seconds = 0;

    // GPS.
    bool gps_fix = true;

    // Lifetime usage, whole seconds, and the fraction carried over.
    uint32_t lifetime_seconds = 123 * 3600;
    double lifetime_carry = 0;

    // Throttle calibration as stored in the MCM.
    uint8_t throttle_type = 0;
    uint16_t setpoints[4] = {1000, 1800, 2500, 4000};
    int32_t throttle_raw = 2500;

    // Versions and configuration values reported on request.
    uint16_t mcm_version[4] = {2, 4, 1, 17};
    uint32_t log_number = 12345;
    uint8_t drive_version[3] = {1, 12, 1};
    uint16_t drive_bad_config_count = 0;
    uint16_t drive_config_crc = 0xBEEF;

    // Codes set by hand; the model adds the low-battery warnings itself.
    std::set<uint32_t> errors;
    std::set<uint32_t> warnings;
    std::set<uint32_t> error_history;
    std::set<uint32_t> warning_history;

    // Advances the model by dt seconds.
    void step(double dt);

    // Active warnings including those the state of charge raises.
    std::set<uint32_t> active_warnings() const;
    // Throttle gear code: 0 neutral, 1 forward, 2 reverse.
    uint8_t gear() const;
    // Calculated throttle value, -1 to 1.
    float calculated_throttle() const;
    // Charging time left in seconds (0 when not charging).
    uint16_t charge_seconds_left() const;
    // UTC time as hhmmss.s and date as ddmmyy, from the host's clock; 0 without a fix.
    float utc_time() const;
    float utc_date() const;

    // One line per group of values, for the "status" command.
    std::string describe() const;
};
