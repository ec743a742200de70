#pragma once
// A read-only page of live values: one row per item, its label on the left
// and its value on the right, both read from getters on every pass. The
// battery, motor, information and about pages are instances of it.

#include "ui/framework/footer.h"
#include "ui/framework/header.h"
#include "ui/framework/lvgl_content_base.h"
#include "ui/framework/lvgl_object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace lvgl_ui {

// Rows of each page, in the order they are shown.
enum BatteryDiagnostics { BATTERY_SOC = 0, BATTERY_VOLTAGE, BATTERY_CURRENT, BATTERY_TEMPERATURE };
enum MotorDiagnostics {
    MOTOR_PHASE_A_CURRENT = 0,
    MOTOR_SPEED,
    MOTOR_TARGET_TORQUE,
    MOTOR_TEMPERATURE,
    MOTOR_CAPACITOR_TEMPERATURE,
    MOTOR_STATUS_WORD,
    MOTOR_DC_LINK_VOLTAGE,
};
enum InformationDiagnostics {
    INFORMATION_GPS_STATUS = 0,
    INFORMATION_UTC,
    INFORMATION_DISPLAY_FIRMWARE,
    INFORMATION_MCM_LOG_NUMBER,
    INFORMATION_MCM_FIRMWARE,
    INFORMATION_DRIVE_FIRMWARE,
    INFORMATION_DRIVE_CONFIG_CRC,
    INFORMATION_DRIVE_BAD_CONFIG,
};
enum AboutItems {
    ABOUT_DISPLAY = 0,
    ABOUT_MCM,
    ABOUT_DRIVE,
    ABOUT_DRIVE_CONFIG_CRC,
    ABOUT_DRIVE_CONFIG_DIFF
};

// The display's own version, a constant of the build.
extern const char *const display_firmware_version;

} // namespace lvgl_ui

namespace info_content {
// The parts every instance shares, whatever its items.
void lay_out(Lvgl_Object &root, Lvgl_Object &body, Lvgl_Object &label_column, Lvgl_Object &value_column);
std::unique_ptr<Lvgl_Object> make_cell(const std::shared_ptr<Lvgl_Object> &column);
void set_text(Lvgl_Object &cell, const std::string &text);
// A page with more rows than fit lets the keypad's down and up keys (key
// indices 1 and 3) scroll its body, as text screens do; others take no keys.
void take_scroll_keys(Lvgl_Object &body);
void give_scroll_keys(Lvgl_Object &body);
} // namespace info_content

template <class Items> class InfoContent : public interfaces::Lvgl_Content_Base {
  public:
    struct ItemGetters {
        std::function<std::string()> label;
        std::function<std::string()> value;
    };
    struct InfoRow {
        std::unique_ptr<Lvgl_Object> label;
        std::unique_ptr<Lvgl_Object> value;
    };
    using Getters = std::map<Items, ItemGetters>;

    explicit InfoContent(std::shared_ptr<Lvgl_Object> parent)
        : root(std::make_shared<Lvgl_Object>(parent, constants::screen_bounding_box, LVGL_OBJECT)),
          body(std::make_shared<Lvgl_Object>(root, constants::content_bounding_box, LVGL_OBJECT)),
          label_column(std::make_shared<Lvgl_Object>(body, LVGL_OBJECT)),
          value_column(std::make_shared<Lvgl_Object>(body, LVGL_OBJECT)), footer_(parent), header_(parent) {}

    // The page's rows; the builder sets them before initialise().
    void set_getters(std::shared_ptr<Getters> getters_) { getters = std::move(getters_); }

    void initialise() override {
        footer_.initialise();
        header_.initialise();
        info_content::lay_out(*root, *body, *label_column, *value_column);
        if (!getters)
            return;
        for (const auto &[item, get] : *getters) {
            InfoRow row{info_content::make_cell(label_column), info_content::make_cell(value_column)};
            info_content::set_text(*row.label, get.label ? get.label() : std::string());
            info_content::set_text(*row.value, get.value ? get.value() : std::string());
            rows.insert_or_assign(item, std::move(row));
        }
    }
    void load() override {
        footer_.load();
        header_.load();
        info_content::take_scroll_keys(*body);
    }
    void teardown() override {
        info_content::give_scroll_keys(*body);
        footer_.teardown();
        header_.teardown();
    }
    void update() override {
        footer_.update();
        header_.update();
        if (!getters)
            return;
        for (auto &[item, row] : rows) {
            auto get = getters->find(item);
            if (get == getters->end())
                continue;
            if (get->second.label)
                info_content::set_text(*row.label, get->second.label());
            if (get->second.value)
                info_content::set_text(*row.value, get->second.value());
        }
    }
    Footer *footer() override { return &footer_; }
    Header *header() override { return &header_; }
    void button_pressed(global_enums::button_definitions) override {}

    // The label and value objects of an item, or null before initialise().
    const InfoRow *row(Items item) const {
        auto it = rows.find(item);
        return it == rows.end() ? nullptr : &it->second;
    }

  private:
    std::shared_ptr<Lvgl_Object> root;
    std::shared_ptr<Lvgl_Object> body;
    std::shared_ptr<Lvgl_Object> label_column;
    std::shared_ptr<Lvgl_Object> value_column;
    Footer footer_;
    Header header_;
    std::shared_ptr<Getters> getters;
    std::map<Items, InfoRow> rows;
};
