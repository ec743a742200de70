#pragma once
// The two sides of the framebuffer seam; fbdev.cpp picks one per call from
// the selected backend, so a test that changes the root gets the right one.

#include <linux/fb.h>

struct FBDEV_OPS_T {
    int (*open)(const char *path);
    int (*close)(int fd);
    int (*get_vscreeninfo)(int fd, fb_var_screeninfo *info);
    int (*get_fscreeninfo)(int fd, fb_fix_screeninfo *info);
    int (*pan_display)(int fd, const fb_var_screeninfo *info);
    int (*wait_for_vsync)(int fd);
};

extern const FBDEV_OPS_T fbdev_linux_ops;
extern const FBDEV_OPS_T fbdev_sim_ops;
