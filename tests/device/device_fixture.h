#pragma once
// The board's devices as the rig gives them (scripts/rig): the product runs
// without a simulator root against real kernel drivers, and these helpers
// play the rest of the board: the MCM's bus tools, the keypad, the EEPROM
// chip's contents, the PWM outputs and the watchdog as the kernel reports it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display_process.h"

namespace vexor_device {

using vexor_test::DisplayProcess;
using vexor_test::ProcessResult;

// True when this process runs inside the rig (its set-up left its marks).
bool on_rig();

// The product on the board: a copy of build/bin/Q5_Display started in a
// working directory of its own, as the board keeps it, with the board's
// kernel release and the watchdog off unless asked for.
class Product {
  public:
    explicit Product(bool watchdog = false, bool board_release = true);
    ~Product();
    // Starts it and waits for the end of its start-up (the CAN status line).
    bool start();
    // SIGTERM and the exit status (0 expected).
    int stop();
    DisplayProcess &process() { return *m_process; }
    const std::string &dir() const { return m_dir; }
    std::string out() const { return m_process->out(); }
    std::string err() const { return m_process->err(); }

  private:
    std::string m_dir;
    std::unique_ptr<DisplayProcess> m_process;
};

// A program of the host's (can-utils) or of build/bin, run on the device.
std::unique_ptr<DisplayProcess> tool(const std::string &program, std::vector<std::string> args);
// Runs it to its end; the exit status.
int run(const std::string &program, std::vector<std::string> args, std::string *out = nullptr);

// One line of candump's log format: "(1700000000.123456) can0 764#05".
struct LoggedFrame {
    double time = 0;
    std::string ifname;
    std::string frame; // "764#05"
};
std::vector<LoggedFrame> parse_candump_log(const std::string &text);

// A PWM channel's duty cycle as the product writes it (a tmpfs stands in for
// sysfs): every value written while the watch exists, in order.
class PwmWatch {
  public:
    explicit PwmWatch(unsigned channel);
    ~PwmWatch();
    // Picks up what was written since the last call.
    const std::vector<std::string> &poll();
    // The latest value written, "" before the first.
    std::string current();

  private:
    std::string m_path;
    int m_fd = -1;
    std::vector<std::string> m_values;
};

// A uinput device named gpio-keys with the five keys of the panel (Linux
// key codes KEY_1 to KEY_5) and any further codes asked for.
class UinputKeypad {
  public:
    explicit UinputKeypad(const std::string &name = "gpio-keys", std::vector<int> extra_codes = {});
    ~UinputKeypad();
    bool ok() const { return m_fd >= 0; }
    // Key code down (1), up (0) or repeated (2), with its report.
    void send(int code, int value);

  private:
    int m_fd = -1;
};

// The EEPROM chip behind /dev/i2c-0 (0x50: bytes 0..255, 0x51: 256..511).
bool eeprom_read(unsigned address, unsigned count, std::vector<uint8_t> *out);
bool eeprom_write(unsigned address, const std::vector<uint8_t> &data);

// The 128-byte platform block at chip address 384.
struct PlatformBlock {
    uint32_t seconds = 0;
    uint16_t lcd_level = 0;
    uint16_t keypad_level = 0;
    bool check_ok = false;
};
PlatformBlock decode_platform_block(const std::vector<uint8_t> &bytes);
std::vector<uint8_t> encode_platform_block(uint32_t seconds, uint16_t lcd_level, uint16_t keypad_level);

// A sysfs attribute of the watchdog (/sys/class/watchdog/watchdog0/NAME).
std::string watchdog_attribute(const std::string &name);

// The port of the display's bus that the other nodes use (the display has
// can0 and can1 to itself).
constexpr const char *PEER_PORT = "can2";

// The framebuffer's pan position (yoffset), -1 when unreadable.
int fb_yoffset();

} // namespace vexor_device
