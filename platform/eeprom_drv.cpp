/*
 * Routes each size, read and write request by area, either to the I2C chip or to the simulated
 * EEPROM. For the two I2C areas, the offset is checked against the area's size and then shifted by
 * the area's base to give a chip address.
 */
#include "eeprom_drv.h"

#include <cstdint>

#include "eeprom_simulated.h"
#include "i2c_eeprom_drv.h"

namespace {

// Chip address of the first byte of an I2C area, for a chip of chipSize.
unsigned i2c_area_base(EEPROM_T area, unsigned chipSize) {
    // On a 512-byte chip the platform area starts at 512 - 128 = 384.
    return area == EEPROM_PLATFORM ? chipSize - EEPROM_PLATFORM_SIZE : 0;
}

unsigned i2c_area_size(EEPROM_T area) {
    int chip = i2c_eeprom_get_size();
    // Compared as signed, so a negative chip size gives 0 and not a huge unsigned area.
    if (chip < static_cast<int>(EEPROM_PLATFORM_SIZE))
        return 0;
    return area == EEPROM_PLATFORM ? EEPROM_PLATFORM_SIZE
                                   : static_cast<unsigned>(chip) - EEPROM_PLATFORM_SIZE;
}

} // namespace

unsigned eepromGetSize(EEPROM_T area) {
    switch (area) {
    case EEPROM_PLATFORM:
    case EEPROM_APPLICATION:
        return i2c_area_size(area);
    case EEPROM_SIMULATED: {
        long size = eeprom_simulated_instance().eepromGetSize();
        return size < 0 ? 0 : static_cast<unsigned>(size);
    }
    }
    return 0;
}

int eepromRead(EEPROM_T area, unsigned offset, unsigned char *buffer, unsigned length) {
    if (buffer == nullptr || length == 0)
        return 0;
    switch (area) {
    case EEPROM_PLATFORM:
    case EEPROM_APPLICATION: {
        unsigned size = i2c_area_size(area);
        if (offset >= size)
            return 0;
        // The offset is below size here, so the subtraction cannot wrap: offset 120 and length 20
        // in the platform area read 8 bytes.
        unsigned n = length > size - offset ? size - offset : length;
        return i2c_eeprom_read_buffer(i2c_area_base(area, static_cast<unsigned>(i2c_eeprom_get_size())) +
                                          offset,
                                      static_cast<int>(n), buffer);
    }
    case EEPROM_SIMULATED: {
        unsigned size = eepromGetSize(area);
        if (offset >= size)
            return 0;
        unsigned n = length > size - offset ? size - offset : length;
        return eeprom_simulated_instance().eepromRead(offset, buffer, n);
    }
    }
    return 0;
}

int eepromWrite(EEPROM_T area, unsigned offset, const unsigned char *data, unsigned length) {
    if (data == nullptr || length == 0)
        return 0;
    switch (area) {
    case EEPROM_PLATFORM:
    case EEPROM_APPLICATION: {
        unsigned size = i2c_area_size(area);
        // Added in 64 bits, since a wrapped 32-bit sum could pass the test.
        if (static_cast<uint64_t>(offset) + length > size)
            return 0;
        return i2c_eeprom_write_buffer(i2c_area_base(area, static_cast<unsigned>(i2c_eeprom_get_size())) +
                                           offset,
                                       static_cast<int>(length), data);
    }
    // The current size is no limit here, because this memory can grow; its own code checks the
    // maximum.
    case EEPROM_SIMULATED:
        return eeprom_simulated_instance().eepromWrite(offset, data, length);
    }
    return 0;
}
