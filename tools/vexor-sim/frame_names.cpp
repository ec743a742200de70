/*
 * Gives CAN identifiers readable names from one fixed table. can_frame_name() looks up a single
 * identifier and can_frame_names_json() writes out the whole table, so the two agree and a new
 * frame needs only a new row.
 */
#include "frame_names.h"

#include "AdminActions.h"
#include "CANCommunicator.h"
#include "CANUpdate.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

struct FrameName {
    uint32_t id;
    const char *name;
};

const FrameName NAMES[] = {
    {CAN_ID_MCM_STATE, "MCM state"},
    {CAN_ID_BATTERY_STATUS, "battery status"},
    {CAN_ID_BATTERY_MEASUREMENTS, "battery measurements"},
    {CAN_ID_ESC_STATUS, "ESC status"},
    {CAN_ID_ESC_TEMPERATURES, "ESC temperatures"},
    {CAN_ID_ESC_SPEED_CURRENT, "ESC speed and current"},
    {CAN_ID_ESC_VOLTAGE, "ESC voltage"},
    {CAN_ID_TORQUE_COMMAND, "torque command"},
    {CAN_ID_CHARGER, "charger"},
    {CAN_ID_ACTIVE_ERRORS, "active errors"},
    {CAN_ID_ACTIVE_WARNINGS, "active warnings"},
    {CAN_ID_ERROR_HISTORY, "error history"},
    {CAN_ID_WARNING_HISTORY, "warning history"},
    {CAN_ID_GPS_TIME, "GPS time"},
    {CAN_ID_GPS_STATUS, "GPS status"},
    {CAN_ID_MCM_INDEXED, "MCM indexed answer"},
    {CAN_ID_MCM_FIRMWARE, "MCM firmware"},
    {CAN_ID_MCM_LIFETIME, "MCM lifetime"},
    {CAN_ID_ADMIN_STATUS, "admin status"},
    {CAN_ID_ADMIN_COMMAND, "admin command"},
    {CAN_ID_DISPLAY_REQUEST, "display request"},
    {CAN_ID_DISPLAY_HEARTBEAT, "display heartbeat"},
    {CANUPDATE_ID_START, "update start"},
    {CANUPDATE_ID_LINE, "update line"},
    {CANUPDATE_ID_END, "update end"},
    {CANUPDATE_ID_START_ANSWER, "update start answer"},
    {CANUPDATE_ID_LINE_ANSWER, "update line answer"},
    {CANUPDATE_ID_END_ANSWER, "update end answer"},
};

} // namespace

// Searches row by row, and the first match wins. The result points to a string literal, so it
// stays valid and the caller must not free it.
const char *can_frame_name(uint32_t id) {
    for (const FrameName &f : NAMES)
        if (f.id == id)
            return f.name;
    return nullptr;
}

std::string can_frame_names_json() {
    // The ordered type keeps the rows in table order, where the plain JSON type would sort them by
    // key.
    nlohmann::ordered_json names = nlohmann::ordered_json::object();
    for (const FrameName &f : NAMES) {
        // Eight digits and the closing zero fit. 0x7FF is the largest 11-bit identifier: 0x702
        // becomes "702", while 0x12345 would become "00012345".
        char key[16];
        // The trace writes standard identifiers in three digits, extended in eight.
        std::snprintf(key, sizeof key, f.id > 0x7FF ? "%08X" : "%03X", f.id);
        names[key] = f.name;
    }
    return names.dump() + "\n";
}
