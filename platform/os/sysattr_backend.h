#pragma once
// The two sides of the sysfs attribute seam; sysattr.cpp picks one per call
// from the selected backend, so a test that changes the root gets the right one.

#include "os/sysattr.h"

struct SYSATTR_OPS_T {
    SYSATTR_RESULT_T (*write)(const char *path, const char *value, size_t len);
    SYSATTR_RESULT_T (*read)(const char *path, char *dst, size_t size);
    int (*is_dir)(const char *path);
};

extern const SYSATTR_OPS_T sysattr_linux_ops;
extern const SYSATTR_OPS_T sysattr_sim_ops;
