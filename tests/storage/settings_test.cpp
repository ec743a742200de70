/*
 * Tests how the beep setting is loaded, changed and kept through damage, write failures and power
 * cuts. The settings form a 28-byte record at the start of a simulated EEPROM image, with a backup
 * file beside it. SettingsInit loads the record or falls back to defaults, SettingsToggleBleep
 * writes at once, and a timer-driven save rewrites the record when the stored copy differs. Tests
 * forge records with valid_record, call init again to play a restart, and read the save counter to
 * tell which write reached the disk.
 */
#include <atomic>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <gtest/gtest.h>
#include <thread>

#include "buzzer_drv.h"
#include "crc16.h"
#include "eeprom_simulated.h"
#include "legacy/settings.h"
#include "os/os_file.h"
#include "storage_fixture.h"
#include "timer_drv.h"

namespace {

using vexor_test::file_exists;
using vexor_test::read_file;
using vexor_test::write_file;

// Assembles the value from the highest byte down, so the bytes 7C 34 00 00 give 0x347C. The caller
// must make sure that four bytes exist from the given offset on.
uint32_t le32(const std::string &s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--)
        v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

// The inverse of le32, lowest byte first.
std::string put32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// A stored record with a correct check value.
std::string valid_record(uint32_t counter, uint32_t beepsOff, unsigned char spare = 0) {
    // Offsets in the finished record are four higher than in this body, as the check value goes in
    // front: counter at 4, beeps-off value at 12, the byte 0x02 at 26 and the spare byte at 27.
    std::string body = put32(counter) + put32(3) + put32(beepsOff) +
                       std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x02", 11) +
                       std::string(1, static_cast<char>(spare));
    // The check covers the 24 bytes after it, spare byte included, and is stored widened to 32
    // bits.
    uint16_t crc = crc16(0x1D0F, reinterpret_cast<const unsigned char *>(body.data()), 24);
    return put32(crc) + body;
}

class SettingsTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        ASSERT_EQ(timer_init(16), 1);
        // Buzzer state outlives a single test, so it is reset on both sides of each one.
        buzzer_mute(0);
        buzzer_out(0);
    }
    void TearDown() override {
        buzzer_mute(0);
        buzzer_out(0);
        StorageTest::TearDown();
    }
    std::string image_path() const {
        return root_path("/app/data/config/" + eeprom_simulated_instance().getFileName());
    }
    std::string backup_path() const {
        return root_path("/app/data/config/" + eeprom_simulated_instance().getBackupFileName());
    }
    std::string stored() const { return read_file(image_path()).substr(0, SETTINGS_RECORD_SIZE); }
    // Pads the record with zeros to a 256-byte image, so the record must not be longer than that.
    // Writing the file directly bypasses the settings code, and its copy in memory stays as it
    // was.
    void store(const std::string &record) {
        std::string image = record + std::string(256 - record.size(), '\0');
        ASSERT_TRUE(write_file(image_path(), image));
    }
    // One tick stands for 10 ms, which is why a save period is SETTINGS_SAVE_PERIOD_MS / 10 ticks.
    static void ticks(unsigned n) {
        for (unsigned i = 0; i < n; i++)
            timer_process();
    }
};

TEST_F(SettingsTest, fresh_device_stores_the_defaults_and_beeps_long) {
    SettingsInit();
    // check 0x347C over counter 1, beeps on, units 0, time unit 1
    std::string expected = put32(0x347C) + put32(1) + put32(0) + put32(0) + std::string(10, '\0') + "\x01" +
                           std::string(1, '\0');
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(SettingsIsBleepEnabled(), 1);
    EXPECT_EQ(buzzer_is_muted(), 0);
    EXPECT_EQ(buzzer_is_on(), 1);
    // The long beep lasts 50 ticks, or 500 ms: still on after 49 and off with the next.
    ticks(49);
    EXPECT_EQ(buzzer_is_on(), 1);
    ticks(1);
    EXPECT_EQ(buzzer_is_on(), 0);
}

TEST_F(SettingsTest, valid_record_is_used_without_beep_or_write) {
    // The nonzero spare byte shows that a record is accepted and left alone whatever that byte
    // holds, provided the check matches.
    store(valid_record(41, 1, 0x77));
    SettingsInit();
    EXPECT_EQ(SettingsIsBleepEnabled(), 0);
    EXPECT_EQ(buzzer_is_muted(), 1);
    EXPECT_EQ(buzzer_is_on(), 0);
    EXPECT_EQ(stored(), valid_record(41, 1, 0x77));
    EXPECT_FALSE(file_exists(backup_path())); // every write leaves a backup
}

struct LostCase {
    const char *name;
    std::string image;
};

TEST_F(SettingsTest, lost_record_gives_the_defaults_and_the_long_beep) {
    std::string corrupt = valid_record(41, 1);
    // Offset 20 lies inside the checked part, so one flipped bit is enough to make the record
    // invalid.
    corrupt[20] ^= 0x10;
    const LostCase cases[] = {
        {"corrupted record", corrupt},
        {"zero record", std::string(28, '\0')},
        {"image shorter than a record", valid_record(41, 1).substr(0, 20)},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(write_file(image_path(), c.image));
        buzzer_mute(0);
        SettingsInit();
        EXPECT_EQ(SettingsIsBleepEnabled(), 1) << c.name;
        EXPECT_EQ(buzzer_is_on(), 1) << c.name;
        // Counting starts again at 1 instead of going on from the lost record's 41.
        EXPECT_EQ(le32(stored(), 4), 1u) << c.name;
        EXPECT_EQ(le32(stored(), 12), 0u) << c.name;
        // Lets the beep run out, so that the next row has to start its own.
        ticks(50);
        remove(image_path().c_str());
        // A backup left over from this row could supply a good record to the next one and hide the
        // loss.
        remove(backup_path().c_str());
    }
}

TEST_F(SettingsTest, unreadable_settings_are_stored_once_the_medium_is_back) {
    // rmdir removes only an empty folder, so nothing may have been stored before this point.
    ASSERT_EQ(rmdir(root_path("/app/data/config").c_str()), 0);
    SettingsInit();
    EXPECT_EQ(SettingsIsBleepEnabled(), 1);
    EXPECT_EQ(buzzer_is_on(), 1);
    ASSERT_EQ(os_mkdirs(root_path("/app/data/config")), 0);
    // Nothing but the periodic save runs here, so the record must be written without any change of
    // a setting.
    ticks(SETTINGS_SAVE_PERIOD_MS / 10);
    // Counter 2: the failed attempt at start-up counted as well.
    EXPECT_EQ(le32(stored(), 4), 2u);
    EXPECT_EQ(le32(stored(), 12), 0u);
    EXPECT_EQ(static_cast<unsigned char>(stored()[26]), 1);
    EXPECT_EQ(le32(stored(), 0),
              crc16(0x1D0F, reinterpret_cast<const unsigned char *>(stored().data()) + 4, 24));
}

TEST_F(SettingsTest, each_toggle_writes_at_once) {
    store(valid_record(10, 0));
    SettingsInit();
    SettingsToggleBleep();
    EXPECT_EQ(SettingsIsBleepEnabled(), 0);
    EXPECT_EQ(buzzer_is_muted(), 1);
    EXPECT_EQ(le32(stored(), 4), 11u);
    EXPECT_EQ(le32(stored(), 12), 1u);
    SettingsToggleBleep();
    EXPECT_EQ(SettingsIsBleepEnabled(), 1);
    EXPECT_EQ(buzzer_is_muted(), 0);
    EXPECT_EQ(le32(stored(), 4), 12u);
    EXPECT_EQ(le32(stored(), 12), 0u);
    // The rest of the record travels unchanged.
    EXPECT_EQ(stored().substr(8, 4), put32(3));
    // Everything from offset 16 on is compared, including the bytes that these tests never set
    // through the settings code.
    EXPECT_EQ(stored().substr(16), valid_record(12, 0).substr(16));
}

// The value counts as a yes or no: 7 means beeps off, and the toggle stores 0 instead of flipping
// a bit or counting down.
TEST_F(SettingsTest, any_nonzero_beeps_off_value_toggles_to_beeps_on) {
    store(valid_record(5, 7));
    SettingsInit();
    EXPECT_EQ(SettingsIsBleepEnabled(), 0);
    SettingsToggleBleep();
    EXPECT_EQ(SettingsIsBleepEnabled(), 1);
    EXPECT_EQ(le32(stored(), 12), 0u);
}

TEST_F(SettingsTest, periodic_save_writes_only_when_the_stored_copy_differs) {
    store(valid_record(10, 0));
    SettingsInit();
    // With no backup present, one that appears later would give away a write.
    remove(backup_path().c_str());
    ticks(SETTINGS_SAVE_PERIOD_MS / 10);
    EXPECT_FALSE(file_exists(backup_path()));
    EXPECT_EQ(stored(), valid_record(10, 0));

    // Damage on the medium is repaired within a minute, not before.
    std::string damaged = valid_record(10, 0);
    // Only the check value is hit, so the repair has to come from the copy in memory; it goes out
    // with the counter raised from 10 to 11.
    damaged[0] ^= 0x01;
    store(damaged);
    // The ticks above used up exactly one period, so this stops a single tick short of the next
    // save.
    ticks(SETTINGS_SAVE_PERIOD_MS / 10 - 1);
    EXPECT_EQ(stored(), damaged);
    ticks(1);
    EXPECT_EQ(stored(), valid_record(11, 0));
}

TEST_F(SettingsTest, periodic_save_and_toggle_may_run_at_once) {
    store(valid_record(0, 0));
    SettingsInit();
    std::atomic<bool> done{false};
    std::thread signalThread([&] {
        while (!done.load())
            SettingsSave();
    });
    // An even number of toggles ends where it began, with beeps on. The counter must reach exactly
    // 20: the competing saves find nothing to write and add no count, unless one of them sees a
    // toggle half done.
    for (int i = 0; i < 20; i++)
        SettingsToggleBleep();
    // Must be set before the join, as the thread loops until it sees it.
    done = true;
    signalThread.join();
    EXPECT_EQ(SettingsIsBleepEnabled(), 1);
    EXPECT_EQ(le32(stored(), 4), 20u);
    EXPECT_EQ(le32(stored(), 0),
              crc16(0x1D0F, reinterpret_cast<const unsigned char *>(stored().data()) + 4, 24));
}

} // namespace

namespace {

struct DamageCase {
    const char *name;
    // The argument is the path of the image file, not its contents.
    std::function<void(const std::string &image)> damage;
};

// The damage a settings image may come to while its backup holds a good
// record: each time the backup's record is used, the backup survives the
// next save, and a restart after it finds the new record.
TEST_F(SettingsTest, a_damaged_image_gives_way_to_its_backup_and_never_replaces_it) {
    std::string torn = valid_record(41, 1);
    torn[20] ^= 0x10; // cut mid-write
    const DamageCase cases[] = {
        {"record cut mid-write", [&](const std::string &p) { ASSERT_TRUE(write_file(p, torn)); }},
        {"short image", [&](const std::string &p) { ASSERT_TRUE(write_file(p, torn.substr(0, 10))); }},
        {"folder", [&](const std::string &p) { ASSERT_TRUE(write_file(p + "/x", "")); }},
        {"dangling link", [&](const std::string &p) { ASSERT_EQ(symlink("/nowhere/at/all", p.c_str()), 0); }},
        {"100 MB file",
         [&](const std::string &p) {
             // This record is valid and says beeps on, so using it despite the file's size would
             // contradict the backup's beeps off.
             ASSERT_TRUE(write_file(p, valid_record(50, 0)));
             ASSERT_EQ(truncate(p.c_str(), 100 << 20), 0);
         }},
    };
    const std::string good = valid_record(40, 1);
    for (const DamageCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The row before may have left a folder with content or a link here, and remove_all clears
        // either without following the link.
        std::filesystem::remove_all(image_path());
        ASSERT_TRUE(write_file(backup_path(), good + std::string(228, '\0')));
        c.damage(image_path());
        buzzer_mute(0);
        SettingsInit();
        EXPECT_EQ(SettingsIsBleepEnabled(), 0) << "the backup's record";
        EXPECT_EQ(buzzer_is_on(), 0) << "no long beep";
        SettingsSave(); // up to date: nothing to write
        // Turns beeps on and raises the counter from 40 to 41, which sets the new record apart
        // from the backup's.
        SettingsToggleBleep();
        // Where a folder holds the image's place the new record can only go
        // to the backup; else the backup stays as it was.
        const std::string backup = read_file(backup_path()).substr(0, SETTINGS_RECORD_SIZE);
        if (std::string(c.name) == "folder")
            EXPECT_EQ(le32(backup, 4), 41u);
        else
            EXPECT_EQ(backup, good) << "the backup kept";
        SettingsInit(); // a restart
        EXPECT_EQ(SettingsIsBleepEnabled(), 1) << "the new record";
        EXPECT_EQ(buzzer_is_on(), 0);
    }
}

TEST_F(SettingsTest, a_fifo_in_the_image_place_neither_hangs_nor_loses_the_record) {
    ASSERT_TRUE(write_file(backup_path(), valid_record(40, 1) + std::string(228, '\0')));
    EXPECT_TRUE(vexor_test::returns_despite_fifo(image_path(), [] { SettingsInit(); }));
    EXPECT_EQ(SettingsIsBleepEnabled(), 0);
    // Beeps on can only come from this save, since the backup said off; the restart below must
    // find it.
    SettingsToggleBleep();
    SettingsInit();
    EXPECT_EQ(SettingsIsBleepEnabled(), 1);
}

// Power lost or a write failing at every step of a save in turn: a restart
// always finds the old record or the new one, never the defaults.
TEST_F(SettingsTest, a_save_cut_or_failed_at_any_step_keeps_the_old_or_the_new_record) {
    // Image and backup get different counters, 40 and 39, both with beeps off. Falling back to the
    // older backup would therefore show as 39, and falling back to defaults as beeps on with a low
    // counter.
    auto prepare = [&] {
        std::filesystem::remove_all(root_path("/app/data/config"));
        ASSERT_EQ(os_mkdirs(root_path("/app/data/config")), 0);
        store(valid_record(40, 1));
        ASSERT_TRUE(write_file(backup_path(), valid_record(39, 1) + std::string(228, '\0')));
        SettingsInit();
    };
    prepare();
    // Step 0 arms no fault: this save runs to its end just to learn how many file changes it
    // makes, and the loops then fail each of them in turn.
    os_file_fault(0, OS_FILE_FAIL);
    SettingsToggleBleep();
    const unsigned steps = os_file_changes();
    // Guards against a count of zero, with which the loops would pass without testing anything.
    ASSERT_GE(steps, 3u);
    for (OS_FILE_FAULT_T kind : {OS_FILE_CUT, OS_FILE_FAIL}) {
        for (unsigned n = 1; n <= steps; n++) {
            SCOPED_TRACE((kind == OS_FILE_CUT ? "cut at step " : "failed step ") + std::to_string(n));
            prepare();
            os_file_fault(n, kind);
            SettingsToggleBleep();
            // The fault is lifted before the restart, so only the save is disturbed and not the
            // loading.
            os_file_fault(0, OS_FILE_FAIL);
            SettingsInit();
            unsigned char record[SETTINGS_RECORD_SIZE];
            // Read through the EEPROM layer and not from the image file, because after a cut the
            // good record may be in the backup.
            ASSERT_EQ(eepromRead(EEPROM_SIMULATED, 0, record, sizeof record), int(sizeof record));
            const uint32_t counter = le32(std::string(reinterpret_cast<char *>(record), sizeof record), 4);
            EXPECT_TRUE(counter == 40 || counter == 41) << "save counter " << counter;
            // The setting must belong to the same record as the counter: 40 goes with beeps off,
            // 41 with beeps on.
            EXPECT_EQ(SettingsIsBleepEnabled(), counter == 41 ? 1 : 0);
        }
    }
}

} // namespace
