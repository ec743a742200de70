#pragma once
// A scrolling page of text under the header: the notification list, the
// fault history and the throttle diagnostics show their texts on it. Keys 1
// and 3 scroll it while the keypad is disabled.

#include "ui/framework/footer.h"
#include "ui/framework/header.h"
#include "ui/framework/lvgl_content_base.h"
#include "ui/framework/lvgl_object.h"

#include <functional>
#include <memory>
#include <string>

class TextContent : public interfaces::Lvgl_Content_Base {
  public:
    explicit TextContent(std::shared_ptr<Lvgl_Object> parent);

    void initialise() override;
    // Focuses the text area for the keys and asks the MCM for its versions.
    void load() override;
    void teardown() override;
    // Nothing at all, header and footer included, while the refresh
    // predicate says no.
    void update() override;
    Footer *footer() override { return &footer_; }
    Header *header() override { return &header_; }
    void button_pressed(global_enums::button_definitions) override {}

    // Roboto_Mono_10, _12, _15 or _17 for those sizes, Roboto_Mono_20 for any other.
    void set_font_size(int size);

    std::function<std::string()> text_getter = [] { return std::string(); };
    std::function<bool()> refresh_predicate = [] { return true; };

  private:
    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> text_area;
    std::shared_ptr<Lvgl_Object> text_label;
    // The label shows this buffer without a copy of its own.
    std::string text;
    Footer footer_;
    Header header_;
};
