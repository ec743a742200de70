#pragma once
// The glue between the vehicle state and the screens: every screen built
// once at start, and the UI pass that refreshes the active screen and turns
// changes of the vehicle state into navigation, dialogs, the low-battery
// banner and night-mode brightness. Main thread only.

#include "CANCommunicator.h"
#include "ui/framework/lvgl_screen_base.h"
#include "ui/screens/throttle_calibration_content.h"

#include <cstdint>
#include <memory>

namespace lvgl_ui {

// Builds and registers every screen, then shows the accessory screen. Once,
// from the scheduler's create hook.
void initialise();
// One UI pass; every frame, from the scheduler's update hook.
void update();
// The admin and display-update dialog from the admin status record.
void processDialog(CANUpdateInfoObj *state);
// The low-battery banner, once per run.
void processLowBatteryBanner(CANUpdateInfoObj *state);

// The throttle calibration wizard's stores (0x5E4 [01 07 ...]): the type
// (any type but the console is sent as 1) and a setpoint with its value.
int saveThrottleType(ThrottleCalibrationContent::ThrottleType type);
int saveThrottleSetpoint(ThrottleCalibrationContent::ThrottleSetpoints setpoint, unsigned short value);

// System state and charge plug seen on the previous pass.
extern int32_t last_state;
extern bool last_charge_plug_disconnected;

// Screen builders, in the order initialise() runs them. Each returns a
// screen built and initialised, for Screen_Manager::add_screen.
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_chg_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_acc_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_powertrain_info_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_standby_info_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_diagnostic_battery_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_diagnostic_motor_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_info_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_diagnostic_fault_history();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_settings_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_throttle_diagnostic_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_drive_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_drive_efficiency_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_notification_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_shutdown_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_service_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_throttle_calibration_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_logs_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_update_menu_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_options_menu_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_about_screen();
std::unique_ptr<interfaces::Lvgl_Screen_Base> create_drive_health_screen();

} // namespace lvgl_ui
