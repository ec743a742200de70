#include "display_process.h"

#include <csignal>

#include "crc16.h"

using namespace vexor_test;

namespace {

const char *const kBanner = "Talon Q5 STARTER APP";
const char *const kSettingsFile = "/app/data/config/Q5_Display-eeprom.dat";

uint32_t le32(const std::string &s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--)
        v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

const unsigned char *bytes(const std::string &s) {
    return reinterpret_cast<const unsigned char *>(s.data());
}

// Starts the display in root, waits until it runs, and stops it.
ProcessResult run_once(const std::string &root) {
    DisplayProcess display(root, {{"WATCHDOG_OFF", "1"}});
    if (!display.start() || !display.wait_for_output(kBanner))
        return display.wait();
    display.send_signal(SIGTERM);
    return display.wait();
}

// The platform block at the top of the chip image, checked for its layout.
void expect_platform_block(const std::string &chip, uint32_t seconds) {
    ASSERT_EQ(chip.size(), 512u);
    std::string block = chip.substr(384);
    EXPECT_EQ(le32(block, 0), seconds);
    EXPECT_EQ(block.substr(8, 116), std::string(116, '\xFF'));
    EXPECT_EQ(le32(block, 124), static_cast<uint16_t>(~crc16(0xFFFF, bytes(block), 124)));
    EXPECT_EQ(chip.substr(0, 384), std::string(384, '\xFF')) << "the application area stays unused";
}

} // namespace

TEST(StorageProcessTest, fresh_root_gets_the_default_settings_and_platform_block_which_a_restart_keeps) {
    ScratchDir scratch;
    std::string root = scratch.file("root");
    ProcessResult first = run_once(root);
    ASSERT_EQ(first.status, 0) << first.out << first.err;

    std::string settings = read_file(root + kSettingsFile);
    ASSERT_EQ(settings.size(), 256u);
    // Save counter 1, beeps on, all units 0 but the time unit 1.
    EXPECT_EQ(le32(settings, 0), 0x347Cu);
    EXPECT_EQ(le32(settings, 4), 1u);
    EXPECT_EQ(le32(settings, 12), 0u);
    EXPECT_EQ(settings[26], '\x01');
    EXPECT_TRUE(file_exists(root + kSettingsFile + std::string(".old")));
    // The operating time starts with the 90 s credited at start.
    expect_platform_block(read_file(root + "/dev/i2c-0.eeprom"), 90);

    // A valid record is used as it is: no write, so no new backup either.
    ASSERT_EQ(remove((root + kSettingsFile + std::string(".old")).c_str()), 0);
    ProcessResult second = run_once(root);
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(read_file(root + kSettingsFile), settings);
    EXPECT_FALSE(file_exists(root + kSettingsFile + std::string(".old")));
    expect_platform_block(read_file(root + "/dev/i2c-0.eeprom"), 180);
}

TEST(StorageProcessTest, file_event_rotates_the_can_log_and_replies_ok) {
    ScratchDir root;
    DisplayProcess display(root.path(), {{"WATCHDOG_OFF", "1"}});
    ASSERT_TRUE(display.start());
    ASSERT_TRUE(display.wait_for_output(kBanner)) << display.err();

    ASSERT_TRUE(write_file(root.file("app/data/log/canlog.log"), "frames"));
    ASSERT_TRUE(write_file(root.file("app/event/reply"), "stale"));
    ASSERT_TRUE(write_file(root.file("app/event/command"), "CANVIEWER_LOGROTATE\n"));
    display.send_signal(SIGUSR1);
    // A sender waits for the command file to go; the reply is then complete.
    ASSERT_TRUE(display.wait_until([&] { return !file_exists(root.file("app/event/command")); }))
        << display.out() << display.err();
    EXPECT_EQ(read_file(root.file("app/event/reply")), "OK");
    EXPECT_EQ(read_file(root.file("app/data/log/canlog.ctb")), "frames");
    EXPECT_FALSE(file_exists(root.file("app/data/log/canlog.log")));

    display.send_signal(SIGTERM);
    ProcessResult r = display.wait();
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(StorageProcessTest, display_runs_on_without_a_usable_eeprom_chip) {
    struct ChipCase {
        const char *name;
        const char *conf;      // ROOT/dev/i2c-0.conf, or null
        bool missing;          // no chip image can be opened
        const char *readError; // expected on standard error, or null
        const char *writeError;
    } const cases[] = {
        {"missing device", nullptr, true, nullptr, nullptr},
        {"chip that fails every transfer", "fail_transfers 100000\n", false,
         "ERROR: _i2c_eeprom_read_byte() - Input/output error\n",
         "ERROR: _i2c_eeprom_write_byte() - Input/output error\n"},
    };
    for (const auto &c : cases) {
        ScratchDir root;
        if (c.missing) {
            ASSERT_EQ(os_mkdirs(root.file("dev/i2c-0.eeprom")), 0);
        }
        if (c.conf != nullptr) {
            ASSERT_TRUE(write_file(root.file("dev/i2c-0.conf"), c.conf));
        }
        ProcessResult r = run_once(root.path());
        EXPECT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_NE(r.out.find(kBanner), std::string::npos) << c.name;
        EXPECT_NE(r.out.find("Shutdown...\n"), std::string::npos) << c.name;
        if (c.readError != nullptr) {
            EXPECT_NE(r.err.find(c.readError), std::string::npos) << c.name << r.err;
            EXPECT_NE(r.err.find(c.writeError), std::string::npos) << c.name << r.err;
            EXPECT_EQ(read_file(root.file("dev/i2c-0.eeprom")), std::string(512, '\xFF')) << c.name;
        } else {
            EXPECT_EQ(r.err.find("_i2c_eeprom_"), std::string::npos) << c.name << r.err;
        }
        // The settings live in the data partition and do not need the chip.
        EXPECT_EQ(read_file(root.file(std::string(kSettingsFile).substr(1))).size(), 256u) << c.name;
    }
}
