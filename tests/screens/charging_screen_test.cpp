// The charging screen: title, state of charge, time until full, charge rate
// and stage from the MCM's state and the charger's frames.

#include "app_harness.h"
#include "screen_probe.h"
#include "vehicle_frames.h"

using namespace vexor_test;
using namespace screen_probe;
namespace vf = vehicle_frames;

namespace {

// One row holds the values sent to the display and the label texts they must produce. Rate and
// time are shown in stages 1 and 2; the other stages listed read as dashes, even with current
// flowing, as in "done" with 20 A.
struct ChargingCase {
    const char *name;
    uint8_t system_state; // after the charging screen came up
    uint8_t stage;
    // Shown as hours and minutes, rounded up to the next minute: 61 s reads 0:02 and 3599 s reads
    // 1:00.
    uint16_t seconds_left;
    // Milliamperes, positive while charging. 12400 reads "12" and 3460 reads "3.5", while a
    // negative current reads "0".
    int32_t current_ma;
    const char *title, *rate, *stage_text, *time;
};

const ChargingCase kCases[] = {
    {"charging", 3, 1, 3599, 12400, "Charging", "12", "Charge", "1:00"},
    {"balancing a few amperes", 3, 2, 61, 3460, "Charging", "3.5", "Balance", "0:02"},
    {"half an ampere", 3, 1, 600, 500, "Charging", "0.5", "Charge", "0:10"},
    {"discharging while on charge", 3, 1, 600, -1500, "Charging", "0", "Charge", "0:10"},
    {"done", 3, 3, 600, 20000, "Charged", "--", "Done", "--:--"},
    {"charger starting", 3, 0, 0, 0, "Charging", "--", "Starting", "--:--"},
    {"charger silent", 3, 4, 0, 0, "Charging", "--", "No Com", "--:--"},
    {"stopped", 3, 6, 600, 9000, "Charging", "--", "Stopped", "--:--"},
    {"unknown stage", 3, 9, 600, 9000, "Charging", "--", "Error", "--:--"},
    {"system starting", 1, 1, 3599, 12400, "Starting", "12", "Charge", "1:00"},
    {"system fault", 5, 3, 0, 0, "Fault", "--", "Done", "--:--"},
};

} // namespace

TEST(ChargingScreen, shows_title_rate_stage_and_time_from_the_charger) {
    for (const ChargingCase &c : kCases) {
        // A separate run per row keeps one row's charger values from showing up in the next.
        run_app(
            [&c](AppHarness &app) {
                // State 3 brings up the charging screen first. The row's own state follows two
                // frames later, so states 1 and 5 are judged by the title of a screen that is
                // already open.
                app.send(vf::state(3, vf::TETHER, 57));
                app.frames(2);
                app.send(vf::state(c.system_state, vf::TETHER, 57));
                app.send(vf::charger(c.stage, c.seconds_left));
                app.send(vf::battery_measurements(50.0f, c.current_ma));
                app.frames(2);
                EXPECT_TRUE(label(app, c.title)) << app.dump();
                EXPECT_TRUE(label(app, c.rate));
                EXPECT_TRUE(label(app, c.stage_text));
                EXPECT_TRUE(label(app, c.time));
                EXPECT_TRUE(label(app, "57"));
                EXPECT_EQ(bars(app, true).size(), 1u);
            },
            {}, c.name);
    }
}

APP_TEST(ChargingScreen, before_the_charger_reports_everything_reads_as_unknown) {
    // No charger or battery frame is sent, so the state of charge is the one reported value.
    app.send(vf::state(3, 0, 20));
    app.frames(2);
    // Captions and the placeholders of values nobody has reported.
    for (const char *text : {"Charge Rate", "Stage", "Battery", "Time until full", "%", "A"})
        EXPECT_TRUE(label(app, text)) << text;
    EXPECT_TRUE(label(app, "Stopped")) << "the charger's stage until it speaks";
    EXPECT_TRUE(label(app, "--"));
    EXPECT_TRUE(label(app, "--:--"));
    // Only the notifications key acts: home and next do nothing here.
    app.tap(3);
    app.tap(5);
    EXPECT_TRUE(label(app, "Charging"));
}
