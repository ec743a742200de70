// lvgl_ui keeps run-once state (the first pass, the banner shown once per
// run), as the product does: each test needs a fresh process, as ctest runs
// them.

#include "ui_fixture.h"

#include "CANUpdate.h"
#include "SystemControl.h"
#include "lcd_backlight.h"
#include "legacy/settings.h"
#include "notifications/NotificationMapping.h"
#include "ui/screens/lvgl_ui.h"

#include <climits>
#include <functional>
#include <unistd.h>

namespace {

using ui_test::calls;
using Type = Screen_Manager::Screen_Type;

// Clock time added after each UI pass; the timing checks below count it in.
constexpr uint32_t kFrameMs = 30;

// Starts each test on the accessory screen with a screen registered for each type and with nothing
// recorded. Registration comes before the switch because a switch to an unregistered type does
// nothing, and the records are emptied last so that set-up traffic does not show up in a test's
// expectations.
class OrchestrationTest : public ui_test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        for (Type t : ui_test::all_screens())
            ui_test::register_screen(t);
        Screen_Manager::switch_screen(Screen_Manager::SCREEN_ACCESSORY);
        calls().clear();
        link_test::take_sent();
    }
    // n UI passes, one per frame.
    static void frames(int n) {
        // The pass comes before the time step, so a clock change made with run_ms() is first seen
        // by the next call of frames().
        for (int i = 0; i < n; ++i) {
            lvgl_ui::update();
            run_ms(kFrameMs);
        }
    }
    // Posts a status as the MCM would, under the communication guard, which is released on return
    // and so before the next UI pass. The result codes used below are 11 for in progress and 0 for
    // complete; others report a failure.
    static void admin_status(uint8_t result, uint16_t action) {
        CANCommsGuard guard;
        AdminStatus *a = findCANCommunicator()->admin_status;
        a->result = result;
        a->action = action;
        a->active = 1;
    }
    // Reads or changes the shared record under the guard. The guard covers only the call of f, so
    // f should finish its work there and not keep the pointer.
    template <class F> static void with_state(F f) {
        CANCommsGuard guard;
        f(findCANCommunicator());
    }
};

// Every message box shown, topmost last.
void collect_boxes(lv_obj_t *o, std::vector<lv_obj_t *> &out) {
    // A match is added before its children are searched, and later siblings, which LVGL draws on
    // top, come later in the list.
    if (lv_obj_check_type(o, &lv_msgbox_class))
        out.push_back(o);
    for (uint32_t i = 0; i < lv_obj_get_child_cnt(o); ++i)
        collect_boxes(lv_obj_get_child(o, i), out);
}

// Searches below the top layer at any depth, because a box may sit inside a backdrop window
// instead of directly on the layer. The active screen is not searched.
std::vector<lv_obj_t *> boxes() {
    std::vector<lv_obj_t *> out;
    collect_boxes(lv_layer_top(), out);
    return out;
}

// LVGL makes no title label for an empty title.
std::string title_of(lv_obj_t *box) {
    // A missing title reads as an empty string, so callers need no null check. The text is copied
    // and stays valid after the dialog is changed or deleted.
    lv_obj_t *title = lv_msgbox_get_title(box);
    return title != nullptr ? lv_label_get_text(title) : "";
}
std::string text_of(lv_obj_t *box) { return lv_label_get_text(lv_msgbox_get_text(box)); }
// LVGL keeps a message box's buttons in a button matrix that is a direct child of the box, so one
// level is enough.
bool has_button(lv_obj_t *box) {
    for (uint32_t i = 0; i < lv_obj_get_child_cnt(box); ++i)
        if (lv_obj_check_type(lv_obj_get_child(box, i), &lv_btnmatrix_class))
            return true;
    return false;
}
// The full-screen backdrop window behind progress dialogs.
bool backdrop_shown() {
    for (uint32_t i = 0; i < lv_obj_get_child_cnt(lv_layer_top()); ++i)
        if (lv_obj_check_type(lv_obj_get_child(lv_layer_top(), i), &lv_win_class))
            return true;
    return false;
}

} // namespace

TEST_F(OrchestrationTest, system_state_changes_select_the_home_screens) {
    frames(5);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ACCESSORY) << "no state from the MCM yet";
    // Five passes without a known state must not load any screen, not even the accessory screen
    // again.
    for (const std::string &c : calls())
        EXPECT_EQ(c.find("load"), std::string::npos) << c;

    struct Case {
        uint8_t state;
        Type screen;
    } cases[] = {{2, Screen_Manager::SCREEN_DRIVE},     {4, Screen_Manager::SCREEN_ACCESSORY},
                 {3, Screen_Manager::SCREEN_CHARGING},  {1, Screen_Manager::SCREEN_CHARGING},
                 {0, Screen_Manager::SCREEN_SHUTDOWN},  {9, Screen_Manager::SCREEN_SHUTDOWN},
                 {0, Screen_Manager::SCREEN_SHUTDOWN},  {2, Screen_Manager::SCREEN_DRIVE}};
    for (const Case &c : cases) {
        set_system_state(c.state);
        frames(2);
        EXPECT_EQ(Screen_Manager::active_screen, c.screen) << "state " << int(c.state);
    }
    // The last row left the drive screen active with state 2. Moving on by key and running more
    // passes shows that only a change of state selects a home screen; otherwise the operator would
    // be thrown back to it on each pass.
    State_Machine::process_event(State_Machine::EVENT_NEXT);
    frames(3);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_POWERTRAIN_INFO) << "an unchanged state stays";
}

TEST_F(OrchestrationTest, only_a_plug_that_becomes_disconnected_returns_to_the_accessory_screen) {
    with_state([](CANUpdateInfoObj *s) { s->charge_plug_disconnected = 1; });
    frames(2);
    // Moves off the accessory screen first, since a return to it could not be seen from there.
    Screen_Manager::switch_screen(Screen_Manager::SCREEN_ABOUT);
    frames(2);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ABOUT) << "disconnected from the start";

    with_state([](CANUpdateInfoObj *s) { s->charge_plug_disconnected = 0; });
    frames(2);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ABOUT) << "connecting raises nothing";
    with_state([](CANUpdateInfoObj *s) { s->charge_plug_disconnected = 1; });
    frames(2);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ACCESSORY);
}

TEST_F(OrchestrationTest, night_mode_defaults_to_day_after_a_minute_and_follows_the_mcm) {
    // Bleep off and a level of 5000 both differ from the day settings, so the checks below can
    // tell when day mode has been applied.
    if (SettingsIsBleepEnabled())
        SettingsToggleBleep();
    lcd_set_saved_backlight_level(5000);
    frames(1);
    // Counted from the first pass, the next one comes at 30 + 59,900 = 59,930 ms, just short of a
    // minute. The one after the further 200 ms comes at 60,160 ms, just past it.
    run_ms(59'900);
    frames(1);
    with_state([](CANUpdateInfoObj *s) { EXPECT_EQ(s->night_mode, NIGHT_MODE_UNKNOWN); });
    EXPECT_FALSE(SettingsIsBleepEnabled());

    run_ms(200);
    frames(2);
    with_state([](CANUpdateInfoObj *s) { EXPECT_EQ(s->night_mode, NIGHT_MODE_OFF); });
    EXPECT_EQ(lcd_get_saved_backlight_level(), 10000);
    EXPECT_EQ(lcd_get_current_backlight_level(), 10000);
    EXPECT_EQ(System::current_backlight_level_index, 0);
    EXPECT_TRUE(SettingsIsBleepEnabled());

    // Leaves the home screen so that the return caused by the night mode change is visible.
    Screen_Manager::switch_screen(Screen_Manager::SCREEN_SETTINGS);
    calls().clear();
    with_state([](CANUpdateInfoObj *s) { s->night_mode = NIGHT_MODE_ON; });
    frames(1);
    EXPECT_EQ(lcd_get_saved_backlight_level(), 0);
    EXPECT_EQ(lcd_get_current_backlight_level(), 0) << "the first night level";
    EXPECT_FALSE(SettingsIsBleepEnabled());
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ACCESSORY) << "back to the home screen";

    // If each pass toggled the bleep again, three passes would leave it on. An even number would
    // bring it back to off and hide the repeat.
    frames(3);
    EXPECT_FALSE(SettingsIsBleepEnabled()) << "acted on once";
    with_state([](CANUpdateInfoObj *s) { s->night_mode = NIGHT_MODE_OFF; });
    frames(1);
    EXPECT_EQ(lcd_get_saved_backlight_level(), 10000);
    EXPECT_EQ(lcd_get_current_backlight_level(), 10000);
    EXPECT_TRUE(SettingsIsBleepEnabled());
}

TEST_F(OrchestrationTest, statuses_of_one_action_share_a_dialog_and_another_action_replaces_it) {
    admin_status(11, ADMIN_ACTION_EXPORT_LOGS);
    frames(1);
    ASSERT_EQ(boxes().size(), 1u);
    // Kept to tell an updated dialog from a new one by its address.
    lv_obj_t *box = boxes()[0];
    EXPECT_EQ(title_of(box), "Export Logs");
    EXPECT_EQ(text_of(box), "Do not remove USB drive.\nDo not power off.\n\n");
    EXPECT_FALSE(has_button(box));
    EXPECT_TRUE(backdrop_shown());
    EXPECT_EQ(InputManager::get_keypad_state(), KEYPAD_STATE_DISABLED) << "keys untouched while in progress";

    admin_status(11, ADMIN_ACTION_EXPORT_LOGS);
    frames(1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], box) << "updated in place";

    admin_status(11, ADMIN_ACTION_LOAD_CONFIG);
    frames(1);
    ASSERT_EQ(boxes().size(), 1u);
    // The old pointer is only compared, not read, because its dialog has been replaced.
    EXPECT_NE(boxes()[0], box);
    EXPECT_EQ(title_of(boxes()[0]), "Load Configuration");
}

TEST_F(OrchestrationTest, the_final_status_of_an_action_in_progress_becomes_dismissable_in_place) {
    admin_status(11, ADMIN_ACTION_EXPORT_LOGS);
    frames(1);
    // at() throws if there is no box, which fails the test instead of reading past the end.
    lv_obj_t *box = boxes().at(0);

    admin_status(10, ADMIN_ACTION_EXPORT_LOGS);
    frames(2);
    ASSERT_EQ(boxes().size(), 1u);
    // The same object has to change from a progress dialog into a closable one: it gains a button,
    // loses its backdrop and lets keys through to the dialog.
    EXPECT_EQ(boxes()[0], box);
    EXPECT_EQ(text_of(box), "No USB drive found.\nPlease ensure that your USB drive is inserted into the MCM, and is "
                            "formatted with FAT32.\n");
    EXPECT_TRUE(has_button(box)) << "the operator can close it";
    EXPECT_FALSE(backdrop_shown());
    EXPECT_EQ(InputManager::get_keypad_state(), KEYPAD_STATE_ENTERS);

    tap(2);
    frames(1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(InputManager::get_keypad_state(), KEYPAD_STATE_ENABLED);

    // Sharing depends on the dialog still being open, not on the action code alone.
    admin_status(0, ADMIN_ACTION_EXPORT_LOGS);
    frames(1);
    ASSERT_EQ(boxes().size(), 1u) << "after a dismissal the same action gets a new dialog";
    EXPECT_EQ(text_of(boxes()[0]), "Complete!\n");
    EXPECT_TRUE(has_button(boxes()[0]));
}

TEST_F(OrchestrationTest, unknown_codes_give_an_untitled_failure) {
    admin_status(99, 0x1234);
    frames(1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(title_of(boxes()[0]), "");
    EXPECT_EQ(text_of(boxes()[0]), "Failed!\n");
    EXPECT_TRUE(has_button(boxes()[0]));
    // The open dialog has no title label, so updating it in place must cope with a null title.
    admin_status(11, 0x1234);
    frames(1);
    ASSERT_EQ(boxes().size(), 1u) << "updated in place, without a title";
    EXPECT_EQ(text_of(boxes()[0]), "Do not remove USB drive.\nDo not power off.\n\n");
}

TEST_F(OrchestrationTest, an_admin_command_waits_51_passes_after_the_last_status) {
    admin_status(0, ADMIN_ACTION_EXPORT_LOGS);
    frames(1);
    tap(0); // dismiss
    // Drops anything sent so far, so that the final check sees only what the loop causes.
    link_test::take_sent();
    // The event is raised before each pass but is refused until 51 quiet passes have gone by.
    // Sending starts the count again, and 60 passes hold one such wait but not two, so exactly one
    // frame is expected.
    for (int pass = 0; pass < 60; ++pass) {
        State_Machine::process_event(State_Machine::EVENT_EXPORT_LOG);
        frames(1);
    }
    EXPECT_EQ(sent_texts(), (std::vector<std::string>{"5EF#0264000000000000"}));
    with_state([](CANUpdateInfoObj *s) { EXPECT_EQ(s->admin_status->active, 0); });
}

TEST_F(OrchestrationTest, a_display_update_shows_its_phases_over_a_backdrop_then_a_dismissable_result) {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(m_root.file("work").c_str()), 0); // the update's cksum.txt goes there
    const std::string kInProgress = "Do not remove USB drive.\nDo not power off.\n\n";
    const uint8_t line[7] = {1, 2, 3, 4, 5, 6, 7};
    // 420 of 1000 bytes, then ms of boat time.
    auto receive_42_percent_in = [&](uint32_t ms) {
        // Programming restarts with each call, so the second estimate uses 3.7 s alone. 60 lines
        // of 7 bytes make 420 of 1000, or 42%, and the time left is elapsed * 580 / 420: 135.5 s
        // gives 187.1 s, shown as 3:07, and 3.7 s gives 5.1 s, shown as 0:05. Cutting the elapsed
        // time to whole seconds first would give 3:06 and 0:04.
        CANUpdate_StartProgramming(0, 1000);
        for (uint8_t n = 0; n < 60; ++n)
            CANUpdate_WriteLine(n, line, sizeof line);
        run_ms(ms);
    };
    auto progress_bar = [] {
        std::vector<lv_obj_t *> bars;
        // A lambda cannot name itself through auto, so the recursive walk goes through
        // std::function.
        std::function<void(lv_obj_t *)> walk = [&](lv_obj_t *o) {
            if (lv_obj_check_type(o, &lv_bar_class))
                bars.push_back(o);
            for (uint32_t i = 0; i < lv_obj_get_child_cnt(o); ++i)
                walk(lv_obj_get_child(o, i));
        };
        walk(lv_layer_top());
        // Null stands for none as well as for more than one, so a non-null result proves that
        // exactly one bar exists.
        return bars.size() == 1 ? bars[0] : nullptr;
    };

    admin_status(11, ADMIN_ACTION_DISPLAY_SETUP);
    frames(1);
    EXPECT_TRUE(backdrop_shown());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(title_of(boxes()[0]), "Display Update");
    EXPECT_EQ(text_of(boxes()[0]), kInProgress + "Setting Up");
    ASSERT_NE(progress_bar(), nullptr);
    EXPECT_EQ(lv_bar_get_value(progress_bar()), 0);

    receive_42_percent_in(135'500);
    admin_status(11, ADMIN_ACTION_DISPLAY_DOWNLOADING);
    frames(1);
    ASSERT_EQ(boxes().size(), 1u);
    // Setting up and downloading are different actions, so this is a new dialog. Its address is
    // kept to show that the next download status reuses it.
    lv_obj_t *downloading = boxes()[0];
    EXPECT_EQ(text_of(downloading), kInProgress + "Downloading:\n42% 3:07 remaining");
    ASSERT_NE(progress_bar(), nullptr) << "one bar: the setting-up one went with its dialog";
    EXPECT_EQ(lv_bar_get_value(progress_bar()), 420);

    receive_42_percent_in(3'700);
    admin_status(11, ADMIN_ACTION_DISPLAY_DOWNLOADING);
    frames(1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], downloading) << "updated in place";
    EXPECT_EQ(text_of(downloading), kInProgress + "Downloading:\n42% 0:05 remaining");

    admin_status(11, ADMIN_ACTION_DISPLAY_INSTALLING);
    frames(1);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(text_of(boxes()[0]), kInProgress + "Installing: this should take about a minute");

    admin_status(0, ADMIN_ACTION_DISPLAY_FINISHED);
    frames(2);
    EXPECT_FALSE(backdrop_shown());
    EXPECT_EQ(progress_bar(), nullptr);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(text_of(boxes()[0]), "Complete!\nPlease remove your USB drive, power off, and power on.");
    EXPECT_TRUE(has_button(boxes()[0]));
    EXPECT_EQ(InputManager::get_keypad_state(), KEYPAD_STATE_ENTERS);

    // The finished dialog is still open here. The new update replaces it, and the failure then
    // replaces the set-up dialog, which leaves a single box.
    admin_status(11, ADMIN_ACTION_DISPLAY_SETUP);
    frames(1);
    admin_status(3, ADMIN_ACTION_DISPLAY_FAILED);
    frames(2);
    EXPECT_FALSE(backdrop_shown());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(text_of(boxes()[0]), "Encountered an error during update!\n\nPlease verify the USB drive's content, "
                                   "restart your system, and try again.");
    tap(4);
    frames(1);
    EXPECT_TRUE(boxes().empty());

    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(OrchestrationTest, the_low_battery_banner_shows_once_per_run_on_the_active_screen) {
    with_state([](CANUpdateInfoObj *s) { s->battery->soc = 9; });
    Screen_Manager::switch_screen(Screen_Manager::SCREEN_DRIVE);
    frames(3);
    lv_obj_t *drive_root = Screen_Manager::screens[Screen_Manager::SCREEN_DRIVE]->screen_element()->lvgl_object();
    // Taken before the notification is raised, so that the banner shows up as one child more.
    const uint32_t children = lv_obj_get_child_cnt(drive_root);

    NotificationMapping::add(LOW_BATTERY_NOTIFICATION);
    frames(1);
    ASSERT_EQ(lv_obj_get_child_cnt(drive_root), children + 1);
    // Index -1 is the newest child in LVGL, which is the banner; its own first child is the label
    // with the text.
    lv_obj_t *banner = lv_obj_get_child(drive_root, -1);
    EXPECT_STREQ(lv_label_get_text(lv_obj_get_child(banner, 0)), "Note: Battery is at 9%");

    // From the pass that showed the banner, the next pass comes at 30 + 5,100 = 5,130 ms, inside
    // the limit. The following one comes at 5,160 + 200 = 5,360 ms, beyond it.
    run_ms(5'100);
    frames(1);
    EXPECT_EQ(lv_obj_get_child_cnt(drive_root), children + 1) << "still within 5.2 s";
    run_ms(200);
    frames(2);
    EXPECT_EQ(lv_obj_get_child_cnt(drive_root), children) << "timed out";

    // Removing the code and adding it again raises it afresh, which still must not bring the
    // banner back.
    NotificationMapping::remove(LOW_BATTERY_NOTIFICATION);
    frames(1);
    NotificationMapping::add(LOW_BATTERY_NOTIFICATION);
    frames(3);
    EXPECT_EQ(lv_obj_get_child_cnt(drive_root), children) << "never twice in one run";
}

TEST_F(OrchestrationTest, the_fifth_key_dismisses_the_low_battery_banner_at_once) {
    NotificationMapping::add(LOW_BATTERY_NOTIFICATION);
    frames(1);
    lv_obj_t *root = Screen_Manager::screens[Screen_Manager::SCREEN_ACCESSORY]->screen_element()->lvgl_object();
    const uint32_t with_banner = lv_obj_get_child_cnt(root);
    // Key numbers start at 0, so 4 is the fifth key.
    tap(4);
    frames(1);
    EXPECT_EQ(lv_obj_get_child_cnt(root), with_banner - 1);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ACCESSORY) << "the key did not go to the footer";
}

// Requests go out at once, without a UI pass. After 01 07 comes an index byte: 00 for the type, 03
// for neutral and 01 for reverse. Setpoints follow low byte first, so 0x1234 becomes 34 12. The
// out-of-range type 5 is sent as 1, the same as the tiller.
TEST_F(OrchestrationTest, the_wizard_stores_go_to_the_mcm_as_indexed_requests) {
    using Wizard = ThrottleCalibrationContent;
    lvgl_ui::saveThrottleType(Wizard::CONSOLE);
    lvgl_ui::saveThrottleType(Wizard::TILLER);
    lvgl_ui::saveThrottleType(static_cast<Wizard::ThrottleType>(5));
    lvgl_ui::saveThrottleSetpoint(Wizard::NEUTRAL_SETPOINT, 0x1234);
    lvgl_ui::saveThrottleSetpoint(Wizard::REVERSE_SETPOINT, 0xFFFF);
    EXPECT_EQ(sent_texts(), (std::vector<std::string>{"5E4#01070000", "5E4#01070001", "5E4#01070001",
                                                      "5E4#0107033412", "5E4#010701FFFF"}));
}
