// Golden screenshots of the drive, charging, standby, shutdown and drive
// health screens, the dialogs, the low-battery banner and a header with
// warnings and errors: each scene set up from frames, then the page the
// display shows compared with its PNG (scripts/update-goldens rewrites them).

#include "app_harness.h"
#include "golden_scenes.h"
#include "vehicle_frames.h"

#include "CANCommunicator.h"
#include "ui/framework/night_mode_dialog.h"
#include "ui/framework/screen_manager.h"

#include <functional>

using namespace vexor_test;
namespace vf = vehicle_frames;

namespace {

// A dialog a scene opens itself, kept until its picture is taken.
std::unique_ptr<NightModeDialog> night_mode_dialog;

using golden_scenes::Scene;

// Fills the values a driving scene can show. Negative knots stand for no GPS fix: UTC time and
// speed are then both sent as 0. The battery discharges at 48.5 V and 62 A, about 3 kW. Nothing is
// processed here, so a scene that acts on the drive screen must run frames first.
void driving(AppHarness &app, uint8_t soc, float knots, float torque_request) {
    app.send(vf::state(2, vf::ALL_READY, soc));
    app.send(vf::gps_time(knots < 0 ? 0 : 123456.0f));
    app.send(vf::gps_speed(knots < 0 ? 0 : knots));
    app.send(vf::torque_request(torque_request));
    app.send(vf::battery_measurements(48.5f, -62000));
    app.send(vf::esc_speed(2480));
    app.send(vf::esc_temperatures(46.5f, 38.0f));
    app.send(vf::esc_voltage(48.1f));
    app.send(vf::battery_temperature(24.4f));
}

// A positive current charges the battery. The state frame comes first, and the frames that open
// the screen are left to the scene runner.
void charging(AppHarness &app, uint8_t soc, uint8_t stage, uint16_t seconds, int32_t current_ma) {
    app.send(vf::state(3, vf::TETHER, soc));
    app.send(vf::charger(stage, seconds));
    app.send(vf::battery_measurements(51.2f, current_ma));
}

// The MCM is silenced before anything is sent, otherwise its own answers could replace these
// values. Firmware is 1.minor.1, and the voltage drop is 50.0 V minus dc_link: 49.65 gives 0.35 V,
// 48.6 gives 1.40 V. Two frames take the values in before the switch.
void drive_health(AppHarness &app, uint8_t state, uint8_t minor, uint16_t bad, float dc_link) {
    app.mcm().mcm_silent = true;
    app.send(vf::state(state, vf::ALL_READY, 80));
    app.send(vf::drive_firmware(1, minor, 1));
    app.send(vf::drive_bad_config(bad));
    app.send(vf::drive_config_crc(0xBEEF));
    app.send(vf::battery_measurements(50.0f, -20000));
    app.send(vf::esc_voltage(dc_link));
    app.frames(2);
    Screen_Manager::switch_screen(Screen_Manager::SCREEN_DRIVE_HEALTH);
}

// A scene's set_up leaves its last step unprocessed, because the runner draws six more frames
// before comparing. Frames inside a set_up are there where a later step depends on an earlier one
// having taken effect. The first string names the golden image and also labels the run.
const std::vector<Scene> kScenes = {
    {"accessory_starting", [](AppHarness &) {}},
    {"accessory_ready", [](AppHarness &app) { app.send(vf::state(4, vf::ALL_READY, 80)); }},
    {"accessory_not_ready",
     [](AppHarness &app) { app.send(vf::state(4, vf::TETHER | vf::PLUG_DISCONNECTED, 35)); }},
    {"standby_info",
     [](AppHarness &app) {
         app.send(vf::state(4, vf::ALL_READY, 80));
         // 1234 hours and 42 seconds, in seconds.
         app.send(vf::lifetime(1234 * 3600 + 42));
         app.send(vf::battery_temperature(-5.5f));
         app.frames(2);
         // The key goes to the screen on show, so the frames above must have opened standby first.
         app.tap(5);
     }},
    {"powertrain_info",
     [](AppHarness &app) {
         driving(app, 80, 12, 20);
         app.frames(2);
         app.tap(5);
     }},
    {"drive_no_gps_fix", [](AppHarness &app) { driving(app, 50, -1, 11.4f); }},
    {"drive_23_knots", [](AppHarness &app) { driving(app, 87, 23.9f, 26.6f); }},
    {"drive_fault", [](AppHarness &app) {
         driving(app, 51, 4, 0);
         app.frames(2);
         // The fault state does not open a screen by itself; the drive screen has to be up already
         // to show it.
         app.send(vf::state(5, 0, 51));
     }},
    {"drive_efficiency",
     [](AppHarness &app) {
         driving(app, 72, 18, 30);
         app.frames(2);
         // No key leads to this layout, so the scene switches to it once driving has taken effect.
         Screen_Manager::switch_screen(Screen_Manager::SCREEN_DRIVE_EFFICIENCY);
     }},
    {"charging", [](AppHarness &app) { charging(app, 57, 1, 2710, 12400); }},
    {"charging_balance", [](AppHarness &app) { charging(app, 98, 2, 300, 3460); }},
    {"charged", [](AppHarness &app) { charging(app, 100, 3, 0, 0); }},
    {"shutdown",
     [](AppHarness &app) {
         app.send(vf::state(4, 0, 80));
         // State 4 gets a frame of its own, so that state 0 arrives as a change and is not merged
         // with it.
         app.frames(1);
         app.send(vf::state(0, 0, 80));
     }},
    {"drive_health_driving", [](AppHarness &app) { drive_health(app, 2, 12, 0, 49.65f); }},
    {"drive_health_faults", [](AppHarness &app) { drive_health(app, 2, 10, 2, 48.6f); }},
    {"drive_health_standby", [](AppHarness &app) { drive_health(app, 4, 12, 0, 0); }},
    {"header_warnings_and_errors",
     [](AppHarness &app) {
         driving(app, 64, 8, 10);
         // Two different warnings and one error, so that the header's two kinds differ in number.
         app.warning(0x201);
         app.warning(0x202);
         app.error(0x101);
     }},
    {"dialog_export_logs_in_progress",
     [](AppHarness &app) {
         app.send(vf::state(4, vf::ALL_READY, 80));
         app.frames(2);
         app.admin_status(ADMIN_ACTION_EXPORT_LOGS, ADMIN_RESULT_IN_PROGRESS);
     }},
    {"dialog_export_logs_complete",
     [](AppHarness &app) {
         app.send(vf::state(4, vf::ALL_READY, 80));
         app.frames(2);
         app.admin_status(ADMIN_ACTION_EXPORT_LOGS, ADMIN_RESULT_IN_PROGRESS);
         // Gives the progress dialog time to appear, so the picture shows it after the change to
         // complete.
         app.frames(4);
         app.admin_status(ADMIN_ACTION_EXPORT_LOGS, ADMIN_RESULT_COMPLETE);
     }},
    {"dialog_load_configuration_no_usb",
     [](AppHarness &app) {
         app.send(vf::state(4, vf::ALL_READY, 80));
         app.frames(2);
         app.admin_status(ADMIN_ACTION_LOAD_CONFIG, ADMIN_RESULT_NO_USB);
     }},
    {"dialog_display_update_downloading",
     [](AppHarness &app) {
         app.send(vf::state(4, vf::ALL_READY, 80));
         app.frames(2);
         app.admin_status(ADMIN_ACTION_DISPLAY_DOWNLOADING, ADMIN_RESULT_IN_PROGRESS);
     }},
    {"dialog_display_update_failed",
     [](AppHarness &app) {
         app.send(vf::state(4, vf::ALL_READY, 80));
         app.frames(2);
         app.admin_status(ADMIN_ACTION_DISPLAY_FAILED, 1);
     }},
    {"dialog_night_mode",
     [](AppHarness &app) {
         app.send(vf::state(4, vf::ALL_READY, 80));
         app.frames(2);
         // Built on the active screen, hence after the frames that open standby. The pointer
         // outlives this function because the dialog must still exist when the picture is taken;
         // its two callbacks do nothing.
         night_mode_dialog = std::make_unique<NightModeDialog>(lv_scr_act(), [] {}, [] {});
     }},
    {"low_battery_banner",
     [](AppHarness &app) {
         app.send(vf::state(2, vf::ALL_READY, 15));
         app.frames(2);
         // The warning is sent once the drive screen is up with 15 per cent, so the banner appears
         // over it.
         app.warning(0x218);
     }},
};

} // namespace

TEST(Golden, every_scene_looks_as_recorded) {
    // The dialog is destroyed while its scene's display still exists; left alone, it would outlive
    // the screen it was built on. For scenes without a dialog the reset does nothing.
    golden_scenes::expect_each_as_recorded(kScenes, [] { night_mode_dialog.reset(); });
}
