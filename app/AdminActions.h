#pragma once
// Every frame the display sends of its own accord: heartbeat, requests that
// the MCM answers with the frames the decoder reads, mode commands, throttle
// calibration values and the admin commands the MCM carries out with a USB
// drive. Each sends one standard frame on port 0 and returns CANSend's
// result (1 sent, 0 not sent). The display never waits for an answer.

#include <cstdint>

// Identifiers of the display (node 0x64) and of the admin channel.
constexpr uint32_t CAN_ID_DISPLAY_HEARTBEAT = 0x764;
constexpr uint32_t CAN_ID_DISPLAY_REQUEST = 0x5E4;
constexpr uint32_t CAN_ID_ADMIN_COMMAND = 0x5EF;
constexpr uint8_t CAN_DISPLAY_NODE = 0x64;

// Request command codes (a 1-byte frame, or byte 0 of an indexed one; the
// MCM tells them apart by length).
constexpr uint8_t MCM_REQ_MCM_VERSIONS = 0x01;
constexpr uint8_t MCM_REQ_LOG_VERSION = 0x04;
constexpr uint8_t MCM_REQ_REVERSE_FLOW_OFF = 0x05;
constexpr uint8_t MCM_REQ_REVERSE_FLOW_ON = 0x06;
constexpr uint8_t MCM_REQ_DRIVE_FIRMWARE = 0x08;
constexpr uint8_t MCM_REQ_REVERSE_BUCKET_TOGGLE = 0x09;
constexpr uint8_t MCM_REQ_NIGHT_MODE_TOGGLE = 0x0A;
constexpr uint16_t MCM_INDEX_THROTTLE_STORE = 0x0701; // sub 0 type, sub n + 1 setpoint n
constexpr uint8_t DISPLAY_HEARTBEAT_OPERATIONAL = 0x05;

// Admin command codes.
constexpr uint8_t ADMIN_CMD_LOAD_CONFIG = 0;
constexpr uint8_t ADMIN_CMD_EXPORT_CONFIG = 1;
constexpr uint8_t ADMIN_CMD_EXPORT_LOG = 2;
constexpr uint8_t ADMIN_CMD_UPDATE_SOFTWARE = 3;
constexpr uint8_t ADMIN_CMD_REBOOT = 4;
constexpr uint8_t ADMIN_CMD_DISPLAY_UPDATE = 5;

int sendDisplayHeartBeat();
int requestFaultHistory();
int requestWarningHistory();
int requestMCMVersions();
int requestLogVersion();
int requestEmDriveFirmwareVersion();
int sendReverseFlowRequest(bool on);
int sendReverseBucketToggleRequest();
int sendNightModeToggleRequest();
int requestThrottleConfig();
int requestCalculatedThrottleValue();

// Throttle calibration stores: the type (any non-zero type is sent as 1) and
// setpoint number setpoint (sent as setpoint + 1) with its 16-bit value.
// The wizard's savers wrap these with its own enumerations.
int sendThrottleTypeSave(uint32_t type);
int sendThrottleSetpointSave(uint32_t setpoint, unsigned short value);

// Admin commands; the MCM reports their progress on 0x66F, except for the
// display update, which it answers with the update stream.
int loadMCMConfig();
int exportMCMConfig();
int exportMCMLog();
int updateMCMSoftware();
int rebootMCM();
int requestDisplayUpdate();
