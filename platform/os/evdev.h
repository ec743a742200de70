#pragma once
// Input event devices under /dev/input, as the keypad driver reads them.
//
// On the device these are the kernel's evdev nodes. In the simulator each
// ROOT/dev/input/eventN is a FIFO carrying native struct input_event records
// and its device name is the file ROOT/sys/class/input/eventN/device/name,
// where Linux shows it too. Reading, waiting (poll) and the directory listing
// work on the returned descriptor and the mapped paths in both worlds.

#include <cstddef>

// Folder of the event devices, a platform path.
constexpr const char *EVDEV_INPUT_DIR = "/dev/input";
// Name of the simulated keypad created in a root that has no input device.
constexpr const char *EVDEV_SIM_KEYPAD_NAME = "gpio-keys";

// Makes sure the input devices exist. Nothing on the device; in the
// simulator, when ROOT/dev/input holds no event entry, creates event0 as the
// front keypad. 0, or -1 with errno set.
int evdev_prepare(void);

// Opens an event device (platform path such as "/dev/input/event0")
// read-only and non-blocking. In the simulator a FIFO that nobody writes to
// stays quiet instead of reporting end-of-file. Descriptor, or -1 with errno.
int evdev_open(const char *path);

// EVIOCGNAME: copies the device name, zero-terminated, into name (len bytes).
// Length of the name, or -1 with errno set.
int evdev_get_name(int fd, char *name, size_t len);

// Closes a descriptor from evdev_open. 0 or -1.
int evdev_close(int fd);
