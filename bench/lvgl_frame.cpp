// One full 320 x 240 frame of the LVGL compatible library: render and flush
// of a busy screen (a message box over a list, an 80-pixel label, a rotated
// image) and of a drive-like screen (labels, two gradient bars, a rotated
// image). Also counts heap allocations per frame, which must be none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#include "lvgl_headless.h"
#include "lvgl_scenes.h"

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);

namespace {
std::atomic<uint64_t> m_allocs{0};
}

// Counting wrappers: every allocation of the process passes through here.
extern "C" void *malloc(size_t n) {
    m_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t a, size_t b) {
    m_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(a, b);
}
extern "C" void *realloc(void *p, size_t n) {
    m_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

namespace {

// One frame as the refresh timer makes it: redraw everything, convert, flush.
void frame() {
    lv_obj_invalidate(lv_scr_act());
    lv_refr_now(nullptr);
}

void run_scene(benchmark::State &state, void (*build)()) {
    lvgl_headless::init();
    build();
    lvgl_headless::run_ms(100);
    // Warm the caches of transformed images and gradients.
    frame();
    frame();
    const uint64_t before = m_allocs.load();
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(lvgl_headless::last_frame());
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(m_allocs.load() - before) / static_cast<double>(state.iterations());
    lvgl_headless::deinit();
}

void BM_busy_frame(benchmark::State &state) {
    run_scene(state, lvgl_scenes::busy_screen);
}
void BM_drive_frame(benchmark::State &state) {
    run_scene(state, lvgl_scenes::drive_screen);
}

BENCHMARK(BM_busy_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_drive_frame)->Unit(benchmark::kMicrosecond);

// The drive screen as it runs: its speed text changes every frame, so each
// frame also lays the screen out again.
void BM_drive_frame_new_value(benchmark::State &state) {
    lvgl_headless::init();
    lvgl_scenes::drive_screen();
    lvgl_headless::run_ms(100);
    lv_obj_t *speed = lv_obj_get_child(lv_scr_act(), 0);
    static const char *values[] = {"27", "28"};
    frame();
    frame();
    const uint64_t before = m_allocs.load();
    unsigned n = 0;
    for (auto _ : state) {
        lv_label_set_text_static(speed, values[n++ & 1]);
        frame();
        benchmark::DoNotOptimize(lvgl_headless::last_frame());
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(m_allocs.load() - before) / static_cast<double>(state.iterations());
    lvgl_headless::deinit();
}
BENCHMARK(BM_drive_frame_new_value)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
