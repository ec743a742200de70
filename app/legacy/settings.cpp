#include "legacy/settings.h"

#include <cstring>
#include <mutex>

#include "buzzer_drv.h"
#include "crc16.h"
#include "eeprom_drv.h"
#include "eeprom_simulated.h"
#include "lcd_backlight.h"
#include "timer_drv.h"

namespace {

constexpr uint16_t SETTINGS_CRC_INITIAL = 0x1D0F;
constexpr unsigned OFFSET_CHECK = 0;
constexpr unsigned OFFSET_SAVE_COUNTER = 4;
constexpr unsigned OFFSET_BEEPS_OFF = 12;
constexpr unsigned OFFSET_TIME_UNIT = 26;
constexpr unsigned CRC_START = 4;
constexpr unsigned CRC_LENGTH = SETTINGS_RECORD_SIZE - CRC_START;
constexpr unsigned char DEFAULT_TIME_UNIT = 1;

// Taken by the periodic save on the signal thread and by the main thread's
// callers; recursive use is not needed, so a plain mutex does.
std::mutex m_settingsLock;
unsigned char m_settings[SETTINGS_RECORD_SIZE];

uint32_t get32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void put32(unsigned char *p, uint32_t v) {
    for (unsigned i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint16_t stored_check(const unsigned char *record) {
    return static_cast<uint16_t>(get32(record + OFFSET_CHECK));
}

uint16_t record_crc(const unsigned char *record) {
    return crc16(SETTINGS_CRC_INITIAL, record + CRC_START, CRC_LENGTH);
}

// Everything but the unassigned last byte, which stays as it was.
void set_defaults() {
    memset(m_settings, 0, SETTINGS_RECORD_SIZE - 1);
    m_settings[OFFSET_TIME_UNIT] = DEFAULT_TIME_UNIT;
}

// Called with m_settingsLock held.
void save_locked() {
    uint16_t crc = record_crc(m_settings);
    unsigned char stored[SETTINGS_RECORD_SIZE];
    int n = eepromRead(EEPROM_SIMULATED, 0, stored, sizeof stored);
    if (n >= 4 && stored_check(stored) == crc)
        return;
    put32(m_settings + OFFSET_SAVE_COUNTER, get32(m_settings + OFFSET_SAVE_COUNTER) + 1);
    put32(m_settings + OFFSET_CHECK, record_crc(m_settings));
    eepromWrite(EEPROM_SIMULATED, 0, m_settings, SETTINGS_RECORD_SIZE);
}

// An image whose record fails its check is a damaged one: the simulated
// EEPROM then serves its backup, and never replaces a sound backup by it.
bool image_sound(const unsigned char *image, size_t size) {
    return size >= SETTINGS_RECORD_SIZE && stored_check(image) == record_crc(image);
}

void settings_periodic_save(void *) {
    SettingsSave();
}

} // namespace

void SettingsInit(void) {
    eeprom_simulated_instance().setImageCheck(image_sound);
    timer_register(settings_periodic_save, nullptr, SETTINGS_SAVE_PERIOD_MS, SETTINGS_SAVE_PERIOD_MS);

    bool valid;
    uint32_t beepsOff = 0;
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        unsigned char stored[SETTINGS_RECORD_SIZE];
        int n = eepromRead(EEPROM_SIMULATED, 0, stored, sizeof stored);
        // A short record cannot be checked, so it counts as lost. The check
        // value is compared as the save compares it, else a record could
        // fail here forever while every save finds it up to date.
        valid = n == static_cast<int>(sizeof stored) && stored_check(stored) == record_crc(stored);
        if (valid) {
            memcpy(m_settings, stored, sizeof stored);
            beepsOff = get32(m_settings + OFFSET_BEEPS_OFF);
        } else {
            set_defaults();
        }
    }
    if (valid) {
        if (beepsOff != 0)
            buzzer_mute(static_cast<int>(beepsOff));
        return;
    }
    buzzer_mute(0);
    SettingsSave();
    buzzer_out_timed(SETTINGS_LOST_BEEP_MS);
    buzzer_mute(0);
}

void SettingsSave(void) {
    std::lock_guard<std::mutex> lock(m_settingsLock);
    save_locked();
}

int SettingsIsBleepEnabled(void) {
    std::lock_guard<std::mutex> lock(m_settingsLock);
    return get32(m_settings + OFFSET_BEEPS_OFF) == 0 ? 1 : 0;
}

void SettingsToggleBleep(void) {
    uint32_t beepsOff;
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        beepsOff = get32(m_settings + OFFSET_BEEPS_OFF) == 0 ? 1 : 0;
        put32(m_settings + OFFSET_BEEPS_OFF, beepsOff);
    }
    buzzer_mute(static_cast<int>(beepsOff));
    SettingsSave();
}

void LightingInit(void) {
    lcd_get_saved_backlight_level();
    keypad_get_saved_backlight_level();
}
