#pragma once
// Which screen is shown, and every command a screen sends to the MCM: all of
// it goes through process_event. The current state is the screen manager's
// active screen; home and information pages follow the system state.
// Main thread only.

#include "ui/framework/screen_manager.h"

#include <cstdint>

class State_Machine {
  public:
    State_Machine() = delete;

    // The numbers are fixed; the gaps are reserved and do nothing.
    enum Event : int32_t {
        EVENT_NEXT = 0,
        EVENT_RETURN = 1,
        EVENT_HOME = 2,
        EVENT_STATE_CHARGING = 3,
        EVENT_PLUG_DISCONNECTED = 4,
        EVENT_STATE_ACCESSORY = 5,
        EVENT_STATE_DRIVE = 6,
        EVENT_BATTERY_DIAGNOSTICS = 18,
        EVENT_SETTINGS = 19,
        EVENT_NOTIFICATIONS = 21,
        EVENT_FAULT_HISTORY = 22,
        EVENT_LOAD_CONFIG = 24,
        EVENT_EXPORT_CONFIG = 25,
        EVENT_EXPORT_LOG = 26,
        EVENT_UPDATE_MCM_SOFTWARE = 27,
        EVENT_REBOOT_MCM = 28,
        EVENT_THROTTLE_CALIBRATION = 29,
        EVENT_STATE_SHUTDOWN = 30,
        EVENT_REVERSE_FLOW_ON = 31,
        EVENT_REVERSE_FLOW_OFF = 32,
        EVENT_REVERSE_BUCKET_TOGGLE = 33,
        EVENT_ENABLE_DIAGNOSTICS = 34,
        EVENT_DISPLAY_UPDATE = 35,
        EVENT_ABOUT = 36,
        EVENT_LOGS = 37,
        EVENT_UPDATE_MENU = 38,
        EVENT_SERVICE = 39,
        EVENT_DRIVE_HEALTH = 40,
        EVENT_OPTIONS = 41,
        EVENT_NIGHT_MODE_TOGGLE = 42,
    };

    // Set by EVENT_ENABLE_DIAGNOSTICS, never cleared while the process runs.
    static bool diagnostic_enabled;

    // Performs the event's action. A switch to a screen that is not
    // registered is dropped, so the active screen is always a registered one.
    static void process_event(Event event);
    // Successor for the next key; an unlisted screen is its own successor.
    static Screen_Manager::Screen_Type next_screen(Screen_Manager::Screen_Type from);
    // Drive when the system state is 2, charging when 3, else accessory.
    static Screen_Manager::Screen_Type home_screen();
    // Powertrain information when driving, else standby information.
    static Screen_Manager::Screen_Type info_screen();
    static bool is_drive();
    static bool show_diagnostic() { return diagnostic_enabled; }
};
