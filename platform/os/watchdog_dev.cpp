/*
 * Forwards each call unchanged to the simulator's or the kernel's function table, chosen anew each
 * time by os_is_simulated(). A descriptor means something only to the backend that opened it, so
 * the choice must stay the same from open to close.
 */
#include "os/watchdog_dev.h"

#include "os/os_paths.h"
#include "os/watchdog_dev_backend.h"

namespace {
const WATCHDOG_DEV_OPS_T &ops() {
    return os_is_simulated() ? watchdog_dev_sim_ops : watchdog_dev_linux_ops;
}
} // namespace

int watchdog_dev_open(const char *path) {
    return ops().open(path);
}
int watchdog_dev_close(int fd) {
    return ops().close(fd);
}
long watchdog_dev_write(int fd, const void *buf, size_t len) {
    return ops().write(fd, buf, len);
}
int watchdog_dev_get_bootstatus(int fd, int *status) {
    return ops().get_bootstatus(fd, status);
}
int watchdog_dev_set_timeout(int fd, int *seconds) {
    return ops().set_timeout(fd, seconds);
}
int watchdog_dev_set_options(int fd, int options) {
    return ops().set_options(fd, options);
}
int watchdog_dev_keepalive(int fd) {
    return ops().keepalive(fd);
}
