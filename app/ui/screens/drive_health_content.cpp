/*
 * Shows a table of five health checks for the drive: power, status, firmware version,
 * configuration and voltage drop. Each line pairs an indicator in the left column with a text in
 * the right one. On every update the footer and header go first; then judge, called under a
 * CANCommsGuard, works out a state for each line and hands it to show, which sets the indicator
 * and rewrites the text if it changed. judge also reports whether the drive's firmware or
 * configuration data is still missing, and update then requests it once the guarded block has
 * ended.
 */
#include "ui/screens/drive_health_content.h"

#include "AdminActions.h"
#include "CANCommunicator.h"
#include "notifications/NotificationMapping.h"
#include "ui/framework/lvgl_screen.h"
#include "ui/framework/state_machine.h"
#include "ui/screens/lvgl_ui.h"
#include "ui/screens/screen_style.h"
#include "ui/screens/value_text.h"

#include <cmath>

namespace {
// Flex-grow shares: of seven parts of the free row width, the left column takes four and the right
// column three.
constexpr uint8_t kLeftGrow = 4;
constexpr uint8_t kRightGrow = 3;
// Most the battery may sag below the motor controller's DC link, in volts.
constexpr double kMaximumVoltageDrop = 1.0;
// A controller that has not reported its version answers with this.
constexpr const char *kDriveFirmwareNone = "v0.0.0";
} // namespace

// The two parents split the line: the indicator goes into the left column and the value label into
// the right. The three texts are stored so that show can pick one by state.
DriveHealthContent::DriveHealthIndicator::DriveHealthIndicator(std::shared_ptr<Lvgl_Object> left,
                                                               std::shared_ptr<Lvgl_Object> right, const char *name_,
                                                               const char *ok, const char *unknown,
                                                               const char *fault)
    : indicator(std::move(left)), value_label(std::make_shared<Lvgl_Object>(std::move(right), LVGL_LABEL)),
      name(name_), ok_text(ok), unknown_text(unknown), fault_text(fault) {}

void DriveHealthContent::DriveHealthIndicator::initialise() {
    indicator.initialise();
    indicator.set_label_text(name);
    indicator.set_state(Indicator::INDICATOR_UNKNOWN);
    lv_obj_t *label = value_label->lvgl_object();
    value_label->set_font(Aeonik_Regular_17);
    value_label->set_font_colour(screen_style::white, LV_OPA_COVER);
    // Scrolling needs a bounded label, which the width limit at the end of this method provides; a
    // label free to grow with its text would never have to scroll.
    lv_label_set_long_mode(label, LV_LABEL_LONG_SCROLL_CIRCULAR);
    shown = unknown_text;
    lv_label_set_text(label, shown.c_str());
    // Long values scroll inside the right column.
    lv_obj_t *column = lv_obj_get_parent(label);
    // LVGL works out sizes lazily, so the layout is forced before the width is read; otherwise the
    // limit would come from stale numbers. The limit is what remains to the right of the label's
    // start: a column 120 wide with the label at 0 allows 120.
    lv_obj_update_layout(column);
    lv_obj_set_style_max_width(label, lv_obj_get_width(column) - lv_obj_get_x(label), LV_PART_MAIN);
}

void DriveHealthContent::DriveHealthIndicator::show(Indicator::State state, const std::string *value,
                                                    const char *unit) {
    // Builds the text from the state's wording and an optional value, each led by a space. A
    // configuration fault with three bad entries gives " INVALID 3". An empty wording adds
    // nothing, not even its space, and a null value leaves out the unit as well.
    std::string text;
    const std::string &state_text = state == Indicator::INDICATOR_OK        ? ok_text
                                    : state == Indicator::INDICATOR_UNKNOWN ? unknown_text
                                                                            : fault_text;
    if (!state_text.empty())
        text += " " + state_text;
    if (value)
        text += " " + *value + unit;
    indicator.set_state(state);
    // Rewriting a label makes LVGL lay it out and draw it again, so an unchanged text is left
    // alone. The indicator above is set on each call regardless.
    if (text != shown) {
        shown = std::move(text);
        lv_label_set_text(value_label->lvgl_object(), shown.c_str());
    }
}

// The order of the lines has to match the LINE_ indices used in judge, or a result would appear
// beside the wrong caption. The columns are shared by all five lines, so each line receives its
// own copy of the two pointers.
DriveHealthContent::DriveHealthContent(std::shared_ptr<Lvgl_Object> parent)
    : root(std::make_shared<Lvgl_Object>(parent, constants::screen_bounding_box, LVGL_OBJECT)),
      content_area(std::make_shared<Lvgl_Object>(root, constants::content_bounding_box, LVGL_OBJECT)),
      table(std::make_shared<Lvgl_Object>(content_area, constants::content_bounding_box, LVGL_OBJECT)),
      left_column(std::make_shared<Lvgl_Object>(table, LVGL_OBJECT)),
      right_column(std::make_shared<Lvgl_Object>(table, LVGL_OBJECT)),
      lines{DriveHealthIndicator(left_column, right_column, "Power", "ON", "", "OFF"),
            DriveHealthIndicator(left_column, right_column, "Status", "OK", "UNKNOWN", "WARN/ERR"),
            DriveHealthIndicator(left_column, right_column, "Firmware Version", "", "UNKNOWN", ""),
            DriveHealthIndicator(left_column, right_column, "Configuration", "OK", "UNKNOWN", "INVALID"),
            DriveHealthIndicator(left_column, right_column, "Voltage Drop", "", "UNKNOWN", "")},
      footer_(root), header_(root) {}

void DriveHealthContent::initialise() {
    content_area->align(LV_ALIGN_TOP_LEFT, 0, screen_style::content_top);
    root->set_background_colour(screen_style::background, LV_OPA_COVER);
    footer_.initialise();
    header_.initialise();

    table->align(LV_ALIGN_BOTTOM_LEFT, 15, 0);
    lv_obj_set_flex_flow(table->lvgl_object(), LV_FLEX_FLOW_ROW);
    lv_obj_set_flex_align(table->lvgl_object(), LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_START,
                          LV_FLEX_ALIGN_START);
    table->pad_top(5);
    lv_obj_set_flex_flow(left_column->lvgl_object(), LV_FLEX_FLOW_COLUMN);
    lv_obj_set_flex_grow(left_column->lvgl_object(), kLeftGrow);
    lv_obj_set_flex_flow(right_column->lvgl_object(), LV_FLEX_FLOW_COLUMN);
    lv_obj_set_flex_grow(right_column->lvgl_object(), kRightGrow);

    // The columns must have their flow and grow settings by now, because a line measures its
    // column to limit the width of its text.
    for (auto &line : lines)
        line.initialise();
    header_.title_source = [] { return std::string("Drive Health"); };
}

// A line has no load or teardown of its own; the call goes straight to its indicator, and the
// value label needs neither.
void DriveHealthContent::load() {
    footer_.load();
    header_.load();
    for (auto &line : lines)
        line.indicator.load();
}

void DriveHealthContent::teardown() {
    footer_.teardown();
    header_.teardown();
    for (auto &line : lines)
        line.indicator.teardown();
}

void DriveHealthContent::update() {
    footer_.update();
    header_.update();

    bool ask_drive = false;
    {
        // The guard spans the whole of judge, because judge reads the vehicle state in place
        // instead of working on a copy.
        CANCommsGuard guard;
        const CANUpdateInfoObj *state = findCANCommunicator();
        // With no state to judge, the lines keep their last texts and nothing is requested. The
        // footer and header have already been updated by then.
        if (state == nullptr)
            return;
        ask_drive = judge(*state);
    }
    // Called after the block so that the guard is not held during the request. As judge decides
    // afresh on each update, the call repeats until both the version and the configuration
    // checksum are there.
    if (ask_drive)
        requestEmDriveFirmwareVersion();
}

// Returns true when the drive still has to be asked for its data. It reads vehicle without taking
// a guard, so the caller must hold one.
bool DriveHealthContent::judge(const CANUpdateInfoObj &vehicle) {
    const CANUpdateInfoObj *state = &vehicle;
    const bool driving = State_Machine::is_drive();

    lines[LINE_POWER].show(driving ? Indicator::INDICATOR_OK : Indicator::INDICATOR_FAULT);

    // Status is judged only while driving and otherwise stays unknown. While driving, OK needs all
    // three conditions, so a single warning is enough for "WARN/ERR" even if system_ok is set.
    if (!driving)
        lines[LINE_STATUS].show(Indicator::INDICATOR_UNKNOWN);
    else if (state->system_ok && NotificationMapping::nErrors() == 0 && NotificationMapping::nWarnings() == 0)
        lines[LINE_STATUS].show(Indicator::INDICATOR_OK);
    else
        lines[LINE_STATUS].show(Indicator::INDICATOR_FAULT);

    const std::string &firmware = state->drive_firmware_version;
    // Two different texts count as no version: the general CAN placeholder and the controller's
    // own null version. Testing for both keeps an unreported version from being marked as a
    // mismatch.
    const bool firmware_unknown = firmware == CAN_TEXT_UNKNOWN || firmware == kDriveFirmwareNone;
    if (firmware_unknown)
        lines[LINE_FIRMWARE].show(Indicator::INDICATOR_UNKNOWN);
    else
        lines[LINE_FIRMWARE].show(firmware == kExpectedDriveFirmware ? Indicator::INDICATOR_OK
                                                                     : Indicator::INDICATOR_FAULT,
                                  &firmware);

    const uint16_t bad_entries = state->drive_bad_config_count;
    const std::string bad_text = std::to_string(bad_entries);
    // A checksum of 0 is tested first and means the configuration has not been reported, so a
    // count of 0 bad entries can't pass as OK before any data has come in.
    const Indicator::State configuration = state->drive_config_crc == 0 ? Indicator::INDICATOR_UNKNOWN
                                           : bad_entries == 0           ? Indicator::INDICATOR_OK
                                                                        : Indicator::INDICATOR_FAULT;
    // The count is passed on whenever it isn't 0, whatever the state, so it can also follow
    // "UNKNOWN".
    lines[LINE_CONFIGURATION].show(configuration, bad_entries != 0 ? &bad_text : nullptr);

    // Outside drive the two voltages are not compared at all, so no number is shown.
    if (!driving) {
        lines[LINE_VOLTAGE_DROP].show(Indicator::INDICATOR_UNKNOWN);
    } else {
        // Judged as shown, to the hundredth of a volt, so a drop that reads
        // 1.00 is never red.
        const double drop = std::round((double(state->battery->voltage) - state->esc->dc_link_voltage) * 100) / 100;
        // The drop is battery voltage minus DC-link voltage, so a link above the battery gives a
        // negative drop, which passes. A difference of 1.004 V was rounded to 1.00 and passes;
        // 1.006 V became 1.01 and counts as a fault.
        const std::string drop_text = value_text::fixed(drop, 2);
        lines[LINE_VOLTAGE_DROP].show(drop <= kMaximumVoltageDrop ? Indicator::INDICATOR_OK
                                                                  : Indicator::INDICATOR_FAULT,
                                      &drop_text, "V");
    }

    // The same answer carries the firmware version and the configuration.
    return firmware_unknown || state->drive_config_crc == 0;
}

// Needs no value sources, unlike the drive layouts, because the content reads the CAN state
// itself. The caller owns the returned screen.
std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_drive_health_screen() {
    auto screen = std::make_unique<Lvgl_Screen<DriveHealthContent>>();
    DriveHealthContent &content = screen->get_content();
    content.footer()->set_format(FORMAT_INFO);
    content.header()->title_source = [] { return std::string("Drive Health"); };
    screen->initialise();
    return screen;
}
