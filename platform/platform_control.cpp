#include "platform_control.h"

#include "buzzer_drv.h"
#include "can_drv.h"
#include "event_drv.h"
#include "lcd_drv.h"
#include "timer_drv.h"
#include "watchdog_drv.h"
#include "os/fbdev.h"
#include "os/os_clock.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const char *const kFramebufferPath = "/dev/fb0";
constexpr int kSignalThreadPriority = 99;

// Plain words in the original design, polled across threads: atomics here.
std::atomic<int> m_exitCode{0};
std::atomic<int> m_exitSignalled{0};
std::atomic<int> m_isVexorInitialised{0};

std::atomic<PLATFORM_SHUTDOWN_FUNC_T> m_platformShutdownFuncs[PLATFORM_SHUTDOWN_SLOTS];

pthread_t m_threadHandle;
bool m_threadStarted = false;

void signal_set(sigset_t *set) {
    sigemptyset(set);
    sigaddset(set, SIGALRM);
    sigaddset(set, SIGTERM);
    sigaddset(set, SIGUSR1);
    sigaddset(set, SIGUSR2);
}

// The interval timer's expiry: on the monotonic clock the signal thread
// takes it as SIGALRM; the virtual clock calls it directly.
void interval_tick(void) {
    PlatformSignalDispatch(SIGALRM);
}

void *_signalHandlerThread(void *) {
    sched_param param{};
    param.sched_priority = kSignalThreadPriority;
    // Without real-time rights the ticks still come, only less punctually.
    pthread_setschedparam(pthread_self(), SCHED_RR, &param);

    sigset_t set;
    signal_set(&set);
    while (!IsPlatformExitSignaled()) {
        int signo = 0;
        if (sigwait(&set, &signo) != 0)
            continue;
        PlatformSignalDispatch(signo);
    }
    // No more ticks: timers do not fire during shutdown.
    os_clock_interval_stop();
    return nullptr;
}

} // namespace

void SetPlatformExitCode(int code) {
    m_exitCode.store(code);
    m_exitSignalled.store(1);
}

int IsPlatformExitSignaled(void) {
    return m_exitSignalled.load();
}

int GetPlatformExitCode(void) {
    return m_exitCode.load();
}

int PlatformShutdownRegisterCallback(PLATFORM_SHUTDOWN_FUNC_T fn) {
    if (fn == nullptr)
        return 0;
    for (auto &slot : m_platformShutdownFuncs) {
        PLATFORM_SHUTDOWN_FUNC_T empty = nullptr;
        if (slot.compare_exchange_strong(empty, fn))
            return 1;
    }
    return 0;
}

void DoPlatformShutdownCallbacks(void) {
    for (auto &slot : m_platformShutdownFuncs) {
        PLATFORM_SHUTDOWN_FUNC_T fn = slot.load();
        if (fn != nullptr)
            fn();
    }
}

void PlatformSetVexorInitialised(int initialised) {
    m_isVexorInitialised.store(initialised ? 1 : 0);
}

int PlatformSignalThreadStart(void) {
    sigset_t set;
    signal_set(&set);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Started here rather than in the thread, so the ticks count from a
    // known moment; a SIGALRM waits, blocked, until the thread takes it.
    os_clock_interval_start(PLATFORM_TICK_US, interval_tick);
    if (pthread_create(&m_threadHandle, nullptr, _signalHandlerThread, nullptr) != 0) {
        os_clock_interval_stop();
        return 0;
    }
    m_threadStarted = true;
    return 1;
}

void PlatformSignalThreadJoin(void) {
    if (!m_threadStarted)
        return;
    pthread_join(m_threadHandle, nullptr);
    m_threadStarted = false;
}

void PlatformSignalDispatch(int signo) {
    switch (signo) {
    case SIGUSR1:
        if (m_isVexorInitialised.load())
            event_trigger(EVENT_ID_USR1);
        break;
    case SIGUSR2:
        if (m_isVexorInitialised.load())
            event_trigger(EVENT_ID_USR2);
        break;
    case SIGALRM:
        if (m_isVexorInitialised.load())
            timer_process();
        break;
    case SIGTERM:
        SetPlatformExitCode(0);
        break;
    default:
        break;
    }
}

int PlatformSoftwareBaseOk(int osVersion, int rootFsVersion) {
    return (osVersion > PLATFORM_MIN_OS_VERSION && rootFsVersion > PLATFORM_MIN_ROOTFS_VERSION) ? 1 : 0;
}

void PlatformFrameWait(uint64_t *frameStartUs) {
    uint64_t now = get_uptime_microseconds();
    uint64_t deadline = *frameStartUs + PLATFORM_FRAME_PERIOD_US;
    if (now < deadline)
        os_clock_sleep_us(deadline - now);
    // Measured after the sleep: the period runs from one frame's start of
    // work to the next.
    *frameStartUs = get_uptime_microseconds();
}

void _lcdFill(uint16_t colour) {
    int fd = fbdev_open(kFramebufferPath);
    if (fd < 0)
        return;
    fb_var_screeninfo info{};
    if (fbdev_get_vscreeninfo(fd, &info) != 0) {
        fbdev_close(fd);
        return;
    }
    size_t pixels = static_cast<size_t>(info.xres) * info.yres;
    size_t bytes = pixels * info.bits_per_pixel / 8;
    // Colours are 16-bit pixels: a screen of another depth is left alone
    // rather than written past its end.
    if (bytes == 0 || info.bits_per_pixel != 16) {
        fbdev_close(fd);
        return;
    }
    void *map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        fbdev_close(fd);
        return;
    }
    if (info.yoffset != 0) {
        info.yoffset = 0;
        fbdev_pan_display(fd, &info);
    }
    uint16_t *px = static_cast<uint16_t *>(map);
    for (size_t i = 0; i < pixels; ++i)
        px[i] = colour;
    munmap(map, bytes);
    fbdev_close(fd);
}

void PlatformTooOldLoop(void) {
    const uint16_t colours[] = {PLATFORM_TOO_OLD_RED, PLATFORM_TOO_OLD_WHITE};
    for (unsigned i = 0; !IsPlatformExitSignaled(); i ^= 1) {
        _lcdFill(colours[i]);
        os_clock_sleep_us(PLATFORM_TOO_OLD_BLINK_US);
    }
}

int PlatformShutdown(void) {
    printf("Shutdown...\n");
    fflush(stdout);
    DoPlatformShutdownCallbacks();
    lcd_deinit();
    buzzer_out(0);
    can_close(0);
    can_close(1);
    watchdog_deinit();
    return GetPlatformExitCode();
}
