#include "CANCommunicator.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "AdminActions.h"
#include "CANUpdate.h"
#include "can_drv.h"
#include "difftimer.h"
#include "os/os_console.h"

const char *const CAN_TEXT_UNKNOWN = "Unknown";

namespace {

constexpr float TORQUE_SCALE_LIMIT = 10000.0f;
constexpr float BATTERY_TEMPERATURE_SCALE = 0.125f;
constexpr float BATTERY_VOLTAGE_SCALE = 1.0f / 1024.0f;

// Bitmap frames: 7 bytes of 8 codes per page.
constexpr uint32_t CODES_PER_PAGE = 56;
constexpr uint32_t ERROR_CODE_BASE = 0x100;
constexpr uint32_t WARNING_CODE_BASE = 0x200;

// Stopwatches of the supervision (created by the start-up).
constexpr uint32_t STOPWATCH_HEARTBEAT = 1;
constexpr uint32_t STOPWATCH_SPARE = 2;
constexpr uint32_t STOPWATCH_SUPERVISION = 4;
constexpr uint32_t STOPWATCH_HISTORY = 5;
constexpr uint32_t HEARTBEAT_PERIOD_MS = 500;
constexpr uint32_t SUPERVISION_PERIOD_MS = 600;
constexpr uint32_t HISTORY_PERIOD_S = 30;
// A device is silent once more than this many periods passed without it.
constexpr uint32_t SILENT_AFTER_PERIODS = 3;

constexpr CAN_PORTS_T SUPERVISED_PORT = 0;

CANUpdateInfoObj *CANCommsObject = nullptr;
std::once_flag m_createOnce;
std::recursive_mutex m_stateMutex;

uint16_t u16_at(const uint8_t *b, int i) {
    return static_cast<uint16_t>(b[i] | (b[i + 1] << 8));
}
uint32_t u32_at(const uint8_t *b, int i) {
    return static_cast<uint32_t>(b[i]) | (static_cast<uint32_t>(b[i + 1]) << 8) |
           (static_cast<uint32_t>(b[i + 2]) << 16) | (static_cast<uint32_t>(b[i + 3]) << 24);
}
int16_t s16_at(const uint8_t *b, int i) {
    return static_cast<int16_t>(u16_at(b, i));
}
int32_t s32_at(const uint8_t *b, int i) {
    return static_cast<int32_t>(u32_at(b, i));
}
float f32_at(const uint8_t *b, int i) {
    uint32_t bits = u32_at(b, i);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void decode_state_frame(CANUpdateInfoObj *s, const uint8_t *b) {
    s->system_state = b[0];
    s->tether_connected = (b[1] & MCM_FLAG_TETHER) != 0;
    s->throttle_neutral = (b[1] & MCM_FLAG_NEUTRAL) != 0;
    s->charge_plug_disconnected = (b[1] & MCM_FLAG_PLUG_DISCONNECTED) != 0;
    s->system_ok = (b[1] & MCM_FLAG_SYSTEM_OK) != 0;
    s->night_mode = (b[1] & MCM_FLAG_NIGHT_MODE) != 0 ? NIGHT_MODE_ON : NIGHT_MODE_OFF;
    s->battery->soc = b[3];
    float scale = f32_at(b, 4);
    // A short frame reads as 0 and a NaN fails both tests: the old scale stays.
    if (scale > 0.0f && scale < TORQUE_SCALE_LIMIT)
        s->throttle->torque_scale = scale;
    s->mcm_seen = 1;
}

// Returns true when the log version text changed, so it can be printed
// outside the lock.
bool decode_indexed_frame(CANUpdateInfoObj *s, const uint8_t *b, std::string *log_text) {
    uint16_t index = u16_at(b, 0);
    uint8_t sub = b[2];
    switch (index) {
    case MCM_INDEX_KEEP_ALIVE:
        s->mcm_seen = 1;
        break;
    case MCM_INDEX_LOG_VERSION:
        s->mcm_log_version = std::to_string(u32_at(b, 4));
        *log_text = s->mcm_log_version;
        return true;
    case MCM_INDEX_THROTTLE:
        if (sub == 0) {
            s->throttle->throttle_type = b[3];
            s->throttle->raw_value = static_cast<float>(s32_at(b, 4));
        } else if (sub == 1) {
            s->throttle->calculated_value = f32_at(b, 3);
            s->throttle->gear = b[7];
        } else if (sub == 2) {
            s->throttle->reverse_flow_active = b[3] != 0;
        }
        break;
    case MCM_INDEX_DRIVE:
        if (sub == 0) {
            s->drive_firmware_version =
                "v" + std::to_string(b[3]) + "." + std::to_string(b[4]) + "." + std::to_string(b[5]);
        } else if (sub == 1) {
            s->drive_bad_config_count = u16_at(b, 3);
        } else if (sub == 2) {
            s->drive_config_crc = u16_at(b, 3);
        }
        break;
    default:
        break;
    }
    return false;
}

// Console lines of a bitmap frame, built by hand and written once per frame:
// a frame with every bit set makes 112 lines, too many for one printf each.
// They are written after the set's lock is released and never wait for the
// console, so neither the UI (which reads the set) nor the bus waits for it.
class BitmapLog {
  public:
    void put(const char *text) {
        while (*text != '\0')
            m_text[m_length++] = *text++;
    }
    void put_decimal(uint32_t v) {
        char digits[10];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0)
            m_text[m_length++] = digits[--n];
    }
    void put_hex(uint32_t v) {
        char digits[8];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v & 0xF];
            v >>= 4;
        } while (v != 0);
        while (n > 0)
            m_text[m_length++] = digits[--n];
    }
    void flush() {
        os_console_write_nowait(m_text, m_length);
        m_length = 0;
    }

  private:
    // 56 pairs of lines of at most 56 and 9 characters.
    char m_text[56 * 72];
    size_t m_length = 0;
};

// Every frame states the whole of its page: set bits are added, clear bits
// removed, so the receiver mirrors the MCM exactly.
template <typename Add, typename Remove>
void apply_bitmap(const uint8_t *data, bool error, Add add, Remove remove, BitmapLog &log) {
    uint32_t page = data[0];
    uint32_t base = error ? ERROR_CODE_BASE : WARNING_CODE_BASE;
    uint32_t type = error ? 1 : 2;
    for (uint32_t i = 1; i <= 7; ++i) {
        for (uint32_t j = 0; j <= 7; ++j) {
            uint32_t offset = page * CODES_PER_PAGE + (i - 1) * 8 + j;
            auto code = static_cast<NotificationCode>(base | offset);
            if ((data[i] & (1u << j)) == 0) {
                remove(code);
                continue;
            }
            // "i:" carries the bit and "j:" the byte: the log keeps its established form.
            log.put("i:");
            log.put_decimal(j);
            log.put(", j: ");
            log.put_decimal(i);
            log.put(" ,index:");
            log.put_decimal(page);
            log.put(" , pos");
            log.put_hex(code);
            log.put(", type :");
            log.put_decimal(type);
            log.put("\n");
            add(code);
            log.put("data: ");
            log.put_hex(data[i]);
            log.put("\n");
        }
    }
}

// Phases of the display's own update, reported into the admin status.
void report_update_phase(uint8_t result, uint16_t action) {
    CANUpdateInfoObj *s = findCANCommunicator();
    CANCommsGuard guard;
    s->admin_status->result = result;
    s->admin_status->action = action;
    s->admin_status->active = 1;
}

bool stopwatch_due_ms(uint32_t index, uint32_t period_ms) {
    return DiffTimerGetElapsedMilliseconds(index) >= period_ms;
}

// One period of evidence: a device seen resets its count, one not seen
// counts on; past the threshold its values are cleared again every pass.
void supervision_pass(CANUpdateInfoObj *s) {
    EscInfo *esc = s->esc;
    BatteryInfo *battery = s->battery;
    esc->silent_periods = esc->seen ? 0 : esc->silent_periods + 1;
    battery->silent_periods = battery->seen ? 0 : battery->silent_periods + 1;
    s->mcm_silent_periods = s->mcm_seen ? 0 : s->mcm_silent_periods + 1;

    if (battery->silent_periods > SILENT_AFTER_PERIODS) {
        battery->soc = 0;
        battery->temperature = 0;
        battery->voltage = 0;
        battery->current_ma = 0;
    }
    if (esc->silent_periods > SILENT_AFTER_PERIODS) {
        esc->motor_speed = 0;
        esc->status_word = 0;
        esc->motor_temperature = 0;
        esc->capacitor_temperature = 0;
    }
    if (s->mcm_silent_periods > SILENT_AFTER_PERIODS)
        s->system_state = SYSTEM_STATE_NO_COMMUNICATION;

    esc->seen = 0;
    battery->seen = 0;
    s->mcm_seen = 0;
}

} // namespace

CANUpdateInfoObj *findCANCommunicator() {
    std::call_once(m_createOnce, [] {
        auto *s = new CANUpdateInfoObj();
        s->esc = new EscInfo();
        s->battery = new BatteryInfo();
        s->throttle = new ThrottleInfo();
        s->gps = new GpsInfo();
        s->admin_status = new AdminStatus();
        CANCommsObject = s;
    });
    return CANCommsObject;
}

void CANCommsLock() {
    m_stateMutex.lock();
}
void CANCommsUnlock() {
    m_stateMutex.unlock();
}

void readBytesFromCANMsg(const uint8_t *data, NotificationMapping::NotificationType type) {
    BitmapLog log;
    {
        // One lock for the whole page: a reader never sees half a frame applied.
        auto guard = NotificationMapping::lock();
        apply_bitmap(data, type == NotificationMapping::Error, NotificationMapping::add,
                     NotificationMapping::remove, log);
    }
    log.flush();
}

void readBytesFromCANMsg(const uint8_t *data, HistoryMapping::HistoryType type) {
    BitmapLog log;
    {
        auto guard = HistoryMapping::lock();
        apply_bitmap(data, type == HistoryMapping::Error, HistoryMapping::add, HistoryMapping::remove, log);
    }
    log.flush();
}

void canReceiveInterpret(CAN_PORTS_T port, CAN_MSG_T *frame) {
    (void)port; // both ports carry the same traffic
    CANUpdateInfoObj *s = findCANCommunicator();
    if (s == nullptr || frame == nullptr)
        return;
    uint8_t b[8] = {};
    std::memcpy(b, frame->data, frame->length < 8 ? frame->length : 8);

    // The update stream takes the state lock only to report its phase: the
    // end frame blocks while the program is installed.
    if (frame->id == CANUPDATE_ID_START || frame->id == CANUPDATE_ID_LINE || frame->id == CANUPDATE_ID_END) {
        CAN_MSG_T copy = *frame;
        std::memcpy(copy.data, b, sizeof b);
        CANUpdate_HandleFrame(&copy, report_update_phase);
        return;
    }

    // Bitmaps take only their set's lock: the state lock is never held
    // while waiting for a set, so the UI may take both in that order.
    switch (frame->id) {
    case CAN_ID_ACTIVE_ERRORS:
        readBytesFromCANMsg(b, NotificationMapping::Error);
        return;
    case CAN_ID_ACTIVE_WARNINGS:
        readBytesFromCANMsg(b, NotificationMapping::Warning);
        return;
    case CAN_ID_ERROR_HISTORY:
        readBytesFromCANMsg(b, HistoryMapping::Error);
        return;
    case CAN_ID_WARNING_HISTORY:
        readBytesFromCANMsg(b, HistoryMapping::Warning);
        return;
    default:
        break;
    }

    bool print_log = false;
    std::string log_text;
    {
        CANCommsGuard guard;
        switch (frame->id) {
        case CAN_ID_ESC_STATUS:
            s->esc->status_word = u16_at(b, 0);
            s->esc->seen = 1;
            break;
        case CAN_ID_ESC_TEMPERATURES:
            s->esc->motor_temperature = f32_at(b, 0);
            s->esc->capacitor_temperature = f32_at(b, 4);
            break;
        case CAN_ID_ESC_SPEED_CURRENT:
            s->esc->motor_speed = f32_at(b, 0);
            s->esc->phase_a_current = f32_at(b, 4);
            break;
        case CAN_ID_ESC_VOLTAGE:
            s->esc->dc_link_voltage = f32_at(b, 0);
            break;
        case CAN_ID_TORQUE_COMMAND:
            s->throttle->torque_request = f32_at(b, 1);
            break;
        case CAN_ID_BATTERY_STATUS:
            s->battery->temperature = static_cast<float>(s16_at(b, 3)) * BATTERY_TEMPERATURE_SCALE;
            s->battery->seen = 1;
            break;
        case CAN_ID_BATTERY_MEASUREMENTS:
            s->battery->voltage = static_cast<float>(s32_at(b, 0)) * BATTERY_VOLTAGE_SCALE;
            s->battery->current_ma = s32_at(b, 4);
            break;
        case CAN_ID_CHARGER:
            s->charge_state = b[4];
            s->charge_time_remaining = u16_at(b, 5);
            break;
        case CAN_ID_GPS_TIME:
            s->gps->utc_time = f32_at(b, 0);
            s->gps->utc_date = f32_at(b, 4);
            break;
        case CAN_ID_GPS_STATUS:
            s->gps->speed = f32_at(b, 0);
            s->gps->gps_status = static_cast<char>(b[4]);
            break;
        case CAN_ID_MCM_STATE:
            decode_state_frame(s, b);
            break;
        case CAN_ID_MCM_INDEXED:
            print_log = decode_indexed_frame(s, b, &log_text);
            break;
        case CAN_ID_MCM_FIRMWARE:
            s->mcm_firmware_version = "v" + std::to_string(u16_at(b, 0)) + "." +
                                      std::to_string(u16_at(b, 2)) + "." + std::to_string(u16_at(b, 4)) +
                                      "-" + std::to_string(u16_at(b, 6));
            break;
        case CAN_ID_MCM_LIFETIME:
            s->lifetime_seconds = u32_at(b, 0);
            break;
        case CAN_ID_ADMIN_STATUS:
            s->admin_status->action = u16_at(b, 0);
            s->admin_status->result = b[2];
            s->admin_status->active = 1;
            break;
        default:
            break;
        }
    }
    if (print_log)
        std::printf("log version: %s\n", log_text.c_str());
}

void pollingInit() {
    DiffTimerStartTimer(STOPWATCH_HEARTBEAT);
    DiffTimerStartTimer(STOPWATCH_SPARE);
    DiffTimerStartTimer(STOPWATCH_SUPERVISION);
    DiffTimerStartTimer(STOPWATCH_HISTORY);
    requestWarningHistory();
    requestFaultHistory();
    sendDisplayHeartBeat();
    CANUpdateInfoObj *s = findCANCommunicator();
    {
        CANCommsGuard guard;
        s->can_statistics = CAN_STATISTICS_T{};
    }
    std::printf("CAN status:%d\n", can_status_get(SUPERVISED_PORT));
}

void pollCANCheck() {
    CANUpdateInfoObj *s = findCANCommunicator();
    // The sysfs and netlink reads are slow: done before taking the lock.
    CAN_STATISTICS_T stats{};
    can_statistics_get(SUPERVISED_PORT, &stats);
    int state = can_status_get(SUPERVISED_PORT);
    {
        CANCommsGuard guard;
        s->can_statistics = stats;
        s->can_state = state;
    }

    if (stopwatch_due_ms(STOPWATCH_HEARTBEAT, HEARTBEAT_PERIOD_MS)) {
        sendDisplayHeartBeat();
        DiffTimerStartTimer(STOPWATCH_HEARTBEAT);
    }
    if (stopwatch_due_ms(STOPWATCH_SUPERVISION, SUPERVISION_PERIOD_MS)) {
        {
            CANCommsGuard guard;
            supervision_pass(s);
        }
        DiffTimerStartTimer(STOPWATCH_SUPERVISION);
    }
    // At or past the period, not only at exactly 30 s: a frame stalled
    // across the whole second would otherwise end the history poll for good.
    if (DiffTimerGetElapsedSeconds(STOPWATCH_HISTORY) >= HISTORY_PERIOD_S) {
        requestFaultHistory();
        requestWarningHistory();
        DiffTimerStartTimer(STOPWATCH_HISTORY);
    }
}
