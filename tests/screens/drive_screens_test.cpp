// The drive screen and the drive efficiency layout: speed, state of charge,
// torque and power from the frames the display hears.

#include "app_harness.h"
#include "screen_probe.h"
#include "vehicle_frames.h"

#include "AdminActions.h"
#include "ui/framework/screen_manager.h"

using namespace vexor_test;
using namespace screen_probe;
namespace vf = vehicle_frames;

namespace {

// Driving with a state of charge, the drive screen shown.
void drive(AppHarness &app, uint8_t soc = 80, uint8_t system_state = 2) {
    app.send(vf::state(system_state, vf::ALL_READY, soc));
    app.frames(4);
}

// Counts the frames 0x5E4 [04] the display sent.
size_t log_version_requests(const AppHarness &app) {
    size_t n = 0;
    for (const CAN_MSG_T &f : app.sent(CAN_ID_DISPLAY_REQUEST))
        n += f.length == 1 && f.data[0] == MCM_REQ_LOG_VERSION;
    return n;
}

} // namespace

APP_TEST(DriveScreen, speed_reads_dashes_without_a_gps_fix_and_whole_knots_with_one) {
    drive(app);
    EXPECT_TRUE(has_font(label(app, "--"), Roboto_Mono_80)) << app.dump();
    EXPECT_TRUE(label(app, "kn"));

    app.send(vf::gps_time(123456.0f));
    app.send(vf::gps_speed(23.9f));
    app.frames(2);
    EXPECT_FALSE(label(app, "--"));
    EXPECT_TRUE(has_font(label(app, "23"), Coves_Bold_120)) << app.dump();

    // A fix lost (UTC time 0) takes the speed away again, whatever the last one.
    app.send(vf::gps_time(0));
    app.frames(2);
    EXPECT_TRUE(has_font(label(app, "--"), Roboto_Mono_80));
    EXPECT_FALSE(label(app, "23"));
}

APP_TEST(DriveScreen, the_gauge_turns_green_above_50_percent) {
    const struct {
        uint8_t soc;
        uint16_t bottom_colour;
    } cases[] = {{50, 0xC9E0}, {51, 0x0678}, {0, 0xC9E0}, {100, 0x0678}};
    for (const auto &c : cases) {
        drive(app, c.soc);
        SCOPED_TRACE(c.soc);
        EXPECT_TRUE(label(app, std::to_string(c.soc)));
        EXPECT_TRUE(label(app, "%"));
        auto gauges = bars(app, true);
        ASSERT_EQ(gauges.size(), 1u) << app.dump();
        EXPECT_EQ(lv_bar_get_value(gauges[0]), c.soc);
        // The gradient runs to its second colour at the bottom.
        EXPECT_EQ(lv_obj_get_style_bg_grad_color(gauges[0], LV_PART_INDICATOR).full, c.bottom_colour);
    }
}

APP_TEST(DriveScreen, the_torque_bar_shows_the_scaled_request_from_empty_to_full) {
    // The torque scale stays at its start value, 2.632 per cent per unit.
    const struct {
        float request;
        int32_t bar;
    } cases[] = {{-5.0f, 0}, {0, 0}, {19.0f, 50}, {95.0f, 100}};
    drive(app);
    for (const auto &c : cases) {
        app.send(vf::torque_request(c.request));
        app.frames(2);
        auto torque = bars(app, false);
        ASSERT_EQ(torque.size(), 1u) << app.dump();
        EXPECT_EQ(lv_bar_get_value(torque[0]), c.bar) << c.request;
    }
}

APP_TEST(DriveScreen, titled_fault_in_the_fault_state_and_drive_otherwise) {
    drive(app);
    EXPECT_TRUE(label(app, "Drive"));
    // The fault state raises no screen change: the drive screen says so.
    app.send(vf::state(5, 0, 80));
    app.frames(2);
    EXPECT_TRUE(label(app, "Fault"));
    EXPECT_FALSE(label(app, "Drive"));
    app.send(vf::state(2, 0, 80));
    app.frames(2);
    EXPECT_TRUE(label(app, "Drive"));
}

APP_TEST(DriveScreen, each_entry_asks_the_mcm_for_its_log_number_once) {
    app.frames(2);
    app.clear_sent();
    drive(app);
    EXPECT_EQ(log_version_requests(app), 1u);
    app.frames(20);
    EXPECT_EQ(log_version_requests(app), 1u) << "asked on entry only";
    // Leaving and coming back asks again.
    app.send(vf::state(4, 0, 80));
    app.frames(2);
    drive(app);
    EXPECT_EQ(log_version_requests(app), 2u);
}

namespace {

// The efficiency layout on show while driving (no key leads there).
void show_efficiency(AppHarness &app) {
    drive(app, 64);
    Screen_Manager::switch_screen(Screen_Manager::SCREEN_DRIVE_EFFICIENCY);
    app.frames(2);
}

int32_t efficiency_gauge(const AppHarness &app) {
    auto gauges = bars(app, true);
    EXPECT_EQ(gauges.size(), 1u) << app.dump();
    return gauges.empty() ? -1 : lv_bar_get_value(gauges[0]);
}

} // namespace

APP_TEST(DriveEfficiencyScreen, shows_dashes_until_speed_and_power_are_known) {
    show_efficiency(app);
    EXPECT_TRUE(label(app, " --")) << app.dump();
    EXPECT_TRUE(label(app, "kn"));
    EXPECT_TRUE(label(app, "Speed"));
    EXPECT_TRUE(label(app, "Power"));
    EXPECT_TRUE(label(app, "Efficiency"));
    // 0 kW (no current yet) is a power, not an unknown.
    EXPECT_TRUE(label(app, "0"));
    // Charging current: the drive power is negative.
    app.send(vf::battery_measurements(50.0f, 4000));
    app.frames(2);
    EXPECT_TRUE(label(app, "--"));
    // Without motion the gauge shows the state of charge.
    EXPECT_EQ(efficiency_gauge(app), 64);
}

APP_TEST(DriveEfficiencyScreen, power_has_two_significant_digits_and_the_gauge_compares_with_the_best) {
    show_efficiency(app);
    app.send(vf::gps_time(123456.0f));
    app.send(vf::gps_speed(10.0f));
    const struct {
        int32_t current_ma; // at 50 V
        const char *power;
        int32_t gauge;
    } cases[] = {
        {-40000, "2", 100},   // 10 kn at 2 kW: the best so far
        {-80000, "4", 50},    // half as efficient as the best
        {-246800, "12", 16},  // 12.34 kW
        {-69120, "3.5", 57},  // 3.456 kW
        {-8000, "0.4", 64},   // too little power to judge: the state of charge
        {-20000, "1", 100},   // a new best
    };
    for (const auto &c : cases) {
        app.send(vf::battery_measurements(50.0f, c.current_ma));
        app.frames(2);
        SCOPED_TRACE(c.power);
        EXPECT_TRUE(label(app, c.power)) << app.dump();
        EXPECT_TRUE(label(app, "10"));
        EXPECT_EQ(efficiency_gauge(app), c.gauge);
    }
}
