#pragma once
// One screen: a new LVGL screen object (the root) and the content that
// fills it, every slot forwarded to the content.

#include "lvgl.h"
#include "ui/framework/lvgl_content_base.h"
#include "ui/framework/lvgl_object.h"
#include "ui/framework/lvgl_screen_base.h"

#include <memory>
#include <type_traits>
#include <utility>

template <class Content> class Lvgl_Screen : public interfaces::Lvgl_Screen_Base {
    static_assert(std::is_base_of_v<interfaces::Lvgl_Content_Base, Content>,
                  "a screen's content implements Lvgl_Content_Base");

  public:
    // The content is constructed from the root pointer and any further
    // arguments its constructor takes.
    template <class... Args>
    explicit Lvgl_Screen(Args &&...args)
        : root(std::shared_ptr<Lvgl_Object>(), LVGL_OBJECT),
          // The screen owns its root; the pointer only lends it to the
          // widgets, which never outlive the screen.
          root_pointer(&root, [](Lvgl_Object *) {}), content(root_pointer, std::forward<Args>(args)...) {
        root.set_size(constants::screen_bounding_box);
        root.set_background_colour(kScreenBackground, LV_OPA_COVER);
    }

    void initialise() override { content.initialise(); }
    void load() override {
        content.load();
        // Never show stale values: refresh before the screen is displayed.
        update();
        lv_disp_load_scr(root.lvgl_object());
    }
    void teardown() override { content.teardown(); }
    std::shared_ptr<Lvgl_Object> screen_element() override { return root_pointer; }
    void update() override { content.update(); }
    void button_pressed(global_enums::button_definitions button) override { content.button_pressed(button); }

    // For the builder, which installs the content's data sources.
    Content &get_content() { return content; }

  private:
    static constexpr uint32_t kScreenBackground = 0x1F1F1F;

    Lvgl_Object root;
    std::shared_ptr<Lvgl_Object> root_pointer;
    Content content;
};
