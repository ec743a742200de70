// An hour of boat time on the virtual clock: the whole application (its
// entry points, the CAN poll thread, the UI and the compositor) in this
// process under a simulator root, with random frames on both ports at the
// full rate of a 250 kbit/s bus, key presses, update streams (garbled and
// refused), and noise on the serial ports (the IO board's and the RS-232
// text port). Every 25 ms of boat time is one frame of the main loop; the
// 10 ms timer ticks run in between. Reports, per boat minute after a
// five-minute warm-up, the heap in use and the resident size, and the
// largest gap between the display's heartbeats in boat time.
//
//   build/bin/bench_soak [--minutes M]      (default 60)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <random>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "bench_process.h"
#include "can.h"
#include "can_node.h"
#include "can_update_sender.h"
#include "eeprom_platform_common.h"
#include "i2c_eeprom_drv.h"
#include "platform_runtime.h"
#include "multithread.h"
#include "os/os_clock.h"
#include "os/os_paths.h"
#include "platform_control.h"
#include "sim_keypad.h"
#include "timer_drv.h"

namespace {

constexpr uint64_t FRAME_US = 25000;
constexpr uint64_t TICK_US = 10000;
constexpr double BUS_FPS = 250000.0 / 111.0; // 8-byte standard frames
constexpr uint32_t HEARTBEAT_ID = 0x764;

// A serial line whose far end this program holds, linked where the
// display looks for the port.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string link;
    explicit Pty(unsigned port) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        const char *name = ptsname(master);
        slave = open(name, O_RDWR | O_NOCTTY);
        termios tio{};
        tcgetattr(slave, &tio);
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        os_mkdirs(os_path("/dev"));
        link = os_path("/dev/ttySP" + std::to_string(port));
        unlink(link.c_str());
        if (symlink(name, link.c_str()) != 0)
            link.clear();
    }
    void noise(std::mt19937 &rng, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; i++) {
            uint32_t r = rng() % 16;
            s += r < 2 ? '\r' : r < 4 ? '$' : r < 5 ? '*' : char(rng());
        }
        (void)!write(master, s.data(), s.size());
        char drain[4096];
        while (read(master, drain, sizeof drain) > 0) {
        }
    }
};

CANBUS_FRAME_T random_frame(std::mt19937 &rng) {
    static const uint32_t IDS[] = {0x181, 0x281, 0x381, 0x481, 0x201, 0x18A, 0x28A, 0x182, 0x282, 0x382,
                                   0x482, 0x198, 0x1EE, 0x2EE, 0x702, 0x664, 0x665, 0x667, 0x66F, 0x123};
    CANBUS_FRAME_T f = {};
    uint32_t pick = rng() % 100;
    if (pick == 0) {
        f.can_id = CANBUS_EFF_FLAG | (0x18FEE500u + (rng() & 0xFF)); // engine hours
    } else {
        f.can_id = IDS[rng() % (sizeof IDS / sizeof IDS[0])];
    }
    f.len = uint8_t(rng() % 9);
    for (uint8_t &b : f.data)
        b = uint8_t(rng());
    if (f.can_id == 0x702) {
        f.data[0] = uint8_t(rng() % 6);
        f.len = 8;
    }
    return f;
}

} // namespace

int main(int argc, char **argv) {
    unsigned minutes = 60;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--minutes") == 0 && i + 1 < argc)
            minutes = unsigned(atoi(argv[++i]));
        else {
            fprintf(stderr, "usage: %s [--minutes M]\n", argv[0]);
            return 64;
        }
    }
    char tmpl[] = "/tmp/vexor-soak-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const std::string root = tmpl;
    setenv("WATCHDOG_OFF", "1", 1);
    os_set_sim_root(root.c_str());
    if (os_sim_prepare() != 0 || chdir((root + "/work").c_str()) != 0)
        return 1;
    // The display's own lines (thousands a second from the bitmaps) are
    // not the subject here.
    int null = open("/dev/null", O_WRONLY);
    int report = dup(STDOUT_FILENO);
    dup2(null, STDOUT_FILENO);
    FILE *out = fdopen(report, "w");
    setvbuf(out, nullptr, _IOLBF, 0);

    std::mt19937 rng(20261221);
    Pty ioboard(2), rs232(3);
    // This thread drives the clock, as the main loop does: its waits (the
    // IO board's probe, the vertical blank) move it, and each frame takes
    // at least its 25 ms of boat time; the other threads' waits (the
    // update's pause before unpacking) wait for boat time to pass.
    os_clock_use_virtual_driven(1'000'000);

    ThreadInit();
    i2c_eeprom_init();
    eeprom_platform_common_init();
    VexorMainInit();
    PlatformSetVexorInitialised(1);
    VexorMain();

    CanNode bus0, bus1, listener, updater;
    if (bus0.open("can0") != 0 || bus1.open("can1") != 0 || listener.open("can0") != 0 ||
        updater.open("can0") != 0) {
        fprintf(out, "soak: no bus: %s\n", bus0.error().c_str());
        return 1;
    }

    const uint64_t start = os_clock_now_us();
    const uint64_t end = start + uint64_t(minutes) * 60'000'000;
    uint64_t next_tick = start, frames_sent = 0, last_beat = 0, worst_gap = 0, beats = 0, keys = 0;
    uint64_t updates = 0, update_results[5] = {}, next_update = start + 30'000'000;
    std::unique_ptr<UpdateSender> sender;
    long heap_warm = -1, heap_max = 0, heap_min = 0, rss_warm = -1, rss_max = 0;
    unsigned key_down = 0;
    uint64_t key_up_at = 0;
    fprintf(out, "soak: %u minutes of boat time, root %s\n", minutes, root.c_str());
    fprintf(out, "%8s %12s %10s %10s %8s %10s\n", "minute", "CAN frames", "heap KiB", "RSS KiB", "keys",
            "updates");

    std::vector<CANBUS_FRAME_T> answers;
    auto drain_listeners = [&] {
        CANBUS_FRAME_T f;
        while (listener.receive(&f, 0) == 1) {
            if ((f.can_id & CANBUS_EFF_FLAG) || (f.can_id & CANBUS_EFF_MASK) != HEARTBEAT_ID)
                continue;
            const uint64_t t = os_clock_now_us();
            if (last_beat != 0 && t - last_beat > worst_gap)
                worst_gap = t - last_beat;
            last_beat = t;
            ++beats;
        }
        while (updater.receive(&f, 0) == 1)
            if ((f.can_id & CANBUS_EFF_FLAG) && sender)
                answers.push_back(f);
        while (bus0.receive(&f, 0) == 1) {
        }
        while (bus1.receive(&f, 0) == 1) {
        }
    };
    uint64_t next_minute = start + 60'000'000;
    for (uint64_t now = os_clock_now_us(); now < end; now = os_clock_now_us()) {
        // The bus at its full rate, spread over both ports.
        const uint64_t due = uint64_t(double(now + FRAME_US - start) * BUS_FPS / 1e6);
        while (frames_sent < due) {
            CANBUS_FRAME_T f = random_frame(rng);
            ((frames_sent & 1) ? bus1 : bus0).send(f);
            ++frames_sent;
            // The other nodes here hear the flood too; a full queue would
            // make every sender wait.
            if (frames_sent % 4 == 0)
                drain_listeners();
        }
        // A key now and then, held for a tap.
        if (key_down != 0 && now >= key_up_at) {
            std::string why;
            sim_keypad_edge(key_down, false, &why);
            key_down = 0;
        } else if (key_down == 0 && rng() % 20 == 0) {
            std::string why;
            key_down = 1 + rng() % SIM_KEYPAD_KEYS;
            if (sim_keypad_edge(key_down, true, &why) == 0)
                ++keys;
            key_up_at = now + SIM_KEYPAD_TAP_MS * 1000;
        }
        // An update stream every few minutes: an archive the display must
        // refuse, its lines sent as the MCM sends them, among the noise.
        if (!sender && now >= next_update) {
            std::vector<uint8_t> junk(2000 + rng() % 20000);
            for (uint8_t &b : junk)
                b = uint8_t(rng());
            sender = std::make_unique<UpdateSender>(junk);
            ++updates;
        }
        if (sender) {
            drain_listeners();
            for (const CANBUS_FRAME_T &a : answers)
                sender->answer(a);
            answers.clear();
            if (sender->phase() == UpdateSender::Phase::Done || sender->phase() == UpdateSender::Phase::Failed) {
                int r = sender->result();
                update_results[r >= 0 && r <= 3 ? r : 4]++;
                sender.reset();
                next_update = now + 120'000'000 + rng() % 120'000'000;
            } else {
                updater.send(sender->frame());
            }
        }
        if (rng() % 4 == 0) {
            ioboard.noise(rng, 64);
            rs232.noise(rng, 64);
        }

        // Boat time moves on: timer ticks, then one frame of the main loop.
        while (next_tick <= now) {
            timer_process();
            next_tick += TICK_US;
        }
        VexorMainLoop();
        if (os_clock_now_us() < now + FRAME_US)
            os_clock_advance_us(now + FRAME_US - os_clock_now_us());

        drain_listeners();

        if (os_clock_now_us() >= next_minute) {
            const unsigned minute = unsigned((next_minute - start) / 60'000'000);
            next_minute += 60'000'000;
            const long heap = long(mallinfo2().uordblks / 1024);
            const long rss = bench_process::rss_kib();
            if (minute == 5) {
                heap_warm = heap_min = heap_max = heap;
                rss_warm = rss_max = rss;
            } else if (minute > 5) {
                heap_max = std::max(heap_max, heap);
                heap_min = std::min(heap_min, heap);
                rss_max = std::max(rss_max, rss);
            }
            fprintf(out, "%8u %12llu %10ld %10ld %8llu %10llu\n", minute, (unsigned long long)frames_sent, heap,
                    rss, (unsigned long long)keys, (unsigned long long)updates);
        }
    }
    CANPollThreadStop();

    const double hours = double(end - start) / 3.6e9;
    fprintf(out, "frames sent %llu (%.0f/s of boat time), heartbeats %llu, worst heartbeat gap %.1f ms\n",
            (unsigned long long)frames_sent, double(frames_sent) / (hours * 3600), (unsigned long long)beats,
            double(worst_gap) / 1000);
    fprintf(out, "update streams %llu: results 0:%llu 1:%llu 2:%llu 3:%llu, unfinished or failed %llu\n",
            (unsigned long long)updates, (unsigned long long)update_results[0],
            (unsigned long long)update_results[1], (unsigned long long)update_results[2],
            (unsigned long long)update_results[3], (unsigned long long)update_results[4]);
    if (heap_warm >= 0)
        fprintf(out, "after warm-up: heap %ld KiB, range %ld to %ld KiB; RSS %ld KiB, at most %ld KiB\n", heap_warm,
                heap_min, heap_max, rss_warm, rss_max);
    const bool kept = worst_gap > 0 && worst_gap <= 550'000;
    const bool steady = heap_warm < 0 || heap_max - heap_warm <= 64;
    fprintf(out, "heartbeat %s, heap %s\n", kept ? "kept" : "NOT KEPT", steady ? "steady" : "GREW");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    fflush(out);
    _exit(kept && steady ? 0 : 1);
}
