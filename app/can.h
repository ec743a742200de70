#pragma once
// The application's layer over the CAN driver: opens both ports, drains
// them on the poll thread, and is the one way the application sends.

#include <cstdint>

#include "can_drv.h"

// Registers the decoder as receive callback on both ports and opens them at
// 250 000 bit/s. Failures are the driver's; a port that fails stays closed.
void CANInit(void);

// Nothing to undo: the ports are closed by the platform at shutdown.
void CANDeInit(void);

// Drains port 0, then port 1; every frame is decoded by the receive
// callback, and J1939 engine hours (group 0xFEE5) go to the data dictionary.
void CANProcessRx(void);

// Starts the poll thread (poll_can, named "can-poll") on the first call;
// later calls do nothing. 1 when the thread runs, 0 when it could not be
// started. The thread drains both ports and then waits for the next frame.
int CANPollThreadStart(void);

// Sets the stop flag, wakes and joins the poll thread, if it exists.
void CANPollThreadStop(void);

// Sends one data frame. extended non-zero = 29-bit identifier. Returns 1
// sent, 0 not sent (length above 8, closed port, failed write).
int CANSend(CAN_PORTS_T port, uint32_t id, int extended, const uint8_t *data, uint32_t length);
