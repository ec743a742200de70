/*
 * Tests the simulated EEPROM, an image file in the configuration folder with a backup beside it.
 * Most tests write or read through the common driver calls and then inspect the two files
 * directly. A write first preserves the previous image as the backup, then changes the image,
 * which starts at 256 zero bytes and can grow to 8192. Tests of recovery depend on that order,
 * because the backup is always one write behind.
 */
#include <cerrno>
#include <unistd.h>
#include <gtest/gtest.h>

#include "eeprom_drv.h"
#include "eeprom_simulated.h"
#include "storage_fixture.h"

namespace {

using vexor_test::file_exists;
using vexor_test::read_file;
using vexor_test::write_file;

class EepromSimulatedTest : public StorageTest {
  protected:
    void SetUp() override {
        // The base set-up runs first, then the image check is cleared. The device object is
        // shared, so a check left installed could reject the arbitrary contents written here.
        StorageTest::SetUp();
        eeprom_simulated_instance().setImageCheck(nullptr); // the settings may have installed theirs
    }
    std::string image_path() const {
        return root_path("/app/data/config/" + eeprom_simulated_instance().getFileName());
    }
    std::string backup_path() const {
        return root_path("/app/data/config/" + eeprom_simulated_instance().getBackupFileName());
    }
    // The pointer borrows the string's storage. A temporary passed in an argument lives until the
    // whole call has finished, so literals can be used directly.
    static const unsigned char *bytes(const std::string &s) {
        return reinterpret_cast<const unsigned char *>(s.data());
    }
};

TEST_F(EepromSimulatedTest, files_are_named_after_the_program) {
    // The expected name is derived at run time, so the test holds whatever the test binary is
    // called.
    EXPECT_EQ(eeprom_simulated_instance().getFileName(),
              std::string(program_invocation_short_name) + "-eeprom.dat");
    EXPECT_EQ(eeprom_simulated_instance().getBackupFileName(),
              std::string(program_invocation_short_name) + "-eeprom.dat.old");
}

TEST_F(EepromSimulatedTest, first_write_creates_a_zero_image_and_backs_it_up) {
    ASSERT_FALSE(file_exists(image_path()));
    ASSERT_EQ(eepromWrite(EEPROM_SIMULATED, 4, bytes("abcd"), 4), 4);
    std::string expected(256, '\0');
    expected.replace(4, 4, "abcd");
    EXPECT_EQ(read_file(image_path()), expected);
    // Although no file existed, the backup shows the blank image as it was before the write.
    EXPECT_EQ(read_file(backup_path()), std::string(256, '\0'));
}

TEST_F(EepromSimulatedTest, backup_holds_the_image_before_the_latest_write) {
    ASSERT_EQ(eepromWrite(EEPROM_SIMULATED, 0, bytes("first"), 5), 5);
    std::string afterFirst = read_file(image_path());
    ASSERT_EQ(eepromWrite(EEPROM_SIMULATED, 0, bytes("later"), 5), 5);
    EXPECT_EQ(read_file(backup_path()), afterFirst);
    EXPECT_EQ(read_file(image_path()).substr(0, 5), "later");
}

TEST_F(EepromSimulatedTest, image_grows_on_demand) {
    // The write ends at 300 + 10 = 310, which becomes the new size, and the skipped bytes 256 to
    // 299 must read as zeros.
    ASSERT_EQ(eepromWrite(EEPROM_SIMULATED, 300, bytes("0123456789"), 10), 10);
    std::string image = read_file(image_path());
    ASSERT_EQ(image.size(), 310u);
    EXPECT_EQ(image.substr(256, 44), std::string(44, '\0'));
    EXPECT_EQ(image.substr(300), "0123456789");
    EXPECT_EQ(eepromGetSize(EEPROM_SIMULATED), 310u);

    // Overlapping the end grows it too.
    ASSERT_EQ(eepromWrite(EEPROM_SIMULATED, 305, bytes("ABCDEFGHIJ"), 10), 10);
    // Starting at 305, the second write keeps the first five digits, replaces the other five and
    // extends the image to 315 bytes.
    EXPECT_EQ(read_file(image_path()).substr(300), "01234ABCDEFGHIJ");
}

TEST_F(EepromSimulatedTest, writes_may_end_at_the_maximum_but_not_beyond) {
    const std::string data(100, 'x');
    // 8093 + 100 = 8193 is one byte over the limit. The next offset would wrap round to 84 in a
    // 32-bit sum and so appear to fit.
    EXPECT_EQ(eepromWrite(EEPROM_SIMULATED, 8093, bytes(data), 100), 0);
    EXPECT_EQ(eepromWrite(EEPROM_SIMULATED, 0xFFFFFFF0u, bytes(data), 100), 0);
    // A refused write changes no file, not even on a fresh device.
    EXPECT_FALSE(file_exists(image_path()));
    EXPECT_FALSE(file_exists(backup_path()));

    ASSERT_EQ(eepromWrite(EEPROM_SIMULATED, 8092, bytes(data), 100), 100);
    EXPECT_EQ(read_file(image_path()).size(), 8192u);
    std::string before = read_file(image_path());
    // The same refusal is repeated on a full-size image, which must stay unchanged.
    EXPECT_EQ(eepromWrite(EEPROM_SIMULATED, 8093, bytes(data), 100), 0);
    EXPECT_EQ(read_file(image_path()), before);
}

TEST_F(EepromSimulatedTest, reads_stop_at_the_end_of_the_image) {
    unsigned char buf[16];
    // No image file has been written yet, but the device still reads as 256 bytes, leaving 256 -
    // 250 = 6 to return.
    EXPECT_EQ(eepromRead(EEPROM_SIMULATED, 250, buf, 16), 6);
    EXPECT_EQ(eepromRead(EEPROM_SIMULATED, 256, buf, 16), 0);
}

TEST_F(EepromSimulatedTest, a_lost_image_is_recovered_from_its_backup) {
    ASSERT_EQ(eepromWrite(EEPROM_SIMULATED, 0, bytes("kept"), 4), 4);
    // This second write is what moves "kept" into the backup; after a single write the backup
    // would hold only zeros.
    ASSERT_EQ(eepromWrite(EEPROM_SIMULATED, 0, bytes("lost"), 4), 4);
    ASSERT_EQ(remove(image_path().c_str()), 0);
    unsigned char buf[4];
    ASSERT_EQ(eepromRead(EEPROM_SIMULATED, 0, buf, 4), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 4), "kept");
    // Later writes build on the recovered content.
    ASSERT_EQ(eepromWrite(EEPROM_SIMULATED, 10, bytes("more"), 4), 4);
    // Offset 0 was not touched by the last write, so "kept" in the new image file shows that it
    // was built from the backup and not from zeros.
    EXPECT_EQ(read_file(image_path()).substr(0, 4), "kept");
}

TEST_F(EepromSimulatedTest, without_its_folder_nothing_is_read_or_written) {
    // rmdir succeeds only on an empty folder, so this also confirms that no image or backup was
    // there.
    ASSERT_EQ(rmdir(root_path("/app/data/config").c_str()), 0);
    unsigned char buf[4] = {1, 2, 3, 4};
    EXPECT_EQ(eepromRead(EEPROM_SIMULATED, 0, buf, 4), 0);
    EXPECT_EQ(eepromWrite(EEPROM_SIMULATED, 0, buf, 4), 0);
    // The device itself reports -1 for a missing folder, which the common driver call turns into a
    // size of 0.
    EXPECT_EQ(eeprom_simulated_instance().eepromGetSize(), -1);
    EXPECT_EQ(eepromGetSize(EEPROM_SIMULATED), 0u);
}

} // namespace
