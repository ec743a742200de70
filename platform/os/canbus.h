#pragma once
// The CAN seam: interface configuration and raw frame sockets.
//
// On the device these are libsocketcan and a SocketCAN raw socket. In the
// simulator each port is a virtual bus, ROOT/can/<ifname>/, holding one Unix
// datagram socket per node; a frame written by a node reaches every other
// node as the kernel's 16-byte classic frame. Each process is its own CAN
// controller: its interface state, bit rate and counters live in the
// process. An error frame carrying the bus-off class puts the receiving
// node bus-off (sends fail, frames are lost) until its restart delay has
// passed, as a controller on a real bus would be.
//
// Every operation returns 0 (or a non-negative value) on success and -1 with
// errno set on failure, like the calls it stands for.

#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <sys/types.h>

// Size of the kernel's classic frame on the socket.
constexpr size_t CANBUS_FRAME_SIZE = 16;

// Flags of the identifier word of a socket frame.
constexpr uint32_t CANBUS_EFF_FLAG = 0x80000000u; // 29-bit identifier
constexpr uint32_t CANBUS_RTR_FLAG = 0x40000000u; // remote request
constexpr uint32_t CANBUS_ERR_FLAG = 0x20000000u; // error frame
constexpr uint32_t CANBUS_EFF_MASK = 0x1FFFFFFFu;
constexpr uint32_t CANBUS_SFF_MASK = 0x000007FFu;
// Error class of an error frame: the controller went bus-off.
constexpr uint32_t CANBUS_ERR_BUSOFF = 0x00000040u;

// The kernel's classic frame, byte for byte.
struct CANBUS_FRAME_T {
    uint32_t can_id; // identifier and flags
    uint8_t len;     // data length, 0 to 8
    uint8_t pad;
    uint8_t res0;
    uint8_t len8_dlc; // with len 8: the length code 9 to 15 that was on the bus, else 0
    uint8_t data[8];
};
static_assert(sizeof(CANBUS_FRAME_T) == CANBUS_FRAME_SIZE, "classic frame is 16 bytes");

// Controller event counters (libsocketcan's device statistics).
struct CANBUS_DEVICE_STATS_T {
    uint32_t bus_error;
    uint32_t error_warning;
    uint32_t error_passive;
    uint32_t bus_off;
    uint32_t arbitration_lost;
    uint32_t restarts;
};

struct CANBUS_OPS_T {
    // Interface configuration, by interface name ("can0").
    int (*do_stop)(const char *ifname);
    int (*do_start)(const char *ifname);
    int (*set_bitrate)(const char *ifname, uint32_t bitrate);
    int (*set_restart_ms)(const char *ifname, uint32_t restart_ms);
    int (*get_state)(const char *ifname, int *state);
    int (*get_berr_counter)(const char *ifname, uint16_t *tx_errors, uint16_t *rx_errors);
    int (*get_device_stats)(const char *ifname, CANBUS_DEVICE_STATS_T *stats);

    // Raw frame socket.
    int (*socket_open)(void);                                      // fd
    int (*set_rcvbuf)(int fd, int bytes);                          //
    int (*set_txqueuelen)(int fd, const char *ifname, int frames); //
    int (*get_ifindex)(int fd, const char *ifname);                // index
    int (*bind)(int fd, const char *ifname, int ifindex);          //
    int (*set_err_filter)(int fd, uint32_t mask);                  //
    // Whether other sockets of this host hear what fd sends. In the
    // simulator every process is a host of its own, so nothing changes.
    int (*set_loopback)(int fd, int on); //
    int (*set_nonblock)(int fd);                                   //
    ssize_t (*write)(int fd, const void *frame, size_t size);      // bytes
    ssize_t (*read)(int fd, void *frame, size_t size);             // bytes
    int (*get_stamp)(int fd);                                      // 0 when stamped
    // Waits until one of the sockets (or another descriptor among fds) is
    // readable, at most timeout_us on the program's clock (negative: no
    // limit). poll()'s result.
    int (*wait)(struct pollfd *fds, nfds_t count, int64_t timeout_us);
    int (*close)(int fd);
};

// The operations of the selected world (device or simulator).
const CANBUS_OPS_T *canbus_ops();

// Each world's table, for the dispatcher.
extern const CANBUS_OPS_T canbus_linux_ops;
extern const CANBUS_OPS_T canbus_sim_ops;
