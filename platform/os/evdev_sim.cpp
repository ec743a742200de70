/*
 * Stands in for the kernel's input devices with files under the simulator root: an event node is
 * whatever sits at the mapped path, and its name is a text file under the mapped /sys/class/input.
 * sim_prepare sees that at least one node exists, sim_open enters each descriptor in m_devices,
 * and sim_get_name and sim_close look it up there. m_mutex guards that table.
 */
#include "os/evdev.h"
#include "os/evdev_backend.h"

#include "os/os_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct SIM_DEVICE_T {
    std::string entry; // "event0"
    int keepWriter;    // our own writer, so the FIFO never reads as closed
};

std::mutex m_mutex;
std::map<int, SIM_DEVICE_T> m_devices;

std::string name_path(const std::string &entry) {
    return os_path("/sys/class/input/" + entry + "/device/name");
}

std::string base_name(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int sim_prepare(void) {
    std::string dir = os_path(EVDEV_INPUT_DIR);
    if (os_mkdirs(dir) != 0)
        return -1;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return -1;
    bool found = false;
    // Any entry starting with "event" counts, so a directory that already has nodes is left as it
    // is, without a default name file.
    while (dirent *e = readdir(d)) {
        if (strncmp(e->d_name, "event", 5) == 0)
            found = true;
    }
    closedir(d);
    if (found)
        return 0;
    std::string fifo = dir + "/event0";
    // EEXIST is accepted because another process may create the node after the scan above.
    if (mkfifo(fifo.c_str(), 0666) != 0 && errno != EEXIST)
        return -1;
    std::string name = name_path("event0");
    if (os_mkdirs(name.substr(0, name.rfind('/'))) != 0)
        return -1;
    std::string text = std::string(EVDEV_SIM_KEYPAD_NAME) + "\n";
    return os_write_default_file(name, text.data(), text.size());
}

int sim_open(const char *path) {
    std::string mapped = os_path(path);
    // Without O_NONBLOCK, opening a FIFO for reading would block until a writer appears.
    int fd = open(mapped.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // With a writer of our own the reader sees no end-of-file between the
    // tools that come and go; only a FIFO needs it.
    int keep = -1;
    struct stat st;
    // This open succeeds without blocking because fd is already a reader; with none it would fail
    // with ENXIO. On failure keep stays -1 and the device is still usable.
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
        keep = open(mapped.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices[fd] = {base_name(mapped), keep};
    return fd;
}

int sim_get_name(int fd, char *name, size_t len) {
    if (name == nullptr || len == 0) {
        errno = EINVAL;
        return -1;
    }
    std::string entry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_devices.find(fd);
        if (it == m_devices.end()) {
            errno = EBADF;
            return -1;
        }
        // Copied out so that the file is read without holding the lock.
        entry = it->second.entry;
    }
    FILE *f = fopen(name_path(entry).c_str(), "r");
    if (f == nullptr) {
        // What the kernel answers for a node that is not an input device.
        errno = ENOTTY;
        return -1;
    }
    // One byte is kept for the terminator: a len of 1 reads nothing and gives an empty name.
    size_t n = fread(name, 1, len - 1, f);
    fclose(f);
    name[n] = '\0';
    while (n > 0 && (name[n - 1] == '\n' || name[n - 1] == '\r'))
        name[--n] = '\0';
    return static_cast<int>(n);
}

int sim_close(int fd) {
    int keep = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_devices.find(fd);
        if (it != m_devices.end()) {
            keep = it->second.keepWriter;
            // Erased before the descriptor is closed: afterwards the number may be reused, and
            // this would drop the new owner's entry.
            m_devices.erase(it);
        }
    }
    if (keep >= 0)
        close(keep);
    return close(fd);
}

} // namespace

const EVDEV_OPS_T evdev_sim_ops = {sim_prepare, sim_open, sim_get_name, sim_close};
