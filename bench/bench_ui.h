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

// The MCM simulator's traffic mix, fed to the decoder pass by pass.
class Traffic {
  public:
    explicit Traffic(uint8_t system_state) : m_mix(bench_frames::mcm_traffic_mix(system_state)) {}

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
