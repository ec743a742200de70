/*
 * Builds the standby home screen and refreshes it from live data. lvgl_ui::create_acc_screen()
 * sets the footer format and a first title, then initialises the screen. Each update() copies the
 * system state and battery charge under the CAN guard, reads the four drive conditions from
 * System, writes the results into the widgets and then updates those. The captions and the ready
 * array in update() are tied only by index, so both must keep the same order.
 */
#include "ui/screens/accessory_content.h"

#include "CANCommunicator.h"
#include "SystemControl.h"
#include "assets/assets.h"
#include "ui/framework/lvgl_screen.h"
#include "ui/screens/lvgl_ui.h"
#include "ui/screens/screen_style.h"

namespace {
constexpr bounding_box_t divider_bounding_box{1, 155};
constexpr bounding_box_t readiness_bounding_box{200, 120};
constexpr bounding_box_t battery_gauge_bounding_box{42, 100};
// Dimmed power icon while the boat cannot be driven.
constexpr lv_opa_t kIconDimmed = 153;
// The gap holds the power icon.
constexpr const char *kPrompt = "Press      to Drive";
constexpr const char *kConditionCaptions[4] = {"Emergency Tether", "Throttle Neutral", "Charger Detached",
                                               "System Status"};

// No communication and starting share one title; every state not tested here falls through to
// "Standby".
const char *standby_title(uint8_t system_state) {
    if (system_state == SYSTEM_STATE_NO_COMMUNICATION || system_state == SYSTEM_STATE_STARTING)
        return "Starting";
    if (system_state == SYSTEM_STATE_FAULT)
        return "Fault";
    return "Standby";
}
} // namespace

// Parents are created before their children, which relies on the order of the fields in the class.
// Footer and header hang from root, so moving content_area does not move them.
AccessoryContent::AccessoryContent(std::shared_ptr<Lvgl_Object> parent)
    : root(std::make_shared<Lvgl_Object>(parent, constants::screen_bounding_box, LVGL_OBJECT)),
      content_area(std::make_shared<Lvgl_Object>(root, constants::content_bounding_box, LVGL_OBJECT)),
      divider(std::make_shared<Lvgl_Object>(content_area, divider_bounding_box, LVGL_OBJECT)),
      readiness_list(std::make_shared<Lvgl_Object>(content_area, readiness_bounding_box, LVGL_OBJECT)),
      power_icon(std::make_shared<Lvgl_Object>(content_area, LVGL_IMAGE)),
      prompt(std::make_shared<Lvgl_Object>(content_area, LVGL_LABEL)),
      battery_gauge(content_area, battery_gauge_bounding_box),
      battery_label(content_area, Aeonik_Regular_40, Aeonik_Regular_20, Aeonik_Regular_20),
      conditions{BooleanDataLabel(readiness_list), BooleanDataLabel(readiness_list),
                 BooleanDataLabel(readiness_list), BooleanDataLabel(readiness_list)},
      footer_(root), header_(root) {}

void AccessoryContent::initialise() {
    // The other widgets placed in this method are aligned within content_area, so this offset
    // shifts them all together.
    content_area->align(LV_ALIGN_TOP_LEFT, 0, screen_style::content_top);
    root->set_background_colour(screen_style::background, LV_OPA_COVER);
    battery_gauge.initialise();
    footer_.initialise();
    header_.initialise();
    battery_label.initialise();
    // Offsets count from the chosen corner, with x growing to the right: -45 from the top right
    // moves the gauge 45 pixels inwards.
    battery_gauge.core().align(LV_ALIGN_TOP_RIGHT, -45, 5);

    readiness_list->align(LV_ALIGN_BOTTOM_LEFT, 15, 0);
    // The column spreads the four rows evenly over the list's height, in the order the constructor
    // created them.
    lv_obj_set_flex_flow(readiness_list->lvgl_object(), LV_FLEX_FLOW_COLUMN);
    lv_obj_set_flex_align(readiness_list->lvgl_object(), LV_FLEX_ALIGN_SPACE_EVENLY, LV_FLEX_ALIGN_START,
                          LV_FLEX_ALIGN_START);
    for (size_t i = 0; i < conditions.size(); ++i) {
        conditions[i].initialise();
        conditions[i].set_label_text(kConditionCaptions[i]);
    }

    battery_label.core().align(LV_ALIGN_BOTTOM_LEFT, 230, -3);
    // A placeholder until the first update() writes the charge. battery_label has no source
    // functions, so its setters are accepted, and the unit and caption set here stay.
    battery_label.set_data("--");
    battery_label.set_suffix("%");
    battery_label.set_subtitle("Battery");

    divider->set_background_colour(screen_style::grey, LV_OPA_COVER);
    divider->align(LV_ALIGN_TOP_RIGHT, -100, 3);

    lv_img_set_src(power_icon->lvgl_object(), &assets::powerbutton);
    prompt->set_font(Aeonik_Regular_25);
    prompt->set_font_colour(screen_style::white, LV_OPA_COVER);
    lv_label_set_text(prompt->lvgl_object(), kPrompt);
    prompt->align(LV_ALIGN_TOP_LEFT, 15, 13);
    // Lays the icon over the gap in the prompt: x = 80 against the text's 15 puts it 65 pixels
    // into the line. A change to the wording, the font or either offset means adjusting the
    // others.
    power_icon->align(LV_ALIGN_TOP_LEFT, 80, 6);
}

void AccessoryContent::load() {
    battery_gauge.load();
    footer_.load();
    header_.load();
    battery_label.load();
}

void AccessoryContent::teardown() {
    battery_gauge.teardown();
    footer_.teardown();
    header_.teardown();
    battery_label.teardown();
}

void AccessoryContent::update() {
    uint8_t system_state;
    uint32_t soc;
    {
        // Held just for the two copies, so both values come from one locked section and the
        // drawing work below does not keep the guard.
        CANCommsGuard guard;
        system_state = findCANCommunicator()->system_state;
        soc = findCANCommunicator()->battery->soc;
    }
    const char *title = standby_title(system_state);
    // The lambda keeps only the pointer. It points to a string literal, so it stays valid when the
    // source is called after update() has returned. This replaces the title given at creation.
    header_.title_source = [title] { return std::string(title); };

    battery_gauge.set_value(static_cast<int32_t>(soc));
    battery_label.set_data(std::to_string(soc));

    const bool ready[4] = {System::emergency_tether_connected(), System::throttle_is_neutral(),
                           System::charge_plug_is_disconnected(), System::system_status()};
    // The loop does not stop at the first false condition, so each row gets its own state. With
    // true, false, true, true, three rows are set true, one false, and the prompt turns grey.
    bool all_ready = true;
    for (size_t i = 0; i < conditions.size(); ++i) {
        conditions[i].set_data(ready[i]);
        all_ready = all_ready && ready[i];
    }
    prompt->set_font_colour(all_ready ? screen_style::white : screen_style::grey, LV_OPA_COVER);
    // The dimmed value 153 of 255 is 60 percent opacity. The braces give both branches the type
    // lv_opa_t.
    lv_obj_set_style_img_opa(power_icon->lvgl_object(), all_ready ? lv_opa_t{LV_OPA_COVER} : kIconDimmed, LV_PART_MAIN);

    // The widgets are updated after their new values are in place, so this same pass can use them.
    battery_gauge.update();
    footer_.update();
    header_.update();
    battery_label.update();
}

std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_acc_screen() {
    auto screen = std::make_unique<Lvgl_Screen<AccessoryContent>>();
    AccessoryContent &content = screen->get_content();
    // Format and title are set before initialise(), so they are already in place when the screen
    // is set up.
    content.footer()->set_format(FORMAT_INFO);
    content.header()->title_source = [] { return std::string("Standby"); };
    screen->initialise();
    return screen;
}
