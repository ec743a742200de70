// One UI pass, lvgl_ui::update with the active screen's update, on the
// product's screens: with nothing changing, and with the MCM simulator's
// traffic decoded between passes (about two frames per pass: 82 frames a
// second against 40 passes, values moving as the boat model's do). Drawing
// is not part of a pass (bench_lvgl_frame measures it): LVGL's tick does not
// advance inside the loops. Instructions per pass come from callgrind with
// --toggle-collect='lvgl_ui::update()'.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_ui.h"
#include "ui/framework/screen_manager.h"

using bench_ui::QuietStdout;

namespace {

void start_ui() {
    bench_ui::start_ui("ui-pass");
}

void settle(uint8_t system_state) {
    {
        CANCommsGuard guard;
        findCANCommunicator()->system_state = system_state;
    }
    QuietStdout quiet;
    for (int i = 0; i < 10; ++i) {
        lvgl_ui::update();
        lv_tick_inc(30);
        lv_timer_handler();
    }
}

void BM_UiPassNoChange(benchmark::State &state) {
    start_ui();
    settle(static_cast<uint8_t>(state.range(0)));
    QuietStdout quiet;
    for (auto _ : state)
        lvgl_ui::update();
    state.SetLabel("screen " + std::to_string(Screen_Manager::active_screen));
}

// The MCM simulator's frames in the proportions of one second, with the
// values that move on a boat under way changing from pass to pass.
void BM_UiPassMcmTraffic(benchmark::State &state) {
    start_ui();
    settle(static_cast<uint8_t>(state.range(0)));
    bench_ui::Traffic traffic(static_cast<uint8_t>(state.range(0)));
    QuietStdout quiet;
    for (auto _ : state) {
        traffic.decode_pass();
        lvgl_ui::update();
    }
    state.SetLabel("screen " + std::to_string(Screen_Manager::active_screen));
}

} // namespace

// Standby (the accessory screen) and drive.
BENCHMARK(BM_UiPassNoChange)->Arg(4)->Arg(2);
BENCHMARK(BM_UiPassMcmTraffic)->Arg(4)->Arg(2);

BENCHMARK_MAIN();
