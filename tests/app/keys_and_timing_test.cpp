// The footer's keys held and tapped on the running display, with their
// timing in boat time: brightness, reverse, the list's diagnostics hold; and
// the orchestration's timed behaviour: the low-battery banner, night mode
// and its one-minute default, the night-mode dialog's keys.

#include "app_harness.h"

#include "AdminActions.h"
#include "SystemControl.h"
#include "lcd_backlight.h"
#include "legacy/settings.h"
#include "ui/framework/display_driver.h"
#include "ui/framework/state_machine.h"

using namespace vexor_test;

namespace {

using S = Screen_Manager::Screen_Type;

// Key numbers are what the harness's tap, press and hold take, and a number's meaning depends on
// what is on the display: in the night-mode dialog below, key 4 answers "No" instead of stepping
// the brightness.
constexpr unsigned kReverseKey = 1;
constexpr unsigned kBrightnessKey = 4;
constexpr unsigned kNextKey = 5;

// The state is set before the MCM starts, so that its first report already carries it. The second
// that follows gives the report time to reach the display, and the tests rely on the home screen
// and day mode being in place afterwards.
void boat_in_state(AppHarness &app, uint8_t state) {
    app.boat().state = state;
    app.mcm_start();
    app.run_ms(1000);
}

// Counts the one-byte frames on 0x5E4 whose byte is the code, over all that was sent so far in the
// run. The counts therefore only grow, and a test compares them with what earlier key presses
// already added.
size_t requests(const AppHarness &app, uint8_t code) {
    size_t n = 0;
    for (const CAN_MSG_T &f : app.sent(0x5E4))
        n += f.length == 1 && f.data[0] == code;
    return n;
}

// Matches the text up to the number, so it finds the banner at whatever charge it reports.
bool banner_shown(const AppHarness &app) {
    return app.shows_text("Note: Battery is at ");
}

} // namespace

TEST(FooterKeys, the_brightness_key_steps_on_a_short_press_and_toggles_full_brightness_when_held) {
    // Every row starts one step down, at 5120. A short press steps on to 1280, while a hold that
    // reaches the first repeat jumps to 10000. The 450 ms row lies between the long press at 0.4 s
    // and its first repeat, and still counts as a short press.
    struct Row {
        const char *name;
        uint64_t hold_ms;
        bool max_mode;
        int level;
    } rows[] = {
        {"tap", 100, false, 1280},
        {"released before the long press repeats", 450, false, 1280},
        {"held past the first repeat", 700, true, 10000},
        {"held long: one toggle", 3000, true, 10000},
    };
    // Each row gets a run of its own, because the level and the full-brightness mode would
    // otherwise carry over into the next row's expectations.
    for (const Row &row : rows)
        run_app(
            [&](AppHarness &app) {
                boat_in_state(app, 4);
                ASSERT_EQ(lcd_get_current_backlight_level(), 10000) << "day mode from the state frame";
                app.tap(kBrightnessKey); // one level down, where full brightness is a mode of its own
                ASSERT_EQ(lcd_get_current_backlight_level(), 5120);
                app.hold(kBrightnessKey, row.hold_ms);
                EXPECT_EQ(System::is_max_brightness_mode(), row.max_mode);
                EXPECT_EQ(lcd_get_current_backlight_level(), row.level);
                // Leaving full brightness uses up the press: the level returns to the 5120 that
                // was in force before the hold and does not step down to 1280.
                if (row.max_mode) {
                    app.tap(kBrightnessKey); // a short press leaves full brightness
                    EXPECT_FALSE(System::is_max_brightness_mode());
                    EXPECT_EQ(lcd_get_current_backlight_level(), 5120);
                }
            },
            {}, row.name);
}

APP_TEST(FooterKeys, the_reverse_key_asks_on_while_held_and_off_at_every_release) {
    boat_in_state(app, 2);
    ASSERT_EQ(app.active_screen(), S::SCREEN_DRIVE);
    // A tap is too short to ask for reverse, yet its release still sends the off request. This one
    // stays in the count, so the hold below starts from one off request, not from none.
    app.tap(kReverseKey);
    EXPECT_EQ(requests(app, MCM_REQ_REVERSE_FLOW_ON), 0u);
    EXPECT_EQ(requests(app, MCM_REQ_REVERSE_FLOW_OFF), 1u);

    app.press(kReverseKey);
    app.run_ms(300);
    EXPECT_EQ(requests(app, MCM_REQ_REVERSE_FLOW_ON), 0u) << "not yet a long press";
    // 300 ms and 200 ms make 500 ms, just past the long press at 0.4 s.
    app.run_ms(200);
    EXPECT_EQ(requests(app, MCM_REQ_REVERSE_FLOW_ON), 1u);
    // Another second of repeats must add neither a second on request nor an early off; the single
    // off request is still the tap's.
    app.run_ms(1000);
    EXPECT_EQ(requests(app, MCM_REQ_REVERSE_FLOW_OFF), 1u);
    app.release(kReverseKey);
    app.run_ms(100);
    EXPECT_EQ(requests(app, MCM_REQ_REVERSE_FLOW_ON), 1u);
    // One off request from the tap and one from the end of the hold.
    EXPECT_EQ(requests(app, MCM_REQ_REVERSE_FLOW_OFF), 2u);
    EXPECT_TRUE(app.boat().reverse_flow == false) << "the MCM took both";
}

APP_TEST(FooterKeys, holding_next_in_a_list_for_three_seconds_enables_diagnostics_without_navigating) {
    boat_in_state(app, 4);
    app.show(S::SCREEN_SETTINGS);
    app.hold(kNextKey, 2700); // long press at 0.4 s, 2.3 s of repeats: too short
    EXPECT_FALSE(State_Machine::show_diagnostic());
    EXPECT_EQ(app.active_screen(), S::SCREEN_ACCESSORY) << "a hold that enables nothing is a click";

    // The short hold above ended in a navigation, so the settings screen has to be shown again
    // before the longer one.
    app.show(S::SCREEN_SETTINGS);
    // With the long press at 0.4 s this leaves 2.7 s of repeats, against 2.3 s in the hold that
    // was too short.
    app.hold(kNextKey, 3100);
    EXPECT_TRUE(State_Machine::show_diagnostic());
    EXPECT_EQ(app.active_screen(), S::SCREEN_SETTINGS) << "the release that ends the hold does not navigate";
    // Once enabled, a hold is a click on release.
    app.hold(kNextKey, 3100);
    EXPECT_EQ(app.active_screen(), S::SCREEN_ACCESSORY);
}

APP_TEST(LowBatteryBanner, shows_on_the_active_screen_for_five_seconds_once_per_run) {
    boat_in_state(app, 2);
    app.soc(130); // read at most 100
    app.soc(10);
    // The warning's bitmap reaches the display with the state frame: the
    // banner is built in the first pass that sees the code.
    int frames_to_show = 0;
    // Steps a single frame at a time so that the time taken below is that of the first frame with
    // the banner. The limit of 80 frames turns a banner that never comes into a failed assertion
    // instead of an endless loop.
    while (!banner_shown(app) && frames_to_show < 80) {
        app.frames(1);
        ++frames_to_show;
    }
    ASSERT_TRUE(banner_shown(app));
    const uint64_t shown_at = app.now_ms();
    auto banner = app.find("label", "Note: Battery is at 10%");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->layer, "screen");
    EXPECT_GE(banner->y, 200) << "over the footer";

    // The 6000 ms limit ends the loop if the banner never closes; the upper bound below then
    // fails.
    while (banner_shown(app) && app.now_ms() - shown_at < 6000)
        app.frames(1);
    uint64_t lasted = app.now_ms() - shown_at;
    EXPECT_GE(lasted, 5000u);
    EXPECT_LE(lasted, 5250u); // closes at 5.2 s, gone in the next frame

    // The charge recovers and falls again, which would be a second occasion for the warning. The
    // check comes 3 s after the fall, while a second banner with its five seconds would still be
    // up.
    app.soc(60);
    app.run_ms(2000);
    app.soc(10);
    app.run_ms(3000);
    EXPECT_FALSE(banner_shown(app)) << "never twice in one run";
}

APP_TEST(LowBatteryBanner, the_fifth_key_dismisses_it_at_once) {
    boat_in_state(app, 4);
    app.soc(10);
    // Long enough for the banner to appear and well short of the five seconds after which it would
    // close by itself, so its disappearance below is the key's doing.
    app.run_ms(1500);
    ASSERT_TRUE(banner_shown(app));
    app.tap(kNextKey);
    EXPECT_FALSE(banner_shown(app));
    // In standby the footer's next key would have led from here to the standby info screen.
    EXPECT_EQ(app.active_screen(), S::SCREEN_ACCESSORY) << "the key went to the banner, not the footer";
}

APP_TEST(NightMode, a_silent_mcm_leaves_day_mode_set_after_one_minute_once) {
    // The MCM is never started here, so no state frame arrives. The two runs end at 59 s and 61 s,
    // on either side of the minute, and the mode goes from 0, not yet known, to 1, day.
    app.run_ms(59000);
    EXPECT_EQ(app.vehicle().night_mode, 0u);
    app.run_ms(2000);
    EXPECT_EQ(app.vehicle().night_mode, 1u);
    EXPECT_EQ(lcd_get_current_backlight_level(), 10000);
    EXPECT_EQ(SettingsIsBleepEnabled(), 1);
    // Steps the level from 10000 to 5120. If the default were applied again on a later pass, the
    // level would be back at 10000 after the two seconds.
    app.tap(kBrightnessKey);
    app.run_ms(2000);
    EXPECT_EQ(lcd_get_current_backlight_level(), 5120) << "applied once, not again";
}

APP_TEST(NightMode, night_darkens_silences_and_goes_home_and_day_restores) {
    boat_in_state(app, 4);
    ASSERT_EQ(app.vehicle().night_mode, 1u);
    app.show(S::SCREEN_SETTINGS);
    app.night_mode(true);
    app.frames(2);
    EXPECT_EQ(lcd_get_current_backlight_level(), 0);
    EXPECT_EQ(SettingsIsBleepEnabled(), 0);
    EXPECT_EQ(app.active_screen(), S::SCREEN_ACCESSORY);

    // At the darkest level a key only wakes the screen.
    app.tap(kNextKey);
    // The tap raises the level from 0 to 1 and is used up by that; otherwise the screen would now
    // be the standby info.
    EXPECT_EQ(app.active_screen(), S::SCREEN_ACCESSORY);
    EXPECT_EQ(lcd_get_current_backlight_level(), 1);

    // Leaves the home screen first, since a day mode that navigated home could not be told from
    // one that stays.
    app.show(S::SCREEN_SETTINGS);
    app.night_mode(false);
    app.frames(2);
    EXPECT_EQ(lcd_get_current_backlight_level(), 10000);
    EXPECT_EQ(SettingsIsBleepEnabled(), 1);
    EXPECT_EQ(app.active_screen(), S::SCREEN_SETTINGS) << "day mode does not navigate";
}

APP_TEST(NightMode, the_dialog_takes_only_keys_2_and_4_for_yes_and_no) {
    boat_in_state(app, 4);
    app.show(S::SCREEN_OPTIONS_MENU);
    app.tap(1); // the night-mode item
    ASSERT_TRUE(app.find("label", "Enable Night Mode?"));
    EXPECT_TRUE(InputManager::locked());
    // The dialog must keep every key from the screen underneath. Key 1 would open the dialog from
    // the options menu and key 5 would leave for the settings.
    for (unsigned key : {1u, 3u, 5u}) {
        app.tap(key);
        EXPECT_TRUE(app.find("label", "Enable Night Mode?")) << "key " << key << " does nothing";
    }
    app.tap(4); // "No"
    EXPECT_FALSE(app.find("label", "Enable Night Mode?"));
    EXPECT_FALSE(InputManager::locked());
    // "No" closes the dialog without a word to the MCM, so the single toggle request counted
    // further down can only come from "Yes".
    EXPECT_EQ(requests(app, MCM_REQ_NIGHT_MODE_TOGGLE), 0u);

    app.tap(1);
    ASSERT_TRUE(app.find("label", "Enable Night Mode?"));
    app.tap(2); // "Yes"
    EXPECT_FALSE(app.find("label", "Enable Night Mode?"));
    EXPECT_EQ(requests(app, MCM_REQ_NIGHT_MODE_TOGGLE), 1u);
    // The request has to reach the simulated MCM and its new mode has to come back. The boat's
    // flag shows the first half, the vehicle's value 2, night, and the dark backlight show the
    // second.
    app.frames(4);
    EXPECT_TRUE(app.boat().night_mode) << "the MCM switched";
    EXPECT_EQ(app.vehicle().night_mode, 2u);
    EXPECT_EQ(lcd_get_current_backlight_level(), 0);
}
