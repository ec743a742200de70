#pragma once
// Bus timing for the simulator's virtual CAN bus: when a root asks for it
// (the file ROOT/can/paced exists), each port carries one frame at a time
// for as long as the frame takes on the wire at the sender's bit rate, so
// traces and transfers run at a real bus's speed. Every process on the port
// shares the wire through a small file mapped into each (ROOT/can/<if>/.wire).
// Off, frames pass as fast as the host can carry them.

#include <cstdint>
#include <string>

#include "os/canbus.h"

// Length of a frame on the wire, in bits, as the kernel counts it for its
// queue accounting: 47 bits of overhead for a standard frame, 67 for an
// extended one (interframe space included, stuffing ignored), plus the data,
// rounded up to whole bytes. A remote request carries no data.
uint32_t canbus_frame_wire_bits(const CANBUS_FRAME_T &frame);

struct CANBUS_PACE_T;

// The wire of the port whose folder is bus_dir under root, or nullptr when
// the root does not ask for timing (or the wire cannot be mapped, with a
// message on standard error).
CANBUS_PACE_T *canbus_pace_open(const std::string &root, const std::string &bus_dir);
void canbus_pace_close(CANBUS_PACE_T *pace);

// Waits until the frame has been on the wire after every frame before it,
// on the program's clock (os_clock: the monotonic clock, or the virtual
// clock in tests; every process on a paced root must run on the same one).
// Does nothing for a null pace.
void canbus_pace_transmit(CANBUS_PACE_T *pace, const CANBUS_FRAME_T &frame, uint32_t bitrate);
