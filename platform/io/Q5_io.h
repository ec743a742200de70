#pragma once
// The standard IO board: 14 analog channels with selectable input modes,
// two switch inputs with pulse counters, a frequency input and relay
// outputs with voltage readback.
//
// Its worker keeps the board's firmware current, starts its application,
// selects the streaming mode and decodes the streamed sentences. Every
// streamed sentence reads "$X,<page>,<field>..." with hexadecimal fields:
//
//   $G,0,SS,C1,C2        switch states (bit j-1 = input j), pulse counts
//   $I,p,V1..V7          analog channels 7p+1 .. 7p+7, raw
//   $L,p,FFFF            range and ground flags of channels 7p+1 .. 7p+7
//   $P,p,TTTTTTTT        period of frequency input p+1 in microseconds
//   $k,0,SUP,REF         supply and reference voltage in millivolts
//   $s,0,V8..V14         channels 8 .. 14 through the secondary connector
//   $S,p,O1,O2           readback of outputs 2p+1, 2p+2 in millivolts
//   $e,0,SS              output states (bit k-1 = output k)
//   $n,p,R1,R2           further reference voltages in millivolts
//
// Raw analog values are millivolts in modes 1 (voltage) and 3 (ratiometric,
// reported up to 5 V) and microamperes in mode 2 (current); the display
// scales them by 1/1000 to V or mA. Each sentence page sets one bit of the
// received-types mask (Q5_MSG_BIT_*): streaming mode 0 sends every page but
// the secondary-connector one (0x3F7F); the reduced mode 1 sends G, both I
// pages, both L pages, P page 0 and k (0x7F), or the secondary-connector
// values in place of I page 1 (0xFB).

#include "io/base_io.h"

namespace IOInterface {

enum {
    Q5_MSG_BIT_G = 0,
    Q5_MSG_BIT_I0 = 1,
    Q5_MSG_BIT_I1 = 2,
    Q5_MSG_BIT_L0 = 3,
    Q5_MSG_BIT_L1 = 4,
    Q5_MSG_BIT_P0 = 5,
    Q5_MSG_BIT_K = 6,
    Q5_MSG_BIT_SECONDARY = 7,
    Q5_MSG_BIT_S0 = 8,
    Q5_MSG_BIT_S1 = 9,
    Q5_MSG_BIT_E = 10,
    Q5_MSG_BIT_N0 = 11,
    Q5_MSG_BIT_P1 = 12,
    Q5_MSG_BIT_N1 = 13,
};

class Q5StandardIO : public BaseIO {
  public:
    static constexpr uint8_t ANALOG_CHANNELS = 14;
    static constexpr uint8_t SWITCH_INPUTS = 2;
    static constexpr uint8_t FREQUENCY_INPUTS = 2;
    static constexpr uint8_t RELAY_OUTPUTS = 4;
    static constexpr uint32_t COMPLETE_MASK = 0x3F7F;
    static constexpr uint32_t REDUCED_MASK = 0x7F;
    static constexpr uint32_t REDUCED_SECONDARY_MASK = 0xFB;
    // Analog modes: 1 voltage, 2 current, 3 ratiometric (at most 5), 4 off.
    static constexpr uint8_t MODE_OFF = 4;
    static constexpr float MODE3_LIMIT = 5.0f;
    static constexpr float DEFAULT_FILTER = 0.5f;
    static constexpr float SETTLED_FILTER = 0.1f;
    static constexpr uint32_t SETTLE_SECONDS = 30;
    static constexpr unsigned FILTER_COUNT = 5;

    Q5StandardIO();
    ~Q5StandardIO() override;

    void Update() override;
    IO_STATUS_T Open() override;
    bool IsRunning() override;

    IO_STATUS_T GetSupplyVoltage(float &volts) override;
    IO_STATUS_T GetAdjustedSupplyVoltage(float &volts) override;
    IO_STATUS_T SetADCMUXConfig(uint8_t channel, uint8_t mode, float filterRate) override;
    IO_STATUS_T GetADCMUXConfig(uint8_t channel, uint8_t &mode, float &filterRate) override;
    IO_STATUS_T SetADCMUXMode(uint8_t channel, uint8_t mode) override;
    IO_STATUS_T GetADCMUXMode(uint8_t channel, uint8_t &mode) override;
    IO_STATUS_T SetADCMUXFilterRate(uint8_t channel, float rate) override;
    IO_STATUS_T GetADCMUXFilterRate(uint8_t channel, float &rate) override;
    IO_STATUS_T GetADCMUXData(uint8_t channel, float &value) override;
    IO_STATUS_T SetRelayOutConfig(uint8_t channel, uint8_t config) override;
    IO_STATUS_T GetRelayOutConfig(uint8_t channel, uint8_t &config) override;
    IO_STATUS_T GetRelayOutData(uint8_t channel, float &volts) override;
    IO_STATUS_T SetRelayOutPWMFrequency(uint32_t hertz) override;
    IO_STATUS_T SetRelayOutPWMDutyCycle(uint8_t channel, uint8_t duty) override;
    IO_STATUS_T GetRelayOutPWMDutyCycle(uint8_t channel, uint8_t &duty) override;
    IO_STATUS_T GetSwitchInData(uint8_t channel, bool &state, uint32_t &count) override;
    IO_STATUS_T GetSwitchExtraInData(uint8_t channel, bool &state) override;
    IO_STATUS_T GetRPMFrequencyData(uint8_t channel, float &hertz) override;
    IO_STATUS_T GetRPMPeriodData(uint8_t channel, uint32_t &periodUs) override;
    IO_STATUS_T GetWorkingData(uint8_t channel, uint16_t &raw) override;
    IO_STATUS_T SetResistanceCalculationMethod(uint8_t method) override;

    IO_STATUS_T HandleGetSwitchInputStatus1Message(const char *sentence) override;
    IO_STATUS_T HandleGetAnalogADCValues1Message(const char *sentence) override;
    IO_STATUS_T HandleGetADCMUX1RAndGFlagsMessage(const char *sentence) override;
    IO_STATUS_T HandleGetPeriodValuesMessage(const char *sentence) override;
    IO_STATUS_T HandleGetDigitalOutReadbackADCValues1Message(const char *sentence) override;
    IO_STATUS_T HandleGetDigitalOutputState1Message(const char *sentence) override;
    IO_STATUS_T HandleGetVoltageRefs1Message(const char *sentence) override;
    IO_STATUS_T HandleGetVoltageRefs2Message(const char *sentence) override;
    IO_STATUS_T HandleGetSecondaryConnectorStimADCValuesMessage(const char *sentence) override;

    // The streaming mode the worker is to select (0 full, 1 reduced).
    void RequestStreamingMode(uint8_t mode);
    // True while the board streams in its application.
    bool IsStreaming();
    uint32_t ReceivedMessages();

  protected:
    void ResetReceivedMessages() override;
    // Under the mutex: streaming and a complete set of pages received.
    bool DataCurrent() const;
    void MarkReceived(unsigned bit) { m_receivedMask |= 1u << bit; }
    static float Smooth(float previous, bool hasPrevious, float sample, float coefficient);
    void ResetDecoded();

    enum { FILTER_ANALOG, FILTER_SUPPLY, FILTER_FREQUENCY, FILTER_READBACK, FILTER_REFERENCE };

    int m_workerState = 0; // 0 update check, 1 application
    int m_appState = 0;    // 0 starting, 1 streaming
    uint32_t m_receivedMask = 0;
    uint8_t m_streamingMode = 0;
    uint8_t m_requestedStreamingMode = 0;
    uint8_t m_resistanceMethod = 0;
    uint8_t m_requestedResistanceMethod = 0;
    uint32_t m_streamingStart = 0;
    bool m_settled = false;
    float m_filter[FILTER_COUNT];
    uint16_t m_modeMask[3] = {0, 0, 0}; // modes 1..3, bit i-1 = channel i
    float m_filterRate[ANALOG_CHANNELS];
    float m_supplyScaling = 0.0f;

    uint16_t m_analogRaw[ANALOG_CHANNELS];
    float m_analog[ANALOG_CHANNELS];
    bool m_analogSeen[ANALOG_CHANNELS];
    uint16_t m_rangeGroundFlags[2];
    uint8_t m_switchStates = 0;
    uint32_t m_switchCounts[SWITCH_INPUTS];
    bool m_extraSwitch = false;
    uint32_t m_period[FREQUENCY_INPUTS];
    float m_frequency[FREQUENCY_INPUTS];
    bool m_frequencySeen[FREQUENCY_INPUTS];
    float m_supply = 0.0f;
    float m_reference = 0.0f;
    bool m_supplySeen = false;
    float m_readback[RELAY_OUTPUTS];
    bool m_readbackSeen[RELAY_OUTPUTS];
    uint8_t m_outputStates = 0;
    uint8_t m_relayConfig[RELAY_OUTPUTS];
    uint8_t m_relayDuty[RELAY_OUTPUTS];
    uint32_t m_relayFrequency = 0;
    uint16_t m_references2[4];
};

} // namespace IOInterface
