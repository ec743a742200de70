/*
 * Forwards each input device call to the simulator's or the device's table, chosen anew every
 * time, so a descriptor must be used in the world that opened it.
 */
#include "os/evdev.h"

#include "os/evdev_backend.h"
#include "os/os_paths.h"

namespace {
const EVDEV_OPS_T &ops() {
    return os_is_simulated() ? evdev_sim_ops : evdev_linux_ops;
}
} // namespace

int evdev_prepare(void) {
    return ops().prepare();
}
int evdev_open(const char *path) {
    return ops().open(path);
}
int evdev_get_name(int fd, char *name, size_t len) {
    return ops().get_name(fd, name, len);
}
int evdev_close(int fd) {
    return ops().close(fd);
}
