/*
 * Tests the two areas of the 512-byte I2C chip, 384 bytes for the application and 128 above them
 * for the platform, and the block of settings kept in the latter. Tests of the areas call the
 * driver directly, while tests of the block place an image on the simulated chip, run
 * eeprom_platform_common_init() and compare both the getters and the raw bytes. The image must be
 * in place before that call, since it loads the block. Write faults are injected to tell a skipped
 * save from an attempted one, with stderr as the witness.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "crc16.h"
#include "eeprom_drv.h"
#include "eeprom_platform_common.h"
#include "storage_fixture.h"

namespace {

constexpr unsigned PLATFORM_BASE = 384;

// The stored default block: operating time 0, LCD 10000, keypad 0, reserved
// erased, check value 0x64C3 (ones' complement of the CRC over 0..123).
std::string default_block() {
    // Lengths are passed explicitly because the literals contain zero bytes, which would otherwise
    // end them early. Numbers are stored low byte first, so 10000 (0x2710) becomes 10 27. The
    // parts add up to 4 + 2 + 2 + 116 + 4 = 128 bytes.
    std::string b;
    b += std::string("\x00\x00\x00\x00", 4);
    b += std::string("\x10\x27", 2);
    b += std::string("\x00\x00", 2);
    b += std::string(116, '\xFF');
    b += std::string("\xC3\x64\x00\x00", 4);
    return b;
}

// A block with a correct check value for the given fields.
std::string valid_block(uint32_t seconds, uint16_t lcd, uint16_t keypad, char reserved) {
    std::string b(128, reserved);
    for (int i = 0; i < 4; i++)
        b[i] = static_cast<char>(seconds >> (8 * i));
    b[4] = static_cast<char>(lcd);
    b[5] = static_cast<char>(lcd >> 8);
    b[6] = static_cast<char>(keypad);
    b[7] = static_cast<char>(keypad >> 8);
    // The check value covers bytes 0 to 123, so it must be computed after the fields are filled
    // in. It goes into 124 and 125, and the two bytes after it are cleared because they still hold
    // the reserved filler.
    uint16_t check =
        static_cast<uint16_t>(~crc16(0xFFFF, reinterpret_cast<const unsigned char *>(b.data()), 124));
    b[124] = static_cast<char>(check);
    b[125] = static_cast<char>(check >> 8);
    b[126] = b[127] = 0;
    return b;
}

class EepromAreaTest : public StorageTest {
  protected:
    // The chip as a string with the platform area replaced by block.
    static std::string chip_with_block(const std::string &block) { return std::string(384, '\xFF') + block; }
    std::string platform_area() const { return chip().substr(PLATFORM_BASE); }
};

TEST_F(EepromAreaTest, areas_have_their_sizes) {
    EXPECT_EQ(eepromGetSize(EEPROM_PLATFORM), 128u);
    EXPECT_EQ(eepromGetSize(EEPROM_APPLICATION), 384u);
    EXPECT_EQ(eepromGetSize(EEPROM_SIMULATED), 256u);
    EXPECT_EQ(eepromGetSize(static_cast<EEPROM_T>(7)), 0u);
}

TEST_F(EepromAreaTest, platform_area_is_the_top_of_the_chip_and_clips_reads) {
    std::string image(512, '\0');
    // The pattern repeats after 256 bytes, yet still exposes a wrong base: platform offset 100 is
    // chip address 484 and holds 0xE4, while address 100 holds 0x64.
    for (int i = 0; i < 512; i++)
        image[i] = static_cast<char>(i);
    set_chip(image);
    unsigned char buf[50];
    // Only 128 - 100 = 28 bytes remain in the area, so the read is shortened rather than refused.
    ASSERT_EQ(eepromRead(EEPROM_PLATFORM, 100, buf, 50), 28);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 28), image.substr(484, 28));
    EXPECT_EQ(eepromRead(EEPROM_PLATFORM, 128, buf, 1), 0);
    EXPECT_EQ(eepromRead(EEPROM_APPLICATION, 380, buf, 10), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 4), image.substr(380, 4));
}

TEST_F(EepromAreaTest, i2c_writes_past_the_area_end_are_refused_whole) {
    const unsigned char data[50] = {1};
    EXPECT_EQ(eepromWrite(EEPROM_PLATFORM, 100, data, 50), 0);
    EXPECT_EQ(eepromWrite(EEPROM_APPLICATION, 380, data, 5), 0);
    // In 32 bits this offset plus 32 wraps round to 16, so a bounds check on the plain sum would
    // let the write through.
    EXPECT_EQ(eepromWrite(EEPROM_PLATFORM, 0xFFFFFFF0u, data, 32), 0);
    EXPECT_EQ(chip(), std::string(512, '\xFF'));
    // 78 + 50 = 128 ends exactly at the area's limit and is accepted.
    EXPECT_EQ(eepromWrite(EEPROM_PLATFORM, 78, data, 50), 50);
    EXPECT_EQ(chip()[PLATFORM_BASE + 78], '\x01');
}

TEST_F(EepromAreaTest, unusable_chip_gives_empty_i2c_areas) {
    // A directory at the path of the chip file makes the chip impossible to use.
    ASSERT_EQ(mkdir(chip_path().c_str(), 0755), 0);
    unsigned char buf[4];
    EXPECT_EQ(eepromGetSize(EEPROM_PLATFORM), 0u);
    EXPECT_EQ(eepromGetSize(EEPROM_APPLICATION), 0u);
    EXPECT_EQ(eepromRead(EEPROM_PLATFORM, 0, buf, 4), 0);
    EXPECT_EQ(eepromWrite(EEPROM_PLATFORM, 0, buf, 4), 0);
}

struct BadBlockCase {
    const char *name;
    std::string area;       // platform area content before start-up
    unsigned failTransfers; // injected read failures
};

TEST_F(EepromAreaTest, unusable_block_is_replaced_by_the_defaults) {
    std::string corrupt = valid_block(5000, 300, 400, '\xFF');
    // Byte 10 lies in the reserved range, so the fields stay plausible and only the check value
    // can reveal the damage.
    corrupt[10] ^= 0x01;
    const BadBlockCase cases[] = {
        {"blank chip", std::string(128, '\xFF'), 0},
        {"wrong check value", corrupt, 0},
        {"zeroed chip", std::string(128, '\0'), 0},
        // Ten failed attempts at the first byte cut the read to nothing.
        {"short read", valid_block(5000, 300, 400, '\xFF'), 10},
    };
    for (const auto &c : cases) {
        reset_chip();
        set_chip(chip_with_block(c.area));
        ASSERT_EQ(i2c_eeprom_init(), 1);
        // Armed after i2c_eeprom_init(), so that the failures are left for the read of the block.
        i2c_sim_fail_transfers(c.failTransfers);
        testing::internal::CaptureStderr();
        eeprom_platform_common_init();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(eeprom_platform_common_getDisplayUptime_s(), 0u) << c.name;
        EXPECT_EQ(eeprom_platform_common_getBacklightLevelEx(), 10000) << c.name;
        EXPECT_EQ(eeprom_platform_common_getKeypadBacklightLevelEx(), 0) << c.name;
        // The defaults must also reach the chip, not just the getters.
        EXPECT_EQ(platform_area(), default_block()) << c.name;
    }
}

TEST_F(EepromAreaTest, valid_block_is_kept_as_read_and_not_rewritten) {
    // The filler 0x5A differs from the 0xFF of the default block, so a reserved range reset to
    // defaults would show up in the final comparison.
    std::string block = valid_block(123456, 4200, 3100, '\x5A');
    set_chip(chip_with_block(block));
    i2c_sim_truncate_writes(0); // any write would fail and be reported
    testing::internal::CaptureStderr();
    eeprom_platform_common_init();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(eeprom_platform_common_getDisplayUptime_s(), 123456u);
    EXPECT_EQ(eeprom_platform_common_getBacklightLevelEx(), 4200);
    EXPECT_EQ(eeprom_platform_common_getKeypadBacklightLevelEx(), 3100);
    EXPECT_EQ(platform_area(), block);
}

TEST_F(EepromAreaTest, erased_operating_time_in_a_valid_block_becomes_zero) {
    set_chip(chip_with_block(valid_block(0xFFFFFFFF, 4200, 3100, '\x5A')));
    eeprom_platform_common_init();
    EXPECT_EQ(eeprom_platform_common_getDisplayUptime_s(), 0u);
    EXPECT_EQ(eeprom_platform_common_getBacklightLevelEx(), 4200);
    // The corrected time is saved with a new check value, and the reserved bytes keep their 0x5A.
    EXPECT_EQ(platform_area(), valid_block(0, 4200, 3100, '\x5A'));
}

TEST_F(EepromAreaTest, changes_are_written_through_and_unchanged_values_write_nothing) {
    eeprom_platform_common_init();
    eeprom_platform_common_addToDisplayUptime_s(90);
    eeprom_platform_common_addToDisplayUptime_s(180);
    eeprom_platform_common_setBacklightLevelEx(2500);
    // The two additions accumulate to 90 + 180 = 270, and the fields not set here keep their
    // defaults.
    EXPECT_EQ(platform_area(), valid_block(270, 2500, 0, '\xFF'));

    i2c_sim_truncate_writes(0);
    testing::internal::CaptureStderr();
    // Setting the stored level again and adding zero seconds must both leave the chip alone; an
    // attempted save would fail and leave a message.
    eeprom_platform_common_setBacklightLevelEx(2500);
    eeprom_platform_common_addToDisplayUptime_s(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(EepromAreaTest, failed_save_is_retried_at_the_next_change) {
    eeprom_platform_common_init();
    i2c_sim_truncate_writes(10);
    testing::internal::CaptureStderr();
    eeprom_platform_common_setBacklightLevelEx(700);
    testing::internal::GetCapturedStderr();
    // The cut-off save leaves something other than the complete new block on the chip.
    EXPECT_NE(platform_area(), valid_block(0, 700, 0, '\xFF'));

    // With -1 the limit is gone, so the next save can complete.
    i2c_sim_truncate_writes(-1);
    eeprom_platform_common_addToDisplayUptime_s(0); // no new value, still saved
    EXPECT_EQ(platform_area(), valid_block(0, 700, 0, '\xFF'));
}

TEST_F(EepromAreaTest, missing_chip_runs_on_the_defaults) {
    ASSERT_EQ(mkdir(chip_path().c_str(), 0755), 0);
    eeprom_platform_common_init();
    eeprom_platform_common_setBacklightLevelEx(900);
    // The new level is held in memory even though it can't be stored.
    EXPECT_EQ(eeprom_platform_common_getBacklightLevelEx(), 900);
    EXPECT_EQ(eeprom_platform_common_getKeypadBacklightLevelEx(), 0);
}

} // namespace
