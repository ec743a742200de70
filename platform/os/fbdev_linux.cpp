/*
 * Carries out the framebuffer operations on the real device through open, close and ioctl. The
 * ioctl wrappers fold the result to 0 or -1 and leave errno as the call set it.
 */
#include "os/fbdev_backend.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int linux_open(const char *path) {
    // A shared writable mapping of the pages needs a descriptor opened for both reading and
    // writing.
    return open(path, O_RDWR);
}
int linux_close(int fd) {
    return close(fd);
}
int linux_get_vscreeninfo(int fd, fb_var_screeninfo *info) {
    return ioctl(fd, FBIOGET_VSCREENINFO, info) < 0 ? -1 : 0;
}
int linux_get_fscreeninfo(int fd, fb_fix_screeninfo *info) {
    return ioctl(fd, FBIOGET_FSCREENINFO, info) < 0 ? -1 : 0;
}
int linux_pan_display(int fd, const fb_var_screeninfo *info) {
    return ioctl(fd, FBIOPAN_DISPLAY, info) < 0 ? -1 : 0;
}
int linux_wait_for_vsync(int fd) {
    // The argument selects the display head; this board has one.
    __u32 head = 0;
    return ioctl(fd, FBIO_WAITFORVSYNC, &head) < 0 ? -1 : 0;
}

} // namespace

const FBDEV_OPS_T fbdev_linux_ops = {
    linux_open,        linux_close,         linux_get_vscreeninfo, linux_get_fscreeninfo,
    linux_pan_display, linux_wait_for_vsync};
