#pragma once
// The life of the process in its steps: start-up up to the application's
// initialisation, the application's start, one frame of the main loop, and
// the end. InitialiseTalonFramework strings them together; a program that
// runs the application frame by frame (the test harness) calls the same
// steps itself.

#include <cstdint>

#include "platform_control.h"

// What PlatformStartUp found.
enum {
    PLATFORM_START_FAILED = -1, // the simulator root could not be entered
    PLATFORM_START_TOO_OLD = 0, // the software base is too old: no application
    PLATFORM_START_READY = 1,   // the application is initialised
};

// Priority, crash reporter, signal thread, platform report, threads; then,
// on a software base new enough, the EEPROM and VexorMainInit, the
// operating-time counter, and timer ticks and events switched on.
int PlatformStartUp(void);

// The application's start (VexorMain), once, after PlatformStartUp
// returned PLATFORM_START_READY.
void PlatformStartApplication(void);

// One frame: waits for its start one frame period after *frameStartUs
// (updated), then VexorMainLoop and the operating-time counter.
void PlatformRunFrame(uint64_t *frameStartUs);

// Start-up, main loop and shutdown. Returns the process exit status (0
// after SIGTERM).
int InitialiseTalonFramework(void);

// The application's entry points, provided by the application: its
// initialisation (once), its start (once) and its work of one frame.
void VexorMainInit(void);
void VexorMain(void);
void VexorMainLoop(void);
