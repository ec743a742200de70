/*
 * Checks the port between the hardware side and LVGL: how a key set in InputManager reaches the
 * keypad or the button device, and how drawn frames reach Layer1Buffer. Some tests call the read
 * functions directly and look at what they write; others let LVGL's timers run and record which
 * widget gets a click. Mode, lock and mask are shared state in InputManager, so the fixture resets
 * them before each test.
 */
#include "vexor_test.h"

#include "CANCommunicator.h"
#include "SystemControl.h"
#include "gfx/dirtyrect.h"
#include "gfx/layer_merger.h"
#include "lcd_backlight.h"
#include "lcd_drv.h"
#include "lvgl.h"
#include "lvgl_headless.h"
#include "ui/framework/display_driver.h"

#include <cstring>
#include <vector>

namespace {

// Put into a field before a read function is called; if it is still there afterwards, the function
// reported no key.
constexpr uint32_t kNone = 0xDEAD;

// LVGL with the port in a fresh simulator root; the tick is advanced by hand.
class PortTest : public vexor_test::SimRootTest {
  protected:
    void SetUp() override {
        SimRootTest::SetUp();
        // The backlight's start-up kick waits on the clock.
        os_clock_use_virtual(1'000'000, true);
        lcd_init();
        DirtyRectInit();
        // The layer buffer and the InputManager state outlive a single test, so leftovers are
        // cleared here before LVGL starts.
        memset(Layer1Buffer, 0, sizeof Layer1Buffer);
        InputManager::disable_keypad();
        InputManager::unlock();
        InputManager::set_button_mask(0);
        findCANCommunicator()->night_mode = NIGHT_MODE_OFF;
        // lv_init() has to come before any other LVGL call, so the port registers its display and
        // devices after it.
        lv_init();
        lv_port_disp_init();
        disp_enable_update();
    }
    void TearDown() override {
        lv_deinit();
        lcd_deinit();
        SimRootTest::TearDown();
    }
    // InputManager remembers just the last key and state. LVGL time has to pass after the press,
    // or the release would replace it before an input device had sampled it.
    static void press(uint32_t key) {
        InputManager::set_last_key(key, LV_INDEV_STATE_PRESSED);
        lvgl_headless::run_ms(60);
        InputManager::set_last_key(key, LV_INDEV_STATE_RELEASED);
        lvgl_headless::run_ms(60);
    }
    // Calls the device's read function directly, so no LVGL time needs to pass.
    static lv_indev_data_t read_keypad() {
        lv_indev_data_t d{};
        d.key = kNone;
        keypad_read(nullptr, &d);
        return d;
    }
    static lv_indev_data_t read_buttons() {
        lv_indev_data_t d{};
        d.btn_id = kNone;
        button_read(nullptr, &d);
        return d;
    }
};

std::vector<std::string> g_events;

// Registered for all events, but keeps clicks alone, so the expected lists stay free of presses,
// releases and drawing events. The user data is the widget's name.
void record(lv_event_t *e) {
    const char *name = static_cast<const char *>(lv_event_get_user_data(e));
    lv_event_code_t code = lv_event_get_code(e);
    if (code == LV_EVENT_CLICKED)
        g_events.push_back(std::string(name) + " clicked");
}

} // namespace

TEST_F(PortTest, each_keypad_mode_maps_keys_to_lvgl_keys) {
    const uint32_t N = kNone;
    struct Case {
        const char *name;
        void (*mode)();
        uint32_t keys[5];
    } cases[] = {
        {"enabled", InputManager::enable_keypad, {LV_KEY_ENTER, LV_KEY_NEXT, N, LV_KEY_PREV, N}},
        {"alternative", InputManager::enable_keypad_alt, {N, LV_KEY_PREV, LV_KEY_ENTER, LV_KEY_NEXT, N}},
        {"enter-only",
         InputManager::enable_keypad_enters,
         {LV_KEY_ENTER, LV_KEY_ENTER, LV_KEY_ENTER, LV_KEY_ENTER, LV_KEY_ENTER}},
        {"disabled", InputManager::disable_keypad, {N, LV_KEY_DOWN, N, LV_KEY_UP, N}},
    };
    // The cases switch straight from one mode to the next, so each mode must replace the one
    // before it completely.
    for (const Case &c : cases) {
        c.mode();
        for (uint32_t k = 0; k < 5; ++k) {
            InputManager::set_last_key(k, LV_INDEV_STATE_PRESSED);
            lv_indev_data_t d = read_keypad();
            EXPECT_EQ(d.key, c.keys[k]) << c.name << " key " << k;
            // Without a reported key the state is just the zero it was initialised with and proves
            // nothing.
            if (c.keys[k] != N) {
                EXPECT_EQ(d.state, LV_INDEV_STATE_PRESSED);
            }
        }
    }
    InputManager::enable_keypad();
    InputManager::lock();
    // Key 0 is Enter in the enabled mode, so its absence here is due to the lock.
    InputManager::set_last_key(0, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(read_keypad().key, N) << "locked inputs give the keypad nothing";
}

TEST_F(PortTest, the_button_device_reports_the_keys_the_keypad_does_not_take) {
    struct Case {
        const char *name;
        void (*mode)();
        bool locked;
        bool reported[5];
    } cases[] = {
        {"disabled", InputManager::disable_keypad, false, {true, true, true, true, true}},
        {"enabled", InputManager::enable_keypad, false, {false, false, true, false, true}},
        {"alternative", InputManager::enable_keypad_alt, false, {true, false, false, false, true}},
        {"enter-only", InputManager::enable_keypad_enters, false, {false, false, false, false, false}},
        {"locked", InputManager::enable_keypad_enters, true, {true, true, true, true, true}},
    };
    // In the enabled, alternative and enter-only modes a key goes to one device or the other. The
    // disabled mode differs: keys 1 and 3 reach the button device and also give the keypad Down
    // and Up. A lock sends all five keys to the button device, even in enter-only mode.
    for (const Case &c : cases) {
        c.mode();
        c.locked ? InputManager::lock() : InputManager::unlock();
        for (uint32_t k = 0; k < 5; ++k) {
            InputManager::set_last_key(k, LV_INDEV_STATE_PRESSED);
            lv_indev_data_t d = read_buttons();
            EXPECT_EQ(d.btn_id, c.reported[k] ? k : kNone) << c.name << " key " << k;
        }
    }
}

TEST_F(PortTest, start_up_leaves_the_last_key_released_and_a_masked_key_changes_nothing) {
    EXPECT_EQ(InputManager::get_last_key(), 4u);
    EXPECT_EQ(InputManager::get_last_key_state(), LV_INDEV_STATE_RELEASED);
    InputManager::set_last_key(1, LV_INDEV_STATE_PRESSED);
    // Bit k stands for key k: 21 is 1 + 4 + 16, so bits 0, 2 and 4 are set.
    InputManager::set_button_mask(21); // keys 0, 2 and 4
    // The masked release must leave both key and state alone; key 1 stays recorded as pressed. Key
    // 3 is outside the mask and gets through.
    InputManager::set_last_key(2, LV_INDEV_STATE_RELEASED);
    EXPECT_EQ(InputManager::get_last_key(), 1u);
    EXPECT_EQ(InputManager::get_last_key_state(), LV_INDEV_STATE_PRESSED);
    InputManager::set_last_key(3, LV_INDEV_STATE_RELEASED);
    EXPECT_EQ(InputManager::get_last_key(), 3u);
}

TEST_F(PortTest, at_the_darkest_night_level_a_key_only_wakes_the_screen) {
    lcd_backlight_init();
    // Key 1 serves as a marker: if the waking key 0 were recorded, the last key would read 0
    // further down.
    InputManager::set_last_key(1, LV_INDEV_STATE_RELEASED);
    findCANCommunicator()->night_mode = NIGHT_MODE_ON;
    System::current_backlight_level_index = 0;
    lcd_set_current_backlight_level(0);

    InputManager::set_last_key(0, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(lcd_get_current_backlight_level(), 0) << "a press alone does not step";
    // The step to the next night level happens on the release, and neither half of the key stroke
    // is recorded as the last key.
    InputManager::set_last_key(0, LV_INDEV_STATE_RELEASED);
    EXPECT_EQ(lcd_get_current_backlight_level(), static_cast<int>(System::backlight_levels_night_mode[1]));
    EXPECT_EQ(InputManager::get_last_key(), 1u) << "the waking key is consumed";

    // Back to the darkest level, so that key 3 meets the same condition as key 0 did.
    lcd_set_current_backlight_level(0);
    InputManager::set_last_key(3, LV_INDEV_STATE_PRESSED);
    EXPECT_EQ(InputManager::get_last_key(), 3u) << "key 3 acts normally";
    EXPECT_EQ(lcd_get_current_backlight_level(), 0);
}

TEST_F(PortTest, with_the_keypad_disabled_key_1_presses_footer_slot_1) {
    g_events.clear();
    lv_obj_t *scr = lv_scr_act();
    std::vector<lv_obj_t *> slots;
    static const char *names[5] = {"slot0", "slot1", "slot2", "slot3", "slot4"};
    // Five slots of 64 pixels fill x from 0 to 319 without a gap, in rows 200 to 239. Slot 1 takes
    // x from 64 to 127.
    for (int i = 0; i < 5; ++i) {
        lv_obj_t *b = lv_obj_create(scr);
        lv_obj_set_size(b, 64, 40);
        lv_obj_set_pos(b, i * 64, 200);
        lv_obj_add_event_cb(b, record, LV_EVENT_ALL, const_cast<char *>(names[i]));
        slots.push_back(b);
    }
    lvgl_headless::run_ms(60);
    // In this mode the keypad device sees key 1 as Down at the same time. The single recorded
    // click shows that the key still presses one slot and nothing else.
    press(1);
    EXPECT_EQ(g_events, std::vector<std::string>{"slot1 clicked"});
}

TEST_F(PortTest, with_the_keypad_enabled_key_0_enters_the_focused_widget_and_key_2_presses_its_slot) {
    g_events.clear();
    lv_obj_t *scr = lv_scr_act();
    // Slot 0 is there to catch a wrong press: if key 0 also reached the button device, its click
    // would appear in the list.
    lv_obj_t *slot0 = lv_obj_create(scr);
    lv_obj_set_size(slot0, 64, 40);
    lv_obj_set_pos(slot0, 0, 200);
    lv_obj_add_event_cb(slot0, record, LV_EVENT_ALL, const_cast<char *>("slot0"));
    lv_obj_t *slot2 = lv_obj_create(scr);
    lv_obj_set_size(slot2, 64, 40);
    lv_obj_set_pos(slot2, 128, 200);
    lv_obj_add_event_cb(slot2, record, LV_EVENT_ALL, const_cast<char *>("slot2"));
    lv_obj_t *item = lv_btn_create(scr);
    lv_obj_set_pos(item, 10, 10);
    lv_obj_add_event_cb(item, record, LV_EVENT_ALL, const_cast<char *>("item"));
    // LVGL focuses the first object added to a group, so the item needs no focus call of its own.
    lv_group_add_obj(InputManager::keypad_group(), item);
    InputManager::enable_keypad();
    lvgl_headless::run_ms(60);

    press(0);
    press(2);
    EXPECT_EQ(g_events, (std::vector<std::string>{"item clicked", "slot2 clicked"}))
        << "key 0 enters the focused widget instead of pressing slot 0";
    lv_group_remove_all_objs(InputManager::keypad_group());
}

TEST_F(PortTest, the_night_dialog_points_are_pressed_by_keys_1_and_3) {
    g_events.clear();
    lv_obj_t *yes = lv_obj_create(lv_scr_act());
    lv_obj_set_size(yes, 60, 30);
    // The object spans x from 66 to 125 and y from 165 to 194, with the point near its middle.
    lv_obj_set_pos(yes, 66, 165); // covers (96, 180)
    lv_obj_add_event_cb(yes, record, LV_EVENT_ALL, const_cast<char *>("yes"));
    InputManager::lock();
    InputManager::set_button_mask(21);
    InputManager::enable_alternative_button_points();
    lvgl_headless::run_ms(60);
    // Key 0 is masked by 21 and must leave no event; key 1 is not masked and presses the
    // alternative point.
    press(0);
    press(1);
    // SetUp() does not reset this switch, so the test has to put it back itself.
    InputManager::disable_alternative_button_points();
    EXPECT_EQ(g_events, std::vector<std::string>{"yes clicked"});
}

TEST_F(PortTest, frames_reach_the_base_layer_only_while_updates_are_enabled) {
    lv_obj_set_style_bg_color(lv_scr_act(), lv_color_hex(0xFF0000), 0);
    // A fully opaque background puts the colour into the buffer unblended: 0xFF0000 becomes 0xF800
    // in RGB565.
    lv_obj_set_style_bg_opa(lv_scr_act(), LV_OPA_COVER, 0);
    lv_refr_now(nullptr);
    EXPECT_EQ(Layer1Buffer[0], 0xF800);
    // The index is row * 320 + column, so this is the last pixel of a 320 x 240 frame, as index 0
    // is the first.
    EXPECT_EQ(Layer1Buffer[239 * 320 + 319], 0xF800);

    disp_disable_update();
    lv_obj_set_style_bg_color(lv_scr_act(), lv_color_hex(0x0000FF), 0);
    lv_refr_now(nullptr);
    EXPECT_EQ(Layer1Buffer[0], 0xF800) << "nothing reaches the compositor";
    lv_obj_set_style_bg_color(lv_scr_act(), lv_color_hex(0x00FF00), 0);
    // A second frame is drawn with updates off. LVGL waits for each flush to be reported as done,
    // so a flush that was dropped without that report would hold up the frames after it, the blue
    // one below included.
    lv_refr_now(nullptr);
    disp_enable_update();
    lv_obj_set_style_bg_color(lv_scr_act(), lv_color_hex(0x0000FF), 0);
    lv_refr_now(nullptr);
    EXPECT_EQ(Layer1Buffer[160 * 320 + 100], 0x001F) << "LVGL kept running while disabled";
}
