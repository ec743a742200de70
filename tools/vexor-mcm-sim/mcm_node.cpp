/*
 * Turns the values of the boat model into CAN frames and handles what the display sends back.
 * tick() compares the caller's clock with a table of periodic senders and a list of admin results
 * still to come. on_frame() sorts incoming frames by ID and passes them to on_request() or
 * on_admin(), which change the model, answer at once or queue a result for tick(). Every outgoing
 * frame leaves through send() and the callback given to the constructor.
 */
#include "mcm_node.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "AdminActions.h"
#include "CANCommunicator.h"

namespace {

// A bitmap frame is one page byte and seven bytes of bits, so a page holds 7 * 8 = 56 codes.
constexpr uint32_t CODES_PER_PAGE = 56;
// Only the low byte of a code picks its page and bit: 0x105 and 0x205 both have offset 5, and the
// frame's CAN ID tells errors from warnings. Offsets up to 255 give pages 0 to 4.
constexpr uint32_t CODE_INDEX_MASK = 0xFF;
constexpr size_t RECEIVED_LOG_LINES = 64;

// Low byte first, whatever the host's byte order: 0x1234 goes out as 34 12. put_u32() and
// put_f32() follow the same order.
void put_u16(uint8_t *out, uint16_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}
void put_u32(uint8_t *out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_f32(uint8_t *out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put_u32(out, bits);
}

// Gives "105#0102" for ID 0x105 with the bytes 01 02. The i < 8 limit bounds both the data read
// and the text: 8 ID digits, '#', 16 data digits and the terminator still fit in 40.
std::string frame_line(const CAN_MSG_T &f) {
    char out[40];
    int n = std::snprintf(out, sizeof out, "%03X#", f.id);
    for (int i = 0; i < f.length && i < 8; ++i)
        n += std::snprintf(out + n, sizeof out - n, "%02X", f.data[i]);
    return out;
}

} // namespace

// The length is not checked here, so callers must keep it to 8 at most. Zeroing the frame leaves
// its extended flag off and its unused bytes at 0.
void McmNode::send(uint32_t id, const uint8_t *data, uint8_t length) {
    CAN_MSG_T f{};
    f.id = id;
    f.length = length;
    if (length != 0)
        std::memcpy(f.data, data, length);
    m_send(f);
}

// The header takes bytes 0 to 2, so at most 5 bytes of values fit. The frame is 8 bytes long
// whatever the count, with zeros after the values.
void McmNode::send_indexed(uint16_t index, uint8_t sub, const uint8_t *values, uint8_t count) {
    uint8_t d[8] = {};
    put_u16(d, index);
    d[2] = sub;
    // A caller without values passes nullptr, which memcpy must not be given even for zero bytes.
    if (count != 0)
        std::memcpy(d + 3, values, count);
    send(CAN_ID_MCM_INDEXED, d, 8);
}

void McmNode::tick(uint64_t now_ms) {
    for (Periodic &p : m_periodic) {
        // next_ms starts at 0, so the first tick sends every entry. With a period of 100 and a due
        // time of 1000, a tick at 1030 sets the next to 1100, while one at 1250 is more than a
        // period late and sets 1350. The test against next_ms also keeps the unsigned subtraction
        // below from wrapping.
        if (!periodic || now_ms < p.next_ms)
            continue;
        (this->*p.send)();
        // Keep the rate, but never send a burst to catch up after a stall.
        p.next_ms = (now_ms - p.next_ms > p.period_ms) ? now_ms + p.period_ms : p.next_ms + p.period_ms;
    }
    // The iterator moves on in one of two ways, by ++ for an entry not yet due or by the result of
    // erase(), so no entry is skipped.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (now_ms < it->due_ms) {
            ++it;
            continue;
        }
        // The entry is erased even when the MCM is silent, so a result that falls due during
        // silence is dropped and not sent later.
        if (!mcm_silent)
            send_admin_status(it->action, admin_result);
        it = m_pending.erase(it);
    }
}

void McmNode::send_admin_status(uint16_t action, uint8_t result) {
    uint8_t d[3] = {};
    put_u16(d, action);
    d[2] = result;
    send(CAN_ID_ADMIN_STATUS, d, 3);
}

void McmNode::send_state() {
    if (mcm_silent)
        return;
    uint8_t d[8] = {};
    d[0] = m_model.state;
    d[1] = static_cast<uint8_t>(
        (m_model.tether ? MCM_FLAG_TETHER : 0) | (m_model.gear() == 0 ? MCM_FLAG_NEUTRAL : 0) |
        (m_model.plug_disconnected ? MCM_FLAG_PLUG_DISCONNECTED : 0) |
        (m_model.system_ok ? MCM_FLAG_SYSTEM_OK : 0) | (m_model.night_mode ? MCM_FLAG_NIGHT_MODE : 0));
    // Rounded to a whole percent, so 54.6 goes out as 55. Byte 2 stays 0.
    d[3] = static_cast<uint8_t>(std::lround(m_model.soc));
    put_f32(d + 4, m_model.torque_scale);
    send(CAN_ID_MCM_STATE, d, 8);
}

void McmNode::send_esc_fast() {
    if (esc_silent)
        return;
    uint8_t status[8] = {};
    // Status word: bit 0 enabled, bit 1 running, bit 15 fault.
    uint16_t word =
        static_cast<uint16_t>((m_model.state == 2 ? 0x0001 : 0) | (m_model.motor_rpm != 0 ? 0x0002 : 0) |
                              (m_model.errors.empty() ? 0 : 0x8000));
    put_u16(status, word);
    send(CAN_ID_ESC_STATUS, status, 8);
    // Left uninitialised because the two floats fill all 8 bytes; a buffer that is only partly
    // filled, as in send_esc_slow(), is zeroed first.
    uint8_t speed[8];
    put_f32(speed, m_model.motor_rpm);
    put_f32(speed + 4, m_model.phase_current);
    send(CAN_ID_ESC_SPEED_CURRENT, speed, 8);
}

void McmNode::send_esc_slow() {
    if (esc_silent)
        return;
    uint8_t temps[8];
    put_f32(temps, m_model.motor_temperature);
    put_f32(temps + 4, m_model.capacitor_temperature);
    send(CAN_ID_ESC_TEMPERATURES, temps, 8);
    uint8_t volts[8] = {};
    put_f32(volts, m_model.battery_voltage - 0.3f);
    send(CAN_ID_ESC_VOLTAGE, volts, 8);
}

void McmNode::send_torque() {
    if (mcm_silent)
        return;
    uint8_t d[8] = {};
    d[0] = 1; // command counter byte, unused by the display
    // Divided by the scale that send_state() puts in its frame: 40 percent at a scale of 0.5 goes
    // out as 80, and multiplying by the scale gives 40 again.
    put_f32(d + 1, m_model.torque_percent / m_model.torque_scale);
    send(CAN_ID_TORQUE_COMMAND, d, 8);
}

void McmNode::send_battery() {
    if (battery_silent)
        return;
    uint8_t status[8] = {};
    status[0] = 1; // contactors closed
    // Sent in eighths of a degree as a signed value: 25.5 becomes 204, and -10 becomes -80, which
    // is 0xFFB0 on the bus.
    int16_t temp = static_cast<int16_t>(std::lround(m_model.battery_temperature * 8.0f));
    put_u16(status + 3, static_cast<uint16_t>(temp));
    send(CAN_ID_BATTERY_STATUS, status, 8);
    uint8_t meas[8];
    // The voltage is in steps of 1/1024, so 48.5 becomes 49664. The casts through int32_t keep a
    // negative value in two's complement.
    put_u32(meas,
            static_cast<uint32_t>(static_cast<int32_t>(std::lround(m_model.battery_voltage * 1024.0f))));
    put_u32(meas + 4, static_cast<uint32_t>(m_model.battery_current_ma));
    send(CAN_ID_BATTERY_MEASUREMENTS, meas, 8);
}

void McmNode::send_charger() {
    if (charger_silent)
        return;
    uint8_t d[8] = {};
    d[4] = m_model.charger_stage;
    put_u16(d + 5, m_model.charge_seconds_left());
    send(CAN_ID_CHARGER, d, 8);
}

void McmNode::send_gps() {
    if (gps_silent)
        return;
    uint8_t t[8];
    put_f32(t, m_model.utc_time());
    put_f32(t + 4, m_model.utc_date());
    send(CAN_ID_GPS_TIME, t, 8);
    uint8_t s[8] = {};
    // Without a fix the speed is forced to 0 and the status is 'V', the letters being those of
    // NMEA sentences. The time frame above is sent either way.
    put_f32(s, m_model.gps_fix ? m_model.speed_knots : 0.0f);
    s[4] = static_cast<uint8_t>(m_model.gps_fix ? 'A' : 'V');
    send(CAN_ID_GPS_STATUS, s, 8);
}

void McmNode::send_mcm_slow() {
    if (mcm_silent)
        return;
    send_indexed(MCM_INDEX_KEEP_ALIVE, 0, nullptr, 0);
    uint8_t life[8] = {};
    put_u32(life, m_model.lifetime_seconds);
    send(CAN_ID_MCM_LIFETIME, life, 8);
    send_active();
}

// Code 0x145 has offset 69, so it is on page 1 at bit 13, which is bit 5 of d[2]. Pages are added
// to the caller's set and not removed, which is how a page gets sent again after its codes are
// cleared.
void McmNode::send_bitmaps(uint32_t id, const std::set<uint32_t> &codes, std::set<uint32_t> &pages) {
    for (uint32_t code : codes)
        pages.insert((code & CODE_INDEX_MASK) / CODES_PER_PAGE);
    for (uint32_t page : pages) {
        // The initialiser zeroes the seven bitmap bytes, so a remembered page without codes goes
        // out as all clear.
        uint8_t d[8] = {static_cast<uint8_t>(page)};
        for (uint32_t code : codes) {
            uint32_t offset = code & CODE_INDEX_MASK;
            if (offset / CODES_PER_PAGE != page)
                continue;
            uint32_t bit = offset % CODES_PER_PAGE;
            d[1 + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
        }
        send(id, d, 8);
    }
}

void McmNode::send_active() {
    send_bitmaps(CAN_ID_ACTIVE_ERRORS, m_model.errors, m_error_pages);
    send_bitmaps(CAN_ID_ACTIVE_WARNINGS, m_model.active_warnings(), m_warning_pages);
}

void McmNode::send_history(bool errors) {
    if (errors)
        send_bitmaps(CAN_ID_ERROR_HISTORY, m_model.error_history, m_error_history_pages);
    else
        send_bitmaps(CAN_ID_WARNING_HISTORY, m_model.warning_history, m_warning_history_pages);
}

// The order of the checks matters: heartbeats are counted even while the MCM is silent and stay
// out of the log, and requests are logged before the silence check, so the log shows those that
// got no answer.
void McmNode::on_frame(const CAN_MSG_T &frame, uint64_t now_ms) {
    if (frame.extended)
        return; // the update stream's answers go to the stream sender
    if (frame.id == CAN_ID_DISPLAY_HEARTBEAT) {
        ++heartbeats;
        last_heartbeat_ms = now_ms;
        return;
    }
    if (frame.id != CAN_ID_DISPLAY_REQUEST && frame.id != CAN_ID_ADMIN_COMMAND)
        return;
    received_log.push_back(frame_line(frame));
    if (received_log.size() > RECEIVED_LOG_LINES)
        received_log.erase(received_log.begin());
    if (mcm_silent)
        return;
    if (frame.id == CAN_ID_DISPLAY_REQUEST)
        on_request(frame);
    else
        on_admin(frame, now_ms);
}

// A one-byte frame is a plain command; three bytes or more carry an index, low byte first, and a
// sub-index. Lengths 0 and 2 are ignored.
void McmNode::on_request(const CAN_MSG_T &f) {
    const uint8_t *d = f.data;
    if (f.length == 1) {
        switch (d[0]) {
        case MCM_REQ_MCM_VERSIONS: {
            uint8_t v[8];
            for (int i = 0; i < 4; ++i)
                put_u16(v + 2 * i, m_model.mcm_version[i]);
            send(CAN_ID_MCM_FIRMWARE, v, 8);
            break;
        }
        case MCM_REQ_LOG_VERSION: {
            // v[0] stays 0, which puts the log number in bytes 4 to 7 of the frame.
            uint8_t v[5] = {};
            put_u32(v + 1, m_model.log_number);
            send_indexed(MCM_INDEX_LOG_VERSION, 0, v, 5);
            break;
        }
        case MCM_REQ_DRIVE_FIRMWARE: {
            // One request gets three frames, with sub-index 0 for the version, 1 for the
            // bad-config count and 2 for the CRC. The buffer can be reused because send_indexed()
            // copies it.
            send_indexed(MCM_INDEX_DRIVE, 0, m_model.drive_version, 3);
            uint8_t v[2];
            put_u16(v, m_model.drive_bad_config_count);
            send_indexed(MCM_INDEX_DRIVE, 1, v, 2);
            put_u16(v, m_model.drive_config_crc);
            send_indexed(MCM_INDEX_DRIVE, 2, v, 2);
            break;
        }
        case MCM_REQ_REVERSE_FLOW_ON:
        case MCM_REQ_REVERSE_FLOW_OFF: {
            m_model.reverse_flow = d[0] == MCM_REQ_REVERSE_FLOW_ON;
            uint8_t v = m_model.reverse_flow ? 1 : 0;
            send_indexed(MCM_INDEX_THROTTLE, 2, &v, 1);
            break;
        }
        case MCM_REQ_REVERSE_BUCKET_TOGGLE:
            m_model.reverse_bucket = !m_model.reverse_bucket;
            break;
        case MCM_REQ_NIGHT_MODE_TOGGLE:
            m_model.night_mode = !m_model.night_mode;
            send_state(); // the answer is bit 4 of the state frame
            break;
        default:
            break;
        }
        return;
    }
    if (f.length < 3)
        return;
    uint16_t index = static_cast<uint16_t>(d[0] | (d[1] << 8));
    uint8_t sub = d[2];
    if (index == MCM_INDEX_FAULT_HISTORY) {
        send_history(true);
    } else if (index == MCM_INDEX_WARNING_HISTORY) {
        send_history(false);
    } else if (index == MCM_INDEX_THROTTLE && sub == 0) {
        uint8_t v[5] = {m_model.throttle_type};
        put_u32(v + 1, static_cast<uint32_t>(m_model.throttle_raw));
        send_indexed(MCM_INDEX_THROTTLE, 0, v, 5);
    } else if (index == MCM_INDEX_THROTTLE && sub == 1) {
        uint8_t v[5];
        put_f32(v, m_model.calculated_throttle());
        v[4] = m_model.gear();
        send_indexed(MCM_INDEX_THROTTLE, 1, v, 5);
    } else if (index == MCM_INDEX_THROTTLE && sub == 2) {
        uint8_t v = m_model.reverse_flow ? 1 : 0;
        send_indexed(MCM_INDEX_THROTTLE, 2, &v, 1);
    } else if (index == MCM_INDEX_THROTTLE_STORE && sub == 0 && f.length >= 4) {
        // The store requests get no answer. Any nonzero byte is stored as type 1.
        m_model.throttle_type = d[3] != 0 ? 1 : 0;
    } else if (index == MCM_INDEX_THROTTLE_STORE && sub >= 1 && sub <= 4 && f.length >= 5) {
        // Sub-indexes 1 to 4 map to setpoints 0 to 3; the range test in the condition keeps the
        // array access in bounds.
        m_model.setpoints[sub - 1] = static_cast<uint16_t>(d[3] | (d[4] << 8));
    }
}

void McmNode::on_admin(const CAN_MSG_T &f, uint64_t now_ms) {
    if (f.length < 2 || f.data[1] != CAN_DISPLAY_NODE)
        return;
    uint8_t command = f.data[0];
    // Handled apart from the other commands: it sends no admin status and queues no result, and
    // does nothing if no callback is set.
    if (command == ADMIN_CMD_DISPLAY_UPDATE) {
        if (on_display_update_request)
            on_display_update_request();
        return;
    }
    if (command > ADMIN_CMD_REBOOT)
        return;
    // Relies on the action codes running in the same order as the commands: command 2 gives the
    // action two above ADMIN_ACTION_LOAD_CONFIG.
    uint16_t action = static_cast<uint16_t>(ADMIN_ACTION_LOAD_CONFIG + command);
    send_admin_status(action, ADMIN_RESULT_IN_PROGRESS);
    // The due time is fixed now: a command at 5000 with a delay of 3000 finishes in the first tick
    // at or after 8000. Each command has its own entry, so several can overlap.
    m_pending.push_back({action, now_ms + admin_delay_ms});
}
