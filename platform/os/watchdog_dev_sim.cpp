#include "os/watchdog_dev_backend.h"

#include "os/os_clock.h"
#include "os/os_paths.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/watchdog.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A card that is never told otherwise expires after a minute, like most.
constexpr int kDefaultTimeoutS = 60;
// How often the watcher looks at the clock. Expiry itself is measured on the
// program's clock, so a test on the virtual clock decides when time passes.
constexpr auto kWatchInterval = std::chrono::milliseconds(10);

struct SIM_STATE_T {
    int fd = -1;
    bool armed = false;
    int timeoutS = kDefaultTimeoutS;
    unsigned long long feeds = 0;
    uint64_t lastFeedUs = 0;
    int bootStatus = 0;
    unsigned long long resets = 0;
    // From ROOT/dev/watchdog.conf.
    uint64_t forcedTimeoutMs = 0;
    bool dropFeeds = false;
    std::string statePath;
    std::string confPath;
};

std::mutex m_mutex;
std::condition_variable m_wake;
SIM_STATE_T m_sim;
// Kept past a close that leaves the card armed, and then for the rest of the
// process: a heap thread is not joined at exit.
std::thread *m_watcher = nullptr;
bool m_stopWatcher = false;

// Keys of the state record; "reset 1" marks that the last run ended in a
// watchdog reset, which the next open reports as the boot status.
struct RECORD_T {
    bool armed = false;
    int timeoutS = 0;
    unsigned long long feeds = 0, lastFeedUs = 0, resets = 0;
    int reset = 0;
};

RECORD_T read_record(const std::string &path) {
    RECORD_T r;
    FILE *f = fopen(path.c_str(), "r");
    if (f == nullptr)
        return r;
    char key[32];
    unsigned long long v;
    while (fscanf(f, "%31s %llu", key, &v) == 2) {
        if (strcmp(key, "resets") == 0)
            r.resets = v;
        else if (strcmp(key, "reset") == 0)
            r.reset = v != 0;
    }
    fclose(f);
    return r;
}

// Replaced through a rename, so a reader never sees half a record.
void write_record_locked(int reset) {
    std::string tmp = m_sim.statePath + ".tmp";
    FILE *f = fopen(tmp.c_str(), "w");
    if (f == nullptr)
        return;
    fprintf(f, "armed %d\ntimeout_s %d\nfeeds %llu\nlast_feed_us %llu\nresets %llu\nreset %d\n",
            m_sim.armed ? 1 : 0, m_sim.timeoutS, m_sim.feeds,
            static_cast<unsigned long long>(m_sim.lastFeedUs), m_sim.resets, reset);
    if (fclose(f) != 0 || rename(tmp.c_str(), m_sim.statePath.c_str()) != 0)
        unlink(tmp.c_str());
}

void read_conf_locked() {
    m_sim.forcedTimeoutMs = 0;
    m_sim.dropFeeds = false;
    FILE *f = fopen(m_sim.confPath.c_str(), "r");
    if (f == nullptr)
        return;
    char key[32];
    unsigned long long v;
    while (fscanf(f, "%31s %llu", key, &v) == 2) {
        if (strcmp(key, "timeout_ms") == 0)
            m_sim.forcedTimeoutMs = v;
        else if (strcmp(key, "drop_feeds") == 0)
            m_sim.dropFeeds = v != 0;
    }
    fclose(f);
}

uint64_t timeout_us_locked() {
    if (m_sim.forcedTimeoutMs != 0)
        return m_sim.forcedTimeoutMs * 1000u;
    return static_cast<uint64_t>(m_sim.timeoutS) * 1000000u;
}

[[noreturn]] void board_reset_locked(uint64_t starvedUs) {
    m_sim.resets++;
    m_sim.armed = false;
    write_record_locked(1);
    fprintf(stderr, "watchdog: not fed for %llu ms, board reset\n",
            static_cast<unsigned long long>(starvedUs / 1000u));
    fflush(stderr);
    // A reset runs nothing more of the program: no handlers, no shutdown.
    kill(getpid(), SIGKILL);
    _exit(128 + SIGKILL);
}

void watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopWatcher) {
        if (m_sim.armed) {
            uint64_t now = os_clock_now_us();
            if (now > m_sim.lastFeedUs && now - m_sim.lastFeedUs > timeout_us_locked())
                board_reset_locked(now - m_sim.lastFeedUs);
        }
        m_wake.wait_for(lock, kWatchInterval);
    }
}

// Restarts the countdown; only explicit feeds are counted in the record.
void restart_locked() {
    m_sim.lastFeedUs = os_clock_now_us();
}

void feed_locked() {
    m_sim.feeds++;
    restart_locked();
}

int check_fd_locked(int fd) {
    if (fd < 0 || fd != m_sim.fd) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

int sim_open(const char *path) {
    std::string device = os_path(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_sim.fd >= 0) {
        errno = EBUSY;
        return -1;
    }
    int fd = open(device.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    SIM_STATE_T fresh;
    fresh.statePath = device + ".state";
    fresh.confPath = device + ".conf";
    RECORD_T last = read_record(fresh.statePath);
    fresh.resets = last.resets;
    fresh.bootStatus = last.reset ? WDIOF_CARDRESET : 0;
    fresh.fd = fd;
    // Opening the device starts it, as the kernel's watchdog core does.
    fresh.armed = true;
    m_sim = fresh;
    read_conf_locked();
    restart_locked();
    write_record_locked(0);
    if (m_watcher == nullptr) {
        m_stopWatcher = false;
        m_watcher = new std::thread(watch);
    }
    return fd;
}

int sim_close(int fd) {
    std::thread *watcher = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (check_fd_locked(fd) != 0)
            return -1;
        close(m_sim.fd);
        m_sim.fd = -1;
        write_record_locked(0);
        // A card left armed keeps counting down after the close.
        if (!m_sim.armed) {
            m_stopWatcher = true;
            watcher = m_watcher;
            m_watcher = nullptr;
        }
    }
    m_wake.notify_all();
    if (watcher != nullptr) {
        watcher->join();
        delete watcher;
    }
    return 0;
}

long sim_write(int fd, const void *buf, size_t len) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (check_fd_locked(fd) != 0)
        return -1;
    // Any write feeds the card; the magic character disarms it for the close.
    if (memchr(buf, 'V', len) != nullptr)
        m_sim.armed = false;
    else
        feed_locked();
    write_record_locked(0);
    return static_cast<long>(len);
}

int sim_get_bootstatus(int fd, int *status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (check_fd_locked(fd) != 0)
        return -1;
    *status = m_sim.bootStatus;
    return 0;
}

int sim_set_timeout(int fd, int *seconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (check_fd_locked(fd) != 0)
        return -1;
    if (*seconds <= 0) {
        errno = EINVAL;
        return -1;
    }
    m_sim.timeoutS = *seconds;
    // A new timeout restarts the count, as the kernel's core pings on it.
    restart_locked();
    write_record_locked(0);
    return 0;
}

int sim_set_options(int fd, int options) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (check_fd_locked(fd) != 0)
        return -1;
    if (options & WDIOS_DISABLECARD)
        m_sim.armed = false;
    if (options & WDIOS_ENABLECARD) {
        m_sim.armed = true;
        restart_locked();
    }
    write_record_locked(0);
    return 0;
}

int sim_keepalive(int fd) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (check_fd_locked(fd) != 0)
        return -1;
    read_conf_locked();
    if (m_sim.dropFeeds)
        return 0;
    feed_locked();
    write_record_locked(0);
    return 0;
}

} // namespace

const WATCHDOG_DEV_OPS_T watchdog_dev_sim_ops = {
    sim_open, sim_close, sim_write, sim_get_bootstatus, sim_set_timeout, sim_set_options, sim_keepalive};
