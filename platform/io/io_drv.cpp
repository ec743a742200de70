/*
 * Forwards plain function calls to one board object, which io_open creates through the factory and
 * io_close destroys. A typical accessor fetches the pointer under a short lock, turns a missing
 * object or null output pointer into a status, and otherwise returns what the virtual method
 * reports. Version strings also work without an object, through a temporary probe.
 */
#include "io/io_drv.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "io/io_factory.h"

using IOInterface::BaseIO;

namespace {
std::unique_ptr<BaseIO> m_pIO;
// Guards creating and dropping the object, not its use.
std::mutex m_createLock;

// The pointer is borrowed: m_pIO keeps ownership until io_close, so callers must have finished
// with it by then.
BaseIO *board() {
    std::lock_guard<std::mutex> lock(m_createLock);
    return m_pIO.get();
}
} // namespace

IO_STATUS_T io_open(void) {
    BaseIO *io;
    {
        std::lock_guard<std::mutex> lock(m_createLock);
        // Creation under the lock makes simultaneous openers share one object; other calls wait
        // while the factory probes. A null result is not remembered, so the next io_open asks the
        // factory again.
        if (!m_pIO)
            m_pIO = IOInterface::IOBoardFactory::GetIOInstance();
        io = m_pIO.get();
    }
    if (io == nullptr)
        return IO_STATUS_NO_DEVICE;
    // A failed Open leaves the object in place; io_close must drop it before io_open detects the
    // board afresh.
    return io->Open();
}

IO_STATUS_T io_close(void) {
    std::unique_ptr<BaseIO> io;
    {
        std::lock_guard<std::mutex> lock(m_createLock);
        // Taking the pointer out first lets new calls see no device at once, instead of waiting on
        // the lock while Close stops the worker. The local owner deletes the object on return.
        io = std::move(m_pIO);
    }
    if (!io)
        return IO_STATUS_NO_DEVICE;
    io->Close();
    return IO_STATUS_OK;
}

IO_STATUS_T io_update(void) {
    BaseIO *io = board();
    if (io == nullptr)
        return IO_STATUS_NO_DEVICE;
    io->Update();
    return IO_STATUS_OK;
}

uint32_t io_get_number_analog_inputs(void) {
    BaseIO *io = board();
    return io ? io->GetNumberAnalogInputs() : 0;
}
uint32_t io_get_number_digital_inputs(void) {
    BaseIO *io = board();
    return io ? io->GetNumberDigitalSwitchInputs() : 0;
}
uint32_t io_get_number_digital_outputs(void) {
    BaseIO *io = board();
    return io ? io->GetNumberDigitalSwitchOutputs() : 0;
}

IO_STATUS_T io_set_analog_input_mode(uint8_t channel, uint8_t mode) {
    BaseIO *io = board();
    // Goes to the ADCMUX operation, not to BaseIO's separate SetAnalogInputMode.
    return io ? io->SetADCMUXMode(channel, mode) : IO_STATUS_NO_DEVICE;
}

IO_STATUS_T io_get_analog_input_mode(uint8_t channel, uint8_t *mode) {
    BaseIO *io = board();
    if (io == nullptr)
        return IO_STATUS_NO_DEVICE;
    return mode ? io->GetADCMUXMode(channel, *mode) : IO_STATUS_FAILED;
}

IO_STATUS_T io_set_analog_input_filter_rate(uint8_t channel, float rate) {
    BaseIO *io = board();
    return io ? io->SetADCMUXFilterRate(channel, rate) : IO_STATUS_NO_DEVICE;
}

IO_STATUS_T io_get_analog_input_data(uint8_t channel, float *value) {
    BaseIO *io = board();
    if (io == nullptr)
        return IO_STATUS_NO_DEVICE;
    return value ? io->GetADCMUXData(channel, *value) : IO_STATUS_FAILED;
}

IO_STATUS_T io_get_supply_voltage(float *volts) {
    BaseIO *io = board();
    if (io == nullptr)
        return IO_STATUS_NO_DEVICE;
    return volts ? io->GetSupplyVoltage(*volts) : IO_STATUS_FAILED;
}

IO_STATUS_T io_get_digital_input_data(uint8_t channel, bool *state, uint32_t *count) {
    BaseIO *io = board();
    if (io == nullptr)
        return IO_STATUS_NO_DEVICE;
    return state && count ? io->GetSwitchInData(channel, *state, *count) : IO_STATUS_FAILED;
}

IO_STATUS_T io_get_frequency_input_data_frequency(uint8_t channel, float *hertz) {
    BaseIO *io = board();
    if (io == nullptr)
        return IO_STATUS_NO_DEVICE;
    return hertz ? io->GetRPMFrequencyData(channel, *hertz) : IO_STATUS_FAILED;
}

IO_STATUS_T io_get_digital_output_voltage(uint8_t channel, float *volts) {
    BaseIO *io = board();
    if (io == nullptr)
        return IO_STATUS_NO_DEVICE;
    return volts ? io->GetRelayOutData(channel, *volts) : IO_STATUS_FAILED;
}

IO_STATUS_T io_get_hw_version(uint32_t *version) {
    BaseIO *io = board();
    if (io == nullptr)
        return IO_STATUS_NO_DEVICE;
    if (version == nullptr)
        return IO_STATUS_FAILED;
    // GetVersionInfo needs all three outputs; these two are dropped.
    uint32_t b = 0, a = 0;
    return io->GetVersionInfo(b, a, *version);
}

IO_STATUS_T io_get_version_info_Ex(char *bootloader, uint8_t bootloaderLen, char *application,
                                   uint8_t applicationLen, char *hardware, uint8_t hardwareLen, char *fourth,
                                   uint8_t fourthLen) {
    BaseIO *io = board();
    if (io != nullptr)
        return io->GetVersionInfoStrings(bootloader, bootloaderLen, application, applicationLen, hardware,
                                         hardwareLen, fourth, fourthLen);
    // Never stored in m_pIO, so asking for versions does not open the board. A failure such as
    // IO_STATUS_NOT_PRESENT (11) becomes IO_STATUS_NO_DEVICE (13).
    BaseIO probe;
    IO_STATUS_T r = probe.GetVersionInfoStrings(bootloader, bootloaderLen, application, applicationLen,
                                                hardware, hardwareLen, fourth, fourthLen);
    return r == IO_STATUS_OK ? r : IO_STATUS_NO_DEVICE;
}
