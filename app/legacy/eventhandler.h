#pragma once
// Commands from other processes on the device: the sender writes a command
// file into "/app/event" and sends SIGUSR1; the command runs on the main
// loop, which leaves "OK" or "KO" (two characters, no line end) in the reply
// file and then removes the command file. A sender waits for the command
// file to disappear and then reads the reply.
//
// The one command is CANVIEWER_LOGROTATE: the CAN log "canlog.log" in
// "/app/data/log" becomes "canlog.ctb", replacing an older one.

constexpr const char *EVENT_COMMAND_FILENAME = "command";
constexpr const char *EVENT_REPLY_FILENAME = "reply";
// Only this much of a command file is looked at.
constexpr unsigned EVENT_COMMAND_MAX = 1023;

// Installs the event callback (SIGUSR1 is event 0, SIGUSR2 event 1).
void EventHandlerInit(void);

// Runs the pending event, once however many signals came since the last
// call. Called once per main-loop iteration.
void EventHandlerProcess(void);
