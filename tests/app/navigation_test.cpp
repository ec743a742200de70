// Navigation of the whole display with the panel's keys: the next key from
// every screen in each system state, the home key, and the notifications
// key, with the MCM reporting the state on the bus.

#include "app_harness.h"

#include "notifications/NotificationMapping.h"
#include "ui/framework/state_machine.h"

using namespace vexor_test;

namespace {

using S = Screen_Manager::Screen_Type;

constexpr unsigned kNextKey = 5;
constexpr unsigned kHomeKey = 3;
constexpr unsigned kNotificationsKey = 2;
constexpr unsigned kReturnKey = 1; // the wizard's

// A screen and where its next key leads in standby (4), drive (2) and
// charging (3).
struct NextRow {
    // Labels the row in failure messages.
    const char *name;
    S from;
    unsigned key;
    // The expected screen for each system state. They are separate members so that a StateCase can
    // pick its column with a pointer to member.
    S standby, drive, charging;
};

// Only the settings row differs between the states, because its next key leads to the home screen
// of the state. The other rows repeat one screen three times. A new screen needs a row here to be
// covered by the test below.
const NextRow kNext[] = {
    {"accessory", S::SCREEN_ACCESSORY, kNextKey, S::SCREEN_STANDBY_INFO, S::SCREEN_STANDBY_INFO,
     S::SCREEN_STANDBY_INFO},
    {"drive", S::SCREEN_DRIVE, kNextKey, S::SCREEN_POWERTRAIN_INFO, S::SCREEN_POWERTRAIN_INFO,
     S::SCREEN_POWERTRAIN_INFO},
    {"standby info", S::SCREEN_STANDBY_INFO, kNextKey, S::SCREEN_SETTINGS, S::SCREEN_SETTINGS,
     S::SCREEN_SETTINGS},
    {"powertrain info", S::SCREEN_POWERTRAIN_INFO, kNextKey, S::SCREEN_SETTINGS, S::SCREEN_SETTINGS,
     S::SCREEN_SETTINGS},
    {"settings", S::SCREEN_SETTINGS, kNextKey, S::SCREEN_ACCESSORY, S::SCREEN_DRIVE, S::SCREEN_CHARGING},
    {"about", S::SCREEN_ABOUT, kNextKey, S::SCREEN_SETTINGS, S::SCREEN_SETTINGS, S::SCREEN_SETTINGS},
    {"logs", S::SCREEN_LOGS, kNextKey, S::SCREEN_SETTINGS, S::SCREEN_SETTINGS, S::SCREEN_SETTINGS},
    {"update menu", S::SCREEN_UPDATE_MENU, kNextKey, S::SCREEN_SETTINGS, S::SCREEN_SETTINGS,
     S::SCREEN_SETTINGS},
    {"options", S::SCREEN_OPTIONS_MENU, kNextKey, S::SCREEN_SETTINGS, S::SCREEN_SETTINGS, S::SCREEN_SETTINGS},
    {"service", S::SCREEN_SERVICE, kNextKey, S::SCREEN_SETTINGS, S::SCREEN_SETTINGS, S::SCREEN_SETTINGS},
    {"battery diagnostics", S::SCREEN_DIAGNOSTIC_BATTERY, kNextKey, S::SCREEN_DIAGNOSTIC_MOTOR,
     S::SCREEN_DIAGNOSTIC_MOTOR, S::SCREEN_DIAGNOSTIC_MOTOR},
    {"motor diagnostics", S::SCREEN_DIAGNOSTIC_MOTOR, kNextKey, S::SCREEN_INFORMATION, S::SCREEN_INFORMATION,
     S::SCREEN_INFORMATION},
    {"information", S::SCREEN_INFORMATION, kNextKey, S::SCREEN_THROTTLE_DIAGNOSTIC,
     S::SCREEN_THROTTLE_DIAGNOSTIC, S::SCREEN_THROTTLE_DIAGNOSTIC},
    {"throttle diagnostics", S::SCREEN_THROTTLE_DIAGNOSTIC, kNextKey, S::SCREEN_DIAGNOSTIC_BATTERY,
     S::SCREEN_DIAGNOSTIC_BATTERY, S::SCREEN_DIAGNOSTIC_BATTERY},
    {"drive health", S::SCREEN_DRIVE_HEALTH, kNextKey, S::SCREEN_SERVICE, S::SCREEN_SERVICE,
     S::SCREEN_SERVICE},
    {"throttle calibration", S::SCREEN_THROTTLE_CALIBRATION, kReturnKey, S::SCREEN_SERVICE, S::SCREEN_SERVICE,
     S::SCREEN_SERVICE},
    // Without a successor the next key leaves them where they are.
    {"drive efficiency", S::SCREEN_DRIVE_EFFICIENCY, kNextKey, S::SCREEN_DRIVE_EFFICIENCY,
     S::SCREEN_DRIVE_EFFICIENCY, S::SCREEN_DRIVE_EFFICIENCY},
    {"charging", S::SCREEN_CHARGING, kNextKey, S::SCREEN_CHARGING, S::SCREEN_CHARGING, S::SCREEN_CHARGING},
    {"notifications", S::SCREEN_NOTIFICATIONS, kNextKey, S::SCREEN_NOTIFICATIONS, S::SCREEN_NOTIFICATIONS,
     S::SCREEN_NOTIFICATIONS},
    {"fault history", S::SCREEN_FAULT_HISTORY, kNextKey, S::SCREEN_FAULT_HISTORY, S::SCREEN_FAULT_HISTORY,
     S::SCREEN_FAULT_HISTORY},
    {"shutdown", S::SCREEN_SHUTDOWN, kNextKey, S::SCREEN_SHUTDOWN, S::SCREEN_SHUTDOWN, S::SCREEN_SHUTDOWN},
};

struct StateCase {
    const char *name;
    uint8_t state;
    S home;
    // Selects the column of NextRow that holds for this state. With &NextRow::drive, row.*expected
    // on the settings row gives SCREEN_DRIVE; with &NextRow::charging the same row gives
    // SCREEN_CHARGING.
    S NextRow::*expected;
};

const StateCase kStates[] = {
    {"standby", 4, S::SCREEN_ACCESSORY, &NextRow::standby},
    {"drive", 2, S::SCREEN_DRIVE, &NextRow::drive},
    {"charging", 3, S::SCREEN_CHARGING, &NextRow::charging},
};

// Screens whose footer has the home key in the middle slot (the shutdown
// screen has no active keys at all).
bool has_home_key(S s) {
    // The test skips the home key for these three. On the throttle calibration screen and the
    // other two a tap on key 3 has no home screen to be checked against.
    return s != S::SCREEN_CHARGING && s != S::SCREEN_THROTTLE_CALIBRATION && s != S::SCREEN_SHUTDOWN;
}

// The boat in a state, reported by the MCM, and its home screen shown.
void boat_in_state(AppHarness &app, uint8_t state) {
    app.boat().state = state;
    // The plug counts as connected only in state 3, charging, so that the boat's report agrees
    // with itself. Both fields are set before the MCM starts, as its first report uses them.
    app.boat().plug_disconnected = state != 3;
    app.mcm_start();
    app.run_ms(1000);
}

} // namespace

TEST(Navigation, the_next_and_home_keys_from_every_screen_in_each_system_state) {
    for (const StateCase &st : kStates) {
        // One run per state, going through all rows without a restart. A failed ASSERT returns
        // from the lambda alone, so it ends the rows of this state and the loop still goes on to
        // the next one.
        run_app(
            [&](AppHarness &app) {
                boat_in_state(app, st.state);
                EXPECT_EQ(app.active_screen(), st.home) << "home after the state arrived";
                for (const NextRow &row : kNext) {
                    // Jumps straight to the screen, so a row does not depend on where the row
                    // before it ended.
                    app.show(row.from);
                    // Without this check a screen that cannot be shown would make the next-key
                    // result below meaningless, since the tap would act on the screen still
                    // active.
                    ASSERT_EQ(app.active_screen(), row.from) << row.name << " is registered";
                    app.tap(row.key);
                    EXPECT_EQ(app.active_screen(), row.*st.expected) << "next from " << row.name;
                    if (!has_home_key(row.from))
                        continue;
                    // The next key has usually left the screen by now, so it is shown again before
                    // the home key is tried.
                    app.show(row.from);
                    app.tap(kHomeKey);
                    // Home follows the system state and not the screen: from the drive screen in
                    // standby it is the accessory screen.
                    EXPECT_EQ(app.active_screen(), st.home) << "home from " << row.name;
                }
            },
            {}, st.name);
    }
}

// Unlike the table test, nothing is shown directly here. Each tap starts from the screen the last
// one reached, which proves that the single steps join up into a closed round of three.
APP_TEST(Navigation, the_next_key_walks_the_main_screens_round_to_home) {
    boat_in_state(app, 4);
    std::vector<S> seen;
    for (int i = 0; i < 3; ++i) {
        app.tap(kNextKey);
        seen.push_back(app.active_screen());
    }
    EXPECT_EQ(seen, (std::vector<S>{S::SCREEN_STANDBY_INFO, S::SCREEN_SETTINGS, S::SCREEN_ACCESSORY}));
}

APP_TEST(Navigation, home_on_the_drive_screen_loads_it_again_and_asks_the_mcm_again) {
    boat_in_state(app, 2);
    ASSERT_EQ(app.active_screen(), S::SCREEN_DRIVE);
    // Counts the one-byte requests 0x04 on 0x5E4 since the start of the run. The total at the time
    // of the key press is kept in before, so only the difference counts.
    auto log_requests = [&] {
        size_t n = 0;
        for (const CAN_MSG_T &f : app.sent(0x5E4))
            n += f.length == 1 && f.data[0] == 0x04;
        return n;
    };
    size_t before = log_requests();
    EXPECT_GE(before, 1u) << "the switch to the drive screen asked";
    app.tap(kHomeKey);
    EXPECT_EQ(app.active_screen(), S::SCREEN_DRIVE);
    // The screen is the same before and after, so the one additional request is the evidence that
    // it was loaded again.
    EXPECT_EQ(log_requests(), before + 1);
}

APP_TEST(Navigation, the_notifications_key_needs_an_error_or_a_warning_not_only_low_battery) {
    boat_in_state(app, 4);
    app.soc(10); // below 15 %: the low-battery code 0x218 alone
    // Its banner lies over the footer for five seconds; then the key is free.
    app.run_ms(6000);
    ASSERT_FALSE(app.shows_text("Note: Battery is at"));
    // The charge is still low when the key is tapped, so the key stays idle because low battery
    // does not qualify and not because the condition has gone.
    ASSERT_EQ(app.vehicle().battery->soc, 10u);
    app.tap(kNotificationsKey);
    EXPECT_EQ(app.active_screen(), S::SCREEN_ACCESSORY);

    app.warning(0x201);
    app.run_ms(1500);
    // The count is one although the charge is still 10 %: the low-battery code is left out, and
    // 0x201 alone opens the notifications screen.
    EXPECT_EQ(NotificationMapping::nWarnings(), 1);
    app.tap(kNotificationsKey);
    EXPECT_EQ(app.active_screen(), S::SCREEN_NOTIFICATIONS);
}

APP_TEST(Navigation, the_accessory_screen_stays_until_the_mcm_reports_a_state) {
    // No MCM is started, so these five seconds pass without a state report. The system state keeps
    // its initial 7 and the start screen stays.
    app.run_ms(5000);
    EXPECT_EQ(app.vehicle().system_state, 7);
    EXPECT_EQ(app.active_screen(), S::SCREEN_ACCESSORY);
    app.state(0);
    app.frames(2);
    EXPECT_EQ(app.active_screen(), S::SCREEN_SHUTDOWN);
    app.state(1); // starting: no screen of its own
    app.frames(2);
    // State 1 leaves the previous screen in place, which here is the shutdown screen. State 4
    // below is what brings the display back to a home screen.
    EXPECT_EQ(app.active_screen(), S::SCREEN_SHUTDOWN);
    app.state(4);
    app.frames(2);
    EXPECT_EQ(app.active_screen(), S::SCREEN_ACCESSORY);
}
