// Every screen of the display, as lvgl_ui::initialise builds them, in two
// measures:
//   full frame: LVGL redraws the whole screen, flushes it into the
//     compositor's base layer, and the compositor composes the page;
//   frame with traffic: one main-loop frame's work with the MCM simulator's
//     traffic: the frame's CAN frames decoded, the UI pass, LVGL's timers
//     with the tick one frame on (LVGL redraws when something changed), and
//     the page composed.
// The page is composed into the LCD's buffer without the page flip, whose
// vertical-blank wait is time, not work.
//
// Timed with Google Benchmark (BM_FullFrame/N, BM_TrafficFrame/N, N the
// screen type), and counted in instructions with
//   valgrind --tool=callgrind --collect-atstart=no build/bin/bench_screens --instructions
// which measures every screen in turn and dumps one profile per screen and
// measure; bench/screens-instructions prints them as a table.

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstring>
#include <string>

#include "bench_ui.h"
#include "gfx/layer_merger.h"
#include "ui/framework/screen_manager.h"

using bench_ui::QuietStdout;
using Type = Screen_Manager::Screen_Type;

namespace {

struct ScreenCase {
    Type type;
    const char *name;
    uint8_t system_state; // the state the screen is shown in
};

// The 21 screens in the order they are built.
const ScreenCase kScreens[] = {
    {Screen_Manager::SCREEN_CHARGING, "charging", 3},
    {Screen_Manager::SCREEN_ACCESSORY, "accessory", 4},
    {Screen_Manager::SCREEN_POWERTRAIN_INFO, "powertrain_info", 2},
    {Screen_Manager::SCREEN_STANDBY_INFO, "standby_info", 4},
    {Screen_Manager::SCREEN_DIAGNOSTIC_BATTERY, "battery", 4},
    {Screen_Manager::SCREEN_DIAGNOSTIC_MOTOR, "motor", 4},
    {Screen_Manager::SCREEN_INFORMATION, "information", 4},
    {Screen_Manager::SCREEN_FAULT_HISTORY, "fault_history", 4},
    {Screen_Manager::SCREEN_SETTINGS, "settings", 4},
    {Screen_Manager::SCREEN_THROTTLE_DIAGNOSTIC, "throttle_diagnostic", 4},
    {Screen_Manager::SCREEN_DRIVE, "drive", 2},
    {Screen_Manager::SCREEN_DRIVE_EFFICIENCY, "drive_efficiency", 2},
    {Screen_Manager::SCREEN_NOTIFICATIONS, "notifications", 4},
    {Screen_Manager::SCREEN_SHUTDOWN, "shutdown", 0},
    {Screen_Manager::SCREEN_SERVICE, "service", 4},
    {Screen_Manager::SCREEN_THROTTLE_CALIBRATION, "throttle_calibration", 4},
    {Screen_Manager::SCREEN_LOGS, "logs", 4},
    {Screen_Manager::SCREEN_UPDATE_MENU, "update_menu", 4},
    {Screen_Manager::SCREEN_OPTIONS_MENU, "options_menu", 4},
    {Screen_Manager::SCREEN_ABOUT, "about", 4},
    {Screen_Manager::SCREEN_DRIVE_HEALTH, "drive_health", 4},
};

const ScreenCase &screen_case(int64_t type) {
    for (const ScreenCase &c : kScreens)
        if (c.type == type)
            return c;
    return kScreens[0];
}

void compose() {
    merge_layers_compose(lcd_buffer());
    DirtyRectFlip();
}

// One pass and one LVGL timer run per 25 ms frame, as the main loop runs
// them; boat time moves with the frames.
void run_frame() {
    lvgl_ui::update();
    os_clock_advance_ms(25);
    lv_tick_inc(25);
    lv_timer_handler();
    compose();
}

// The system state first, so the state events of the pass are spent before
// the screen is shown; then the screen, with a second of frames to settle.
void show(const ScreenCase &c) {
    bench_ui::start_ui("screens");
    QuietStdout quiet;
    {
        CANCommsGuard guard;
        findCANCommunicator()->system_state = c.system_state;
    }
    for (int i = 0; i < 4; ++i)
        run_frame();
    Screen_Manager::switch_screen(c.type);
    bench_ui::Traffic traffic(c.system_state);
    // The traffic's low-battery warning raises the banner once per run: the
    // first screen waits the banner's five seconds out.
    static bool banner_gone = false;
    const int settle_frames = banner_gone ? 40 : 240;
    banner_gone = true;
    for (int i = 0; i < settle_frames; ++i) {
        traffic.decode_pass();
        run_frame();
    }
}

} // namespace

// Named so that callgrind's --toggle-collect can find them.
__attribute__((noinline)) void bench_full_frame() {
    lv_obj_invalidate(lv_scr_act());
    lv_refr_now(nullptr);
    compose();
}

__attribute__((noinline)) void bench_traffic_frame(bench_ui::Traffic &traffic) {
    traffic.decode_pass();
    run_frame();
}

namespace {

void BM_FullFrame(benchmark::State &state) {
    const ScreenCase &c = screen_case(state.range(0));
    show(c);
    QuietStdout quiet;
    for (auto _ : state)
        bench_full_frame();
    state.SetLabel(c.name);
}

void BM_TrafficFrame(benchmark::State &state) {
    const ScreenCase &c = screen_case(state.range(0));
    show(c);
    bench_ui::Traffic traffic(c.system_state);
    QuietStdout quiet;
    for (auto _ : state)
        bench_traffic_frame(traffic);
    state.SetLabel(c.name);
}

void register_all() {
    for (const ScreenCase &c : kScreens) {
        benchmark::RegisterBenchmark("BM_FullFrame", BM_FullFrame)
            ->Arg(c.type)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_TrafficFrame", BM_TrafficFrame)
            ->Arg(c.type)
            ->Unit(benchmark::kMicrosecond);
    }
}

// Under callgrind: 20 full frames and 80 frames with traffic (two seconds)
// per screen, each set dumped as a profile named after the screen.
void count_instructions() {
    constexpr int kFullFrames = 20;
    constexpr int kTrafficFrames = 80;
    for (const ScreenCase &c : kScreens) {
        show(c);
        QuietStdout quiet;
        bench_ui::Traffic traffic(c.system_state);
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < kFullFrames; ++i)
            bench_full_frame();
        CALLGRIND_TOGGLE_COLLECT;
        const std::string full = std::string("full ") + c.name + " " + std::to_string(kFullFrames);
        CALLGRIND_DUMP_STATS_AT(full.c_str());
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < kTrafficFrames; ++i)
            bench_traffic_frame(traffic);
        CALLGRIND_TOGGLE_COLLECT;
        const std::string with_traffic =
            std::string("traffic ") + c.name + " " + std::to_string(kTrafficFrames);
        CALLGRIND_DUMP_STATS_AT(with_traffic.c_str());
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--instructions") == 0) {
        count_instructions();
        return 0;
    }
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
