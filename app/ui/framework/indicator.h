#pragma once
// A status dot in three colours with a text beside it that scrolls when it
// is longer than the row.

#include "ui/framework/lvgl_object.h"

#include <memory>
#include <string>

class Indicator {
  public:
    enum State : int32_t {
        INDICATOR_FAULT = 0,
        INDICATOR_UNKNOWN = 1,
        INDICATOR_OK = 2,
    };

    explicit Indicator(std::shared_ptr<Lvgl_Object> parent);

    void initialise();
    void load() {}
    void teardown() {}
    void update() {}
    // Any other value keeps the colour.
    void set_state(State state);
    void set_label_text(const std::string &text);

    Lvgl_Object &core() { return *root; }
    lv_obj_t *dot_object() const { return dot->lvgl_object(); }
    lv_obj_t *text_label() const { return text->lvgl_object(); }

  private:
    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> dot;
    std::shared_ptr<Lvgl_Object> text;
};
