#pragma once
// A coloured dot with a caption: green and white when true, red and grey
// when false.

#include "ui/framework/lvgl_object.h"

#include <memory>
#include <string>

class BooleanDataLabel {
  public:
    explicit BooleanDataLabel(std::shared_ptr<Lvgl_Object> parent);

    void initialise();
    void load() {}
    void teardown() {}
    void update() {}
    void set_data(bool value);
    void set_label_text(const std::string &text);

    Lvgl_Object &core() { return *root; }
    lv_obj_t *dot_object() const { return dot->lvgl_object(); }
    lv_obj_t *caption_label() const { return caption->lvgl_object(); }

  private:
    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> dot;
    std::shared_ptr<Lvgl_Object> caption;
};
