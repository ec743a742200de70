#pragma once
// The two sides of the input device seam; evdev.cpp picks one per call.

#include <cstddef>

struct EVDEV_OPS_T {
    int (*prepare)(void);
    int (*open)(const char *path);
    int (*get_name)(int fd, char *name, size_t len);
    int (*close)(int fd);
};

extern const EVDEV_OPS_T evdev_linux_ops;
extern const EVDEV_OPS_T evdev_sim_ops;
