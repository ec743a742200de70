// The screens of a boat at rest: the accessory screen with its four
// conditions, the standby and powertrain information pages, and the
// shutdown screen.

#include "app_harness.h"
#include "screen_probe.h"
#include "vehicle_frames.h"

using namespace vexor_test;
using namespace screen_probe;
namespace vf = vehicle_frames;

namespace {

// Written as 0xRRGGBB; they must pass through rgb565 before being compared with the colours read
// off the objects, which have fewer bits.
constexpr uint32_t kGreen = 0x00D65D, kRed = 0xD22323, kWhite = 0xFFFFFF, kGrey = 0xA5A5A5;
constexpr const char *kPrompt = "Press      to Drive";

// The dot beside a condition's caption.
uint16_t dot_colour(const AppHarness &app, const char *caption) {
    // The dot has no text to search for, so it is reached as the first child of the caption's
    // parent. Another order of children in that row would make this read a different object's
    // colour.
    lv_obj_t *text = label(app, caption);
    // The check is not fatal: a missing caption is reported and 0 returned, instead of walking up
    // from a null pointer.
    EXPECT_TRUE(text) << caption;
    return text ? background_colour(lv_obj_get_child(lv_obj_get_parent(text), 0)) : 0;
}

// The icon is told apart from other images by its size, 33 by 33. Without a match the failure
// prints the tree and 0 comes back, which equals neither of the opacities the tests expect (255
// and 153).
lv_opa_t power_icon_opacity(const AppHarness &app) {
    for (const auto &node : app.find_all("img"))
        if (node.w == 33 && node.h == 33)
            return lv_obj_get_style_img_opa(node.obj, LV_PART_MAIN);
    ADD_FAILURE() << "no power icon\n" << app.dump();
    return 0;
}

} // namespace

APP_TEST(AccessoryScreen, the_prompt_lights_only_while_all_four_conditions_hold) {
    const struct {
        uint8_t missing;
        const char *caption;
    } conditions[] = {{vf::TETHER, "Emergency Tether"},
                      {vf::NEUTRAL, "Throttle Neutral"},
                      {vf::PLUG_DISCONNECTED, "Charger Detached"},
                      {vf::SYSTEM_OK, "System Status"}};

    app.send(vf::state(4, vf::ALL_READY, 64));
    app.frames(2);
    EXPECT_EQ(text_colour(label(app, kPrompt)), rgb565(kWhite));
    EXPECT_EQ(power_icon_opacity(app), 255);
    for (const auto &c : conditions)
        EXPECT_EQ(dot_colour(app, c.caption), rgb565(kGreen)) << c.caption;

    for (const auto &missing : conditions) {
        // Takes one condition away at a time: ALL_READY is 0x0F, so without NEUTRAL (0x02) the
        // flags are 0x0D.
        app.send(vf::state(4, vf::ALL_READY & ~missing.missing, 64));
        app.frames(1);
        SCOPED_TRACE(missing.caption);
        EXPECT_EQ(text_colour(label(app, kPrompt)), rgb565(kGrey));
        // 153 of 255 is 60 percent opacity.
        EXPECT_EQ(power_icon_opacity(app), 153);
        for (const auto &c : conditions) {
            // Both loops walk the same array by reference, so equal addresses mean that this is
            // the condition taken away.
            EXPECT_EQ(dot_colour(app, c.caption), rgb565(&c == &missing ? kRed : kGreen)) << c.caption;
            EXPECT_EQ(text_colour(label(app, c.caption)), rgb565(&c == &missing ? kGrey : kWhite));
        }
    }
}

APP_TEST(AccessoryScreen, titled_by_the_system_state_with_the_state_of_charge) {
    // Shown from the start, before the MCM has said anything.
    app.frames(2);
    EXPECT_TRUE(label(app, "Starting")) << app.dump();
    EXPECT_TRUE(label(app, "0"));
    const struct {
        uint8_t state;
        const char *title;
    } cases[] = {{4, "Standby"}, {1, "Starting"}, {5, "Fault"}, {4, "Standby"}};
    // Standby stands at both ends of the list, so the title is also seen to come back after a
    // fault.
    for (const auto &c : cases) {
        app.send(vf::state(c.state, 0, 42));
        app.frames(2);
        EXPECT_TRUE(label(app, c.title)) << int(c.state);
        EXPECT_TRUE(label(app, "42"));
        EXPECT_EQ(lv_bar_get_value(bars(app, true).at(0)), 42);
    }
}

APP_TEST(StandbyInfoScreen, shows_lifetime_hours_and_battery_temperature_only) {
    app.send(vf::state(4, 0, 80));
    // One second short of two hours: 7199 s must read 1, not 2.
    app.send(vf::lifetime(7199));
    app.send(vf::battery_temperature(-5.5f));
    app.frames(2);
    app.tap(5);
    EXPECT_TRUE(label(app, "Lifetime Usage")) << app.dump();
    EXPECT_TRUE(label(app, "Hours"));
    EXPECT_TRUE(label(app, "1")) << "whole hours";
    EXPECT_TRUE(label(app, "Battery Temp."));
    EXPECT_TRUE(label(app, "°C"));
    EXPECT_TRUE(label(app, "5")) << "truncated, then made positive";
    // The two lower places stay blank.
    size_t texts = 0;
    for (const auto &node : app.find_all("label"))
        texts += !node.text.empty();
    // Title, two captions, two values, two units.
    EXPECT_EQ(texts, 7u) << app.dump();
}

APP_TEST(PowertrainInfoScreen, shows_motor_speed_temperatures_and_current) {
    app.send(vf::state(2, 0, 80));
    // Speed is expected rounded to a whole number (1234.6 to 1235) and motor temperature to one
    // decimal (41.26 to 41.3), while -12999 mA is cut to 12 A and loses its sign.
    app.send(vf::esc_speed(1234.6f));
    app.send(vf::esc_temperatures(41.26f, 30.0f));
    app.send(vf::battery_temperature(-5.5f));
    app.send(vf::battery_measurements(48.0f, -12999));
    app.frames(2);
    app.tap(5);
    for (const char *text : {"Powertrain", "Motor Speed", "RPM", "1235", "Battery Temp.", "5", "DC Current", "A",
                             "12", "Motor Temp.", "41.3"})
        EXPECT_TRUE(label(app, text)) << text << "\n" << app.dump();
    // A charging current reads the same way, without a sign; a motor
    // turning back a little reads 0, not -0.
    app.send(vf::battery_measurements(48.0f, 2500));
    // Rounded to a whole number this is negative zero, which printf would write as -0.
    app.send(vf::esc_speed(-0.3f));
    app.frames(1);
    EXPECT_TRUE(label(app, "2"));
    EXPECT_TRUE(label(app, "0")) << app.dump();
    EXPECT_FALSE(label(app, "-0"));
}

APP_TEST(ShutdownScreen, says_powering_down_with_no_title_and_no_keys) {
    app.frames(2);
    app.send(vf::state(0, 0, 80));
    app.frames(4);
    EXPECT_TRUE(label(app, "Powering Down...")) << app.dump();
    // Nothing but the message has a text: no title, no counts.
    for (const auto &node : app.find_all("label"))
        EXPECT_TRUE(node.text.empty() || node.text == "Powering Down...") << node.text;
    // The keys must have no effect here, so the message has to be there after all three taps.
    app.tap(3);
    app.tap(5);
    app.tap(2);
    EXPECT_TRUE(label(app, "Powering Down..."));
}
