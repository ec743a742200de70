#pragma once
// Serial ports in raw mode.
//
// Ports are numbered by index into UART_PORT_NAMES. A port is read either by
// a receive thread that hands every chunk to a callback, or, without one, by
// uart_read_buffer_wait. All results are 1 for success and 0 for failure;
// nothing is printed. In the simulator the device paths lie under the root,
// where a simulated peer links its pseudo-terminal (os_path).

#include <cstdint>
#include <termios.h>

// Called on the port's receive thread with each chunk of received bytes.
typedef void (*UART_RX_CALLBACK_T)(const uint8_t *data, int length);

constexpr unsigned UART_PORT_COUNT = 6;
extern const char *const UART_PORT_NAMES[UART_PORT_COUNT];
// 1 where the port may be opened.
extern const int supported_modes[UART_PORT_COUNT];

// Opens port at the speed of BAUD_LOOKUP[speed] (1200 bit/s for an unknown
// index) with 8 or 7 data bits, two stop bits when two_stop == 1, parity
// none (0), odd (1) or even (any other value). An open port is closed first.
// With a callback the receive thread is started. 1, or 0 for a port above 5,
// an unusable port, a device that cannot be opened or configured (errno then
// tells why) or a thread that cannot be started.
int uart_open(unsigned port, unsigned speed, int eight_bits, int two_stop, int parity,
              UART_RX_CALLBACK_T callback);

// The terminal settings uart_open applies for these arguments: receiver
// on, raw, reads return at once with what is there.
void uart_termios_for(unsigned speed, int eight_bits, int two_stop, int parity, termios *out);

// Stops the receive thread and closes the device. 1 (also when it was not
// open), 0 for a port above 5.
int uart_close(unsigned port);

// Discards pending input and/or unsent output. 1 when the port is open.
int uart_flush(unsigned port, int input, int output);

// For a port without receive thread: waits up to ms for data and reads up to
// size bytes. 1 with *received > 0 when something came, 0 with *received = 0
// when the time ran out. 0 at once for a closed port, a port with a receive
// thread, a null count or a null buffer with non-zero size.
int uart_read_buffer_wait(unsigned port, char *buffer, int size, unsigned ms, int *received);

// 1 when all length bytes went out in one write.
int uart_write_buffer(unsigned port, const void *data, int length);

// The IO board's port (2) and the RS-232/RS-422 port (3).
unsigned uart_get_io_board_port(void);
unsigned uart_get_rs232_rs422_port(void);
