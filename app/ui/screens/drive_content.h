#pragma once
// The home screen while driving: boat speed in knots, the state of charge as
// a number and a gauge, and the torque request as a bar.

#include "ui/framework/battery_bar.h"
#include "ui/framework/footer.h"
#include "ui/framework/header.h"
#include "ui/framework/horizontal_progress_bar.h"
#include "ui/framework/lvgl_content_base.h"
#include "ui/framework/lvgl_object.h"
#include "ui/framework/text_data_label.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class DriveContent : public interfaces::Lvgl_Content_Base {
  public:
    explicit DriveContent(std::shared_ptr<Lvgl_Object> parent);

    void initialise() override;
    void load() override;
    void teardown() override;
    // All three sources must be installed.
    void update() override;
    Footer *footer() override { return &footer_; }
    Header *header() override { return &header_; }
    void button_pressed(global_enums::button_definitions) override {}

    // State of charge in per cent.
    std::function<uint32_t()> battery_source;
    // Torque request in per cent.
    std::function<uint32_t()> torque_source;
    // Knots, or negative without a GPS fix.
    std::function<int32_t()> speed_source;

  private:
    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> content_area;
    std::shared_ptr<Lvgl_Object> speed_area;
    std::shared_ptr<Lvgl_Object> speed_value;
    std::shared_ptr<Lvgl_Object> speed_unit;
    BatteryBar battery_gauge;
    HorizontalProgressBar torque_bar;
    std::shared_ptr<Lvgl_Object> divider;
    // The speed label shows this buffer without a copy of its own.
    std::string speed_text;
    TextDataLabel battery_label;
    Footer footer_;
    Header header_;
};

namespace lvgl_ui {
// Sources and title shared by the two drive layouts.
// The GPS speed in whole knots while the MCM has a fix (UTC time above 0),
// otherwise -1.
int32_t gps_speed_knots();
// The battery's state of charge in per cent.
uint32_t battery_soc();
// "Fault" in the fault state, otherwise "Drive".
const char *drive_title();
} // namespace lvgl_ui
