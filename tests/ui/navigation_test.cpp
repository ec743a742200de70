/*
 * Tests how events become screen changes or frames to the MCM. State_Machine takes an event, looks
 * at the active screen and the system state, and either has Screen_Manager switch or sends a
 * request; a switch tears the old screen down, then loads and updates the new one. The registered
 * screens write what happens to them into calls(), each entry starting with the screen type's
 * number, while outgoing frames are collected separately. sent_texts() empties its record as it
 * reads, so each check sees only the frames since the one before. Both records have to be cleared
 * after set-up, since registering and switching leave entries too.
 */
#include "ui_fixture.h"

#include "AdminActions.h"
#include "notifications/NotificationMapping.h"

namespace {

using ui_test::calls;
using ui_test::register_screen;
using Type = Screen_Manager::Screen_Type;
using Event = State_Machine::Event;

// Registers nothing by itself, so each test decides which screens exist.
class ScreenManagerTest : public ui_test::UiTest {};

// Registers a screen for each type, so that an event which changes nothing does so by rule and not
// for lack of a target.
class StateMachineTest : public ui_test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        for (Type t : ui_test::all_screens())
            register_screen(t);
    }
    // Starts on from with nothing recorded.
    void start_on(Type from, uint8_t system_state) {
        // The records are cleared last because the switch itself fills them: starting on the drive
        // screen, for example, sends 5E4#04, which would otherwise be taken for an effect of the
        // event under test.
        set_system_state(system_state);
        Screen_Manager::switch_screen(from);
        calls().clear();
        link_test::take_sent();
    }
};

} // namespace

TEST_F(ScreenManagerTest, the_first_switch_tears_nothing_down_and_a_load_updates_before_showing) {
    register_screen(Screen_Manager::SCREEN_ACCESSORY);
    register_screen(Screen_Manager::SCREEN_STANDBY_INFO);
    // Screens are initialised on registration, not on their first load. The accessory screen is
    // type 4 and standby info is type 25.
    EXPECT_EQ(calls(), (std::vector<std::string>{"4 initialise", "25 initialise"}));
    calls().clear();

    Screen_Manager::switch_screen(Screen_Manager::SCREEN_ACCESSORY);
    // There is no teardown entry, as no screen was active before. The update inside the load runs
    // while the screen is still hidden, so its entry lacks "shown"; this way the screen already
    // has current values when it appears.
    EXPECT_EQ(calls(), (std::vector<std::string>{"4 load", "4 update"}));
    EXPECT_EQ(lv_scr_act(), Screen_Manager::screens[Screen_Manager::SCREEN_ACCESSORY]->screen_element()->lvgl_object());

    calls().clear();
    Screen_Manager::switch_screen(Screen_Manager::SCREEN_STANDBY_INFO);
    // By now the screen is visible, so this update is recorded as "25 update shown", in contrast
    // to the one made during the load.
    Screen_Manager::update();
    Screen_Manager::send_button_event(global_enums::BUTTON_RIGHT);
    EXPECT_EQ(calls(), (std::vector<std::string>{"4 teardown", "25 load", "25 update", "25 update shown",
                                                 "25 button 3"}));
}

TEST_F(ScreenManagerTest, a_second_screen_of_a_type_is_discarded_and_an_unregistered_type_does_nothing) {
    register_screen(Screen_Manager::SCREEN_ACCESSORY);
    lv_obj_t *first = Screen_Manager::screens[Screen_Manager::SCREEN_ACCESSORY]->screen_element()->lvgl_object();
    // The first screen has to survive, since its LVGL object may already be in use. The unchanged
    // object pointer proves that it was kept and not replaced.
    register_screen(Screen_Manager::SCREEN_ACCESSORY);
    EXPECT_EQ(Screen_Manager::screens.size(), 1u);
    EXPECT_EQ(Screen_Manager::screens[Screen_Manager::SCREEN_ACCESSORY]->screen_element()->lvgl_object(), first);

    calls().clear();
    // No switch has succeeded yet in this test, so the update and the button event find no active
    // screen and must do nothing.
    Screen_Manager::switch_screen(Screen_Manager::SCREEN_SETTINGS);
    Screen_Manager::update();
    Screen_Manager::send_button_event(global_enums::BUTTON_LEFT);
    EXPECT_TRUE(calls().empty());
}

TEST_F(ScreenManagerTest, every_switch_to_the_drive_screen_asks_for_the_log_number) {
    register_screen(Screen_Manager::SCREEN_DRIVE);
    register_screen(Screen_Manager::SCREEN_ACCESSORY);
    Screen_Manager::switch_screen(Screen_Manager::SCREEN_DRIVE);
    // Switching to the screen that is already active counts as a full switch and asks again. Three
    // switches, two of them to the drive screen, therefore give two requests.
    Screen_Manager::switch_screen(Screen_Manager::SCREEN_DRIVE);
    Screen_Manager::switch_screen(Screen_Manager::SCREEN_ACCESSORY);
    EXPECT_EQ(sent_texts(), (std::vector<std::string>{"5E4#04", "5E4#04"}));
}

TEST_F(StateMachineTest, navigation_events_lead_to_their_screens_in_each_system_state) {
    // Going home leads to drive in state 2, to charging in state 3 and to accessory in state 4.
    // State 7 is none of these and falls back to accessory.
    constexpr uint8_t kDrive = 2, kCharging = 3, kStandby = 4, kStarting = 7;
    // Each row sets the system state, starts on one screen, raises one event and names the screen
    // it must lead to. The state matters for the events that go home: next on the settings screen
    // leads to drive, charging or accessory depending on it alone. A new screen or event needs its
    // row here.
    struct Case {
        const char *name;
        uint8_t system_state;
        Type from;
        Event event;
        Type to;
    } cases[] = {
        {"standby: accessory, next", kStandby, Screen_Manager::SCREEN_ACCESSORY, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_STANDBY_INFO},
        {"standby: standby info, next", kStandby, Screen_Manager::SCREEN_STANDBY_INFO, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_SETTINGS},
        {"standby: settings, next is home", kStandby, Screen_Manager::SCREEN_SETTINGS, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_ACCESSORY},
        {"no link yet: settings, next is accessory", kStarting, Screen_Manager::SCREEN_SETTINGS,
         State_Machine::EVENT_NEXT, Screen_Manager::SCREEN_ACCESSORY},
        {"drive: drive, next", kDrive, Screen_Manager::SCREEN_DRIVE, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_POWERTRAIN_INFO},
        {"drive: powertrain info, next", kDrive, Screen_Manager::SCREEN_POWERTRAIN_INFO, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_SETTINGS},
        {"drive: settings, next is drive", kDrive, Screen_Manager::SCREEN_SETTINGS, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_DRIVE},
        {"charging: settings, next is charging", kCharging, Screen_Manager::SCREEN_SETTINGS,
         State_Machine::EVENT_NEXT, Screen_Manager::SCREEN_CHARGING},
        {"diagnostics: battery, next", kStandby, Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR},
        {"diagnostics: motor, next", kStandby, Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_INFORMATION},
        {"diagnostics: information, next", kStandby, Screen_Manager::SCREEN_INFORMATION, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_THROTTLE_DIAGNOSTIC},
        {"diagnostics: throttle, next wraps", kStandby, Screen_Manager::SCREEN_THROTTLE_DIAGNOSTIC,
         State_Machine::EVENT_NEXT, Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY},
        {"about, next", kStandby, Screen_Manager::SCREEN_ABOUT, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_SETTINGS},
        {"logs, next", kStandby, Screen_Manager::SCREEN_LOGS, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_SETTINGS},
        {"update menu, next", kStandby, Screen_Manager::SCREEN_UPDATE_MENU, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_SETTINGS},
        {"options, next", kStandby, Screen_Manager::SCREEN_OPTIONS_MENU, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_SETTINGS},
        {"service, next", kStandby, Screen_Manager::SCREEN_SERVICE, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_SETTINGS},
        {"calibration, return", kStandby, Screen_Manager::SCREEN_THROTTLE_CALIBRATION, State_Machine::EVENT_RETURN,
         Screen_Manager::SCREEN_SERVICE},
        {"drive health, next", kDrive, Screen_Manager::SCREEN_DRIVE_HEALTH, State_Machine::EVENT_NEXT,
         Screen_Manager::SCREEN_SERVICE},
        {"home while standby", kStandby, Screen_Manager::SCREEN_ABOUT, State_Machine::EVENT_HOME,
         Screen_Manager::SCREEN_ACCESSORY},
        {"home while driving", kDrive, Screen_Manager::SCREEN_LOGS, State_Machine::EVENT_HOME,
         Screen_Manager::SCREEN_DRIVE},
        {"home while charging", kCharging, Screen_Manager::SCREEN_NOTIFICATIONS, State_Machine::EVENT_HOME,
         Screen_Manager::SCREEN_CHARGING},
        {"state charging", kCharging, Screen_Manager::SCREEN_ACCESSORY, State_Machine::EVENT_STATE_CHARGING,
         Screen_Manager::SCREEN_CHARGING},
        {"plug disconnected", kStandby, Screen_Manager::SCREEN_CHARGING, State_Machine::EVENT_PLUG_DISCONNECTED,
         Screen_Manager::SCREEN_ACCESSORY},
        {"state standby", kStandby, Screen_Manager::SCREEN_DRIVE, State_Machine::EVENT_STATE_ACCESSORY,
         Screen_Manager::SCREEN_ACCESSORY},
        {"state drive", kDrive, Screen_Manager::SCREEN_ACCESSORY, State_Machine::EVENT_STATE_DRIVE,
         Screen_Manager::SCREEN_DRIVE},
        {"state shutdown", 0, Screen_Manager::SCREEN_DRIVE, State_Machine::EVENT_STATE_SHUTDOWN,
         Screen_Manager::SCREEN_SHUTDOWN},
        {"battery diagnostics", kStandby, Screen_Manager::SCREEN_SETTINGS, State_Machine::EVENT_BATTERY_DIAGNOSTICS,
         Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY},
        {"settings", kStandby, Screen_Manager::SCREEN_ACCESSORY, State_Machine::EVENT_SETTINGS,
         Screen_Manager::SCREEN_SETTINGS},
        {"fault history", kStandby, Screen_Manager::SCREEN_LOGS, State_Machine::EVENT_FAULT_HISTORY,
         Screen_Manager::SCREEN_FAULT_HISTORY},
        {"throttle calibration", kStandby, Screen_Manager::SCREEN_SERVICE, State_Machine::EVENT_THROTTLE_CALIBRATION,
         Screen_Manager::SCREEN_THROTTLE_CALIBRATION},
        {"about", kStandby, Screen_Manager::SCREEN_SETTINGS, State_Machine::EVENT_ABOUT, Screen_Manager::SCREEN_ABOUT},
        {"logs", kStandby, Screen_Manager::SCREEN_SETTINGS, State_Machine::EVENT_LOGS, Screen_Manager::SCREEN_LOGS},
        {"update menu", kStandby, Screen_Manager::SCREEN_SETTINGS, State_Machine::EVENT_UPDATE_MENU,
         Screen_Manager::SCREEN_UPDATE_MENU},
        {"service", kStandby, Screen_Manager::SCREEN_SETTINGS, State_Machine::EVENT_SERVICE,
         Screen_Manager::SCREEN_SERVICE},
        {"drive health", kStandby, Screen_Manager::SCREEN_SERVICE, State_Machine::EVENT_DRIVE_HEALTH,
         Screen_Manager::SCREEN_DRIVE_HEALTH},
        {"options", kStandby, Screen_Manager::SCREEN_SETTINGS, State_Machine::EVENT_OPTIONS,
         Screen_Manager::SCREEN_OPTIONS_MENU},
    };
    for (const Case &c : cases) {
        // Adds the row's name to failure messages, which would otherwise all point to the same
        // lines.
        SCOPED_TRACE(c.name);
        start_on(c.from, c.system_state);
        State_Machine::process_event(c.event);
        EXPECT_EQ(Screen_Manager::active_screen, c.to);
        // Stops before front() is called on an empty record, which would be undefined.
        ASSERT_FALSE(calls().empty());
        // The first entry must be the teardown of the starting screen, which shows that the event
        // caused a real switch and that the old screen was released before the new one was loaded.
        EXPECT_EQ(calls().front(), std::to_string(c.from) + " teardown");
    }
}

TEST_F(StateMachineTest, next_on_a_screen_without_successor_and_unused_events_change_nothing) {
    // Screens that are left by a home or state event, not by next or return.
    const Type dead_ends[] = {Screen_Manager::SCREEN_DRIVE_EFFICIENCY, Screen_Manager::SCREEN_CHARGING,
                              Screen_Manager::SCREEN_NOTIFICATIONS, Screen_Manager::SCREEN_FAULT_HISTORY,
                              Screen_Manager::SCREEN_SHUTDOWN};
    for (Type t : dead_ends) {
        SCOPED_TRACE(t);
        start_on(t, 2);
        State_Machine::process_event(State_Machine::EVENT_NEXT);
        State_Machine::process_event(State_Machine::EVENT_RETURN);
        EXPECT_EQ(Screen_Manager::active_screen, t);
        // An ignored event must not reload the current screen either, since that would tear it
        // down and build it up again.
        EXPECT_TRUE(calls().empty()) << "no teardown, no load";
    }
    start_on(Screen_Manager::SCREEN_ACCESSORY, 4);
    // Event numbers without an effect, among them 1000, well past the others. Casting plain
    // integers reaches them without needing names, and they must cause neither a screen call nor a
    // frame.
    for (int e : {7, 17, 20, 23, 43, 1000})
        State_Machine::process_event(static_cast<Event>(e));
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(sent_texts().empty());
}

TEST_F(StateMachineTest, home_on_the_drive_screen_reloads_it_and_asks_again) {
    start_on(Screen_Manager::SCREEN_DRIVE, 2);
    State_Machine::process_event(State_Machine::EVENT_HOME);
    // Home does not stop at finding the drive screen already active: it is torn down and loaded
    // again. The update made during the load says "shown" here because the same screen is still
    // the visible one, unlike on a switch between two screens.
    EXPECT_EQ(calls(), (std::vector<std::string>{"5 teardown", "5 load", "5 update shown"}));
    // The reload counts as a switch to the drive screen, so the log number is requested once more.
    EXPECT_EQ(sent_texts(), (std::vector<std::string>{"5E4#04"}));
}

TEST_F(StateMachineTest, the_notifications_key_needs_an_error_or_a_warning_and_the_low_battery_code_is_neither) {
    start_on(Screen_Manager::SCREEN_ACCESSORY, 4);
    // The low battery code alone leaves the key without effect, although a notification is
    // present.
    NotificationMapping::add(LOW_BATTERY_NOTIFICATION);
    State_Machine::process_event(State_Machine::EVENT_NOTIFICATIONS);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ACCESSORY);
    EXPECT_TRUE(calls().empty());

    // This code counts as an error or a warning, so the same key now opens the screen. The low
    // battery code is still set and does not get in the way.
    NotificationMapping::add(NotificationCode(0x201));
    State_Machine::process_event(State_Machine::EVENT_NOTIFICATIONS);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_NOTIFICATIONS);
}

TEST_F(StateMachineTest, a_switch_to_a_screen_not_registered_is_dropped) {
    // Takes away the target of both events below, since home also means the drive screen in system
    // state 2.
    Screen_Manager::screens.erase(Screen_Manager::SCREEN_DRIVE);
    start_on(Screen_Manager::SCREEN_ACCESSORY, 2);
    State_Machine::process_event(State_Machine::EVENT_STATE_DRIVE);
    State_Machine::process_event(State_Machine::EVENT_HOME);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ACCESSORY);
    // The target has to be looked up before the current screen is torn down; otherwise a dropped
    // switch would leave a dead screen on display. The log number request must be skipped as well,
    // as no drive screen is loaded.
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(sent_texts().empty());
}

TEST_F(StateMachineTest, commands_go_to_the_mcm_and_diagnostics_stay_enabled) {
    start_on(Screen_Manager::SCREEN_DRIVE, 2);
    State_Machine::process_event(State_Machine::EVENT_REVERSE_FLOW_ON);
    State_Machine::process_event(State_Machine::EVENT_REVERSE_FLOW_OFF);
    State_Machine::process_event(State_Machine::EVENT_REVERSE_BUCKET_TOGGLE);
    State_Machine::process_event(State_Machine::EVENT_NIGHT_MODE_TOGGLE);
    // One frame for each event, in the order raised. None of these commands waits for a quiet
    // status record, unlike the admin commands below.
    EXPECT_EQ(sent_texts(), (std::vector<std::string>{"5E4#06", "5E4#05", "5E4#09", "5E4#0A"}));

    // Shows that the flag starts out off, so that the check after the event proves a change.
    EXPECT_FALSE(State_Machine::show_diagnostic());
    State_Machine::process_event(State_Machine::EVENT_ENABLE_DIAGNOSTICS);
    EXPECT_TRUE(State_Machine::show_diagnostic());
    EXPECT_TRUE(calls().empty()) << "no screen change";
    // The system state comes from start_on() and is not altered by the commands.
    EXPECT_TRUE(State_Machine::is_drive());
}

// Covers the two conditions for sending an admin command, more than 50 quiet passes and no status
// being processed, and the reset that follows a send. The fields are set by hand and no UI pass
// runs here, so the counter changes only where the test or a send changes it.
TEST_F(StateMachineTest, an_admin_command_waits_for_a_quiet_status_record) {
    struct Case {
        const char *name;
        Event event;
        // The first data byte numbers the command from 00 to 05. The two update commands are two
        // bytes long, while the others are filled up to eight with zeros.
        const char *frame;
    } cases[] = {
        {"load configuration", State_Machine::EVENT_LOAD_CONFIG, "5EF#0064000000000000"},
        {"export configuration", State_Machine::EVENT_EXPORT_CONFIG, "5EF#0164000000000000"},
        {"export logs", State_Machine::EVENT_EXPORT_LOG, "5EF#0264000000000000"},
        {"software update", State_Machine::EVENT_UPDATE_MCM_SOFTWARE, "5EF#0364"},
        {"reboot", State_Machine::EVENT_REBOOT_MCM, "5EF#0464000000000000"},
        {"display update", State_Machine::EVENT_DISPLAY_UPDATE, "5EF#0564"},
    };
    AdminStatus *a = findCANCommunicator()->admin_status;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the record up again for each row, because the row before ended with the counter at
        // 0.
        a->active = 0;
        a->idle_passes = 50;
        State_Machine::process_event(c.event);
        EXPECT_TRUE(sent_texts().empty()) << "50 quiet passes are not enough";
        // Enough passes now, but a status is active, so this step tests the second condition
        // alone.
        a->idle_passes = 51;
        a->active = 1;
        State_Machine::process_event(c.event);
        EXPECT_TRUE(sent_texts().empty()) << "a status is being processed";
        // Only the active flag is cleared. The counter still stands at 51, which shows that a
        // refused command does not restart the wait.
        a->active = 0;
        State_Machine::process_event(c.event);
        EXPECT_EQ(sent_texts(), (std::vector<std::string>{c.frame}));
        // The reset is what absorbs the repeated press below: with the counter at 0 the same event
        // is refused until another 51 passes have gone by.
        EXPECT_EQ(a->idle_passes, 0);
        State_Machine::process_event(c.event);
        EXPECT_TRUE(sent_texts().empty()) << "a repeated press is absorbed";
    }
}
