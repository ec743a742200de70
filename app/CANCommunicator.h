#pragma once
// The vehicle state: everything the display knows about the boat, written by
// the frame decoder (CAN poll thread) and the link supervision, read by the
// UI (main thread).
//
// One recursive lock guards the whole object. The decoder takes it for each
// frame, the supervision for each pass, and the UI for each update pass
// (CANCommsGuard); nothing reads a text or a record outside it. A pass that
// also reads the notification sets takes their locks inside this one, never
// the other way round (the decoder holds a set's lock alone). Values keep
// the form in which they arrived; the screens format them.

#include <cstdint>
#include <string>

#include "can_drv.h"
#include "notifications/HistoryMapping.h"
#include "notifications/NotificationMapping.h"

// Operating states of system_state.
enum : uint8_t {
    SYSTEM_STATE_POWERING_DOWN = 0,
    SYSTEM_STATE_STARTING = 1,
    SYSTEM_STATE_DRIVE = 2,
    SYSTEM_STATE_CHARGING = 3,
    SYSTEM_STATE_STANDBY = 4,
    SYSTEM_STATE_FAULT = 5,
    SYSTEM_STATE_NO_COMMUNICATION = 7,
};

// Charger stages of charge_state (any other value is an error stage).
enum : uint32_t {
    CHARGE_STATE_STARTING = 0,
    CHARGE_STATE_CHARGING = 1,
    CHARGE_STATE_BALANCING = 2,
    CHARGE_STATE_DONE = 3,
    CHARGE_STATE_NO_COMMUNICATION = 4,
    CHARGE_STATE_STOPPED = 6,
};

// night_mode values.
enum : uint32_t { NIGHT_MODE_UNKNOWN = 0, NIGHT_MODE_OFF = 1, NIGHT_MODE_ON = 2 };

// admin_status result codes.
enum : uint8_t { ADMIN_RESULT_COMPLETE = 0, ADMIN_RESULT_NO_USB = 10, ADMIN_RESULT_IN_PROGRESS = 11 };

// admin_status action codes: the MCM's USB actions, then the display's own
// update phases.
enum : uint16_t {
    ADMIN_ACTION_NONE = 0,
    ADMIN_ACTION_LOAD_CONFIG = 0x6400,
    ADMIN_ACTION_EXPORT_CONFIG = 0x6401,
    ADMIN_ACTION_EXPORT_LOGS = 0x6402,
    ADMIN_ACTION_SOFTWARE_UPDATE = 0x6403,
    ADMIN_ACTION_REBOOT = 0x6404,
    ADMIN_ACTION_DISPLAY_SETUP = 0x6500,
    ADMIN_ACTION_DISPLAY_DOWNLOADING = 0x6501,
    ADMIN_ACTION_DISPLAY_INSTALLING = 0x6502,
    ADMIN_ACTION_DISPLAY_FINISHED = 0x6503,
    ADMIN_ACTION_DISPLAY_FAILED = 0x6504,
};

// Identifiers the display receives (standard frames).
constexpr uint32_t CAN_ID_ESC_STATUS = 0x181;
constexpr uint32_t CAN_ID_ESC_TEMPERATURES = 0x281;
constexpr uint32_t CAN_ID_ESC_SPEED_CURRENT = 0x381;
constexpr uint32_t CAN_ID_ESC_VOLTAGE = 0x481;
constexpr uint32_t CAN_ID_TORQUE_COMMAND = 0x201;
constexpr uint32_t CAN_ID_BATTERY_STATUS = 0x18A;
constexpr uint32_t CAN_ID_BATTERY_MEASUREMENTS = 0x28A;
constexpr uint32_t CAN_ID_ACTIVE_ERRORS = 0x182;
constexpr uint32_t CAN_ID_ACTIVE_WARNINGS = 0x282;
constexpr uint32_t CAN_ID_ERROR_HISTORY = 0x382;
constexpr uint32_t CAN_ID_WARNING_HISTORY = 0x482;
constexpr uint32_t CAN_ID_CHARGER = 0x198;
constexpr uint32_t CAN_ID_GPS_TIME = 0x1EE;
constexpr uint32_t CAN_ID_GPS_STATUS = 0x2EE;
constexpr uint32_t CAN_ID_MCM_STATE = 0x702;
constexpr uint32_t CAN_ID_MCM_INDEXED = 0x664;
constexpr uint32_t CAN_ID_MCM_FIRMWARE = 0x665;
constexpr uint32_t CAN_ID_MCM_LIFETIME = 0x667;
constexpr uint32_t CAN_ID_ADMIN_STATUS = 0x66F;

// Indices of the MCM's indexed frames (answers on 0x664, requests on 0x5E4).
constexpr uint16_t MCM_INDEX_KEEP_ALIVE = 0x6000;
constexpr uint16_t MCM_INDEX_LOG_VERSION = 0x6200;
constexpr uint16_t MCM_INDEX_THROTTLE = 0x6201;
constexpr uint16_t MCM_INDEX_DRIVE = 0x6202;

// Flags in byte 1 of the state frame 0x702.
constexpr uint8_t MCM_FLAG_TETHER = 0x01;
constexpr uint8_t MCM_FLAG_NEUTRAL = 0x02;
constexpr uint8_t MCM_FLAG_PLUG_DISCONNECTED = 0x04;
constexpr uint8_t MCM_FLAG_SYSTEM_OK = 0x08;
constexpr uint8_t MCM_FLAG_NIGHT_MODE = 0x10;

// Indices of the history requests (answered by the history bitmaps).
constexpr uint16_t MCM_INDEX_FAULT_HISTORY = 0x2002;
constexpr uint16_t MCM_INDEX_WARNING_HISTORY = 0x2005;

// Placeholder of a version text not yet received.
extern const char *const CAN_TEXT_UNKNOWN;

struct EscInfo {
    float motor_speed = 0;           // rpm
    uint32_t status_word = 0;        // 16-bit status of the motor controller
    float motor_temperature = 0;     // °C
    float capacitor_temperature = 0; // °C
    uint8_t seen = 0;                // status frame in this supervision period
    uint32_t silent_periods = 0;
    float phase_a_current = 0; // A
    float dc_link_voltage = 0; // V
};

struct BatteryInfo {
    uint32_t soc = 0;       // percent
    float temperature = 0;  // °C
    float voltage = 0;      // V
    int32_t current_ma = 0; // negative while discharging
    uint8_t seen = 0;       // status frame in this supervision period
    uint32_t silent_periods = 0;
};

struct ThrottleInfo {
    uint8_t throttle_type = 0;
    float raw_value = 0;
    float calculated_value = 0;
    float torque_request = 0;
    uint8_t gear = 0;
    float torque_scale = 2.632f; // torque_request to percent of full torque
    uint8_t reverse_flow_active = 0;
};

struct GpsInfo {
    float utc_time = 0; // 0 or less: no fix
    char gps_status = '-';
    float speed = 0;
    float utc_date = 0;
};

struct AdminStatus {
    uint8_t result = 0;
    uint16_t action = 0;
    uint8_t active = 0; // a new status arrived; cleared by the UI
    uint16_t idle_passes = 0;
};

struct CANUpdateInfoObj {
    uint8_t system_state = SYSTEM_STATE_NO_COMMUNICATION;
    EscInfo *esc = nullptr;
    BatteryInfo *battery = nullptr;
    ThrottleInfo *throttle = nullptr;
    std::string mcm_firmware_version = CAN_TEXT_UNKNOWN;
    std::string mcm_log_version = CAN_TEXT_UNKNOWN;
    uint8_t mcm_seen = 0;
    uint32_t mcm_silent_periods = 0;
    CAN_STATISTICS_T can_statistics{};
    int32_t can_state = 0;
    GpsInfo *gps = nullptr;
    AdminStatus *admin_status = nullptr;
    uint32_t charge_state = CHARGE_STATE_STOPPED;
    uint16_t charge_time_remaining = 0; // seconds
    uint32_t lifetime_seconds = 0;
    uint8_t tether_connected = 0;
    uint8_t throttle_neutral = 0;
    uint8_t charge_plug_disconnected = 0;
    uint8_t system_ok = 0;
    std::string drive_firmware_version = CAN_TEXT_UNKNOWN;
    uint16_t drive_bad_config_count = 0;
    uint16_t drive_config_crc = 0;
    uint32_t night_mode = NIGHT_MODE_UNKNOWN;
};

// The one vehicle state object, created with its sub-records on the first
// call; the same pointer ever after. Never null.
CANUpdateInfoObj *findCANCommunicator();

// The state object's lock (recursive).
void CANCommsLock();
void CANCommsUnlock();

// Holds the state object's lock for a scope: one UI pass, one frame.
class CANCommsGuard {
  public:
    CANCommsGuard() { CANCommsLock(); }
    ~CANCommsGuard() { CANCommsUnlock(); }
    CANCommsGuard(const CANCommsGuard &) = delete;
    CANCommsGuard &operator=(const CANCommsGuard &) = delete;
};

// Decodes one received frame into the vehicle state, the active set and the
// history, and hands the display-update stream to its module. The receive
// callback of both ports; the identifier alone selects the handling.
void canReceiveInterpret(CAN_PORTS_T port, CAN_MSG_T *frame);

// Applies one bitmap frame (8 bytes: page, then 56 bits) to the active set
// or to the history: a code is present exactly while its bit is set.
void readBytesFromCANMsg(const uint8_t *data, NotificationMapping::NotificationType type);
void readBytesFromCANMsg(const uint8_t *data, HistoryMapping::HistoryType type);

// Link supervision on the main thread. pollingInit once after start-up:
// first requests, heartbeat, stopwatches. pollCANCheck every frame:
// counters, heartbeat every 500 ms, device silence every 600 ms, history
// request every 30 s.
void pollingInit();
void pollCANCheck();
