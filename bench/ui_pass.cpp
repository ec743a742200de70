// One UI pass, lvgl_ui::update with the active screen's update, on the
// product's screens: with nothing changing, and with the MCM simulator's
// traffic decoded between passes (about two frames per pass: 82 frames a
// second against 40 passes, values moving as the boat model's do). Drawing
// is not part of a pass (bench_lvgl_frame measures it): LVGL's tick does not
// advance inside the loops. Instructions per pass come from callgrind with
// --toggle-collect='lvgl_ui::update()'.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "CANCommunicator.h"
#include "can_drv.h"
#include "gfx/dirtyrect.h"
#include "lcd_drv.h"
#include "lvgl.h"
#include "os/os_clock.h"
#include "os/os_paths.h"
#include "ui/framework/display_driver.h"
#include "ui/framework/screen_manager.h"
#include "ui/screens/lvgl_ui.h"

namespace {

CAN_MSG_T make(uint32_t id, std::initializer_list<uint8_t> bytes) {
    CAN_MSG_T f;
    std::memset(&f, 0, sizeof f);
    f.id = id;
    for (uint8_t b : bytes)
        f.data[f.length++] = b;
    return f;
}

// Sends the process's standard output (the header's state line) to
// /dev/null for a scope.
class QuietStdout {
  public:
    QuietStdout() {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, STDOUT_FILENO);
        close(null_fd);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

  private:
    int m_saved;
};

// The product's start-up of the UI, once, in a scratch simulator root; time
// stands still, so nothing times out while the loops run.
void start_ui() {
    static bool started = false;
    if (started)
        return;
    started = true;
    static char root[] = "/tmp/bench-ui-pass-XXXXXX";
    if (mkdtemp(root) == nullptr)
        std::abort();
    os_set_sim_root(root);
    os_sim_prepare();
    os_clock_use_virtual(1'000'000, false);
    findCANCommunicator();
    can_open(0);
    lcd_init(16);
    DirtyRectInit();
    QuietStdout quiet;
    lv_init();
    lv_port_disp_init();
    lvgl_ui::initialise();
    CANCommsGuard guard;
    findCANCommunicator()->night_mode = NIGHT_MODE_OFF;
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
    const uint8_t system_state = static_cast<uint8_t>(state.range(0));
    std::vector<CAN_MSG_T> mix;
    auto add = [&](int count, CAN_MSG_T f) { mix.insert(mix.end(), count, f); };
    add(10, make(0x702, {system_state, 0x0B, 0, 80, 0x21, 0x70, 0x28, 0x40}));
    add(10, make(0x181, {0x03, 0x00}));
    add(10, make(0x381, {0, 0x80, 0x3B, 0x45, 0, 0, 0x48, 0x42}));
    add(2, make(0x281, {0, 0, 0x48, 0x42, 0, 0, 0x20, 0x42}));
    add(2, make(0x481, {0, 0, 0x40, 0x42}));
    add(20, make(0x201, {1, 0, 0, 0x20, 0x41}));
    add(10, make(0x18A, {1, 0, 0, 0xB0, 0x00}));
    add(10, make(0x28A, {0, 0xC8, 0, 0, 0x30, 0xF8, 0xFF, 0xFF}));
    add(1, make(0x198, {0, 0, 0, 0, 1, 0x10, 0x0E}));
    add(1, make(0x1EE, {0, 0x50, 0xC3, 0x47, 0, 0x24, 0x4E, 0x48}));
    add(1, make(0x2EE, {0, 0, 0x48, 0x41, 'A'}));
    add(1, make(0x664, {0x00, 0x60, 0}));
    add(1, make(0x667, {0x10, 0x0E, 0x01, 0x00}));
    add(1, make(0x182, {0}));
    add(1, make(0x282, {0, 0x00, 0x00, 0x00, 0x01}));
    QuietStdout quiet;
    size_t next = 0;
    uint32_t pass = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            CAN_MSG_T f = mix[next];
            if (++next == mix.size())
                next = 0;
            // State of charge, motor speed, torque and GPS speed move.
            if (f.id == 0x702)
                f.data[3] = static_cast<uint8_t>(40 + pass % 50);
            if (f.id == 0x381)
                f.data[2] = static_cast<uint8_t>(pass);
            if (f.id == 0x201)
                f.data[3] = static_cast<uint8_t>(0x10 + pass % 16);
            if (f.id == 0x1EE)
                f.data[2] = static_cast<uint8_t>(pass);
            canReceiveInterpret(0, &f);
        }
        lvgl_ui::update();
        ++pass;
    }
    state.SetLabel("screen " + std::to_string(Screen_Manager::active_screen));
}

} // namespace

// Standby (the accessory screen) and drive.
BENCHMARK(BM_UiPassNoChange)->Arg(4)->Arg(2);
BENCHMARK(BM_UiPassMcmTraffic)->Arg(4)->Arg(2);

BENCHMARK_MAIN();
