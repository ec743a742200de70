/*
 * Runs the footer and header inside real screen switching, with recording contents in place of the
 * screens' own. A test starts on a screen, taps or holds keys, and then checks the active screen,
 * the brightness state, the messages sent or the calls the content received. Timing matters in
 * many of them, because the same key can mean one thing on a short tap and another on a hold.
 */
#include "ui_fixture.h"

#include "SystemControl.h"
#include "notifications/NotificationMapping.h"

#include <cstring>

namespace {

using ui_test::calls;
using ui_test::register_screen;
using Type = Screen_Manager::Screen_Type;

class FooterTest : public ui_test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // Each screen type gets a recording content, so a footer key can lead to any of them.
        for (Type t : ui_test::all_screens())
            register_screen(t);
        System::clear_max_brightness_mode();
        System::current_backlight_level_index = 0;
    }
    // The system state is set before the switch. What the switch itself records or sends is then
    // thrown away, so that the test sees just the effects of its own keys.
    void start_on(Type t, uint8_t system_state = 4) {
        set_system_state(system_state);
        Screen_Manager::switch_screen(t);
        run_ms(40);
        calls().clear();
        link_test::take_sent();
    }
    Footer &footer_of(Type t) {
        // The cast holds because SetUp() registered these screens with RecordingContent; a screen
        // registered with another content type must not be passed here.
        auto &screen = static_cast<Lvgl_Screen<ui_test::RecordingContent> &>(*Screen_Manager::screens[t]);
        return *screen.get_content().footer();
    }
    Header &header_of(Type t) {
        auto &screen = static_cast<Lvgl_Screen<ui_test::RecordingContent> &>(*Screen_Manager::screens[t]);
        return *screen.get_content().header();
    }
};

bool hidden(lv_obj_t *o) { return lv_obj_has_flag(o, LV_OBJ_FLAG_HIDDEN); }

lv_coord_t width_of(lv_obj_t *o) {
    lv_obj_update_layout(o);
    return lv_obj_get_width(o);
}

} // namespace

TEST_F(FooterTest, the_five_slots_sit_under_the_five_key_points) {
    start_on(Screen_Manager::SCREEN_ACCESSORY);
    Footer &f = footer_of(Screen_Manager::SCREEN_ACCESSORY);
    for (size_t k = 0; k < 5; ++k) {
        lv_area_t a;
        lv_obj_get_coords(f.slot(k).lvgl_object(), &a);
        // Slot k starts at 20 + 60 * k and is 40 pixels wide, so slot 1 covers x from 80 to 119.
        // The + 1 below is there because LVGL areas include their last pixel.
        EXPECT_EQ(a.x1, static_cast<lv_coord_t>(20 + 60 * k)) << "slot " << k;
        EXPECT_EQ(a.x2 - a.x1 + 1, 40);
        EXPECT_LE(a.y1, points_array[k].y);
        EXPECT_GE(a.y2, points_array[k].y);
    }
}

TEST_F(FooterTest, home_next_and_notification_keys_raise_their_events) {
    start_on(Screen_Manager::SCREEN_STANDBY_INFO);
    tap(2);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ACCESSORY);
    tap(4);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_STANDBY_INFO);

    Footer &f = footer_of(Screen_Manager::SCREEN_STANDBY_INFO);
    tap(1);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_STANDBY_INFO) << "nothing active";
    EXPECT_TRUE(hidden(f.slot(1).icon_element()->lvgl_object()));

    NotificationMapping::add(NotificationCode(0x201));
    // The icon follows the notifications on an update of the screen, so the test runs one before
    // it looks.
    Screen_Manager::update();
    EXPECT_FALSE(hidden(f.slot(1).icon_element()->lvgl_object()));
    tap(1);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_NOTIFICATIONS);
}

TEST_F(FooterTest, a_hidden_slot_icon_keeps_its_key) {
    start_on(Screen_Manager::SCREEN_ABOUT);
    // hide() affects the icon; the slot object beneath stays clickable.
    footer_of(Screen_Manager::SCREEN_ABOUT).slot(2).hide();
    tap(2);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ACCESSORY);
}

TEST_F(FooterTest, a_brightness_tap_steps_the_level_and_a_hold_toggles_full_brightness_once) {
    start_on(Screen_Manager::SCREEN_ACCESSORY);
    tap(3);
    EXPECT_EQ(System::current_backlight_level_index, 1) << "a tap steps once";
    EXPECT_FALSE(System::is_max_brightness_mode());

    // The hold outlasts the long press and several repeats. The first of these toggles, the later
    // ones must not toggle back, and the release must not count as a tap.
    hold(3, 800);
    EXPECT_TRUE(System::is_max_brightness_mode()) << "several repeats, one toggle";
    EXPECT_EQ(System::current_backlight_level_index, 1) << "the release after the hold does not step";

    // In full brightness a tap is used up by leaving that mode, so the level index stays at 1.
    tap(3);
    EXPECT_FALSE(System::is_max_brightness_mode()) << "a tap leaves full brightness";
    EXPECT_EQ(System::current_backlight_level_index, 1);

    hold(3, 800);
    hold(3, 800);
    EXPECT_FALSE(System::is_max_brightness_mode()) << "a second hold toggles back";
    EXPECT_EQ(System::current_backlight_level_index, 1);
}

TEST_F(FooterTest, holding_next_in_a_list_enables_diagnostics_after_two_and_a_half_seconds) {
    start_on(Screen_Manager::SCREEN_SETTINGS);
    // The long press is reported after 0.4 s and the 2.5 s count from there: 2800 ms leaves 2.4 s,
    // too short, while 3100 ms leaves 2.7 s.
    hold(4, 2800);
    EXPECT_FALSE(State_Machine::show_diagnostic()) << "2.4 s after the long press is not enough";
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ACCESSORY) << "that hold was a click";

    // The first hold ended as a click and left the settings screen, so the test has to go back to
    // it.
    start_on(Screen_Manager::SCREEN_SETTINGS);
    hold(4, 3100);
    EXPECT_TRUE(State_Machine::show_diagnostic());
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_SETTINGS) << "the release does not navigate";

    hold(4, 3100);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ACCESSORY)
        << "once enabled, a hold is a click on release";
}

TEST_F(FooterTest, the_reverse_key_sends_on_while_held_and_off_at_every_release) {
    start_on(Screen_Manager::SCREEN_DRIVE, 2);
    // A short tap ends before the long press, so no "on" message goes out, but the release still
    // sends "off".
    tap(0);
    EXPECT_EQ(sent_texts(), (std::vector<std::string>{"5E4#05"}));
    // One second covers many repeats, yet "on" is sent once. The expected list also shows that
    // sent_texts() returned just what was sent since the last call.
    hold(0, 1000);
    EXPECT_EQ(sent_texts(), (std::vector<std::string>{"5E4#06", "5E4#05"}));
}

TEST_F(FooterTest, on_the_charging_screen_only_the_notifications_slot_reacts) {
    // Added before the screen is entered, so that the notifications slot has something to open.
    NotificationMapping::add(NotificationCode(0x105));
    start_on(Screen_Manager::SCREEN_CHARGING, 3);
    // 600 ms is longer than the 0.4 s of a long press, so these keys try both the hold and the
    // click on release, and neither may have an effect.
    for (uint32_t k : {0u, 2u, 3u, 4u})
        hold(k, 600);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_CHARGING);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(System::current_backlight_level_index, 0);
    tap(1);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_NOTIFICATIONS);
}

TEST_F(FooterTest, the_wizard_layout_forwards_four_keys_and_returns_with_the_first) {
    start_on(Screen_Manager::SCREEN_THROTTLE_CALIBRATION);
    for (uint32_t k : {1u, 2u, 3u, 4u})
        tap(k);
    // Key 0 is kept for later because it leaves the screen; the list is compared while it holds
    // just the four forwarded keys.
    EXPECT_EQ(calls(), (std::vector<std::string>{"26 button 1", "26 button 2", "26 button 3", "26 button 4"}));
    tap(0);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_SERVICE);
}

TEST_F(FooterTest, a_torn_down_footer_no_longer_acts) {
    start_on(Screen_Manager::SCREEN_STANDBY_INFO);
    Footer &f = footer_of(Screen_Manager::SCREEN_STANDBY_INFO);
    f.teardown();
    // The event goes straight to the slot object, past the keys and the input devices, so the
    // result depends on the footer's own handlers alone. load() has to attach them again.
    lv_event_send(f.slot(2).lvgl_object(), LV_EVENT_CLICKED, nullptr);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_STANDBY_INFO);
    f.load();
    lv_event_send(f.slot(2).lvgl_object(), LV_EVENT_CLICKED, nullptr);
    EXPECT_EQ(Screen_Manager::active_screen, Screen_Manager::SCREEN_ACCESSORY);
}

TEST_F(FooterTest, the_header_shows_icons_from_one_and_counts_from_two) {
    start_on(Screen_Manager::SCREEN_ACCESSORY);
    Header &h = header_of(Screen_Manager::SCREEN_ACCESSORY);
    h.title_source = [] { return std::string("Standby"); };
    // The parts are reached by child index, so these lines depend on the order in which the header
    // creates its children.
    lv_obj_t *icon_area = lv_obj_get_child(h.core()->lvgl_object(), 1);
    lv_obj_t *warning_icon = lv_obj_get_child(icon_area, 0);
    lv_obj_t *error_icon = lv_obj_get_child(icon_area, 1);
    lv_obj_t *warning_count = lv_obj_get_child(icon_area, 2);
    lv_obj_t *error_count = lv_obj_get_child(icon_area, 3);

    // The header prints the system state when it updates. The capture checks that text, 4 being
    // the default of start_on().
    testing::internal::CaptureStdout();
    h.update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "state: 4\n");
    EXPECT_STREQ(lv_label_get_text(h.title_label()), "Standby");
    const lv_font_t *title_font = lv_obj_get_style_text_font(h.title_label(), LV_PART_MAIN);
    EXPECT_LE(8 + title_font->line_height, 36) << "the title, 8 pixels down, fits the band";
    EXPECT_EQ(width_of(h.title_label()), 320);
    EXPECT_TRUE(hidden(warning_icon) && hidden(warning_count) && hidden(error_icon) && hidden(error_count));

    NotificationMapping::add(NotificationCode(0x201));
    h.update();
    EXPECT_FALSE(hidden(warning_icon));
    EXPECT_TRUE(hidden(warning_count)) << "one warning: no number";
    // Once an icon shows, the title gives up about a third of the 320 pixels so that they do not
    // overlap.
    EXPECT_EQ(width_of(h.title_label()), 213);

    NotificationMapping::add(NotificationCode(0x202));
    NotificationMapping::add(NotificationCode(0x105));
    // Keeps the address of the label's text, not a copy. The last check compares addresses, since
    // setting the same text again would go unnoticed in a comparison of the strings.
    const char *title_text = lv_label_get_text(h.title_label());
    h.update();
    EXPECT_FALSE(hidden(warning_count));
    EXPECT_STREQ(lv_label_get_text(warning_count), "2");
    EXPECT_FALSE(hidden(error_icon));
    EXPECT_TRUE(hidden(error_count));
    EXPECT_EQ(lv_label_get_text(h.title_label()), title_text) << "an unchanged title is not set again";
}
