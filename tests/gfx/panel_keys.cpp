/*
 * Sets up two fifos as input devices, starts the keypad driver on them and writes raw input events
 * into them. The constructor replaces the global simulated root while the driver starts, and puts
 * it back once a test key has been seen going down and up. Everything after that is confirmed by
 * polling keypad_read, since the reader runs in its own thread.
 */
#include "panel_keys.h"

#include "vexor_test.h"

#include "keypad_drv.h"
#include "multithread.h"

#include <chrono>
#include <fcntl.h>
#include <linux/input.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vexor_test;

namespace {
void make_device(const char *entry, const char *name) {
    if (mkfifo(os_path(std::string("/dev/input/") + entry).c_str(), 0666) != 0 ||
        !write_file(os_path(std::string("/sys/class/input/") + entry + "/device/name"), name))
        throw std::runtime_error("cannot make the simulated input devices");
}
} // namespace

PanelKeys &PanelKeys::get() {
    // Built on the first call only. If the constructor throws, the next call tries again.
    static PanelKeys keys;
    return keys;
}

PanelKeys::PanelKeys() {
    // Kept for the life of the process, like the reader that uses it.
    static ScratchDir dir;
    m_root = dir.path();
    const char *before = os_sim_root();
    // Copies the text before the root is replaced, in case the pointer doesn't survive the change.
    std::string previous = before != nullptr ? before : "";
    os_set_sim_root(m_root.c_str());
    os_sim_prepare();
    make_device("event0", "touchscreen-ads7846");
    make_device("event1", "gpio-keys-front-panel");
    ThreadInit();
    if (keypad_init() != 1)
        throw std::runtime_error("keypad_init failed");
    // On Linux, opening a fifo for reading and writing doesn't block, even if the reader has not
    // opened its end yet.
    m_keypad = open(os_path("/dev/input/event1").c_str(), O_RDWR | O_CLOEXEC);
    m_touch = open(os_path("/dev/input/event0").c_str(), O_RDWR | O_CLOEXEC);
    // Once a key comes through the thread has made its choice of device and
    // the root may change.
    key(KEY_2, 1);
    bool ready = mask_becomes(0x02);
    key(KEY_2, 0);
    ready = ready && mask_becomes(0);
    // Restored before the failure is reported, so a throw doesn't leave later tests in this root.
    os_set_sim_root(previous.empty() ? nullptr : previous.c_str());
    if (!ready)
        throw std::runtime_error("the keypad reader did not follow the simulated keypad");
}

void PanelKeys::send_to(int fd, uint16_t type, uint16_t code, int32_t value) {
    input_event ev{};
    ev.type = type;
    ev.code = code;
    ev.value = value;
    if (write(fd, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev))
        throw std::runtime_error("cannot write a simulated input event");
}

void PanelKeys::key_to(int fd, uint16_t code, int32_t value) {
    send_to(fd, EV_KEY, code, value);
    // A report closes each key event, as it does on a real input device.
    send_to(fd, EV_SYN, SYN_REPORT, 0);
}

bool PanelKeys::hold(int mask) {
    // Sends a state for all eight keys, so those outside the mask are released: 0x05 presses KEY_1
    // and KEY_3 and lets go of the rest.
    for (int i = 0; i < 8; ++i)
        key(static_cast<uint16_t>(KEY_1 + i), (mask >> i) & 1);
    return mask_becomes(mask);
}

bool PanelKeys::mask_becomes(int want) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Returns at once if the mask already matches, so waiting for the present value doesn't prove
    // that pending events have been read.
    while (keypad_read() != want) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}
