// The battery, motor, information and about pages: values as the vehicle
// state holds them, formatted on the page, and the version requests the
// information pages send while the MCM has not answered.

#include "AdminActions.h"
#include "CANCommunicator.h"
#include "app_harness.h"
#include "screen_lookup.h"
#include "ui/framework/display_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using screen_lookup::count_sent;
using screen_lookup::show;
using screen_lookup::value_beside;
using vexor_test::AppHarness;

namespace {

// One value written straight into the vehicle state and the text expected beside its caption. The
// rows pin the rounding: currents in whole amperes truncate, so -45678 mA reads -45 A and -999 mA
// reads 0 A, while decimals round, so 47.996 V reads 48.00V. Units follow the page: the battery
// page puts a blank before V and A, the motor page does not.
struct ValueCase {
    const char *name;
    Screen_Manager::Screen_Type screen;
    // Runs with the CAN guard held, so it should do no more than assign fields.
    std::function<void(CANUpdateInfoObj &)> set;
    const char *caption;
    const char *shown;
};

// Values are written while the bus is quiet, and read before the link
// supervision would call the silent devices' values stale.
const ValueCase kValueCases[] = {
    {"soc", Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY, [](CANUpdateInfoObj &s) { s.battery->soc = 87; },
     "SOC", "87%"},
    {"voltage rounds to one decimal", Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY,
     [](CANUpdateInfoObj &s) { s.battery->voltage = 51.26f; }, "Voltage", "51.3 V"},
    {"discharge current truncates towards zero", Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY,
     [](CANUpdateInfoObj &s) { s.battery->current_ma = -45678; }, "Current", "-45 A"},
    {"current below one amp", Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY,
     [](CANUpdateInfoObj &s) { s.battery->current_ma = -999; }, "Current", "0 A"},
    {"whole temperature keeps its decimal", Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY,
     [](CANUpdateInfoObj &s) { s.battery->temperature = 25.0f; }, "Temperature", "25.0 \u00B0C"},
    {"negative temperature", Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY,
     [](CANUpdateInfoObj &s) { s.battery->temperature = -5.5f; }, "Temperature", "-5.5 \u00B0C"},
    {"phase current without a blank", Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR,
     [](CANUpdateInfoObj &s) { s.esc->phase_a_current = 12.34f; }, "Phase A Current", "12.3A"},
    {"motor speed", Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR,
     [](CANUpdateInfoObj &s) { s.esc->motor_speed = 1499.6f; }, "Motor Speed", "1500 RPM"},
    {"target torque scales the request", Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR,
     [](CANUpdateInfoObj &s) {
         // 20.0 * 2.632 = 52.64, which rounds to 53%. Both factors are set so that the row does
         // not depend on a start value.
         s.throttle->torque_request = 20.0f;
         s.throttle->torque_scale = 2.632f;
     },
     "Target Torque", "53%"},
    {"motor temperature", Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR,
     [](CANUpdateInfoObj &s) { s.esc->motor_temperature = 61.0f; }, "Motor Temp", "61.0\u00B0C"},
    {"capacitor temperature", Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR,
     [](CANUpdateInfoObj &s) { s.esc->capacitor_temperature = -3.25f; }, "Capacitor Temp", "-3.2\u00B0C"},
    {"status word", Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR,
     [](CANUpdateInfoObj &s) { s.esc->status_word = 0xFFFF; }, "Status Word", "65535"},
    {"dc link voltage with two decimals", Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR,
     [](CANUpdateInfoObj &s) { s.esc->dc_link_voltage = 47.996f; }, "DC Link Voltage", "48.00V"},
    {"utc date and time", Screen_Manager::SCREEN_INFORMATION,
     [](CANUpdateInfoObj &s) {
         // Date and time are shown as plain numbers with a blank between them, so a time before
         // ten o'clock has no leading zero.
         s.gps->utc_date = 211226;
         s.gps->utc_time = 93015.5f;
     },
     "UTC", "211226 93015.5"},
    {"gps status character", Screen_Manager::SCREEN_INFORMATION,
     [](CANUpdateInfoObj &s) { s.gps->gps_status = 'A'; }, "GPS Status", "A"},
    {"bad configuration count", Screen_Manager::SCREEN_INFORMATION,
     [](CANUpdateInfoObj &s) { s.drive_bad_config_count = 3; }, "Drive Bad Config #", "3"},
    {"the about page's name for the same count", Screen_Manager::SCREEN_ABOUT,
     [](CANUpdateInfoObj &s) { s.drive_bad_config_count = 3; }, "Drive Config Diff", "3"},
    {"configuration crc", Screen_Manager::SCREEN_ABOUT,
     [](CANUpdateInfoObj &s) { s.drive_config_crc = 0xBEEF; }, "Drive Config CRC", "48879"},
};

} // namespace

TEST(InfoScreens, values_are_formatted_from_the_vehicle_state) {
    for (const ValueCase &c : kValueCases) {
        // A fresh app per row, so the fields a row leaves alone keep their start values.
        vexor_test::run_app(
            [&c](AppHarness &app) {
                // Silenced before the page opens, because the page's requests would otherwise
                // bring answers that overwrite the value under test.
                app.mcm().mcm_silent = true;
                {
                    // The inner block releases the guard before show() is called; it covers just
                    // the write to the shared state.
                    CANCommsGuard guard;
                    c.set(app.vehicle());
                }
                show(app, c.screen);
                // Comparing optionals makes a missing caption a plain failure instead of a read of
                // an empty result.
                EXPECT_EQ(value_beside(app, c.caption), std::optional<std::string>(c.shown));
            },
            {}, c.name);
    }
}

APP_TEST(InfoScreens, the_information_page_before_the_mcm_has_answered) {
    app.mcm().mcm_silent = true;
    show(app, Screen_Manager::SCREEN_INFORMATION);
    EXPECT_TRUE(app.find("label", "Information"));
    EXPECT_EQ(value_beside(app, "GPS Status"), std::optional<std::string>("-"));
    EXPECT_EQ(value_beside(app, "UTC"), std::optional<std::string>("0 0"));
    // The display's own version does not depend on the MCM, so it is there from the start. A new
    // display version means changing this text.
    EXPECT_EQ(value_beside(app, "Display Firmware"), std::optional<std::string>("v6.3.0-rc.0"));
    EXPECT_EQ(value_beside(app, "MCM Log Number"), std::optional<std::string>("Unknown"));
    EXPECT_EQ(value_beside(app, "MCM Firmware"), std::optional<std::string>("Unknown"));
    EXPECT_EQ(value_beside(app, "Drive Firmware"), std::optional<std::string>("Unknown"));
    // The checksum is a number and reads 0 until it is known, unlike the versions, which read
    // "Unknown".
    EXPECT_EQ(value_beside(app, "Drive Config CRC"), std::optional<std::string>("0"));
}

// Every pass asks for every version still missing (each row asks again, so
// the bus may refuse some of a pass's copies); the about page leaves out the
// log number it does not show.
TEST(InfoScreens, version_requests_repeat_every_pass_while_unanswered) {
    // The pages differ in one request: asks_log is true where the log number has a row.
    struct Case {
        const char *name;
        Screen_Manager::Screen_Type screen;
        bool asks_log;
    } cases[] = {{"information", Screen_Manager::SCREEN_INFORMATION, true},
                 {"about", Screen_Manager::SCREEN_ABOUT, false}};
    for (const Case &c : cases) {
        vexor_test::run_app(
            [&c](AppHarness &app) {
                app.mcm().mcm_silent = true;
                show(app, c.screen);
                for (int pass = 0; pass < 4; pass++) {
                    // Clearing inside the loop makes each of the four passes prove its own
                    // requests; a burst in the first pass would not be enough.
                    app.clear_sent();
                    app.frames(1);
                    EXPECT_GE(count_sent(app, CAN_ID_DISPLAY_REQUEST, {MCM_REQ_MCM_VERSIONS}), 1u);
                    EXPECT_GE(count_sent(app, CAN_ID_DISPLAY_REQUEST, {MCM_REQ_DRIVE_FIRMWARE}), 1u);
                    // Checks both directions: the information page must send this request and the
                    // about page must not.
                    EXPECT_EQ(count_sent(app, CAN_ID_DISPLAY_REQUEST, {MCM_REQ_LOG_VERSION}) > 0, c.asks_log);
                }
            },
            {}, c.name);
    }
}

APP_TEST(InfoScreens, requests_stop_once_the_mcm_has_answered_and_its_versions_show) {
    // The MCM is left answering here, unlike in the tests around this one.
    show(app, Screen_Manager::SCREEN_INFORMATION);
    app.frames(10); // the MCM answers each request
    // Forgets the requests that led to the answers, so the zero counts below cover the four frames
    // after them.
    app.clear_sent();
    app.frames(4);
    EXPECT_EQ(count_sent(app, CAN_ID_DISPLAY_REQUEST, {MCM_REQ_MCM_VERSIONS}), 0u);
    EXPECT_EQ(count_sent(app, CAN_ID_DISPLAY_REQUEST, {MCM_REQ_LOG_VERSION}), 0u);
    EXPECT_EQ(count_sent(app, CAN_ID_DISPLAY_REQUEST, {MCM_REQ_DRIVE_FIRMWARE}), 0u);
    EXPECT_EQ(value_beside(app, "MCM Firmware"), std::optional<std::string>("v2.4.1-17"));
    EXPECT_EQ(value_beside(app, "MCM Log Number"), std::optional<std::string>("12345"));
    EXPECT_EQ(value_beside(app, "Drive Firmware"), std::optional<std::string>("v1.12.1"));
    // 0xBEEF in decimal; the checksum is displayed as a decimal number.
    EXPECT_EQ(value_beside(app, "Drive Config CRC"), std::optional<std::string>("48879"));
}

// A drive that reports v0.0.0 or a zero checksum has not given its real
// configuration yet: the page keeps asking.
APP_TEST(InfoScreens, a_zero_drive_version_or_checksum_is_asked_for_again) {
    app.mcm().mcm_silent = true;
    {
        CANCommsGuard guard;
        // The MCM's versions are filled in so that the drive's values are the one thing left to
        // ask for. First the version is zero with a valid checksum, then the other way round,
        // which shows that either one alone keeps the request going.
        app.vehicle().mcm_firmware_version = "v2.4.1-17";
        app.vehicle().mcm_log_version = "12345";
        app.vehicle().drive_firmware_version = "v0.0.0";
        app.vehicle().drive_config_crc = 0xBEEF;
    }
    show(app, Screen_Manager::SCREEN_ABOUT);
    app.clear_sent();
    app.frames(1);
    EXPECT_GE(count_sent(app, CAN_ID_DISPLAY_REQUEST, {MCM_REQ_DRIVE_FIRMWARE}), 1u);
    // Shows that a missing drive value does not restart the requests for versions already known.
    EXPECT_EQ(count_sent(app, CAN_ID_DISPLAY_REQUEST, {MCM_REQ_MCM_VERSIONS}), 0u);
    {
        CANCommsGuard guard;
        app.vehicle().drive_firmware_version = "v1.12.1";
        app.vehicle().drive_config_crc = 0;
    }
    // Removes the requests caused by the zero version, so the next count can come only from the
    // zero checksum.
    app.clear_sent();
    app.frames(1);
    EXPECT_GE(count_sent(app, CAN_ID_DISPLAY_REQUEST, {MCM_REQ_DRIVE_FIRMWARE}), 1u);
}

// Eight rows are more than the body holds: the keypad's down key scrolls it
// until the last row is in view; pages that fit take no keys.
APP_TEST(InfoScreens, the_information_page_scrolls_to_its_last_row) {
    app.mcm().mcm_silent = true;
    show(app, Screen_Manager::SCREEN_INFORMATION);
    auto last = app.find("label", "Drive Bad Config #");
    // Stops the test if the row is not found, since the next line reads its position.
    ASSERT_TRUE(last);
    EXPECT_GT(last->y + last->h, 200); // under the footer
    app.tap(2);
    app.tap(2);
    // Looked up again so that the position compared is the one after scrolling. The body ends at
    // 200, and the row's lower edge must now lie within it.
    last = app.find("label", "Drive Bad Config #");
    ASSERT_TRUE(last);
    EXPECT_LE(last->y + last->h, 200);
    EXPECT_TRUE(app.find("label", "Information")); // the page stays

    show(app, Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY);
    // An empty group also shows that the information page's scrolling body has left it; otherwise
    // keys would still go to a page no longer on show.
    EXPECT_EQ(lv_group_get_obj_count(InputManager::keypad_group()), 0u);
}
