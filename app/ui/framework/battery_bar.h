#pragma once
// A vertical battery gauge: outline, terminal and a charge bar filling from
// the bottom, yellow to orange-red up to 50 %, green to teal above.

#include "ui/framework/lvgl_object.h"

#include <memory>

class BatteryBar {
  public:
    BatteryBar(std::shared_ptr<Lvgl_Object> parent, bounding_box_t box);

    void initialise();
    void load() {}
    void teardown() {}
    void update() {}
    // Percent, 0 to 100, without animation.
    void set_value(int32_t value);
    void hide_tip();

    Lvgl_Object &core() { return *root; }
    lv_obj_t *bar_object() const { return bar->lvgl_object(); }

  private:
    void set_gradient(uint16_t top, uint16_t bottom);

    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> body;
    std::shared_ptr<Lvgl_Object> tip;
    std::shared_ptr<Lvgl_Object> bar;
};
