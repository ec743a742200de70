#pragma once
// A second drive layout: speed, drive power and an efficiency gauge (knots
// per kW against the best seen this run). Built, but no key leads to it.

#include "ui/framework/battery_bar.h"
#include "ui/framework/footer.h"
#include "ui/framework/header.h"
#include "ui/framework/lvgl_content_base.h"
#include "ui/framework/lvgl_object.h"
#include "ui/framework/text_data_label.h"

#include <cstdint>
#include <functional>
#include <memory>

class DriveEfficiencyContent : public interfaces::Lvgl_Content_Base {
  public:
    explicit DriveEfficiencyContent(std::shared_ptr<Lvgl_Object> parent);

    void initialise() override;
    void load() override;
    void teardown() override;
    void update() override;
    Footer *footer() override { return &footer_; }
    Header *header() override { return &header_; }
    void button_pressed(global_enums::button_definitions) override {}

    // State of charge in per cent.
    std::function<uint32_t()> battery_source;
    // Drive power in kW, positive while the battery discharges.
    std::function<float()> power_source;
    // Knots, or negative without a GPS fix.
    std::function<int32_t()> speed_source;

  private:
    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> content_area;
    Footer footer_;
    Header header_;
    TextDataLabel speed_label;
    TextDataLabel power_label;
    BatteryBar efficiency_gauge;
    std::shared_ptr<Lvgl_Object> efficiency_caption;
    std::shared_ptr<Lvgl_Object> divider;
    float best_efficiency = 0;
};
