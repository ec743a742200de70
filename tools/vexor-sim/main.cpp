// vexor-sim: the simulator a person uses. Starts a simulator root, the
// display, the MCM simulator (and optionally the IO board's) and a web page
// on 127.0.0.1 with the live screen, the keys, the boat's controls and the
// CAN trace.

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <sys/file.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bus_trace.h"
#include "http_server.h"
#include "mcm_link.h"
#include "scenario_recorder.h"
#include "os/os_clock.h"
#include "os/os_paths.h"
#include "supervisor.h"
#include "web_api.h"

namespace {

constexpr uint16_t DEFAULT_PORT = 8320;
constexpr const char *DISPLAY = "Q5_Display";
constexpr const char *MCM_SIM = "vexor-mcm-sim";
constexpr const char *IOBOARD_SIM = "vexor-ioboard-sim";
// Left in a root this tool made, so that a later run may wipe it.
constexpr const char *ROOT_MARK = ".vexor-sim-root";
// Held (flock) by the vexor-sim that uses the root, with its pid inside: a
// second one must not wipe the root under the first. Kept through wipes.
constexpr const char *ROOT_LOCK = ".vexor-sim.lock";
// Present: the virtual bus carries frames at the senders' bit rate.
constexpr const char *PACED_FLAG = "can/paced";
// The demo boat beside the programs, and where the page's actions are written.
constexpr const char *DEMO_SCENARIO = "demo.scenario";
constexpr const char *RECORDED_SCENARIO = "recorded.scenario";
// The IO board's port appears once its simulator runs.
constexpr const char *IOBOARD_PORT = "/dev/ttySP2";
constexpr uint64_t IOBOARD_START_TIMEOUT_MS = 5000;
constexpr int LOOP_WAIT_MS = 20;
// While the screen streams, the loop looks at it more often than a frame.
constexpr int STREAM_WAIT_MS = 5;

volatile sig_atomic_t m_stop = 0;
void on_signal(int) {
    m_stop = 1;
}

void usage(FILE *out) {
    std::fprintf(out,
                 "Usage: vexor-sim [--root DIR] [--port N] [--keep-root] [--no-mcm] [--ioboard] [--no-pace]\n"
                 "                 [--scenario FILE | --no-demo]\n"
                 "\n"
                 "Starts the display simulator and a web page to watch and drive it:\n"
                 "a fresh simulator root, Q5_Display in it (a copy in DIR/work, which a\n"
                 "display update replaces), the MCM simulator on its bus and a page on\n"
                 "http://127.0.0.1:%u/ with the live screen, the five keys, the boat's\n"
                 "controls and the CAN trace. When the display ends (a watchdog reset,\n"
                 "an installed update) it is started again, as the board would.\n"
                 "Ctrl-C or SIGTERM stops everything it started; the exit status is 0\n"
                 "when each of them ended cleanly.\n"
                 "\n"
                 "  --root DIR   the simulator root (default $VEXOR_SIM_ROOT, else sim-root/\n"
                 "               in the project folder); wiped at start when it is empty\n"
                 "               or a simulator root, refused otherwise\n"
                 "  --keep-root  keep what the root holds, and its copy of the display\n"
                 "  --port N     the page's port on 127.0.0.1 (default %u; 0 picks a free one)\n"
                 "  --no-mcm     no MCM simulator (drive the bus yourself)\n"
                 "  --scenario FILE  the MCM simulator plays FILE (see vexor-mcm-sim --help)\n"
                 "               instead of the demo boat\n"
                 "  --no-demo    no demo: the boat waits in standby for you\n"
                 "               (the demo, or any scenario, stops at the first key or\n"
                 "               command from the page; what you do there is recorded\n"
                 "               as a scenario in DIR/recorded.scenario)\n"
                 "  --no-pace    frames cross the virtual bus as fast as the host carries\n"
                 "               them, instead of at 250 kbit/s as on the boat's bus\n"
                 "  --ioboard    start the IO board simulator too\n"
                 "\n"
                 "The page's requests work from the shell too:\n"
                 "  curl -s http://127.0.0.1:%u/screen.png -o now.png\n"
                 "  curl -s -X POST 'http://127.0.0.1:%u/key?k=3&a=tap'\n"
                 "  curl -s -X POST --data 'state 2' http://127.0.0.1:%u/mcm\n"
                 "  curl -s 'http://127.0.0.1:%u/trace?since=0'\n"
                 "  curl -s http://127.0.0.1:%u/status\n"
                 "and so do the other tools: vexor-key --root DIR 3 tap, vexor-mcm-sim\n"
                 "--root DIR --command \"soc 40\", vexor-candump --root DIR can0.\n",
                 DEFAULT_PORT, DEFAULT_PORT, DEFAULT_PORT, DEFAULT_PORT, DEFAULT_PORT, DEFAULT_PORT,
                 DEFAULT_PORT);
}

std::string exe_dir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

bool exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The wipe keeps the root folder itself and its lock.
std::string m_wipe_root, m_wipe_keep;
int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
    if (path == m_wipe_root || path == m_wipe_keep)
        return 0;
    return remove(path) == 0 ? 0 : -1;
}

// Whether the root may be wiped. A folder that is not empty and does not
// look like a simulator root is left alone: --root may name any folder by
// mistake.
bool root_may_be_wiped(const std::string &root) {
    struct stat st;
    if (lstat(root.c_str(), &st) != 0)
        return true;
    if (!S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "vexor-sim: %s is not a folder\n", root.c_str());
        return false;
    }
    bool made_by_us = exists(root + "/" + ROOT_MARK);
    if (made_by_us || os_is_sim_root(root))
        return true;
    bool empty = true;
    if (DIR *d = opendir(root.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0 && strcmp(e->d_name, ROOT_LOCK) != 0)
                empty = false;
        closedir(d);
    }
    if (!empty)
        std::fprintf(stderr,
                     "vexor-sim: %s is not a simulator root; not wiping it (choose another --root, or "
                     "--keep-root)\n",
                     root.c_str());
    return empty;
}

// Empties the root but for its lock. Links (the IO board's port) are
// removed, never followed.
bool wipe_root(const std::string &root) {
    m_wipe_root = root;
    m_wipe_keep = root + "/" + ROOT_LOCK;
    if (nftw(root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS) != 0) {
        std::fprintf(stderr, "vexor-sim: cannot wipe %s: %s\n", root.c_str(), strerror(errno));
        return false;
    }
    return true;
}

// Takes the root's lock for the life of this process (the descriptor stays
// open, not inherited by the children). Refuses, naming the holder, when
// another vexor-sim has it. Returns the descriptor, or -1.
int lock_root(const std::string &root) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    const std::string path = root + "/" + ROOT_LOCK;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "vexor-sim: cannot lock %s: %s\n", path.c_str(), strerror(errno));
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char buf[32] = {};
        ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
        long holder = n > 0 ? strtol(buf, nullptr, 10) : 0;
        if (errno == EWOULDBLOCK || errno == EAGAIN)
            std::fprintf(stderr, "vexor-sim: %s is in use by another vexor-sim (pid %ld); stop it or choose another --root\n",
                         root.c_str(), holder);
        else
            std::fprintf(stderr, "vexor-sim: cannot lock %s: %s\n", path.c_str(), strerror(errno));
        close(fd);
        return -1;
    }
    char pid[32];
    int len = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(getpid()));
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid, static_cast<size_t>(len), 0) != len)
        std::fprintf(stderr, "vexor-sim: cannot write %s: %s\n", path.c_str(), strerror(errno));
    return fd;
}

// Copies the display into the root's working folder through a rename, so
// a display still running from the old copy keeps its file.
bool copy_display(const std::string &from, const std::string &to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        std::fprintf(stderr, "vexor-sim: cannot read %s: %s (build it first)\n", from.c_str(),
                     strerror(errno));
        return false;
    }
    const std::string tmp = to + ".tmp";
    int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    bool ok = out >= 0;
    char buf[65536];
    ssize_t n;
    while (ok && (n = read(in, buf, sizeof buf)) != 0) {
        ok = n > 0 && write(out, buf, static_cast<size_t>(n)) == n;
    }
    int err = errno;
    close(in);
    if (out >= 0 && close(out) != 0)
        ok = false;
    if (ok && rename(tmp.c_str(), to.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        unlink(tmp.c_str());
        std::fprintf(stderr, "vexor-sim: cannot copy %s to %s: %s\n", from.c_str(), to.c_str(),
                     strerror(err));
    }
    return ok;
}

bool parse_port(const char *text, uint16_t *port) {
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 65535)
        return false;
    *port = static_cast<uint16_t>(v);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    std::string root;
    if (const char *env = std::getenv("VEXOR_SIM_ROOT"))
        root = env;
    uint16_t port = DEFAULT_PORT;
    bool keep_root = false, mcm = true, ioboard = false, pace = true, demo = true;
    std::string scenario;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            usage(stdout);
            return 0;
        } else if (a == "--root" && i + 1 < argc) {
            root = argv[++i];
        } else if (a == "--port" && i + 1 < argc) {
            if (!parse_port(argv[++i], &port)) {
                std::fprintf(stderr, "vexor-sim: --port wants 0 to 65535, not '%s'\n", argv[i]);
                return 2;
            }
        } else if (a == "--keep-root") {
            keep_root = true;
        } else if (a == "--scenario" && i + 1 < argc) {
            scenario = argv[++i];
        } else if (a == "--no-demo") {
            demo = false;
        } else if (a == "--no-pace") {
            pace = false;
        } else if (a == "--no-mcm") {
            mcm = false;
        } else if (a == "--ioboard") {
            ioboard = true;
        } else {
            std::fprintf(stderr, "vexor-sim: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    const std::string bin = exe_dir();
    if (root.empty())
        root = bin + "/../../sim-root"; // build/bin/ -> the project folder
    if (char *real = realpath(root.c_str(), nullptr)) {
        root = real;
        free(real);
    }
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root == "/") {
        std::fprintf(stderr, "vexor-sim: the root cannot be /\n");
        return 2;
    }

    if (!keep_root && !root_may_be_wiped(root))
        return 1;
    if (lock_root(root) < 0)
        return 1;
    if (!keep_root && !wipe_root(root))
        return 1;
    os_set_sim_root(root.c_str());
    if (os_sim_prepare() != 0)
        return 1;
    if (char *real = realpath(root.c_str(), nullptr)) {
        root = real; // now that it exists, the children see one spelling of it
        free(real);
        os_set_sim_root(root.c_str());
    }
    const std::string mark = root + "/" + ROOT_MARK;
    os_write_default_file(mark, "", 0);
    // The bus's timing is the root's: every process on it reads this.
    const std::string paced = root + "/" + PACED_FLAG;
    if (pace) {
        os_mkdirs(root + "/can");
        os_write_default_file(paced, "", 0);
    } else {
        unlink(paced.c_str());
    }
    const std::string work_copy = root + "/work/" + DISPLAY;
    if (keep_root && exists(work_copy))
        std::printf("vexor-sim: keeping the display in %s\n", work_copy.c_str());
    else if (!copy_display(bin + "/" + DISPLAY, work_copy))
        return 1;

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGPIPE, SIG_IGN);

    const uint64_t start_us = os_clock_now_us();
    auto now_ms = [start_us] { return (os_clock_now_us() - start_us) / 1000; };

    Supervisor supervisor;
    BusTrace trace;
    WebApi api(supervisor, trace, root);
    HttpServer server([&](const HttpRequest &req) { return api.handle(req, now_ms()); });
    if (server.listen(port) != 0) {
        std::fprintf(stderr, "vexor-sim: %s\n", server.error().c_str());
        return 1;
    }
    api.set_port(server.port());
    api.set_gallery(bin + "/../../tests/screens/goldens"); // build/bin/ -> the project folder
    if (trace.start({"can0", "can1"}) != 0)
        std::fprintf(stderr, "vexor-sim: no CAN trace: %s\n", trace.error().c_str());

    // The programs' consoles go to files, which the page shows; the terminal
    // keeps vexor-sim's own lines.
    const std::string logs = root + "/logs";
    os_mkdirs(logs);
    bool started = true;
    if (ioboard) {
        started =
            supervisor.start({"IO board", bin + "/" + IOBOARD_SIM, {"--root", root}, {}, {}, "", false, true, logs + "/ioboard.log"},
                             now_ms()) == 0;
        // The display looks for the board's port once, at start.
        const uint64_t until = now_ms() + IOBOARD_START_TIMEOUT_MS;
        while (started && !exists(os_path(IOBOARD_PORT)) && now_ms() < until && !m_stop)
            os_clock_sleep_us(10000);
        if (started && !exists(os_path(IOBOARD_PORT)))
            std::fprintf(stderr, "vexor-sim: the IO board simulator made no %s\n",
                         os_path(IOBOARD_PORT).c_str());
    }
    if (scenario.empty() && demo && exists(bin + "/" + DEMO_SCENARIO))
        scenario = bin + "/" + DEMO_SCENARIO;
    std::vector<std::string> mcm_args = {"--root", root};
    if (!scenario.empty()) {
        mcm_args.push_back("--scenario");
        mcm_args.push_back(scenario);
    }
    if (started && mcm)
        started = supervisor.start({"MCM", bin + "/" + MCM_SIM, mcm_args, {}, {}, "", false, true, logs + "/mcm.log"}, now_ms()) == 0;
    // The scenario plays until the page's user takes over; what they do is
    // written down as a scenario of its own.
    bool playing = mcm && !scenario.empty();
    ScenarioRecorder recorder(root + "/" + RECORDED_SCENARIO);
    api.on_control = [&](const std::string &line, uint64_t at_ms) {
        if (playing) {
            playing = false;
            std::string reply;
            mcm_link_command(root + "/mcm-sim.sock", "scenario stop", &reply);
            std::printf("vexor-sim: the scenario stops: the controls are yours (recorded in %s)\n",
                        recorder.path().c_str());
            std::fflush(stdout);
        }
        recorder.add(line, at_ms);
    };
    if (started)
        started = supervisor.start({DISPLAY,
                                    work_copy,
                                    {},
                                    {{"VEXOR_SIM_ROOT", root}},
                                    {"WATCHDOG_OFF"},
                                    root + "/work",
                                    true,
                                    true,
                                    logs + "/display.log"},
                                   now_ms()) == 0;
    if (!started) {
        supervisor.stop_all();
        return 1;
    }
    std::printf("vexor-sim: root %s (the programs' consoles are in %s/)\n", root.c_str(), logs.c_str());
    std::printf("vexor-sim: open http://127.0.0.1:%u/ (Ctrl-C stops everything)\n", server.port());
    std::fflush(stdout);

    while (!m_stop) {
        std::vector<pollfd> fds;
        server.add_poll_fds(&fds);
        api.add_poll_fds(server, &fds);
        poll(fds.data(), fds.size(), api.streaming(server) ? STREAM_WAIT_MS : LOOP_WAIT_MS);
        server.handle(fds, now_ms());
        api.tick(now_ms());
        api.feed_streams(&server, now_ms());
        supervisor.tick(now_ms());
    }
    std::printf("vexor-sim: stopping\n");
    std::fflush(stdout);
    int result = supervisor.stop_all();
    trace.stop();
    return result;
}
