#pragma once
// The standard board doubled for the large model: a second bank of analog
// channels, switch inputs, outputs and flags, and the switch of the third
// connector. Second-bank sentences use the first bank's layouts under their
// own letters (H, J, O, R, d); the secondary-connector sentence does not
// apply and is ignored. The second bank sets bits Q8_MSG_BIT_* of the
// received-types mask, above the first bank's.
//
//   $H,0,SS,C1,C2,X      second-bank switches and counts, X the third
//                        connector's switch (reported while it is enabled)

#include "io/Q5_io.h"

namespace IOInterface {

enum {
    Q8_MSG_BIT_H = 16,
    Q8_MSG_BIT_J0 = 17,
    Q8_MSG_BIT_J1 = 18,
    Q8_MSG_BIT_O0 = 19,
    Q8_MSG_BIT_O1 = 20,
    Q8_MSG_BIT_R0 = 21,
    Q8_MSG_BIT_R1 = 22,
    Q8_MSG_BIT_D = 23,
};

class Q8StandardIO : public Q5StandardIO {
  public:
    Q8StandardIO() = default;
    ~Q8StandardIO() override = default;

    IO_STATUS_T EnableThirdConnector(bool enable) override;

    IO_STATUS_T HandleGetSwitchInputStatus2Message(const char *sentence) override;
    IO_STATUS_T HandleGetAnalogADCValues2Message(const char *sentence) override;
    IO_STATUS_T HandleGetADCMUX2RAndGFlagsMessage(const char *sentence) override;
    IO_STATUS_T HandleGetDigitalOutReadbackADCValues2Message(const char *sentence) override;
    IO_STATUS_T HandleGetDigitalOutputState2Message(const char *sentence) override;
    IO_STATUS_T HandleGetSecondaryConnectorStimADCValuesMessage(const char *sentence) override;

  protected:
    bool m_thirdConnector = false;
    uint8_t m_switchStates2 = 0;
    uint32_t m_switchCounts2[SWITCH_INPUTS] = {0, 0};
    uint16_t m_analogRaw2[ANALOG_CHANNELS] = {};
    uint16_t m_rangeGroundFlags2[2] = {0, 0};
    float m_readback2[RELAY_OUTPUTS] = {};
    uint8_t m_outputStates2 = 0;
};

} // namespace IOInterface
