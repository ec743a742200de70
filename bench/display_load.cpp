// The running display's CPU and its heartbeat, idle and at full bus load.
//
// Starts build/bin/Q5_Display (and, unless --no-mcm, vexor-mcm-sim) in a
// fresh simulator root, then for each phase measures the display's CPU time
// from /proc (the whole process and its CAN poll thread) against the wall
// time, and the largest gap between two of its heartbeats (0x764) heard on
// can0. Phases: idle (the MCM's own traffic only), then full load: frames
// sent on can0 at the rate a 250 kbit/s bus carries 8-byte frames (2252/s),
// either every one a bitmap page with every bit set (the most console
// output per frame) or a random mix of every identifier the display
// decodes. The display's standard output is read by this program as fast as
// it comes, or at a serial console's pace (--console-bps).
//
//   build/bin/bench_display_load [--seconds S] [--no-mcm] [--console-bps N] [--nice N] [-v]
// (-v: the CPU of every thread of the display; --nice N: every thread of
// the display, the MCM simulator and this program at nice value N, for a
// shared machine whose load would otherwise be what the heartbeat shows)
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench_process.h"
#include "can_node.h"
#include "os/os_clock.h"
#include "os/os_paths.h"

namespace {

constexpr double FULL_LOAD_FPS = 250000.0 / 111.0; // 8-byte standard frames
constexpr uint32_t HEARTBEAT_ID = 0x764;

std::string bin_dir() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "build/bin";
    self[n] = '\0';
    return std::filesystem::path(self).parent_path().string();
}

pid_t spawn(const std::vector<std::string> &argv, const std::string &root, int out_fd) {
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    setenv("VEXOR_SIM_ROOT", root.c_str(), 1);
    setenv("WATCHDOG_OFF", "1", 1);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out_fd >= 0 ? out_fd : null, 1);
    dup2(null, 2);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

// CPU seconds (user + system) of a process or one of its threads.
double cpu_seconds(const std::string &stat_path) {
    FILE *f = fopen(stat_path.c_str(), "r");
    if (!f)
        return 0;
    char buf[2048];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    const char *p = strrchr(buf, ')');
    if (!p)
        return 0;
    // Fields after the name: state is field 3; utime 14, stime 15.
    unsigned long long utime = 0, stime = 0;
    int field = 2;
    for (const char *q = p + 1; *q && field < 15; ++q) {
        if (*q == ' ') {
            ++field;
            if (field == 14)
                utime = strtoull(q + 1, nullptr, 10);
            else if (field == 15)
                stime = strtoull(q + 1, nullptr, 10);
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

std::string thread_stat(pid_t pid, const char *name) {
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = opendir(dir.c_str());
    std::string found;
    while (struct dirent *e = d ? readdir(d) : nullptr) {
        if (e->d_name[0] == '.')
            continue;
        FILE *f = fopen((dir + "/" + e->d_name + "/comm").c_str(), "r");
        char comm[64] = {};
        if (f) {
            if (!fgets(comm, sizeof comm, f))
                comm[0] = '\0';
            fclose(f);
        }
        if (std::string(comm) == std::string(name) + "\n")
            found = dir + "/" + e->d_name + "/stat";
    }
    if (d)
        closedir(d);
    return found;
}

// Hears the display's heartbeats and keeps the largest gap. It counts
// every frame it hears: the virtual bus drops frames for a listener that
// falls behind (as a receiver that overflows), so a phase in which it heard
// fewer frames than were sent may have lost a heartbeat on the way, and its
// gap then says nothing of the display.
struct HeartbeatWatch {
    CanNode node;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> last_us{0}, worst_gap_us{0}, beats{0}, heard{0};
    std::thread thread;

    bool start() {
        if (node.open("can0") != 0)
            return false;
        thread = std::thread([this] {
            while (!stop) {
                CANBUS_FRAME_T f;
                if (node.receive(&f, 50) != 1)
                    continue;
                ++heard;
                if ((f.can_id & CANBUS_EFF_MASK) != HEARTBEAT_ID || (f.can_id & CANBUS_EFF_FLAG))
                    continue;
                uint64_t now = os_clock_now_us();
                uint64_t last = last_us.exchange(now);
                if (last != 0 && now - last > worst_gap_us)
                    worst_gap_us = now - last;
                ++beats;
            }
        });
        return true;
    }
    void reset() {
        worst_gap_us = 0;
        beats = 0;
        heard = 0;
    }
    ~HeartbeatWatch() {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

// Reads the display's output, as fast as it comes or at bytes_per_s.
struct OutputReader {
    int fd;
    long bytes_per_s;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> bytes{0};
    std::thread thread;
    OutputReader(int fd_, long bps) : fd(fd_), bytes_per_s(bps) {
        thread = std::thread([this] {
            char buf[65536];
            uint64_t started = os_clock_now_us();
            while (!stop) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0)
                    continue;
                size_t want = sizeof buf;
                if (bytes_per_s > 0) {
                    // Take no more than the console could have shown by now.
                    uint64_t allowed = (os_clock_now_us() - started) * uint64_t(bytes_per_s) / 1000000;
                    if (allowed <= bytes) {
                        usleep(1000);
                        continue;
                    }
                    want = std::min<uint64_t>(want, allowed - bytes);
                }
                ssize_t n = read(fd, buf, want);
                if (n <= 0)
                    break;
                bytes += uint64_t(n);
            }
        });
    }
    ~OutputReader() {
        stop = true;
        thread.join();
    }
};

CANBUS_FRAME_T make(uint32_t id, std::initializer_list<uint8_t> d) {
    CANBUS_FRAME_T f = {};
    f.can_id = id;
    f.len = uint8_t(d.size());
    std::copy(d.begin(), d.end(), f.data);
    return f;
}

// One frame of the given load kind.
CANBUS_FRAME_T load_frame(bool bitmaps, std::mt19937 &rng, uint64_t i) {
    static const uint32_t BITMAPS[] = {0x182, 0x282, 0x382, 0x482};
    if (bitmaps)
        return make(BITMAPS[i % 4], {uint8_t(i / 4 % 5), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    static const uint32_t IDS[] = {0x181, 0x281, 0x381, 0x481, 0x201, 0x18A, 0x28A, 0x182, 0x282,
                                   0x382, 0x482, 0x198, 0x1EE, 0x2EE, 0x702, 0x664, 0x665, 0x667,
                                   0x66F, 0x123, 0x7FF};
    CANBUS_FRAME_T f = {};
    f.can_id = IDS[rng() % (sizeof IDS / sizeof IDS[0])];
    f.len = uint8_t(rng() % 9);
    for (uint8_t &b : f.data)
        b = uint8_t(rng());
    if (f.can_id == 0x702) {
        f.data[0] = uint8_t(rng() % 6); // a real state: a flood of 7s would hide the screens
        // Day: the MCM's night flag follows the light of day, and every
        // flip of it is a settings save with its syncs (the key beep goes
        // with it), which would measure the disk rather than the bus.
        f.data[1] &= uint8_t(~0x10);
    }
    return f;
}

// CPU seconds of every thread, by name.
std::vector<std::pair<std::string, double>> thread_cpu(pid_t pid) {
    std::vector<std::pair<std::string, double>> out;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = opendir(dir.c_str());
    while (struct dirent *e = d ? readdir(d) : nullptr) {
        if (e->d_name[0] == '.')
            continue;
        std::string base = dir + "/" + e->d_name;
        FILE *f = fopen((base + "/comm").c_str(), "r");
        char comm[64] = {};
        if (f) {
            if (!fgets(comm, sizeof comm, f))
                comm[0] = '\0';
            fclose(f);
        }
        comm[strcspn(comm, "\n")] = '\0';
        out.emplace_back(std::string(comm) + "/" + e->d_name, cpu_seconds(base + "/stat"));
    }
    if (d)
        closedir(d);
    return out;
}

struct PhaseResult {
    std::string threads;
    double cpu_share, poll_share, seconds;
    uint64_t worst_gap_us, beats, frames, heard;
    long rss_kib;
};

PhaseResult run_phase(pid_t display, HeartbeatWatch &hb, double seconds, int load /*0 none, 1 bitmaps, 2 mix*/) {
    CanNode sender;
    if (load && sender.open("can0") != 0) {
        fprintf(stderr, "bench: cannot open can0: %s\n", sender.error().c_str());
        exit(1);
    }
    const std::string stat = "/proc/" + std::to_string(display) + "/stat";
    const std::string poll_stat = thread_stat(display, "can-poll");
    std::mt19937 rng(12345);
    hb.reset();
    double cpu0 = cpu_seconds(stat), poll0 = poll_stat.empty() ? 0 : cpu_seconds(poll_stat);
    auto threads0 = thread_cpu(display);
    uint64_t t0 = os_clock_now_us(), frames = 0;
    const uint64_t end = t0 + uint64_t(seconds * 1e6);
    while (os_clock_now_us() < end) {
        if (load) {
            // Keep to the bus's rate: as many frames as are due by now.
            uint64_t due = uint64_t(double(os_clock_now_us() - t0) * FULL_LOAD_FPS / 1e6);
            while (frames < due)
                sender.send(load_frame(load == 1, rng, frames++));
            usleep(500);
        } else {
            usleep(20000);
        }
    }
    double wall = double(os_clock_now_us() - t0) / 1e6;
    PhaseResult r;
    r.cpu_share = (cpu_seconds(stat) - cpu0) / wall;
    r.poll_share = poll_stat.empty() ? -1 : (cpu_seconds(poll_stat) - poll0) / wall;
    r.seconds = wall;
    r.worst_gap_us = hb.worst_gap_us;
    r.beats = hb.beats;
    r.frames = frames;
    r.heard = hb.heard;
    r.rss_kib = bench_process::rss_kib(std::to_string(display));
    for (const auto &[name, cpu] : thread_cpu(display))
        for (const auto &[name0, cpu0t] : threads0)
            if (name == name0) {
                char part[96];
                snprintf(part, sizeof part, "%s%s %.2f%%", r.threads.empty() ? "" : ", ", name.c_str(),
                         (cpu - cpu0t) / wall * 100);
                r.threads += part;
            }
    return r;
}

} // namespace

int main(int argc, char **argv) {
    double seconds = 20;
    bool mcm = true;
    long console_bps = 0;
    bool verbose = false;
    int nice_level = 0;
    bool renice = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = atof(argv[++i]);
        else if (a == "--nice" && i + 1 < argc) {
            nice_level = atoi(argv[++i]);
            renice = true;
        } else if (a == "-v")
            verbose = true;
        else if (a == "--no-mcm")
            mcm = false;
        else if (a == "--console-bps" && i + 1 < argc)
            console_bps = atol(argv[++i]);
        else {
            fprintf(stderr, "usage: %s [--seconds S] [--no-mcm] [--console-bps N] [--nice N] [-v]\n", argv[0]);
            return 64;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/vexor-load-XXXXXX";
    if (!mkdtemp(tmpl)) {
        perror("mkdtemp");
        return 1;
    }
    const std::string root = tmpl;
    os_set_sim_root(root.c_str());
    const std::string bin = bin_dir();

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return 1;
    std::filesystem::create_directories(root + "/work");
    pid_t display = spawn({bin + "/Q5_Display"}, root, out[1]);
    close(out[1]);
    OutputReader reader(out[0], console_bps);
    pid_t mcm_pid = -1;

    HeartbeatWatch hb;
    if (!hb.start()) {
        fprintf(stderr, "bench: cannot listen on can0\n");
        return 1;
    }
    // Up once its heartbeats come.
    for (int i = 0; i < 300 && hb.beats < 2; i++)
        usleep(50000);
    if (hb.beats < 2) {
        fprintf(stderr, "bench: the display sent no heartbeat\n");
        kill(display, SIGTERM);
        return 1;
    }
    if (mcm)
        mcm_pid = spawn({bin + "/vexor-mcm-sim", "--root", root}, root, -1);
    usleep(2000000); // the first screens are drawn, the MCM's traffic runs
    if (renice) {
        // On a shared, busy machine: every thread of the display (its own
        // start-up sets its nice value, so this comes after), the MCM
        // simulator and this program get the CPU ahead of the rest.
        for (pid_t p : {display, mcm_pid, getpid()}) {
            if (p <= 0)
                continue;
            std::string dir = "/proc/" + std::to_string(p) + "/task";
            DIR *d = opendir(dir.c_str());
            while (struct dirent *e = d ? readdir(d) : nullptr)
                if (e->d_name[0] != '.')
                    setpriority(PRIO_PROCESS, id_t(atoi(e->d_name)), nice_level);
            if (d)
                closedir(d);
        }
    }

    printf("display_load: %.0f s per phase, MCM simulator %s, output read %s\n", seconds, mcm ? "on" : "off",
           console_bps ? (std::to_string(console_bps) + " bytes/s").c_str() : "as fast as it comes");
    printf("%-26s %9s %10s %13s %8s %10s %9s\n", "phase", "CPU", "poll thr.", "worst HB gap", "beats", "frames/s",
           "RSS KiB");
    const char *names[] = {"idle", "full load, bitmaps", "full load, random mix"};
    double idle_rate = 0;
    for (int load = 0; load < 3; load++) {
        PhaseResult r = run_phase(display, hb, seconds, load);
        printf("%-26s %8.2f%% %9.2f%% %10.1f ms %8llu %10.0f %9ld\n", names[load], r.cpu_share * 100,
               r.poll_share * 100, double(r.worst_gap_us) / 1000.0, (unsigned long long)r.beats,
               double(r.frames) / r.seconds, r.rss_kib);
        // Frames heard beyond the load: the MCM simulator's and the
        // display's own, at the rate the idle phase heard them.
        if (load == 0)
            idle_rate = double(r.heard) / r.seconds;
        const double expected = double(r.frames) + idle_rate * r.seconds;
        // That rate varies a little, and a few frames may still be on
        // the way: a shortfall past 1 % is a listener that fell behind.
        if (double(r.heard) < 0.99 * expected)
            printf("    the listener heard %llu of about %.0f frames: a heartbeat may have been lost with the rest\n",
                   (unsigned long long)r.heard, expected);
        if (verbose)
            printf("    threads: %s\n", r.threads.c_str());
        fflush(stdout);
    }
    printf("display output: %llu bytes\n", (unsigned long long)reader.bytes.load());

    if (mcm_pid > 0) {
        kill(mcm_pid, SIGTERM);
        waitpid(mcm_pid, nullptr, 0);
    }
    kill(display, SIGTERM);
    int status = 0;
    waitpid(display, &status, 0);
    std::filesystem::remove_all(root);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
