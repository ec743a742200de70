#include "app_harness.h"

#include "can_frame_text.h"
#include "display_process.h"
#include "fb_snapshot.h"
#include "keypad_drv.h"
#include "png_image.h"
#include "platform_runtime.h"
#include "sim_keypad.h"
#include "timer_drv.h"
#include "os/evdev.h"
#include "os/os_clock.h"
#include "os/os_paths.h"

#include <gtest/gtest-spi.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexor_test {

namespace {

constexpr uint64_t kStartUs = 1'000'000;
constexpr uint64_t kFrameUs = PLATFORM_FRAME_PERIOD_US;
constexpr unsigned kTapMs = SIM_KEYPAD_TAP_MS;
// Frames in the display's queue at most: a virtual bus socket holds ten
// datagrams, and a frame beyond that would be lost.
constexpr uint64_t kBusWindow = 8;
// How long the display's threads may take, on the host's clock, to take a
// frame or a key before the harness says so.
constexpr long long kThreadWaitMs = 5000;
// A child that runs longer than this is taken for hung.
constexpr long long kChildLimitMs = 240000;
constexpr size_t kOutputTailLines = 40;

// Every frame the display's CAN poll thread has decoded: a receive callback
// registered after the decoder's, so it runs once the frame is decoded.
std::atomic<uint64_t> m_decoded{0};
void count_decoded(CAN_PORTS_T, CAN_MSG_T *) {
    m_decoded.fetch_add(1, std::memory_order_acq_rel);
}

bool g_started = false;

CANBUS_FRAME_T to_bus(const CAN_MSG_T &m) {
    CANBUS_FRAME_T f{};
    f.can_id = m.id | (m.extended ? CANBUS_EFF_FLAG : 0) | (m.remote ? CANBUS_RTR_FLAG : 0);
    f.len = m.length > 8 ? 8 : m.length;
    memcpy(f.data, m.data, f.len);
    return f;
}

CAN_MSG_T from_bus(const CANBUS_FRAME_T &f) {
    CAN_MSG_T m{};
    m.extended = (f.can_id & CANBUS_EFF_FLAG) ? 1 : 0;
    m.remote = (f.can_id & CANBUS_RTR_FLAG) ? 1 : 0;
    m.id = f.can_id & (m.extended ? CANBUS_EFF_MASK : CANBUS_SFF_MASK);
    m.length = f.len > 8 ? 8 : f.len;
    memcpy(m.data, f.data, m.length);
    return m;
}

std::string tail_lines(const std::string &text, size_t lines) {
    size_t pos = text.size();
    for (size_t n = 0; n <= lines && pos > 0; ++n) {
        size_t nl = text.rfind('\n', pos - 1);
        if (nl == std::string::npos)
            return text;
        if (n == lines)
            return text.substr(nl + 1);
        pos = nl;
    }
    return text.substr(pos);
}

std::string output_path(const std::string &root) {
    return root + ".stdout";
}

} // namespace

AppHarness::AppHarness(const std::string &root, const AppOptions &options)
    : m_root(root), m_mcm(m_boat, [this](const CAN_MSG_T &f) { transmit(f); }),
      m_stream([this](const CAN_MSG_T &f) { transmit(f); }) {
    if (g_started)
        throw std::runtime_error("one application per process: use APP_TEST or run_app");
    g_started = true;
    setenv("VEXOR_SIM_ROOT", root.c_str(), 1);
    if (options.watchdog)
        unsetenv("WATCHDOG_OFF");
    else
        setenv("WATCHDOG_OFF", "1", 1);
    // This thread runs the main loop, so its frame and vertical-blank waits
    // move boat time.
    os_clock_use_virtual_driven(kStartUs);
    os_set_sim_root(root.c_str());
    if (os_sim_prepare() != 0)
        throw std::runtime_error("cannot prepare the simulator root " + root);
    if (options.prepare)
        options.prepare(root);
    // On the bus before the display, so its first frames are heard.
    if (m_node.open("can0") != 0)
        throw std::runtime_error("cannot join can0: " + m_node.error());

    if (PlatformStartUp() != PLATFORM_START_READY)
        throw std::runtime_error("the application did not start (see its output)");
    // The decoder registered first (CANInit), and the poll thread starts
    // only in PlatformStartApplication.
    can_set_receive_callback(0, count_decoded);
    PlatformStartApplication();

    m_mcm.periodic = false;
    m_mcm.on_display_update_request = [this] {
        if (!m_updatePath.empty())
            m_updateError = m_stream.start(m_updatePath, now_ms());
    };
    m_stream.on_finished = [this](int result, const std::string &error) {
        m_updateResult = result;
        m_updateError = error;
    };

    // Read and written by this process: the reader thread may open the
    // FIFO after us, and nothing written is lost meanwhile.
    char device[256];
    int probe = keypad_open_device(device, sizeof device);
    if (probe >= 0) {
        evdev_close(probe);
        m_keypadFd = open(os_path(device).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    if (m_keypadFd < 0)
        throw std::runtime_error("no keypad device in the root");

    m_frameStartUs = m_startUs = get_uptime_microseconds();
    collect();
}

AppHarness::~AppHarness() {
    if (m_keypadFd >= 0)
        close(m_keypadFd);
}

// ---- time

void AppHarness::frames(unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        m_mcm.tick(now_ms());
        m_stream.tick(now_ms());
        wait_for_decoder();
        PlatformRunFrame(&m_frameStartUs);
        ++m_frames;
        collect();
    }
}

void AppHarness::run_ms(uint64_t ms) {
    frames(static_cast<unsigned>((ms * 1000 + kFrameUs - 1) / kFrameUs));
}

// By the frame schedule: within a frame the clock runs a little ahead, to
// the vertical blank the compositor waits for.
uint64_t AppHarness::now_ms() const {
    return (m_frameStartUs - m_startUs) / 1000;
}

// ---- the bus

void AppHarness::transmit(const CAN_MSG_T &frame) {
    // Never more in the display's queue than it holds; a decoder busy on
    // boat time (an installation) loses what does not fit, as on a bus.
    if (m_transmitted - m_decoded.load(std::memory_order_acquire) >= kBusWindow)
        wait_for_decoder();
    if (m_transmitted - m_decoded.load(std::memory_order_acquire) >= kBusWindow)
        return;
    if (m_node.send(to_bus(frame)) != 0) {
        ADD_FAILURE() << "cannot send on can0: " << m_node.error();
        return;
    }
    ++m_transmitted;
}

// Waits until the display has decoded every frame sent. A decoder that
// makes no progress for a while is taken to be waiting for boat time (the
// pause before an installation): the frames then run on and the next waits
// start again once it moves.
void AppHarness::wait_for_decoder() {
    uint64_t decoded = m_decoded.load(std::memory_order_acquire);
    if (decoded >= m_transmitted)
        return;
    if (m_decoderBusy && decoded == m_busyAt)
        return;
    m_decoderBusy = false;
    const long long end = host_ms() + kThreadWaitMs;
    while ((decoded = m_decoded.load(std::memory_order_acquire)) < m_transmitted) {
        if (host_ms() > end) {
            m_decoderBusy = true;
            m_busyAt = decoded;
            return;
        }
        usleep(50);
    }
}

void AppHarness::collect() {
    CANBUS_FRAME_T f;
    while (m_node.receive(&f, 0) == 1) {
        CAN_MSG_T m = from_bus(f);
        m.timestamp = get_uptime_microseconds();
        m_sent.push_back(m);
        m_mcm.on_frame(m, now_ms());
        m_stream.on_frame(m, now_ms());
    }
}

void AppHarness::mcm_start() {
    m_mcm.periodic = true;
}
void AppHarness::mcm_stop() {
    m_mcm.periodic = false;
}

void AppHarness::state(uint8_t system_state) {
    m_boat.state = system_state;
    m_mcm.send_state();
}

void AppHarness::soc(float percent) {
    m_boat.soc = percent;
    m_mcm.send_state();
    m_mcm.send_active();
}

void AppHarness::night_mode(bool on) {
    m_boat.night_mode = on;
    m_mcm.send_state();
}

void AppHarness::plug_connected(bool connected) {
    m_boat.plug_disconnected = !connected;
    m_mcm.send_state();
}

void AppHarness::error(uint32_t code, bool active) {
    if (active)
        m_boat.errors.insert(code);
    else
        m_boat.errors.erase(code);
    m_mcm.send_active();
}

void AppHarness::warning(uint32_t code, bool active) {
    if (active)
        m_boat.warnings.insert(code);
    else
        m_boat.warnings.erase(code);
    m_mcm.send_active();
}

void AppHarness::admin_status(uint16_t action, uint8_t result) {
    m_mcm.send_admin_status(action, result);
}

void AppHarness::update_archive(const std::string &path, bool start_now) {
    m_updatePath = path;
    m_updateResult = -1;
    m_updateError.clear();
    if (start_now)
        m_updateError = m_stream.start(path, now_ms());
}

void AppHarness::send(const std::string &frame_text) {
    CANBUS_FRAME_T f;
    std::string why;
    if (!can_frame_parse(frame_text, &f, &why)) {
        ADD_FAILURE() << "not a frame: " << frame_text << ": " << why;
        return;
    }
    transmit(from_bus(f));
}

void AppHarness::send(const CAN_MSG_T &frame) {
    transmit(frame);
}

std::vector<CAN_MSG_T> AppHarness::sent(uint32_t id) const {
    std::vector<CAN_MSG_T> out;
    for (const CAN_MSG_T &m : m_sent)
        if (m.id == id)
            out.push_back(m);
    return out;
}

// ---- keys

void AppHarness::key_edge(unsigned key, bool down) {
    if (sim_keypad_send(m_keypadFd, key, down) != 0) {
        ADD_FAILURE() << "cannot write key " << key << ": " << strerror(errno);
        return;
    }
    const int bit = 1 << (key - 1);
    const long long end = host_ms() + kThreadWaitMs;
    while (((keypad_read() & bit) != 0) != down) {
        if (host_ms() > end) {
            ADD_FAILURE() << "the keypad reader did not take key " << key << (down ? " down" : " up");
            return;
        }
        usleep(50);
    }
}

void AppHarness::press(unsigned key) {
    key_edge(key, true);
}
void AppHarness::release(unsigned key) {
    key_edge(key, false);
}

void AppHarness::tap(unsigned key) {
    hold(key, kTapMs);
}

void AppHarness::hold(unsigned key, uint64_t ms) {
    press(key);
    run_ms(ms);
    release(key);
    run_ms(kTapMs);
}

// ---- what is shown

std::vector<UiDumpNode> AppHarness::tree() const {
    return ui_dump_tree();
}
std::string AppHarness::dump() const {
    return ui_dump_text();
}

std::vector<UiDumpNode> AppHarness::find_all(const std::string &type, std::optional<std::string> text) const {
    std::vector<UiDumpNode> out;
    for (UiDumpNode &n : ui_dump_tree())
        if ((type.empty() || n.type == type) && (!text || n.text == *text))
            out.push_back(std::move(n));
    return out;
}

std::optional<UiDumpNode> AppHarness::find(const std::string &type, std::optional<std::string> text) const {
    std::vector<UiDumpNode> all = find_all(type, std::move(text));
    if (all.empty())
        return std::nullopt;
    return all.front();
}

bool AppHarness::shows_text(const std::string &part) const {
    for (const UiDumpNode &n : ui_dump_tree())
        if (!n.text.empty() && n.text.find(part) != std::string::npos)
            return true;
    return false;
}

std::optional<UiDumpNode> AppHarness::focused() const {
    for (UiDumpNode &n : ui_dump_tree())
        if (n.focused)
            return n;
    return std::nullopt;
}

void AppHarness::show(Screen_Manager::Screen_Type type) {
    Screen_Manager::switch_screen(type);
    frames(1);
}

std::vector<uint16_t> AppHarness::screen() const {
    FbSnapshot snap;
    std::string why;
    if (fb_snapshot_read(&snap, &why) != 0) {
        ADD_FAILURE() << "no screen: " << why;
        return {};
    }
    return snap.pixels;
}

bool AppHarness::save_png(const std::string &path) const {
    FbSnapshot snap;
    std::string why;
    if (fb_snapshot_read(&snap, &why) != 0) {
        ADD_FAILURE() << "no screen: " << why;
        return false;
    }
    return png_write_rgb565(path, snap.pixels.data(), snap.width, snap.height, snap.width) == 0;
}

std::string AppHarness::output() const {
    fflush(stdout);
    return read_file(output_path(m_root));
}

// ---- a process per test

namespace {

// Failures travel from the child as records: type, line, file, message.
constexpr int kNoteType = -1;

void put_record(std::string *out, int type, int line, const std::string &file, const std::string &message) {
    auto put = [out](const std::string &s) {
        uint32_t n = static_cast<uint32_t>(s.size());
        out->append(reinterpret_cast<const char *>(&n), sizeof n);
        out->append(s);
    };
    put(std::to_string(type));
    put(std::to_string(line));
    put(file);
    put(message);
}

void put_record(std::string *out, const ::testing::TestPartResult &r) {
    put_record(out, static_cast<int>(r.type()), r.line_number(),
               r.file_name() != nullptr ? r.file_name() : "", r.message());
}

bool get_field(const std::string &in, size_t *pos, std::string *field) {
    uint32_t n;
    if (*pos + sizeof n > in.size())
        return false;
    memcpy(&n, in.data() + *pos, sizeof n);
    *pos += sizeof n;
    if (*pos + n > in.size())
        return false;
    *field = in.substr(*pos, n);
    *pos += n;
    return true;
}

void write_all(int fd, const std::string &data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

[[noreturn]] void child_main(int report_fd, const std::string &root,
                             const std::function<void(AppHarness &)> &body, const AppOptions &options) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The application's lines go to a file the test can read; standard error
    // (crash reports, sanitizers) stays with the test's.
    fflush(stdout);
    int out = open(output_path(root).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        close(out);
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);

    ::testing::TestPartResultArray results;
    {
        // This thread may carry a reporter of the parent's (a test that
        // expects failures): ours goes in front of it too.
        ::testing::ScopedFakeTestPartResultReporter all(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        ::testing::ScopedFakeTestPartResultReporter own(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        try {
            AppHarness app(root, options);
            body(app);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "exception: " << e.what();
        }
    }
    std::string report;
    bool failed = false;
    for (int i = 0; i < results.size(); ++i) {
        put_record(&report, results.GetTestPartResult(i));
        failed = failed || results.GetTestPartResult(i).failed();
    }
    if (failed) {
        // A note, not a failure: the lines that led up to it.
        fflush(stdout);
        put_record(&report, kNoteType, 0, "",
                   "the application's last lines:\n" +
                       tail_lines(read_file(output_path(root)), kOutputTailLines));
    }
    write_all(report_fd, report);
    close(report_fd);
    fflush(nullptr);
    // Worker threads run on, as in the product: no static destructors.
    _exit(0);
}

} // namespace

void run_app(const std::function<void(AppHarness &)> &body, const AppOptions &options,
             const std::string &label) {
    ScratchDir scratch;
    const std::string root = scratch.file("root");
    const std::string prefix = label.empty() ? "" : label + ": ";
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0) << strerror(errno);
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0) << strerror(errno);
    if (pid == 0) {
        close(fds[0]);
        child_main(fds[1], root, body, options);
    }
    close(fds[1]);

    std::string report;
    const long long end = host_ms() + kChildLimitMs;
    bool hung = false;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        long long left = end - host_ms();
        if (left <= 0) {
            hung = true;
            break;
        }
        if (poll(&p, 1, static_cast<int>(left > 1000 ? 1000 : left)) <= 0)
            continue;
        char buf[4096];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (hung)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    size_t pos = 0;
    std::string type, line, file, message;
    while (get_field(report, &pos, &type) && get_field(report, &pos, &line) &&
           get_field(report, &pos, &file) && get_field(report, &pos, &message)) {
        if (std::stoi(type) == kNoteType) {
            fprintf(stderr, "%s%s\n", prefix.c_str(), message.c_str());
            continue;
        }
        auto t = static_cast<::testing::TestPartResult::Type>(std::stoi(type));
        ::testing::internal::AssertHelper(t, file.empty() ? nullptr : file.c_str(), std::stoi(line),
                                          (prefix + message).c_str()) = ::testing::Message();
    }
    std::string tail = tail_lines(read_file(output_path(root)), kOutputTailLines);
    if (hung)
        ADD_FAILURE() << prefix << "the application did not finish within " << kChildLimitMs / 1000
                      << " s; its last lines:\n"
                      << tail;
    else if (WIFSIGNALED(status))
        ADD_FAILURE() << prefix << "the application process died of signal " << WTERMSIG(status)
                      << "; its last lines:\n"
                      << tail;
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ADD_FAILURE() << prefix << "the application process exited with status " << WEXITSTATUS(status)
                      << "; its last lines:\n"
                      << tail;
}

} // namespace vexor_test
