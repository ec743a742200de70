/*
 * Builds the menu screens and holds the parts of ListContent that do not depend on its items:
 * layout, filling the keypad group and tying a button to an event. In a plain menu the click
 * callback hands the event stored with the button to State_Machine::process_event(). The options
 * menu differs: its night-mode item toggles at once or first opens a confirmation, and an update
 * hook keeps its text in step with the vehicle state. Screens are given their items and callbacks
 * first and are initialised last.
 */
#include "ui/screens/list_content.h"

#include "CANCommunicator.h"
#include "ui/framework/lvgl_screen.h"
#include "ui/framework/night_mode_dialog.h"
#include "ui/framework/state_machine.h"
#include "ui/screens/lvgl_ui.h"
#include "ui/screens/screen_style.h"

#include <cstdint>
#include <map>
#include <string>

namespace {

// Applied on both sides, so the buttons get 128 pixels less than the screen's width.
constexpr int16_t kListPadding = 64;

const char *const kNightModeOn = "Turn Night Mode On";
const char *const kNightModeOff = "Turn Night Mode Off";

// The navigation event rides in the callback's user data.
void raise_event(lv_event_t *e) {
    // The pointer is never followed; it is the event's number, cast back the way attach_event()
    // cast it. So there is nothing to allocate or free for each button.
    auto event = static_cast<State_Machine::Event>(reinterpret_cast<intptr_t>(lv_event_get_user_data(e)));
    State_Machine::process_event(event);
}

// Builds a menu whose every item raises one event.
template <class Items>
std::unique_ptr<Lvgl_Screen<ListContent<Items>>>
build_menu(const char *title, const std::map<Items, std::pair<const char *, State_Machine::Event>> &entries) {
    // The screen comes back with its items and events set but not initialised; the caller does
    // that as its last step.
    auto screen = std::make_unique<Lvgl_Screen<ListContent<Items>>>();
    ListContent<Items> &content = screen->get_content();
    content.footer()->set_format(FORMAT_LIST);
    // Keeps only the pointer, so the title must outlive the screen, as a string literal does.
    content.header()->title_source = [title] { return std::string(title); };
    std::map<Items, std::string> texts;
    for (const auto &[item, entry] : entries)
        texts.emplace(item, entry.first);
    // Must come before the loop below, which looks up the button of each item to attach its event.
    content.button_list().setItems(texts);
    for (const auto &[item, entry] : entries)
        list_content::attach_event(content.button_list().button(item), entry.second);
    return screen;
}

using OptionsContent = ListContent<lvgl_ui::OptionsMenuItems>;

// What the night-mode item's click needs: the menu, and the confirmation
// while it is open.
struct NightModeCallbackUserData {
    OptionsContent *content = nullptr;
    std::shared_ptr<NightModeDialog> dialog;
};

// The dialog's own button runs the answer: it goes only after that click has
// been handled.
void release_later(std::shared_ptr<NightModeDialog> dialog) {
    // With no dialog to release, nothing is scheduled.
    if (!dialog)
        return;
    // The reference moves to the heap so that it survives until LVGL runs the async call, after
    // the current event. Dropping it at once could destroy the dialog, and the callback now
    // running inside it, in the middle of the click.
    auto *held = new std::shared_ptr<NightModeDialog>(std::move(dialog));
    lv_async_call([](void *p) { delete static_cast<std::shared_ptr<NightModeDialog> *>(p); }, held);
}

// Without a communicator the mode counts as off.
bool night_mode_on() {
    CANCommsGuard guard;
    CANUpdateInfoObj *state = findCANCommunicator();
    return state != nullptr && state->night_mode == NIGHT_MODE_ON;
}

// Three outcomes: with the confirmation open the click is swallowed, with night mode on it toggles
// at once, and otherwise it opens the confirmation.
void night_mode_clicked(lv_event_t *e) {
    auto *data = static_cast<NightModeCallbackUserData *>(lv_event_get_user_data(e));
    if (data->dialog && data->dialog->dialog().is_open()) {
        lv_event_stop_processing(e);
        return;
    }
    if (night_mode_on()) {
        // Switching night mode off needs no confirmation.
        State_Machine::process_event(State_Machine::EVENT_NIGHT_MODE_TOGGLE);
    } else {
        // Storing the dialog keeps it alive after this handler returns. The first callback toggles
        // night mode; the second only lets the dialog go.
        data->dialog = std::make_shared<NightModeDialog>(
            nullptr,
            [data] {
                // Moving the pointer out empties data->dialog before the event is processed, so a
                // later click finds no dialog and can open a new one.
                release_later(std::move(data->dialog));
                State_Machine::process_event(State_Machine::EVENT_NIGHT_MODE_TOGGLE);
            },
            [data] { release_later(std::move(data->dialog)); });
    }
    lv_event_stop_processing(e);
}

// The item names what a click will do.
void options_update(OptionsContent *content) {
    static bool last_is_night_mode = false;
    bool night = night_mode_on();
    if (night == last_is_night_mode)
        return;
    last_is_night_mode = night;
    content->button_list().setItem(lvgl_ui::NIGHT_MODE, night ? kNightModeOff : kNightModeOn);
}

} // namespace

void list_content::lay_out(Lvgl_Object &root, Lvgl_Object &list) {
    root.set_background_colour(screen_style::background, LV_OPA_COVER);
    list.align(LV_ALIGN_TOP_MID, 0, screen_style::content_top);
    lv_obj_set_width(list.lvgl_object(), constants::screen_bounding_box.width);
    list.pad_left(kListPadding);
    list.pad_right(kListPadding);
}

void list_content::fill_keypad_group(const std::vector<lv_obj_t *> &buttons) {
    lv_group_t *group = InputManager::keypad_group();
    // The group is shared between screens. Objects left from another page would otherwise stay
    // reachable by the keys.
    lv_group_remove_all_objs(group);
    for (lv_obj_t *button : buttons)
        lv_group_add_obj(group, button);
    // An empty list has no front(). The keypad is still enabled in that case, and
    // ListContent::teardown() disables it again.
    if (!buttons.empty())
        lv_group_focus_obj(buttons.front());
    InputManager::enable_keypad();
}

// LVGL adds a callback rather than replacing one, so attaching twice to the same button would
// raise both events on one click.
void list_content::attach_event(lv_obj_t *button, State_Machine::Event event) {
    lv_obj_add_event_cb(button, raise_event, LV_EVENT_CLICKED,
                        reinterpret_cast<void *>(static_cast<intptr_t>(event)));
}

// Does not use build_menu(), because its item needs a callback with its own data instead of a
// fixed event.
std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_options_menu_screen() {
    auto screen = std::make_unique<Lvgl_Screen<OptionsContent>>();
    OptionsContent &content = screen->get_content();
    content.footer()->set_format(FORMAT_LIST);
    content.header()->title_source = [] { return std::string("Options"); };
    content.button_list().setItems({{NIGHT_MODE, kNightModeOn}});
    // Static because the button's callback holds only a raw pointer to it, which must stay valid
    // as long as the button exists. The same object serves every options screen made.
    static auto user_data = std::make_shared<NightModeCallbackUserData>();
    user_data->content = &content;
    lv_obj_add_event_cb(content.button_list().button(NIGHT_MODE), night_mode_clicked, LV_EVENT_CLICKED,
                        user_data.get());
    content.set_update_hook(options_update);
    screen->initialise();
    return screen;
}

// The lower enumerator comes first in the map, so "Configuration" leads and takes the focus when
// the menu loads.
std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_update_menu_screen() {
    auto screen = build_menu<UpdateMenuItems>(
        "Update", {{CONFIGURATION, {"Configuration", State_Machine::EVENT_LOAD_CONFIG}},
                   {DISPLAY_SOFTWARE, {"Display", State_Machine::EVENT_DISPLAY_UPDATE}}});
    screen->initialise();
    return screen;
}

std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_logs_screen() {
    auto screen = build_menu<LogItems>("Fault Logs",
                                       {{VIEW_HISTORY, {"View History", State_Machine::EVENT_FAULT_HISTORY}},
                                        {EXPORT_TO_USB, {"Export to USB", State_Machine::EVENT_EXPORT_LOG}}});
    screen->initialise();
    return screen;
}

// A further item needs only an enumerator and an entry here; raise_event() serves any event.
std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_service_screen() {
    auto screen = build_menu<ServiceItems>(
        "Service", {{CALIBRATE_THROTTLE, {"Calibrate Throttle", State_Machine::EVENT_THROTTLE_CALIBRATION}},
                    {DRIVE_HEALTH, {"Drive Health", State_Machine::EVENT_DRIVE_HEALTH}}});
    screen->initialise();
    return screen;
}
