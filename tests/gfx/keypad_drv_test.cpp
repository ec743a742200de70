#include "vexor_test.h"

#include "keypad_drv.h"
#include "multithread.h"
#include "os/evdev.h"

#include <chrono>
#include <fcntl.h>
#include <linux/input.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vexor_test;

// The reader thread lives as long as the process, so the whole suite shares
// one root with two input devices: a touch panel (event0) and the keypad
// (event1), whose name only begins with "gpio-keys".
class KeypadDrvTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_root = std::make_unique<ScratchDir>();
        os_set_sim_root(s_root->path().c_str());
        ASSERT_EQ(os_sim_prepare(), 0);
        make_device("event0", "touchscreen-ads7846");
        make_device("event1", "gpio-keys-front-panel");
        ASSERT_EQ(ThreadInit(), 1);
        ASSERT_EQ(keypad_init(), 1);
        // The thread has found its device once a key comes through.
        s_keypad = open(os_path("/dev/input/event1").c_str(), O_RDWR);
        s_touch = open(os_path("/dev/input/event0").c_str(), O_RDWR);
        key(s_keypad, KEY_2, 1);
        ASSERT_TRUE(mask_becomes(0x02));
        key(s_keypad, KEY_2, 0);
        ASSERT_TRUE(mask_becomes(0x00));
        os_set_sim_root(nullptr);
    }
    static void TearDownTestSuite() {
        close(s_keypad);
        close(s_touch);
        s_root.reset();
    }
    void TearDown() override {
        for (uint16_t code = KEY_1; code <= KEY_8; ++code)
            key(s_keypad, code, 0);
        ASSERT_TRUE(mask_becomes(0));
    }

    static void make_device(const char *entry, const char *name) {
        ASSERT_EQ(mkfifo(os_path(std::string("/dev/input/") + entry).c_str(), 0666), 0);
        ASSERT_TRUE(write_file(os_path(std::string("/sys/class/input/") + entry + "/device/name"), name));
    }
    static void send(int fd, uint16_t type, uint16_t code, int32_t value) {
        input_event ev{};
        ev.type = type;
        ev.code = code;
        ev.value = value;
        ASSERT_EQ(write(fd, &ev, sizeof ev), static_cast<ssize_t>(sizeof ev));
    }
    static void key(int fd, uint16_t code, int32_t value) {
        send(fd, EV_KEY, code, value);
        send(fd, EV_SYN, SYN_REPORT, 0);
    }
    // The reader runs on its own; give it a bounded while to catch up.
    static bool mask_becomes(int want) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (keypad_read() != want) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    static std::unique_ptr<ScratchDir> s_root;
    static int s_keypad;
    static int s_touch;
};

std::unique_ptr<ScratchDir> KeypadDrvTest::s_root;
int KeypadDrvTest::s_keypad = -1;
int KeypadDrvTest::s_touch = -1;

TEST_F(KeypadDrvTest, held_keys_are_bits_of_the_mask) {
    key(s_keypad, KEY_1, 1);
    key(s_keypad, KEY_3, 1);
    EXPECT_TRUE(mask_becomes(0x05)) << keypad_read();
    key(s_keypad, KEY_1, 0);
    EXPECT_TRUE(mask_becomes(0x04)) << keypad_read();
    key(s_keypad, KEY_8, 1);
    EXPECT_TRUE(mask_becomes(0x84)) << keypad_read();
}

TEST_F(KeypadDrvTest, auto_repeat_keeps_a_key_held) {
    key(s_keypad, KEY_4, 1);
    ASSERT_TRUE(mask_becomes(0x08));
    key(s_keypad, KEY_4, 2);
    key(s_keypad, KEY_5, 1); // applied after the repeat
    EXPECT_TRUE(mask_becomes(0x18)) << keypad_read();
}

TEST_F(KeypadDrvTest, other_codes_other_event_types_and_other_devices_leave_the_mask_alone) {
    key(s_keypad, KEY_A, 1);   // code 30
    key(s_keypad, KEY_ESC, 1); // code 1
    key(s_keypad, KEY_9, 1);   // code 10, past the eight bits
    send(s_keypad, EV_ABS, KEY_2, 1);
    send(s_keypad, EV_SYN, KEY_3, 1);
    key(s_touch, KEY_4, 1);
    key(s_keypad, KEY_5, 1); // comes after all of them
    EXPECT_TRUE(mask_becomes(0x10)) << keypad_read();
}

TEST_F(KeypadDrvTest, the_key_tool_presses_and_releases_panel_keys) {
    const std::string tool = std::string(VEXOR_BIN_DIR) + "/vexor-key --root " + s_root->path();
    ASSERT_EQ(system((tool + " 3 press").c_str()), 0);
    EXPECT_TRUE(mask_becomes(0x04)) << keypad_read();
    ASSERT_EQ(system((tool + " 3 release").c_str()), 0);
    EXPECT_TRUE(mask_becomes(0x00)) << keypad_read();
    ASSERT_EQ(system((tool + " 5 tap --hold 1").c_str()), 0);
    EXPECT_NE(system((tool + " 6 tap 2>/dev/null").c_str()), 0) << "the panel has five keys";
    EXPECT_NE(system((tool + " 1 push 2>/dev/null").c_str()), 0);
}
