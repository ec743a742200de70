#pragma once
// The crash reporter: on the first fatal signal of the process (SIGFPE,
// SIGILL, SIGSEGV, SIGBUS, SIGABRT, SIGSYS) it prints the signal and a
// symbolised stack trace of the failing thread on standard error, then lets
// the signal end the process as it would have without the reporter.

// Installs the handler for the fatal signals. Called at start-up and at the
// start of every thread of the thread layer.
void StackTraceInstall(void);
