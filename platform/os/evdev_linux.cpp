#include "os/evdev_backend.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int linux_prepare(void) {
    return 0;
}
int linux_open(const char *path) {
    return open(path, O_RDONLY | O_NONBLOCK);
}

int linux_get_name(int fd, char *name, size_t len) {
    if (name == nullptr || len == 0) {
        errno = EINVAL;
        return -1;
    }
    int n = ioctl(fd, EVIOCGNAME(len), name);
    if (n < 0)
        return -1;
    // The kernel does not promise a terminator when the name fills the buffer.
    name[len - 1] = '\0';
    return n;
}

int linux_close(int fd) {
    return close(fd);
}

} // namespace

const EVDEV_OPS_T evdev_linux_ops = {linux_prepare, linux_open, linux_get_name, linux_close};
