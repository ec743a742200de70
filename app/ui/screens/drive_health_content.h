#pragma once
// A check list of the drivetrain: power, system status, motor controller
// firmware and configuration, and the voltage drop between battery and
// motor controller, each a coloured dot with a name and a value.

#include "ui/framework/footer.h"
#include "ui/framework/header.h"
#include "ui/framework/indicator.h"
#include "ui/framework/lvgl_content_base.h"
#include "ui/framework/lvgl_object.h"

#include "CANCommunicator.h"

#include <array>
#include <memory>
#include <string>

class DriveHealthContent : public interfaces::Lvgl_Content_Base {
  public:
    // The motor controller firmware this display is made for.
    static constexpr const char *kExpectedDriveFirmware = "v1.12.1";

    // One line: dot and name on the left, the value text on the right.
    struct DriveHealthIndicator {
        DriveHealthIndicator(std::shared_ptr<Lvgl_Object> left, std::shared_ptr<Lvgl_Object> right,
                             const char *name, const char *ok_text, const char *unknown_text,
                             const char *fault_text);

        void initialise();
        // The state's text, then " value unit" when a value is given.
        void show(Indicator::State state, const std::string *value = nullptr, const char *unit = "");

        Indicator indicator;
        std::shared_ptr<Lvgl_Object> value_label;
        std::string name;
        std::string ok_text;
        std::string unknown_text;
        std::string fault_text;
        // What the value label shows; set only when it changes.
        std::string shown;
    };

    explicit DriveHealthContent(std::shared_ptr<Lvgl_Object> parent);

    void initialise() override;
    void load() override;
    void teardown() override;
    // Judges every line again from the vehicle state.
    void update() override;
    Footer *footer() override { return &footer_; }
    Header *header() override { return &header_; }
    void button_pressed(global_enums::button_definitions) override {}

  private:
    // Sets every line from the state; true when the MCM must be asked for
    // the motor controller's version and configuration.
    bool judge(const CANUpdateInfoObj &state);

    enum { LINE_POWER, LINE_STATUS, LINE_FIRMWARE, LINE_CONFIGURATION, LINE_VOLTAGE_DROP, LINES };

    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> content_area;
    std::shared_ptr<Lvgl_Object> table;
    std::shared_ptr<Lvgl_Object> left_column;
    std::shared_ptr<Lvgl_Object> right_column;
    std::array<DriveHealthIndicator, LINES> lines;
    Footer footer_;
    Header header_;
};
