/*
 * Tests the EEPROM driver against a simulated chip whose 512 bytes live in an image file under the
 * simulator root. The chip is seen as two blocks of 256 bytes on separate bus addresses, so
 * several tests cross offset 256. Transfers return the number of bytes moved, which may be fewer
 * than asked for. Faults are set through the i2c_sim hooks, and retry waits are measured on the
 * virtual clock from the fixture.
 */
#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>
#include <thread>

#include "storage_fixture.h"

namespace {

using vexor_test::file_exists;

// A chip image whose every byte differs from its neighbours in both blocks,
// so a read from the wrong block or word address shows.
std::string patterned_image() {
    std::string image(I2C_EEPROM_SIZE, '\0');
    // The factor 7 tells neighbours apart and 101 tells the blocks apart: word address 0 holds 0
    // in the first block and 101 in the second.
    for (int i = 0; i < I2C_EEPROM_SIZE; i++)
        image[i] = static_cast<char>((i * 7 + i / 256 * 101) & 0xFF);
    return image;
}

class I2cEepromTest : public StorageTest {};

TEST_F(I2cEepromTest, fresh_chip_is_created_blank) {
    ASSERT_EQ(i2c_eeprom_init(), 1);
    EXPECT_EQ(i2c_eeprom_get_size(), 512);
    EXPECT_EQ(chip(), std::string(512, '\xFF'));
    // Starts at zero so that the 0xFF values can only have come from the chip.
    unsigned char buf[4] = {0};
    ASSERT_EQ(i2c_eeprom_read_buffer(0, 4, buf), 4);
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(buf[3], 0xFF);
}

TEST_F(I2cEepromTest, read_across_the_block_boundary_switches_bus_address) {
    std::string image = patterned_image();
    set_chip(image);
    unsigned char buf[11];
    // Offsets 250 to 255 give six bytes from the first block and 256 to 260 give five from the
    // second.
    ASSERT_EQ(i2c_eeprom_read_buffer(250, 11, buf), 11);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 11), image.substr(250, 11));
}

TEST_F(I2cEepromTest, write_across_the_block_boundary_lands_at_the_chip_addresses) {
    const unsigned char data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // No init comes first, so the write itself has to open the driver and create the blank chip.
    // Five bytes land on each side of the boundary, and comparing the whole image shows that
    // nothing else changed.
    ASSERT_EQ(i2c_eeprom_write_buffer(251, 10, data), 10);
    std::string expected(512, '\xFF');
    expected.replace(251, 10, reinterpret_cast<const char *>(data), 10);
    EXPECT_EQ(chip(), expected);
}

TEST_F(I2cEepromTest, transfers_stop_at_the_end_of_the_chip) {
    unsigned char buf[10] = {0};
    // Only 508 to 511 remain, so four of the ten bytes are read; starting at 512 gives none.
    EXPECT_EQ(i2c_eeprom_read_buffer(508, 10, buf), 4);
    EXPECT_EQ(i2c_eeprom_read_buffer(512, 1, buf), 0);
    EXPECT_EQ(i2c_eeprom_write_buffer(510, 10, buf), 2);
    EXPECT_EQ(i2c_eeprom_read_buffer(0, 4, nullptr), 0);
    EXPECT_EQ(i2c_eeprom_read_buffer(0, -1, buf), 0);
}

struct RetryCase {
    const char *name;
    bool write;
    unsigned failures;
    int expectedCount;
    uint64_t expectedWaitMs;
    const char *expectedError;
};

TEST_F(I2cEepromTest, each_byte_gets_ten_attempts_one_millisecond_apart) {
    // Waits fall between attempts, so ten attempts cost nine milliseconds whether the last one
    // succeeds or not. Only giving up prints an error; recovered failures stay silent.
    const RetryCase cases[] = {
        {"read recovers on the tenth attempt", false, 9, 1, 9, ""},
        {"read gives up after ten failures", false, 10, 0, 9,
         "ERROR: _i2c_eeprom_read_byte() - Input/output error\n"},
        {"write recovers on the tenth attempt", true, 9, 1, 9, ""},
        {"write gives up after ten failures", true, 10, 0, 9,
         "ERROR: _i2c_eeprom_write_byte() - Input/output error\n"},
    };
    // Opening the driver here keeps the armed failures for the byte transfer under test.
    ASSERT_EQ(i2c_eeprom_init(), 1);
    for (const auto &c : cases) {
        unsigned char byte = 0x5A;
        // The virtual clock runs on from row to row, so only the difference counts.
        uint64_t before = elapsed_ms();
        i2c_sim_fail_transfers(c.failures);
        testing::internal::CaptureStderr();
        int n = c.write ? i2c_eeprom_write_buffer(3, 1, &byte) : i2c_eeprom_read_buffer(3, 1, &byte);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(n, c.expectedCount) << c.name;
        EXPECT_EQ(elapsed_ms() - before, c.expectedWaitMs) << c.name;
        EXPECT_EQ(err, c.expectedError) << c.name;
        i2c_sim_fail_transfers(0);
    }
}

TEST_F(I2cEepromTest, a_write_cut_short_reports_the_bytes_that_reached_the_chip) {
    const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    i2c_sim_truncate_writes(3);
    testing::internal::CaptureStderr();
    EXPECT_EQ(i2c_eeprom_write_buffer(100, 8, data), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: _i2c_eeprom_write_byte() - Input/output error\n");
    std::string image = chip();
    // Three bytes arrived, and the fourth place still holds the blank value.
    EXPECT_EQ(image.substr(100, 4), std::string("\x01\x02\x03\xFF"));
}

TEST_F(I2cEepromTest, a_missing_device_leaves_the_driver_down_until_it_appears) {
    // A directory where the chip image belongs cannot be opened as a bus.
    ASSERT_EQ(mkdir(chip_path().c_str(), 0755), 0);
    unsigned char buf[4];
    EXPECT_EQ(i2c_eeprom_init(), 0);
    EXPECT_EQ(i2c_eeprom_get_size(), 0);
    EXPECT_EQ(i2c_eeprom_read_buffer(0, 4, buf), 0);
    EXPECT_EQ(i2c_eeprom_write_buffer(0, 4, buf), 0);

    ASSERT_EQ(rmdir(chip_path().c_str()), 0);
    // No init call comes in between: asking for the size is enough to try the opening again.
    EXPECT_EQ(i2c_eeprom_get_size(), 512);
    EXPECT_TRUE(file_exists(chip_path()));
}

TEST_F(I2cEepromTest, buffer_transfers_from_two_threads_do_not_interleave) {
    ASSERT_EQ(i2c_eeprom_init(), 1);
    // The two fills differ in every bit, so any mixture of both writes matches neither string.
    const std::string a(64, '\xAA'), b(64, '\x55');
    auto writer = [](const std::string &data) {
        for (int i = 0; i < 20; i++)
            i2c_eeprom_write_buffer(100, 64, reinterpret_cast<const unsigned char *>(data.data()));
    };
    // The thread works on a reference to b, which must outlive it; the join at the end sees to
    // that.
    std::thread other(writer, std::cref(b));
    for (int i = 0; i < 20; i++) {
        // At least one full write has finished before the first read, so the blank chip cannot
        // turn up as a third outcome.
        writer(a);
        unsigned char buf[64];
        ASSERT_EQ(i2c_eeprom_read_buffer(100, 64, buf), 64);
        std::string seen(reinterpret_cast<char *>(buf), 64);
        EXPECT_TRUE(seen == a || seen == b) << "a read saw a write half done";
    }
    other.join();
}

TEST_F(I2cEepromTest, shutdown_closes_and_a_later_call_reopens) {
    ASSERT_EQ(i2c_eeprom_init(), 1);
    _i2c_eeprom_deinit();
    // The image is swapped while the driver is closed, and the read then reopens it. Offset 300
    // holds 0x99, which neither a blank chip nor the zeroed byte could give.
    set_chip(patterned_image());
    unsigned char byte = 0;
    ASSERT_EQ(i2c_eeprom_read_buffer(300, 1, &byte), 1);
    EXPECT_EQ(byte, static_cast<unsigned char>(patterned_image()[300]));
}

} // namespace
