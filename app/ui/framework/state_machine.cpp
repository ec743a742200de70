/*
 * Turns user interface events into screen switches, MCM requests and admin commands. Each event is
 * looked up in a table whose row names an action, and process_event() carries that action out.
 * Where the destination depends on the vehicle, the system state is read at that moment, so the
 * same event can lead to different screens. Vehicle data shared through the CAN communicator is
 * read and changed under a CANCommsGuard.
 */
#include "ui/framework/state_machine.h"

#include "AdminActions.h"
#include "CANCommunicator.h"
#include "notifications/NotificationMapping.h"

#include <unordered_map>

bool State_Machine::diagnostic_enabled = false;

namespace {

using Type = Screen_Manager::Screen_Type;
using Event = State_Machine::Event;

// Admin commands wait this many UI passes after the last status or command.
constexpr uint16_t kAdminQuietPasses = 50;

// Successor of each screen for the next and return keys. SCREEN_HOME and SCREEN_INFO as values are
// placeholders that next_screen() resolves: in drive the round is drive, powertrain info, settings
// and back to drive. The four diagnostic screens form a closed ring. A screen without an entry,
// such as charging or notifications, is its own successor.
const std::unordered_map<Type, Type> screen_order = {
    {Screen_Manager::SCREEN_ACCESSORY, Screen_Manager::SCREEN_STANDBY_INFO},
    {Screen_Manager::SCREEN_DRIVE, Screen_Manager::SCREEN_POWERTRAIN_INFO},
    {Screen_Manager::SCREEN_HOME, Screen_Manager::SCREEN_INFO},
    {Screen_Manager::SCREEN_STANDBY_INFO, Screen_Manager::SCREEN_SETTINGS},
    {Screen_Manager::SCREEN_POWERTRAIN_INFO, Screen_Manager::SCREEN_SETTINGS},
    {Screen_Manager::SCREEN_INFO, Screen_Manager::SCREEN_SETTINGS},
    {Screen_Manager::SCREEN_SETTINGS, Screen_Manager::SCREEN_HOME},
    {Screen_Manager::SCREEN_ABOUT, Screen_Manager::SCREEN_SETTINGS},
    {Screen_Manager::SCREEN_LOGS, Screen_Manager::SCREEN_SETTINGS},
    {Screen_Manager::SCREEN_UPDATE_MENU, Screen_Manager::SCREEN_SETTINGS},
    {Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY, Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR},
    {Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR, Screen_Manager::SCREEN_INFORMATION},
    {Screen_Manager::SCREEN_INFORMATION, Screen_Manager::SCREEN_THROTTLE_DIAGNOSTIC},
    {Screen_Manager::SCREEN_THROTTLE_DIAGNOSTIC, Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY},
    {Screen_Manager::SCREEN_THROTTLE_CALIBRATION, Screen_Manager::SCREEN_SERVICE},
    {Screen_Manager::SCREEN_DRIVE_HEALTH, Screen_Manager::SCREEN_SERVICE},
    {Screen_Manager::SCREEN_SERVICE, Screen_Manager::SCREEN_SETTINGS},
    {Screen_Manager::SCREEN_OPTIONS_MENU, Screen_Manager::SCREEN_SETTINGS},
};

// Tells process_event() which fields of a row matter: target for GO_TO and NOTIFICATIONS, send for
// ADMIN and REQUEST.
enum class Action {
    GO_TO,         // switch to target
    NEXT,          // switch to the successor unless it is the active screen
    HOME,          // switch to the home screen of the system state
    NOTIFICATIONS, // switch to target while an error or warning is active
    ADMIN,         // gated admin command
    REQUEST,       // MCM request, sent at once
    ENABLE_DIAGNOSTICS,
};

struct Row {
    Event event;
    Action action;
    Type target;
    // Called without a null check, so a row with ADMIN or REQUEST must supply it. The result is
    // ignored.
    int (*send)();
};

constexpr Type kNone = Screen_Manager::SCREEN_NONE;

// One row for each handled event; with duplicates the first would win. The lambdas capture
// nothing, which lets them convert to the plain function pointer in Row.
const Row kEvents[] = {
    {State_Machine::EVENT_NEXT, Action::NEXT, kNone, nullptr},
    {State_Machine::EVENT_RETURN, Action::NEXT, kNone, nullptr},
    {State_Machine::EVENT_HOME, Action::HOME, kNone, nullptr},
    {State_Machine::EVENT_STATE_CHARGING, Action::GO_TO, Screen_Manager::SCREEN_CHARGING, nullptr},
    {State_Machine::EVENT_PLUG_DISCONNECTED, Action::GO_TO, Screen_Manager::SCREEN_ACCESSORY, nullptr},
    {State_Machine::EVENT_STATE_ACCESSORY, Action::GO_TO, Screen_Manager::SCREEN_ACCESSORY, nullptr},
    {State_Machine::EVENT_STATE_DRIVE, Action::GO_TO, Screen_Manager::SCREEN_DRIVE, nullptr},
    {State_Machine::EVENT_BATTERY_DIAGNOSTICS, Action::GO_TO, Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY, nullptr},
    {State_Machine::EVENT_SETTINGS, Action::GO_TO, Screen_Manager::SCREEN_SETTINGS, nullptr},
    {State_Machine::EVENT_NOTIFICATIONS, Action::NOTIFICATIONS, Screen_Manager::SCREEN_NOTIFICATIONS, nullptr},
    {State_Machine::EVENT_FAULT_HISTORY, Action::GO_TO, Screen_Manager::SCREEN_FAULT_HISTORY, nullptr},
    {State_Machine::EVENT_LOAD_CONFIG, Action::ADMIN, kNone, loadMCMConfig},
    {State_Machine::EVENT_EXPORT_CONFIG, Action::ADMIN, kNone, exportMCMConfig},
    {State_Machine::EVENT_EXPORT_LOG, Action::ADMIN, kNone, exportMCMLog},
    {State_Machine::EVENT_UPDATE_MCM_SOFTWARE, Action::ADMIN, kNone, updateMCMSoftware},
    {State_Machine::EVENT_REBOOT_MCM, Action::ADMIN, kNone, rebootMCM},
    {State_Machine::EVENT_THROTTLE_CALIBRATION, Action::GO_TO, Screen_Manager::SCREEN_THROTTLE_CALIBRATION, nullptr},
    {State_Machine::EVENT_STATE_SHUTDOWN, Action::GO_TO, Screen_Manager::SCREEN_SHUTDOWN, nullptr},
    {State_Machine::EVENT_REVERSE_FLOW_ON, Action::REQUEST, kNone, [] { return sendReverseFlowRequest(true); }},
    {State_Machine::EVENT_REVERSE_FLOW_OFF, Action::REQUEST, kNone, [] { return sendReverseFlowRequest(false); }},
    {State_Machine::EVENT_REVERSE_BUCKET_TOGGLE, Action::REQUEST, kNone, sendReverseBucketToggleRequest},
    {State_Machine::EVENT_ENABLE_DIAGNOSTICS, Action::ENABLE_DIAGNOSTICS, kNone, nullptr},
    {State_Machine::EVENT_DISPLAY_UPDATE, Action::ADMIN, kNone, requestDisplayUpdate},
    {State_Machine::EVENT_ABOUT, Action::GO_TO, Screen_Manager::SCREEN_ABOUT, nullptr},
    {State_Machine::EVENT_LOGS, Action::GO_TO, Screen_Manager::SCREEN_LOGS, nullptr},
    {State_Machine::EVENT_UPDATE_MENU, Action::GO_TO, Screen_Manager::SCREEN_UPDATE_MENU, nullptr},
    {State_Machine::EVENT_SERVICE, Action::GO_TO, Screen_Manager::SCREEN_SERVICE, nullptr},
    {State_Machine::EVENT_DRIVE_HEALTH, Action::GO_TO, Screen_Manager::SCREEN_DRIVE_HEALTH, nullptr},
    {State_Machine::EVENT_OPTIONS, Action::GO_TO, Screen_Manager::SCREEN_OPTIONS_MENU, nullptr},
    {State_Machine::EVENT_NIGHT_MODE_TOGGLE, Action::REQUEST, kNone, sendNightModeToggleRequest},
};

// The result points into the constant table, so it stays valid for the whole run.
const Row *find_row(Event event) {
    for (const Row &row : kEvents)
        if (row.event == event)
            return &row;
    return nullptr;
}

// The byte is copied while the guard is held, so callers work on a snapshot and hold no lock while
// they switch screens.
uint8_t system_state() {
    CANUpdateInfoObj *s = findCANCommunicator();
    CANCommsGuard guard;
    return s->system_state;
}

// The check has to come before switch_screen(), which would otherwise tear down the current screen
// and record a type that has nothing to display.
void go_to(Type target) {
    // Until every screen exists, a switch to a missing one is dropped.
    if (Screen_Manager::is_registered(target))
        Screen_Manager::switch_screen(target);
}

// A command is sent only while no status is being processed and the last
// status or command is more than 50 passes old; the count restarts with it.
void gated_admin_command(int (*send)()) {
    CANUpdateInfoObj *s = findCANCommunicator();
    {
        // Test and reset share one guard, so two callers cannot both pass on the same count.
        CANCommsGuard guard;
        AdminStatus *a = s->admin_status;
        // At 50 passes the command is still refused, at 51 it goes through. A refused command is
        // dropped, not queued.
        if (a->active || a->idle_passes <= kAdminQuietPasses)
            return;
        a->idle_passes = 0;
    }
    // Outside the inner scope, so the guard is already released while the command is sent.
    send();
}

} // namespace

void State_Machine::process_event(Event event) {
    const Row *row = find_row(event);
    // An event without a row is ignored.
    if (row == nullptr)
        return;
    switch (row->action) {
    case Action::GO_TO:
        go_to(row->target);
        break;
    case Action::NEXT: {
        Type next = next_screen(Screen_Manager::active_screen);
        // switch_screen() reloads even the active screen, so without this test a key press on a
        // screen with no successor would tear it down and load it again.
        if (next != Screen_Manager::active_screen)
            go_to(next);
        break;
    }
    case Action::HOME:
        go_to(home_screen());
        break;
    case Action::NOTIFICATIONS:
        // With nothing to list, the key leaves the current screen in place.
        if (NotificationMapping::nErrors() != 0 || NotificationMapping::nWarnings() != 0)
            go_to(row->target);
        break;
    case Action::ADMIN:
        gated_admin_command(row->send);
        break;
    case Action::REQUEST:
        row->send();
        break;
    case Action::ENABLE_DIAGNOSTICS:
        // No event in the table clears this again.
        diagnostic_enabled = true;
        break;
    }
}

// Looks up the successor, then swaps a placeholder for a real screen. From settings the table
// gives SCREEN_HOME, which becomes the charging screen while charging. From SCREEN_ABOUT it gives
// SCREEN_SETTINGS, returned as it is.
Screen_Manager::Screen_Type State_Machine::next_screen(Screen_Manager::Screen_Type from) {
    auto it = screen_order.find(from);
    Type next = it == screen_order.end() ? from : it->second;
    if (next == Screen_Manager::SCREEN_HOME)
        return home_screen();
    if (next == Screen_Manager::SCREEN_INFO)
        return info_screen();
    return next;
}

Screen_Manager::Screen_Type State_Machine::home_screen() {
    switch (system_state()) {
    case SYSTEM_STATE_DRIVE:
        return Screen_Manager::SCREEN_DRIVE;
    case SYSTEM_STATE_CHARGING:
        return Screen_Manager::SCREEN_CHARGING;
    // Any state other than drive and charging counts as accessory, so a real screen is always
    // returned.
    default:
        return Screen_Manager::SCREEN_ACCESSORY;
    }
}

// Only drive has its own information page; charging shares the standby one.
Screen_Manager::Screen_Type State_Machine::info_screen() {
    return is_drive() ? Screen_Manager::SCREEN_POWERTRAIN_INFO : Screen_Manager::SCREEN_STANDBY_INFO;
}

bool State_Machine::is_drive() { return system_state() == SYSTEM_STATE_DRIVE; }
