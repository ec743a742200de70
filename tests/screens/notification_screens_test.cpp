// The active-notification and fault-history screens: one line per code, in
// the sets' own order, with the catalogue's texts and fallbacks.

#include "AdminActions.h"
#include "app_harness.h"
#include "notifications/HistoryMapping.h"
#include "notifications/NotificationMapping.h"
#include "screen_lookup.h"
#include "ui/screens/notification_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using screen_lookup::count_sent;
using screen_lookup::show;
using vexor_test::AppHarness;

namespace {

// The lines of a text, sorted (the sets' order is their own).
std::vector<std::string> sorted_lines(const std::string &text) {
    // getline() drops the newline and gives no empty line after the last one, so "a\nb\n" becomes
    // two entries. Blanks at the end of a line are kept, and an empty text gives an empty vector.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The text of the one text screen's label.
std::string shown_text(const AppHarness &app) {
    // The label is found by its place between header and footer and by a newline in its text. Each
    // listed code ends with a newline, so even a single code qualifies, while one-line labels are
    // passed over. An empty result means that no such label was found.
    for (const UiDumpNode &node : app.find_all("label"))
        if (node.y >= 36 && node.y < 200 && node.x >= 0 && node.text.find('\n') != std::string::npos)
            return node.text;
    return "";
}

} // namespace

APP_TEST(NotificationScreens, active_codes_one_line_each_with_type_and_text) {
    app.error(0x100);
    app.warning(0x201);
    app.frames(2);
    show(app, Screen_Manager::SCREEN_NOTIFICATIONS);
    EXPECT_TRUE(app.find("label", "Errors"));
    EXPECT_EQ(sorted_lines(shown_text(app)),
              (std::vector<std::string>{"E100 ESC Software Phase Overcurrent", "W201 Motor High Temp"}));
}

// Runs without the app: the codes go straight into the two sets and the text functions are called
// directly. Each case has at most one code, so the sets' order cannot matter and the whole text is
// compared, final newline included.
TEST(NotificationScreens, lines_of_the_two_lists) {
    struct Case {
        const char *name;
        std::vector<uint32_t> codes;
        const char *active;
        const char *history;
    } cases[] = {
        {"an error", {0x10A}, "E10A ESC Phase C Overcurrent\n", "Error 0x10A ESC Phase C Overcurrent\n"},
        {"a warning", {0x21A}, "W21A No Kill Cord\n", "Warning 0x21A No Kill Cord\n"},
        {"the low-battery code is listed",
         {0x218},
         "W218 Low battery - protected mode will engage soon\n",
         "Warning 0x218 Low battery - protected mode will engage soon\n"},
        {"a catalogue text ending in a blank",
         {0x20A},
         "W20A Protected Mode: Over Current \n",
         "Warning 0x20A Protected Mode: Over Current \n"},
        {"a code outside the catalogue", {0x133}, "E133 Unknown code\n", "Error 0x133 Unknown kCode\n"},
        {"nothing", {}, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Both locks are held while the sets are refilled and end with this block, before the
            // text functions are called.
            auto active = NotificationMapping::lock();
            auto history = HistoryMapping::lock();
            // The sets are static and outlive a case, so the codes of the case before must go
            // first.
            NotificationMapping::notificationCodes.clear();
            HistoryMapping::HistoryCodes.clear();
            for (uint32_t code : c.codes) {
                NotificationMapping::notificationCodes.insert(NotificationCode(code));
                HistoryMapping::HistoryCodes.insert(NotificationCode(code));
            }
        }
        EXPECT_EQ(notification_screens::active_notifications_text(), c.active);
        EXPECT_EQ(notification_screens::fault_history_text(), c.history);
    }
    // Leaves both sets empty for whichever test runs next in this process.
    auto active = NotificationMapping::lock();
    auto history = HistoryMapping::lock();
    NotificationMapping::notificationCodes.clear();
    HistoryMapping::HistoryCodes.clear();
}

// Before the first bitmap the screen shows nothing, even when shown.
APP_TEST(NotificationScreens, empty_until_the_first_bitmap_arrives) {
    show(app, Screen_Manager::SCREEN_NOTIFICATIONS);
    EXPECT_EQ(shown_text(app), "");
    // The screen is already open and is not shown again, so the new line has to come from its
    // regular update.
    app.warning(0x218);
    app.frames(2);
    EXPECT_EQ(shown_text(app), "W218 Low battery - protected mode will engage soon\n");
}

// The low-battery code alone counts as nothing: the footer shows no
// notifications key and the key opens nothing.
APP_TEST(NotificationScreens, the_low_battery_code_alone_opens_nothing) {
    app.warning(0x218);
    app.run_ms(5500); // the low-battery banner over the footer has closed itself
    // Looks for a 25 by 25 image at y 200 or below, the footer's area. The object tree is read
    // afresh at each call, so the same check serves before and after the second warning.
    auto footer_icon_25 = [&] {
        for (const UiDumpNode &node : app.find_all("img"))
            if (node.y >= 200 && node.w == 25 && node.h == 25)
                return true;
        return false;
    };
    EXPECT_FALSE(footer_icon_25());
    app.tap(2);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ACCESSORY);
    // A second code brings the key back, and the list then holds both codes: the low-battery one
    // is left out only when deciding whether there is anything to open.
    app.warning(0x21A);
    app.frames(2);
    EXPECT_TRUE(footer_icon_25());
    app.tap(2);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_NOTIFICATIONS);
    EXPECT_EQ(sorted_lines(shown_text(app)),
              (std::vector<std::string>{"W218 Low battery - protected mode will engage soon",
                                        "W21A No Kill Cord"}));
}

APP_TEST(NotificationScreens, the_fault_history_lists_what_the_mcm_reports) {
    // The histories are set in the simulated boat before they are sent, and the frames let the
    // display take them in before the screen opens.
    app.boat().error_history = {0x10A};
    app.boat().warning_history = {0x201};
    app.mcm().send_history(true);
    app.mcm().send_history(false);
    app.frames(2);
    show(app, Screen_Manager::SCREEN_FAULT_HISTORY);
    EXPECT_TRUE(app.find("label", "Fault History"));
    EXPECT_EQ(sorted_lines(shown_text(app)), (std::vector<std::string>{"Error 0x10A ESC Phase C Overcurrent",
                                                                       "Warning 0x201 Motor High Temp"}));
}

// Every time a text screen is shown it asks once for the versions and the
// log number.
APP_TEST(NotificationScreens, each_visit_asks_for_versions_and_log_number) {
    app.mcm().mcm_silent = true;
    app.frames(2); // past the first requests of the start
    for (Screen_Manager::Screen_Type screen :
         {Screen_Manager::SCREEN_FAULT_HISTORY, Screen_Manager::SCREEN_NOTIFICATIONS,
          Screen_Manager::SCREEN_THROTTLE_DIAGNOSTIC}) {
        // Cleared before each visit, so the counts below cover this visit alone: a request left
        // out gives 0 and a repeated one 2, and both fail.
        app.clear_sent();
        show(app, screen);
        EXPECT_EQ(count_sent(app, CAN_ID_DISPLAY_REQUEST, {MCM_REQ_MCM_VERSIONS}), 1u) << screen;
        EXPECT_EQ(count_sent(app, CAN_ID_DISPLAY_REQUEST, {MCM_REQ_LOG_VERSION}), 1u) << screen;
    }
}
