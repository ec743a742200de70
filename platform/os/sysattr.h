#pragma once
// Sysfs attribute files (PWM, GPIO, CAN statistics) as the drivers use them.
//
// On the device the attributes are opened, read and written with libsysfs.
// In the simulator they are plain files under the root; a write replaces the
// whole file, and a write of N to a PWM chip's "export" file creates the
// channel directory pwmN with its period, duty_cycle and enable files, the
// way the kernel does. The PWM chip /sys/class/pwm/pwmchip0 is created with
// its export and unexport files when it is missing. Paths are platform paths
// ("/sys/class/pwm/pwmchip0/export"); the seam places them under the root.

#include <cstddef>

enum SYSATTR_RESULT_T {
    SYSATTR_OK = 0,
    SYSATTR_ERR_OPEN = -1, // the attribute does not exist or cannot be opened
    SYSATTR_ERR_IO = -2,   // opened, but the read or write failed
};

// Writes len bytes of value to the attribute.
SYSATTR_RESULT_T sysattr_write(const char *path, const char *value, size_t len);

// Reads the attribute's value: up to size - 1 bytes into dst, always
// terminated (size must be at least 1).
SYSATTR_RESULT_T sysattr_read(const char *path, char *dst, size_t size);

// 1 when the path is an existing directory, else 0.
int sysattr_is_dir(const char *path);
