#pragma once
// The tslib side of the touch driver.

#include "touch_drv.h"

// Default touch device when TSLIB_TSDEVICE is not set.
constexpr const char *TOUCH_DEFAULT_DEVICE = "/dev/input/event0";

// Clears the last sample and opens the device named by TSLIB_TSDEVICE (or
// the default) without blocking, then configures tslib. Failures are printed
// with the system error after "ts_open" or "ts_config"; without a device
// nothing is configured and no sample ever arrives. The screen counts as
// calibrated when TSLIB_CALIBFILE names a readable file.
void touch_init_tslib(void);

// Reads at most one sample: pressure makes it the last sample, pressed; no
// pressure only marks the last sample released. Then copies it to state.
void touch_get_state_tslib(TOUCH_STATE_T *state);

// 1 when a calibration file was found at start.
int touch_is_calibrated(void);
