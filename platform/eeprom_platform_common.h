#pragma once
// The platform common block: 128 bytes at the start of the EEPROM's platform
// area holding the display's operating time and the stored LCD and keypad
// backlight levels, protected by a check value.
//
// Layout (little-endian): 0 operating time in seconds (4 bytes), 4 LCD level
// (2), 6 keypad level (2), 8..123 reserved (0xFF), 124 check value: the ones'
// complement of the CRC-16 (initial 0xFFFF) of bytes 0..123 in the low 16
// bits, high 16 bits 0.
//
// The block is read once at start and then kept in memory; every change is
// written through, unless the check value shows nothing changed. A failed
// save is retried at the next change. All users run on the main thread.

#include <cstdint>

constexpr unsigned EEPROM_PLATFORM_COMMON_SIZE = 128;
constexpr uint16_t EEPROM_PLATFORM_COMMON_DEFAULT_LCD_LEVEL = 10000;
constexpr uint16_t EEPROM_PLATFORM_COMMON_DEFAULT_KEYPAD_LEVEL = 0;

// Loads the block; a short read or a wrong check value gives the defaults
// (operating time 0, LCD 10000, keypad 0), which are then saved. An erased
// operating time (0xFFFFFFFF) in a valid block becomes 0 and is saved.
void eeprom_platform_common_init(void);

// Adds to the display's operating time and saves.
void eeprom_platform_common_addToDisplayUptime_s(unsigned seconds);
// The display's operating time in seconds.
uint32_t eeprom_platform_common_getDisplayUptime_s(void);

// The stored LCD backlight level (0..10000).
uint16_t eeprom_platform_common_getBacklightLevelEx(void);
// Stores the LCD backlight level and saves.
void eeprom_platform_common_setBacklightLevelEx(uint16_t level);
// The stored keypad backlight level (0..10000).
uint16_t eeprom_platform_common_getKeypadBacklightLevelEx(void);
