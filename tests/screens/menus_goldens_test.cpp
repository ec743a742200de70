// Golden screenshots of the information and diagnostic pages, the menus, the
// throttle calibration wizard's pages and the code lists: each scene set up,
// then the page the display shows compared with its PNG (scripts/update-goldens
// rewrites them).

#include "CANCommunicator.h"
#include "app_harness.h"
#include "golden_scenes.h"
#include "screen_lookup.h"
#include "ui/framework/screen_manager.h"
#include "ui/framework/state_machine.h"

#include <functional>

using namespace vexor_test;
using screen_lookup::show;

namespace {

using golden_scenes::Scene;

// The guard lives until this function returns, so every field that one setter writes changes under
// a single lock. The lock is gone again before a scene calls show().
void with_state(AppHarness &app, const std::function<void(CANUpdateInfoObj &)> &set) {
    CANCommsGuard guard;
    set(app.vehicle());
}

void battery_values(CANUpdateInfoObj &s) {
    s.battery->soc = 87;
    s.battery->voltage = 51.26f;
    s.battery->current_ma = -45678;
    s.battery->temperature = 25.0f;
}

void motor_values(CANUpdateInfoObj &s) {
    s.esc->phase_a_current = 12.34f;
    s.esc->motor_speed = 2480;
    s.throttle->torque_request = 20.0f;
    s.esc->motor_temperature = 46.5f;
    s.esc->capacitor_temperature = 38.0f;
    s.esc->status_word = 0x0403;
    s.esc->dc_link_voltage = 48.1f;
}

// The wizard after taps of key 3 (OK), key 4 first for the tiller.
std::function<void(AppHarness &)> wizard(bool tiller, unsigned oks) {
    // Both values are captured by copy, because the returned function runs long after wizard() has
    // returned.
    return [tiller, oks](AppHarness &app) {
        // The simulated throttle type is set before the wizard opens and agrees with the choice
        // made by key below: 1 with key 4 for the tiller, 0 without it for the console.
        app.boat().throttle_type = tiller ? 1 : 0;
        app.boat().throttle_raw = 2048;
        show(app, Screen_Manager::SCREEN_THROTTLE_CALIBRATION);
        app.frames(4);
        if (tiller)
            app.tap(4);
        // Each OK goes one page further, and 0 stays on the selection page. For example,
        // wizard(true, 2) taps 4, 3, 3 and ends on the tiller's full page.
        for (unsigned i = 0; i < oks; i++)
            app.tap(3);
    };
}

// The table is built before any harness exists, so a scene may touch the app only inside its
// function. A new page needs just a new row here.
const std::vector<Scene> kScenes = {
    {"battery_diagnostics",
     [](AppHarness &app) {
         // Silenced first, so that the simulated MCM's own messages do not replace the values
         // written straight into the vehicle state.
         app.mcm().mcm_silent = true;
         with_state(app, battery_values);
         show(app, Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY);
     }},
    {"motor_diagnostics",
     [](AppHarness &app) {
         app.mcm().mcm_silent = true;
         with_state(app, motor_values);
         show(app, Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR);
     }},
    {"information",
     [](AppHarness &app) {
         show(app, Screen_Manager::SCREEN_INFORMATION);
         app.frames(10); // the MCM's answers
     }},
    {"information_scrolled_to_the_end",
     [](AppHarness &app) {
         with_state(app, [](CANUpdateInfoObj &s) {
             s.gps->gps_status = 'A';
             s.gps->utc_date = 211226;
             s.gps->utc_time = 93015.5f;
         });
         show(app, Screen_Manager::SCREEN_INFORMATION);
         app.frames(10); // the MCM's answers
         // Tapped only after the answers are in, so that the page scrolls with its values filled.
         app.tap(2);
     }},
    {"about",
     [](AppHarness &app) {
         show(app, Screen_Manager::SCREEN_ABOUT);
         app.frames(10);
     }},
    {"settings", [](AppHarness &app) { show(app, Screen_Manager::SCREEN_SETTINGS); }},
    {"settings_with_diagnostics",
     [](AppHarness &app) {
         State_Machine::diagnostic_enabled = true;
         show(app, Screen_Manager::SCREEN_SETTINGS);
         // Key 4 moves the focus back from the first entry, which wraps round to the last one:
         // Diagnostics, visible because the flag was set before the menu opened.
         app.tap(4);
     }},
    {"service_menu", [](AppHarness &app) { show(app, Screen_Manager::SCREEN_SERVICE); }},
    {"fault_logs_menu",
     [](AppHarness &app) {
         show(app, Screen_Manager::SCREEN_LOGS);
         app.tap(2);
     }},
    {"update_menu", [](AppHarness &app) { show(app, Screen_Manager::SCREEN_UPDATE_MENU); }},
    {"options_menu_day", [](AppHarness &app) { show(app, Screen_Manager::SCREEN_OPTIONS_MENU); }},
    {"options_menu_night",
     [](AppHarness &app) {
         // Night mode has to reach the display before the menu is shown, as the item's text
         // depends on it.
         app.night_mode(true);
         app.frames(2);
         show(app, Screen_Manager::SCREEN_OPTIONS_MENU);
     }},
    {"throttle_selection_console", wizard(false, 0)},
    {"throttle_selection_tiller", wizard(true, 0)},
    {"throttle_console_reverse", wizard(false, 1)},
    {"throttle_console_bucket", wizard(false, 2)},
    {"throttle_console_neutral", wizard(false, 3)},
    {"throttle_console_forward", wizard(false, 4)},
    {"throttle_tiller_release", wizard(true, 1)},
    {"throttle_tiller_full", wizard(true, 2)},
    {"throttle_check_calibration",
     [](AppHarness &app) {
         // wizard() only returns a function; the second pair of brackets runs it at once. The
         // demand is set after the taps, when the check page is already open.
         wizard(true, 3)(app);
         app.boat().throttle_demand = -45;
     }},
    {"throttle_diagnostic",
     [](AppHarness &app) {
         app.boat().throttle_raw = 2048;
         show(app, Screen_Manager::SCREEN_THROTTLE_DIAGNOSTIC);
     }},
    {"notifications",
     [](AppHarness &app) {
         app.error(0x10A);
         app.warning(0x201);
         app.warning(0x20A);
         app.frames(2);
         show(app, Screen_Manager::SCREEN_NOTIFICATIONS);
     }},
    {"fault_history",
     [](AppHarness &app) {
         // Both lists are filled before either is sent; send_history() is called once for each.
         app.boat().error_history = {0x100, 0x10A, 0x12F};
         app.boat().warning_history = {0x201, 0x218};
         app.mcm().send_history(true);
         app.mcm().send_history(false);
         app.frames(2);
         show(app, Screen_Manager::SCREEN_FAULT_HISTORY);
     }},
};

} // namespace

TEST(Golden, information_menus_wizard_and_lists_look_as_recorded) {
    golden_scenes::expect_each_as_recorded(kScenes);
}
