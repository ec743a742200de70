#pragma once
// Shown while the system powers down: a message and a spinner, no title, no
// status icons and no active keys.

#include "ui/framework/footer.h"
#include "ui/framework/header.h"
#include "ui/framework/lvgl_content_base.h"
#include "ui/framework/lvgl_object.h"

#include <memory>

class ShutdownContent : public interfaces::Lvgl_Content_Base {
  public:
    explicit ShutdownContent(std::shared_ptr<Lvgl_Object> parent);

    void initialise() override;
    void load() override {}
    void teardown() override;
    void update() override {}
    Footer *footer() override { return &footer_; }
    Header *header() override { return &header_; }
    void button_pressed(global_enums::button_definitions) override {}

  private:
    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> message;
    Footer footer_;
    Header header_;
};
