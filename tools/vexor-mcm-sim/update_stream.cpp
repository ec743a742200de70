/*
 * Sends an update archive to the display as CAN frames, one in flight at a time. start() loads the
 * archive, signs it when a key is set, hands it to an UpdateSender and marks a frame as due. All
 * sending happens in tick(), which also repeats a frame whose answer is overdue, while on_frame()
 * feeds answers to the sender and marks the next frame as due. Nothing moves unless the owner
 * keeps calling tick().
 */
#include "update_stream.h"

#include "UpdateSignature.h"
#include "update_signing.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr uint64_t LINE_TIMEOUT_MS = 200;
// Checking and installing block the display for several seconds.
constexpr uint64_t END_TIMEOUT_MS = 120000;
// Counts silences in a row, as an accepted answer sets the count back to 0: a line goes out once
// and 20 more times, so the stream ends after 21 waits of 200 ms, 4.2 s.
constexpr int MAX_RETRIES = 20;

CAN_MSG_T to_msg(const CANBUS_FRAME_T &f) {
    CAN_MSG_T m{};
    m.extended = (f.can_id & CANBUS_EFF_FLAG) != 0;
    m.id = f.can_id & (m.extended ? CANBUS_EFF_MASK : CANBUS_SFF_MASK);
    m.length = f.len > 8 ? 8 : f.len;
    std::memcpy(m.data, f.data, m.length);
    return m;
}

CANBUS_FRAME_T to_frame(const CAN_MSG_T &m) {
    CANBUS_FRAME_T f{};
    f.can_id = m.id | (m.extended ? CANBUS_EFF_FLAG : 0) | (m.remote ? CANBUS_RTR_FLAG : 0);
    f.len = m.length > 8 ? 8 : m.length;
    std::memcpy(f.data, m.data, f.len);
    return f;
}

} // namespace

std::string UpdateStream::start(const std::string &path, uint64_t now_ms) {
    if (active())
        return "an update is already being sent";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot read " + path;
    std::vector<uint8_t> archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!m_signKey.empty()) {
        std::vector<uint8_t> signed_archive;
        std::string error = update_archive_sign(archive, m_signKey, &signed_archive);
        if (!error.empty())
            return "cannot sign " + path + ": " + error;
        archive = std::move(signed_archive);
    }
    m_sender = std::make_unique<UpdateSender>(std::move(archive));
    m_due = true;
    m_retries = 0;
    m_sent_ms = now_ms;
    return "";
}

bool UpdateStream::set_sign_key(const std::string &pem) {
    uint8_t seed[UPDATE_KEY_SIZE];
    // Parsed here only to check the text; a bad key leaves the one set before in force.
    if (!UpdateSignature_ParseSecretKey(pem, seed))
        return false;
    m_signKey = pem;
    return true;
}

void UpdateStream::on_frame(const CAN_MSG_T &frame, uint64_t) {
    if (!active() || !m_sender->answer(to_frame(frame)))
        return;
    m_retries = 0;
    if (m_sender->phase() == UpdateSender::Phase::Done)
        finish(m_sender->result(), "");
    else if (m_sender->phase() == UpdateSender::Phase::Failed)
        finish(-1, m_sender->error());
    else
        m_due = true; // the next frame goes out at once
}

void UpdateStream::tick(uint64_t now_ms) {
    if (!active())
        return;
    uint64_t timeout = m_sender->phase() == UpdateSender::Phase::End ? END_TIMEOUT_MS : LINE_TIMEOUT_MS;
    if (!m_due && now_ms - m_sent_ms >= timeout) {
        if (++m_retries > MAX_RETRIES) {
            finish(-1, "the display does not answer");
            return;
        }
        m_due = true;
    }
    if (!m_due)
        return;
    // First sendings and repeats both pass here, so m_sent_ms always times the latest one.
    m_send(to_msg(m_sender->frame()));
    m_sent_ms = now_ms;
    m_due = false;
}

void UpdateStream::finish(int result, std::string error) {
    // The error text may belong to the sender: taken by value before it goes.
    m_sender.reset();
    // The sender is gone by now, so active() is false and the callback may start the next stream.
    if (on_finished)
        on_finished(result, error);
}
