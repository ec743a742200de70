/*
 * Drives two SocketCAN interfaces through the operations table from canbus_ops, with one socket
 * handle per port, where -1 means closed. Opening stops the interface, applies the stored
 * settings, starts it and then prepares a non-blocking socket. Sending and receiving translate
 * between CAN_MSG_T and the kernel frame, then pass the frame to the callbacks registered for that
 * port and direction. A new bit rate on an open port goes through a full close and open.
 * Statistics are looked up by interface name, so they do not need an open port.
 */
#include "can_drv.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/canbus.h"
#include "sysfs_attribute.h"
#include "timer_drv.h"

#define CAN_PORT_COUNT 2
#define CAN_CALLBACK_ENTRIES 4
#define CAN_RCVBUF_BYTES 32768
#define CAN_TXQUEUE_FRAMES 128
#define CAN_ATTRIBUTE_MAX_CHARS 20

typedef struct {
    uint32_t port;
    uint32_t direction; // 0 receive, 1 transmit
    CAN_CALLBACK_T callback;
} CAN_CALLBACK_ENTRY_T;

static int m_socketHandles[CAN_PORT_COUNT] = {-1, -1};
// Read by can_open, so a rate stored while the port is closed takes effect at the next open.
static uint32_t m_socketBitrates[CAN_PORT_COUNT] = {250000, 250000};
static uint32_t m_socketAutoRestartMs[CAN_PORT_COUNT] = {1000, 1000};
static CAN_CALLBACK_ENTRY_T *m_frameCallbacks = nullptr;
static uint8_t m_numberOfCallbacks = 0;

// The order must match the first seven fields of CAN_STATISTICS_T, because can_statistics_get
// stores the value of file i in the i-th counter.
static const char *const m_statisticsFiles[] = {
    "/sys/class/net/can%d/statistics/rx_bytes",   "/sys/class/net/can%d/statistics/rx_packets",
    "/sys/class/net/can%d/statistics/rx_errors",  "/sys/class/net/can%d/statistics/tx_bytes",
    "/sys/class/net/can%d/statistics/tx_packets", "/sys/class/net/can%d/statistics/tx_errors",
    "/sys/class/net/can%d/statistics/collisions",
};

// CAN_PORTS_T is unsigned, so a negative number converted to it becomes huge and fails this one
// comparison too.
static bool port_valid(CAN_PORTS_T port) {
    return port < CAN_PORT_COUNT;
}

static void port_name(CAN_PORTS_T port, char *name, size_t size) {
    snprintf(name, size, "can%d", int(port));
}

// Allocates the table on first use, then takes the first entry whose callback is null. The entries
// are shared by both ports and both directions. Existing entries are not compared, so registering
// the same callback twice makes it run twice per frame.
static void register_callback(CAN_PORTS_T port, uint32_t direction, CAN_CALLBACK_T callback) {
    if (!m_frameCallbacks) {
        m_frameCallbacks =
            static_cast<CAN_CALLBACK_ENTRY_T *>(calloc(CAN_CALLBACK_ENTRIES, sizeof(CAN_CALLBACK_ENTRY_T)));
        if (!m_frameCallbacks)
            return;
        m_numberOfCallbacks = CAN_CALLBACK_ENTRIES;
    }
    if (!port_valid(port) || !callback)
        return;
    for (uint8_t i = 0; i < m_numberOfCallbacks; i++) {
        if (!m_frameCallbacks[i].callback) {
            m_frameCallbacks[i] = {port, direction, callback};
            return;
        }
    }
}

// Runs the matching callbacks in table order on the calling thread. They all get the caller's own
// msg, so a change made by one is seen by the next and by the caller.
static void dispatch(CAN_PORTS_T port, uint32_t direction, CAN_MSG_T *msg) {
    if (!m_frameCallbacks)
        return;
    for (uint8_t i = 0; i < m_numberOfCallbacks; i++) {
        const CAN_CALLBACK_ENTRY_T &e = m_frameCallbacks[i];
        if (e.callback && e.port == port && e.direction == direction)
            e.callback(port, msg);
    }
}

// Steps after the socket exists: a failure closes it and leaves the port closed.
static int socket_fail(CAN_PORTS_T port, const char *format) {
    // Saved first, because printf and close can overwrite errno.
    int e = errno;
    printf(format, int(port), strerror(e));
    canbus_ops()->close(m_socketHandles[port]);
    m_socketHandles[port] = -1;
    return -1;
}

int can_open(CAN_PORTS_T port) {
    if (!port_valid(port))
        return -1;
    // Returning here keeps a second open from stopping the interface under a live socket.
    if (m_socketHandles[port] != -1)
        return 0;
    const CANBUS_OPS_T *ops = canbus_ops();
    char name[16];
    port_name(port, name, sizeof(name));

    // The kernel refuses a new bit rate while the interface is up, so it is stopped first, even if
    // something else had started it.
    ops->do_stop(name);
    if (ops->set_bitrate(name, m_socketBitrates[port]) != 0) {
        printf("Failed to set bitrate for can%d. %s\n", int(port), strerror(errno));
        return -1;
    }
    if (ops->set_restart_ms(name, m_socketAutoRestartMs[port]) != 0) {
        printf("Failed to set auto restart time of %dms for can%d. %s\n", int(m_socketAutoRestartMs[port]),
               int(port), strerror(errno));
        return -1;
    }
    ops->do_start(name);

    int fd = ops->socket_open();
    if (fd < 0) {
        printf("Failed opening socket for can%d. %s\n", int(port), strerror(errno));
        return -1;
    }
    // Stored before the remaining steps, because socket_fail closes the handle it finds in the
    // table.
    m_socketHandles[port] = fd;
    if (ops->set_rcvbuf(fd, CAN_RCVBUF_BYTES) != 0)
        return socket_fail(port, "Failed setting receive buffers for can%d. %s\n");
    if (ops->set_txqueuelen(fd, name, CAN_TXQUEUE_FRAMES) != 0)
        return socket_fail(port, "Failed setting txqueuelen for can%d. %s\n");
    int index = ops->get_ifindex(fd, name);
    if (index < 0)
        return socket_fail(port, "Failed getting canPort index for can%d. %s\n");
    if (ops->bind(fd, name, index) != 0)
        return socket_fail(port, "Failed binding can%d. %s\n");
    if (ops->set_err_filter(fd, 0) != 0)
        return socket_fail(port, "Failed enabling errors on can%d. %s\n");
    // can_receive_message reads until nothing is left, so on a blocking socket it would hang while
    // the bus is quiet.
    if (ops->set_nonblock(fd) != 0)
        return socket_fail(port, "Failed setting O_NONBLOCK on can%d. %s\n");
    return 0;
}

int can_close(CAN_PORTS_T port) {
    if (!port_valid(port))
        return -1;
    if (m_socketHandles[port] == -1)
        return 0;
    const CANBUS_OPS_T *ops = canbus_ops();
    char name[16];
    port_name(port, name, sizeof(name));
    ops->close(m_socketHandles[port]);
    m_socketHandles[port] = -1;
    ops->do_stop(name);
    return 0;
}

int can_bitrate_set(CAN_PORTS_T port, uint32_t bitrate) {
    if (!port_valid(port))
        return -1;
    if (m_socketHandles[port] == -1) {
        m_socketBitrates[port] = bitrate;
        return -1;
    }
    // can_open returns early for an open port, so without this close the new rate would not reach
    // the interface.
    can_close(port);
    m_socketBitrates[port] = bitrate;
    return can_open(port);
}

void can_set_receive_callback(CAN_PORTS_T port, CAN_CALLBACK_T callback) {
    register_callback(port, 0, callback);
}

void can_set_transmit_callback(CAN_PORTS_T port, CAN_CALLBACK_T callback) {
    register_callback(port, 1, callback);
}

int can_transmit_message(CAN_PORTS_T port, CAN_MSG_T *msg) {
    // A length above 8 would read past the payload; the kernel refuses it too.
    if (!port_valid(port) || !msg || m_socketHandles[port] == -1 || msg->length > 8)
        return -1;
    CANBUS_FRAME_T frame = {};
    // SocketCAN keeps the flags in the same word, above the 29 identifier bits: id 0x18FF0001 with
    // extended set becomes 0x98FF0001.
    frame.can_id = msg->id;
    if (msg->extended)
        frame.can_id |= CANBUS_EFF_FLAG;
    if (msg->remote)
        frame.can_id |= CANBUS_RTR_FLAG;
    frame.len = msg->length;
    memcpy(frame.data, msg->data, msg->length);
    // Taken before the write, so msg carries a new timestamp even when the send fails.
    msg->timestamp = get_uptime_microseconds();
    // A partial write counts as a failure, and the transmit callbacks do not run.
    if (canbus_ops()->write(m_socketHandles[port], &frame, sizeof(frame)) != ssize_t(sizeof(frame)))
        return -1;
    dispatch(port, 1, msg);
    return 0;
}

int can_receive_message(CAN_PORTS_T port, CAN_MSG_T *msg) {
    if (!port_valid(port) || !msg || m_socketHandles[port] == -1)
        return -1;
    const CANBUS_OPS_T *ops = canbus_ops();
    CANBUS_FRAME_T frame;
    // An error frame is dropped and the next one read at once, so the caller does not mistake it
    // for an empty queue. The loop ends at the first other frame or when read delivers nothing.
    for (;;) {
        if (ops->read(m_socketHandles[port], &frame, sizeof(frame)) < 1)
            return -1;
        if (!(frame.can_id & CANBUS_ERR_FLAG))
            break;
    }
    // The 29-bit mask also suits 11-bit identifiers, whose upper bits are zero. A can_id of
    // 0x98FF0001 gives id 0x18FF0001 with extended 1.
    msg->id = frame.can_id & CANBUS_EFF_MASK;
    msg->remote = (frame.can_id & CANBUS_RTR_FLAG) ? 1 : 0;
    msg->extended = (frame.can_id & CANBUS_EFF_FLAG) ? 1 : 0;
    // A peer's length field above 8 must not run past the payload.
    msg->length = frame.len > 8 ? 8 : frame.len;
    memcpy(msg->data, frame.data, msg->length);
    // Stays 0 if the stamp query fails. Otherwise it is the uptime at this read, not the moment
    // the frame arrived.
    msg->timestamp = 0;
    if (ops->get_stamp(m_socketHandles[port]) == 0)
        msg->timestamp = get_uptime_microseconds();
    dispatch(port, 0, msg);
    return 0;
}

int can_wait_receive(int wake_fd, int64_t timeout_us) {
    // The extra slot is for wake_fd. Closed ports are skipped, so one open port plus a wake
    // descriptor gives a count of 2.
    struct pollfd fds[CAN_PORT_COUNT + 1];
    nfds_t count = 0;
    for (int port = 0; port < CAN_PORT_COUNT; port++)
        if (m_socketHandles[port] != -1)
            fds[count++] = {m_socketHandles[port], POLLIN, 0};
    if (wake_fd >= 0)
        fds[count++] = {wake_fd, POLLIN, 0};
    if (count == 0 && timeout_us < 0)
        return -1; // nothing could ever end the wait
    int r = canbus_ops()->wait(fds, count, timeout_us);
    // The number of ready descriptors is folded to 1, so the caller has to try each port to find
    // the frame.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int can_status_get(CAN_PORTS_T port) {
    if (!port_valid(port) || m_socketHandles[port] == -1)
        return CAN_STATE_STOPPED;
    char name[16];
    port_name(port, name, sizeof(name));
    int state = CAN_STATE_STOPPED;
    if (canbus_ops()->get_state(name, &state) != 0)
        return CAN_STATE_STOPPED;
    return state;
}

int can_statistics_get(CAN_PORTS_T port, CAN_STATISTICS_T *stats) {
    if (!port_valid(port) || !stats)
        return -1;
    memset(stats, 0, sizeof(*stats));
    // Indexing from here relies on the fields being uint64_t in declaration order. Inserting or
    // moving one among the first seven would put counts in the wrong place.
    uint64_t *counters = &stats->rx_bytes;
    for (size_t i = 0; i < sizeof(m_statisticsFiles) / sizeof(m_statisticsFiles[0]); i++) {
        char platform_path[80];
        snprintf(platform_path, sizeof(platform_path), m_statisticsFiles[i], int(port));
        // The extra byte is for the terminating null that strtoll needs.
        char value[CAN_ATTRIBUTE_MAX_CHARS + 1];
        if (read_attribute(platform_path, value, int(sizeof(value))) == 1)
            counters[i] = uint64_t(strtoll(value, nullptr, 10));
    }
    const CANBUS_OPS_T *ops = canbus_ops();
    char name[16];
    port_name(port, name, sizeof(name));
    uint16_t tx = 0, rx = 0;
    if (ops->get_berr_counter(name, &tx, &rx) == 0) {
        stats->tx_error_counter = tx;
        stats->rx_error_counter = rx;
    }
    // Left uninitialised, so it may be read only after the query has succeeded.
    CANBUS_DEVICE_STATS_T ds;
    if (ops->get_device_stats(name, &ds) == 0) {
        stats->bus_errors = ds.bus_error;
        stats->error_warning = ds.error_warning;
        stats->error_passive = ds.error_passive;
        stats->bus_off = ds.bus_off;
        stats->arbitration_lost = ds.arbitration_lost;
        stats->restarts = ds.restarts;
    }
    return 0;
}
