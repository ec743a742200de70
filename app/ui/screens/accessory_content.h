#pragma once
// The home screen in standby: the battery, and the four conditions that must
// hold before the boat can be driven, with the prompt lit once all hold.

#include "ui/framework/battery_bar.h"
#include "ui/framework/boolean_data_label.h"
#include "ui/framework/footer.h"
#include "ui/framework/header.h"
#include "ui/framework/lvgl_content_base.h"
#include "ui/framework/lvgl_object.h"
#include "ui/framework/text_data_label.h"

#include <array>
#include <memory>

class AccessoryContent : public interfaces::Lvgl_Content_Base {
  public:
    explicit AccessoryContent(std::shared_ptr<Lvgl_Object> parent);

    void initialise() override;
    void load() override;
    void teardown() override;
    void update() override;
    Footer *footer() override { return &footer_; }
    Header *header() override { return &header_; }
    void button_pressed(global_enums::button_definitions) override {}

  private:
    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> content_area;
    std::shared_ptr<Lvgl_Object> divider;
    std::shared_ptr<Lvgl_Object> readiness_list;
    std::shared_ptr<Lvgl_Object> power_icon;
    std::shared_ptr<Lvgl_Object> prompt;
    BatteryBar battery_gauge;
    TextDataLabel battery_label;
    std::array<BooleanDataLabel, 4> conditions;
    Footer footer_;
    Header header_;
};
