// Decoder throughput: frames per second through canReceiveInterpret on one
// core, for the frame kinds the bus carries. The decoder's console lines go
// to /dev/null during the timed loops, as the product's log would go to a
// file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "CANCommunicator.h"
#include "bench_frames.h"

namespace {

using bench_frames::make;
using bench_frames::QuietStdout;

void run_frames(benchmark::State &state, std::vector<CAN_MSG_T> frames) {
    findCANCommunicator();
    QuietStdout quiet;
    size_t i = 0;
    for (auto _ : state) {
        canReceiveInterpret(0, &frames[i]);
        if (++i == frames.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StateFrame(benchmark::State &state) {
    run_frames(state, {make(0x702, {2, 0x0B, 0, 80, 0x21, 0x70, 0x28, 0x40})});
}

// One second of the MCM simulator's traffic, in its proportions.
void BM_TrafficMix(benchmark::State &state) {
    std::vector<CAN_MSG_T> mix;
    auto add = [&](int count, CAN_MSG_T f) { mix.insert(mix.end(), count, f); };
    add(10, make(0x702, {2, 0x0B, 0, 80, 0x21, 0x70, 0x28, 0x40}));
    add(10, make(0x181, {0x03, 0x00}));
    add(10, make(0x381, {0, 0x80, 0x3B, 0x45, 0, 0, 0x48, 0x42}));
    add(2, make(0x281, {0, 0, 0x48, 0x42, 0, 0, 0x20, 0x42}));
    add(2, make(0x481, {0, 0, 0x40, 0x42}));
    add(20, make(0x201, {1, 0, 0, 0x20, 0x41}));
    add(10, make(0x18A, {1, 0, 0, 0xB0, 0x00}));
    add(10, make(0x28A, {0, 0xC8, 0, 0, 0x30, 0xF8, 0xFF, 0xFF}));
    add(1, make(0x198, {0, 0, 0, 0, 1, 0x10, 0x0E}));
    add(1, make(0x1EE, {0, 0x50, 0xC3, 0x47, 0, 0x24, 0x4E, 0x48}));
    add(1, make(0x2EE, {0, 0, 0x48, 0x41, 'A'}));
    add(1, make(0x664, {0x00, 0x60, 0}));
    add(1, make(0x667, {0x10, 0x0E, 0x01, 0x00}));
    add(1, make(0x182, {0}));
    add(1, make(0x282, {0, 0x00, 0x00, 0x00, 0x01}));
    run_frames(state, mix);
}

void BM_VersionText(benchmark::State &state) {
    run_frames(state, {make(0x665, {2, 0, 4, 0, 1, 0, 17, 0})});
}

// Bitmap frames: 56 set operations each, and two console lines per set bit.
void BM_BitmapNoneSet(benchmark::State &state) {
    run_frames(state, {make(0x182, {0, 0, 0, 0, 0, 0, 0, 0})});
}
void BM_BitmapTwoSet(benchmark::State &state) {
    run_frames(state, {make(0x282, {0, 0, 0, 0, 0x05, 0, 0, 0})});
}
void BM_BitmapAllSet(benchmark::State &state) {
    run_frames(state, {make(0x382, {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})});
}

} // namespace

BENCHMARK(BM_StateFrame);
BENCHMARK(BM_TrafficMix);
BENCHMARK(BM_VersionText);
BENCHMARK(BM_BitmapNoneSet);
BENCHMARK(BM_BitmapTwoSet);
BENCHMARK(BM_BitmapAllSet);

BENCHMARK_MAIN();
