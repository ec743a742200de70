// The list menus and the settings hub: what each item does, the frame that
// follows the focus, the night-mode item and its confirmation, and the
// diagnostics entry behind the long press.

#include "AdminActions.h"
#include "CANCommunicator.h"
#include "app_harness.h"
#include "screen_lookup.h"
#include "ui/framework/display_driver.h"
#include "ui/framework/state_machine.h"
#include "ui/screens/list_content.h"
#include "ui/screens/settings_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using screen_lookup::count_sent;
using screen_lookup::sent_bytes;
using screen_lookup::show;
using vexor_test::AppHarness;

namespace {

// The text of the focused button of the keypad group.
std::string focused_text() {
    lv_obj_t *focused = lv_group_get_focused(InputManager::keypad_group());
    return focused != nullptr ? lv_list_get_btn_text(nullptr, focused) : std::string();
}

std::vector<std::string> visible_menu_texts(const AppHarness &app) {
    std::vector<std::string> texts;
    lv_obj_t *focused = lv_group_get_focused(InputManager::keypad_group());
    if (focused == nullptr)
        return texts;
    lv_obj_t *list = lv_obj_get_parent(focused);
    for (uint32_t i = 0; i < lv_obj_get_child_cnt(list); i++) {
        lv_obj_t *button = lv_obj_get_child(list, static_cast<int32_t>(i));
        if (!lv_obj_has_flag(button, LV_OBJ_FLAG_HIDDEN))
            texts.push_back(lv_list_get_btn_text(list, button));
    }
    (void)app;
    return texts;
}

size_t dialogs_shown(const AppHarness &app) {
    return app.find_all("msgbox").size();
}

} // namespace

// Keys 2 and 4 move the focus (wrapping round), key 1 clicks.
APP_TEST(Menus, settings_shows_five_entries_until_diagnostics_are_unlocked) {
    app.frames(2);
    app.tap(5); // accessory to standby information
    app.tap(5); // to settings
    ASSERT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_SETTINGS);
    EXPECT_TRUE(app.find("label", "Service"));
    EXPECT_EQ(visible_menu_texts(app),
              (std::vector<std::string>{"About", "Status", "Fault Logs", "Update", "Options"}));
    std::vector<std::string> seen;
    for (int i = 0; i < 6; i++) {
        seen.push_back(focused_text());
        app.tap(2);
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"About", "Status", "Fault Logs", "Update", "Options", "About"}));
    // On Status now; back over About, round past the hidden last entry.
    app.tap(4);
    app.tap(4);
    EXPECT_EQ(focused_text(), "Options");

    app.hold(5, 3200);
    EXPECT_TRUE(State_Machine::show_diagnostic());
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_SETTINGS); // the hold does not navigate
    EXPECT_EQ(visible_menu_texts(app), (std::vector<std::string>{"About", "Status", "Fault Logs", "Update",
                                                                 "Options", "Diagnostics"}));
    app.tap(2);
    EXPECT_EQ(focused_text(), "Diagnostics");
    app.tap(1);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_SERVICE);
}

// White text and a blue frame above and below the focused entry (its own top
// border and the next entry's), light grey elsewhere.
APP_TEST(Menus, the_frame_follows_the_focus_on_the_next_update) {
    show(app, Screen_Manager::SCREEN_SETTINGS);
    app.tap(2);
    lv_obj_t *list = lv_obj_get_parent(lv_group_get_focused(InputManager::keypad_group()));
    auto text_colour = [&](int i) {
        return lv_obj_get_style_text_color(lv_obj_get_child(list, i), LV_PART_MAIN).full;
    };
    auto border_colour = [&](int i) {
        return lv_obj_get_style_border_color(lv_obj_get_child(list, i), LV_PART_MAIN).full;
    };
    const uint16_t grey = 0xA534, blue = 0x0539, white = 0xFFFF;
    EXPECT_EQ(text_colour(0), grey);
    EXPECT_EQ(text_colour(1), white);
    EXPECT_EQ(text_colour(2), grey);
    EXPECT_EQ(border_colour(1), blue);
    EXPECT_EQ(border_colour(2), blue);
    EXPECT_EQ(border_colour(3), grey);
    EXPECT_EQ(lv_obj_get_style_border_width(lv_obj_get_child(list, 0), LV_PART_MAIN), 0);
    EXPECT_EQ(lv_obj_get_style_border_width(lv_obj_get_child(list, 1), LV_PART_MAIN), 1);
}

// Each item raises its event: a screen, or an admin command to the MCM once
// the command gate has been quiet for 51 passes.
TEST(Menus, every_item_does_what_it_names) {
    struct Case {
        const char *name;
        Screen_Manager::Screen_Type menu;
        unsigned downs;
        Screen_Manager::Screen_Type opens;
        std::vector<std::string> admin_frames;
    } cases[] = {
        {"update: configuration",
         Screen_Manager::SCREEN_UPDATE_MENU,
         0,
         Screen_Manager::SCREEN_UPDATE_MENU,
         {"00 64 00 00 00 00 00 00"}},
        {"update: display",
         Screen_Manager::SCREEN_UPDATE_MENU,
         1,
         Screen_Manager::SCREEN_UPDATE_MENU,
         {"05 64"}},
        {"logs: view history", Screen_Manager::SCREEN_LOGS, 0, Screen_Manager::SCREEN_FAULT_HISTORY, {}},
        {"logs: export",
         Screen_Manager::SCREEN_LOGS,
         1,
         Screen_Manager::SCREEN_LOGS,
         {"02 64 00 00 00 00 00 00"}},
        {"service: calibrate",
         Screen_Manager::SCREEN_SERVICE,
         0,
         Screen_Manager::SCREEN_THROTTLE_CALIBRATION,
         {}},
        {"service: drive health", Screen_Manager::SCREEN_SERVICE, 1, Screen_Manager::SCREEN_DRIVE_HEALTH, {}},
        {"settings: about", Screen_Manager::SCREEN_SETTINGS, 0, Screen_Manager::SCREEN_ABOUT, {}},
        {"settings: status",
         Screen_Manager::SCREEN_SETTINGS,
         1,
         Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY,
         {}},
        {"settings: fault logs", Screen_Manager::SCREEN_SETTINGS, 2, Screen_Manager::SCREEN_LOGS, {}},
        {"settings: update", Screen_Manager::SCREEN_SETTINGS, 3, Screen_Manager::SCREEN_UPDATE_MENU, {}},
        {"settings: options", Screen_Manager::SCREEN_SETTINGS, 4, Screen_Manager::SCREEN_OPTIONS_MENU, {}},
    };
    for (const Case &c : cases) {
        vexor_test::run_app(
            [&c](AppHarness &app) {
                app.mcm().mcm_silent = true; // no admin progress dialog in the way
                app.frames(60);              // the command gate opens after 51 quiet passes
                show(app, c.menu);
                for (unsigned i = 0; i < c.downs; i++)
                    app.tap(2);
                app.clear_sent();
                app.tap(1);
                EXPECT_EQ(Screen_Manager::active_screen, c.opens);
                EXPECT_EQ(sent_bytes(app, CAN_ID_ADMIN_COMMAND), c.admin_frames);
            },
            {}, c.name);
    }
}

// In day mode the item asks first: "No" closes the question and sends
// nothing, a second click while it is open changes nothing, "Yes" asks the
// MCM to toggle.
APP_TEST(Menus, night_mode_goes_on_only_after_confirmation) {
    app.mcm().mcm_silent = true;
    show(app, Screen_Manager::SCREEN_OPTIONS_MENU);
    EXPECT_TRUE(app.find("label", "Turn Night Mode On"));
    const std::vector<uint8_t> toggle = {MCM_REQ_NIGHT_MODE_TOGGLE};

    app.tap(1);
    EXPECT_TRUE(app.shows_text("Enable Night Mode?"));
    EXPECT_EQ(dialogs_shown(app), 1u);
    app.tap(4);    // "No", under key 4
    app.frames(4); // the answered dialog goes at the next timer passes
    EXPECT_EQ(dialogs_shown(app), 0u);
    EXPECT_EQ(count_sent(app, CAN_ID_DISPLAY_REQUEST, toggle), 0u);

    app.tap(1);
    EXPECT_EQ(dialogs_shown(app), 1u);
    // Keys 1, 3 and 5 are masked while it is open; a click reaching the item
    // anyway finds the dialog open.
    app.tap(1);
    lv_event_send(lv_group_get_focused(InputManager::keypad_group()), LV_EVENT_CLICKED, nullptr);
    app.frames(2);
    EXPECT_EQ(dialogs_shown(app), 1u);
    EXPECT_EQ(count_sent(app, CAN_ID_DISPLAY_REQUEST, toggle), 0u);

    app.tap(2); // "Yes"
    app.frames(4);
    EXPECT_EQ(dialogs_shown(app), 0u);
    EXPECT_EQ(count_sent(app, CAN_ID_DISPLAY_REQUEST, toggle), 1u);
    EXPECT_FALSE(InputManager::locked());
}

// With night mode on the item offers to switch it off, and does so at once.
APP_TEST(Menus, night_mode_goes_off_without_a_question) {
    app.night_mode(true);
    app.frames(2);
    show(app, Screen_Manager::SCREEN_OPTIONS_MENU);
    EXPECT_TRUE(app.find("label", "Turn Night Mode Off"));
    app.tap(1); // the first key only wakes the dark display
    app.clear_sent();
    app.tap(1);
    EXPECT_EQ(count_sent(app, CAN_ID_DISPLAY_REQUEST, {MCM_REQ_NIGHT_MODE_TOGGLE}), 1u);
    EXPECT_EQ(dialogs_shown(app), 0u);

    app.night_mode(false);
    app.frames(2);
    EXPECT_TRUE(app.find("label", "Turn Night Mode On"));
}

// New items are added, missing ones removed; an item in both keeps its text.
APP_TEST(Menus, set_items_adds_and_removes_but_keeps_texts) {
    auto parent = std::make_shared<Lvgl_Object>(LVGL_OBJECT);
    ButtonList<lvgl_ui::LogItems> list(parent);
    list.setItems({{lvgl_ui::VIEW_HISTORY, "one"}, {lvgl_ui::EXPORT_TO_USB, "two"}});
    lv_obj_t *kept = list.button(lvgl_ui::EXPORT_TO_USB);
    list.setItems({{lvgl_ui::EXPORT_TO_USB, "three"}});
    EXPECT_EQ(list.button(lvgl_ui::VIEW_HISTORY), nullptr);
    EXPECT_EQ(list.button(lvgl_ui::EXPORT_TO_USB), kept);
    EXPECT_STREQ(lv_list_get_btn_text(nullptr, kept), "two");
    EXPECT_EQ(lv_obj_get_child_cnt(list.core().lvgl_object()), 1u);
    list.setItem(lvgl_ui::EXPORT_TO_USB, "four");
    list.setItem(lvgl_ui::VIEW_HISTORY, "five");
    EXPECT_STREQ(lv_list_get_btn_text(nullptr, kept), "four");
    ASSERT_NE(list.button(lvgl_ui::VIEW_HISTORY), nullptr);
    EXPECT_STREQ(lv_list_get_btn_text(nullptr, list.button(lvgl_ui::VIEW_HISTORY)), "five");
}
