#pragma once
// Shared set-up of the framework tests: LVGL with the product's port in a
// fresh simulator root, port 0 open with the sent frames recorded, the
// vehicle state at its start values, and an empty screen registry. Time is
// the virtual clock, advanced together with LVGL's tick.

#include "../link/link_fixtures.h"
#include "gfx/dirtyrect.h"
#include "lcd_drv.h"
#include "lvgl.h"
#include "ui/framework/display_driver.h"
#include "ui/framework/footer.h"
#include "ui/framework/header.h"
#include "ui/framework/lvgl_content_base.h"
#include "ui/framework/lvgl_screen.h"
#include "ui/framework/screen_manager.h"
#include "ui/framework/state_machine.h"

#include <string>
#include <vector>

namespace ui_test {

// Calls into every content, in order: "4 load", "4 update", ...
inline std::vector<std::string> &calls() {
    static std::vector<std::string> log;
    return log;
}

// A content with a header and a footer that records what the screen asks
// of it; the tag names it in the log.
class RecordingContent : public interfaces::Lvgl_Content_Base {
  public:
    RecordingContent(std::shared_ptr<Lvgl_Object> parent, int tag_, display_format format)
        : tag(tag_), screen_root(parent), head(parent), foot(parent) {
        foot.set_format(format);
    }
    void initialise() override {
        head.initialise();
        foot.initialise();
        log("initialise");
    }
    void load() override {
        foot.load();
        head.load();
        log("load");
    }
    void teardown() override {
        foot.teardown();
        head.teardown();
        log("teardown");
    }
    void update() override {
        head.update();
        foot.update();
        // Whether the screen was already shown when it updated.
        log(lv_scr_act() == screen_root->lvgl_object() ? "update shown" : "update");
    }
    Footer *footer() override { return &foot; }
    Header *header() override { return &head; }
    void button_pressed(global_enums::button_definitions b) override { log("button " + std::to_string(b)); }

  private:
    void log(const std::string &what) { calls().push_back(std::to_string(tag) + " " + what); }

    int tag;
    std::shared_ptr<Lvgl_Object> screen_root;
    Header head;
    Footer foot;
};

// The footer format each screen type has.
inline display_format format_of(Screen_Manager::Screen_Type t) {
    switch (t) {
    case Screen_Manager::SCREEN_CHARGING:
        return FORMAT_CHARGING;
    case Screen_Manager::SCREEN_DRIVE:
    case Screen_Manager::SCREEN_DRIVE_EFFICIENCY:
        return FORMAT_DRIVE;
    case Screen_Manager::SCREEN_SETTINGS:
    case Screen_Manager::SCREEN_SERVICE:
    case Screen_Manager::SCREEN_LOGS:
    case Screen_Manager::SCREEN_UPDATE_MENU:
    case Screen_Manager::SCREEN_OPTIONS_MENU:
        return FORMAT_LIST;
    case Screen_Manager::SCREEN_NOTIFICATIONS:
    case Screen_Manager::SCREEN_FAULT_HISTORY:
        return FORMAT_HISTORY;
    case Screen_Manager::SCREEN_THROTTLE_CALIBRATION:
        return FORMAT_WIZARD;
    case Screen_Manager::SCREEN_SHUTDOWN:
        return FORMAT_STANDARD;
    default:
        return FORMAT_INFO;
    }
}

// Every real screen type.
inline const std::vector<Screen_Manager::Screen_Type> &all_screens() {
    static const std::vector<Screen_Manager::Screen_Type> types = {
        Screen_Manager::SCREEN_CHARGING,           Screen_Manager::SCREEN_POWERTRAIN_INFO,
        Screen_Manager::SCREEN_ACCESSORY,          Screen_Manager::SCREEN_DRIVE,
        Screen_Manager::SCREEN_SETTINGS,           Screen_Manager::SCREEN_SERVICE,
        Screen_Manager::SCREEN_LOGS,               Screen_Manager::SCREEN_NOTIFICATIONS,
        Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY, Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR,
        Screen_Manager::SCREEN_INFORMATION,        Screen_Manager::SCREEN_FAULT_HISTORY,
        Screen_Manager::SCREEN_THROTTLE_DIAGNOSTIC, Screen_Manager::SCREEN_SHUTDOWN,
        Screen_Manager::SCREEN_STANDBY_INFO,       Screen_Manager::SCREEN_THROTTLE_CALIBRATION,
        Screen_Manager::SCREEN_UPDATE_MENU,        Screen_Manager::SCREEN_ABOUT,
        Screen_Manager::SCREEN_DRIVE_HEALTH,       Screen_Manager::SCREEN_DRIVE_EFFICIENCY,
        Screen_Manager::SCREEN_OPTIONS_MENU,
    };
    return types;
}

// Builds, initialises and registers a recording screen as a builder does.
inline void register_screen(Screen_Manager::Screen_Type t) {
    auto screen = std::make_unique<Lvgl_Screen<RecordingContent>>(static_cast<int>(t), format_of(t));
    screen->initialise();
    Screen_Manager::add_screen(std::move(screen), t);
}

class UiTest : public link_test::LinkBusTest {
  protected:
    void SetUp() override {
        LinkBusTest::SetUp();
        // The backlight's start-up kick waits on the clock.
        os_clock_use_virtual(1'000'000, true);
        lcd_init();
        DirtyRectInit();
        InputManager::disable_keypad();
        InputManager::unlock();
        InputManager::set_button_mask(0);
        State_Machine::diagnostic_enabled = false;
        lv_init();
        lv_port_disp_init();
        disp_enable_update();
        calls().clear();
    }
    void TearDown() override {
        Screen_Manager::screens.clear();
        Screen_Manager::active_screen = Screen_Manager::SCREEN_NONE;
        lv_deinit();
        lcd_deinit();
        LinkBusTest::TearDown();
    }

    // Boat time and LVGL's tick together, in 10 ms steps, as the main loop.
    static void run_ms(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            os_clock_advance_ms(10);
            lv_tick_inc(10);
            lv_timer_handler();
        }
    }
    static void key_down(uint32_t key) {
        InputManager::set_last_key(key, LV_INDEV_STATE_PRESSED);
        run_ms(40);
    }
    static void key_up(uint32_t key) {
        InputManager::set_last_key(key, LV_INDEV_STATE_RELEASED);
        run_ms(40);
    }
    static void tap(uint32_t key) {
        key_down(key);
        key_up(key);
    }
    static void hold(uint32_t key, uint32_t ms) {
        InputManager::set_last_key(key, LV_INDEV_STATE_PRESSED);
        run_ms(ms);
        key_up(key);
    }
    static void set_system_state(uint8_t state) {
        CANCommsGuard guard;
        findCANCommunicator()->system_state = state;
    }
    static std::vector<std::string> sent_texts() {
        std::vector<std::string> out;
        for (const CAN_MSG_T &f : link_test::take_sent())
            out.push_back(link_test::frame_text(f));
        return out;
    }
};

} // namespace ui_test
