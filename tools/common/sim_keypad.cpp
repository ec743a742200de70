/*
 * Turns a key number into a press or release record on the simulated keypad's FIFO.
 * sim_keypad_edge chains the other two functions: sim_keypad_open finds the device and returns a
 * descriptor that its caller must close, and sim_keypad_send writes one edge to it. A full tap
 * takes two edges, down and then up.
 */
#include "sim_keypad.h"

#include "keypad_drv.h"
#include "os/evdev.h"
#include "os/os_paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/time.h>
#include <unistd.h>

int sim_keypad_open(std::string *why) {
    const std::string dir = os_path(EVDEV_INPUT_DIR);
    if (evdev_prepare() != 0) {
        *why = "cannot prepare " + dir + ": " + strerror(errno);
        return -1;
    }
    char device[256];
    int probe = keypad_open_device(device, sizeof device);
    if (probe < 0) {
        *why = "no gpio-keys device under " + dir;
        return -1;
    }
    // The probe only serves to fill in device, the name under which the FIFO is then opened for
    // writing.
    evdev_close(probe);
    const std::string path = os_path(device);
    // With O_NONBLOCK, opening a FIFO that nobody reads fails at once with ENXIO; without it the
    // call would wait for a reader.
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO)
            *why = "the display is not reading keys from " + path + " (is it running?)";
        else
            *why = "cannot open " + path + ": " + strerror(errno);
    }
    return fd;
}

int sim_keypad_send(int fd, unsigned key, bool down) {
    if (key < 1 || key > SIM_KEYPAD_KEYS) {
        errno = EINVAL;
        return -1;
    }
    input_event ev[2] = {};
    timeval now;
    // Event times are wall-clock times, as the kernel stamps them.
    gettimeofday(&now, nullptr);
    ev[0].time = now;
    ev[0].type = EV_KEY;
    // Key 1 gives KEY_1 and key 5 gives KEY_1 + 4, which is KEY_5.
    ev[0].code = static_cast<uint16_t>(KEY_1 + key - 1);
    ev[0].value = down ? 1 : 0;
    ev[1].time = now;
    ev[1].type = EV_SYN;
    ev[1].code = SYN_REPORT;
    ssize_t n = write(fd, ev, sizeof ev);
    if (n == static_cast<ssize_t>(sizeof ev))
        return 0;
    if (n >= 0)
        errno = EIO; // a FIFO write this small is all or nothing; anything else is broken
    return -1;
}

int sim_keypad_edge(unsigned key, bool down, std::string *why) {
    int fd = sim_keypad_open(why);
    if (fd < 0)
        return -1;
    int rc = sim_keypad_send(fd, key, down);
    // The reason is built before close, which may change errno.
    if (rc != 0)
        *why = std::string("cannot write the key: ") + strerror(errno);
    close(fd);
    return rc;
}
