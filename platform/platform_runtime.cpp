/*
 * Carries the process from start-up to its exit status. Start-up prepares the process, prints the
 * platform report and initialises the application; frames then run until the exit is requested.
 * The start-up result picks the path: a failure returns at once, a software base too old blinks
 * the screen, and only a ready one goes on to the frame loop. The last two paths share the same
 * ending.
 */
#include "platform_runtime.h"

#include "display_uptime.h"
#include "eeprom_platform_common.h"
#include "i2c_eeprom_drv.h"
#include "multithread.h"
#include "platform_sysinfo.h"
#include "stacktrace.h"
#include "timer_drv.h"
#include "os/os_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kProcessNice = -1;

// In the simulator the program lives in ROOT/work, beside the copy of
// itself that a display update replaces.
int enter_simulator() {
    if (!os_select_backend())
        return 0;
    if (os_sim_prepare() != 0)
        return -1;
    std::string work = os_path("/work");
    if (chdir(work.c_str()) != 0) {
        fprintf(stderr, "ERROR: cannot enter %s: %s\n", work.c_str(), strerror(errno));
        return -1;
    }
    return 0;
}

} // namespace

int PlatformStartUp(void) {
    if (enter_simulator() != 0)
        return PLATFORM_START_FAILED;

    if (setpriority(PRIO_PROCESS, 0, kProcessNice) != 0)
        printf("ERROR: Failed to set process priority!\n");
    StackTraceInstall();
    // Started before ThreadInit and the application's initialisation, so that the threads they
    // create inherit the blocked signals.
    PlatformSignalThreadStart();

    PLATFORM_INFO_T info;
    GetPlatformInfo(&info);
    PLATFORM_SYSINFO_T sysinfo;
    GetPlatformSysInfoInternal(&sysinfo);
    printf("Hardware: %s\nBootloader Version: %u\nKernel Version: %u\nRootFS Version: %u\n",
           sysinfo.modelName, GetPlatformBootloaderVersion(), GetPlatformOSVersion(),
           GetPlatformRootFSVersion());
    uint32_t total = 0, free = 0;
    if (GetPlatformMemoryUsage(&total, &free))
        printf("OS Memory: Total %u KB, Free %u KB\n", total >> 10, free >> 10);

    ThreadInit();

    if (!PlatformSoftwareBaseOk(GetPlatformOSVersion(), GetPlatformRootFSVersion()))
        return PLATFORM_START_TOO_OLD;
    // The EEPROM driver takes shutdown slot 0, so it closes first.
    i2c_eeprom_init();
    eeprom_platform_common_init();
    VexorMainInit();
    platform_DisplayUptimeInit();
    // Comes last: from here on ticks and events are delivered, and they must not reach an
    // application that is still initialising.
    PlatformSetVexorInitialised(1);
    return PLATFORM_START_READY;
}

void PlatformStartApplication(void) {
    VexorMain();
}

void PlatformRunFrame(uint64_t *frameStartUs) {
    PlatformFrameWait(frameStartUs);
    VexorMainLoop();
    platform_DisplayUptimeProcess();
}

int InitialiseTalonFramework(void) {
    int start = PlatformStartUp();
    if (start == PLATFORM_START_FAILED)
        return 1;
    if (start == PLATFORM_START_READY) {
        PlatformStartApplication();
        // Taken after VexorMain, so its running time is not charged to the first frame, which
        // begins 25 ms from here.
        uint64_t frameStart = get_uptime_microseconds();
        while (!IsPlatformExitSignaled())
            PlatformRunFrame(&frameStart);
    } else {
        PlatformTooOldLoop();
    }
    // Joined before the shutdown table runs, so no tick or event arrives while drivers are
    // closing. Both branches end only on the exit request, which is also what ends the thread.
    PlatformSignalThreadJoin();
    return PlatformShutdown();
}
