#pragma once
// The 40-pixel band at the bottom of a screen: the legend of the five
// keys. Its slots sit where the button device presses, so a key press is a
// click on a slot; the display format chooses what each slot shows and does.
// Main thread only.

#include "ui/framework/button.h"
#include "ui/framework/lvgl_object.h"
#include "ui/framework/ui_vocabulary.h"

#include <array>
#include <memory>

class Footer {
  public:
    explicit Footer(std::shared_ptr<Lvgl_Object> parent);
    Footer(const Footer &) = delete;
    Footer &operator=(const Footer &) = delete;

    // Lays out the band and applies the layout of the format set before.
    void initialise();
    // Attach / detach the slots' key callbacks.
    void load();
    void teardown();
    // Shows the notifications icon while an error or warning is active.
    void update();
    // Before initialise(): the layout is applied once.
    void set_format(display_format format) { this->format = format; }
    display_format get_format() const { return format; }
    std::shared_ptr<Lvgl_Object> core() const { return root; }
    Button &slot(size_t index) { return slots.at(index); }

  private:
    void apply_layout();

    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> row;
    std::array<Button, 5> slots;
    display_format format = FORMAT_STANDARD;
};
