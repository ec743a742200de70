/*
 * Lays out four text labels around a divider and lets a factory decide what they show, so one
 * content class serves two information pages. The factories at the end set the footer format and
 * title, then use show_value to give a label its caption, unit and a function that produces its
 * text. The readings come from System calls or, inside a CANCommsGuard scope, from the CAN state.
 * The content class itself knows nothing about the values; its update just passes the call on to
 * the labels, footer and header.
 */
#include "ui/screens/data_labels_content.h"

#include "CANCommunicator.h"
#include "SystemControl.h"
#include "ui/framework/lvgl_screen.h"
#include "ui/screens/lvgl_ui.h"
#include "ui/screens/screen_style.h"
#include "ui/screens/value_text.h"

#include <cstdlib>

namespace {
constexpr bounding_box_t divider_bounding_box{1, 115};
// Left and top offsets, indexed like labels, so the order of the pairs decides where a label
// lands. If kLabels grew without new pairs here, the added places would silently be 0, 0.
constexpr int16_t kLabelPlaces[DataLabelsContent::kLabels][2] = {{20, 25}, {180, 25}, {20, 90}, {180, 90}};

// Caption, unit and value source of one label.
void show_value(DataLabelsContent &content, size_t i, const char *caption, const char *unit,
                std::function<std::string()> source) {
    // data_label checks the index, so an i above 3 throws std::out_of_range instead of touching
    // memory past the array.
    TextDataLabel &label = content.data_label(i);
    label.set_subtitle(caption);
    label.set_suffix(unit);
    label.set_data_source(std::move(source));
}

std::string battery_temperature_text() { return std::to_string(System::battery_temperature()); }
} // namespace

DataLabelsContent::DataLabelsContent(std::shared_ptr<Lvgl_Object> parent)
    : root(std::make_shared<Lvgl_Object>(parent, constants::screen_bounding_box, LVGL_OBJECT)),
      content_area(std::make_shared<Lvgl_Object>(root, constants::content_bounding_box, LVGL_OBJECT)),
      labels{TextDataLabel(content_area, Aeonik_Regular_40, Aeonik_Regular_20, Aeonik_Regular_20),
             TextDataLabel(content_area, Aeonik_Regular_40, Aeonik_Regular_20, Aeonik_Regular_20),
             TextDataLabel(content_area, Aeonik_Regular_40, Aeonik_Regular_20, Aeonik_Regular_20),
             TextDataLabel(content_area, Aeonik_Regular_40, Aeonik_Regular_20, Aeonik_Regular_20)},
      footer_(root), header_(root),
      divider(std::make_shared<Lvgl_Object>(content_area, divider_bounding_box, LVGL_OBJECT)) {}

void DataLabelsContent::initialise() {
    root->set_background_colour(screen_style::background, LV_OPA_COVER);
    content_area->align(LV_ALIGN_TOP_LEFT, 0, screen_style::content_top);
    // Captions, units and sources are already in the labels by now, since the factories fill them
    // in before they call initialise.
    for (size_t i = 0; i < kLabels; ++i) {
        labels[i].initialise();
        labels[i].core().align(LV_ALIGN_TOP_LEFT, kLabelPlaces[i][0], kLabelPlaces[i][1]);
    }
    divider->set_background_colour(screen_style::grey, LV_OPA_COVER);
    divider->align(LV_ALIGN_TOP_MID, 0, 25);
    footer_.initialise();
    header_.initialise();
}

void DataLabelsContent::load() {
    for (auto &label : labels)
        label.load();
    footer_.load();
    header_.load();
}

void DataLabelsContent::teardown() {
    for (auto &label : labels)
        label.teardown();
    footer_.teardown();
    header_.teardown();
}

// The title source is left alone here, so the title given by the factory stays for the life of the
// page.
void DataLabelsContent::update() {
    for (auto &label : labels)
        label.update();
    footer_.update();
    header_.update();
}

std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_standby_info_screen() {
    auto screen = std::make_unique<Lvgl_Screen<DataLabelsContent>>();
    DataLabelsContent &content = screen->get_content();
    content.footer()->set_format(FORMAT_INFO);
    content.header()->title_source = [] { return std::string("Standby"); };
    // Places 0 and 1 make up the top row; the two labels of the bottom row get no caption, unit or
    // source on this page.
    show_value(content, 0, "Lifetime Usage", "Hours", [] { return std::to_string(System::lifetime_usage_hours()); });
    show_value(content, 1, "Battery Temp.", "°C", battery_temperature_text);
    screen->initialise();
    return screen;
}

std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_powertrain_info_screen() {
    auto screen = std::make_unique<Lvgl_Screen<DataLabelsContent>>();
    DataLabelsContent &content = screen->get_content();
    content.footer()->set_format(FORMAT_INFO);
    content.header()->title_source = [] { return std::string("Powertrain"); };
    show_value(content, 0, "Motor Speed", "RPM", [] {
        // The guard lives until the lambda returns, so the reading and its conversion to text both
        // happen under it.
        CANCommsGuard guard;
        return value_text::fixed(findCANCommunicator()->esc->motor_speed, 0);
    });
    show_value(content, 1, "Battery Temp.", "°C", battery_temperature_text);
    show_value(content, 2, "DC Current", "A", [] {
        // Only the copy is made under the guard. The sign is dropped and the division cuts off the
        // fraction: -12750 mA reads 12, and anything below 1000 mA in either direction reads 0.
        int64_t current_ma;
        {
            CANCommsGuard guard;
            current_ma = findCANCommunicator()->battery->current_ma;
        }
        // 64-bit, so the most negative reading has an absolute value too.
        return std::to_string(std::llabs(current_ma) / 1000);
    });
    show_value(content, 3, "Motor Temp.", "°C", [] {
        CANCommsGuard guard;
        return value_text::fixed(findCANCommunicator()->esc->motor_temperature, 1);
    });
    screen->initialise();
    return screen;
}
