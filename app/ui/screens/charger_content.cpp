/*
 * Builds the charging screen from a battery gauge, four text labels, a footer and a header, and
 * refreshes it from the CAN state. The factory at the end makes the screen, sets the footer format
 * and a first title, then runs initialise. After that update does the work: it copies the readings
 * inside a CANCommsGuard scope, hands them to the widgets and lastly lets each widget update
 * itself. load and teardown pass the call on to the same widgets.
 */
#include "ui/screens/charger_content.h"

#include "CANCommunicator.h"
#include "SystemControl.h"
#include "ui/framework/lvgl_screen.h"
#include "ui/screens/lvgl_ui.h"
#include "ui/screens/screen_style.h"
#include "ui/screens/value_text.h"

#include <algorithm>

namespace {
constexpr bounding_box_t battery_gauge_bounding_box{65, 130};

// System state outranks charge state: a battery that is DONE while the system is in FAULT still
// gives "Fault". A charge state other than DONE ends up as "Charging".
const char *charging_title(uint8_t system_state, uint32_t charge_state) {
    if (system_state == SYSTEM_STATE_NO_COMMUNICATION || system_state == SYSTEM_STATE_STARTING)
        return "Starting";
    if (system_state == SYSTEM_STATE_FAULT)
        return "Fault";
    if (charge_state == CHARGE_STATE_DONE)
        return "Charged";
    return "Charging";
}
} // namespace

// Members are built in the order the class declares them, not the order written here, so root must
// stay declared before content_area, and both before the widgets that take them as parent.
ChargerContent::ChargerContent(std::shared_ptr<Lvgl_Object> parent)
    : root(std::make_shared<Lvgl_Object>(parent, constants::screen_bounding_box, LVGL_OBJECT)),
      content_area(std::make_shared<Lvgl_Object>(root, constants::content_bounding_box, LVGL_OBJECT)),
      battery_gauge(content_area, battery_gauge_bounding_box),
      battery_label(content_area, Aeonik_Regular_40, Aeonik_Regular_20, Aeonik_Regular_20),
      time_label(content_area, Aeonik_Regular_40, Aeonik_Regular_20, Aeonik_Regular_20),
      rate_label(content_area, Aeonik_Regular_40, Aeonik_Regular_20, Aeonik_Regular_20),
      stage_label(content_area, Aeonik_Regular_30, Aeonik_Regular_20, Aeonik_Regular_20), footer_(root),
      header_(root) {}

void ChargerContent::initialise() {
    root->set_background_colour(screen_style::background, LV_OPA_COVER);
    content_area->align(LV_ALIGN_TOP_LEFT, 0, screen_style::content_top);
    battery_gauge.core().align(LV_ALIGN_CENTER, 0, -5);

    battery_label.core().align(LV_ALIGN_TOP_LEFT, 200, 30);
    // The dashes here and below are placeholders that stand until the first update replaces them.
    battery_label.set_data("--");
    battery_label.set_suffix("%");
    battery_label.set_subtitle("Battery");
    time_label.core().align(LV_ALIGN_TOP_LEFT, 200, 90);
    time_label.set_data("-:--");
    time_label.set_subtitle("Time until full");
    rate_label.core().align(LV_ALIGN_TOP_LEFT, 10, 30);
    rate_label.set_data("--");
    rate_label.set_suffix("A");
    rate_label.set_subtitle("Charge Rate");
    stage_label.core().align(LV_ALIGN_TOP_LEFT, 10, 100);
    stage_label.set_data("----");
    stage_label.set_subtitle("Stage");

    battery_gauge.initialise();
    footer_.initialise();
    header_.initialise();
    battery_label.initialise();
    time_label.initialise();
    rate_label.initialise();
    stage_label.initialise();
}

// Nothing loops over the widgets, so a new one needs its own line in initialise, load, teardown
// and update.
void ChargerContent::load() {
    battery_gauge.load();
    footer_.load();
    header_.load();
    battery_label.load();
    time_label.load();
    rate_label.load();
    stage_label.load();
}

void ChargerContent::teardown() {
    battery_gauge.teardown();
    footer_.teardown();
    header_.teardown();
    battery_label.teardown();
    time_label.teardown();
    rate_label.teardown();
    stage_label.teardown();
}

void ChargerContent::update() {
    // These copies outlive the guarded block, so the label work and the System calls run after the
    // guard has gone out of scope.
    uint8_t system_state;
    uint32_t charge_state, soc;
    int32_t current_ma;
    {
        CANCommsGuard guard;
        const CANUpdateInfoObj &state = *findCANCommunicator();
        system_state = state.system_state;
        charge_state = state.charge_state;
        soc = state.battery->soc;
        current_ma = state.battery->current_ma;
    }
    const char *title = charging_title(system_state, charge_state);
    // The lambda may keep the bare pointer after update returns, because charging_title hands out
    // string literals, which live as long as the program.
    header_.title_source = [title] { return std::string(title); };

    battery_gauge.set_value(static_cast<int32_t>(soc));
    battery_label.set_data(std::to_string(soc));
    time_label.set_data(System::time_remaining());
    stage_label.set_data(System::charge_state());
    // Outside these two states the rate goes back to dashes. A negative current counts as 0, and
    // 12340 mA becomes 12.34 A; dividing by 1000.0 rather than 1000 keeps the fraction.
    if (charge_state == CHARGE_STATE_CHARGING || charge_state == CHARGE_STATE_BALANCING)
        rate_label.set_data(value_text::two_digits(std::max(current_ma, int32_t{0}) / 1000.0));
    else
        rate_label.set_data("--");

    battery_gauge.update();
    footer_.update();
    header_.update();
    battery_label.update();
    time_label.update();
    rate_label.update();
    stage_label.update();
}

// The title set here lasts until the first update, which installs the one chosen from the live
// state.
std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_chg_screen() {
    auto screen = std::make_unique<Lvgl_Screen<ChargerContent>>();
    ChargerContent &content = screen->get_content();
    content.footer()->set_format(FORMAT_CHARGING);
    content.header()->title_source = [] { return std::string("Charging"); };
    screen->initialise();
    return screen;
}
