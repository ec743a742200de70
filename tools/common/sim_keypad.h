#pragma once
// Pressing the simulated display's front-panel keys: native input_event
// records written into the keypad's FIFO, as vexor-key and vexor-sim do.
// The simulator root must be selected (os_set_sim_root) first.

#include <string>

// Keys 1 to SIM_KEYPAD_KEYS, left to right as on the panel.
constexpr unsigned SIM_KEYPAD_KEYS = 5;
// How long a tap holds its key: long enough for the display to sample it
// in at least one frame.
constexpr unsigned SIM_KEYPAD_TAP_MS = 100;

// Opens the keypad device (the first input device named gpio-keys) for
// writing without blocking. Descriptor, or -1 with the reason in why (the
// display not reading keys is one).
int sim_keypad_open(std::string *why);

// Key number 1..SIM_KEYPAD_KEYS goes down (down true) or up, with its report
// in the same write so the reader gets both together. 0, or -1 with errno
// set (EINVAL for a key out of range).
int sim_keypad_send(int fd, unsigned key, bool down);

// Opens the device, sends one edge and closes it again. 0, or -1 with the
// reason in why.
int sim_keypad_edge(unsigned key, bool down, std::string *why);
