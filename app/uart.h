#pragma once
// Text receiver of the RS-232/RS-422 port: every line received on serial
// port 3 (38400 bit/s, 8N1) is kept in a ring of the newest 255 lines.

#include <cstdint>

constexpr unsigned UART_LINE_LENGTH = 120;
constexpr unsigned UART_QUEUE_LINES = 255;

// Clears the line buffer and the ring and opens port 3 with the line
// assembler as its receive callback; pending input and output are discarded
// when the port opened. Without the port the receiver simply stays idle.
void UARTInit(void);

// The line assembler: carriage return or line feed ends a line (also an
// empty one) and queues it; white space at the start of a line is skipped;
// a line that reaches 120 characters without an end is dropped up to its
// end, so the next line is received whole.
void UARTReceive(const uint8_t *data, int length);

// Number of lines in the ring, and a copy of line i (0 = oldest) into out,
// which must hold UART_LINE_LENGTH characters. 1, or 0 for a missing line.
unsigned UARTQueueCount(void);
int UARTQueueLine(unsigned i, char *out);
