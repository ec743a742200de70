/*
 * Builds CAN frames byte by byte from plain values. Each public builder starts from a zeroed frame
 * with its identifier, then writes its fields at fixed offsets, numbers low byte first, so bytes
 * it does not set stay 0. The drive frames share one identifier and are told apart by an index and
 * a sub-index in their first three bytes. Nothing is sent or kept here: the caller gets the frame
 * by value.
 */
#include "vehicle_frames.h"

#include "CANCommunicator.h"

#include <cstring>

namespace vehicle_frames {

namespace {

// Low byte first: 0x1234 is stored as 34 12.
void put_u16(CAN_MSG_T &f, int at, uint16_t v) {
    f.data[at] = static_cast<uint8_t>(v);
    f.data[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put_u32(CAN_MSG_T &f, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        f.data[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Copies the bit pattern, since a cast to an integer would turn 1234.6 into 1234.
void put_f32(CAN_MSG_T &f, int at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put_u32(f, at, bits);
}

CAN_MSG_T empty(uint32_t id) {
    CAN_MSG_T f{};
    f.id = id;
    f.length = 8;
    return f;
}

CAN_MSG_T indexed(uint16_t index, uint8_t sub) {
    CAN_MSG_T f = empty(CAN_ID_MCM_INDEXED);
    put_u16(f, 0, index);
    f.data[2] = sub;
    return f;
}

} // namespace

// The length follows the list here, where the other builders keep 8 bytes; the list must fit into
// f.data.
CAN_MSG_T frame(uint32_t id, std::initializer_list<uint8_t> bytes) {
    CAN_MSG_T f = empty(id);
    f.length = static_cast<uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), f.data);
    return f;
}

CAN_MSG_T state(uint8_t system_state, uint8_t flags, uint8_t soc) {
    CAN_MSG_T f = empty(CAN_ID_MCM_STATE);
    f.data[0] = system_state;
    f.data[1] = flags;
    f.data[3] = soc;
    // Bytes 4 to 7 hold a torque scale of 0, which the display ignores.
    return f;
}

CAN_MSG_T gps_time(float utc_time) {
    CAN_MSG_T f = empty(CAN_ID_GPS_TIME);
    put_f32(f, 0, utc_time);
    return f;
}

CAN_MSG_T gps_speed(float knots) {
    CAN_MSG_T f = empty(CAN_ID_GPS_STATUS);
    put_f32(f, 0, knots);
    f.data[4] = 'A';
    return f;
}

CAN_MSG_T battery_temperature(float celsius) {
    CAN_MSG_T f = empty(CAN_ID_BATTERY_STATUS);
    // Scaled by 8 and cut toward zero: -5.5 becomes -44, or 0xFFD4, stored as D4 FF. Going through
    // int16_t first keeps the sign.
    put_u16(f, 3, static_cast<uint16_t>(static_cast<int16_t>(celsius * 8)));
    return f;
}

CAN_MSG_T battery_measurements(float volts, int32_t current_ma) {
    CAN_MSG_T f = empty(CAN_ID_BATTERY_MEASUREMENTS);
    // Volts go in steps of 1/1024, so 48.0 is stored as 49152; the current stays in milliamperes,
    // as two's complement when negative.
    put_u32(f, 0, static_cast<uint32_t>(static_cast<int32_t>(volts * 1024)));
    put_u32(f, 4, static_cast<uint32_t>(current_ma));
    return f;
}

CAN_MSG_T esc_temperatures(float motor, float capacitor) {
    CAN_MSG_T f = empty(CAN_ID_ESC_TEMPERATURES);
    put_f32(f, 0, motor);
    put_f32(f, 4, capacitor);
    return f;
}

CAN_MSG_T esc_speed(float rpm) {
    CAN_MSG_T f = empty(CAN_ID_ESC_SPEED_CURRENT);
    put_f32(f, 0, rpm);
    return f;
}

CAN_MSG_T esc_voltage(float dc_link_volts) {
    CAN_MSG_T f = empty(CAN_ID_ESC_VOLTAGE);
    put_f32(f, 0, dc_link_volts);
    return f;
}

CAN_MSG_T torque_request(float request) {
    CAN_MSG_T f = empty(CAN_ID_TORQUE_COMMAND);
    // The float starts at byte 1; byte 0 stays 0.
    put_f32(f, 1, request);
    return f;
}

CAN_MSG_T charger(uint8_t stage, uint16_t seconds_left) {
    CAN_MSG_T f = empty(CAN_ID_CHARGER);
    f.data[4] = stage;
    put_u16(f, 5, seconds_left);
    return f;
}

CAN_MSG_T lifetime(uint32_t seconds) {
    CAN_MSG_T f = empty(CAN_ID_MCM_LIFETIME);
    put_u32(f, 0, seconds);
    return f;
}

CAN_MSG_T drive_firmware(uint8_t major, uint8_t minor, uint8_t patch) {
    CAN_MSG_T f = indexed(MCM_INDEX_DRIVE, 0);
    f.data[3] = major;
    f.data[4] = minor;
    f.data[5] = patch;
    return f;
}

CAN_MSG_T drive_bad_config(uint16_t count) {
    CAN_MSG_T f = indexed(MCM_INDEX_DRIVE, 1);
    put_u16(f, 3, count);
    return f;
}

CAN_MSG_T drive_config_crc(uint16_t crc) {
    CAN_MSG_T f = indexed(MCM_INDEX_DRIVE, 2);
    put_u16(f, 3, crc);
    return f;
}

} // namespace vehicle_frames
