#pragma once
// Reading and writing sysfs attributes (PWM, GPIO, CAN statistics), with
// the drivers' error messages on standard output.

// Writes the whole string to the attribute. 1 on success, 0 on failure
// ("Error opening attribute %s!" or "Error writing attribute %s with
// value %s!").
int write_attribute(const char *path, const char *value);

// Reads the attribute's value into dst, a buffer of len bytes: dst is
// emptied first, then receives at most len - 1 characters of the value and
// its terminator. 1 on success, 0 on failure ("Error opening attribute %s!"
// or "Error reading attribute %s!"; also for a null dst or len below 1).
int read_attribute(const char *path, char *dst, int len);
