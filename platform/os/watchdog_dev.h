#pragma once
// The hardware watchdog device, as the watchdog driver uses it.
//
// On the device these are the ioctls of /dev/watchdog. In the simulator the
// device is ROOT/dev/watchdog; arming, the timeout and every feed are
// recorded in ROOT/dev/watchdog.state, and when the armed card is not fed
// within its timeout the stand-in ends the process like a board reset,
// with a line on standard error; the next start then reads a non-zero boot
// status. ROOT/dev/watchdog.conf may hold "timeout_ms N" (the card expires
// after N ms whatever timeout was asked for) and "drop_feeds 1" (feeds are
// lost, as with a hung feeding path), so a test can produce a reset.

#include <cstddef>

// Opens the device at its platform path read-write. The descriptor, or -1
// with errno set (EBUSY when it is open already).
int watchdog_dev_open(const char *path);

// Closes the device; a card not disarmed by the magic character first stays
// armed. 0 or -1.
int watchdog_dev_close(int fd);

// Writes to the device; a 'V' among the bytes is the magic close character
// that disarms the card. The count written, or -1.
long watchdog_dev_write(int fd, const void *buf, size_t len);

// WDIOC_GETBOOTSTATUS, WDIOC_SETTIMEOUT (seconds; the timeout granted is
// stored back), WDIOC_SETOPTIONS and WDIOC_KEEPALIVE. 0, or -1 with errno.
int watchdog_dev_get_bootstatus(int fd, int *status);
int watchdog_dev_set_timeout(int fd, int *seconds);
int watchdog_dev_set_options(int fd, int options);
int watchdog_dev_keepalive(int fd);
