#pragma once
// The two sides of the watchdog seam; watchdog_dev.cpp picks one per call
// from the selected backend.

#include <cstddef>

struct WATCHDOG_DEV_OPS_T {
    int (*open)(const char *path);
    int (*close)(int fd);
    long (*write)(int fd, const void *buf, size_t len);
    int (*get_bootstatus)(int fd, int *status);
    int (*set_timeout)(int fd, int *seconds);
    int (*set_options)(int fd, int options);
    int (*keepalive)(int fd);
};

extern const WATCHDOG_DEV_OPS_T watchdog_dev_linux_ops;
extern const WATCHDOG_DEV_OPS_T watchdog_dev_sim_ops;
