/* Preloaded into the product on the rig: uname() reports the release in
 * RIG_BOARD_RELEASE, as the board's kernel names itself, and everything else
 * as the running kernel does. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

int uname(struct utsname *u) {
    if (syscall(SYS_uname, u) != 0)
        return -1;
    const char *release = getenv("RIG_BOARD_RELEASE");
    if (release != NULL && release[0] != '\0')
        snprintf(u->release, sizeof u->release, "%s", release);
    return 0;
}
