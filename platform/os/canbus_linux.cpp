// SocketCAN and libsocketcan on the device.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libsocketcan.h>
#include <linux/can.h>
#include <linux/can/raw.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "os/canbus.h"
#include "os/os_clock.h"

// Frame buffers go to and from the kernel untranslated, so a size mismatch has to stop the build.
static_assert(sizeof(struct can_frame) == CANBUS_FRAME_SIZE, "frame layout matches the kernel's");
// The identifier word is passed on unconverted too, so the flag bits must be the kernel's own.
static_assert(CAN_EFF_FLAG == CANBUS_EFF_FLAG && CAN_RTR_FLAG == CANBUS_RTR_FLAG &&
              CAN_ERR_FLAG == CANBUS_ERR_FLAG);

static int linux_do_stop(const char *ifname) {
    return can_do_stop(ifname);
}
static int linux_do_start(const char *ifname) {
    return can_do_start(ifname);
}
static int linux_set_bitrate(const char *ifname, uint32_t bitrate) {
    return can_set_bitrate(ifname, bitrate);
}
static int linux_set_restart_ms(const char *ifname, uint32_t ms) {
    return can_set_restart_ms(ifname, ms);
}
static int linux_get_state(const char *ifname, int *state) {
    return can_get_state(ifname, state);
}

// The outputs are written only on success; after -1 the caller's variables keep their old values.
static int linux_get_berr_counter(const char *ifname, uint16_t *tx, uint16_t *rx) {
    struct can_berr_counter bc = {};
    if (can_get_berr_counter(ifname, &bc) != 0)
        return -1;
    *tx = bc.txerr;
    *rx = bc.rxerr;
    return 0;
}

// Copied field by field, so the order of members in the two structs need not agree.
static int linux_get_device_stats(const char *ifname, CANBUS_DEVICE_STATS_T *out) {
    struct can_device_stats cds = {};
    if (can_get_device_stats(ifname, &cds) != 0)
        return -1;
    out->bus_error = cds.bus_error;
    out->error_warning = cds.error_warning;
    out->error_passive = cds.error_passive;
    out->bus_off = cds.bus_off;
    out->arbitration_lost = cds.arbitration_lost;
    out->restarts = cds.restarts;
    return 0;
}

// The new socket is blocking and tied to no interface until linux_set_nonblock and linux_bind are
// called on it.
static int linux_socket_open(void) {
    return socket(PF_CAN, SOCK_RAW, CAN_RAW);
}

// The kernel doubles the value for its own bookkeeping and silently caps the request at
// net.core.rmem_max, so success does not mean the full size was granted.
static int linux_set_rcvbuf(int fd, int bytes) {
    return setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
}

// The queue length belongs to the interface, not to fd, which only carries the ioctl; every sender
// on that interface is affected.
static int linux_set_txqueuelen(int fd, const char *ifname, int frames) {
    struct ifreq ifr = {};
    // Copying at most IFNAMSIZ - 1 characters into the zeroed struct keeps the name terminated; a
    // longer one is cut.
    strncpy(ifr.ifr_name, ifname, IFNAMSIZ - 1);
    ifr.ifr_qlen = frames;
    return ioctl(fd, SIOCSIFTXQLEN, &ifr);
}

static int linux_get_ifindex(int fd, const char *ifname) {
    struct ifreq ifr = {};
    strncpy(ifr.ifr_name, ifname, IFNAMSIZ - 1);
    if (ioctl(fd, SIOCGIFINDEX, &ifr) < 0)
        return -1;
    return ifr.ifr_ifindex;
}

// The kernel binds by index, so the name is ignored. Index 0 would bind to all CAN interfaces, so
// pass the result of linux_get_ifindex only after checking it for -1.
static int linux_bind(int fd, const char *, int ifindex) {
    struct sockaddr_can addr = {};
    addr.can_family = AF_CAN;
    addr.can_ifindex = ifindex;
    return bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr));
}

static int linux_set_err_filter(int fd, uint32_t mask) {
    can_err_mask_t m = mask;
    return setsockopt(fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &m, sizeof(m));
}

static int linux_set_loopback(int fd, int on) {
    int v = on ? 1 : 0;
    return setsockopt(fd, SOL_CAN_RAW, CAN_RAW_LOOPBACK, &v, sizeof(v));
}

// The current flags are read first so that adding O_NONBLOCK leaves the others set.
static int linux_set_nonblock(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return -1;
    return fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

static ssize_t linux_write(int fd, const void *frame, size_t size) {
    return write(fd, frame, size);
}
static ssize_t linux_read(int fd, void *frame, size_t size) {
    return read(fd, frame, size);
}

// The time itself is discarded; only the result counts. The ioctl fails with ENOENT while no frame
// has been received on the socket.
static int linux_get_stamp(int fd) {
    struct timeval tv;
    return ioctl(fd, SIOCGSTAMP, &tv);
}

static int linux_wait(struct pollfd *fds, nfds_t count, int64_t timeout_us) {
    return os_clock_poll(fds, count, timeout_us);
}

static int linux_close(int fd) {
    return close(fd);
}

// The entries are positional and must follow the member order of CANBUS_OPS_T. Neighbours such as
// do_stop and do_start share a signature, so swapping them would still compile.
const CANBUS_OPS_T canbus_linux_ops = {
    linux_do_stop,
    linux_do_start,
    linux_set_bitrate,
    linux_set_restart_ms,
    linux_get_state,
    linux_get_berr_counter,
    linux_get_device_stats,
    linux_socket_open,
    linux_set_rcvbuf,
    linux_set_txqueuelen,
    linux_get_ifindex,
    linux_bind,
    linux_set_err_filter,
    linux_set_loopback,
    linux_set_nonblock,
    linux_write,
    linux_read,
    linux_get_stamp,
    linux_wait,
    linux_close,
};
