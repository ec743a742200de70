#pragma once
// What the screen manager holds of every screen: an LVGL screen joined to
// the content that fills it. Screens are built once and never destroyed.

#include "ui/framework/lvgl_object.h"
#include "ui/framework/ui_vocabulary.h"

#include <memory>

namespace interfaces {

class Lvgl_Screen_Base {
  public:
    virtual ~Lvgl_Screen_Base();

    // Once, after the builder has installed data sources and footer format.
    virtual void initialise() = 0;
    // Each time the screen becomes active; shows it after one update.
    virtual void load() = 0;
    // Each time the screen stops being active.
    virtual void teardown() = 0;
    // The screen's root element, parent of everything on it.
    virtual std::shared_ptr<Lvgl_Object> screen_element() = 0;
    // Every UI pass while active.
    virtual void update() = 0;
    // A footer slot forwarded to the screen.
    virtual void button_pressed(global_enums::button_definitions button) = 0;
};

} // namespace interfaces
