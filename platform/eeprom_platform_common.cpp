/*
 * Holds the platform block as raw bytes in memory and reads or changes its fields through fixed
 * offsets. Each change goes through save(), which recomputes the check value and writes the whole
 * block when it differs from the one held in the block. Getters and setters call ensure_block()
 * first, so they also work before eeprom_platform_common_init has loaded the stored block.
 */
#include "eeprom_platform_common.h"

#include <cstring>

#include "crc16.h"
#include "eeprom_drv.h"

namespace {

constexpr uint16_t PLATFORM_CRC_INITIAL = 0xFFFF;
constexpr uint32_t ERASED_TIME = 0xFFFFFFFF;
constexpr unsigned OFFSET_TIME = 0;
constexpr unsigned OFFSET_LCD_LEVEL = 4;
constexpr unsigned OFFSET_KEYPAD_LEVEL = 6;
constexpr unsigned OFFSET_RESERVED = 8;
constexpr unsigned OFFSET_CHECK = 124;

static_assert(EEPROM_PLATFORM_COMMON_SIZE <= EEPROM_PLATFORM_SIZE);

// The block exactly as stored, so the reserved bytes of a valid block are
// written back as they were read.
unsigned char m_platformCommonSettings[EEPROM_PLATFORM_COMMON_SIZE];
bool m_haveBlock = false;

// Assembled byte by byte, so the stored order does not depend on the processor's byte order or on
// alignment.
uint32_t get32(unsigned at) {
    const unsigned char *p = m_platformCommonSettings + at;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t get16(unsigned at) {
    const unsigned char *p = m_platformCommonSettings + at;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void put32(unsigned at, uint32_t v) {
    for (unsigned i = 0; i < 4; i++)
        m_platformCommonSettings[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

void put16(unsigned at, uint16_t v) {
    m_platformCommonSettings[at] = static_cast<unsigned char>(v);
    m_platformCommonSettings[at + 1] = static_cast<unsigned char>(v >> 8);
}

uint32_t check_value() {
    // The cast drops the high bits that ~ sets after promotion to int, so the result matches a
    // stored word whose high half is 0.
    return static_cast<uint16_t>(~crc16(PLATFORM_CRC_INITIAL, m_platformCommonSettings, OFFSET_CHECK));
}

void set_defaults() {
    put32(OFFSET_TIME, 0);
    put16(OFFSET_LCD_LEVEL, EEPROM_PLATFORM_COMMON_DEFAULT_LCD_LEVEL);
    put16(OFFSET_KEYPAD_LEVEL, EEPROM_PLATFORM_COMMON_DEFAULT_KEYPAD_LEVEL);
    // The CRC covers these bytes too, so they must be filled before check_value() runs below.
    memset(m_platformCommonSettings + OFFSET_RESERVED, 0xFF, OFFSET_CHECK - OFFSET_RESERVED);
    // Never a valid check value, so the defaults are saved.
    put32(OFFSET_CHECK, ~check_value());
}

// The values a caller sees before the block is loaded are the defaults.
void ensure_block() {
    if (!m_haveBlock) {
        set_defaults();
        m_haveBlock = true;
    }
}

void save() {
    // Until the next put32, the block still holds the check value of the bytes before the change.
    // Setting a level to the value it already has therefore costs no EEPROM write.
    uint32_t check = check_value();
    if (check == get32(OFFSET_CHECK))
        return;
    put32(OFFSET_CHECK, check);
    int written = eepromWrite(EEPROM_PLATFORM, 0, m_platformCommonSettings, EEPROM_PLATFORM_COMMON_SIZE);
    // A mismatching check value makes the next save write again.
    if (written != static_cast<int>(EEPROM_PLATFORM_COMMON_SIZE))
        put32(OFFSET_CHECK, static_cast<uint16_t>(~check));
}

} // namespace

void eeprom_platform_common_init(void) {
    unsigned char block[EEPROM_PLATFORM_COMMON_SIZE];
    int n = eepromRead(EEPROM_PLATFORM, 0, block, sizeof block);
    memcpy(m_platformCommonSettings, block, sizeof block);
    m_haveBlock = true;
    if (n == static_cast<int>(sizeof block) && get32(OFFSET_CHECK) == check_value()) {
        // Without this reset the next credit would wrap: 0xFFFFFFFF + 90 gives 89.
        if (get32(OFFSET_TIME) == ERASED_TIME) {
            put32(OFFSET_TIME, 0);
            save();
        }
        return;
    }
    // Replaces everything that was copied from the read, reserved bytes included.
    set_defaults();
    save();
}

void eeprom_platform_common_addToDisplayUptime_s(unsigned seconds) {
    ensure_block();
    put32(OFFSET_TIME, get32(OFFSET_TIME) + seconds);
    save();
}

uint32_t eeprom_platform_common_getDisplayUptime_s(void) {
    ensure_block();
    return get32(OFFSET_TIME);
}

uint16_t eeprom_platform_common_getBacklightLevelEx(void) {
    ensure_block();
    return get16(OFFSET_LCD_LEVEL);
}

void eeprom_platform_common_setBacklightLevelEx(uint16_t level) {
    ensure_block();
    put16(OFFSET_LCD_LEVEL, level);
    save();
}

uint16_t eeprom_platform_common_getKeypadBacklightLevelEx(void) {
    ensure_block();
    return get16(OFFSET_KEYPAD_LEVEL);
}
