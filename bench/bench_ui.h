#pragma once
// What the user-interface benchmarks share: the product's start-up of the UI
// in a scratch simulator root on a clock that stands still, the header's
// console line sent to /dev/null, and the MCM simulator's traffic of one
// second with the values of a boat under way moving from pass to pass.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>
#include <vector>

#include "CANCommunicator.h"
#include "bench_frames.h"
#include "can_drv.h"
#include "gfx/dirtyrect.h"
#include "lcd_drv.h"
#include "lvgl.h"
#include "os/os_clock.h"
#include "os/os_paths.h"
#include "ui/framework/display_driver.h"
#include "ui/screens/lvgl_ui.h"

namespace bench_ui {

using bench_frames::make;
using bench_frames::QuietStdout;

// The product's start-up of the UI, once, in a scratch simulator root; time
// stands still, so nothing times out while the loops run.
inline void start_ui(const char *name) {
    static bool started = false;
    if (started)
        return;
    started = true;
    static char root[64];
    std::snprintf(root, sizeof root, "/tmp/bench-%s-XXXXXX", name);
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

// The MCM simulator's frames in the proportions of one second (82 frames).
class Traffic {
  public:
    explicit Traffic(uint8_t system_state) {
        auto add = [&](int count, CAN_MSG_T f) { m_mix.insert(m_mix.end(), count, f); };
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
    }

    // The frames of one pass (about two: 82 a second against 40 passes),
    // decoded as the CAN poll thread would; state of charge, motor speed,
    // torque and GPS speed move.
    void decode_pass() {
        for (int k = 0; k < 2; ++k) {
            CAN_MSG_T f = m_mix[m_next];
            if (++m_next == m_mix.size())
                m_next = 0;
            if (f.id == 0x702)
                f.data[3] = static_cast<uint8_t>(40 + m_pass % 50);
            if (f.id == 0x381)
                f.data[2] = static_cast<uint8_t>(m_pass);
            if (f.id == 0x201)
                f.data[3] = static_cast<uint8_t>(0x10 + m_pass % 16);
            if (f.id == 0x1EE)
                f.data[2] = static_cast<uint8_t>(m_pass);
            canReceiveInterpret(0, &f);
        }
        ++m_pass;
    }

  private:
    std::vector<CAN_MSG_T> m_mix;
    size_t m_next = 0;
    uint32_t m_pass = 0;
};

} // namespace bench_ui
