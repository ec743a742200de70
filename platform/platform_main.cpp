// The process's main(): compiled into the product executable only, since
// the library's start-up calls the application's entry points.

#include "platform_runtime.h"

#include <cstdio>
#include <unistd.h>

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
