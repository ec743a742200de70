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
using bench_frames::mcm_traffic_mix;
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
    run_frames(state, mcm_traffic_mix(2));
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
