// The throttle calibration wizard for both throttles: the pages in order,
// every frame it sends, the end page's live reading, and restart from every
// page. On the selection page key 3 chooses and keys 2 and 4 move between the
// options; on the other pages the keys press the footer: 1 return, 2 left,
// 3 OK, 4 right, 5 restart.

#include "AdminActions.h"
#include "CANCommunicator.h"
#include "app_harness.h"
#include "screen_lookup.h"
#include "ui/framework/display_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using screen_lookup::sent_bytes;
using screen_lookup::show;
using vexor_test::AppHarness;

namespace {

// The throttle stores among the display's requests (index 0x0701), as text.
std::vector<std::string> stores(const AppHarness &app) {
    std::vector<std::string> out;
    for (const std::string &bytes : sent_bytes(app, CAN_ID_DISPLAY_REQUEST))
        if (bytes.rfind("01 07 ", 0) == 0)
            out.push_back(bytes);
    return out;
}

bool shows_title(const AppHarness &app, const char *title) {
    return app.find("label", std::string(title)).has_value();
}

void open_wizard(AppHarness &app) {
    show(app, Screen_Manager::SCREEN_THROTTLE_CALIBRATION);
    app.frames(4); // the MCM's answers to the first readings arrive
}

} // namespace

APP_TEST(ThrottleWizard, console_calibration_sends_type_and_four_setpoints) {
    app.boat().throttle_type = 0;
    app.boat().throttle_raw = 2048;
    open_wizard(app);
    EXPECT_TRUE(shows_title(app, "Select Throttle Type"));
    EXPECT_TRUE(app.find("label", "Console"));
    app.clear_sent();

    struct Step {
        const char *title;
        const char *letter;
        std::vector<std::string> stored;
    } steps[] = {
        {"Select Full Reverse", "R", {"01 07 00 00"}},
        {"Select Bucket Detent", "B", {"01 07 01 9C 07"}},  // 2048 - 100
        {"Select Neutral Detent", "N", {"01 07 02 64 08"}}, // 2048 + 100
        {"Select Full Forward", "F", {"01 07 03 9C 07"}},
        {"Check Calibration", nullptr, {"01 07 04 64 08"}},
    };
    for (const Step &step : steps) {
        app.tap(3);
        SCOPED_TRACE(step.title);
        EXPECT_TRUE(shows_title(app, step.title));
        if (step.letter) {
            EXPECT_TRUE(app.find("label", std::string(step.letter)));
            EXPECT_TRUE(app.find("label", "and press 'OK' button"));
        }
        EXPECT_EQ(stores(app), step.stored);
        app.clear_sent();
    }
    EXPECT_EQ(app.boat().setpoints[0], 1948);
    EXPECT_EQ(app.boat().setpoints[3], 2148);
}

APP_TEST(ThrottleWizard, tiller_calibration_sends_type_and_two_setpoints) {
    app.boat().throttle_type = 1;
    app.boat().throttle_raw = 3000;
    open_wizard(app);
    app.tap(4);
    EXPECT_TRUE(app.find("label", "Tiller"));
    app.clear_sent();
    app.tap(3);
    EXPECT_TRUE(shows_title(app, "Release Throttle"));
    EXPECT_TRUE(app.find("label", "then press 'OK' button"));
    EXPECT_EQ(stores(app), (std::vector<std::string>{"01 07 00 01"}));
    app.clear_sent();
    app.tap(3);
    EXPECT_TRUE(shows_title(app, "Hold Full Throttle"));
    EXPECT_EQ(stores(app), (std::vector<std::string>{"01 07 03 54 0B"})); // 3000 - 100
    app.clear_sent();
    app.tap(3);
    EXPECT_TRUE(shows_title(app, "Check Calibration"));
    EXPECT_EQ(stores(app), (std::vector<std::string>{"01 07 04 1C 0C"})); // 3000 + 100
}

// While the wizard is shown every pass asks for the raw and the calculated
// reading.
APP_TEST(ThrottleWizard, every_pass_asks_for_both_readings) {
    open_wizard(app);
    app.clear_sent();
    app.frames(5);
    EXPECT_EQ(screen_lookup::count_sent(app, CAN_ID_DISPLAY_REQUEST, {0x01, 0x62, 0x00, 0x00}), 5u);
    EXPECT_EQ(screen_lookup::count_sent(app, CAN_ID_DISPLAY_REQUEST, {0x01, 0x62, 0x01, 0x00}), 5u);
}

// The OK that loads the end page does not also leave it; the next one does.
APP_TEST(ThrottleWizard, the_end_page_shows_the_calibrated_throttle_live) {
    app.boat().throttle_type = 1;
    open_wizard(app);
    app.tap(4);
    app.tap(3);
    app.tap(3);
    app.boat().throttle_demand = -45; // the lever in reverse
    app.tap(3);
    ASSERT_TRUE(shows_title(app, "Check Calibration"));
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_THROTTLE_CALIBRATION);
    app.frames(4);
    EXPECT_TRUE(app.find("label", "Reverse -45%"));
    auto bar = app.find("bar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(lv_bar_get_value(bar->obj), 45);
    EXPECT_TRUE(app.shows_text("Press 'OK' button to finish."));
    app.tap(3);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_SERVICE);
}

// Left and right step through the pages without saving; they follow the
// type the MCM reports, not the option chosen, so with the MCM still on a
// tiller the console's first pages do not move until it reports the console.
APP_TEST(ThrottleWizard, left_and_right_follow_the_reported_type) {
    app.mcm().mcm_silent = true;
    {
        CANCommsGuard guard;
        app.vehicle().throttle->throttle_type = 1;
        app.vehicle().throttle->raw_value = 2048;
    }
    open_wizard(app);
    app.tap(3); // console
    ASSERT_TRUE(shows_title(app, "Select Full Reverse"));
    app.tap(4);
    app.tap(2);
    EXPECT_TRUE(shows_title(app, "Select Full Reverse"));
    app.clear_sent();
    app.tap(3); // OK still confirms
    EXPECT_TRUE(shows_title(app, "Select Bucket Detent"));
    EXPECT_EQ(stores(app), (std::vector<std::string>{"01 07 01 9C 07"}));
    app.tap(4);
    EXPECT_TRUE(shows_title(app, "Select Bucket Detent"));

    {
        CANCommsGuard guard;
        app.vehicle().throttle->throttle_type = 0;
    }
    app.frames(1);
    app.clear_sent();
    const char *forward[] = {"Select Neutral Detent", "Select Full Forward", "Check Calibration"};
    for (const char *title : forward) {
        app.tap(4);
        EXPECT_TRUE(shows_title(app, title)) << title;
    }
    app.tap(2); // from the end page back to the forward page
    EXPECT_TRUE(shows_title(app, "Select Full Forward"));
    const char *back[] = {"Select Neutral Detent", "Select Bucket Detent", "Select Full Reverse",
                          "Select Throttle Type"};
    for (const char *title : back) {
        app.tap(2);
        EXPECT_TRUE(shows_title(app, title)) << title;
    }
    EXPECT_TRUE(stores(app).empty());
    app.tap(3);
    for (int i = 0; i < 4; i++)
        app.tap(4); // to the end page
    ASSERT_TRUE(shows_title(app, "Check Calibration"));
    app.tap(4); // right on the end page leaves
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_SERVICE);
}

// A reading below the offset wraps round in the 16-bit setpoint.
APP_TEST(ThrottleWizard, a_low_reading_wraps_round) {
    app.boat().throttle_type = 0;
    app.boat().throttle_raw = 50;
    open_wizard(app);
    app.tap(3);
    app.clear_sent();
    app.tap(3);
    EXPECT_EQ(stores(app), (std::vector<std::string>{"01 07 01 CE FF"}));
}

// Key 5 restarts from any page: the selection page, console focused.
TEST(ThrottleWizard, restart_returns_to_the_selection_from_every_page) {
    struct Case {
        const char *page;
        bool tiller;
        unsigned oks;
    } cases[] = {
        {"Select Throttle Type", false, 0}, {"Select Full Reverse", false, 1},
        {"Select Bucket Detent", false, 2}, {"Select Neutral Detent", false, 3},
        {"Select Full Forward", false, 4},  {"Check Calibration", false, 5},
        {"Release Throttle", true, 1},      {"Hold Full Throttle", true, 2},
        {"Check Calibration", true, 3},
    };
    for (const Case &c : cases) {
        vexor_test::run_app(
            [&c](AppHarness &app) {
                app.boat().throttle_type = c.tiller ? 1 : 0;
                open_wizard(app);
                if (c.tiller)
                    app.tap(4);
                for (unsigned i = 0; i < c.oks; i++)
                    app.tap(3);
                ASSERT_TRUE(shows_title(app, c.page));
                app.tap(5);
                EXPECT_TRUE(shows_title(app, "Select Throttle Type"));
                EXPECT_TRUE(app.find("label", "Console"));
                EXPECT_EQ(InputManager::get_keypad_state(), KEYPAD_STATE_ALTERNATIVE);
                EXPECT_FALSE(app.find("bar"));
                EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_THROTTLE_CALIBRATION);
            },
            {}, std::string(c.page) + (c.tiller ? " (tiller)" : " (console)"));
    }
}

// Key 1 leaves from any page, to the service menu.
APP_TEST(ThrottleWizard, return_leaves_for_the_service_menu) {
    open_wizard(app);
    app.tap(1);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_SERVICE);
    EXPECT_EQ(InputManager::get_keypad_state(), KEYPAD_STATE_ENABLED);
    open_wizard(app);
    app.tap(3);
    app.tap(1);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_SERVICE);
}

// The diagnostic page shows the raw reading and keeps asking for it.
APP_TEST(ThrottleWizard, the_diagnostic_page_shows_the_raw_reading) {
    app.boat().throttle_raw = 2048;
    show(app, Screen_Manager::SCREEN_THROTTLE_DIAGNOSTIC);
    app.frames(4);
    EXPECT_TRUE(app.find("label", "Throttle Diagnostic"));
    EXPECT_TRUE(app.find("label", "Current value: 2048.00\n"));
    app.clear_sent();
    app.frames(3);
    EXPECT_EQ(screen_lookup::count_sent(app, CAN_ID_DISPLAY_REQUEST, {0x01, 0x62, 0x00, 0x00}), 3u);
}
