// A walk through every menu and page with the five keys, as an operator
// would make it, in standby, while driving and while charging. Each step
// names the key and what the screen then shows, read from the object tree
// (the dump of vexor-ui-dump): the header's title and one text of the page.

#include "app_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vexor_test::AppHarness;

namespace {

// The header's title: the label at the header's title place.
std::string title_of(const AppHarness &app) {
    for (const UiDumpNode &node : app.find_all("label"))
        if (node.layer == "screen" && node.x == 0 && node.y == 8 && node.h == 36)
            return node.text;
    return "";
}

struct Step {
    const char *keys; // taps, left to right: "221" is key 2, key 2, key 1; "H" holds key 5 for 3.2 s
    const char *title;
    const char *shows; // a text the page shows (part of a label's text)
};

void walk(AppHarness &app, const std::vector<Step> &steps) {
    for (const Step &step : steps) {
        for (const char *k = step.keys; *k; k++) {
            if (*k == 'H')
                app.hold(5, 3200);
            else
                app.tap(static_cast<unsigned>(*k - '0'));
        }
        app.frames(2);
        SCOPED_TRACE(std::string("keys ") + step.keys + " to " + step.title);
        EXPECT_EQ(title_of(app), step.title);
        EXPECT_TRUE(app.shows_text(step.shows)) << app.dump();
    }
}

// The menus and pages behind the settings screen, from the home screen and
// back to it; home and info are the home screen's and information page's
// title and a text of each.
std::vector<Step> tree_from_home(const char *home, const char *home_text, const char *info,
                                 const char *info_text) {
    return {
        {"5", info, info_text},
        {"5", "Service", "Fault Logs"},
        {"1", "About", "Drive Config Diff"},
        {"5", "Service", "Options"},
        {"21", "Battery", "Temperature"}, // "Status": the diagnostic pages
        {"5", "Drive", "Phase A Current"},
        {"5", "Information", "Drive Bad Config #"},
        {"5", "Throttle Diagnostic", "Current value: "},
        {"5", "Battery", "SOC"},
        {"3", home, home_text},
    };
}

// The second half: fault logs, update, options, the unlock and the service
// menu, from the home screen and back (two tests, so that each stays short
// under the sanitizers).
std::vector<Step> menus_from_home(const char *home, const char *home_text) {
    return {
        {"55221", "Fault Logs", "Export to USB"},
        {"1", "Fault History", ""},
        {"3", home, home_text},
        {"55221", "Fault Logs", "View History"},
        {"5", "Service", "About"},
        {"2221", "Update", "Configuration"},
        {"5", "Service", "Update"},
        {"22221", "Options", "Turn Night Mode On"},
        {"5", "Service", "Status"},
        {"H", "Service", "Diagnostics"}, // the hold unlocks the last entry
        {"222221", "Service", "Calibrate Throttle"},
        {"1", "Select Throttle Type", "Console"},
        {"1", "Service", "Drive Health"}, // return, to the service menu
        {"21", "Drive Health", ""},
        {"5", "Service", "Calibrate Throttle"},
        {"5", "Service", "Diagnostics"},
        {"5", home, home_text},
    };
}

} // namespace

APP_TEST(MenuWalk, standby_pages) {
    app.mcm_start();
    app.frames(10);
    walk(app, {{"", "Standby", "Emergency Tether"}});
    walk(app, tree_from_home("Standby", "Emergency Tether", "Standby", "Lifetime Usage"));
    app.warning(0x21A);
    walk(app, {{"2", "Errors", "W21A No Kill Cord"}, {"3", "Standby", "Emergency Tether"}});
}

APP_TEST(MenuWalk, standby_menus) {
    app.mcm_start();
    app.frames(10);
    walk(app, menus_from_home("Standby", "Emergency Tether"));
}

APP_TEST(MenuWalk, driving_pages) {
    app.mcm_start();
    app.state(2);
    app.frames(10);
    walk(app, {{"", "Drive", "Battery"}});
    walk(app, tree_from_home("Drive", "Battery", "Powertrain", "Motor Speed"));
    app.warning(0x21A);
    walk(app, {{"2", "Errors", "W21A No Kill Cord"}, {"3", "Drive", "Battery"}});
}

APP_TEST(MenuWalk, driving_menus) {
    app.mcm_start();
    app.state(2);
    app.frames(10);
    walk(app, menus_from_home("Drive", "Battery"));
}

// The charging footer has the notifications key only: the other keys leave
// the screen where it is, and home comes back to it.
APP_TEST(MenuWalk, charging) {
    app.mcm_start();
    app.frames(10);
    walk(app, {{"55", "Service", "About"}});
    app.state(3);
    app.frames(10);
    walk(app, {{"", "Charging", "Time until full"}, {"1345", "Charging", "Time until full"}});
    app.warning(0x21A);
    walk(app, {{"2", "Errors", "W21A No Kill Cord"}, {"3", "Charging", "Stage"}});
}
