#pragma once
// The process framework's moving parts: the exit request, the shutdown
// table, the signal thread that turns SIGALRM, SIGUSR1, SIGUSR2 and SIGTERM
// into timer ticks, events and the exit request, the 40 fps frame pacing,
// the red/white screen of a software base too old to run on, and the
// orderly shutdown. platform_runtime strings them together into the life of
// the process.

#include <cstdint>

// A function run at shutdown.
typedef void (*PLATFORM_SHUTDOWN_FUNC_T)(void);

constexpr int PLATFORM_SHUTDOWN_SLOTS = 20;

// Frame cap and the frame period derived from it (25 000 us).
constexpr uint64_t PLATFORM_MAX_FPS = 40;
constexpr uint64_t PLATFORM_FRAME_PERIOD_US = 1000000u / PLATFORM_MAX_FPS;

// Each colour of the too-old screen stays this long.
constexpr uint64_t PLATFORM_TOO_OLD_BLINK_US = 500000;
constexpr uint16_t PLATFORM_TOO_OLD_RED = 0xF800;
constexpr uint16_t PLATFORM_TOO_OLD_WHITE = 0xFFFF;

// The software base runs the application only above these versions.
constexpr int PLATFORM_MIN_OS_VERSION = 100;
constexpr int PLATFORM_MIN_ROOTFS_VERSION = 99;

// Period of SIGALRM, the timer service's tick.
constexpr long PLATFORM_TICK_US = 10000;

// Stores the exit code and sets the exit request.
void SetPlatformExitCode(int code);
// 1 once the exit has been requested, else 0.
int IsPlatformExitSignaled(void);
int GetPlatformExitCode(void);

// Stores fn in the first empty slot of 20: 1, or 0 when all are taken (or
// fn is null).
int PlatformShutdownRegisterCallback(PLATFORM_SHUTDOWN_FUNC_T fn);
// Runs every stored function in slot order, so in order of registration.
void DoPlatformShutdownCallbacks(void);

// Lets the signal thread deliver timer ticks and events (1) or not (0).
void PlatformSetVexorInitialised(int initialised);

// Blocks SIGALRM, SIGTERM, SIGUSR1 and SIGUSR2 in the calling thread (every
// thread created later inherits the mask), starts the 10 ms interval timer
// of the program's clock and the signal thread that takes its ticks. 1, or
// 0 when the thread could not be started.
int PlatformSignalThreadStart(void);

// Waits for the signal thread to end (it ends after the exit request).
void PlatformSignalThreadJoin(void);

// What the signal thread does with one signal: SIGALRM ticks the timer
// service and SIGUSR1/SIGUSR2 raise events 0/1, both only once the
// application is initialised; SIGTERM requests the exit with code 0.
void PlatformSignalDispatch(int signo);

// 1 when the kernel and root file system are new enough to run on.
int PlatformSoftwareBaseOk(int osVersion, int rootFsVersion);

// One step of the frame pacing: sleeps until one frame period after
// *frameStartUs (not at all when that has passed: a slow frame is not made
// up for), then stores the new frame's start in *frameStartUs.
void PlatformFrameWait(uint64_t *frameStartUs);

// Fills the whole framebuffer screen with an RGB565 colour, showing page 0.
// Returns silently when the device cannot be opened or mapped.
void _lcdFill(uint16_t colour);

// Blinks the screen red and white, 500 ms each, red first, until the exit
// is requested.
void PlatformTooOldLoop(void);

// The orderly end: prints "Shutdown...", runs the shutdown table, releases
// the LCD, buzzer, CAN ports and watchdog. Returns the exit code.
int PlatformShutdown(void);
