#pragma once
// Standard output for lines that must never hold up their writer.
//
// The decoder prints diagnostic lines for every set bit of a bitmap frame;
// on a busy bus that is megabytes a second, more than a serial console or a
// terminal shows. Written the usual way, a full console would stop the CAN
// poll thread (and with it every frame of the bus) until it caught up. Here
// what the output cannot take at once is dropped and counted, and a line
// saying how many lines were lost goes out once it takes output again.
// These lines fill at most half of a pipe (2 KiB of a terminal's queue),
// so the program's other output, written the usual way, never waits for
// the console they flood.

#include <cstddef>
#include <cstdint>

// Writes whole lines of text to standard output without waiting.
void os_console_write_nowait(const char *text, size_t size);

// Lines dropped so far because the output was full.
uint64_t os_console_dropped_lines();
