#include "vexor_test.h"

#include "keypad_drv.h"
#include "panel_keys.h"

#include <linux/input.h>

class KeypadDrvTest : public ::testing::Test {
  protected:
    void TearDown() override { ASSERT_TRUE(keys.hold(0)); }
    PanelKeys &keys = PanelKeys::get();
};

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
    keys.key(KEY_5, 1); // comes after all of them
    EXPECT_TRUE(PanelKeys::mask_becomes(0x10)) << keypad_read();
}

TEST_F(KeypadDrvTest, the_key_tool_presses_and_releases_panel_keys) {
    const std::string tool = std::string(VEXOR_BIN_DIR) + "/vexor-key --root " + keys.root();
    ASSERT_EQ(system((tool + " 3 press").c_str()), 0);
    EXPECT_TRUE(PanelKeys::mask_becomes(0x04)) << keypad_read();
    ASSERT_EQ(system((tool + " 3 release").c_str()), 0);
    EXPECT_TRUE(PanelKeys::mask_becomes(0x00)) << keypad_read();
    ASSERT_EQ(system((tool + " 5 tap --hold 1").c_str()), 0);
    EXPECT_NE(system((tool + " 6 tap 2>/dev/null").c_str()), 0) << "the panel has five keys";
    EXPECT_NE(system((tool + " 1 push 2>/dev/null").c_str()), 0);
}
