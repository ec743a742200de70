#pragma once
// The two CAN ports over SocketCAN (can0, can1).
//
// Every operation returns -1 for a port other than 0 or 1. Receiving never
// blocks; receive callbacks run inside can_receive_message, on the caller's
// thread. The driver takes no locks: ports and callbacks are set up before
// the poll thread starts and closed after it is joined.

#include <cstdint>

// Port number: 0 = can0, 1 = can1.
typedef uint32_t CAN_PORTS_T;

// One frame as the application sees it.
typedef struct {
    uint32_t id;        // 11-bit or 29-bit identifier
    uint8_t extended;   // 1 = 29-bit identifier
    uint8_t remote;     // 1 = remote-request frame
    uint8_t length;     // data bytes, 0 to 8
    uint8_t data[8];    // only the first length bytes are meaningful
    uint64_t timestamp; // uptime in microseconds when sent or read
} CAN_MSG_T;

// Interface counters, in this order.
typedef struct {
    uint64_t rx_bytes;
    uint64_t rx_packets;
    uint64_t rx_errors;
    uint64_t tx_bytes;
    uint64_t tx_packets;
    uint64_t tx_errors;
    uint64_t collisions;
    uint64_t tx_error_counter;
    uint64_t rx_error_counter;
    uint64_t bus_errors;
    uint64_t error_warning;
    uint64_t error_passive;
    uint64_t bus_off;
    uint64_t arbitration_lost;
    uint64_t restarts;
} CAN_STATISTICS_T;

// Called for every frame received or sent on a port; the result is ignored.
typedef void (*CAN_CALLBACK_T)(CAN_PORTS_T port, CAN_MSG_T *msg);

// Bus states as can_status_get reports them.
enum {
    CAN_STATE_ERROR_ACTIVE = 0,
    CAN_STATE_ERROR_WARNING = 1,
    CAN_STATE_ERROR_PASSIVE = 2,
    CAN_STATE_BUS_OFF = 3,
    CAN_STATE_STOPPED = 4,
    CAN_STATE_SLEEPING = 5,
};

// Configures the interface (stored bit rate, restart delay) and opens its
// raw socket. 0 on success or when already open, -1 on failure (printed).
int can_open(CAN_PORTS_T port);

// Closes the socket and stops the interface; a closed port is left alone. 0.
int can_close(CAN_PORTS_T port);

// Closed port: stores the rate for the next open and returns -1. Open port:
// closes, stops, stores the rate and reopens; the result of the reopening.
int can_bitrate_set(CAN_PORTS_T port, uint32_t bitrate);

// Register a callback for frames received (or sent) on a port. Ignored for
// an invalid port or a null callback; dropped when all 4 entries are taken.
void can_set_receive_callback(CAN_PORTS_T port, CAN_CALLBACK_T callback);
void can_set_transmit_callback(CAN_PORTS_T port, CAN_CALLBACK_T callback);

// Stamps msg with the uptime and sends it; runs the transmit callbacks on
// success. 0 sent, -1 not sent (null msg, closed port, failed write).
int can_transmit_message(CAN_PORTS_T port, CAN_MSG_T *msg);

// Reads one waiting frame into msg, skipping error frames, and runs the
// receive callbacks. 0 when a frame was read, -1 when none is waiting (or
// null msg, closed port).
int can_receive_message(CAN_PORTS_T port, CAN_MSG_T *msg);

// Waits until a frame may be waiting on an open port or wake_fd (when not
// -1) is readable, at most timeout_us (negative: no limit). 1 when
// something is ready, 0 when the time ran out, -1 on failure.
int can_wait_receive(int wake_fd, int64_t timeout_us);

// The interface's bus state (CAN_STATE_*); 4 for an invalid or closed port
// or a failed query.
int can_status_get(CAN_PORTS_T port);

// Fills the 15 counters from sysfs and libsocketcan; counters that cannot
// be read stay 0. 0, or -1 for a null record.
int can_statistics_get(CAN_PORTS_T port, CAN_STATISTICS_T *stats);
