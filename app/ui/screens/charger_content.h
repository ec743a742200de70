#pragma once
// The home screen while charging: a large gauge with the state of charge,
// the time until full, the charge current and the charger's stage.

#include "ui/framework/battery_bar.h"
#include "ui/framework/footer.h"
#include "ui/framework/header.h"
#include "ui/framework/lvgl_content_base.h"
#include "ui/framework/lvgl_object.h"
#include "ui/framework/text_data_label.h"

#include <memory>

class ChargerContent : public interfaces::Lvgl_Content_Base {
  public:
    explicit ChargerContent(std::shared_ptr<Lvgl_Object> parent);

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
    BatteryBar battery_gauge;
    TextDataLabel battery_label;
    TextDataLabel time_label;
    TextDataLabel rate_label;
    TextDataLabel stage_label;
    Footer footer_;
    Header header_;
};
