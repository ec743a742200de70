/*
 * Feeds simulated input events to the keypad reader and checks the mask that keypad_read returns.
 * The reader runs in a thread of its own, so the tests poll for the wanted mask, and where an
 * event must have no effect they send an effective key after it as a marker. The tests of the
 * fixture share one panel and one reader for the whole process; the last test needs a root without
 * a keypad and runs in a child process.
 */
#include "display_process.h"
#include "vexor_test.h"

#include "keypad_drv.h"
#include "panel_keys.h"

#include "multithread.h"

#include <linux/input.h>
#include <sys/stat.h>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

class KeypadDrvTest : public ::testing::Test {
  protected:
    // The reader outlives each test, so a key left down would show up in the next test's mask.
    // This releases all eight and waits until the driver agrees.
    void TearDown() override { ASSERT_TRUE(keys.hold(0)); }
    PanelKeys &keys = PanelKeys::get();
};

// KEY_1 is bit 0, KEY_3 bit 2 and KEY_8 bit 7, so keys 1 and 3 give 0x05, and keys 3 and 8 give
// 0x84.
TEST_F(KeypadDrvTest, held_keys_are_bits_of_the_mask) {
    keys.key(KEY_1, 1);
    keys.key(KEY_3, 1);
    EXPECT_TRUE(PanelKeys::mask_becomes(0x05)) << keypad_read();
    keys.key(KEY_1, 0);
    EXPECT_TRUE(PanelKeys::mask_becomes(0x04)) << keypad_read();
    keys.key(KEY_8, 1);
    EXPECT_TRUE(PanelKeys::mask_becomes(0x84)) << keypad_read();
}

TEST_F(KeypadDrvTest, auto_repeat_keeps_a_key_held) {
    keys.key(KEY_4, 1);
    ASSERT_TRUE(PanelKeys::mask_becomes(0x08));
    // Value 2 is the input layer's auto-repeat; it must not count as a release.
    keys.key(KEY_4, 2);
    keys.key(KEY_5, 1); // applied after the repeat
    EXPECT_TRUE(PanelKeys::mask_becomes(0x18)) << keypad_read();
}

TEST_F(KeypadDrvTest, other_codes_other_event_types_and_other_devices_leave_the_mask_alone) {
    keys.key(KEY_A, 1);   // code 30
    keys.key(KEY_ESC, 1); // code 1
    keys.key(KEY_9, 1);   // code 10, past the eight bits
    keys.send(EV_ABS, KEY_2, 1);
    keys.send(EV_SYN, KEY_3, 1);
    keys.touch_key(KEY_4, 1);
    // A key accepted by mistake would stay held, as none is released here, and the mask could not
    // settle at 0x10, the bit of KEY_5 alone.
    keys.key(KEY_5, 1); // comes after all of them
    EXPECT_TRUE(PanelKeys::mask_becomes(0x10)) << keypad_read();
}

TEST_F(KeypadDrvTest, the_key_tool_presses_and_releases_panel_keys) {
    // The tool is a separate process, so it is told the panel's root to reach the same devices.
    const std::string tool = vexor_test::shell_command(std::string(VEXOR_BIN_DIR) + "/vexor-key") + " --root " + keys.root();
    ASSERT_EQ(system((tool + " 3 press").c_str()), 0);
    EXPECT_TRUE(PanelKeys::mask_becomes(0x04)) << keypad_read();
    ASSERT_EQ(system((tool + " 3 release").c_str()), 0);
    EXPECT_TRUE(PanelKeys::mask_becomes(0x00)) << keypad_read();
    ASSERT_EQ(system((tool + " 5 tap --hold 1").c_str()), 0);
    EXPECT_NE(system((tool + " 6 tap 2>/dev/null").c_str()), 0) << "the panel has five keys";
    EXPECT_NE(system((tool + " 1 push 2>/dev/null").c_str()), 0);
}

// In a child process of its own: the reader of this process follows the
// panel above for good.
TEST(KeypadWithoutDevice, prints_the_error_once_and_reads_no_keys) {
    // This style starts the test program afresh for the child instead of only forking a process
    // that may already run the reader thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vexor_test::ScratchDir root;
    // Exit codes tell the failures apart: 1 for an error missing or printed twice, 2 for keys
    // read, 3 for the redirection and 4 for the driver's start.
    auto child = [&] {
        os_set_sim_root(root.path().c_str());
        os_sim_prepare();
        // Only a touch panel: no device is named gpio-keys.
        mkfifo(os_path("/dev/input/event0").c_str(), 0666);
        vexor_test::write_file(os_path("/sys/class/input/event0/device/name"), "touchscreen");
        const std::string log = root.file("stdout.txt");
        if (freopen(log.c_str(), "w", stdout) == nullptr)
            _exit(3);
        ThreadInit();
        if (keypad_init() != 1)
            _exit(4);
        const std::string error = "ERROR: Opening keypad!\n";
        // keypad_init returns 1 even without a keypad, and the error may come later from the
        // reader thread, so the log is polled for up to ten seconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (vexor_test::read_file(log).find(error) == std::string::npos &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        const std::string printed = vexor_test::read_file(log);
        std::error_code ec;
        std::filesystem::remove_all(root.path(), ec); // no destructors after _exit
        const size_t at = printed.find(error);
        if (at == std::string::npos || printed.find(error, at + 1) != std::string::npos) {
            fprintf(stderr, "printed: [%s]\n", printed.c_str());
            _exit(1);
        }
        _exit(keypad_read() == 0 ? 0 : 2);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}
