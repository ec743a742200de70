/*
 * Builds the service menu from one table that pairs each item with its label and the event its
 * button raises. initialise() creates the buttons and ties the events to them, load() and
 * teardown() hand the keypad over and release it, and update() refreshes the list and reveals the
 * diagnostics entry once it is unlocked.
 */
#include "ui/screens/settings_content.h"

#include "ui/framework/lvgl_screen.h"
#include "ui/framework/state_machine.h"
#include "ui/screens/lvgl_ui.h"

#include <map>
#include <string>
#include <utility>

namespace {

using Entry = std::pair<const char *, State_Machine::Event>;

// Built on first use and kept. The map sorts by enum value, so the order of the rows above does
// not matter; changing the enum numbers does.
const std::map<SettingsContent::Items, Entry> &entries() {
    static const std::map<SettingsContent::Items, Entry> table = {
        {SettingsContent::ABOUT, {"About", State_Machine::EVENT_ABOUT}},
        {SettingsContent::STATUS, {"Status", State_Machine::EVENT_BATTERY_DIAGNOSTICS}},
        {SettingsContent::FAULT_LOGS, {"Fault Logs", State_Machine::EVENT_LOGS}},
        {SettingsContent::UPDATE, {"Update", State_Machine::EVENT_UPDATE_MENU}},
        {SettingsContent::OPTIONS, {"Options", State_Machine::EVENT_OPTIONS}},
        {SettingsContent::DIAGNOSTICS, {"Diagnostics", State_Machine::EVENT_SERVICE}},
    };
    return table;
}

} // namespace

SettingsContent::SettingsContent(std::shared_ptr<Lvgl_Object> parent) : list(std::move(parent)) {}

void SettingsContent::initialise() {
    list.footer()->set_format(FORMAT_LIST);
    list.header()->title_source = [] { return std::string("Service"); };
    std::map<Items, std::string> texts;
    for (const auto &[item, entry] : entries())
        texts.emplace(item, entry.first);
    ButtonList<Items> &buttons = list.button_list();
    // Creates the buttons, so it has to come before button(item) is used to attach events or hide
    // an entry.
    buttons.setItems(texts);
    for (const auto &[item, entry] : entries())
        list_content::attach_event(buttons.button(item), entry.second);
    // Hidden until diagnostics are unlocked; the keypad skips it meanwhile.
    lv_obj_add_flag(buttons.button(DIAGNOSTICS), LV_OBJ_FLAG_HIDDEN);
    list.footer()->initialise();
    list.header()->initialise();
    buttons.initialise();
    list_content::lay_out(list.root(), buttons.core());
}

void SettingsContent::load() {
    list.load_keypad_group();
    list.footer()->load();
    list.header()->load();
}

void SettingsContent::teardown() {
    InputManager::disable_keypad();
    list.footer()->teardown();
    list.header()->teardown();
}

void SettingsContent::update() {
    // Clearing the flag again on later passes is harmless. Nothing here sets it back, so the entry
    // stays visible for the life of the screen.
    if (State_Machine::show_diagnostic())
        lv_obj_clear_flag(list.button_list().button(DIAGNOSTICS), LV_OBJ_FLAG_HIDDEN);
    list.frame_focused_button();
    list.footer()->update();
    list.header()->update();
    // Optional: the hook is fetched anew on each pass and skipped when none is set.
    if (auto hook = list.get_update_hook())
        hook(&list);
}

std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_settings_screen() {
    auto screen = std::make_unique<Lvgl_Screen<SettingsContent>>();
    screen->initialise();
    return screen;
}
