/*
 * Surrounds a display program running on real kernel drivers with the helpers a device test needs.
 * Product copies the program into a private directory and runs it there, while tool() and run()
 * launch the peer programs, all through DisplayProcess. What the display does is then read back
 * from outside it: PWM writes through inotify, the EEPROM through SMBus transfers, the watchdog
 * through sysfs and the framebuffer through an ioctl. Input goes the other way through a uinput
 * device. A PwmWatch has to exist before the product starts if its first writes are to be seen.
 */
#include "device_fixture.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <linux/uinput.h>
#include <sstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "crc16.h"
#include "vexor_test.h"

namespace vexor_device {

namespace {

constexpr const char *PWM_DIR = "/sys/class/pwm/pwmchip0";
constexpr unsigned BLOCK_SIZE = 128;

// An unset variable and an empty one give the same result. The null test is needed because a
// std::string can't be built from a null pointer.
std::string env_or_empty(const char *name) {
    const char *v = getenv(name);
    return v != nullptr ? v : "";
}

// The count restarts at 1 in each test process, so a directory name joins it with the process id
// to stay apart from those of other runs.
int next_dir_number() {
    static int n = 0;
    return ++n;
}

// The fixture needs the rig; anywhere else every test would fail for the
// wrong reason, so the run stops at once with the reason.
class RigEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_TRUE(on_rig()) << "test_device needs the board's devices: run it with scripts/rig-tests";
    }
};
// Registered during static initialisation, before any test runs. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may do so.
const auto *const m_rigEnvironment = ::testing::AddGlobalTestEnvironment(new RigEnvironment);

} // namespace

// Both marks are required: the variable set by the rig and a framebuffer this process may read. A
// machine that merely has /dev/fb0 doesn't pass.
bool on_rig() {
    return !env_or_empty("RIG_BOARD_UNAME").empty() && access("/dev/fb0", R_OK) == 0;
}

// Only prepares the directory and the command. Nothing runs until start(), so a test can still
// change files in dir() or the EEPROM first.
Product::Product(bool watchdog, bool board_release) {
    // On the file system of /app, as on the board: the update moves the
    // program between the two with link().
    m_dir = "/var/tmp/rig-product." + std::to_string(getpid()) + "." + std::to_string(next_dir_number());
    std::map<std::string, std::string> env;
    if (board_release) {
        // The variable on_rig() tests for presence is used here for its value, as the library to
        // preload. The release it is paired with travels in the second variable.
        env["LD_PRELOAD"] = env_or_empty("RIG_BOARD_UNAME");
        env["RIG_BOARD_RELEASE"] = env_or_empty("RIG_BOARD_RELEASE");
    }
    if (!watchdog)
        env["WATCHDOG_OFF"] = "1";
    // The board runs its program from the working directory the update
    // installs into.
    vexor_test::write_file(m_dir + "/Q5_Display",
                           vexor_test::read_file(std::string(VEXOR_BIN_DIR) + "/Q5_Display"));
    // stdbuf executes this copy, so it must have the execute bit.
    chmod((m_dir + "/Q5_Display").c_str(), 0755);
    // Line-buffered output, as on the board's console, so each line is seen
    // when it is printed.
    m_process = std::make_unique<DisplayProcess>("", env, "/usr/bin/stdbuf",
                                                 std::vector<std::string>{"-oL", m_dir + "/Q5_Display"});
}

Product::~Product() {
    // Members are destroyed only after this body ends, so without the reset the directory would be
    // removed while the process object still existed.
    m_process.reset();
    std::string cmd = "rm -rf '" + m_dir + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "cannot remove %s\n", m_dir.c_str());
}

// The text matches whatever number follows it, so true means start-up got as far as reporting CAN,
// not that CAN came up. A test that cares checks for "CAN status:0" itself.
bool Product::start() {
    return m_process->start(m_dir) && m_process->wait_for_output("CAN status:", 60000);
}

// The process object stays after the exit, so out() and err() can still be read once this returns.
int Product::stop() {
    m_process->send_signal(SIGTERM);
    return m_process->wait(30000).status;
}

// Prepares the program without starting it. A name with a slash is taken as a path; a bare name is
// looked for in the build directory first and then assumed to be in /usr/bin. So "/sbin/ip" is
// used as it stands, and "cansend" becomes "/usr/bin/cansend" unless the build has an executable
// of that name.
std::unique_ptr<DisplayProcess> tool(const std::string &program, std::vector<std::string> args) {
    std::string path = program;
    if (program.find('/') == std::string::npos) {
        std::string own = std::string(VEXOR_BIN_DIR) + "/" + program;
        path = access(own.c_str(), X_OK) == 0 ? own : "/usr/bin/" + program;
    }
    return std::make_unique<DisplayProcess>("", std::map<std::string, std::string>{}, path, std::move(args));
}

// Returns -1 and leaves *out untouched when the program can't be started. Otherwise *out gets all
// of stdout followed by all of stderr, so the order between the two streams is lost.
int run(const std::string &program, std::vector<std::string> args, std::string *out) {
    auto p = tool(program, std::move(args));
    if (!p->start())
        return -1;
    ProcessResult r = p->wait(120000);
    if (out != nullptr)
        *out = r.out + r.err;
    return r.status;
}

std::vector<LoggedFrame> parse_candump_log(const std::string &text) {
    std::vector<LoggedFrame> frames;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        LoggedFrame f;
        char ifname[32], frame[64];
        // The widths leave room for the terminating null in each buffer. A classic frame needs at
        // most 25 characters: 8 identifier digits, the '#' and 16 data digits. Lines without all
        // three fields, such as one cut off when candump is stopped, are skipped.
        if (sscanf(line.c_str(), " (%lf) %31s %63s", &f.time, ifname, frame) == 3) {
            f.ifname = ifname;
            f.frame = frame;
            frames.push_back(f);
        }
    }
    return frames;
}

// The duty_cycle file must already exist, because inotify watches an existing file. IN_CLOSE_WRITE
// reports a write once the writer has closed the file, so a half-written value isn't picked up.
// The non-blocking descriptor lets poll() return at once when nothing is waiting.
PwmWatch::PwmWatch(unsigned channel) {
    m_path = std::string(PWM_DIR) + "/pwm" + std::to_string(channel) + "/duty_cycle";
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0)
        inotify_add_watch(m_fd, m_path.c_str(), IN_CLOSE_WRITE);
}

PwmWatch::~PwmWatch() {
    if (m_fd >= 0)
        close(m_fd);
}

std::string PwmWatch::current() {
    poll();
    return m_values.empty() ? "" : m_values.back();
}

// Values accumulate over the life of the watch, and the returned reference is to that whole list,
// not just to the new ones.
const std::vector<std::string> &PwmWatch::poll() {
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; m_fd >= 0 && (n = read(m_fd, buf, sizeof buf)) > 0;) {
        // One read can return several events, each a fixed header followed by len bytes of name,
        // so the step is computed per event.
        for (char *p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event *>(p)->len) {
            // A sysfs attribute takes each write as its whole new value; a
            // plain file keeps the tail of a longer earlier one. Emptied
            // after each write, the file shows every value as written.
            std::string v = vexor_test::read_file(m_path);
            // Truncating by path never opens the file for writing, so it raises no IN_CLOSE_WRITE
            // and poll() doesn't wake itself.
            if (truncate(m_path.c_str(), 0) != 0)
                ADD_FAILURE() << "cannot empty " << m_path;
            while (!v.empty() && (v.back() == '\n' || v.back() == ' '))
                v.pop_back();
            // An event that finds the file already emptied by an earlier one adds no value.
            if (!v.empty())
                m_values.push_back(v);
        }
    }
    return m_values;
}

UinputKeypad::UinputKeypad(const std::string &name, std::vector<int> extra_codes) {
    int fd = open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    // Event types and key codes have to be declared before UI_DEV_CREATE; the input core drops
    // events for codes the device didn't announce.
    ioctl(fd, UI_SET_EVBIT, EV_KEY);
    std::vector<int> codes = {KEY_1, KEY_2, KEY_3, KEY_4, KEY_5};
    codes.insert(codes.end(), extra_codes.begin(), extra_codes.end());
    for (int c : codes)
        ioctl(fd, UI_SET_KEYBIT, c);
    uinput_setup setup{};
    setup.id.bustype = BUS_HOST;
    snprintf(setup.name, sizeof setup.name, "%s", name.c_str());
    if (ioctl(fd, UI_DEV_SETUP, &setup) != 0 || ioctl(fd, UI_DEV_CREATE) != 0) {
        close(fd);
        return;
    }
    // Set only once the device exists, so ok() is false after any failed step and the destructor
    // has nothing to undo.
    m_fd = fd;
}

UinputKeypad::~UinputKeypad() {
    if (m_fd >= 0) {
        ioctl(m_fd, UI_DEV_DESTROY);
        close(m_fd);
    }
}

// Both events go out in one write. The SYN_REPORT closes the packet, and readers of the event
// device aren't handed the key until it arrives. On a keypad that failed to open, the write fails
// and is recorded as a test failure.
void UinputKeypad::send(int code, int value) {
    input_event ev[2]{};
    ev[0].type = EV_KEY;
    ev[0].code = static_cast<uint16_t>(code);
    ev[0].value = value;
    ev[1].type = EV_SYN;
    ev[1].code = SYN_REPORT;
    if (write(m_fd, ev, sizeof ev) != static_cast<ssize_t>(sizeof ev))
        ADD_FAILURE() << "uinput write: " << strerror(errno);
}

namespace {

// Each bus address covers 256 bytes, so the quotient picks the chip and callers send the remainder
// as the offset. Address 384 gives chip 0x51 and offset 128.
int i2c_open_chip(unsigned address) {
    int fd = open("/dev/i2c-0", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (ioctl(fd, I2C_SLAVE, static_cast<unsigned long>(0x50 + address / 256)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int smbus(int fd, uint8_t rw, uint8_t command, uint32_t size, i2c_smbus_data *data) {
    i2c_smbus_ioctl_data args{rw, command, size, data};
    return ioctl(fd, I2C_SMBUS, &args);
}

} // namespace

// Each byte takes two transfers: a byte write that sets the chip's address pointer, then a byte
// read from there. The chip is chosen anew for each byte, so a range may cross from 255 to 256. On
// failure *out keeps the bytes read so far.
bool eeprom_read(unsigned address, unsigned count, std::vector<uint8_t> *out) {
    out->clear();
    for (unsigned a = address; a < address + count; ++a) {
        int fd = i2c_open_chip(a);
        if (fd < 0)
            return false;
        i2c_smbus_data data{};
        bool ok = smbus(fd, I2C_SMBUS_WRITE, static_cast<uint8_t>(a % 256), I2C_SMBUS_BYTE, nullptr) == 0 &&
                  smbus(fd, I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &data) == 0;
        close(fd);
        if (!ok)
            return false;
        out->push_back(data.byte);
    }
    return true;
}

// Here offset and value travel in a single transfer. It stops at the first failure, and bytes
// already written stay written.
bool eeprom_write(unsigned address, const std::vector<uint8_t> &bytes) {
    for (unsigned i = 0; i < bytes.size(); ++i) {
        unsigned a = address + i;
        int fd = i2c_open_chip(a);
        if (fd < 0)
            return false;
        i2c_smbus_data data{};
        data.byte = bytes[i];
        bool ok = smbus(fd, I2C_SMBUS_WRITE, static_cast<uint8_t>(a % 256), I2C_SMBUS_BYTE_DATA, &data) == 0;
        close(fd);
        if (!ok)
            return false;
    }
    return true;
}

namespace {
uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
    // The top byte is widened before its shift, since 0x80 or more shifted by 24 doesn't fit a
    // signed int. The caller must ensure that four bytes exist from at.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
} // namespace

// A block of the wrong size yields the zero defaults with check_ok false. With the right size the
// fields are filled in even if the check fails, so look at check_ok first.
PlatformBlock decode_platform_block(const std::vector<uint8_t> &b) {
    PlatformBlock p;
    if (b.size() != BLOCK_SIZE)
        return p;
    p.seconds = le32(b, 0);
    p.lcd_level = static_cast<uint16_t>(b[4] | b[5] << 8);
    p.keypad_level = static_cast<uint16_t>(b[6] | b[7] << 8);
    uint16_t crc = crc16(0xFFFF, b.data(), 124);
    // All four check bytes are compared with a 16-bit value, so the upper two must be zero. A
    // blank chip reads 0xFFFFFFFF here and can never pass.
    p.check_ok = le32(b, 124) == static_cast<uint16_t>(~crc);
    return p;
}

// Fields are stored low byte first: 1000 seconds becomes E8 03 00 00 and level 3620 becomes 24 0E.
// Bytes 8 to 123 stay 0xFF but are covered by the check, so it must be computed after the fields
// are in place.
std::vector<uint8_t> encode_platform_block(uint32_t seconds, uint16_t lcd_level, uint16_t keypad_level) {
    std::vector<uint8_t> b(BLOCK_SIZE, 0xFF);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(seconds >> (8 * i));
    b[4] = static_cast<uint8_t>(lcd_level);
    b[5] = static_cast<uint8_t>(lcd_level >> 8);
    b[6] = static_cast<uint8_t>(keypad_level);
    b[7] = static_cast<uint8_t>(keypad_level >> 8);
    uint16_t check = static_cast<uint16_t>(~crc16(0xFFFF, b.data(), 124));
    b[124] = static_cast<uint8_t>(check);
    b[125] = static_cast<uint8_t>(check >> 8);
    b[126] = 0;
    b[127] = 0;
    return b;
}

std::string watchdog_attribute(const std::string &name) {
    std::string v = vexor_test::read_file("/sys/class/watchdog/watchdog0/" + name);
    // Sysfs ends values with a newline, removed so tests can compare the bare text.
    while (!v.empty() && v.back() == '\n')
        v.pop_back();
    return v;
}

int fb_yoffset() {
    int fd = open("/dev/fb0", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    fb_var_screeninfo var{};
    int r = ioctl(fd, FBIOGET_VSCREENINFO, &var);
    close(fd);
    return r == 0 ? static_cast<int>(var.yoffset) : -1;
}

} // namespace vexor_device
