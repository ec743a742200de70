/*
 * Runs a worker loop that brings the board out of its bootloader, flashing newer firmware when
 * offered, and then exchanges commands and readings with it. Callers never talk to the board in
 * the getters and setters: setters record a request that the loop sends later, and getters copy
 * the values last parsed from streamed sentences. Both sides meet in fields guarded by the mutex,
 * which the loop releases around board traffic. Open must succeed before readings can arrive, and
 * getters fail outside state 2.
 */
#include "io/zodizid_io.h"

namespace IOInterface {

namespace {
constexpr int kMaxFields = 4;
} // namespace

ZodizidIO::~ZodizidIO() {
    // The worker uses this class's fields, so it is stopped here, before they are destroyed.
    StopWorker();
}

IO_STATUS_T ZodizidIO::Open() {
    if (!Probe()) {
        printf("I/O Board hardware not found!\n");
        return IO_STATUS_FAILED;
    }
    LockMutex();
    // A second worker would share the port with the first.
    if (m_threadStarted) {
        UnlockMutex();
        return IO_STATUS_OK;
    }
    if (!OpenForWorker()) {
        UnlockMutex();
        return IO_STATUS_FAILED;
    }
    // Started with the mutex held, so the loop's first LockMutex waits until Open has finished.
    bool started = InitThread();
    UnlockMutex();
    return started ? IO_STATUS_OK : IO_STATUS_FAILED;
}

bool ZodizidIO::InitThread() {
    bool ok = StartWorker();
    printf("Initialise Thread: %s\n", ok ? "Success" : "Fail");
    return ok;
}

int ZodizidIO::WorkerState() {
    LockMutex();
    int s = m_workerState;
    UnlockMutex();
    return s;
}

// Each pass copies the state under the lock and runs one step without holding it. A stop request
// is noticed only between passes, so a step in progress is completed first.
void ZodizidIO::Update() {
    while (!m_stopRequest.load()) {
        LockMutex();
        int state = m_workerState;
        bool inBootloader = m_inBootloader;
        UnlockMutex();
        uint32_t b = 0, a = 0, h = 0;
        switch (state) {
        case 0:
            ExecuteBootloader();
            if (QueryVersions(inBootloader, b, a, h) == IO_STATUS_OK) {
                if (HasFirmware() && CheckFirmwareUpdate(a)) {
                    unsigned version = ReadFirmwareVersion();
                    if (FlashNewFirmware(version)) {
                        LockMutex();
                        m_applicationVersion = version;
                        UnlockMutex();
                    }
                }
            }
            // Reached whether or not the query or the flashing worked, so a failed update does not
            // keep the worker in this state.
            ExitBootloaderAndExecuteMainApp();
            LockMutex();
            m_workerState = 1;
            UnlockMutex();
            break;
        case 1:
            // A failed query keeps the previous answer.
            if (ReadSoftwareVersion(inBootloader, b, a, h) == IO_STATUS_OK) {
                LockMutex();
                m_inBootloader = inBootloader;
                UnlockMutex();
            }
            // Still in the bootloader: the state stays 1, and the next pass queries again after
            // this further attempt to leave.
            if (inBootloader) {
                ExitBootloaderAndExecuteMainApp();
            } else {
                LockMutex();
                m_workerState = 2;
                UnlockMutex();
            }
            break;
        case 2: {
            LockMutex();
            for (uint8_t out = 0; out < PWM_OUTPUTS; out++) {
                // Requested and sent values both start at 0, so a request for 0 sends nothing
                // until another value has gone out.
                if (m_requestedPWM[out] != m_sentPWM[out]) {
                    // The copy is what gets recorded as sent. If a setter changes the request
                    // while the lock is released, the two still differ and the next pass sends the
                    // newer value.
                    uint16_t value = m_requestedPWM[out];
                    UnlockMutex();
                    // Output 1 with value 500 goes out as "$D,1,01f4".
                    IO_STATUS_T r = SendCommand("$D,%d,%04x", out, value);
                    LockMutex();
                    // A failed command leaves the sent value alone, so the difference remains and
                    // the command is repeated on the next pass.
                    if (r == IO_STATUS_OK)
                        m_sentPWM[out] = value;
                }
            }
            if (m_requestedFrequency != m_sentFrequency) {
                uint32_t hz = m_requestedFrequency;
                UnlockMutex();
                IO_STATUS_T r = SendCommand("$E,%08x", hz);
                LockMutex();
                if (r == IO_STATUS_OK)
                    m_sentFrequency = hz;
            }
            UnlockMutex();
            char *sentence = nullptr;
            // Silence for the whole timeout sends the worker back to state 0, and the getters fail
            // until it is streaming again.
            if (WaitForReply(&sentence, REPLY_TIMEOUT_MS) == IO_STATUS_OK) {
                ProcessMessage(sentence);
            } else {
                printf("Failed to unpack zodizid data\n");
                LockMutex();
                m_workerState = 0;
                UnlockMutex();
            }
            break;
        }
        default:
            printf("InvalidState\n");
            LockMutex();
            m_workerState = 0;
            UnlockMutex();
            break;
        }
    }
}

// Both values are copied under one lock, so they belong to the same sentence. On failure the
// caller's variables are left untouched.
IO_STATUS_T ZodizidIO::GetFlowData(float &litresPerMinute, uint32_t &pulses) {
    LockMutex();
    bool ok = m_workerState == 2 && m_flowSeen;
    if (ok) {
        litresPerMinute = m_flow;
        pulses = m_flowPulses;
    }
    UnlockMutex();
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

IO_STATUS_T ZodizidIO::GetTemperatureData(float &celsius) {
    LockMutex();
    bool ok = m_workerState == 2 && m_temperatureSeen;
    if (ok)
        celsius = m_temperature;
    UnlockMutex();
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

IO_STATUS_T ZodizidIO::GetTachometerData(float &rpm) {
    LockMutex();
    bool ok = m_workerState == 2 && m_rpmSeen;
    if (ok)
        rpm = m_rpm;
    UnlockMutex();
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

IO_STATUS_T ZodizidIO::GetReferenceADCValue(uint16_t &value) {
    LockMutex();
    // The reference reading arrives in the temperature sentence, so that sentence's flag covers it
    // too.
    bool ok = m_workerState == 2 && m_temperatureSeen;
    if (ok)
        value = m_reference;
    UnlockMutex();
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

// Success means the request was noted, not that the board took it. Of several requests made
// between two passes, only the last is sent.
IO_STATUS_T ZodizidIO::SetOutputPWM(uint8_t output, uint16_t value) {
    if (output >= PWM_OUTPUTS)
        return IO_STATUS_INVALID_CHANNEL;
    LockMutex();
    m_requestedPWM[output] = value;
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T ZodizidIO::SetOutputFrequency(uint32_t hertz) {
    LockMutex();
    m_requestedFrequency = hertz;
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T ZodizidIO::HandleFlowDataMessage(const char *sentence) {
    uint32_t f[kMaxFields];
    // A wrong field count is rejected before anything is stored, so the previous reading stays.
    if (ParseHexFields(sentence, f, kMaxFields) != 2)
        return IO_STATUS_FAILED;
    LockMutex();
    // A field of 04D2 is 1234, giving 12.34 l/min.
    m_flow = static_cast<float>(f[0]) / 100.0f;
    m_flowPulses = f[1];
    m_flowSeen = true;
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T ZodizidIO::HandleTemperatureDataMessage(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 2)
        return IO_STATUS_FAILED;
    LockMutex();
    // The narrowing to 16 bits must come before the conversion to float to restore the sign: FFF6
    // becomes -10 and so -1.0 degC, where the unsigned value would give 6552.6.
    m_temperature = static_cast<float>(static_cast<int16_t>(f[0])) / 10.0f;
    m_reference = static_cast<uint16_t>(f[1]);
    m_temperatureSeen = true;
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T ZodizidIO::HandleTachometerDataMessage(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 1)
        return IO_STATUS_FAILED;
    LockMutex();
    // Taken unscaled: 0BB8 is 3000 rpm.
    m_rpm = static_cast<float>(f[0]);
    m_rpmSeen = true;
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T ZodizidIO::HandleSetOutputPWMCommandACK(const char *sentence) {
    return HandleACKResponse(sentence) ? IO_STATUS_OK : IO_STATUS_FAILED;
}

IO_STATUS_T ZodizidIO::HandleSetOutputFrequencyCommandACK(const char *sentence) {
    return HandleACKResponse(sentence) ? IO_STATUS_OK : IO_STATUS_FAILED;
}

// The board did not take a command; the worker repeats changed requests
// anyway, so there is nothing to undo.
IO_STATUS_T ZodizidIO::HandleNACK(const char *) {
    return IO_STATUS_OK;
}

} // namespace IOInterface
