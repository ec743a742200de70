/*
 * Checks the CRC-16 routine against known results, in one call and continued over two, and with
 * empty and null data.
 */
#include <gtest/gtest.h>
#include <string>

#include "crc16.h"

namespace {

const unsigned char *bytes(const std::string &s) {
    return reinterpret_cast<const unsigned char *>(s.data());
}

struct CrcCase {
    const char *name;
    uint16_t initial;
    std::string data;
    uint16_t expected;
};

TEST(Crc16, matches_the_reference_check_values) {
    // The zero byte is built with a count because the literal "\0" would convert to an empty
    // string and test nothing.
    const CrcCase cases[] = {
        {"platform variant of 123456789", 0xFFFF, "123456789", 0x29B1},
        {"settings variant of 123456789", 0x1D0F, "123456789", 0xE5CC},
        {"single zero byte", 0xFFFF, std::string(1, '\0'), 0xE1F0},
        {"no data leaves the initial value", 0x1D0F, "", 0x1D0F},
    };
    for (const auto &c : cases)
        EXPECT_EQ(crc16(c.initial, bytes(c.data), static_cast<unsigned>(c.data.size())), c.expected)
            << c.name;
}

TEST(Crc16, stored_platform_check_value_is_the_complement) {
    uint16_t crc = crc16(0xFFFF, bytes("123456789"), 9);
    // The complement is taken on a promoted int, so the cast back to 16 bits is needed for 0x29B1
    // to compare as 0xD64E.
    EXPECT_EQ(static_cast<uint16_t>(~crc), 0xD64E);
}

TEST(Crc16, continues_from_a_partial_result) {
    std::string data = "the quick brown fox";
    uint16_t whole = crc16(0xFFFF, bytes(data), static_cast<unsigned>(data.size()));
    // The result over the first 7 bytes seeds the call for the remaining 12.
    uint16_t first = crc16(0xFFFF, bytes(data), 7);
    EXPECT_EQ(crc16(first, bytes(data) + 7, static_cast<unsigned>(data.size() - 7)), whole);
}

TEST(Crc16, null_data_returns_the_initial_value) {
    EXPECT_EQ(crc16(0x1234, nullptr, 10), 0x1234);
}

} // namespace
