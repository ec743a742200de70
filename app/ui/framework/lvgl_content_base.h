#pragma once
// What a screen needs of the content that fills it: lay out once, load and
// tear down with the screen, refresh on every pass, and its header and
// footer.

#include "ui/framework/ui_vocabulary.h"

class Footer;
class Header;

namespace interfaces {

class Lvgl_Content_Base {
  public:
    virtual ~Lvgl_Content_Base();

    // Lays out the widgets and calls the header's and footer's initialise().
    virtual void initialise() = 0;
    // Loads footer and header (the footer attaches its key callbacks).
    virtual void load() = 0;
    // Undoes load().
    virtual void teardown() = 0;
    // Reads the vehicle state through the data sources into the widgets.
    virtual void update() = 0;
    virtual Footer *footer() = 0;
    virtual Header *header() = 0;
    // A footer slot forwarded by the wizard layout; most contents ignore it.
    virtual void button_pressed(global_enums::button_definitions button) = 0;
};

} // namespace interfaces
