// The virtual CAN bus of the simulator.
//
// A port's bus is the folder ROOT/can/<ifname>/; every node bound to it is a
// Unix datagram socket there named node.<pid>.<fd>. A frame written is sent
// to every other node's socket. The controller (started, bit rate, bus
// state, counters) is per process, like one device's own CAN controller.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "os/canbus.h"
#include "os/canbus_pace.h"
#include "os/os_clock.h"
#include "os/os_paths.h"

namespace {

// A congested receiver is waited for this long before its frame is dropped,
// so a reader that is briefly busy loses nothing but a stopped one cannot
// stall the bus.
constexpr long SEND_WAIT_US = 2000;

// A folder changed this recently may change again within the file system's
// time granularity, so its node list is read again on every send.
constexpr int64_t DIR_SETTLE_NS = 1'000'000'000;

const char *const STAT_FILES[] = {"rx_bytes",   "rx_packets", "rx_errors", "tx_bytes",
                                  "tx_packets", "tx_errors",  "collisions"};

struct Controller {
    bool started = true; // an interface is up as the system brought it up
    uint32_t bitrate = 250000;
    uint32_t restart_ms = 1000; // as the display sets it; tools leave it
    int state = 0;
    uint64_t busoff_at_us = 0;
    CANBUS_DEVICE_STATS_T stats = {};
};

struct Peer {
    std::string name;
    sockaddr_un addr;
    socklen_t addr_len;
    bool congested = false;
};

struct Node {
    std::string ifname;
    std::string dir;
    std::string name; // empty until bound
    int dirfd = -1;
    int sendfd = -1;
    std::mutex send_lock; // the main and poll threads both send
    std::vector<Peer> peers;
    struct timespec dir_mtime = {};
    bool peers_valid = false;
    CANBUS_PACE_T *pace = nullptr; // the port's wire when the root asks for bus timing
};

std::mutex m_lock;                               // guards m_controllers and m_nodes
std::map<std::string, Controller> m_controllers; // by bus folder: a new root is a new world
std::map<int, std::shared_ptr<Node>> m_nodes;

std::string bus_dir(const char *ifname) {
    const char *root = os_sim_root();
    return std::string(root ? root : ".") + "/can/" + ifname;
}

bool valid_ifname(const char *ifname) {
    if (!ifname || strncmp(ifname, "can", 3) != 0 || !ifname[3])
        return false;
    for (const char *p = ifname + 3; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return strlen(ifname) < 16;
}

// Bus-off ends by itself once the restart delay has passed.
void controller_restart_check(Controller &c) {
    if (c.state == 3 && c.restart_ms > 0 &&
        os_clock_now_us() - c.busoff_at_us >= uint64_t(c.restart_ms) * 1000) {
        c.state = 0;
        c.stats.restarts++;
    }
}

// Socket paths are limited to 108 bytes; a deep root is reached through the
// folder's descriptor instead.
bool make_addr(const Node &n, const std::string &name, sockaddr_un *addr, socklen_t *len) {
    memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    std::string path = n.dir + "/" + name;
    if (path.size() >= sizeof(addr->sun_path))
        path = "/proc/self/fd/" + std::to_string(n.dirfd) + "/" + name;
    if (path.size() >= sizeof(addr->sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    *len = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

std::shared_ptr<Node> find_node(int fd) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_nodes.find(fd);
    return it == m_nodes.end() ? nullptr : it->second;
}

void refresh_peers(Node &n) {
    struct stat st;
    if (fstat(n.dirfd, &st) != 0)
        return;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now); // compared with file times, not program time
    int64_t age =
        (int64_t(now.tv_sec) - st.st_mtim.tv_sec) * 1'000'000'000 + (now.tv_nsec - st.st_mtim.tv_nsec);
    bool changed = st.st_mtim.tv_sec != n.dir_mtime.tv_sec || st.st_mtim.tv_nsec != n.dir_mtime.tv_nsec;
    if (n.peers_valid && !changed && age > DIR_SETTLE_NS)
        return;
    int fd = openat(n.dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0)
            close(fd);
        return;
    }
    std::vector<Peer> peers;
    while (struct dirent *e = readdir(d)) {
        if (strncmp(e->d_name, "node.", 5) != 0 || n.name == e->d_name)
            continue;
        Peer p;
        p.name = e->d_name;
        for (const Peer &old : n.peers)
            if (old.name == p.name)
                p.congested = old.congested;
        if (make_addr(n, p.name, &p.addr, &p.addr_len))
            peers.push_back(p);
    }
    closedir(d);
    n.peers.swap(peers);
    n.dir_mtime = st.st_mtim;
    n.peers_valid = true;
}

int sim_do_stop(const char *ifname) {
    if (!valid_ifname(ifname))
        return errno = ENODEV, -1;
    std::lock_guard<std::mutex> g(m_lock);
    Controller &c = m_controllers[bus_dir(ifname)];
    c.started = false;
    c.state = 4;
    return 0;
}

int sim_do_start(const char *ifname) {
    if (!valid_ifname(ifname))
        return errno = ENODEV, -1;
    std::lock_guard<std::mutex> g(m_lock);
    Controller &c = m_controllers[bus_dir(ifname)];
    c.started = true;
    c.state = 0;
    return 0;
}

int sim_set_bitrate(const char *ifname, uint32_t bitrate) {
    if (!valid_ifname(ifname))
        return errno = ENODEV, -1;
    if (bitrate == 0 || bitrate > 1000000)
        return errno = EINVAL, -1;
    std::lock_guard<std::mutex> g(m_lock);
    Controller &c = m_controllers[bus_dir(ifname)];
    if (c.started)
        return errno = EBUSY, -1; // as the kernel: only a stopped interface takes a new rate
    c.bitrate = bitrate;
    return 0;
}

int sim_set_restart_ms(const char *ifname, uint32_t ms) {
    if (!valid_ifname(ifname))
        return errno = ENODEV, -1;
    std::lock_guard<std::mutex> g(m_lock);
    m_controllers[bus_dir(ifname)].restart_ms = ms;
    return 0;
}

int sim_get_state(const char *ifname, int *state) {
    if (!valid_ifname(ifname) || !state)
        return errno = ENODEV, -1;
    std::lock_guard<std::mutex> g(m_lock);
    Controller &c = m_controllers[bus_dir(ifname)];
    controller_restart_check(c);
    *state = c.started ? c.state : 4;
    return 0;
}

int sim_get_berr_counter(const char *ifname, uint16_t *tx, uint16_t *rx) {
    if (!valid_ifname(ifname))
        return errno = ENODEV, -1;
    // A simulated bus has no bit errors; bus-off is produced on purpose.
    *tx = 0;
    *rx = 0;
    return 0;
}

int sim_get_device_stats(const char *ifname, CANBUS_DEVICE_STATS_T *stats) {
    if (!valid_ifname(ifname))
        return errno = ENODEV, -1;
    std::lock_guard<std::mutex> g(m_lock);
    Controller &c = m_controllers[bus_dir(ifname)];
    controller_restart_check(c);
    *stats = c.stats;
    return 0;
}

int sim_socket_open(void) {
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    std::lock_guard<std::mutex> g(m_lock);
    m_nodes[fd] = std::make_shared<Node>();
    return fd;
}

int sim_set_rcvbuf(int fd, int bytes) {
    return setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
}

int sim_set_txqueuelen(int fd, const char *ifname, int) {
    if (!find_node(fd))
        return errno = EBADF, -1;
    return valid_ifname(ifname) ? 0 : (errno = ENODEV, -1);
}

int sim_get_ifindex(int fd, const char *ifname) {
    if (!find_node(fd))
        return errno = EBADF, -1;
    if (!valid_ifname(ifname))
        return errno = ENODEV, -1;
    return atoi(ifname + 3) + 1;
}

int sim_bind(int fd, const char *ifname, int ifindex) {
    std::shared_ptr<Node> n = find_node(fd);
    if (!n)
        return errno = EBADF, -1;
    if (!valid_ifname(ifname) || ifindex != atoi(ifname + 3) + 1)
        return errno = ENODEV, -1;
    if (!n->name.empty())
        return errno = EINVAL, -1;
    std::string dir = bus_dir(ifname);
    if (os_mkdirs(dir) != 0)
        return -1;
    // The interface's counters, as sysfs shows them, start at zero.
    std::string stats = os_path(std::string("/sys/class/net/") + ifname + "/statistics");
    if (os_mkdirs(stats) == 0)
        for (const char *f : STAT_FILES)
            os_write_default_file(stats + "/" + f, "0\n", 2);
    int dirfd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0)
        return -1;
    int sendfd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sendfd < 0) {
        close(dirfd);
        return -1;
    }
    struct timeval tv = {0, SEND_WAIT_US};
    setsockopt(sendfd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    n->ifname = ifname;
    n->dir = dir;
    n->dirfd = dirfd;
    std::string name = "node." + std::to_string(getpid()) + "." + std::to_string(fd);
    sockaddr_un addr;
    socklen_t len;
    if (!make_addr(*n, name, &addr, &len)) {
        int e = errno;
        close(sendfd);
        close(dirfd);
        n->dirfd = -1;
        return errno = e, -1;
    }
    unlinkat(dirfd, name.c_str(), 0); // left by an earlier process of the same id
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0) {
        int e = errno;
        close(sendfd);
        close(dirfd);
        n->dirfd = -1;
        return errno = e, -1;
    }
    n->name = name;
    n->sendfd = sendfd;
    n->pace = canbus_pace_open(os_sim_root(), dir);
    return 0;
}

int sim_set_err_filter(int fd, uint32_t) {
    // Error frames reach the socket either way; the driver discards them.
    return find_node(fd) ? 0 : (errno = EBADF, -1);
}

int sim_set_loopback(int fd, int) {
    // Every process is a controller of its own: what it sends reaches the
    // other processes whether or not it loops back locally.
    return find_node(fd) ? 0 : (errno = EBADF, -1);
}

int sim_set_nonblock(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return -1;
    return fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

ssize_t sim_write(int fd, const void *frame, size_t size) {
    std::shared_ptr<Node> n = find_node(fd);
    if (!n)
        return errno = EBADF, -1;
    if (n->name.empty())
        return errno = ENXIO, -1;
    if (size != CANBUS_FRAME_SIZE || !frame)
        return errno = EINVAL, -1;
    uint32_t bitrate;
    {
        std::lock_guard<std::mutex> g(m_lock);
        Controller &c = m_controllers[n->dir];
        controller_restart_check(c);
        if (!c.started || c.state == 3)
            return errno = ENETDOWN, -1;
        bitrate = c.bitrate;
    }
    std::lock_guard<std::mutex> g(n->send_lock);
    // The nodes on the bus when the frame starts hear it; on a timed bus it
    // reaches them once it has been sent, with nothing left to do but the
    // delivery.
    refresh_peers(*n);
    canbus_pace_transmit(n->pace, *static_cast<const CANBUS_FRAME_T *>(frame), bitrate);
    for (size_t i = 0; i < n->peers.size();) {
        Peer &p = n->peers[i];
        ssize_t r = sendto(n->sendfd, frame, size, p.congested ? MSG_DONTWAIT : 0,
                           reinterpret_cast<sockaddr *>(&p.addr), p.addr_len);
        if (r >= 0) {
            p.congested = false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            p.congested = true; // its frame is lost, as on a receiver that overflows
        } else if (errno == ECONNREFUSED || errno == ENOENT) {
            if (errno == ECONNREFUSED)
                unlinkat(n->dirfd, p.name.c_str(), 0); // left by a node that died
            n->peers.erase(n->peers.begin() + long(i));
            continue;
        }
        ++i;
    }
    return ssize_t(size);
}

ssize_t sim_read(int fd, void *frame, size_t size) {
    std::shared_ptr<Node> n = find_node(fd);
    if (!n)
        return errno = EBADF, -1;
    for (;;) {
        CANBUS_FRAME_T f;
        ssize_t r = recv(fd, &f, sizeof(f), 0);
        if (r < 0)
            return -1;
        if (r != ssize_t(sizeof(f)))
            continue; // not a frame

        if (!n->ifname.empty()) {
            std::lock_guard<std::mutex> g(m_lock);
            Controller &c = m_controllers[n->dir];
            controller_restart_check(c);
            if ((f.can_id & CANBUS_ERR_FLAG) && (f.can_id & CANBUS_ERR_BUSOFF) && c.state != 3) {
                c.state = 3;
                c.busoff_at_us = os_clock_now_us();
                c.stats.bus_off++;
            } else if (!(f.can_id & CANBUS_ERR_FLAG) && (!c.started || c.state == 3)) {
                continue; // a controller that is off the bus hears nothing
            }
        }
        size_t k = size < sizeof(f) ? size : sizeof(f);
        memcpy(frame, &f, k);
        return ssize_t(k);
    }
}

int sim_get_stamp(int fd) {
    return find_node(fd) ? 0 : (errno = EBADF, -1);
}

// A node's socket is readable when a frame reached it; frames a stopped or
// bus-off controller drops still wake the reader, which then finds none.
int sim_wait(struct pollfd *fds, nfds_t count, int64_t timeout_us) {
    return os_clock_poll(fds, count, timeout_us);
}

int sim_close(int fd) {
    std::shared_ptr<Node> n;
    {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = m_nodes.find(fd);
        if (it != m_nodes.end()) {
            n = it->second;
            m_nodes.erase(it);
        }
    }
    if (n) {
        if (!n->name.empty())
            unlinkat(n->dirfd, n->name.c_str(), 0);
        if (n->sendfd >= 0)
            close(n->sendfd);
        if (n->dirfd >= 0)
            close(n->dirfd);
        canbus_pace_close(n->pace);
        n->pace = nullptr;
    }
    return close(fd);
}

} // namespace

const CANBUS_OPS_T canbus_sim_ops = {
    sim_do_stop,
    sim_do_start,
    sim_set_bitrate,
    sim_set_restart_ms,
    sim_get_state,
    sim_get_berr_counter,
    sim_get_device_stats,
    sim_socket_open,
    sim_set_rcvbuf,
    sim_set_txqueuelen,
    sim_get_ifindex,
    sim_bind,
    sim_set_err_filter,
    sim_set_loopback,
    sim_set_nonblock,
    sim_write,
    sim_read,
    sim_get_stamp,
    sim_wait,
    sim_close,
};
