#pragma once
// LCD and keypad backlight levels, in hundredths of a percent (0 off,
// 10000 fully on).
//
// The LCD has a level in force (PWM output 2) and a saved level for the next
// start, kept in the boot loader's environment (lcd_backlight_level) and
// mirrored in the EEPROM platform block, which also answers when the
// environment has no value. Main thread only.

// Name of the boot loader variable that holds the saved LCD level.
constexpr const char *LCD_BACKLIGHT_ENV_NAME = "lcd_backlight_level";

// Puts the saved level in force, driving PWM output 2 with it directly.
void lcd_backlight_init(void);

// The LCD level in force (0 before lcd_backlight_init).
int lcd_get_current_backlight_level(void);

// Changes the level in force without saving it. Coming from 0, the output is
// first driven fully on for a millisecond so the backlight converter starts.
void lcd_set_current_backlight_level(int level);

// The saved level: read once from the boot loader's environment (the EEPROM
// block when the variable is not there), then served from memory. Values
// outside 0..10000 are taken as the nearest end.
int lcd_get_saved_backlight_level(void);

// Saves level for the next start in the environment and the EEPROM block.
// 1 when saved (or already the saved level), 0 when the environment cannot
// be written (nothing is changed then).
int lcd_set_saved_backlight_level(int level);

// The keypad backlight level stored in the EEPROM platform block.
int keypad_get_saved_backlight_level(void);
