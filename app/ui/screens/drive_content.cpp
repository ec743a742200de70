/*
 * Shows boat speed, state of charge and torque request on the main drive layout, and supplies the
 * speed, charge and title helpers that the efficiency layout uses too. DriveContent doesn't read
 * the vehicle state for its three values itself; it calls the functions stored in battery_source,
 * torque_source and speed_source. The factory installs those before it runs initialise and returns
 * the screen. Each update pulls the values, passes them to the widgets, picks the title and then
 * updates the widgets. The helpers take a CANCommsGuard for the length of their own read.
 */
#include "ui/screens/drive_content.h"

#include "CANCommunicator.h"
#include "SystemControl.h"
#include "ui/framework/lvgl_screen.h"
#include "ui/screens/lvgl_ui.h"
#include "ui/screens/screen_style.h"

#include <cmath>

namespace {
constexpr bounding_box_t speed_text_gauge_bounding_box{125, 117};
constexpr bounding_box_t battery_gauge_bounding_box{46, 126};
constexpr bounding_box_t power_gauge_bounding_box{280, 15};
constexpr bounding_box_t divider_bounding_box{1, 115};
constexpr const char *kNoSpeed = "--";
} // namespace

// The speed and its unit are children of speed_area, so their alignments are relative to that box
// and moving the box moves both.
DriveContent::DriveContent(std::shared_ptr<Lvgl_Object> parent)
    : root(std::make_shared<Lvgl_Object>(parent, constants::screen_bounding_box, LVGL_OBJECT)),
      content_area(std::make_shared<Lvgl_Object>(root, constants::content_bounding_box, LVGL_OBJECT)),
      speed_area(std::make_shared<Lvgl_Object>(content_area, speed_text_gauge_bounding_box, LVGL_OBJECT)),
      speed_value(std::make_shared<Lvgl_Object>(speed_area, LVGL_LABEL)),
      speed_unit(std::make_shared<Lvgl_Object>(speed_area, LVGL_LABEL)),
      battery_gauge(content_area, battery_gauge_bounding_box),
      torque_bar(content_area, power_gauge_bounding_box),
      divider(std::make_shared<Lvgl_Object>(content_area, divider_bounding_box, LVGL_OBJECT)),
      battery_label(content_area, Aeonik_Regular_40, Aeonik_Regular_20, Aeonik_Regular_20), footer_(root),
      header_(root) {}

void DriveContent::initialise() {
    content_area->align(LV_ALIGN_TOP_LEFT, 0, screen_style::content_top);
    root->set_background_colour(screen_style::background, LV_OPA_COVER);
    content_area->set_background_colour(screen_style::background, LV_OPA_COVER);

    speed_area->align(LV_ALIGN_TOP_LEFT, 20, 10);
    speed_value->align(LV_ALIGN_TOP_LEFT);
    speed_value->set_font_colour(screen_style::white, LV_OPA_COVER);
    speed_value->set_font(Coves_Bold_120);
    speed_unit->align(LV_ALIGN_BOTTOM_LEFT, 0, 7);
    // This call makes LVGL copy the text, unlike the static variant used for the speed in update.
    lv_label_set_text(speed_unit->lvgl_object(), "kn");
    speed_unit->set_font(Aeonik_Regular_35);
    speed_unit->set_font_colour(screen_style::grey, LV_OPA_COVER);

    battery_gauge.core().align(LV_ALIGN_TOP_RIGHT, -20, 0);
    torque_bar.core()->align(LV_ALIGN_BOTTOM_MID, 0, -5);
    divider->set_background_colour(screen_style::grey, LV_OPA_COVER);
    divider->align(LV_ALIGN_TOP_MID, 0, 10);
    battery_label.core().align(LV_ALIGN_TOP_LEFT, 170, 10);
    battery_label.set_suffix("%");
    battery_label.set_subtitle("Battery");

    footer_.initialise();
    header_.initialise();
    battery_gauge.initialise();
    torque_bar.initialise();
    battery_label.initialise();
}

void DriveContent::load() {
    footer_.load();
    header_.load();
    battery_gauge.load();
    torque_bar.load();
    battery_label.load();
}

void DriveContent::teardown() {
    footer_.teardown();
    header_.teardown();
    battery_gauge.teardown();
    torque_bar.teardown();
    battery_label.teardown();
}

void DriveContent::update() {
    // Calling an empty std::function throws std::bad_function_call, which is why the sources have
    // to be in place before the first update.
    const uint32_t soc = battery_source();
    battery_label.set_data(std::to_string(soc));
    battery_gauge.set_value(static_cast<int32_t>(soc));

    torque_bar.set_value(static_cast<int32_t>(torque_source()));

    const int32_t speed = speed_source();
    std::string next = speed < 0 ? std::string(kNoSpeed) : std::to_string(speed);
    // speed_text starts empty and next never is, so the first update writes the label. Later ones
    // touch it only when the text changes, for example from 7 to 8 knots or to the dashes.
    if (next != speed_text) {
        speed_text = std::move(next);
        // LVGL keeps this pointer and copies nothing. The assignment above may have moved or
        // rewritten the buffer, so the pointer must be handed over again after each change of
        // speed_text.
        lv_label_set_text_static(speed_value->lvgl_object(), speed_text.c_str());
        // The large face has digits only.
        speed_value->set_font(speed < 0 ? Roboto_Mono_80 : Coves_Bold_120);
    }

    footer_.update();
    const char *title = lvgl_ui::drive_title();
    // Set ahead of header_.update() so that a change between "Drive" and "Fault" is available in
    // the same pass.
    header_.title_source = [title] { return std::string(title); };
    header_.update();
    battery_gauge.update();
    torque_bar.update();
    battery_label.update();
}

int32_t lvgl_ui::gps_speed_knots() {
    CANCommsGuard guard;
    const GpsInfo &gps = *findCANCommunicator()->gps;
    // Without a fix the result is -1, which update turns into dashes instead of a misleading 0.
    if (!(gps.utc_time > 0))
        return -1;
    // Truncated toward zero; a garbled speed beyond any boat's is clamped
    // rather than converted out of range.
    const double knots = std::trunc(gps.speed);
    // This test must precede the clamp: fmin ignores a NaN and returns its other argument, so a
    // NaN speed would come out as 1000000000 knots.
    if (std::isnan(knots))
        return -1;
    // Both limits fit in int32_t, so the cast is defined for infinities too. A speed of 7.9 was
    // cut to 7 above and passes through unchanged.
    return static_cast<int32_t>(std::fmax(-1e9, std::fmin(1e9, knots)));
}

uint32_t lvgl_ui::battery_soc() {
    CANCommsGuard guard;
    return findCANCommunicator()->battery->soc;
}

const char *lvgl_ui::drive_title() {
    CANCommsGuard guard;
    // Both results are string literals, so callers may hold the pointer after the guard is gone.
    return findCANCommunicator()->system_state == SYSTEM_STATE_FAULT ? "Fault" : "Drive";
}

std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_drive_screen() {
    auto screen = std::make_unique<Lvgl_Screen<DriveContent>>();
    DriveContent &content = screen->get_content();
    content.header()->title_source = [] { return std::string("Drive"); };
    content.battery_source = lvgl_ui::battery_soc;
    content.torque_source = [] {
        // The negated comparison below also catches NaN, which a plain test for torque <= 0 would
        // let through to the cast.
        const double torque = System::torque_request();
        // Truncated; a negative request is an empty bar, and the bar stops
        // at 100 whatever lies above.
        if (!(torque > 0))
            return 0u;
        // The cap of 1000 keeps the cast within uint32_t, since converting a larger double than
        // the type can hold is undefined. A request of 37.9 gives 37.
        return torque < 1000 ? static_cast<uint32_t>(torque) : 1000u;
    };
    content.speed_source = lvgl_ui::gps_speed_knots;
    content.footer()->set_format(FORMAT_DRIVE);
    screen->initialise();
    return screen;
}
