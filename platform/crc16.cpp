#include "crc16.h"

#include <array>

namespace {

constexpr uint16_t CRC16_POLYNOMIAL = 0x1021;

constexpr std::array<uint16_t, 256> make_table() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; i++) {
        uint16_t value = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; bit++)
            value = (value & 0x8000) ? static_cast<uint16_t>((value << 1) ^ CRC16_POLYNOMIAL)
                                     : static_cast<uint16_t>(value << 1);
        table[i] = value;
    }
    return table;
}

// Built at compile time: the CRC runs in the settings save on the signal
// thread, where nothing should be computed twice.
constexpr std::array<uint16_t, 256> m_crcTable = make_table();

} // namespace

uint16_t crc16(uint16_t initial, const unsigned char *data, unsigned length) {
    uint16_t crc = initial;
    if (data == nullptr)
        return crc;
    for (unsigned i = 0; i < length; i++)
        crc = static_cast<uint16_t>((crc << 8) ^ m_crcTable[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}
