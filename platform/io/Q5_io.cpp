/*
 * Runs the IO board's worker loop, decodes its streamed sentences into member variables and serves
 * them to callers. Open resets the decoded state and starts the worker; Update then moves through
 * firmware check, version check and streaming, and falls back to the firmware check when the board
 * stops answering. Handlers store each sentence's values and set its bit in m_receivedMask, and
 * the getters for measured data report success only while DataCurrent finds a complete set. The
 * mutex guards this shared state between the worker and callers. DataCurrent and MarkReceived take
 * no lock themselves and rely on the caller holding it.
 */
#include "io/Q5_io.h"

#include <cstring>

#include "platform_sysinfo.h"
#include "timer_drv.h"

namespace IOInterface {

namespace {
constexpr float kMilli = 0.001f;
// Larger than the eight fields of the longest sentence accepted below.
constexpr int kMaxFields = 10;

// Channels count from 1 in the public calls and from 0 in the arrays and masks, hence the channel
// - 1 throughout.
bool channel_ok(uint8_t channel) {
    return channel >= 1 && channel <= Q5StandardIO::ANALOG_CHANNELS;
}
} // namespace

Q5StandardIO::Q5StandardIO() {
    ResetDecoded();
}

Q5StandardIO::~Q5StandardIO() {
    // Stopped here and not left to the base destructor: by then this class's members are gone and
    // virtual calls no longer reach its overrides.
    StopWorker();
}

// Returns the state machine and all decoded values to their start. Relay configurations, duty
// cycles and channel filter rates go to 0 as well, while the mode masks, the relay frequency and
// the requested modes are kept. It takes no lock; Open calls it with the mutex held.
void Q5StandardIO::ResetDecoded() {
    m_workerState = 0;
    m_appState = 0;
    m_receivedMask = 0;
    m_settled = false;
    for (float &c : m_filter)
        c = DEFAULT_FILTER;
    for (unsigned i = 0; i < ANALOG_CHANNELS; i++) {
        m_analogRaw[i] = 0;
        m_analog[i] = 0.0f;
        // A cleared seen flag makes Smooth take the next sample as it is, so the 0 stored here
        // never enters an average.
        m_analogSeen[i] = false;
        m_filterRate[i] = 0.0f;
    }
    m_rangeGroundFlags[0] = m_rangeGroundFlags[1] = 0;
    m_switchStates = 0;
    m_extraSwitch = false;
    for (unsigned i = 0; i < SWITCH_INPUTS; i++)
        m_switchCounts[i] = 0;
    for (unsigned i = 0; i < FREQUENCY_INPUTS; i++) {
        m_period[i] = 0;
        m_frequency[i] = 0.0f;
        m_frequencySeen[i] = false;
    }
    m_supply = m_reference = 0.0f;
    m_supplySeen = false;
    for (unsigned i = 0; i < RELAY_OUTPUTS; i++) {
        m_readback[i] = 0.0f;
        m_readbackSeen[i] = false;
        m_relayConfig[i] = 0;
        m_relayDuty[i] = 0;
    }
    m_outputStates = 0;
    memset(m_references2, 0, sizeof m_references2);
}

IO_STATUS_T Q5StandardIO::Open() {
    if (!Probe()) {
        printf("I/O Board hardware not found!\n");
        return IO_STATUS_FAILED;
    }
    // A second Open while the worker runs succeeds without touching the decoded data.
    if (IsRunning())
        return IO_STATUS_OK;
    // Held until after StartWorker, so the new worker waits at its first LockMutex until the setup
    // here is complete.
    LockMutex();
    ResetDecoded();
    PLATFORM_SYSINFO_T info{};
    GetPlatformSysInfoInternal(&info);
    m_productId = GetPlatformProductId();
    m_supplyScaling = info.supplyScaling;
    for (float &c : m_filter)
        c = DEFAULT_FILTER;
    if (!OpenForWorker()) {
        UnlockMutex();
        return IO_STATUS_FAILED;
    }
    bool started = StartWorker();
    UnlockMutex();
    if (!started) {
        printf("I/O Board: Failed creating thread!\n");
        return IO_STATUS_FAILED;
    }
    return IO_STATUS_OK;
}

bool Q5StandardIO::IsRunning() {
    return m_running.load();
}

void Q5StandardIO::ResetReceivedMessages() {
    LockMutex();
    m_receivedMask = 0;
    UnlockMutex();
}

// The worker's loop. Each pass copies the state under the mutex and releases it before talking to
// the board, so getters are not held up by slow exchanges. m_workerState 0 leads to 1 once the
// firmware check succeeds, and m_appState 0 leads to 1 once the application answers and streaming
// is selected. The stop request is looked at once per pass, so a stop takes effect after the
// current board call returns.
void Q5StandardIO::Update() {
    while (!m_stopRequest.load()) {
        LockMutex();
        int state = m_workerState;
        int appState = m_appState;
        UnlockMutex();

        if (state == 0) {
            // On failure both states stay as they are and the next pass tries again.
            if (UpdateStandardFirmware()) {
                LockMutex();
                m_workerState = 1;
                m_appState = 0;
                UnlockMutex();
            }
            continue;
        }

        if (appState == 0) {
            bool inBootloader = false;
            uint32_t b = 0, a = 0, h = 0;
            if (ReadSoftwareVersion(inBootloader, b, a, h) != IO_STATUS_OK) {
                printf("I/O Board: Bad response from version check!\n");
                LockMutex();
                m_workerState = 0;
                UnlockMutex();
                continue;
            }
            printf("I/O Board: Init - Bootloader v%d, Application v%d, Hardware 0x%02X\n",
                   static_cast<int>(b), static_cast<int>(a), static_cast<unsigned>(h));
            // The version reply may come from the bootloader, which means that the application has
            // not started; going back to state 0 repeats the firmware check.
            if (inBootloader) {
                printf("We are still in the bootloader.\n");
                LockMutex();
                m_workerState = 0;
                UnlockMutex();
                continue;
            }
            LockMutex();
            // Sends the mode last adopted. A newer request is picked up by the comparison in the
            // next pass.
            uint8_t mode = m_streamingMode;
            UnlockMutex();
            SetStreamingMode(mode);
            LockMutex();
            // Starts the settling time, measured from the selection of the streaming mode.
            m_streamingStart = get_uptime_seconds();
            m_appState = 1;
            UnlockMutex();
            continue;
        }

        LockMutex();
        // For the first 30 seconds the coefficient 0.5 lets values follow the inputs quickly;
        // after that 0.1 steadies them. m_settled makes the switch happen once per Open, so a
        // restart of the board keeps the slower filters.
        if (!m_settled && get_uptime_seconds() - m_streamingStart >= SETTLE_SECONDS) {
            for (float &c : m_filter)
                c = SETTLED_FILTER;
            m_settled = true;
        }
        // Compared before the copy below, which would otherwise hide the change.
        bool modeChanged = m_requestedStreamingMode != m_streamingMode;
        m_streamingMode = m_requestedStreamingMode;
        uint8_t mode = m_streamingMode;
        m_resistanceMethod = m_requestedResistanceMethod;
        UnlockMutex();
        if (modeChanged)
            SetStreamingMode(mode);

        char *sentence = nullptr;
        if (WaitForReply(&sentence, REPLY_TIMEOUT_MS) == IO_STATUS_OK) {
            // The result is not looked at: a sentence that is rejected does not restart the board,
            // only a failed wait does.
            ProcessMessage(sentence);
        } else {
            // Lost the board: check its firmware and restart it.
            LockMutex();
            // DataCurrent is false from here on, so getters of measured data fail at once and do
            // not return old values. The next pass starts with the firmware check.
            m_workerState = 0;
            UnlockMutex();
        }
    }
}

// Only records the wish; Update compares it with the current mode and sends it, so the caller
// never waits for the board.
void Q5StandardIO::RequestStreamingMode(uint8_t mode) {
    LockMutex();
    m_requestedStreamingMode = mode;
    UnlockMutex();
}

bool Q5StandardIO::IsStreaming() {
    LockMutex();
    bool streaming = m_workerState == 1 && m_appState == 1;
    UnlockMutex();
    return streaming;
}

uint32_t Q5StandardIO::ReceivedMessages() {
    LockMutex();
    uint32_t mask = m_receivedMask;
    UnlockMutex();
    return mask;
}

// Decides whether the stored values may be handed out. In mode 0 only the full 0x3F7F counts. In
// mode 1 bits 0 to 6 are enough (0x7F), or the same set with bit 7 in place of bit 2 (0xFB), where
// channels 8 to 14 came through the secondary connector.
bool Q5StandardIO::DataCurrent() const {
    if (m_workerState != 1 || m_appState != 1)
        return false;
    if ((m_receivedMask & COMPLETE_MASK) == COMPLETE_MASK)
        return true;
    return m_streamingMode == 1 && ((m_receivedMask & REDUCED_MASK) == REDUCED_MASK ||
                                    (m_receivedMask & REDUCED_SECONDARY_MASK) == REDUCED_SECONDARY_MASK);
}

float Q5StandardIO::Smooth(float previous, bool hasPrevious, float sample, float coefficient) {
    return hasPrevious ? previous + coefficient * (sample - previous) : sample;
}

IO_STATUS_T Q5StandardIO::GetSupplyVoltage(float &volts) {
    LockMutex();
    bool ok = DataCurrent();
    volts = ok ? m_supply : -1.0f;
    UnlockMutex();
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

IO_STATUS_T Q5StandardIO::GetAdjustedSupplyVoltage(float &volts) {
    LockMutex();
    // The reference is nominally 5 V; scale the supply by its error.
    bool ok = DataCurrent() && m_reference > 0.0f;
    // A supply of 12.0 V with the reference read as 4.8 V gives 12.0 * 5 / 4.8 = 12.5 V. The test
    // for a positive reference above also prevents a division by zero.
    volts = ok ? m_supply * 5.0f / m_reference : -1.0f;
    UnlockMutex();
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

IO_STATUS_T Q5StandardIO::SetADCMUXConfig(uint8_t channel, uint8_t mode, float filterRate) {
    // A bad channel or mode returns here, before the filter rate is changed.
    if (SetADCMUXMode(channel, mode) != IO_STATUS_OK)
        return IO_STATUS_FAILED;
    return SetADCMUXFilterRate(channel, filterRate);
}

IO_STATUS_T Q5StandardIO::GetADCMUXConfig(uint8_t channel, uint8_t &mode, float &filterRate) {
    if (!channel_ok(channel))
        return IO_STATUS_FAILED;
    LockMutex();
    // Stays MODE_OFF when none of the three masks holds the channel's bit. This reads settings,
    // not measurements, so it works without streaming.
    mode = MODE_OFF;
    for (uint8_t m = 0; m < 3; m++)
        if (m_modeMask[m] & (1u << (channel - 1)))
            mode = static_cast<uint8_t>(m + 1);
    filterRate = m_filterRate[channel - 1];
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::SetADCMUXMode(uint8_t channel, uint8_t mode) {
    if (!channel_ok(channel) || mode < 1 || mode > MODE_OFF)
        return IO_STATUS_FAILED;
    uint16_t bit = static_cast<uint16_t>(1u << (channel - 1));
    LockMutex();
    // Sets the bit in the chosen mask and clears it in the others, so a channel is in at most one
    // mode. Channel 3 with mode 2 sets 0x0004 in m_modeMask[1]; mode 4 matches no mask and so
    // clears all three.
    for (uint8_t m = 0; m < 3; m++) {
        if (m + 1 == mode)
            m_modeMask[m] |= bit;
        else
            m_modeMask[m] &= static_cast<uint16_t>(~bit);
    }
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::GetADCMUXMode(uint8_t channel, uint8_t &mode) {
    if (!channel_ok(channel))
        return IO_STATUS_FAILED;
    LockMutex();
    bool ok = DataCurrent();
    UnlockMutex();
    float rate = 0.0f;
    uint8_t m = MODE_OFF;
    // Called after unlocking because it takes the mutex itself. The mode is written even when the
    // result is IO_STATUS_FAILED for lack of current data.
    GetADCMUXConfig(channel, m, rate);
    mode = m;
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

IO_STATUS_T Q5StandardIO::SetADCMUXFilterRate(uint8_t channel, float rate) {
    if (!channel_ok(channel))
        return IO_STATUS_FAILED;
    LockMutex();
    m_filterRate[channel - 1] = rate;
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::GetADCMUXFilterRate(uint8_t channel, float &rate) {
    if (!channel_ok(channel))
        return IO_STATUS_FAILED;
    LockMutex();
    rate = m_filterRate[channel - 1];
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::GetADCMUXData(uint8_t channel, float &value) {
    value = -1.0f;
    if (!channel_ok(channel))
        return IO_STATUS_FAILED;
    LockMutex();
    bool ok = DataCurrent();
    if (ok) {
        value = m_analog[channel - 1];
        // m_modeMask[2] belongs to mode 3. The limit applies only to the returned copy: a stored
        // 5.2 reads as 5.0 here and goes on being smoothed as 5.2.
        if ((m_modeMask[2] & (1u << (channel - 1))) && value > MODE3_LIMIT)
            value = MODE3_LIMIT;
    }
    UnlockMutex();
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

IO_STATUS_T Q5StandardIO::SetRelayOutConfig(uint8_t channel, uint8_t config) {
    if (channel < 1 || channel > RELAY_OUTPUTS)
        return IO_STATUS_FAILED;
    LockMutex();
    m_relayConfig[channel - 1] = config;
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::GetRelayOutConfig(uint8_t channel, uint8_t &config) {
    if (channel < 1 || channel > RELAY_OUTPUTS)
        return IO_STATUS_FAILED;
    LockMutex();
    config = m_relayConfig[channel - 1];
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::GetRelayOutData(uint8_t channel, float &volts) {
    volts = -1.0f;
    if (channel < 1 || channel > RELAY_OUTPUTS)
        return IO_STATUS_FAILED;
    LockMutex();
    bool ok = DataCurrent();
    if (ok)
        volts = m_readback[channel - 1];
    UnlockMutex();
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

IO_STATUS_T Q5StandardIO::SetRelayOutPWMFrequency(uint32_t hertz) {
    LockMutex();
    m_relayFrequency = hertz;
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::SetRelayOutPWMDutyCycle(uint8_t channel, uint8_t duty) {
    // The duty cycle is a percentage; being unsigned, it needs only the upper check.
    if (channel < 1 || channel > RELAY_OUTPUTS || duty > 100)
        return IO_STATUS_FAILED;
    LockMutex();
    m_relayDuty[channel - 1] = duty;
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::GetRelayOutPWMDutyCycle(uint8_t channel, uint8_t &duty) {
    if (channel < 1 || channel > RELAY_OUTPUTS)
        return IO_STATUS_FAILED;
    LockMutex();
    duty = m_relayDuty[channel - 1];
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::GetSwitchInData(uint8_t channel, bool &state, uint32_t &count) {
    if (channel < 1 || channel > SWITCH_INPUTS)
        return IO_STATUS_FAILED;
    LockMutex();
    bool ok = DataCurrent();
    // On failure state and count are left as the caller had them, unlike the analog getters, which
    // write -1.
    if (ok) {
        state = (m_switchStates >> (channel - 1)) & 1u;
        count = m_switchCounts[channel - 1];
    }
    UnlockMutex();
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

IO_STATUS_T Q5StandardIO::GetSwitchExtraInData(uint8_t channel, bool &state) {
    if (channel != 1)
        return IO_STATUS_FAILED;
    LockMutex();
    bool ok = DataCurrent();
    if (ok)
        state = m_extraSwitch;
    UnlockMutex();
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

IO_STATUS_T Q5StandardIO::GetRPMFrequencyData(uint8_t channel, float &hertz) {
    if (channel < 1 || channel > FREQUENCY_INPUTS)
        return IO_STATUS_FAILED;
    LockMutex();
    bool ok = DataCurrent();
    // The smoothed frequency. It can differ from 1e6 / GetRPMPeriodData, which returns the latest
    // period unsmoothed.
    if (ok)
        hertz = m_frequency[channel - 1];
    UnlockMutex();
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

IO_STATUS_T Q5StandardIO::GetRPMPeriodData(uint8_t channel, uint32_t &periodUs) {
    if (channel < 1 || channel > FREQUENCY_INPUTS)
        return IO_STATUS_FAILED;
    LockMutex();
    bool ok = DataCurrent();
    if (ok)
        periodUs = m_period[channel - 1];
    UnlockMutex();
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

// Gives the last raw 16-bit sample of a channel, without the scaling, smoothing and mode 3 limit
// of GetADCMUXData.
IO_STATUS_T Q5StandardIO::GetWorkingData(uint8_t channel, uint16_t &raw) {
    if (!channel_ok(channel))
        return IO_STATUS_FAILED;
    LockMutex();
    bool ok = DataCurrent();
    if (ok)
        raw = m_analogRaw[channel - 1];
    UnlockMutex();
    return ok ? IO_STATUS_OK : IO_STATUS_FAILED;
}

IO_STATUS_T Q5StandardIO::SetResistanceCalculationMethod(uint8_t method) {
    LockMutex();
    // Taken over by Update on its next streaming pass.
    m_requestedResistanceMethod = method;
    UnlockMutex();
    return IO_STATUS_OK;
}

// --- Handlers: each validates its page and field count first ---

IO_STATUS_T Q5StandardIO::HandleGetSwitchInputStatus1Message(const char *sentence) {
    uint32_t f[kMaxFields];
    // The field count must be tested first: f is not initialised, so f[0] means nothing until the
    // parse is known to have filled it. The other handlers rely on the same order.
    if (ParseHexFields(sentence, f, kMaxFields) != 4 || f[0] != 0)
        return IO_STATUS_FAILED;
    LockMutex();
    m_switchStates = static_cast<uint8_t>(f[1]);
    // The board sends totals, so they replace the stored counts and are not added to them.
    m_switchCounts[0] = f[2];
    m_switchCounts[1] = f[3];
    // Set under the same lock as the values, so no getter can see the bit before the data it
    // stands for.
    MarkReceived(Q5_MSG_BIT_G);
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::HandleGetAnalogADCValues1Message(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 8 || f[0] > 1)
        return IO_STATUS_FAILED;
    // Page 0 fills indices 0 to 6 and page 1 fills 7 to 13. The page check above keeps this inside
    // the 14 entries.
    unsigned first = f[0] * 7;
    LockMutex();
    for (unsigned i = 0; i < 7; i++) {
        unsigned ch = first + i;
        m_analogRaw[ch] = static_cast<uint16_t>(f[1 + i]);
        // A field of 1388 hexadecimal is 5000, which becomes 5.0 before smoothing.
        m_analog[ch] = Smooth(m_analog[ch], m_analogSeen[ch], f[1 + i] * kMilli, m_filter[FILTER_ANALOG]);
        m_analogSeen[ch] = true;
    }
    MarkReceived(f[0] == 0 ? Q5_MSG_BIT_I0 : Q5_MSG_BIT_I1);
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::HandleGetADCMUX1RAndGFlagsMessage(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 2 || f[0] > 1)
        return IO_STATUS_FAILED;
    LockMutex();
    m_rangeGroundFlags[f[0]] = static_cast<uint16_t>(f[1]);
    MarkReceived(f[0] == 0 ? Q5_MSG_BIT_L0 : Q5_MSG_BIT_L1);
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::HandleGetPeriodValuesMessage(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 2 || f[0] >= FREQUENCY_INPUTS)
        return IO_STATUS_FAILED;
    unsigned i = f[0];
    // A period of 0 means no pulses.
    float hz = f[1] != 0 ? 1.0e6f / static_cast<float>(f[1]) : 0.0f;
    LockMutex();
    m_period[i] = f[1];
    // A period of 2710 hexadecimal is 10000 microseconds, so 100 Hz. When the pulses stop, the 0
    // Hz samples bring the value down step by step: 100, 50, 25 with a coefficient of 0.5.
    m_frequency[i] = Smooth(m_frequency[i], m_frequencySeen[i], hz, m_filter[FILTER_FREQUENCY]);
    m_frequencySeen[i] = true;
    MarkReceived(i == 0 ? Q5_MSG_BIT_P0 : Q5_MSG_BIT_P1);
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::HandleGetDigitalOutReadbackADCValues1Message(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 3 || f[0] > 1)
        return IO_STATUS_FAILED;
    LockMutex();
    for (unsigned i = 0; i < 2; i++) {
        // Page 1 gives indices 2 and 3, which are outputs 3 and 4.
        unsigned out = f[0] * 2 + i;
        m_readback[out] =
            Smooth(m_readback[out], m_readbackSeen[out], f[1 + i] * kMilli, m_filter[FILTER_READBACK]);
        m_readbackSeen[out] = true;
    }
    MarkReceived(f[0] == 0 ? Q5_MSG_BIT_S0 : Q5_MSG_BIT_S1);
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::HandleGetDigitalOutputState1Message(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 2 || f[0] != 0)
        return IO_STATUS_FAILED;
    LockMutex();
    m_outputStates = static_cast<uint8_t>(f[1]);
    MarkReceived(Q5_MSG_BIT_E);
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::HandleGetVoltageRefs1Message(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 3 || f[0] != 0)
        return IO_STATUS_FAILED;
    // The board measures the supply through a divider; the platform gives
    // its factor (none: the value is taken as it comes).
    float scale = m_supplyScaling > 0.0f ? m_supplyScaling : 1.0f;
    LockMutex();
    // The scaling divides: 1200 mV with a factor of 0.1 gives 12.0 V.
    m_supply = Smooth(m_supply, m_supplySeen, f[1] * kMilli / scale, m_filter[FILTER_SUPPLY]);
    m_reference = Smooth(m_reference, m_supplySeen, f[2] * kMilli, m_filter[FILTER_REFERENCE]);
    // One flag serves both the supply and the reference, so it may be set only after both calls of
    // Smooth; set between them, the first reference would be averaged with 0.
    m_supplySeen = true;
    MarkReceived(Q5_MSG_BIT_K);
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::HandleGetVoltageRefs2Message(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 3 || f[0] > 1)
        return IO_STATUS_FAILED;
    LockMutex();
    // Page 0 fills entries 0 and 1, page 1 entries 2 and 3, in millivolts and without smoothing.
    m_references2[f[0] * 2] = static_cast<uint16_t>(f[1]);
    m_references2[f[0] * 2 + 1] = static_cast<uint16_t>(f[2]);
    MarkReceived(f[0] == 0 ? Q5_MSG_BIT_N0 : Q5_MSG_BIT_N1);
    UnlockMutex();
    return IO_STATUS_OK;
}

IO_STATUS_T Q5StandardIO::HandleGetSecondaryConnectorStimADCValuesMessage(const char *sentence) {
    uint32_t f[kMaxFields];
    if (ParseHexFields(sentence, f, kMaxFields) != 8 || f[0] != 0)
        return IO_STATUS_FAILED;
    LockMutex();
    for (unsigned i = 0; i < 7; i++) {
        // Writes the same entries as page 1 of the analog sentence, channels 8 to 14, and shares
        // their seen flags, so smoothing carries on whichever sentence delivers the sample.
        unsigned ch = 7 + i;
        m_analogRaw[ch] = static_cast<uint16_t>(f[1 + i]);
        m_analog[ch] = Smooth(m_analog[ch], m_analogSeen[ch], f[1 + i] * kMilli, m_filter[FILTER_ANALOG]);
        m_analogSeen[ch] = true;
    }
    // A bit of its own, not Q5_MSG_BIT_I1, so DataCurrent accepts this source only in the reduced
    // mode.
    MarkReceived(Q5_MSG_BIT_SECONDARY);
    UnlockMutex();
    return IO_STATUS_OK;
}

} // namespace IOInterface
