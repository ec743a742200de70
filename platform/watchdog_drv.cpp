/*
 * Keeps a single watchdog handle and passes arming, feeding and disarming on to the device
 * functions. watchdog_init must succeed in opening the device before watchdog_refresh has any
 * effect, and watchdog_deinit ends that again.
 */
#include "watchdog_drv.h"

#include "os/watchdog_dev.h"

#include <cstdlib>
#include <linux/watchdog.h>

namespace {

const char *const kWatchdogPath = "/dev/watchdog";
const char *const kWatchdogOffVariable = "WATCHDOG_OFF";
// Written just before the close, this character tells the Linux watchdog driver that the close is
// intended; without it the timer may keep running and reset the board.
const char kMagicClose = 'V';

int m_fileHandle = -1;
int m_bWatchdogCausedReset = 0;
int m_bWatchdogEnabled = 0;

void close_watchdog() {
    watchdog_dev_write(m_fileHandle, &kMagicClose, 1);
    watchdog_dev_close(m_fileHandle);
    m_fileHandle = -1;
    m_bWatchdogEnabled = 0;
}

} // namespace

void watchdog_init(void) {
    if (getenv(kWatchdogOffVariable) != nullptr)
        return;
    if (m_fileHandle >= 0)
        close_watchdog();
    m_fileHandle = watchdog_dev_open(kWatchdogPath);
    // The handle stays negative, which turns later refreshes into no-ops.
    if (m_fileHandle < 0)
        return;
    int status = 0;
    if (watchdog_dev_get_bootstatus(m_fileHandle, &status) == 0)
        m_bWatchdogCausedReset = status != 0;
    int timeout = WATCHDOG_TIMEOUT_S;
    watchdog_dev_set_timeout(m_fileHandle, &timeout);
    watchdog_dev_set_options(m_fileHandle, WDIOS_ENABLECARD);
    m_bWatchdogEnabled = 1;
    watchdog_dev_keepalive(m_fileHandle);
}

void watchdog_refresh(void) {
    if (m_fileHandle >= 0 && m_bWatchdogEnabled)
        watchdog_dev_keepalive(m_fileHandle);
}

int watchdog_deinit(void) {
    if (m_fileHandle < 0)
        return -1;
    watchdog_dev_write(m_fileHandle, &kMagicClose, 1);
    // The handle is forgotten whatever the close returns, so a second call gives -1.
    int rc = watchdog_dev_close(m_fileHandle);
    m_fileHandle = -1;
    m_bWatchdogEnabled = 0;
    return rc;
}
