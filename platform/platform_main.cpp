#include "platform_main.h"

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

void run_main_loop() {
    uint64_t frameStart = get_uptime_microseconds();
    while (!IsPlatformExitSignaled()) {
        PlatformFrameWait(&frameStart);
        VexorMainLoop();
        platform_DisplayUptimeProcess();
    }
}

} // namespace

int InitialiseTalonFramework(void) {
    if (enter_simulator() != 0)
        return 1;

    if (setpriority(PRIO_PROCESS, 0, kProcessNice) != 0)
        printf("ERROR: Failed to set process priority!\n");
    StackTraceInstall();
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

    if (PlatformSoftwareBaseOk(GetPlatformOSVersion(), GetPlatformRootFSVersion())) {
        // The EEPROM driver takes shutdown slot 0, so it closes first.
        i2c_eeprom_init();
        eeprom_platform_common_init();
        VexorMainInit();
        platform_DisplayUptimeInit();
        PlatformSetVexorInitialised(1);
        VexorMain();
        run_main_loop();
    } else {
        PlatformTooOldLoop();
    }

    PlatformSignalThreadJoin();
    return PlatformShutdown();
}

int main() {
    // Lines reach a log or a pipe as they are printed.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    int status = InitialiseTalonFramework();
    // Worker threads (keypad reader, CAN poll, serial receiver) run until
    // the process ends: end it here, without the static destructors that
    // would tear their state down under them.
    fflush(nullptr);
    _exit(status);
}
