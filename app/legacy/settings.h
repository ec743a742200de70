#pragma once
// The application's settings record, kept at offset 0 of the simulated
// EEPROM: 28 bytes, little-endian, validated by a CRC.
//
//   0  check value: CRC-16 (initial 0x1D0F, not complemented) of bytes
//      4..27 in the low 16 bits, high 16 bits 0
//   4  save counter, incremented before every write
//   8  language index          12 key beeps off (1 muted, 0 beeps on)
//   16..26 one byte per unit: pressure, temperature, volume, distance, fuel
//      rate, speed, depth, angle, bearing, economy, time (default 1)
//   27 not assigned, kept as it is
//
// The record is loaded once and then lives in memory. It is saved at once
// when the key beeps are toggled and checked every 60 s by a timer on the
// signal thread, so every access takes the record's lock.

#include <cstdint>

constexpr unsigned SETTINGS_RECORD_SIZE = 28;
constexpr uint32_t SETTINGS_SAVE_PERIOD_MS = 60000;
// Length of the beep that tells the settings were lost.
constexpr unsigned SETTINGS_LOST_BEEP_MS = 500;

// Registers the periodic save and loads the record. A valid record mutes
// the buzzer when its key beeps are off; a missing, short or corrupted one
// gives the defaults, which are saved, and a 500 ms beep.
void SettingsInit(void);

// Writes the record when the stored copy is unreadable or differs (by its
// check value) from the one in memory; the save counter grows by one per
// write. A failed write is retried by the next call.
void SettingsSave(void);

// 1 when key beeps are on (the beeps-off field is 0), else 0.
int SettingsIsBleepEnabled(void);

// Flips the beeps-off field (0 becomes 1, anything else 0), mutes or
// unmutes the buzzer to match and saves.
void SettingsToggleBleep(void);

// Reads the saved LCD and keypad backlight levels once at start-up, so the
// boot loader's environment is consulted before the user interface runs;
// changes nothing.
void LightingInit(void);
