#include "lcd_backlight.h"

#include "eeprom_platform_common.h"
#include "os/os_clock.h"
#include "os/os_system.h"
#include "pwm_drv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// How long the output stays fully on when it is switched on from 0.
constexpr uint64_t kStartKickUs = 1000;
// Longest line of the environment tool's output that is looked at.
constexpr size_t kEnvLineMax = 127;

int m_lcdBacklightLevel = 0;
int m_isLcdBootBacklightLevelRead = 0;
int m_lcdBootCurrentBacklightLevel = 0;

int clamp_level(long level) {
    if (level < 0)
        return 0;
    if (level > static_cast<long>(PWM_DUTY_MAX))
        return static_cast<int>(PWM_DUTY_MAX);
    return static_cast<int>(level);
}

// The level of the last line of the tool's output; false when it printed
// nothing.
bool parse_env_output(const char *text, int *level) {
    bool found = false;
    const char *line = text;
    while (*line != '\0') {
        const char *end = strchr(line, '\n');
        size_t len = end != nullptr ? static_cast<size_t>(end - line) : strlen(line);
        char buf[kEnvLineMax + 1];
        size_t take = len < kEnvLineMax ? len : kEnvLineMax;
        memcpy(buf, line, take);
        buf[take] = '\0';
        *level = clamp_level(strtol(buf, nullptr, 10));
        found = true;
        if (end == nullptr)
            break;
        line = end + 1;
    }
    return found;
}
} // namespace

void lcd_backlight_init(void) {
    m_lcdBacklightLevel = lcd_get_saved_backlight_level();
    pwm_set_dutycycle(PWM_INDEX_LCD_BACKLIGHT, static_cast<unsigned>(m_lcdBacklightLevel));
}

int lcd_get_current_backlight_level(void) {
    return m_lcdBacklightLevel;
}

void lcd_set_current_backlight_level(int level) {
    level = clamp_level(level);
    if (level == m_lcdBacklightLevel)
        return;
    if (m_lcdBacklightLevel == 0) {
        pwm_set_dutycycle(PWM_INDEX_LCD_BACKLIGHT, PWM_DUTY_MAX);
        os_clock_sleep_us(kStartKickUs);
    }
    pwm_set_dutycycle(PWM_INDEX_LCD_BACKLIGHT, static_cast<unsigned>(level));
    m_lcdBacklightLevel = level;
}

int lcd_get_saved_backlight_level(void) {
    if (m_isLcdBootBacklightLevelRead)
        return m_lcdBootCurrentBacklightLevel;
    char out[1024];
    int level = 0;
    // An unset variable (or a board without the tool) leaves the EEPROM
    // block, which mirrors every save, as the source.
    if (os_fw_printenv(LCD_BACKLIGHT_ENV_NAME, out, sizeof out) == 0 && parse_env_output(out, &level))
        m_lcdBootCurrentBacklightLevel = level;
    else
        m_lcdBootCurrentBacklightLevel = clamp_level(eeprom_platform_common_getBacklightLevelEx());
    m_isLcdBootBacklightLevelRead = 1;
    return m_lcdBootCurrentBacklightLevel;
}

int lcd_set_saved_backlight_level(int level) {
    level = clamp_level(level);
    // Compared only against a level actually read, so a first save is never
    // mistaken for a repeat of the initial 0.
    if (m_isLcdBootBacklightLevelRead && level == m_lcdBootCurrentBacklightLevel)
        return 1;
    char value[16];
    snprintf(value, sizeof value, "%d", level);
    if (os_fw_setenv(LCD_BACKLIGHT_ENV_NAME, value) != 0)
        return 0;
    m_lcdBootCurrentBacklightLevel = level;
    m_isLcdBootBacklightLevelRead = 1;
    eeprom_platform_common_setBacklightLevelEx(static_cast<uint16_t>(level));
    return 1;
}

int keypad_get_saved_backlight_level(void) {
    return eeprom_platform_common_getKeypadBacklightLevelEx();
}
