#pragma once
// The framebuffer device, as the LCD driver and the start-up screen use it.
//
// On the device these are the ioctls of /dev/fb0. In the simulator the
// device is the file ROOT/dev/fb0 (three pages of RGB565 pixels, mapped like
// the real one) with the screen information and the pan offset in the side
// record ROOT/dev/fb0.info; the vertical-blank wait paces to a 60 Hz panel
// on the program's clock. The pages are mapped with mmap on the returned
// descriptor in both worlds.

#include <cstddef>
#include <linux/fb.h>

// Refresh rate of the simulated panel.
constexpr unsigned FBDEV_SIM_REFRESH_HZ = 60;

// Opens the framebuffer device at its platform path ("/dev/fb0") read-write.
// In the simulator a missing device is created for the model's panel
// (320 x 240 on this product; three pages, black, page 0 shown). Returns the descriptor, or -1 with errno set.
int fbdev_open(const char *path);

// Closes a descriptor from fbdev_open. 0 or -1.
int fbdev_close(int fd);

// FBIOGET_VSCREENINFO and FBIOGET_FSCREENINFO. 0, or -1 with errno set.
int fbdev_get_vscreeninfo(int fd, fb_var_screeninfo *info);
int fbdev_get_fscreeninfo(int fd, fb_fix_screeninfo *info);

// FBIOPAN_DISPLAY: shows the page at info->yoffset. 0, or -1 with errno set
// (EINVAL when the offset would show rows beyond the virtual screen).
int fbdev_pan_display(int fd, const fb_var_screeninfo *info);

// FBIO_WAITFORVSYNC: blocks until the next vertical blank. 0 or -1.
int fbdev_wait_for_vsync(int fd);
