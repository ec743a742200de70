// Composition speed of merge_layers' pixel work against the memory bandwidth
// of memcpy, measured in the same run on the same page size.

#include "gfx/dirtyrect.h"
#include "gfx/layer_merger.h"
#include "lcd_drv.h"
#include "os/os_clock.h"
#include "os/os_paths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kW = 320;
constexpr int kH = 240;
constexpr size_t kPageBytes = static_cast<size_t>(kW) * kH * sizeof(uint16_t);

alignas(64) uint16_t g_page[kW * kH];

struct Rect {
    int x1, y1, x2, y2;
};

// A simulated 320 x 240 panel so the compositor has its screen size.
void setup_screen() {
    static bool done = false;
    if (done)
        return;
    done = true;
    char tmpl[] = "/tmp/vexor-bench-XXXXXX";
    const char *root = mkdtemp(tmpl);
    os_set_sim_root(root);
    os_sim_prepare();
    os_clock_use_virtual(1'000'000, true);
    lcd_init();
    DirtyRectInit();
    for (size_t i = 0; i < LAYER_BUFFER_PIXELS; ++i) {
        Layer1Buffer[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
        Layer2Buffer[i] = LAYER_TRANSPARENT;
    }
}

void empty_lists() {
    for (int i = 0; i < DIRTYRECT_LIST_COUNT; ++i)
        DirtyRectFlip();
}

// Bytes per second of memcpy of one page, best of a few runs.
double memcpy_bandwidth() {
    static double best = 0;
    if (best > 0)
        return best;
    for (int run = 0; run < 5; ++run) {
        const int reps = 2000;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; ++i) {
            memcpy(g_page, Layer1Buffer + (i & 1), kPageBytes);
            benchmark::ClobberMemory();
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::max(best, reps * kPageBytes / s);
    }
    return best;
}

void compose(benchmark::State &state, const std::vector<Rect> &rects) {
    setup_screen();
    empty_lists();
    size_t pixels = 0;
    for (const Rect &r : rects)
        pixels += static_cast<size_t>(r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1);
    const double reference = memcpy_bandwidth();
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The records are re-added each frame, as the flush of a redraw does.
        for (const Rect &r : rects)
            DirtyRectAdd(r.x1, r.y1, r.x2, r.y2);
        merge_layers_compose(g_page);
        benchmark::ClobberMemory();
        empty_lists();
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixels * sizeof(uint16_t)));
    const double bytesPerS = state.iterations() * pixels * sizeof(uint16_t) / s;
    state.counters["memcpy_GBps"] = reference / 1e9;
    state.counters["of_memcpy"] = bytesPerS / reference;
}

void BM_Memcpy(benchmark::State &state) {
    setup_screen();
    for (auto _ : state) {
        memcpy(g_page, Layer1Buffer, kPageBytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPageBytes));
}

void BM_MergeFullScreen(benchmark::State &state) {
    compose(state, {{0, 0, kW - 1, kH - 1}});
}

// The overlay in use everywhere, half of it transparent: the mixed pairs.
void BM_MergeFullScreenMixedOverlay(benchmark::State &state) {
    setup_screen();
    for (size_t i = 0; i < static_cast<size_t>(kW) * kH; ++i)
        Layer2Buffer[i] = (i % 3 == 0) ? LAYER_TRANSPARENT : static_cast<uint16_t>(i);
    compose(state, {{0, 0, kW - 1, kH - 1}});
    for (size_t i = 0; i < static_cast<size_t>(kW) * kH; ++i)
        Layer2Buffer[i] = LAYER_TRANSPARENT;
}

// The drive screen in motion: the speed digits, the state-of-charge label and
// its bar, and the header clock.
void BM_MergeDriveScreenUpdate(benchmark::State &state) {
    compose(state, {{96, 60, 223, 139}, {20, 150, 99, 171}, {20, 176, 299, 187}, {250, 8, 309, 27}});
}

// One changed label (the charge rate, an odd start column).
void BM_MergeOneLabel(benchmark::State &state) {
    compose(state, {{121, 90, 200, 109}});
}

// A list menu scrolled by one row: the content area.
void BM_MergeContentArea(benchmark::State &state) {
    compose(state, {{0, 36, kW - 1, 199}});
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_MergeFullScreen);
BENCHMARK(BM_MergeFullScreenMixedOverlay);
BENCHMARK(BM_MergeDriveScreenUpdate);
BENCHMARK(BM_MergeOneLabel);
BENCHMARK(BM_MergeContentArea);

} // namespace

BENCHMARK_MAIN();
