/*
 * Reads and writes the serial EEPROM through the bus device, one byte per transaction. The buffer
 * calls first run i2c_eeprom_init, which opens the bus and creates the lock on demand, then hold
 * that lock while read_byte or write_byte handles each address. A byte that fails ends the
 * transfer, and the count so far is returned. The handle, lock and flags are shared by the whole
 * file.
 */
#include "i2c_eeprom_drv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "multithread.h"
#include "os/i2c.h"
#include "platform_control.h"

namespace {

constexpr const char *I2C_EEPROM_DEVICE = "/dev/i2c-0";
constexpr unsigned I2C_EEPROM_BLOCK_SIZE = 256;
constexpr unsigned I2C_EEPROM_BUS_ADDRESS = 0x50; // + block number
constexpr int I2C_EEPROM_ATTEMPTS = 10;
constexpr unsigned I2C_EEPROM_RETRY_MS = 1;

int m_i2cHandle = -1;
MUTEX_T *m_mutexHandle = nullptr;
int m_isInitialised = 0;
bool m_shutdownRegistered = false;

// Selects the block of chip address a. False when a is off the chip or the
// bus refuses the address.
bool select_block(unsigned a) {
    if (a >= static_cast<unsigned>(I2C_EEPROM_SIZE))
        return false;
    // Address 300 gives block 1, so bus address 0x51; the callers then send the offset 300 % 256 =
    // 44.
    return i2c_set_address(m_i2cHandle, I2C_EEPROM_BUS_ADDRESS + a / I2C_EEPROM_BLOCK_SIZE) == 0;
}

bool read_byte(unsigned a, unsigned char *out) {
    if (!select_block(a))
        return false;
    for (int attempt = 1;; attempt++) {
        // A read takes two steps: send the offset, then receive the byte stored there. A failure
        // in either repeats both, so the offset is set afresh.
        if (i2c_smbus_send_byte(m_i2cHandle, static_cast<uint8_t>(a % I2C_EEPROM_BLOCK_SIZE)) == 0) {
            int value = i2c_smbus_receive_byte(m_i2cHandle);
            if (value >= 0) {
                *out = static_cast<unsigned char>(value);
                return true;
            }
        }
        // Tested before the sleep, so the tenth failure ends at once: ten attempts with nine
        // sleeps between them.
        if (attempt == I2C_EEPROM_ATTEMPTS)
            break;
        ThreadSleepCurrent(I2C_EEPROM_RETRY_MS);
    }
    fprintf(stderr, "ERROR: _i2c_eeprom_read_byte() - %s\n", strerror(errno));
    return false;
}

bool write_byte(unsigned a, unsigned char value) {
    if (!select_block(a))
        return false;
    for (int attempt = 1;; attempt++) {
        if (i2c_smbus_write_byte_data(m_i2cHandle, static_cast<uint8_t>(a % I2C_EEPROM_BLOCK_SIZE), value) ==
            0)
            return true;
        if (attempt == I2C_EEPROM_ATTEMPTS)
            break;
        ThreadSleepCurrent(I2C_EEPROM_RETRY_MS);
    }
    fprintf(stderr, "ERROR: _i2c_eeprom_write_byte() - %s\n", strerror(errno));
    return false;
}

} // namespace

int i2c_eeprom_init(void) {
    if (m_isInitialised)
        return 1;
    // Registered once only: a missing chip makes every call retry, and each
    // retry must not take another shutdown slot.
    if (!m_shutdownRegistered)
        m_shutdownRegistered = PlatformShutdownRegisterCallback(_i2c_eeprom_deinit) == 1;
    // The handle outlives a failed lock creation, so the next call does not open the bus a second
    // time.
    if (m_i2cHandle < 0) {
        int fd = i2c_open(I2C_EEPROM_DEVICE);
        if (fd == 0)
            close(fd); // descriptor 0 is taken as a failed open; do not leak it
        if (fd <= 0)
            return 0;
        m_i2cHandle = fd;
    }
    if (m_mutexHandle == nullptr && MutexCreate(&m_mutexHandle) != 1)
        return 0;
    m_isInitialised = 1;
    return 1;
}

int i2c_eeprom_get_size(void) {
    return i2c_eeprom_init() ? I2C_EEPROM_SIZE : 0;
}

int i2c_eeprom_read_buffer(unsigned address, int count, unsigned char *data) {
    if (!i2c_eeprom_init() || data == nullptr || count <= 0)
        return 0;
    MutexLock(&m_mutexHandle);
    int done = 0;
    // Each byte selects its own block, so a transfer may cross from 255 to 256. Ten bytes from 508
    // stop at the chip's end and return 4.
    while (done < count && read_byte(address + static_cast<unsigned>(done), &data[done]))
        done++;
    MutexUnlock(&m_mutexHandle);
    return done;
}

int i2c_eeprom_write_buffer(unsigned address, int count, const unsigned char *data) {
    if (!i2c_eeprom_init() || data == nullptr || count <= 0)
        return 0;
    MutexLock(&m_mutexHandle);
    int done = 0;
    while (done < count && write_byte(address + static_cast<unsigned>(done), data[done]))
        done++;
    MutexUnlock(&m_mutexHandle);
    return done;
}

// Tests each resource separately, so it also works after an init that got only part of the way.
// The cleared flag makes a later call run the full init again.
void _i2c_eeprom_deinit(void) {
    m_isInitialised = 0;
    if (m_mutexHandle != nullptr)
        MutexDestroy(&m_mutexHandle);
    if (m_i2cHandle >= 0) {
        i2c_close(m_i2cHandle);
        m_i2cHandle = -1;
    }
}
