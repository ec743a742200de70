/*
 * Builds the display's outgoing frames and hands them to CANSend. The public functions choose a
 * code or index, and the helpers lay out the bytes: one byte for a plain request, four for an
 * indexed one, two or eight for an admin command. No state is kept between calls, so timing and
 * repetition are up to the caller.
 */
#include "AdminActions.h"

#include "CANCommunicator.h"
#include "can.h"

namespace {

constexpr CAN_PORTS_T SEND_PORT = 0;

int send(uint32_t id, const uint8_t *data, uint32_t length) {
    return CANSend(SEND_PORT, id, 0, data, length);
}

int request(uint8_t code) {
    return send(CAN_ID_DISPLAY_REQUEST, &code, 1);
}

int request_index(uint16_t index, uint8_t sub) {
    // Low byte first, as u16_at reads the answers: index 0x2002 with sub 0 goes out as 02 20 00
    // 00.
    uint8_t data[4] = {static_cast<uint8_t>(index & 0xFF), static_cast<uint8_t>(index >> 8), sub, 0};
    return send(CAN_ID_DISPLAY_REQUEST, data, sizeof data);
}

// The full 8-byte form; only the update commands go in 2 bytes.
int admin(uint8_t command, uint32_t length) {
    // The bytes not listed are zero; length must not exceed these 8.
    uint8_t data[8] = {command, CAN_DISPLAY_NODE};
    return send(CAN_ID_ADMIN_COMMAND, data, length);
}

} // namespace

int sendDisplayHeartBeat() {
    uint8_t state = DISPLAY_HEARTBEAT_OPERATIONAL;
    return send(CAN_ID_DISPLAY_HEARTBEAT, &state, 1);
}

// The answer arrives as bitmap frames on 0x382, not as an indexed frame.
int requestFaultHistory() {
    return request_index(MCM_INDEX_FAULT_HISTORY, 0);
}
int requestWarningHistory() {
    return request_index(MCM_INDEX_WARNING_HISTORY, 0);
}
int requestMCMVersions() {
    return request(MCM_REQ_MCM_VERSIONS);
}
int requestLogVersion() {
    return request(MCM_REQ_LOG_VERSION);
}
int requestEmDriveFirmwareVersion() {
    return request(MCM_REQ_DRIVE_FIRMWARE);
}
// Names the wanted state, whereas the toggles below carry none.
int sendReverseFlowRequest(bool on) {
    return request(on ? MCM_REQ_REVERSE_FLOW_ON : MCM_REQ_REVERSE_FLOW_OFF);
}
int sendReverseBucketToggleRequest() {
    return request(MCM_REQ_REVERSE_BUCKET_TOGGLE);
}
int sendNightModeToggleRequest() {
    return request(MCM_REQ_NIGHT_MODE_TOGGLE);
}
int requestThrottleConfig() {
    return request_index(MCM_INDEX_THROTTLE, 0);
}
// Sub 1 is decoded into the calculated value and gear, sub 0 into type and raw value.
int requestCalculatedThrottleValue() {
    return request_index(MCM_INDEX_THROTTLE, 1);
}

int sendThrottleTypeSave(uint32_t type) {
    uint8_t data[4] = {MCM_INDEX_THROTTLE_STORE & 0xFF, MCM_INDEX_THROTTLE_STORE >> 8, 0,
                       static_cast<uint8_t>(type != 0 ? 1 : 0)};
    return send(CAN_ID_DISPLAY_REQUEST, data, sizeof data);
}

int sendThrottleSetpointSave(uint32_t setpoint, unsigned short value) {
    uint8_t data[5] = {MCM_INDEX_THROTTLE_STORE & 0xFF, MCM_INDEX_THROTTLE_STORE >> 8,
                       static_cast<uint8_t>(setpoint + 1), static_cast<uint8_t>(value & 0xFF),
                       static_cast<uint8_t>(value >> 8)};
    return send(CAN_ID_DISPLAY_REQUEST, data, sizeof data);
}

int loadMCMConfig() {
    return admin(ADMIN_CMD_LOAD_CONFIG, 8);
}
int exportMCMConfig() {
    return admin(ADMIN_CMD_EXPORT_CONFIG, 8);
}
int exportMCMLog() {
    return admin(ADMIN_CMD_EXPORT_LOG, 8);
}
int updateMCMSoftware() {
    return admin(ADMIN_CMD_UPDATE_SOFTWARE, 2);
}
int rebootMCM() {
    return admin(ADMIN_CMD_REBOOT, 8);
}
int requestDisplayUpdate() {
    return admin(ADMIN_CMD_DISPLAY_UPDATE, 2);
}
