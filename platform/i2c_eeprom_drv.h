#pragma once
// The board's 512-byte serial EEPROM on /dev/i2c-0: two 256-byte blocks at
// bus addresses 0x50 (chip addresses 0..255) and 0x51 (256..511).
//
// Transfers go byte by byte with up to ten attempts 1 ms apart, which also
// absorbs the chip's internal write cycle after each written byte. One lock
// makes every buffer transfer atomic with respect to other threads.

// Size of the chip in bytes.
constexpr int I2C_EEPROM_SIZE = 512;

// Opens the bus and creates the lock; on the first call also registers the
// shutdown callback. 1 when the driver is ready, 0 when not (a later call
// tries again). Every other entry point runs it when needed.
int i2c_eeprom_init(void);

// I2C_EEPROM_SIZE when the driver is ready, else 0.
int i2c_eeprom_get_size(void);

// Reads count bytes from chip address address on. Returns the number of
// bytes read: short when the range passes the chip's end, the buffer is
// null or a byte failed ten times (reported on standard error).
int i2c_eeprom_read_buffer(unsigned address, int count, unsigned char *data);

// Writes count bytes from chip address address on. Bytes written, short as
// for reads.
int i2c_eeprom_write_buffer(unsigned address, int count, const unsigned char *data);

// Shutdown callback: destroys the lock and closes the bus.
void _i2c_eeprom_deinit(void);
