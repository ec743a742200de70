/*
 * Turns second-bank sentences into stored readings. A handler parses the hex fields and checks
 * their count and index before it touches a member, then stores the values and marks the sentence
 * as received under one lock. A rejected sentence therefore leaves the earlier readings in place.
 * BaseIO::ProcessMessage picks the handler by the sentence's letter.
 */
#include "io/Q8_io.h"

namespace IOInterface {

namespace {
constexpr int kMaxFields = 10;
constexpr float kMilli = 0.001f;
} // namespace

IO_STATUS_T Q8StandardIO::EnableThirdConnector(bool enable) {
    LockMutex();
    m_thirdConnector = enable;
    // Without this, the last switch reading would outlive the disabling until the next H sentence.
    if (!enable)
        m_extraSwitch = false;
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q8StandardIO::HandleGetSwitchInputStatus2Message(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 5 || f[0] != 0)
        return IO_STATUS_FAILED;
    LockMutex();
    m_switchStates2 = static_cast<uint8_t>(f[1]);
    m_switchCounts2[0] = f[2];
    m_switchCounts2[1] = f[3];
    m_extraSwitch = m_thirdConnector && f[4] != 0;
    MarkReceived(Q8_MSG_BIT_H);
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q8StandardIO::HandleGetAnalogADCValues2Message(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 8 || f[0] > 1)
        return IO_STATUS_FAILED;
    LockMutex();
    // Index 0 fills elements 0 to 6 and index 1 elements 7 to 13: f[0] = 1 with i = 2 is element
    // 9.
    for (unsigned i = 0; i < 7; i++)
        m_analogRaw2[f[0] * 7 + i] = static_cast<uint16_t>(f[1 + i]);
    MarkReceived(f[0] == 0 ? Q8_MSG_BIT_J0 : Q8_MSG_BIT_J1);
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q8StandardIO::HandleGetADCMUX2RAndGFlagsMessage(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 2 || f[0] > 1)
        return IO_STATUS_FAILED;
    LockMutex();
    m_rangeGroundFlags2[f[0]] = static_cast<uint16_t>(f[1]);
    MarkReceived(f[0] == 0 ? Q8_MSG_BIT_O0 : Q8_MSG_BIT_O1);
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q8StandardIO::HandleGetDigitalOutReadbackADCValues2Message(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 3 || f[0] > 1)
        return IO_STATUS_FAILED;
    LockMutex();
    // Fields count thousandths: 0x1388 is 5000 and becomes 5.0. Index 1 fills elements 2 and 3.
    m_readback2[f[0] * 2] = f[1] * kMilli;
    m_readback2[f[0] * 2 + 1] = f[2] * kMilli;
    MarkReceived(f[0] == 0 ? Q8_MSG_BIT_R0 : Q8_MSG_BIT_R1);
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q8StandardIO::HandleGetDigitalOutputState2Message(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 2 || f[0] != 0)
        return IO_STATUS_FAILED;
    LockMutex();
    m_outputStates2 = static_cast<uint8_t>(f[1]);
    MarkReceived(Q8_MSG_BIT_D);
    UnlockMutex();
    return IO_STATUS_OK;
}

// This board has no secondary connector.
IO_STATUS_T Q8StandardIO::HandleGetSecondaryConnectorStimADCValuesMessage(const char *) {
    // OK instead of NOT_SUPPORTED keeps ProcessMessage from answering with $Q.
    return IO_STATUS_OK;
}

} // namespace IOInterface
