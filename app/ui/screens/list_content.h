#pragma once
// A menu: a list of text buttons under the header, with the list footer.
// The keys reach the buttons through the keypad group; choosing one raises
// a navigation event. The options, update, logs and service menus are
// instances of it, and the settings screen builds on it.

#include "ui/framework/display_driver.h"
#include "ui/framework/footer.h"
#include "ui/framework/header.h"
#include "ui/framework/lvgl_content_base.h"
#include "ui/framework/lvgl_object.h"
#include "ui/framework/state_machine.h"
#include "ui/screens/button_list.h"

#include <memory>
#include <vector>

namespace lvgl_ui {

enum OptionsMenuItems { NIGHT_MODE = 0 };
enum UpdateMenuItems { CONFIGURATION = 0, DISPLAY_SOFTWARE = 1 };
enum LogItems { VIEW_HISTORY = 0, EXPORT_TO_USB = 1 };
enum ServiceItems { CALIBRATE_THROTTLE = 0, DRIVE_HEALTH = 1 };

} // namespace lvgl_ui

namespace list_content {
void lay_out(Lvgl_Object &root, Lvgl_Object &list);
// Empties the keypad group, adds the buttons in the order given (the first
// is focused) and enables the keypad.
void fill_keypad_group(const std::vector<lv_obj_t *> &buttons);
// A menu item's click callback that raises the event attached to it.
void attach_event(lv_obj_t *button, State_Machine::Event event);
} // namespace list_content

template <class Items> class ListContent : public interfaces::Lvgl_Content_Base {
  public:
    using UpdateHook = void (*)(ListContent<Items> *);

    explicit ListContent(std::shared_ptr<Lvgl_Object> parent)
        : root_(std::make_shared<Lvgl_Object>(parent, constants::screen_bounding_box, LVGL_OBJECT)),
          list(root_), footer_(parent), header_(parent) {}

    void initialise() override {
        footer_.initialise();
        header_.initialise();
        list.initialise();
        list_content::lay_out(*root_, list.core());
    }
    void load() override {
        load_keypad_group();
        footer_.load();
        header_.load();
    }
    void teardown() override {
        InputManager::disable_keypad();
        footer_.teardown();
        header_.teardown();
    }
    void update() override {
        frame_focused_button();
        footer_.update();
        header_.update();
        if (update_hook != nullptr)
            update_hook(this);
    }
    Footer *footer() override { return &footer_; }
    Header *header() override { return &header_; }
    void button_pressed(global_enums::button_definitions) override {}

    ButtonList<Items> &button_list() { return list; }
    Lvgl_Object &root() { return *root_; }
    void set_update_hook(UpdateHook hook) { update_hook = hook; }
    UpdateHook get_update_hook() const { return update_hook; }

    // Every button in key order into the keypad group, the first focused.
    void load_keypad_group() {
        std::vector<lv_obj_t *> buttons;
        for (const auto &[item, button] : list.all_buttons())
            buttons.push_back(button);
        list_content::fill_keypad_group(buttons);
    }
    // The active-button frame follows the focus.
    void frame_focused_button() {
        for (const auto &[item, button] : list.all_buttons())
            if (lv_obj_has_state(button, LV_STATE_FOCUSED))
                list.set_active_button(item);
    }

  private:
    std::shared_ptr<Lvgl_Object> root_;
    ButtonList<Items> list;
    UpdateHook update_hook = nullptr;
    Footer footer_;
    Header header_;
};
