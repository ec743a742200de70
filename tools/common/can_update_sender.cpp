/*
 * Carries an archive over CAN as a start frame, numbered data lines and an end frame. UpdateSender
 * is a state machine without I/O: frame() builds the frame for the current phase, and answer()
 * moves the phase or the line on. update_send() joins the two to a node and owns the timeouts and
 * retries. The phases run Start, Lines, End, Done; an empty archive skips Lines, and a bad line
 * status leads to Failed.
 */
#include "can_update_sender.h"

#include <cstring>

#include "CANUpdate.h"
#include "os/os_clock.h"

// One of the frame's 8 data bytes carries the line number, which leaves 7 for the archive.
#define LINE_DATA_BYTES 7

uint32_t update_cksum(const std::vector<uint8_t> &data) {
    // CRC-32 of polynomial 0x04C11DB7, MSB first, over the data and then its
    // length in as few bytes as it takes, least significant first; inverted.
    uint32_t crc = 0;
    auto add = [&](uint8_t byte) {
        crc ^= uint32_t(byte) << 24;
        for (int i = 0; i < 8; i++)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    };
    for (uint8_t b : data)
        add(b);
    // A size of 300 (0x012C) adds 0x2C, then 0x01. Empty data adds no length byte at all, so its
    // checksum is ~0, 0xFFFFFFFF.
    for (uint64_t n = data.size(); n > 0; n >>= 8)
        add(uint8_t(n & 0xFF));
    return ~crc;
}

UpdateSender::UpdateSender(std::vector<uint8_t> archive) : m_archive(std::move(archive)) {
    // Rounds up, so 15 bytes make (15 + 6) / 7 = 3 lines, the last with a single byte.
    m_lines = uint32_t((m_archive.size() + LINE_DATA_BYTES - 1) / LINE_DATA_BYTES);
}

static CANBUS_FRAME_T extended(uint32_t id) {
    CANBUS_FRAME_T f = {};
    f.can_id = id | CANBUS_EFF_FLAG;
    return f;
}

CANBUS_FRAME_T UpdateSender::frame() const {
    CANBUS_FRAME_T f;
    switch (m_phase) {
    case Phase::Start: {
        f = extended(CANUPDATE_ID_START);
        uint32_t sum = update_cksum(m_archive), size = uint32_t(m_archive.size());
        for (int i = 0; i < 4; i++) {
            f.data[i] = uint8_t(sum >> (8 * i));
            f.data[4 + i] = uint8_t(size >> (8 * i));
        }
        f.len = 8;
        return f;
    }
    case Phase::Lines: {
        f = extended(CANUPDATE_ID_LINE);
        size_t at = size_t(m_line) * LINE_DATA_BYTES;
        size_t n = m_archive.size() - at < LINE_DATA_BYTES ? m_archive.size() - at : LINE_DATA_BYTES;
        f.data[0] = uint8_t(m_line & 0xFF);
        memcpy(f.data + 1, m_archive.data() + at, n);
        f.len = uint8_t(1 + n);
        return f;
    }
    default:
        f = extended(CANUPDATE_ID_END);
        return f;
    }
}

bool UpdateSender::answer(const CANBUS_FRAME_T &f) {
    if (!(f.can_id & CANBUS_EFF_FLAG) || (f.can_id & (CANBUS_RTR_FLAG | CANBUS_ERR_FLAG)))
        return false;
    uint32_t id = f.can_id & CANBUS_EFF_MASK;
    switch (m_phase) {
    case Phase::Start:
        if (id != CANUPDATE_ID_START_ANSWER || f.len < 1)
            return false;
        m_phase = m_lines > 0 ? Phase::Lines : Phase::End;
        return true;
    case Phase::Lines: {
        if (id != CANUPDATE_ID_LINE_ANSWER || f.len < 2)
            return false;
        uint8_t status = f.data[0], number = f.data[1];
        if (status == CANUPDATE_LINE_ACCEPTED) {
            if (number != uint8_t(m_line))
                return false; // an answer to an earlier copy of a line
            if (++m_line == m_lines)
                m_phase = Phase::End;
            return true;
        }
        if (status == CANUPDATE_LINE_WRONG_NUMBER && number == uint8_t(m_line + 1)) {
            // The line was taken but its answer lost: go on.
            if (++m_line == m_lines)
                m_phase = Phase::End;
            return true;
        }
        if (status == CANUPDATE_LINE_WRONG_NUMBER) {
            // Resend from the latest line with the expected number.
            uint32_t back = uint8_t(uint8_t(m_line) - number);
            if (back > m_line) {
                m_phase = Phase::Failed;
                m_error = "the display expects line " + std::to_string(number) + ", before the start";
                return true;
            }
            m_line -= back;
            m_resends++;
            return true;
        }
        // Returns true although the transfer failed, so that update_send() leaves its wait and
        // sees the Failed phase.
        m_phase = Phase::Failed;
        m_error = status == CANUPDATE_LINE_NOT_OPEN ? "the display has no transfer open"
                                                    : "unknown line status " + std::to_string(status);
        return true;
    }
    case Phase::End:
        if (id != CANUPDATE_ID_END_ANSWER || f.len < 1)
            return false;
        m_result = f.data[0];
        m_phase = Phase::Done;
        return true;
    default:
        return false;
    }
}

int update_send(CanNode &node, const std::vector<uint8_t> &archive, const UpdateSendOptions &options,
                std::string *error) {
    UpdateSender sender(archive);
    int tries = 0;
    while (sender.phase() != UpdateSender::Phase::Done && sender.phase() != UpdateSender::Phase::Failed) {
        // tries counts the sends since the last accepted answer, so max_retries = 20 allows 21
        // sends of a frame.
        if (tries > options.max_retries) {
            if (error)
                *error = "no answer from the display";
            return -1;
        }
        if (node.send(sender.frame()) != 0) {
            if (error)
                *error = node.error();
            return -1;
        }
        tries++;
        int timeout =
            sender.phase() == UpdateSender::Phase::End ? options.end_timeout_ms : options.answer_timeout_ms;
        uint64_t deadline = os_clock_now_us() + uint64_t(timeout) * 1000;
        CANBUS_FRAME_T f;
        // The deadline stays fixed while unrelated frames are read, so a busy bus cannot put off
        // the resend.
        for (;;) {
            uint64_t now = os_clock_now_us();
            // Rounds up to whole milliseconds: with 1 us left it still waits 1 ms instead of
            // giving up early.
            int left = now >= deadline ? 0 : int((deadline - now + 999) / 1000);
            int r = left > 0 ? node.receive(&f, left) : 0;
            if (r < 0) {
                if (error)
                    *error = node.error();
                return -1;
            }
            if (r == 0)
                break; // no answer in time: send again
            if (sender.answer(f)) {
                tries = 0;
                if (options.progress)
                    options.progress(sender);
                break;
            }
        }
    }
    if (sender.phase() == UpdateSender::Phase::Failed) {
        if (error)
            *error = sender.error();
        return -1;
    }
    return sender.result();
}
