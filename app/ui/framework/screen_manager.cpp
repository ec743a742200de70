/*
 * Keeps the screens in a map that owns them and passes each call to the one whose type is active.
 * The active type may have no screen registered, in which case active() gives nullptr and calls do
 * nothing.
 */
#include "ui/framework/screen_manager.h"

#include "AdminActions.h"

Screen_Manager::Screen_Type Screen_Manager::active_screen = Screen_Manager::SCREEN_NONE;
std::unordered_map<Screen_Manager::Screen_Type, std::unique_ptr<interfaces::Lvgl_Screen_Base>>
    Screen_Manager::screens;

void Screen_Manager::add_screen(std::unique_ptr<interfaces::Lvgl_Screen_Base> screen, Screen_Type type) {
    if (!screen)
        return;
    // A taken type leaves the argument unmoved: the new screen goes with it.
    screens.try_emplace(type, std::move(screen));
}

void Screen_Manager::switch_screen(Screen_Type type) {
    if (active_screen != SCREEN_NONE) {
        // Runs while active_screen still names the old screen, so the lookup finds the one to tear
        // down.
        if (interfaces::Lvgl_Screen_Base *current = active())
            current->teardown();
    }
    // Set before load(), so code that runs during loading already sees the new type as active.
    active_screen = type;
    if (type == SCREEN_DRIVE)
        requestLogVersion();
    if (interfaces::Lvgl_Screen_Base *next = active())
        next->load();
}

bool Screen_Manager::is_registered(Screen_Type type) { return screens.find(type) != screens.end(); }

void Screen_Manager::update() {
    if (interfaces::Lvgl_Screen_Base *current = active())
        current->update();
}

void Screen_Manager::send_button_event(global_enums::button_definitions button) {
    if (interfaces::Lvgl_Screen_Base *current = active())
        current->button_pressed(button);
}

interfaces::Lvgl_Screen_Base *Screen_Manager::active() {
    auto it = screens.find(active_screen);
    // Null here means unregistered, since add_screen() refuses empty pointers.
    return it == screens.end() ? nullptr : it->second.get();
}
