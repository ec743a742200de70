/*
 * Advances a simulated electric boat in time steps and derives the values reported about it. Each
 * step works in a fixed order: the throttle demand moves torque and shaft speed, which give the
 * drive power, and the charger stage gives the charging power. The difference of the two powers
 * moves the state of charge, and from that follow voltage and current, then the temperatures and
 * the usage time. The const methods read what the last step left in the public fields and change
 * nothing. Only the UTC methods look at the host's clock.
 */
#include "boat_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr float PACK_KWH = 10.0f;
constexpr float MAX_DRIVE_KW = 10.0f;
constexpr float MAX_RPM = 3000.0f;
constexpr float MAX_KNOTS = 25.0f;
constexpr float TORQUE_RATE_PER_S = 50.0f; // percent per second
constexpr float RPM_TAU_S = 1.0f;
constexpr float MOTOR_TEMP_TAU_S = 60.0f;
constexpr float BATTERY_TEMP_TAU_S = 300.0f;
constexpr float CHARGER_START_S = 3.0f;
constexpr float BALANCE_FROM_SOC = 95.0f;
constexpr uint32_t WARNING_LOW_BATTERY = 0x218;
constexpr uint32_t WARNING_CRITICAL_SOC = 0x219;
constexpr float LOW_BATTERY_SOC = 15.0f;
constexpr float CRITICAL_SOC = 5.0f;

enum : uint8_t { STATE_DRIVE = 2, STATE_CHARGING = 3 };
// The numeric order matters: step() treats codes up to STAGE_DONE as a running or finished charge,
// and higher ones as a charger that must start afresh.
enum : uint8_t {
    STAGE_STARTING = 0,
    STAGE_CHARGING = 1,
    STAGE_BALANCING = 2,
    STAGE_DONE = 3,
    STAGE_STOPPED = 6
};

// First-order lag: after tau seconds about 63 percent of the gap is closed. With tau 1, a speed of
// 0 heading for 3000 reaches about 1896 after one second. The exponential form does not overshoot,
// however long the step; tau must not be zero.
float approach(float value, float target, float dt, float tau) {
    return value + (target - value) * (1 - std::exp(-dt / tau));
}

} // namespace

void BoatModel::step(double dt_s) {
    float dt = static_cast<float>(dt_s);
    // Leaving the drive state or losing the tether only sets the demand to zero, so torque ramps
    // down at the usual rate and does not drop at once.
    bool driving = state == STATE_DRIVE && tether;
    float demand = driving ? std::clamp(throttle_demand, -100.0f, 100.0f) : 0.0f;
    // The limit is per step: with dt 0.01 torque moves by at most 0.5 percent, so going from 0 to
    // 100 takes two seconds.
    float max_step = TORQUE_RATE_PER_S * dt;
    torque_percent += std::clamp(demand - torque_percent, -max_step, max_step);
    motor_rpm = approach(motor_rpm, torque_percent / 100.0f * MAX_RPM, dt, RPM_TAU_S);
    speed_knots = std::fabs(motor_rpm) / MAX_RPM * MAX_KNOTS;
    float load = std::fabs(torque_percent) / 100.0f;
    // Power is the product of the torque and speed fractions. Settled at 80 percent, the motor
    // turns at 2400 rpm and draws 0.8 * 0.8 * 10 = 6.4 kW, in reverse as well as forward.
    float drive_kw = load * std::fabs(motor_rpm) / MAX_RPM * MAX_DRIVE_KW;

    // Charging runs through its stages while the plug is in.
    float charge_kw_now = 0;
    if (state == STATE_CHARGING && !plug_disconnected) {
        // A finished charge is not restarted here. It stays done until the plug is pulled or the
        // state changes, which sets the stage to stopped.
        if (charger_stage == STAGE_STOPPED || charger_stage > STAGE_DONE) {
            charger_stage = STAGE_STARTING;
            charger_stage_seconds = 0;
        }
        charger_stage_seconds += dt;
        // These tests are separate ifs, so one step can pass through several stages. A full pack
        // goes from starting to done in the step that ends the start delay and draws no charging
        // power.
        if (charger_stage == STAGE_STARTING && charger_stage_seconds >= CHARGER_START_S)
            charger_stage = STAGE_CHARGING;
        if (charger_stage == STAGE_CHARGING && soc >= BALANCE_FROM_SOC)
            charger_stage = STAGE_BALANCING;
        if (charger_stage == STAGE_BALANCING && soc >= 100.0f)
            charger_stage = STAGE_DONE;
        if (charger_stage == STAGE_CHARGING)
            charge_kw_now = charge_kw;
        else if (charger_stage == STAGE_BALANCING)
            charge_kw_now = charge_kw * 0.2f;
    } else if (charger_stage <= STAGE_DONE) {
        charger_stage = STAGE_STOPPED;
    }

    float net_kw = charge_kw_now - drive_kw;
    // kW times seconds over 3600 gives kWh, taken as a percentage of the pack: 3 kW for an hour
    // adds 30 percent.
    soc = std::clamp(soc + net_kw * dt / 3600.0f / PACK_KWH * 100.0f, 0.0f, 100.0f);
    float open_circuit = 44.0f + 6.0f * soc / 100.0f;
    battery_voltage = open_circuit + net_kw * 0.15f; // sag under load, rise while charging
    // Positive current charges and negative current discharges. At 80 percent charge with 6.4 kW
    // of drive power the voltage is 48.8 - 0.96 = 47.84 V, and the current about -133779 mA.
    battery_current_ma = static_cast<int32_t>(std::lround(net_kw * 1000.0f / battery_voltage * 1000.0f));
    phase_current = drive_kw * 1000.0f / std::max(battery_voltage, 1.0f) * 1.2f;

    motor_temperature = approach(motor_temperature, ambient + 5 + 60 * load, dt, MOTOR_TEMP_TAU_S);
    capacitor_temperature = approach(capacitor_temperature, ambient + 5 + 30 * load, dt, MOTOR_TEMP_TAU_S);
    battery_temperature = approach(battery_temperature, ambient + 2 + 10 * load + 5 * charge_kw_now / 3.0f,
                                   dt, BATTERY_TEMP_TAU_S);

    if (state != 0) {
        // A step is usually a fraction of a second and would be cut to zero if added to the
        // integer counter directly. The carry collects fractions until a whole second can be moved
        // over.
        lifetime_carry += dt_s;
        uint32_t whole = static_cast<uint32_t>(lifetime_carry);
        lifetime_seconds += whole;
        lifetime_carry -= whole;
    }
}

std::set<uint32_t> BoatModel::active_warnings() const {
    // Works on a copy, so the warnings raised by low charge vanish by themselves when soc rises
    // again and do not mix with those set by hand. At 4 percent both are added, at exactly 15
    // neither.
    std::set<uint32_t> out = warnings;
    if (soc < LOW_BATTERY_SOC)
        out.insert(WARNING_LOW_BATTERY);
    if (soc < CRITICAL_SOC)
        out.insert(WARNING_CRITICAL_SOC);
    return out;
}

uint8_t BoatModel::gear() const {
    // Follows the demand, not the torque, so the gear changes at once while the drive train is
    // still ramping. From -1 to 1 percent counts as neutral.
    if (throttle_demand > 1.0f)
        return 1;
    if (throttle_demand < -1.0f)
        return 2;
    return 0;
}

float BoatModel::calculated_throttle() const {
    return std::clamp(throttle_demand, -100.0f, 100.0f) / 100.0f;
}

uint16_t BoatModel::charge_seconds_left() const {
    if (charger_stage != STAGE_CHARGING && charger_stage != STAGE_BALANCING)
        return 0;
    float kwh = (100.0f - soc) / 100.0f * PACK_KWH;
    float seconds = kwh / std::max(charge_kw, 0.1f) * 3600.0f;
    // The lower bound of 1 keeps a running charge apart from the 0 that means not charging. At 80
    // percent and 3 kW the result is 2 / 3 * 3600 = 2400 s; with charge_kw 0 the 0.1 kW floor
    // gives 72000, cut to 65535.
    return static_cast<uint16_t>(std::clamp(seconds, 1.0f, 65535.0f));
}

float BoatModel::utc_time() const {
    if (!gps_fix)
        return 0;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    // Packs the time into decimal digits: 14:05:09 becomes 140509. A float holds whole numbers of
    // this size exactly.
    return static_cast<float>(tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec);
}

float BoatModel::utc_date() const {
    if (!gps_fix)
        return 0;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    // tm_mon counts from 0 and tm_year from 1900, hence the + 1 and the % 100. Day 7 of month 3 in
    // year 25 gives 70325.
    return static_cast<float>(tm.tm_mday * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_year % 100);
}

std::string BoatModel::describe() const {
    char out[640];
    std::snprintf(out, sizeof out,
                  "state %u tether %d plug %s system_ok %d night %d reverse_flow %d\n"
                  "throttle %.0f%% torque %.1f%% rpm %.0f speed %.1f kn gear %u\n"
                  "soc %.1f%% voltage %.2f V current %d mA battery %.1f C motor %.1f C capacitor %.1f C\n"
                  "charger stage %u left %u s at %.1f kW\n"
                  "gps %s lifetime %u s\n"
                  "errors %zu warnings %zu history %zu/%zu\n",
                  state, tether, plug_disconnected ? "out" : "in", system_ok, night_mode, reverse_flow,
                  throttle_demand, torque_percent, motor_rpm, speed_knots, gear(), soc, battery_voltage,
                  battery_current_ma, battery_temperature, motor_temperature, capacitor_temperature,
                  charger_stage, charge_seconds_left(), charge_kw, gps_fix ? "fix" : "no fix",
                  lifetime_seconds, errors.size(), active_warnings().size(), error_history.size(),
                  warning_history.size());
    return out;
}
