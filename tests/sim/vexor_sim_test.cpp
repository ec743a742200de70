// vexor-sim as a person runs it: a root, the display, the MCM simulator and
// the page's requests over loopback, then SIGTERM.

#include "display_process.h"
#include "vexor_test.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <regex>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vexor_test;

namespace {

// The limit for whatever waits on a program to start, react or exit; kRequestMs bounds a single
// HTTP exchange.
constexpr int kStartMs = 30000;
constexpr int kRequestMs = 10000;

// What came back for one request. A status of 0 means that there was no usable answer, so a
// comparison with an expected status fails without a separate error path.
struct Reply {
    int status = 0;
    std::string head;
    std::string body;
};

// One request on a fresh connection, read to the end (the server closes).
Reply request(uint16_t port, const std::string &raw) {
    Reply r;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection is an ordinary result while the simulator is starting: the empty reply
    // lets the callers that poll simply try again.
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        if (fd >= 0)
            close(fd);
        return r;
    }
    (void)!send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
    std::string all;
    // The limit covers the whole exchange, not the gap between two reads, so an answer that
    // trickles in cannot stretch it.
    const long long end = host_ms() + kRequestMs;
    for (;;) {
        // Waits in slices of 100 ms, so that the deadline is looked at even when nothing arrives.
        pollfd p = {fd, POLLIN, 0};
        if (host_ms() > end || poll(&p, 1, 100) < 0)
            break;
        char buf[8192];
        // When poll times out there is nothing to read, and the 1 stands in for a byte count to
        // keep the loop going. A real read gives 0 once the server has closed and a negative value
        // on an error, and both end the loop.
        ssize_t n = p.revents ? read(fd, buf, sizeof buf) : 1;
        if (n <= 0)
            break;
        if (p.revents)
            all.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    size_t split = all.find("\r\n\r\n");
    // An answer cut off before the blank line, or one that is not HTTP/1.1, keeps status 0.
    if (all.rfind("HTTP/1.1 ", 0) != 0 || split == std::string::npos)
        return r;
    // The status follows the nine characters of "HTTP/1.1 ": in "HTTP/1.1 404 Not Found"
    // characters 9 to 11 are 404.
    r.status = std::stoi(all.substr(9, 3));
    r.head = all.substr(0, split);
    r.body = all.substr(split + 4);
    return r;
}

// The Host header carries the address and port the server is reached at, because a request naming
// another host is answered with 403.
Reply get(uint16_t port, const std::string &target) {
    return request(port,
                   "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
}

// Content-Length is sent for an empty body too, as 0. It counts bytes, so "state 3" is announced
// as 7.
Reply post(uint16_t port, const std::string &target, const std::string &body = "") {
    return request(port, "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// /status read as JSON; an empty object when it is not.
nlohmann::json status_json(const std::string &body) {
    // With exceptions turned off a parse error gives a discarded value, which is not an object.
    // Callers can then ask for members with a default even when the request itself failed and the
    // body is empty.
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

// Pids of the processes /status lists as running.
std::vector<int> running_pids(const std::string &status) {
    // A process without a "running" member counts as stopped, and one that runs without a pid adds
    // -1, so the number of entries is still the number of running processes.
    std::vector<int> pids;
    for (const auto &p : status_json(status).value("processes", nlohmann::json::array()))
        if (p.value("running", false))
            pids.push_back(p.value("pid", -1));
    return pids;
}

// Gives -1 when the display is not running or the status could not be read, so a caller waiting
// for a restart can test for a pid above 0.
int display_pid(const std::string &status) {
    for (const auto &p : status_json(status).value("processes", nlohmann::json::array()))
        if (p.value("name", "") == "Q5_Display" && p.value("running", false))
            return p.value("pid", -1);
    return -1;
}

// vexor-sim on a scratch root and a free port, up until the display reads
// keys and shows a page.
class SimProcess {
  public:
    // Without the demo: the tests drive the boat themselves.
    explicit SimProcess(std::vector<std::string> extra = {"--no-demo"})
        : m_proc(m_root.path(), {}, "vexor-sim", with(m_root.path(), std::move(extra))) {}
    // Puts the arguments common to all runs before the extra ones. Port 0 has the system choose a
    // free port, which start() then learns from the program's output. Being static, it does not
    // depend on the half-built object when the constructor's initialiser list calls it.
    static std::vector<std::string> with(const std::string &root, std::vector<std::string> extra) {
        std::vector<std::string> args = {"--root", root, "--port", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    // Starts the program, reads its port from the line it prints, then waits until the display and
    // the MCM simulator both answer. False means that one of these steps failed or ran out of
    // time; port() is meaningful only after the port line was seen.
    bool start() {
        if (!m_proc.start())
            return false;
        std::smatch m;
        std::regex re("open http://127\\.0\\.0\\.1:([0-9]+)/");
        if (!m_proc.wait_until([&] { return std::regex_search(m_proc.out(), m, re); }, kStartMs))
            return false;
        // The match points into the string that out() returns, so the number is taken from it at
        // once, before a later wait can add output to that string.
        m_port = static_cast<uint16_t>(std::stoi(m[1]));
        // The display has opened its keypad once a release goes through,
        // and its framebuffer a moment later; the MCM simulator takes
        // commands once its socket accepts.
        return m_proc.wait_until(
            [&] {
                // Checked from left to right, so the screen is not asked for until the key goes
                // through, and the socket not tried until there is a screen. A release without a
                // press is used because it does not tap a key on the display.
                return post(m_port, "/key?k=5&a=release").status == 200 &&
                       get(m_port, "/screen.png").status == 200 && mcm_accepts();
            },
            kStartMs);
    }
    // Probes the MCM simulator's socket by connecting and closing again, without sending a
    // command. A socket file that exists but has no listener fails the connect, so this tells more
    // than looking for the file.
    bool mcm_accepts() const {
        const std::string path = m_root.file("mcm-sim.sock");
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        // The path needs room for its closing zero. The copy below leaves that zero out, as addr
        // is zeroed beforehand; >= therefore refuses a path that would fill sun_path completely.
        if (path.size() >= sizeof addr.sun_path)
            return false;
        memcpy(addr.sun_path, path.c_str(), path.size());
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        if (fd >= 0)
            close(fd);
        return ok;
    }
    uint16_t port() const { return m_port; }
    DisplayProcess &proc() { return m_proc; }
    const ScratchDir &root() const { return m_root; }

  private:
    // Must stay declared before m_proc: members are built in this order and the constructor uses
    // the root's path to build m_proc. They are destroyed in reverse, so the process object goes
    // before its folder object.
    ScratchDir m_root;
    DisplayProcess m_proc;
    uint16_t m_port = 0;
};

// Shares one running simulator among the tests of the suite, as starting it is slow. What a test
// changes is seen by the tests after it, so those that move the screen or the boat put it back at
// their end, with key 1 or "state 4".
class VexorSimTest : public ::testing::Test {
  protected:
    // A failed start fails each test: an assertion here would only have them
    // skipped, which the test run does not count as a failure.
    static void SetUpTestSuite() {
        // The pointer is kept even when start() fails, because SetUp reads the program's output
        // through it for the failure message.
        s_sim = new SimProcess;
        s_started = s_sim->start();
    }
    static void TearDownTestSuite() {
        delete s_sim;
        s_sim = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test's body from running, so no test sends requests
        // to a simulator that is not there.
        ASSERT_TRUE(s_started) << "vexor-sim did not come up:\n"
                               << s_sim->proc().out() << s_sim->proc().err() << "display's console:\n"
                               << read_file(s_sim->root().file("logs/display.log"));
    }
    uint16_t port() const { return s_sim->port(); }
    static SimProcess *s_sim;
    static bool s_started;
};
SimProcess *VexorSimTest::s_sim = nullptr;
bool VexorSimTest::s_started = false;

// Looks in the page's text for the paths its controls call. This catches a control that was
// dropped or points to another path, but does not run the page's script.
TEST_F(VexorSimTest, page_is_served_with_its_keys_controls_and_trace) {
    Reply r = get(port(), "/");
    ASSERT_EQ(r.status, 200);
    EXPECT_NE(r.head.find("Content-Type: text/html"), std::string::npos);
    for (const char *part :
         {"<html", "/screen.stream", "/ui", "/log?p=", "/key?k=", "/mcm", "/trace?since=", "/status", "state 2"})
        EXPECT_NE(r.body.find(part), std::string::npos) << part;
}

TEST_F(VexorSimTest, screen_is_the_shown_page_as_a_320_by_240_png) {
    Reply r = get(port(), "/screen.png");
    ASSERT_EQ(r.status, 200);
    EXPECT_NE(r.head.find("Content-Type: image/png"), std::string::npos);
    // A PNG starts with an 8-byte signature, then the IHDR chunk: its length at 8, its type at 12,
    // width at 16 and height at 20. More than 24 bytes are needed before these can be read.
    ASSERT_GT(r.body.size(), 24u);
    EXPECT_EQ(r.body.substr(1, 3), "PNG");
    EXPECT_EQ(r.body.substr(12, 4), "IHDR");
    // Reads a big-endian number, as PNG stores them: 00 00 01 40 is 320. The bytes are taken as
    // unsigned char, since a signed one of 0x80 or more would spread its sign into the higher
    // bits.
    auto be32 = [&](size_t at) {
        const auto *b = reinterpret_cast<const unsigned char *>(r.body.data() + at);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    };
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 240u);
}

// The parts of the screen stream read within timeout_ms, as PNG files.
std::vector<std::string> stream_parts(int fd, size_t want, int timeout_ms, std::string *head) {
    std::vector<std::string> parts;
    std::string in;
    const long long end = host_ms() + timeout_ms;
    while (parts.size() < want && host_ms() < end) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buf[16384];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            in.append(buf, static_cast<size_t>(n));
        }
        // The head is cut off on the first call on a connection. A later call passes the same, now
        // filled, string, and its input is then taken as starting directly with a part.
        if (head->empty()) {
            size_t split = in.find("\r\n\r\n");
            if (split == std::string::npos)
                continue;
            *head = in.substr(0, split);
            in.erase(0, split + 4);
        }
        std::smatch m;
        // Anchored at the start of the buffer, so that bytes inside a PNG that happen to look like
        // a part's header are not taken for one.
        static const std::regex part("^--frame\r\nContent-Type: image/png\r\nContent-Length: ([0-9]+)\r\n\r\n");
        while (std::regex_search(in, m, part)) {
            const size_t start = static_cast<size_t>(m.length(0)), len = std::stoul(m[1]);
            // Waits for the whole image and the line end after it. With a header of 70 bytes and
            // an image of 5000, that takes 5072 bytes in the buffer.
            if (in.size() < start + len + 2)
                break;
            parts.push_back(in.substr(start, len));
            EXPECT_EQ(in.substr(start + len, 2), "\r\n");
            // This invalidates the match, which points into the buffer; start and len were copied
            // out for that reason, and the loop searches afresh.
            in.erase(0, start + len + 2);
        }
    }
    return parts;
}

// Gives a connected socket that the caller must close, or -1. Unlike request() it leaves the
// connection open, which the screen stream needs.
int connect_to(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST_F(VexorSimTest, screen_stream_sends_the_screen_now_and_again_when_it_changes) {
    int fd = connect_to(port());
    ASSERT_GE(fd, 0);
    const std::string req = "GET /screen.stream HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port()) + "\r\n\r\n";
    // The connection is used by hand here, because request() reads until the server closes and a
    // stream stays open.
    ASSERT_EQ(send(fd, req.data(), req.size(), MSG_NOSIGNAL), static_cast<ssize_t>(req.size()));
    std::string head;
    std::vector<std::string> first = stream_parts(fd, 1, kRequestMs, &head);
    EXPECT_NE(head.find("Content-Type: multipart/x-mixed-replace; boundary=frame"), std::string::npos) << head;
    // The answer has no end known in advance, so it must not announce a length.
    EXPECT_EQ(head.find("Content-Length"), std::string::npos) << head;
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].substr(1, 3), "PNG");
    // A key moves to the next screen (key 5 does on every screen, where key 2
    // does nothing on standby): the stream follows without being asked.
    ASSERT_EQ(post(port(), "/key?k=5&a=tap").status, 200);
    // Reads on from the same connection without a new request. The head filled by the first call
    // tells stream_parts that no HTTP head comes now.
    std::vector<std::string> next = stream_parts(fd, 1, kStartMs, &head);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next[0], first[0]);
    // The other requests are served while the stream stays open.
    EXPECT_EQ(get(port(), "/status").status, 200);
    close(fd);
    EXPECT_EQ(post(port(), "/key?k=1&a=tap").status, 200); // home again
}

TEST_F(VexorSimTest, ui_tree_frame_names_and_consoles_are_served) {
    // The display serves its tree once its start-up is over.
    Reply ui;
    // The result of the wait is not checked here: ui keeps the last answer, and the assertion
    // below prints its body if the tree never came.
    s_sim->proc().wait_until([&] { return (ui = get(port(), "/ui")).status == 200; }, kStartMs);
    ASSERT_EQ(ui.status, 200) << ui.body;
    EXPECT_NE(ui.body.find("{\"type\":\"obj\""), std::string::npos) << ui.body;
    EXPECT_NE(ui.body.find("\"layer\":\"screen\",\"depth\":0"), std::string::npos) << ui.body;

    Reply names = get(port(), "/frames");
    ASSERT_EQ(names.status, 200);
    for (const char *n : {"\"702\":\"MCM state\"", "\"18A\":\"battery status\"", "\"0FFFFFF2\":\"update line\""})
        EXPECT_NE(names.body.find(n), std::string::npos) << n << " in " << names.body;

    // The programs' consoles are in files under the root, not on the terminal.
    const std::string status = get(port(), "/status").body;
    EXPECT_NE(status.find("\"log\":\"" + s_sim->root().path() + "/logs/display.log\""), std::string::npos) << status;
    std::string display_log;
    // Waits for the display's first output, and keeps the text for the comparisons below.
    ASSERT_TRUE(s_sim->proc().wait_until(
        [&] { return !(display_log = read_file(s_sim->root().file("logs/display.log"))).empty(); }, kStartMs));
    // The first line serves as a sample: it must be missing from the simulator's own output and
    // stand at the start of what /log returns.
    const std::string first_line = display_log.substr(0, display_log.find('\n'));
    EXPECT_EQ(s_sim->proc().out().find(first_line), std::string::npos) << first_line;
    Reply from_start = get(port(), "/log?p=1&from=0");
    ASSERT_EQ(from_start.status, 200);
    EXPECT_EQ(from_start.body.substr(0, first_line.size()), first_line);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(from_start.head, m, std::regex("X-Log-Next: ([0-9]+)")));
    // The header gives the position to continue from. Reading started at 0, so it equals the
    // number of bytes received.
    EXPECT_EQ(std::stoul(m[1]), from_start.body.size());
    Reply later = get(port(), "/log?p=1&from=" + std::string(m[1]));
    EXPECT_EQ(later.status, 200);
    // The two answers joined must match the file without a gap or overlap. The display may have
    // written more since, so the file is cut to their length: 500 and 40 bytes are compared with
    // its first 540.
    EXPECT_EQ(from_start.body + later.body, read_file(s_sim->root().file("logs/display.log")).substr(0, from_start.body.size() + later.body.size()));
    for (const char *bad : {"/log?p=9", "/log?p=x", "/log?p=1&from=-1", "/log"})
        EXPECT_EQ(get(port(), bad).status, 400) << bad;
}

TEST_F(VexorSimTest, gallery_serves_the_golden_screenshots_by_name_only) {
    Reply list = get(port(), "/goldens");
    ASSERT_EQ(list.status, 200);
    const nlohmann::json names = nlohmann::json::parse(list.body, nullptr, false);
    ASSERT_TRUE(names.is_array() && !names.empty() && names[0].is_string()) << list.body;
    // Taken from the list the server gave, so the test does not depend on which screenshots exist.
    const std::string name = names[0];
    Reply one = get(port(), "/golden?name=" + name);
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.body, read_file(std::string(VEXOR_SOURCE_DIR) + "/tests/screens/goldens/" + name));
    // A name that leaves the folder, even percent-encoded, or starts with a dot is refused as
    // malformed with 400, and so is a missing name. A well-formed name without a file gives 404.
    struct Case {
        const char *target;
        int status;
    } cases[] = {{"/golden?name=../../README.md", 400}, {"/golden?name=%2e%2e%2fx.png", 400},
                 {"/golden?name=.hidden.png", 400},     {"/golden?name=none_such.png", 404},
                 {"/golden", 400}};
    for (const Case &c : cases)
        EXPECT_EQ(get(port(), c.target).status, c.status) << c.target;
}

TEST_F(VexorSimTest, a_second_simulator_on_the_root_in_use_is_refused_and_wipes_nothing) {
    // The display program in the root's work folder is the witness: it is there before the second
    // simulator starts, and must still be there after that one has given up.
    const std::string display = s_sim->root().file("work/Q5_Display");
    ASSERT_TRUE(file_exists(display));
    DisplayProcess second(s_sim->root().path(), {}, "vexor-sim",
                          {"--root", s_sim->root().path(), "--port", "0"});
    ASSERT_TRUE(second.start());
    // The second program has to end by itself with status 1; no signal is sent to it.
    ProcessResult r = second.wait(kStartMs);
    EXPECT_EQ(r.status, 1);
    const std::string holder = "in use by another vexor-sim (pid " + std::to_string(s_sim->proc().pid()) + ")";
    // The message must name the process that holds the root, so the text is built from the first
    // simulator's pid.
    EXPECT_NE(r.err.find(holder), std::string::npos) << r.err;
    EXPECT_TRUE(file_exists(display));
    EXPECT_EQ(get(port(), "/screen.png").status, 200);
}

TEST_F(VexorSimTest, key_press_reaches_the_display_which_clicks_the_buzzer) {
    // The buzzer is seen through its PWM file under the root; a duty cycle above 0 means that it
    // sounds.
    const std::string duty = s_sim->root().file("sys/class/pwm/pwmchip0/pwm0/duty_cycle");
    ASSERT_EQ(post(port(), "/key?k=3&a=press").status, 200);
    // The click lasts 100 ms of the display's time: watch the file closely.
    bool clicked = false;
    const long long end = host_ms() + kStartMs;
    while (!clicked && host_ms() < end) {
        std::string d = read_file(duty);
        // The file can be missing or empty at the moment it is read, and std::stol throws on an
        // empty string, so that is tested first.
        clicked = !d.empty() && std::stol(d) > 0;
        // Gives up the processor without sleeping, since a sleep could outlast the short click.
        sched_yield();
    }
    EXPECT_TRUE(clicked);
    EXPECT_EQ(post(port(), "/key?k=3&a=release").status, 200);
    // The page is told the buzzer sounded.
    const std::string status = get(port(), "/status").body;
    const nlohmann::json buzzer = status_json(status).value("buzzer", nlohmann::json::object());
    EXPECT_TRUE(buzzer.contains("on") && buzzer["on"].is_boolean()) << status;
    // At least one, not exactly one: the simulator is shared, and keys pressed by other tests may
    // have sounded the buzzer too.
    EXPECT_GE(buzzer.value("sounds", 0u), 1u) << status;
}

TEST_F(VexorSimTest, state_change_on_the_mcm_reaches_the_bus_trace) {
    Reply r = post(port(), "/mcm", "state 3");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "ok\n");
    // The state frame leads with the operating state.
    std::regex line("^\\([0-9]+\\.[0-9]{6}\\) can0 702#03[0-9A-F]{14}$");
    // The position in the trace from which to read on. Each answer names the next one in
    // X-Trace-Next, so a round fetches what came after the last and nothing is missed between two
    // requests.
    uint64_t since = 0;
    bool seen = false;
    const long long end = host_ms() + kStartMs;
    while (!seen && host_ms() < end) {
        Reply t = get(port(), "/trace?since=" + std::to_string(since));
        ASSERT_EQ(t.status, 200);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(t.head, m, std::regex("X-Trace-Next: ([0-9]+)")));
        uint64_t next = std::stoull(m[1]);
        EXPECT_GE(next, since);
        since = next;
        std::istringstream in(t.body);
        for (std::string l; std::getline(in, l);)
            seen = seen || std::regex_match(l, line);
        sched_yield();
    }
    EXPECT_TRUE(seen);
    // Back to standby for the tests that share this simulator.
    EXPECT_EQ(post(port(), "/mcm", "state 4").status, 200);
}

TEST_F(VexorSimTest, status_lists_the_running_processes) {
    Reply r = get(port(), "/status");
    ASSERT_EQ(r.status, 200);
    EXPECT_NE(r.head.find("application/json"), std::string::npos);
    const nlohmann::json status = status_json(r.body);
    // The size is checked with a fatal assertion because the next line indexes the array, and
    // operator[] on a constant JSON array does not check its bounds.
    ASSERT_EQ(status.value("processes", nlohmann::json::array()).size(), 2u) << r.body;
    EXPECT_EQ(status["processes"][0].value("name", ""), "MCM") << r.body;
    EXPECT_GT(display_pid(r.body), 0) << r.body;
    EXPECT_EQ(running_pids(r.body).size(), 2u) << r.body;
    EXPECT_EQ(status.value("root", ""), s_sim->root().path()) << r.body;
}

// Sends each request as raw text, since get() and post() would supply the correct host and length
// that several cases leave out or distort. The status tells which check refused it: a file-naming
// command or "quit" gives 403 even behind a blank, and two lines in one body give 400. The
// oversized body is announced but not sent, so 413 has to follow from its length alone.
TEST_F(VexorSimTest, requests_it_must_not_serve_are_refused) {
    const std::string p = std::to_string(port());
    const std::string host = "Host: 127.0.0.1:" + p + "\r\n";
    struct Case {
        const char *name;
        std::string raw;
        int status;
    } cases[] = {
        {"unknown path", "GET /etc/passwd HTTP/1.1\r\n" + host + "\r\n", 404},
        {"another site's name as host", "GET /status HTTP/1.1\r\nHost: evil.example:" + p + "\r\n\r\n", 403},
        {"post from another site's page",
         "POST /mcm HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\nContent-Length: 7\r\n\r\nstate 2",
         403},
        {"key out of range", "POST /key?k=6&a=tap HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 400},
        {"unknown key action", "POST /key?k=1&a=hold HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n", 400},
        {"key by GET", "GET /key?k=1&a=tap HTTP/1.1\r\n" + host + "\r\n", 405},
        {"command naming a file",
         "POST /mcm HTTP/1.1\r\n" + host + "Content-Length: 26\r\n\r\nupdate-archive /etc/passwd", 403},
        {"command naming a file after a blank",
         "POST /mcm HTTP/1.1\r\n" + host + "Content-Length: 26\r\n\r\n send-update /etc/hostname", 403},
        {"quit", "POST /mcm HTTP/1.1\r\n" + host + "Content-Length: 6\r\n\r\n quit\n", 403},
        {"two command lines", "POST /mcm HTTP/1.1\r\n" + host + "Content-Length: 12\r\n\r\nstate 2\nquit",
         400},
        {"body over the cap", "POST /mcm HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\n", 413},
        {"two lengths", "POST /mcm HTTP/1.1\r\n" + host + "Content-Length: 7\r\nContent-Length: 8\r\n\r\nstate 2",
         400},
        {"a body in chunks", "POST /mcm HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n7\r\nstate 2\r\n0\r\n\r\n",
         411},
        {"head over the cap", "GET / HTTP/1.1\r\n" + host + "X: " + std::string(9000, 'a') + "\r\n\r\n", 431},
        {"no host", "GET / HTTP/1.1\r\n\r\n", 400},
        {"bad trace position", "GET /trace?since=-1 HTTP/1.1\r\n" + host + "\r\n", 400},
    };
    // The cases run on one simulator, each on its own connection, so a request that brought the
    // server down would also fail the cases after it.
    for (const Case &c : cases)
        EXPECT_EQ(request(port(), c.raw).status, c.status) << c.name;
    // Still serving, and the MCM simulator still runs.
    EXPECT_EQ(running_pids(get(port(), "/status").body).size(), 2u);
}

// Uses a simulator of its own, because it kills the display and ends the program, which the shared
// one would not survive.
TEST(VexorSimLifecycle, restarts_a_display_that_dies_and_stops_everything_on_sigterm) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.proc().out() << sim.proc().err();
    EXPECT_TRUE(file_exists(sim.root().file("work/Q5_Display")));
    // Kept to tell the restarted display from the one killed below.
    const int first = display_pid(get(sim.port(), "/status").body);
    ASSERT_GT(first, 0);
    // What a watchdog reset does to it.
    ASSERT_EQ(kill(first, SIGKILL), 0);
    std::string status;
    ASSERT_TRUE(sim.proc().wait_until(
        [&] {
            // Kept outside the lambda, as the checks after the wait read the same answer. Between
            // the death and the restart display_pid gives -1, and before the death is noticed it
            // may still give the old pid; neither ends the wait.
            status = get(sim.port(), "/status").body;
            int pid = display_pid(status);
            return pid > 0 && pid != first;
        },
        kStartMs))
        << status;
    // Exactly one restart, with the cause recorded in the status; SIGKILL is signal 9. The
    // program's own output must report the cause too.
    EXPECT_NE(status.find("\"restarts\":1"), std::string::npos) << status;
    EXPECT_NE(status.find("killed by signal 9"), std::string::npos) << status;
    EXPECT_NE(sim.proc().out().find("Q5_Display killed by signal 9"), std::string::npos);
    // Up again once it reads the keys, so that it shuts down in order.
    ASSERT_TRUE(sim.proc().wait_until([&] { return post(sim.port(), "/key?k=5&a=release").status == 200; },
                                      kStartMs));

    // Taken from the status after the restart, so it holds the new display's pid. It has to be
    // read before SIGTERM, as there is no server to ask afterwards.
    const std::vector<int> children = running_pids(status);
    ASSERT_EQ(children.size(), 2u);
    sim.proc().send_signal(SIGTERM);
    ProcessResult r = sim.proc().wait(kStartMs);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Signal 0 delivers nothing and only tests whether the process exists; ESRCH means that it is
    // gone. A child not yet reaped by its parent would still be found, so this also shows that
    // none was left as a zombie.
    for (int pid : children)
        EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "pid " << pid << " is left";
    // Status 0 shows that both programs ended by themselves, not by a signal as the first display
    // did.
    EXPECT_NE(r.out.find("Q5_Display exited with status 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("MCM exited with status 0"), std::string::npos) << r.out;
}

} // namespace

namespace {

// The folder holds a file but was not set up by a simulator. The program must exit with status 1,
// leave the file's content alone and not create its work folder there.
TEST(VexorSimRoot, a_folder_that_is_not_a_simulator_root_is_never_wiped) {
    ScratchDir dir;
    ASSERT_TRUE(write_file(dir.file("notes/precious.txt"), "keep me"));
    DisplayProcess sim(dir.path(), {}, "vexor-sim", {"--root", dir.path(), "--port", "0"});
    ASSERT_TRUE(sim.start());
    ProcessResult r = sim.wait(kStartMs);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not a simulator root; not wiping it"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir.file("notes/precious.txt")), "keep me");
    EXPECT_FALSE(file_exists(dir.file("work")));
}

} // namespace

namespace {

// Left alone, ./run's boat plays the demo; the first control from the page
// hands the boat over and starts a recording of what the user does.
TEST(VexorSimDemo, the_demo_boat_drives_until_the_page_takes_the_controls) {
    // Built without SimProcess, whose default turns the demo off, and whose wait for readiness
    // sends a key release that would count as a control from the page.
    ScratchDir root;
    DisplayProcess sim(root.path(), {}, "vexor-sim", {"--root", root.path(), "--port", "0"});
    ASSERT_TRUE(sim.start());
    std::smatch m;
    std::regex url("open http://127\\.0\\.0\\.1:([0-9]+)/");
    ASSERT_TRUE(sim.wait_until([&] { return std::regex_search(sim.out(), m, url); }, kStartMs)) << sim.err();
    const uint16_t port = static_cast<uint16_t>(std::stoi(m[1]));

    // Nobody touches anything, and the boat leaves standby for a trip.
    bool driving = false;
    uint64_t since = 0;
    // Four times the usual limit, 120 s, as the demo reaches the trip in its own time.
    const long long end = host_ms() + 4 * kStartMs;
    while (!driving && host_ms() < end) {
        Reply t = get(port, "/trace?since=" + std::to_string(since));
        std::smatch next;
        // If a request fails, since keeps its value and the next round asks for the same part
        // again.
        if (std::regex_search(t.head, next, std::regex("X-Trace-Next: ([0-9]+)")))
            since = std::stoull(next[1]);
        // Operating state 2 in the first byte of the MCM's state frame is what counts as driving
        // here.
        driving = t.body.find(" can0 702#02") != std::string::npos;
        // The condition never holds, so this is a pause of 100 ms between two looks at the trace.
        sim.wait_until([] { return false; }, 100);
    }
    EXPECT_TRUE(driving) << "the demo never drove";

    // This command is the first control from the page: it must stop the demo and also be the first
    // thing recorded.
    ASSERT_EQ(post(port, "/mcm", "soc 55").status, 200);
    EXPECT_TRUE(sim.wait_for_output("the scenario stops: the controls are yours", kStartMs)) << sim.out();
    ASSERT_EQ(post(port, "/key?k=3&a=tap").status, 200);
    // Read right after the key's answer, so both actions must be in the file by the time their
    // requests are answered. The line breaks in the patterns make sure that each stands on a line
    // of its own.
    const std::string recorded = read_file(root.file("recorded.scenario"));
    EXPECT_NE(recorded.find("\nsoc 55\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\nkey 3 tap\n"), std::string::npos) << recorded;
    EXPECT_EQ(recorded.rfind("# Recorded on vexor-sim's page", 0), 0u) << recorded;
    sim.send_signal(SIGTERM);
    // SIGTERM must lead to an orderly end after the demo has been handed over, too.
    EXPECT_EQ(sim.wait(kStartMs).status, 0);
}

} // namespace
