#pragma once
// The flow-sensor board: flow, temperature and tachometer inputs, two PWM
// outputs and a frequency output.
//
// Streamed sentences (hexadecimal fields):
//   $f,FFFF,PPPPPPPP   flow in 1/100 l/min, total pulse count
//   $t,TTTT,RRRR       temperature in 1/10 degC (signed 16 bit), raw
//                      reading of the reference channel
//   $r,NNNN            tachometer in revolutions per minute
// Commands "$D,<output>,<value>" and "$E,<hertz>" are acknowledged with
// "$D,0" and "$E,0"; the board answers a sentence it cannot use with "$Q".

#include "io/base_io.h"

namespace IOInterface {

class ZodizidIO : public BaseIO {
  public:
    static constexpr uint8_t PWM_OUTPUTS = 2;

    ZodizidIO() = default;
    ~ZodizidIO() override;

    void Update() override;
    IO_STATUS_T Open() override;

    IO_STATUS_T GetFlowData(float &litresPerMinute, uint32_t &pulses) override;
    IO_STATUS_T GetTemperatureData(float &celsius) override;
    IO_STATUS_T GetTachometerData(float &rpm) override;
    IO_STATUS_T GetReferenceADCValue(uint16_t &value) override;
    // Requests for the worker; outputs other than 0 and 1 give
    // IO_STATUS_INVALID_CHANNEL.
    IO_STATUS_T SetOutputPWM(uint8_t output, uint16_t value) override;
    IO_STATUS_T SetOutputFrequency(uint32_t hertz) override;

    IO_STATUS_T HandleFlowDataMessage(const char *sentence) override;
    IO_STATUS_T HandleTemperatureDataMessage(const char *sentence) override;
    IO_STATUS_T HandleTachometerDataMessage(const char *sentence) override;
    IO_STATUS_T HandleSetOutputPWMCommandACK(const char *sentence) override;
    IO_STATUS_T HandleSetOutputFrequencyCommandACK(const char *sentence) override;
    IO_STATUS_T HandleNACK(const char *sentence) override;

    // 0 update check, 1 leaving the bootloader, 2 streaming.
    int WorkerState();

  protected:
    bool InitThread();

    int m_workerState = 0;
    uint16_t m_requestedPWM[PWM_OUTPUTS] = {0, 0};
    uint16_t m_sentPWM[PWM_OUTPUTS] = {0, 0};
    uint32_t m_requestedFrequency = 0;
    uint32_t m_sentFrequency = 0;
    float m_flow = 0.0f;
    uint32_t m_flowPulses = 0;
    bool m_flowSeen = false;
    float m_temperature = 0.0f;
    uint16_t m_reference = 0;
    bool m_temperatureSeen = false;
    float m_rpm = 0.0f;
    bool m_rpmSeen = false;
};

} // namespace IOInterface
