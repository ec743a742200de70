#pragma once
// An I2C bus adapter with the SMBus transfers the EEPROM driver uses.
//
// On the device this is the kernel's i2c-dev interface (/dev/i2c-N). In
// the simulator the bus carries one 512-byte serial EEPROM, kept as a chip
// image file beside the device path (ROOT/dev/i2c-0.eeprom, created blank,
// all 0xFF, when missing), answering at bus addresses 0x50 (bytes 0..255)
// and 0x51 (256..511) like the board's chip. All calls set errno on failure.

#include <cstdint>

// Opens the adapter read-write. A descriptor (>= 0) or -1.
int i2c_open(const char *device);
// 0 or -1.
int i2c_close(int handle);
// Selects the bus address of the following transfers (I2C_SLAVE). 0 or -1.
int i2c_set_address(int handle, unsigned address);
// SMBus send-byte: one data byte, no command (sets the chip's word address).
// 0 or -1.
int i2c_smbus_send_byte(int handle, uint8_t value);
// SMBus receive-byte: a current-address read. The byte (0..255) or -1.
int i2c_smbus_receive_byte(int handle);
// SMBus write-byte-data: command (word address) and one data byte. 0 or -1.
int i2c_smbus_write_byte_data(int handle, uint8_t command, uint8_t value);

// Faults of the simulated chip, so that failure paths can be produced (no
// effect on the device). Opening the bus also takes them from ROOT/dev/i2c-N.conf,
// lines "fail_transfers N" and "truncate_writes N":
// the next count SMBus transfers fail with EIO (0 clears);
void i2c_sim_fail_transfers(unsigned count);
// after bytes more successful data writes, every write fails with EIO, as a
// chip that stops acknowledging in the middle of a buffer (-1 clears).
void i2c_sim_truncate_writes(int bytes);
