/*
 * Decides once, in touch_init, whether touch queries go to tslib or are answered with a fixed
 * empty state; before that call they read as no touch screen.
 */
#include "touch_drv.h"

#include "platform_sysinfo.h"
#include "touch_drv_tslib.h"

namespace {
int m_touchType = TOUCH_TYPE_NONE;
} // namespace

void touch_init(void) {
    PLATFORM_SYSINFO_T info = {};
    GetPlatformSysInfoInternal(&info);
    if (!info.hasTouch) {
        m_touchType = TOUCH_TYPE_NONE;
        return;
    }
    // Stays TSLIB even if the device fails to open; queries then return the cleared sample.
    m_touchType = TOUCH_TYPE_TSLIB;
    touch_init_tslib();
}

void touch_get_state(TOUCH_STATE_T *state) {
    if (state == nullptr)
        return;
    if (m_touchType == TOUCH_TYPE_TSLIB) {
        touch_get_state_tslib(state);
        return;
    }
    *state = TOUCH_STATE_T{0, 0, TOUCH_STATE_NONE};
}

int touch_get_type(void) {
    return m_touchType;
}
