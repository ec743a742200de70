#include "keypad_drv.h"

#include "eeprom_platform_common.h"
#include "multithread.h"
#include "os/evdev.h"
#include "os/os_paths.h"
#include "platform_sysinfo.h"
#include "pwm_drv.h"
#include "timer_drv.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <linux/input.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t kReaderLevel = 5;
constexpr int kWaitMs = 500;
constexpr int kEventsPerRead = 64;
constexpr int kNameLength = 256;
constexpr const char kKeypadName[] = "gpio-keys";
constexpr uint16_t kFirstKeyCode = KEY_1; // bit 0
constexpr uint16_t kLastKeyCode = KEY_8;  // bit 7

MUTEX_T *m_mutexHandle = nullptr;
uint8_t m_keyState = 0;
THREAD_T *m_threadHandle = nullptr;
std::atomic<int> m_isInitialised{0};
int m_keypadBacklightLevel = 0;

} // namespace

int keypad_open_device(char *path_out, size_t len) {
    evdev_prepare();
    DIR *dir = opendir(os_path(EVDEV_INPUT_DIR).c_str());
    if (dir == nullptr)
        return -1;
    int found = -1;
    while (dirent *e = readdir(dir)) {
        if (strncmp(e->d_name, "event", 5) != 0)
            continue;
        std::string path = std::string(EVDEV_INPUT_DIR) + "/" + e->d_name;
        int fd = evdev_open(path.c_str());
        if (fd < 0)
            continue;
        char name[kNameLength];
        memset(name, 0, sizeof name);
        if (evdev_get_name(fd, name, sizeof name) >= 0 &&
            strncmp(name, kKeypadName, sizeof kKeypadName - 1) == 0) {
            found = fd;
            if (path_out != nullptr && len > 0)
                snprintf(path_out, len, "%s", path.c_str());
            break;
        }
        evdev_close(fd);
    }
    closedir(dir);
    return found;
}

namespace {

// Waits up to kWaitMs for the device to become readable; an interrupted
// wait goes on for the rest of the time.
bool wait_readable(int fd) {
    const uint32_t start = get_uptime_milliseconds();
    int left = kWaitMs;
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        int n = poll(&p, 1, left);
        if (n > 0 && (p.revents & POLLIN))
            return true;
        if (n == 0)
            return false;
        uint32_t used = get_uptime_milliseconds() - start;
        if (used >= static_cast<uint32_t>(kWaitMs))
            return false;
        left = kWaitMs - static_cast<int>(used);
        if (n > 0) {
            // An error or hang-up is reported at once on every poll: wait out
            // the rest of the time instead of spinning on it.
            ThreadSleepCurrent(static_cast<unsigned>(left));
            return false;
        }
    }
}

void apply(const input_event &ev) {
    if (ev.type != EV_KEY || ev.code < kFirstKeyCode || ev.code > kLastKeyCode)
        return;
    const uint8_t bit = static_cast<uint8_t>(1u << (ev.code - kFirstKeyCode));
    MutexLock(&m_mutexHandle);
    if (ev.value != 0)
        m_keyState |= bit; // press or auto-repeat
    else
        m_keyState &= static_cast<uint8_t>(~bit);
    MutexUnlock(&m_mutexHandle);
}

int _KeypadThread(THREAD_T **handle, void *) {
    int fd = keypad_open_device(nullptr, 0);
    if (fd < 0) {
        printf("ERROR: Opening keypad!\n");
        fflush(stdout);
        return 0;
    }
    input_event events[kEventsPerRead];
    while (ThreadIsRunning(handle)) {
        if (!wait_readable(fd))
            continue;
        ssize_t n = read(fd, events, sizeof events);
        if (n < static_cast<ssize_t>(sizeof(input_event)))
            continue; // nothing complete; errors are waited out
        for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(input_event)); ++i)
            apply(events[i]);
    }
    evdev_close(fd);
    return 0;
}

// The keys light up at the level stored in the EEPROM, on models that have
// a keypad backlight.
void apply_stored_backlight(void) {
    unsigned level = eeprom_platform_common_getKeypadBacklightLevelEx();
    PLATFORM_SYSINFO_T info{};
    GetPlatformSysInfoInternal(&info);
    if (!info.hasKeypadBacklight)
        return;
    if (level > PWM_DUTY_MAX)
        level = PWM_DUTY_MAX;
    if (static_cast<int>(level) != m_keypadBacklightLevel) {
        pwm_set_dutycycle(PWM_INDEX_KEYPAD_BACKLIGHT, level);
        m_keypadBacklightLevel = static_cast<int>(level);
    }
}

} // namespace

int keypad_init(void) {
    // One reader for the life of the process.
    if (m_isInitialised)
        return 1;
    m_keyState = 0;
    if (m_mutexHandle == nullptr && !MutexCreate(&m_mutexHandle))
        return 0;
    if (!ThreadCreate(&m_threadHandle, _KeypadThread, nullptr, kReaderLevel))
        return 0;
    // Nothing ever joins the reader; when it finds no keypad it ends at once
    // and must not be left waiting for a join.
    pthread_detach(m_threadHandle->thread);
    apply_stored_backlight();
    m_isInitialised = 1;
    return 1;
}

int keypad_read(void) {
    if (!m_isInitialised)
        return 0;
    MutexLock(&m_mutexHandle);
    int mask = m_keyState;
    MutexUnlock(&m_mutexHandle);
    return mask;
}
