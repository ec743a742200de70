#pragma once
// One area-based access to the non-volatile memories: the two areas of the
// board's I2C EEPROM and the simulated EEPROM file. Offsets are relative to
// the start of the area.

typedef enum {
    EEPROM_PLATFORM = 0,    // last 128 bytes of the I2C EEPROM (chip 384..511)
    EEPROM_APPLICATION = 1, // the I2C EEPROM below the platform area
    EEPROM_SIMULATED = 2,   // the simulated EEPROM file
} EEPROM_T;

// Size of the platform area at the top of the I2C EEPROM.
constexpr unsigned EEPROM_PLATFORM_SIZE = 128;

// Size of the area in bytes: 0 for an I2C area when the chip is not usable,
// the file's current size for EEPROM_SIMULATED, 0 for unknown areas.
unsigned eepromGetSize(EEPROM_T area);

// Bytes read. An offset at or beyond the area's size reads nothing; a read
// running past the end is shortened to the end.
int eepromRead(EEPROM_T area, unsigned offset, unsigned char *buffer, unsigned length);

// Bytes written. A write that would run past the end of an I2C area is
// refused as a whole (0); the simulated EEPROM grows up to its maximum size
// and refuses (0) a write that would pass it.
int eepromWrite(EEPROM_T area, unsigned offset, const unsigned char *data, unsigned length);
