#pragma once
// The registry of every screen: which one is active, switching between
// them, and the per-pass update and forwarded footer keys of the active one.
// Main thread only.

#include "ui/framework/lvgl_screen_base.h"
#include "ui/framework/ui_vocabulary.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class Screen_Manager {
  public:
    Screen_Manager() = delete;

    // The numbers are fixed; SCREEN_HOME and SCREEN_INFO are not screens but
    // stand for the home and information page of the current system state.
    enum Screen_Type : int32_t {
        SCREEN_NONE = 0,
        SCREEN_CHARGING = 1,
        SCREEN_HOME = 2,
        SCREEN_POWERTRAIN_INFO = 3,
        SCREEN_ACCESSORY = 4,
        SCREEN_DRIVE = 5,
        SCREEN_SETTINGS = 7,
        SCREEN_SERVICE = 11,
        SCREEN_LOGS = 13,
        SCREEN_NOTIFICATIONS = 16,
        SCREEN_DIAGNOSTIC_BATTERY = 18,
        SCREEN_DIAGNOSTIC_MOTOR = 19,
        SCREEN_INFORMATION = 20,
        SCREEN_FAULT_HISTORY = 21,
        SCREEN_THROTTLE_DIAGNOSTIC = 22,
        SCREEN_SHUTDOWN = 23,
        SCREEN_INFO = 24,
        SCREEN_STANDBY_INFO = 25,
        SCREEN_THROTTLE_CALIBRATION = 26,
        SCREEN_UPDATE_MENU = 27,
        SCREEN_ABOUT = 28,
        SCREEN_DRIVE_HEALTH = 29,
        SCREEN_DRIVE_EFFICIENCY = 30,
        SCREEN_OPTIONS_MENU = 31,
    };

    // SCREEN_NONE until the first switch.
    static Screen_Type active_screen;
    static std::unordered_map<Screen_Type, std::unique_ptr<interfaces::Lvgl_Screen_Base>> screens;

    // Registers screen under type; a type already taken keeps its screen
    // and the new one is destroyed.
    static void add_screen(std::unique_ptr<interfaces::Lvgl_Screen_Base> screen, Screen_Type type);
    // Tears the active screen down and loads type, even when it is already
    // active. Every switch to the drive screen asks the MCM for its log
    // number (0x5E4 [04]).
    static void switch_screen(Screen_Type type);
    static bool is_registered(Screen_Type type);
    // The active screen's update(); nothing while it is not registered.
    static void update();
    // The active screen's button_pressed(); nothing while it is not registered.
    static void send_button_event(global_enums::button_definitions button);

  private:
    static interfaces::Lvgl_Screen_Base *active();
};
