#pragma once
// CRC-16 with polynomial 0x1021, most significant bit first, no final XOR.
// The initial value selects the variant: 0xFFFF for the platform block in
// the EEPROM, 0x1D0F for the application's settings record.

#include <cstdint>

// CRC of length bytes at data, continuing from initial. A null data pointer
// or a zero length returns initial unchanged.
uint16_t crc16(uint16_t initial, const unsigned char *data, unsigned length);
