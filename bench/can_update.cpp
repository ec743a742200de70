// The display update's payload rate over the virtual bus, against the
// stop-and-wait limit of a 250 kbit/s bus: one 8-byte data-line frame and
// one 2-byte answer per line of 7 bytes.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>
#include <unistd.h>

#include "CANUpdate.h"
#include "can.h"
#include "can_drv.h"
#include "multithread.h"
#include "can_node.h"
#include "can_update_sender.h"
#include "os/canbus_pace.h"
#include "os/os_paths.h"

namespace {

constexpr double BUS_BITRATE = 250000;

// Bits of an extended data frame on the wire: SOF, identifier A, SRR, IDE,
// identifier B, RTR, r1, r0, DLC, data and CRC are stuffed; CRC delimiter,
// ACK slot and delimiter, EOF and the 3-bit intermission are not.
struct FrameBits {
    std::vector<int> bits;
    void add(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; i--)
            bits.push_back(int(v >> i) & 1);
    }
};

int extended_frame_bits(uint32_t id, const uint8_t *data, int len, bool stuffed) {
    FrameBits f;
    f.add(0, 1);             // SOF
    f.add(id >> 18, 11);     // identifier A
    f.add(1, 1);             // SRR
    f.add(1, 1);             // IDE
    f.add(id & 0x3FFFF, 18); // identifier B
    f.add(0, 1);             // RTR
    f.add(0, 2);             // r1, r0
    f.add(uint32_t(len), 4); // DLC
    for (int i = 0; i < len; i++)
        f.add(data[i], 8);
    uint32_t crc = 0;
    for (int b : f.bits) {
        int top = int(crc >> 14) & 1;
        crc = (crc << 1) & 0x7FFF;
        if (b ^ top)
            crc ^= 0x4599;
    }
    f.add(crc, 15);
    int count = int(f.bits.size());
    if (stuffed) {
        int run = 0, last = -1;
        for (int b : f.bits) {
            run = b == last ? run + 1 : 1;
            last = b;
            if (run == 5) {
                count++; // the stuff bit is the opposite level
                last = 1 - b;
                run = 1;
            }
        }
    }
    return count + 1 + 2 + 7 + 3; // CRC delimiter, ACK, EOF, intermission
}

// Worst case: a stuff bit after every 4 bits after the first five.
int extended_frame_worst_bits(int len) {
    int stuffable = 1 + 11 + 1 + 1 + 18 + 1 + 2 + 4 + 8 * len + 15;
    return stuffable + (stuffable - 1) / 4 + 13;
}

class VirtualBus {
  public:
    VirtualBus() {
        char tmpl[] = "/tmp/vexor-bench-XXXXXX";
        m_root = mkdtemp(tmpl);
        os_set_sim_root(m_root.c_str());
        os_sim_prepare();
        // VEXOR_BENCH_PACED_BUS=1: the bus carries frames at 250 kbit/s, as
        // vexor-sim's bus does by default.
        const char *paced = getenv("VEXOR_BENCH_PACED_BUS");
        if (paced && paced[0] == '1') {
            os_mkdirs(m_root + "/can");
            os_write_default_file(m_root + "/can/paced", "", 0);
        }
        m_cwd = std::filesystem::current_path();
        std::filesystem::current_path(m_root + "/work");
        // The display as it runs: both ports opened with the decoder as
        // receive callback, and the poll thread with its pause.
        ThreadInit();
        CANInit();
        CANPollThreadStart();
        m_mcm.open("can0");
    }
    ~VirtualBus() {
        CANPollThreadStop();
        m_mcm.close();
        can_close(0);
        std::filesystem::current_path(m_cwd);
        os_set_sim_root(nullptr);
        std::filesystem::remove_all(m_root);
    }
    CanNode &mcm() { return m_mcm; }

  private:
    std::string m_root;
    std::filesystem::path m_cwd;
    CanNode m_mcm;
};

// One display per process: its poll thread is started once.
VirtualBus &bus() {
    static VirtualBus b;
    return b;
}

// One transfer's lines (start to the last acknowledgement), with the bus's
// delivery in both directions counted. The end frame is left out: it starts
// the installation, which pauses for seconds on purpose.
void BM_UpdateLines(benchmark::State &state) {
    const size_t size = size_t(state.range(0));
    std::vector<uint8_t> archive(size);
    std::mt19937 rng(42);
    for (uint8_t &b : archive)
        b = uint8_t(rng());

    double wire_typical = 0, wire_worst = 0;
    {
        UpdateSender s(archive);
        uint8_t answer[2] = {0, 0};
        s.answer([] {
            CANBUS_FRAME_T a = {};
            a.can_id = CANUPDATE_ID_START_ANSWER | CANBUS_EFF_FLAG;
            a.len = 1;
            return a;
        }());
        for (uint32_t i = 0; i < s.lines_total(); i++) {
            CANBUS_FRAME_T f = s.frame();
            answer[1] = f.data[0];
            wire_typical += extended_frame_bits(CANUPDATE_ID_LINE, f.data, f.len, true) +
                            extended_frame_bits(CANUPDATE_ID_LINE_ANSWER, answer, 2, true);
            wire_worst += extended_frame_worst_bits(f.len) + extended_frame_worst_bits(2);
            CANBUS_FRAME_T a = {};
            a.can_id = CANUPDATE_ID_LINE_ANSWER | CANBUS_EFF_FLAG;
            a.len = 2;
            a.data[1] = f.data[0];
            s.answer(a);
        }
    }
    // The stop-and-wait limit with the paced bus's frame lengths: one
    // extended 8-byte line and one extended 2-byte answer per line.
    CANBUS_FRAME_T line_frame = {}, answer_frame = {};
    line_frame.can_id = CANUPDATE_ID_LINE | CANBUS_EFF_FLAG;
    line_frame.len = 8;
    answer_frame.can_id = CANUPDATE_ID_LINE_ANSWER | CANBUS_EFF_FLAG;
    answer_frame.len = 2;
    const double wire_paced = double(canbus_frame_wire_bits(line_frame) + canbus_frame_wire_bits(answer_frame));
    const double limit_paced = 7.0 / (wire_paced / BUS_BITRATE);
    const double limit_typical = double(size) / (wire_typical / BUS_BITRATE); // bytes/s
    const double limit_worst = double(size) / (wire_worst / BUS_BITRATE);

    // Where a line's round trip goes: the send (on a paced bus, the line's
    // time on the wire) and the wait for the answer (the display's wake-up,
    // decode and answer, with the answer's time on the wire).
    std::vector<float> send_us, answer_us;
    send_us.reserve(size / 7 + 2);
    answer_us.reserve(size / 7 + 2);
    using Clock = std::chrono::steady_clock;
    auto us = [](Clock::duration d) { return std::chrono::duration<float, std::micro>(d).count(); };

    uint64_t lines = 0;
    const auto started = Clock::now();
    for (auto _ : state) {
        UpdateSender sender(archive);
        while (sender.phase() == UpdateSender::Phase::Start || sender.phase() == UpdateSender::Phase::Lines) {
            const auto t0 = Clock::now();
            bus().mcm().send(sender.frame());
            const auto t1 = Clock::now();
            CANBUS_FRAME_T a;
            while (bus().mcm().receive(&a, 1000) == 1 && !sender.answer(a)) {
            }
            send_us.push_back(us(t1 - t0));
            answer_us.push_back(us(Clock::now() - t1));
        }
        lines += sender.lines_total();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    auto median = [](std::vector<float> &v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return double(v[v.size() / 2]);
    };
    state.counters["send_us"] = median(send_us);
    state.counters["answer_us"] = median(answer_us);
    const double rate = double(size) * double(state.iterations());
    state.counters["payload_Bps"] = benchmark::Counter(rate, benchmark::Counter::kIsRate);
    state.counters["lines_per_s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
    state.counters["limit_Bps"] = limit_typical;
    state.counters["limit_worst_Bps"] = limit_worst;
    // A plain ratio: the payload rate against the bus's limit, without a unit.
    state.counters["x_limit"] = seconds > 0 ? rate / seconds / limit_typical : 0.0;
    state.counters["limit_paced_Bps"] = limit_paced;
    state.counters["x_paced_limit"] = seconds > 0 ? rate / seconds / limit_paced : 0.0;
}
BENCHMARK(BM_UpdateLines)->Arg(64 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
