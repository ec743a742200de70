#pragma once
// The process: main() hands the whole life of the program to
// InitialiseTalonFramework, which starts the platform, runs the
// application's entry points and the frame loop, and shuts down on SIGTERM.

#include "platform_control.h"

// Start-up, main loop and shutdown. Returns the process exit status (0
// after SIGTERM).
int InitialiseTalonFramework(void);

// The application's entry points, provided by the application: its
// initialisation (once), its start (once) and its work of one frame.
void VexorMainInit(void);
void VexorMain(void);
void VexorMainLoop(void);
