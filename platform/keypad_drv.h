#pragma once
// The front-panel keys: the gpio-keys input device followed by a reader
// thread into a mask of the keys held.
//
// Bit n of the mask is the key with Linux key code n + 2 (KEY_1 .. KEY_8);
// the five keys of this panel are KEY_1 .. KEY_5, bits 0..4. Only levels are
// reported: debouncing is the kernel's, holding and timing the button bar's.

#include <cstddef>

// Opens the first event device under /dev/input whose name begins with
// "gpio-keys" (a longer name qualifies too) and, when path_out is given,
// stores its platform path there. Descriptor, or -1 when there is none.
// Used by the reader thread and by the simulator's key tool.
int keypad_open_device(char *path_out, size_t len);

// Starts the driver: the mask lock and the reader thread (priority level 5),
// which finds the device itself. 1 on success; 0 when the lock or the thread
// cannot be created, and the mask then reads 0 for ever.
int keypad_init(void);

// The mask of keys held (0..255), under the driver's lock; 0 while the
// driver is not initialised.
int keypad_read(void);
