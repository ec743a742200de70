/*
 * Forwards each framebuffer call to the simulated or the Linux table. The choice is made anew on
 * each call, so a descriptor must be used and closed under the backend that opened it.
 */
#include "os/fbdev.h"

#include "os/fbdev_backend.h"
#include "os/os_paths.h"

namespace {
const FBDEV_OPS_T &ops() {
    return os_is_simulated() ? fbdev_sim_ops : fbdev_linux_ops;
}
} // namespace

int fbdev_open(const char *path) {
    return ops().open(path);
}
int fbdev_close(int fd) {
    return ops().close(fd);
}
int fbdev_get_vscreeninfo(int fd, fb_var_screeninfo *info) {
    return ops().get_vscreeninfo(fd, info);
}
int fbdev_get_fscreeninfo(int fd, fb_fix_screeninfo *info) {
    return ops().get_fscreeninfo(fd, info);
}
int fbdev_pan_display(int fd, const fb_var_screeninfo *info) {
    return ops().pan_display(fd, info);
}
int fbdev_wait_for_vsync(int fd) {
    return ops().wait_for_vsync(fd);
}
