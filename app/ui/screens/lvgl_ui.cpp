/*
 * Drives the display from the shared vehicle record. initialise() builds the screens from one
 * table and opens the first; each update() then holds the CAN lock throughout, refreshes the
 * active screen and handles the admin dialog, low-battery banner, night flag, charge plug and
 * system state in that order. Flag and state changes are found by comparison with values kept from
 * the previous pass; some become State_Machine events, and the system state's event comes last.
 * Dialog and banner state sits in function-local statics, so it outlasts a pass and callbacks may
 * point at it.
 */
#include "ui/screens/lvgl_ui.h"

#include "AdminActions.h"
#include "CANUpdate.h"
#include "SystemControl.h"
#include "lcd_backlight.h"
#include "legacy/settings.h"
#include "notifications/NotificationMapping.h"
#include "timer_drv.h"
#include "ui/framework/dialog.h"
#include "ui/framework/display_driver.h"
#include "ui/framework/low_battery_banner.h"
#include "ui/framework/screen_manager.h"
#include "ui/framework/state_machine.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace lvgl_ui {

// Starting at 0, a first pass that reads system state 0 raises no event; any other first value
// counts as a change.
int32_t last_state = 0;
// Starting as disconnected keeps a start without a plug from raising an unplug event. A start with
// the plug in only records it, and the later unplugging raises the event.
bool last_charge_plug_disconnected = true;

namespace {

// Pairs a builder with the key its screen is registered under. The rows hold plain function
// pointers, so creating the table builds no screen; that happens in initialise().
struct Builder {
    Screen_Manager::Screen_Type type;
    std::unique_ptr<interfaces::Lvgl_Screen_Base> (*build)();
};

// Every screen, in the order it is built (the order of the declarations in
// lvgl_ui.h): one line per builder.
const std::vector<Builder> kBuilders = {
    {Screen_Manager::SCREEN_CHARGING, create_chg_screen},
    {Screen_Manager::SCREEN_ACCESSORY, create_acc_screen},
    {Screen_Manager::SCREEN_POWERTRAIN_INFO, create_powertrain_info_screen},
    {Screen_Manager::SCREEN_STANDBY_INFO, create_standby_info_screen},
    {Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY, create_diagnostic_battery_screen},
    {Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR, create_diagnostic_motor_screen},
    {Screen_Manager::SCREEN_INFORMATION, create_info_screen},
    {Screen_Manager::SCREEN_FAULT_HISTORY, create_diagnostic_fault_history},
    {Screen_Manager::SCREEN_SETTINGS, create_settings_screen},
    {Screen_Manager::SCREEN_THROTTLE_DIAGNOSTIC, create_throttle_diagnostic_screen},
    {Screen_Manager::SCREEN_DRIVE, create_drive_screen},
    {Screen_Manager::SCREEN_DRIVE_EFFICIENCY, create_drive_efficiency_screen},
    {Screen_Manager::SCREEN_NOTIFICATIONS, create_notification_screen},
    {Screen_Manager::SCREEN_SHUTDOWN, create_shutdown_screen},
    {Screen_Manager::SCREEN_SERVICE, create_service_screen},
    {Screen_Manager::SCREEN_THROTTLE_CALIBRATION, create_throttle_calibration_screen},
    {Screen_Manager::SCREEN_LOGS, create_logs_screen},
    {Screen_Manager::SCREEN_UPDATE_MENU, create_update_menu_screen},
    {Screen_Manager::SCREEN_OPTIONS_MENU, create_options_menu_screen},
    {Screen_Manager::SCREEN_ABOUT, create_about_screen},
    {Screen_Manager::SCREEN_DRIVE_HEALTH, create_drive_health_screen},
};

// The day-mode default after a minute without the MCM's night flag.
constexpr uint64_t kNightModeUnknownNs = 60'000'000'000ULL;
constexpr int kNightBacklightLevel = 0;
constexpr int kDayBacklightLevel = 10000;
// Stepped once from these, the index lands on the first level of the table.
constexpr int32_t kNightLevelIndexBefore = 1;
constexpr int32_t kDayLevelIndexBefore = 3;

// The ULL factor makes the product 64-bit: a minute is 60,000,000 microseconds but 60,000,000,000
// nanoseconds, more than 32 bits can hold.
uint64_t now_ns() { return get_uptime_microseconds() * 1000ULL; }

// Called when the night flag changes. An unknown flag matches neither branch, so backlight and
// bleep stay as they are. The level index is set before the levels are enumerated, since the step
// starts from it.
void apply_night_mode(uint32_t night_mode) {
    if (night_mode == NIGHT_MODE_ON) {
        lcd_set_saved_backlight_level(kNightBacklightLevel);
        System::current_backlight_level_index = kNightLevelIndexBefore;
        System::enumerate_brightness_levels();
        // The setting can only be toggled, so it is read first; toggling blindly would turn the
        // bleep on when it was already off.
        if (SettingsIsBleepEnabled())
            SettingsToggleBleep();
        // Only the switch to night raises the home event; the switch to day leaves navigation
        // alone.
        State_Machine::process_event(State_Machine::EVENT_HOME);
    } else if (night_mode == NIGHT_MODE_OFF) {
        lcd_set_saved_backlight_level(kDayBacklightLevel);
        System::current_backlight_level_index = kDayLevelIndexBefore;
        System::enumerate_brightness_levels();
        if (!SettingsIsBleepEnabled())
            SettingsToggleBleep();
    }
}

// States without a case raise nothing, yet update() still remembers them. Going from drive to an
// unlisted state and back therefore raises the drive event a second time.
void raise_state_event(uint8_t system_state) {
    switch (system_state) {
    case SYSTEM_STATE_POWERING_DOWN:
        State_Machine::process_event(State_Machine::EVENT_STATE_SHUTDOWN);
        break;
    case SYSTEM_STATE_DRIVE:
        State_Machine::process_event(State_Machine::EVENT_STATE_DRIVE);
        break;
    case SYSTEM_STATE_CHARGING:
        State_Machine::process_event(State_Machine::EVENT_STATE_CHARGING);
        break;
    // Standby has no event of its own here: it raises the accessory one.
    case SYSTEM_STATE_STANDBY:
        State_Machine::process_event(State_Machine::EVENT_STATE_ACCESSORY);
        break;
    default:
        break;
    }
}

// The status texts end in a newline because processDialog() appends the action's own text, as in
// "Complete!" followed on the next line by "Please remove your USB drive, power off, and power
// on."
const char *const kStatusComplete = "Complete!\n";
const char *const kStatusInProgress = "Do not remove USB drive.\nDo not power off.\n\n";
const char *const kStatusNoUsb = "No USB drive found.\nPlease ensure that your USB drive is inserted into the MCM, and "
                                 "is formatted with FAT32.\n";
const char *const kStatusFailed = "Failed!\n";
const char *const kUpdateFailedText = "Encountered an error during update!\n\nPlease verify the USB drive's "
                                      "content, restart your system, and try again.";
const char *const kDisplayUpdateTitle = "Display Update";
constexpr uint16_t kBackdropColour = 0x18E3;

// One row per admin action. processDialog() takes the first row that matches; an action without a
// row gets an empty title and the bare status text.
struct ActionText {
    uint16_t action;
    const char *title;
    const char *text; // added after the status text
};

const ActionText kActions[] = {
    {ADMIN_ACTION_LOAD_CONFIG, "Load Configuration", ""},
    {ADMIN_ACTION_EXPORT_CONFIG, "Export Configuration", ""},
    {ADMIN_ACTION_EXPORT_LOGS, "Export Logs", ""},
    {ADMIN_ACTION_SOFTWARE_UPDATE, "Software Update", ""},
    {ADMIN_ACTION_REBOOT, "Reboot", ""},
    {ADMIN_ACTION_DISPLAY_SETUP, kDisplayUpdateTitle, "Setting Up"},
    {ADMIN_ACTION_DISPLAY_DOWNLOADING, kDisplayUpdateTitle, "Downloading:\n"},
    {ADMIN_ACTION_DISPLAY_INSTALLING, kDisplayUpdateTitle, "Installing: this should take about a minute"},
    {ADMIN_ACTION_DISPLAY_FINISHED, kDisplayUpdateTitle, "Please remove your USB drive, power off, and power on."},
    {ADMIN_ACTION_DISPLAY_FAILED, kDisplayUpdateTitle, ""},
};

// The actions whose dialog carries a progress value and may sit inside the backdrop window.
// Finished and failed are left out, so those get a dialog of their own.
bool is_progress_action(uint16_t action) {
    return action == ADMIN_ACTION_DISPLAY_SETUP || action == ADMIN_ACTION_DISPLAY_DOWNLOADING ||
           action == ADMIN_ACTION_DISPLAY_INSTALLING;
}

// "42% 3:07 remaining"
std::string download_progress() {
    // With 187 seconds left, 187 / 60 gives 3 and 187 % 60 gives 7, which %02u pads to "07", hence
    // "3:07".
    char text[64];
    uint32_t seconds = CANUpdate_GetTimeRemaining_seconds();
    snprintf(text, sizeof text, "%.0f%% %u:%02u remaining", static_cast<double>(CANUpdate_GetProgress_percent()),
             static_cast<unsigned>(seconds / 60), static_cast<unsigned>(seconds % 60));
    return text;
}

// The admin dialog and the backdrop window behind progress dialogs.
struct DialogState {
    // May still hold a dialog that has been closed, which is why the code below asks is_open() as
    // well as testing the pointer.
    std::unique_ptr<Dialog> adminPopup;
    lv_obj_t *window = nullptr;
    lv_obj_t *window_content = nullptr;
    // The action the current dialog was built for, 0 once that dialog has been closed. A further
    // status for the same action updates the dialog in place; after a close it builds a new one.
    uint16_t last_admin_action = 0;
    bool popup_in_window = false;
};

// Runs when LVGL deletes the window by a route other than delete_window(), for instance along with
// its parent. Without it both pointers would dangle and create_window() would take the window as
// still there.
void forget_window(lv_event_t *e) {
    auto *d = static_cast<DialogState *>(lv_event_get_user_data(e));
    d->window = nullptr;
    d->window_content = nullptr;
}

// Called for each in-progress status, so an existing window is kept. It sits on the display's top
// layer, above the ordinary screens, and stays there when the screen below is switched.
void create_window(DialogState &d) {
    if (d.window != nullptr)
        return;
    d.window = lv_win_create(lv_disp_get_layer_top(lv_disp_get_default()), 0);
    lv_obj_add_event_cb(d.window, forget_window, LV_EVENT_DELETE, &d);
    lv_obj_set_size(d.window, 320, 240);
    lv_obj_center(d.window);
    lv_obj_set_style_bg_color(d.window, ui_colour565(kBackdropColour), LV_PART_MAIN | LV_STATE_DEFAULT);
    lv_obj_set_style_bg_opa(d.window, LV_OPA_COVER, LV_PART_MAIN | LV_STATE_DEFAULT);
    d.window_content = lv_win_get_content(d.window);
    lv_obj_set_style_bg_color(d.window_content, ui_colour565(kBackdropColour), LV_PART_MAIN | LV_STATE_DEFAULT);
    lv_obj_set_style_bg_opa(d.window_content, LV_OPA_COVER, LV_PART_MAIN | LV_STATE_DEFAULT);
}

void delete_window(DialogState &d) {
    if (d.window == nullptr)
        return;
    // A dialog inside the window goes first, so nothing is left pointing
    // into it; the status then gets a dialog of its own.
    if (d.popup_in_window)
        d.adminPopup.reset();
    // The deletion below happens later, and a new window may be stored in d by then. Were the
    // callback still attached, the old window's delete event would clear the new window's
    // pointers.
    lv_obj_remove_event_cb_with_user_data(d.window, forget_window, &d);
    // Deferred, so the window is not destroyed while one of its own events may still be running.
    lv_obj_del_async(d.window);
    d.window = nullptr;
    d.window_content = nullptr;
}

// A screen switched under an open result (the MCM heard again after an
// installation changes the system state) sets the keys its own way on
// teardown and load; while the result is up, any key still presses its one
// button.
void keep_result_keys(DialogState &d) {
    // A dialog without a button is still showing progress and has no key to restore.
    if (!d.adminPopup || !d.adminPopup->is_open() || d.adminPopup->buttons() == nullptr)
        return;
    lv_obj_t *button = d.adminPopup->buttons();
    // Each of the three steps acts only on a difference, so calling this on every idle pass
    // changes nothing while the keys are still right.
    if (InputManager::get_keypad_state() != KEYPAD_STATE_ENTERS)
        InputManager::enable_keypad_enters();
    lv_group_t *group = InputManager::keypad_group();
    if (lv_obj_get_group(button) != group)
        lv_group_add_obj(group, button);
    if (lv_group_get_focused(group) != button)
        lv_group_focus_obj(button);
}

// The callback holds d by reference, which is sound because processDialog() passes its static.
// dismissable is copied, so a dialog that becomes dismissable later needs its callback set again.
void set_close_callback(DialogState &d, bool dismissable) {
    d.adminPopup->set_close_callback([&d, dismissable] {
        d.last_admin_action = 0;
        if (dismissable)
            InputManager::enable_keypad();
    });
}

} // namespace

// Consumes at most one status per pass. The result picks the status text and whether the backdrop
// exists, the action picks the title and the added text, and then the open dialog is updated or a
// new one built. Setting the action back to none marks the record as read.
void processDialog(CANUpdateInfoObj *state) {
    static DialogState d;
    // The decoder writes the record under the same lock: a status arriving
    // between reading and clearing it is never lost.
    CANCommsGuard guard;
    AdminStatus *r = state->admin_status;
    // No new status: the dialog stays as it is. idle_passes counts the passes since the last
    // status, and the next status sets it back to 0.
    if (r->action == ADMIN_ACTION_NONE) {
        r->active = 0;
        ++r->idle_passes;
        keep_result_keys(d);
        return;
    }
    r->idle_passes = 0;

    std::string text;
    bool dismissable = true;
    // The backdrop lives only as long as the in-progress result. Results not listed here count as
    // failed.
    switch (r->result) {
    case ADMIN_RESULT_COMPLETE:
        text = kStatusComplete;
        delete_window(d);
        break;
    case ADMIN_RESULT_IN_PROGRESS:
        text = kStatusInProgress;
        create_window(d);
        dismissable = false;
        break;
    case ADMIN_RESULT_NO_USB:
        text = kStatusNoUsb;
        delete_window(d);
        break;
    default:
        text = kStatusFailed;
        delete_window(d);
        break;
    }

    const uint16_t action = r->action;
    std::string title;
    for (const ActionText &a : kActions) {
        if (a.action != action)
            continue;
        title = a.title;
        text += a.text;
        // The row's text ends in a newline, so the percentage and the time left stand on a line of
        // their own.
        if (action == ADMIN_ACTION_DISPLAY_DOWNLOADING)
            text += download_progress();
        // Replaces the whole text, dropping the status part that was put in front.
        if (action == ADMIN_ACTION_DISPLAY_FAILED)
            text = kUpdateFailedText;
        break;
    }
    const bool progress = is_progress_action(action);

    // Reached by a final status only if the dialog was not in the backdrop, since delete_window()
    // has already dropped one that was. Example: a configuration load in progress gets a separate
    // dialog, and its completion then turns that same dialog into a dismissable one.
    if (action == d.last_admin_action && d.adminPopup) {
        d.adminPopup->set_title(title);
        d.adminPopup->set_text(text);
        if (progress)
            d.adminPopup->set_progress(CANUpdate_GetProgress_percent());
        // The final status of an action shown in progress must be
        // dismissable like any other final status.
        if (dismissable && d.adminPopup->is_open() && d.adminPopup->buttons() == nullptr) {
            d.adminPopup->make_dismissable();
            InputManager::enable_keypad_enters();
            // The callback set while the action ran was told not to enable the keypad on closing,
            // so it is replaced.
            set_close_callback(d, true);
        }
    } else {
        // Destroys the old dialog before the new one is built; the assignment alone would build
        // the new one first, and both would exist for a moment.
        d.adminPopup.reset();
        // window_content is null unless the result is in progress, so a final status for a
        // progress action falls through to the separate dialog.
        if (progress && d.window_content != nullptr) {
            d.adminPopup = std::make_unique<Dialog>(title, text, dismissable, d.window_content,
                                                    CANUpdate_GetProgress_percent());
            d.popup_in_window = true;
        } else {
            d.adminPopup = std::make_unique<Dialog>(title, text, dismissable, nullptr, -1);
            d.popup_in_window = false;
        }
        if (dismissable)
            InputManager::enable_keypad_enters();
        set_close_callback(d, dismissable);
        d.last_admin_action = action;
    }
    r->action = ADMIN_ACTION_NONE;
}

namespace {

struct BannerState {
    std::unique_ptr<LowBatteryBanner> banner;
    // A closed banner waits here for the next pass: it may be closed from
    // inside its own key's event.
    std::unique_ptr<LowBatteryBanner> retired;
    bool subscribed = false;
    std::atomic<bool> isLowBatteryAlertActive{false};
    bool userNotified = false;
};

// Passed to the banner as its close callback. Moving the pointer keeps the banner alive until the
// next pass and leaves banner empty, which stops the updates.
void close_banner(void *user_data) {
    auto *b = static_cast<BannerState *>(user_data);
    b->retired = std::move(b->banner);
}

} // namespace

// Shows the banner on the first pass that finds the alert active and the active screen registered.
// If the screen is not found, userNotified stays false and the next pass tries again; once set, it
// is not cleared here.
void processLowBatteryBanner(CANUpdateInfoObj *state) {
    static BannerState b;
    b.retired.reset();
    if (!b.subscribed) {
        // The callback runs on the CAN poll thread: it only sets the flag.
        NotificationMapping::subscribe(LOW_BATTERY_NOTIFICATION, [](NotificationCode code) {
            // A code other than the low-battery one clears the flag, so an alert withdrawn before
            // a pass sees it shows no banner.
            b.isLowBatteryAlertActive = code == LOW_BATTERY_NOTIFICATION;
        });
        b.subscribed = true;
    }
    if (b.isLowBatteryAlertActive && !b.userNotified) {
        auto it = Screen_Manager::screens.find(Screen_Manager::active_screen);
        if (it != Screen_Manager::screens.end()) {
            uint32_t soc;
            {
                CANCommsGuard guard;
                soc = state->battery->soc;
            }
            b.banner = std::make_unique<LowBatteryBanner>(it->second->screen_element(), soc, close_banner, &b);
            b.userNotified = true;
        }
    }
    if (b.banner)
        b.banner->update();
}

int saveThrottleType(ThrottleCalibrationContent::ThrottleType type) { return sendThrottleTypeSave(type); }

// Hands back the result of the send call unchanged, as saveThrottleType() does.
int saveThrottleSetpoint(ThrottleCalibrationContent::ThrottleSetpoints setpoint, unsigned short value) {
    return sendThrottleSetpointSave(setpoint, value);
}

// Registers the screens before switching to one, because switch_screen() needs a registered
// target.
void initialise() {
    for (const Builder &b : kBuilders)
        Screen_Manager::add_screen(b.build(), b.type);
    Screen_Manager::Screen_Type first = Screen_Manager::SCREEN_ACCESSORY;
    // Until every screen exists, start on the first one that does.
    if (!Screen_Manager::is_registered(first) && !kBuilders.empty())
        first = kBuilders.front().type;
    Screen_Manager::switch_screen(first);
}

void update() {
    static uint32_t last_night_mode_state = NIGHT_MODE_UNKNOWN;
    static uint64_t night_mode_unknown_start_time = 0;
    static bool first_pass_done = false;

    // The same record serves the whole pass and is also written to: the dialog clears its action,
    // and the night default goes into it below.
    CANUpdateInfoObj *state = findCANCommunicator();
    // One pass reads one state: the decoder waits for the pass to end.
    CANCommsGuard guard;

    Screen_Manager::update();
    const uint8_t noted_state = state->system_state;
    // This call and the next take the CAN guard again while this function holds it, so the lock
    // must allow nesting on one thread.
    processDialog(state);
    processLowBatteryBanner(state);

    if (state->night_mode != last_night_mode_state) {
        last_night_mode_state = state->night_mode;
        apply_night_mode(last_night_mode_state);
    }

    uint64_t now = now_ns();
    // The minute runs from the first pass and is not restarted when the flag changes.
    if (!first_pass_done) {
        night_mode_unknown_start_time = now;
        first_pass_done = true;
    }
    // Runs after the comparison above, so the default is applied on the following pass as an
    // ordinary change to off. With a first pass at 5 s, the flag may stay unknown up to and
    // including 65 s.
    if (state->night_mode == NIGHT_MODE_UNKNOWN && now - night_mode_unknown_start_time > kNightModeUnknownNs)
        state->night_mode = NIGHT_MODE_OFF;

    bool plug_disconnected = state->charge_plug_disconnected != 0;
    // Both directions are remembered, but only unplugging raises an event.
    if (plug_disconnected != last_charge_plug_disconnected) {
        if (plug_disconnected)
            State_Machine::process_event(State_Machine::EVENT_PLUG_DISCONNECTED);
        last_charge_plug_disconnected = plug_disconnected;
    }

    if (noted_state != last_state)
        raise_state_event(noted_state);
    last_state = noted_state;
}

} // namespace lvgl_ui
