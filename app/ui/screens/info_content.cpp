/*
 * Turns live vehicle state into the text of read-only pages. Each create function passes a title,
 * a map of row labels and one formatting function to build_page(), which wraps them as getters,
 * gives them to the content and only then initialises the screen. From there InfoContent calls the
 * getters again on each update pass, so a value is formatted afresh from the CAN state every time,
 * under a CANCommsGuard. Reading can also send: the information and about pages ask for missing
 * versions as they format. The info_content functions are the template's shared, item-independent
 * half: layout, cells, text fitting and scroll keys.
 */
#include "ui/screens/info_content.h"

#include "AdminActions.h"
#include "CANCommunicator.h"
#include "SystemControl.h"
#include "ui/framework/display_driver.h"
#include "ui/framework/lvgl_screen.h"
#include "ui/screens/lvgl_ui.h"
#include "ui/screens/screen_style.h"
#include "ui/screens/value_text.h"

#include <sstream>

// A const pointer at namespace scope would be private to this source file; the extern declaration
// in the header is what lets other files link to it.
const char *const lvgl_ui::display_firmware_version = "v6.3.0-rc.0";

namespace {

// Selector for styles set straight on an object: its main part, in the default state.
constexpr lv_style_selector_t kMain = LV_PART_MAIN | LV_STATE_DEFAULT;

// Items is a template parameter here, so the compiler needs typename to take the nested Getters as
// a type.
template <class Items> using Getters = typename InfoContent<Items>::Getters;

// Asks the MCM again for every version text it has not answered yet.
void request_missing_versions(const CANUpdateInfoObj &state, bool with_log_version) {
    // Called from the value getters, so it runs once for each row of a page on every pass: eight
    // times a pass on the information page. Each condition stops being true once its answer is
    // stored in the state, and the requests stop with it.
    if (state.mcm_firmware_version == CAN_TEXT_UNKNOWN)
        requestMCMVersions();
    // Only a page that shows the log number passes true, so the other one does not keep asking for
    // a text it never displays.
    if (with_log_version && state.mcm_log_version == CAN_TEXT_UNKNOWN)
        requestLogVersion();
    // Three signs that the drive has not fully answered, and one is enough: with a version of
    // "v1.12.1" but a configuration CRC of 0, the request still goes out.
    if (state.drive_firmware_version == CAN_TEXT_UNKNOWN || state.drive_firmware_version == "v0.0.0" ||
        state.drive_config_crc == 0)
        requestEmDriveFirmwareVersion();
}

// The guard is taken before the state is looked up and held until the text is built, so the
// reference into the state is used only under it. The communicator and its battery must exist
// before a battery page is built, since initialising the page already reads every row.
std::string format_battery(lvgl_ui::BatteryDiagnostics item) {
    CANCommsGuard guard;
    const BatteryInfo &battery = *findCANCommunicator()->battery;
    std::ostringstream out;
    switch (item) {
    case lvgl_ui::BATTERY_SOC:
        // The cast makes the stream write digits; a one-byte integer would otherwise come out as a
        // character.
        out << static_cast<unsigned>(battery.soc) << "%";
        break;
    case lvgl_ui::BATTERY_VOLTAGE:
        out << value_text::fixed(battery.voltage, 1) << " V";
        break;
    case lvgl_ui::BATTERY_CURRENT:
        // Milliamps to amps: 12000 gives "12 A".
        out << battery.current_ma / 1000 << " A";
        break;
    case lvgl_ui::BATTERY_TEMPERATURE:
        out << value_text::fixed(battery.temperature, 1) << " \u00B0C";
        break;
    // Reached only by an item without a case of its own, such as an enumerator added later; the
    // row then shows the unknown text instead of staying blank.
    default:
        out << CAN_TEXT_UNKNOWN;
    }
    return out.str();
}

// Works as format_battery() does, on the esc part of the state: guard first, then one item per
// call.
std::string format_motor(lvgl_ui::MotorDiagnostics item) {
    CANCommsGuard guard;
    const EscInfo &esc = *findCANCommunicator()->esc;
    std::ostringstream out;
    switch (item) {
    case lvgl_ui::MOTOR_PHASE_A_CURRENT:
        out << value_text::fixed(esc.phase_a_current, 1) << "A";
        break;
    case lvgl_ui::MOTOR_SPEED:
        out << value_text::fixed(esc.motor_speed, 0) << " RPM";
        break;
    case lvgl_ui::MOTOR_TARGET_TORQUE:
        // The one row that does not come from esc. The call is made while the guard is still held.
        out << value_text::fixed(System::torque_request(), 0) << "%";
        break;
    case lvgl_ui::MOTOR_TEMPERATURE:
        out << value_text::fixed(esc.motor_temperature, 1) << "\u00B0C";
        break;
    case lvgl_ui::MOTOR_CAPACITOR_TEMPERATURE:
        out << value_text::fixed(esc.capacitor_temperature, 1) << "\u00B0C";
        break;
    case lvgl_ui::MOTOR_STATUS_WORD:
        // Written in decimal, so a word of 0x21 reads "33".
        out << static_cast<unsigned>(esc.status_word);
        break;
    case lvgl_ui::MOTOR_DC_LINK_VOLTAGE:
        out << value_text::fixed(esc.dc_link_voltage, 2) << "V";
        break;
    default:
        out << CAN_TEXT_UNKNOWN;
    }
    return out.str();
}

std::string format_information(lvgl_ui::InformationDiagnostics item) {
    CANCommsGuard guard;
    const CANUpdateInfoObj &state = *findCANCommunicator();
    // Placed before the switch, so every row asks, even one such as the GPS status that has
    // nothing to do with versions. The row being formatted shows what the state holds now; an
    // answer appears on a later pass.
    request_missing_versions(state, true);
    std::ostringstream out;
    switch (item) {
    case lvgl_ui::INFORMATION_GPS_STATUS:
        out << state.gps->gps_status;
        break;
    case lvgl_ui::INFORMATION_UTC:
        out << state.gps->utc_date << " " << state.gps->utc_time;
        break;
    case lvgl_ui::INFORMATION_DISPLAY_FIRMWARE:
        out << lvgl_ui::display_firmware_version;
        break;
    case lvgl_ui::INFORMATION_MCM_LOG_NUMBER:
        out << state.mcm_log_version;
        break;
    case lvgl_ui::INFORMATION_MCM_FIRMWARE:
        out << state.mcm_firmware_version;
        break;
    case lvgl_ui::INFORMATION_DRIVE_FIRMWARE:
        out << state.drive_firmware_version;
        break;
    case lvgl_ui::INFORMATION_DRIVE_CONFIG_CRC:
        // Decimal as well: 0xFF reads "255". A 0 here is the value that request_missing_versions()
        // takes as no answer yet.
        out << static_cast<unsigned>(state.drive_config_crc);
        break;
    case lvgl_ui::INFORMATION_DRIVE_BAD_CONFIG:
        out << static_cast<unsigned>(state.drive_bad_config_count);
        break;
    default:
        out << CAN_TEXT_UNKNOWN;
    }
    return out.str();
}

// The getter keeps the pointer and copies the characters only when called, so the text must
// outlive the page. The callers here pass string literals, which do.
std::function<std::string()> fixed_text(const char *text) {
    return [text] { return std::string(text); };
}

// Builds the screen of one page from its rows: label texts and a getter
// that formats the value of any item.
template <class Items>
std::unique_ptr<interfaces::Lvgl_Screen_Base> build_page(const char *title,
                                                         const std::map<Items, const char *> &labels,
                                                         const std::function<std::string(Items)> &value_of) {
    // The content lives inside the screen, so it is reached by reference below and goes wherever
    // the returned screen goes.
    auto screen = std::make_unique<Lvgl_Screen<InfoContent<Items>>>();
    auto getters = std::make_shared<Getters<Items>>();
    // A std::map walks its keys in ascending order, so the rows follow the enumerators' values
    // however the caller lists them.
    for (const auto &[item, label] : labels) {
        // A plain copy, because before C++20 a lambda cannot capture a structured binding.
        // Capturing value_of and row by value also frees the getter from the caller's arguments,
        // which may be temporaries.
        Items row = item;
        getters->emplace(item, typename InfoContent<Items>::ItemGetters{
                                   fixed_text(label), [value_of, row] { return value_of(row); }});
    }
    InfoContent<Items> &content = screen->get_content();
    // Must come before initialise(), which makes one row per getter and makes none when there are
    // no getters.
    content.set_getters(getters);
    content.footer()->set_format(FORMAT_INFO);
    content.header()->title_source = fixed_text(title);
    screen->initialise();
    return screen;
}

} // namespace

// Two columns side by side inside the body. Nothing but position ties a label to its value: both
// columns get one cell per item in the same order, with the same font and no gap between rows, so
// row n of one lies level with row n of the other. A change to the spacing of one column must be
// made to both.
void info_content::lay_out(Lvgl_Object &root, Lvgl_Object &body, Lvgl_Object &label_column,
                           Lvgl_Object &value_column) {
    body.align(LV_ALIGN_TOP_LEFT, 0, screen_style::content_top);
    root.set_background_colour(screen_style::background, LV_OPA_COVER);

    lv_obj_t *row = body.lvgl_object();
    lv_obj_set_flex_flow(row, LV_FLEX_FLOW_ROW);
    lv_obj_set_flex_align(row, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START);
    body.pad_top(5);
    body.pad_bottom(5);
    for (Lvgl_Object *column : {&label_column, &value_column}) {
        lv_obj_t *col = column->lvgl_object();
        lv_obj_set_flex_flow(col, LV_FLEX_FLOW_COLUMN);
        lv_obj_set_flex_align(col, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START);
        lv_obj_set_style_pad_row(col, 0, kMain);
        // The full height, or more when the rows need it: the body then
        // scrolls.
        lv_obj_set_height(col, LV_SIZE_CONTENT);
        lv_obj_set_style_min_height(col, lv_pct(100), kMain);
    }
    // The columns share the free width 4 to 3: of 420 pixels the labels get 240 and the values
    // 180.
    lv_obj_set_flex_grow(label_column.lvgl_object(), 4);
    lv_obj_set_flex_grow(value_column.lvgl_object(), 3);
}

// Used for labels and values alike. The shared font gives both cells of a row the same height,
// which lay_out() relies on to keep them level.
std::unique_ptr<Lvgl_Object> info_content::make_cell(const std::shared_ptr<Lvgl_Object> &column) {
    auto cell = std::make_unique<Lvgl_Object>(column, LVGL_LABEL);
    cell->set_font(Roboto_Mono_20);
    cell->set_font_colour(screen_style::white, LV_OPA_COVER);
    return cell;
}

// Runs for every cell on each pass, so it must cope with a text that grows or shrinks. LVGL copies
// the string, so the caller's temporary may go afterwards. For example, 260 pixels of text in a
// 200 pixel column scrolls at width 200; when the text falls to 120 pixels the cell goes back to
// the width of its content.
void info_content::set_text(Lvgl_Object &cell, const std::string &text) {
    lv_obj_t *label = cell.lvgl_object();
    lv_label_set_text(label, text.c_str());
    // A text wider than its column scrolls round in place, as a long title
    // does; one that fits stands still.
    lv_point_t size;
    // With LV_COORD_MAX as the width limit nothing wraps, so size.x is the full width of the text
    // on one line.
    lv_txt_get_size(&size, text.c_str(), lv_obj_get_style_text_font(label, LV_PART_MAIN), 0, 0, LV_COORD_MAX,
                    LV_TEXT_FLAG_NONE);
    // The room is taken from the column, not from the label, whose own width depends on the mode
    // chosen last time.
    lv_coord_t room = lv_obj_get_content_width(lv_obj_get_parent(label));
    if (room <= 0)
        return; // not laid out yet
    bool too_wide = size.x > room;
    lv_label_long_mode_t mode = too_wide ? LV_LABEL_LONG_SCROLL_CIRCULAR : LV_LABEL_LONG_WRAP;
    // Acts only on a change of mode. Setting the mode starts the scrolling over, so doing it on
    // each pass would keep a long text near its beginning.
    if (lv_label_get_long_mode(label) != mode) {
        // Scrolling needs a fixed width: a label sized to its content would grow with the text and
        // have nothing to scroll.
        lv_obj_set_width(label, too_wide ? room : LV_SIZE_CONTENT);
        lv_label_set_long_mode(label, mode);
    }
}

void info_content::take_scroll_keys(Lvgl_Object &body) {
    lv_obj_t *object = body.lvgl_object();
    // LVGL puts layout off until the next refresh. Without this call the two scroll distances
    // below would come from sizes that do not yet include the rows.
    lv_obj_update_layout(object);
    // The distances say how far the content reaches past the visible area: rows that overrun by 40
    // pixels give a bottom distance of 40. With nothing hidden either way the page leaves the
    // keypad group as it found it.
    if (lv_obj_get_scroll_bottom(object) <= 0 && lv_obj_get_scroll_top(object) <= 0)
        return;
    lv_obj_add_flag(object, LV_OBJ_FLAG_SCROLLABLE);
    lv_obj_set_scroll_dir(object, LV_DIR_VER);
    // The rows cut at the footer show there is more; a scrollbar would lie
    // over the values' last characters.
    lv_obj_set_scrollbar_mode(object, LV_SCROLLBAR_MODE_OFF);
    lv_group_t *group = InputManager::keypad_group();
    // The group is shared with the menus, so it is emptied first; the body is then its only member
    // and holds the focus.
    lv_group_remove_all_objs(group);
    lv_group_add_obj(group, object);
    lv_group_focus_obj(object);
}

// Undoes take_scroll_keys() at teardown. A page whose rows all fitted never joined a group, so
// there is nothing to remove.
void info_content::give_scroll_keys(Lvgl_Object &body) {
    if (lv_obj_get_group(body.lvgl_object()) != nullptr)
        lv_group_remove_obj(body.lvgl_object());
}

// A new row needs three things: an enumerator, a label here and a case in the formatting function.
// Without the label the row is left out; without the case it shows the unknown text.
std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_diagnostic_battery_screen() {
    // Made once, on the first call; the getters of each page keep their own copies.
    static const std::function<std::string(BatteryDiagnostics)> get_data = format_battery;
    return build_page<BatteryDiagnostics>("Battery",
                                          {{BATTERY_SOC, "SOC"},
                                           {BATTERY_VOLTAGE, "Voltage"},
                                           {BATTERY_CURRENT, "Current"},
                                           {BATTERY_TEMPERATURE, "Temperature"}},
                                          get_data);
}

// Unlike the information page, this one asks for no versions; its formatter only reads.
std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_diagnostic_motor_screen() {
    static const std::function<std::string(MotorDiagnostics)> get_data = format_motor;
    return build_page<MotorDiagnostics>("Drive",
                                        {{MOTOR_PHASE_A_CURRENT, "Phase A Current"},
                                         {MOTOR_SPEED, "Motor Speed"},
                                         {MOTOR_TARGET_TORQUE, "Target Torque"},
                                         {MOTOR_TEMPERATURE, "Motor Temp"},
                                         {MOTOR_CAPACITOR_TEMPERATURE, "Capacitor Temp"},
                                         {MOTOR_STATUS_WORD, "Status Word"},
                                         {MOTOR_DC_LINK_VOLTAGE, "DC Link Voltage"}},
                                        get_data);
}

// InfoContent::initialise() already reads each value once, so building this screen sends the first
// version requests before it is ever shown.
std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_info_screen() {
    static const std::function<std::string(InformationDiagnostics)> get_data = format_information;
    return build_page<InformationDiagnostics>("Information",
                                              {{INFORMATION_GPS_STATUS, "GPS Status"},
                                               {INFORMATION_UTC, "UTC"},
                                               {INFORMATION_DISPLAY_FIRMWARE, "Display Firmware"},
                                               {INFORMATION_MCM_LOG_NUMBER, "MCM Log Number"},
                                               {INFORMATION_MCM_FIRMWARE, "MCM Firmware"},
                                               {INFORMATION_DRIVE_FIRMWARE, "Drive Firmware"},
                                               {INFORMATION_DRIVE_CONFIG_CRC, "Drive Config CRC"},
                                               {INFORMATION_DRIVE_BAD_CONFIG, "Drive Bad Config #"}},
                                              get_data);
}

std::unique_ptr<interfaces::Lvgl_Screen_Base> lvgl_ui::create_about_screen() {
    // Each value stands alone; every one asks again for the versions still
    // missing (the log number is not shown here).
    auto about_value = [](AboutItems item) {
        // The lambda captures nothing, so it stays valid after this function returns. It keeps to
        // the order of the other formatters: guard, state, requests, then the one item.
        CANCommsGuard guard;
        const CANUpdateInfoObj &state = *findCANCommunicator();
        request_missing_versions(state, false);
        std::ostringstream out;
        switch (item) {
        case ABOUT_DISPLAY:
            out << display_firmware_version;
            break;
        case ABOUT_MCM:
            out << state.mcm_firmware_version;
            break;
        case ABOUT_DRIVE:
            out << state.drive_firmware_version;
            break;
        case ABOUT_DRIVE_CONFIG_CRC:
            out << static_cast<unsigned>(state.drive_config_crc);
            break;
        case ABOUT_DRIVE_CONFIG_DIFF:
            // The same count that the information page shows as "Drive Bad Config #".
            out << static_cast<unsigned>(state.drive_bad_config_count);
            break;
        default:
            out << CAN_TEXT_UNKNOWN;
        }
        return out.str();
    };
    // The std::function made for this call is a temporary; the getters work on copies of it.
    return build_page<AboutItems>("About",
                                  {{ABOUT_DISPLAY, "Display"},
                                   {ABOUT_MCM, "MCM"},
                                   {ABOUT_DRIVE, "Drive"},
                                   {ABOUT_DRIVE_CONFIG_CRC, "Drive Config CRC"},
                                   {ABOUT_DRIVE_CONFIG_DIFF, "Drive Config Diff"}},
                                  std::function<std::string(AboutItems)>(about_value));
}
