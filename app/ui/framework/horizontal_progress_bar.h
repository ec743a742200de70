#pragma once
// A plain horizontal bar, 0 to 100, grey track and a blue-to-violet fill.

#include "ui/framework/lvgl_object.h"

#include <memory>

class HorizontalProgressBar {
  public:
    HorizontalProgressBar(std::shared_ptr<Lvgl_Object> parent, bounding_box_t box);

    void initialise();
    void load() {}
    void teardown() {}
    void update() {}
    void set_value(int32_t value);
    void set_value_animated(int32_t value);
    // Colour and opacity of the track.
    void set_background_colour(uint32_t rgb, uint32_t opacity);
    std::shared_ptr<Lvgl_Object> core() const { return bar; }

  private:
    std::shared_ptr<Lvgl_Object> bar;
};
