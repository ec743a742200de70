/*
 * Holds one tslib device and the last sample taken from it. touch_init_tslib opens and configures
 * the device; touch_get_state_tslib then folds at most one new sample per call into the stored
 * state and copies that out, so a call between samples sees the previous one again.
 */
#include "touch_drv_tslib.h"

#include "os/os_paths.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <tslib.h>
#include <unistd.h>

namespace {
tsdev *m_pTsDev = nullptr;
TOUCH_STATE_T m_touchState = {0, 0, TOUCH_STATE_NONE};
int m_isCalibrated = 0;
} // namespace

void touch_init_tslib(void) {
    m_touchState = TOUCH_STATE_T{0, 0, TOUCH_STATE_NONE};
    const char *device = getenv("TSLIB_TSDEVICE");
    std::string path = os_path(device != nullptr && device[0] != '\0' ? device : TOUCH_DEFAULT_DEVICE);
    m_pTsDev = ts_open(path.c_str(), 1);
    if (m_pTsDev == nullptr) {
        perror("ts_open");
    } else if (ts_config(m_pTsDev) != 0) {
        // tslib cannot read without its modules loaded.
        perror("ts_config");
        ts_close(m_pTsDev);
        // The null handle keeps touch_get_state_tslib from reading the device just closed.
        m_pTsDev = nullptr;
    }
    const char *calib = getenv("TSLIB_CALIBFILE");
    m_isCalibrated = calib != nullptr && calib[0] != '\0' && access(os_path(calib).c_str(), R_OK) == 0;
}

void touch_get_state_tslib(TOUCH_STATE_T *state) {
    ts_sample sample;
    // Any result but 1 leaves the stored sample unchanged.
    if (m_pTsDev != nullptr && ts_read(m_pTsDev, &sample, 1) == 1) {
        if (sample.pressure > 0)
            m_touchState = TOUCH_STATE_T{sample.x, sample.y, TOUCH_STATE_PRESSED};
        else
            m_touchState.state = TOUCH_STATE_RELEASED;
    }
    if (state != nullptr)
        *state = m_touchState;
}

int touch_is_calibrated(void) {
    return m_isCalibrated;
}
