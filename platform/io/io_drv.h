#pragma once
// Plain function access to the one IO board object of the process.
//
// Every function returns IO_STATUS_NO_DEVICE when no board object exists,
// and IO_STATUS_FAILED (0) for a null output pointer; the counts are 0
// without an object.

#include <cstdint>

#include "io/base_io.h"

// Creates the board object (once) and opens it. IO_STATUS_NO_DEVICE when
// the display and board have no class.
IO_STATUS_T io_open(void);
// Stops the board's worker, closes its port and drops the object.
IO_STATUS_T io_close(void);
// Body of the board's worker thread.
IO_STATUS_T io_update(void);

uint32_t io_get_number_analog_inputs(void);
uint32_t io_get_number_digital_inputs(void);
uint32_t io_get_number_digital_outputs(void);

IO_STATUS_T io_set_analog_input_mode(uint8_t channel, uint8_t mode);
IO_STATUS_T io_get_analog_input_mode(uint8_t channel, uint8_t *mode);
IO_STATUS_T io_set_analog_input_filter_rate(uint8_t channel, float rate);
IO_STATUS_T io_get_analog_input_data(uint8_t channel, float *value);
IO_STATUS_T io_get_supply_voltage(float *volts);
IO_STATUS_T io_get_digital_input_data(uint8_t channel, bool *state, uint32_t *count);
IO_STATUS_T io_get_frequency_input_data_frequency(uint8_t channel, float *hertz);
IO_STATUS_T io_get_digital_output_voltage(uint8_t channel, float *volts);
IO_STATUS_T io_get_hw_version(uint32_t *version);

// Version strings (bootloader, application, hardware, and a fourth that is
// always "?"). Without a board object a temporary one is probed; "?" four
// times and IO_STATUS_NO_DEVICE when no board answers.
IO_STATUS_T io_get_version_info_Ex(char *bootloader, uint8_t bootloaderLen, char *application,
                                   uint8_t applicationLen, char *hardware, uint8_t hardwareLen, char *fourth,
                                   uint8_t fourthLen);
