// The drive health check list: each line's dot and value text from the
// vehicle state, and the motor controller request while its version is
// not known.

#include "app_harness.h"
#include "screen_probe.h"
#include "vehicle_frames.h"

#include "AdminActions.h"
#include "ui/framework/screen_manager.h"

using namespace vexor_test;
using namespace screen_probe;
namespace vf = vehicle_frames;

namespace {

// Given as 24-bit RGB and reduced to RGB565 before the comparison with a dot.
constexpr uint32_t kGreen = 0x00D65D, kOrange = 0xFF9900, kRed = 0xD22323;

// The leading blank in a value belongs to the label's text, so it has to be kept in the
// expectations.
struct Line {
    const char *name;
    uint32_t dot;
    const char *value;
};

// One vehicle state and the five lines it must produce. Voltage drop is battery minus DC link
// voltage: 50.0 - 49.0 = 1.00 V is still green, 52.31 - 51.3 = 1.01 V is red, and a negative drop
// is green. Outside driving it is unknown, whatever the voltages say.
struct HealthCase {
    const char *name;
    uint8_t system_state, flags;
    uint32_t warning; // 0: none
    // Major, minor and patch; all three zero counts as not reported and gives an orange line.
    uint8_t firmware[3];
    // A checksum of 0 means that no configuration has arrived, so bad entries then read "UNKNOWN
    // 3" in orange rather than "INVALID" in red. Any non-zero value in the table will do: 0xBEEF
    // and 0x1234 both give " OK" without bad entries.
    uint16_t bad_entries, crc;
    float battery_volts, dc_link_volts;
    Line lines[5];
};

const HealthCase kCases[] = {
    {"driving and healthy", 2, vf::SYSTEM_OK, 0, {1, 12, 1}, 0, 0xBEEF, 50.0f, 49.65f,
     {{"Power", kGreen, " ON"},
      {"Status", kGreen, " OK"},
      {"Firmware Version", kGreen, " v1.12.1"},
      {"Configuration", kGreen, " OK"},
      {"Voltage Drop", kGreen, " 0.35V"}}},
    {"standing still", 4, vf::SYSTEM_OK, 0, {1, 12, 1}, 0, 0xBEEF, 50.0f, 40.0f,
     {{"Power", kRed, " OFF"},
      {"Status", kOrange, " UNKNOWN"},
      {"Firmware Version", kGreen, " v1.12.1"},
      {"Configuration", kGreen, " OK"},
      {"Voltage Drop", kOrange, " UNKNOWN"}}},
    {"a warning, other firmware, bad entries", 2, vf::SYSTEM_OK, 0x201, {1, 10, 0}, 2, 0x1234, 50.0f, 49.0f,
     {{"Power", kGreen, " ON"},
      {"Status", kRed, " WARN/ERR"},
      {"Firmware Version", kRed, " v1.10.0"},
      {"Configuration", kRed, " INVALID 2"},
      {"Voltage Drop", kGreen, " 1.00V"}}},
    {"system not good, drop too large, no configuration yet", 2, 0, 0, {1, 12, 1}, 3, 0, 52.31f, 51.3f,
     {{"Power", kGreen, " ON"},
      {"Status", kRed, " WARN/ERR"},
      {"Firmware Version", kGreen, " v1.12.1"},
      {"Configuration", kOrange, " UNKNOWN 3"},
      {"Voltage Drop", kRed, " 1.01V"}}},
    {"firmware not reported", 2, vf::SYSTEM_OK, 0, {0, 0, 0}, 0, 0x1234, 50.0f, 50.2f,
     {{"Power", kGreen, " ON"},
      {"Status", kGreen, " OK"},
      {"Firmware Version", kOrange, " UNKNOWN"},
      {"Configuration", kGreen, " OK"},
      {"Voltage Drop", kGreen, " -0.20V"}}},
};

// Switches directly instead of by key, then runs two frames so that the labels exist before a test
// looks for them.
void show_drive_health(AppHarness &app) {
    Screen_Manager::switch_screen(Screen_Manager::SCREEN_DRIVE_HEALTH);
    app.frames(2);
}

// Other requests share this CAN id, so the length and the first byte select the ones for the drive
// firmware. The comparison adds 1 or 0.
size_t drive_requests(const AppHarness &app) {
    size_t n = 0;
    for (const CAN_MSG_T &f : app.sent(CAN_ID_DISPLAY_REQUEST))
        n += f.length == 1 && f.data[0] == MCM_REQ_DRIVE_FIRMWARE;
    return n;
}

} // namespace

TEST(DriveHealthScreen, judges_every_line_from_the_vehicle_state) {
    for (const HealthCase &c : kCases) {
        run_app(
            [&c](AppHarness &app) {
                // Our frames only: the MCM must not answer with its own values.
                app.mcm().mcm_silent = true;
                app.send(vf::state(c.system_state, c.flags, 80));
                if (c.warning != 0)
                    app.warning(c.warning);
                app.send(vf::drive_firmware(c.firmware[0], c.firmware[1], c.firmware[2]));
                app.send(vf::drive_bad_config(c.bad_entries));
                app.send(vf::drive_config_crc(c.crc));
                app.send(vf::battery_measurements(c.battery_volts, -10000));
                app.send(vf::esc_voltage(c.dc_link_volts));
                // The values are taken in before the screen is opened, so it has to show them from
                // its first passes.
                app.frames(2);
                show_drive_health(app);
                EXPECT_TRUE(label(app, "Drive Health")) << app.dump();
                for (const Line &line : c.lines) {
                    lv_obj_t *name = label(app, line.name);
                    ASSERT_TRUE(name) << line.name << "\n" << app.dump();
                    // The dot is found by position: it must stay the first child of the row that
                    // holds the name label.
                    lv_obj_t *dot = lv_obj_get_child(lv_obj_get_parent(name), 0);
                    EXPECT_EQ(background_colour(dot), rgb565(line.dot)) << line.name;
                    EXPECT_TRUE(label(app, line.value)) << line.name << ": " << line.value;
                }
            },
            {}, c.name);
    }
}

APP_TEST(DriveHealthScreen, asks_for_the_motor_controller_every_pass_until_it_answers) {
    app.mcm().mcm_silent = true;
    app.frames(2);
    // Built orange with the unknown texts.
    show_drive_health(app);
    EXPECT_TRUE(label(app, " UNKNOWN")) << app.dump();
    // Drops what was sent while the screen was opening, so that ten frames give exactly ten
    // requests, one per pass.
    app.clear_sent();
    app.frames(10);
    EXPECT_EQ(drive_requests(app), 10u);

    // Version known but no configuration yet: the same answer brings it.
    app.send(vf::drive_firmware(1, 12, 1));
    // One frame takes in the answer before counting starts; the same is done after the checksum
    // below.
    app.frames(1);
    app.clear_sent();
    app.frames(10);
    EXPECT_EQ(drive_requests(app), 10u);

    app.send(vf::drive_config_crc(0xBEEF));
    app.frames(1);
    app.clear_sent();
    app.frames(10);
    // Requests end when both the version and a non-zero checksum are known, not with the first of
    // the two.
    EXPECT_EQ(drive_requests(app), 0u);
}

APP_TEST(DriveHealthScreen, the_answer_of_the_mcm_ends_the_requests) {
    app.frames(2);
    show_drive_health(app);
    app.frames(10);
    // The simulated MCM is not silenced here, so how many requests go out before its answer is
    // left open.
    EXPECT_GE(drive_requests(app), 1u);
    EXPECT_TRUE(label(app, " v1.12.1")) << app.dump();
    app.clear_sent();
    app.frames(10);
    EXPECT_EQ(drive_requests(app), 0u) << "answered: asked no more";
}
