// The panel's keys through the kernel's input layer: a uinput device named
// gpio-keys, as the board's GPIO key driver names its device.
#include <gtest/gtest.h>

#include <linux/input.h>

#include "device_fixture.h"

using namespace vexor_device;

namespace {

constexpr const char *BEEP = "338640"; // 49.8 % of the buzzer's 680000 ns period
constexpr unsigned BUZZER_CHANNEL = 0;

TEST(KeypadDevice, every_panel_key_reaches_the_button_bar_and_clicks) {
    UinputKeypad keypad;
    ASSERT_TRUE(keypad.ok()) << "no /dev/uinput";
    PwmWatch buzzer(BUZZER_CHANNEL);
    Product product;
    ASSERT_TRUE(product.start()) << product.out() << product.err();
    EXPECT_EQ(product.out().find("ERROR: Opening keypad!"), std::string::npos) << product.out();

    for (int code = KEY_1; code <= KEY_5; ++code) {
        size_t before = buzzer.poll().size();
        keypad.send(code, 1);
        // The click sounds while the key is down and ends on its own.
        bool on = product.process().wait_until(
            [&] {
                const auto &v = buzzer.poll();
                return std::find(v.begin() + static_cast<long>(before), v.end(), BEEP) != v.end();
            },
            10000);
        EXPECT_TRUE(on) << "key code " << code;
        EXPECT_TRUE(product.process().wait_until([&] { return buzzer.current() == "0"; }, 10000));
        keypad.send(code, 0);
    }
    EXPECT_EQ(product.stop(), 0);
}

TEST(KeypadDevice, without_a_gpio_keys_device_the_reader_says_so) {
    UinputKeypad other("usb-keyboard");
    ASSERT_TRUE(other.ok());
    Product product;
    ASSERT_TRUE(product.start()) << product.out() << product.err();
    EXPECT_TRUE(product.process().wait_for_output("ERROR: Opening keypad!\n", 20000)) << product.out();
    EXPECT_EQ(product.stop(), 0);
}

} // namespace
