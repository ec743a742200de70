/*
 * Maps each operation to one system call on the watchdog descriptor and reduces ioctl results to 0
 * or -1, leaving errno as the call set it.
 */
#include "os/watchdog_dev_backend.h"

#include <fcntl.h>
#include <linux/watchdog.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int linux_open(const char *path) {
    return open(path, O_RDWR | O_CLOEXEC);
}
int linux_close(int fd) {
    return close(fd);
}
long linux_write(int fd, const void *buf, size_t len) {
    return write(fd, buf, len);
}
int linux_get_bootstatus(int fd, int *status) {
    return ioctl(fd, WDIOC_GETBOOTSTATUS, status) < 0 ? -1 : 0;
}
int linux_set_timeout(int fd, int *seconds) {
    return ioctl(fd, WDIOC_SETTIMEOUT, seconds) < 0 ? -1 : 0;
}
int linux_set_options(int fd, int options) {
    // The kernel reads the option bits through a pointer, hence the address of the local copy.
    return ioctl(fd, WDIOC_SETOPTIONS, &options) < 0 ? -1 : 0;
}
int linux_keepalive(int fd) {
    // The keepalive request carries no data; the dummy only supplies a valid pointer.
    int dummy = 0;
    return ioctl(fd, WDIOC_KEEPALIVE, &dummy) < 0 ? -1 : 0;
}

} // namespace

const WATCHDOG_DEV_OPS_T watchdog_dev_linux_ops = {linux_open,           linux_close,       linux_write,
                                                   linux_get_bootstatus, linux_set_timeout, linux_set_options,
                                                   linux_keepalive};
