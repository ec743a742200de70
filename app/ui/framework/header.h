#pragma once
// The 36-pixel band at the top of a screen: the title and the counts of
// active warnings and errors. Main thread only.

#include "ui/framework/lvgl_object.h"

#include <functional>
#include <memory>
#include <string>

class Header {
  public:
    explicit Header(std::shared_ptr<Lvgl_Object> parent);
    Header(const Header &) = delete;
    Header &operator=(const Header &) = delete;

    void initialise();
    void load() {}
    void teardown() {}
    // Title from its source, warning and error icons and counts, and the
    // line "state: N" on standard output.
    void update();

    // Installed by the screen's builder; empty text until then.
    std::function<std::string()> title_source = [] { return std::string(); };

    std::shared_ptr<Lvgl_Object> core() const { return root; }
    lv_obj_t *title_label() const { return title->lvgl_object(); }

  private:
    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> title;
    std::shared_ptr<Lvgl_Object> icon_area;
    std::shared_ptr<Lvgl_Object> warning_icon;
    std::shared_ptr<Lvgl_Object> error_icon;
    std::shared_ptr<Lvgl_Object> warning_count;
    std::shared_ptr<Lvgl_Object> error_count;
};
