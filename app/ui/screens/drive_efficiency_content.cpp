/*
 * Shows speed and drive power as numbers and rates the current knots per kW against the best ratio
 * this object has seen. As in the other drive layout, the values come through three stored
 * functions, which the factory installs before initialise and which update calls on each pass. The
 * running best lives in best_efficiency and carries over from one update to the next. The speed,
 * charge and title helpers are shared with DriveContent, while the power comes from
 * System::drive_power.
 */
#include "ui/screens/drive_efficiency_content.h"

#include "CANCommunicator.h"
#include "SystemControl.h"
#include "ui/framework/lvgl_screen.h"
#include "ui/screens/drive_content.h"
#include "ui/screens/lvgl_ui.h"
#include "ui/screens/screen_style.h"
#include "ui/screens/value_text.h"

namespace {
constexpr bounding_box_t efficiency_gauge_bounding_box{60, 124};
constexpr bounding_box_t divider_bounding_box{1, 140};
// Below this the boat is drifting and knots per kW mean nothing.
constexpr float kMinimumPowerKw = 0.5f;
} // namespace

// The caption is a bare LVGL label beside the gauge, not part of it, so initialise has to style
// and place it separately.
DriveEfficiencyContent::DriveEfficiencyContent(std::shared_ptr<Lvgl_Object> parent)
    : root(std::make_shared<Lvgl_Object>(parent, constants::screen_bounding_box, LVGL_OBJECT)),
      content_area(std::make_shared<Lvgl_Object>(root, constants::content_bounding_box, LVGL_OBJECT)),
      footer_(root), header_(root),
      speed_label(content_area, Aeonik_Regular_50, Aeonik_Regular_25, Aeonik_Regular_20),
      power_label(content_area, Aeonik_Regular_50, Aeonik_Regular_25, Aeonik_Regular_20),
      efficiency_gauge(content_area, efficiency_gauge_bounding_box),
      efficiency_caption(std::make_shared<Lvgl_Object>(content_area, LVGL_LABEL)),
      divider(std::make_shared<Lvgl_Object>(content_area, divider_bounding_box, LVGL_OBJECT)) {}

void DriveEfficiencyContent::initialise() {
    content_area->align(LV_ALIGN_TOP_LEFT, 0, screen_style::content_top);
    root->set_background_colour(screen_style::background, LV_OPA_COVER);
    content_area->set_background_colour(screen_style::background, LV_OPA_COVER);

    footer_.initialise();
    header_.initialise();
    speed_label.initialise();
    power_label.initialise();
    efficiency_gauge.initialise();

    speed_label.set_suffix("kn");
    speed_label.set_subtitle("Speed");
    lv_obj_set_style_text_align(speed_label.core().lvgl_object(), LV_TEXT_ALIGN_RIGHT, LV_PART_MAIN);
    speed_label.core().align(LV_ALIGN_TOP_LEFT, 20, 15);
    power_label.set_suffix("kW");
    power_label.set_subtitle("Power");
    power_label.core().align(LV_ALIGN_BOTTOM_LEFT, 20, -15);

    efficiency_gauge.hide_tip();
    efficiency_gauge.core().align(LV_ALIGN_TOP_RIGHT, -50, 0);
    lv_label_set_text(efficiency_caption->lvgl_object(), "Efficiency");
    efficiency_caption->set_font(Aeonik_Regular_20);
    efficiency_caption->set_font_colour(screen_style::grey, LV_OPA_COVER);
    // The caption is placed relative to the gauge, so the gauge must already have its own
    // position; aligning them the other way round would put the caption under the gauge's earlier
    // place.
    efficiency_caption->align_to(efficiency_gauge.core(), LV_ALIGN_OUT_BOTTOM_MID, 0, 6);

    divider->set_background_colour(screen_style::grey, LV_OPA_COVER);
    divider->align(LV_ALIGN_TOP_MID, 0, 10);
}

// The caption and divider are plain objects that don't change after initialise, so they have no
// line in load, teardown or update.
void DriveEfficiencyContent::load() {
    footer_.load();
    header_.load();
    speed_label.load();
    power_label.load();
    efficiency_gauge.load();
}

void DriveEfficiencyContent::teardown() {
    footer_.teardown();
    header_.teardown();
    speed_label.teardown();
    power_label.teardown();
    efficiency_gauge.teardown();
}

void DriveEfficiencyContent::update() {
    efficiency_gauge.set_value(static_cast<int32_t>(battery_source()));

    const int32_t speed = speed_source();
    // A negative speed is the signal for no GPS fix, not a reading, so it is never printed as a
    // number.
    speed_label.set_data(speed < 0 ? std::string(" --") : std::to_string(speed));
    const float power = power_source();
    // Power is positive while the battery discharges, so a negative value, with current flowing
    // into the battery, shows dashes. Exactly 0 is still printed.
    power_label.set_data(power < 0 ? std::string("--") : value_text::two_digits(power));

    // Both tests are strict: 0.5 kW or a speed of 0 doesn't count. This keeps the divisor well
    // away from zero and leaves out the -1 that stands for no fix.
    if (power > kMinimumPowerKw && speed > 0) {
        const float efficiency = static_cast<float>(speed) / power;
        // The best is raised before the percentage is taken, so the result can't exceed 100. With
        // 12 knots at 4 kW the best becomes 3; a later 10 knots at 5 kW gives 2, which is 66.7 per
        // cent and reaches the gauge as 66. Neither load nor teardown resets the best, so it lasts
        // as long as this object.
        if (efficiency > best_efficiency)
            best_efficiency = efficiency;
        const float percent = best_efficiency > 0 ? efficiency / best_efficiency * 100 : 100;
        efficiency_gauge.set_value(static_cast<int32_t>(percent));
    }

    footer_.update();
    const char *title = lvgl_ui::drive_title();
    header_.title_source = [title] { return std::string(title); };
    header_.update();
    speed_label.update();
    power_label.update();
    efficiency_gauge.update();
}

std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_drive_efficiency_screen() {
    auto screen = std::make_unique<Lvgl_Screen<DriveEfficiencyContent>>();
    DriveEfficiencyContent &content = screen->get_content();
    // This title holds until the first update, which replaces it with the result of drive_title.
    content.header()->title_source = [] { return std::string("Drive"); };
    // All three sources are needed, because update calls them without checking whether they are
    // set.
    content.battery_source = lvgl_ui::battery_soc;
    content.power_source = System::drive_power;
    content.speed_source = lvgl_ui::gps_speed_knots;
    content.footer()->set_format(FORMAT_DRIVE);
    screen->initialise();
    return screen;
}
