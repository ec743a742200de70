// Frames of the LVGL compatible library on every scene of lvgl_scenes: a
// whole 320 x 240 frame (render, convert, flush), the same with the label
// that the next one changes hidden, and a frame in which that label's text
// changed. Also counts heap allocations per frame, which must be
// none. Under callgrind (--collect-atstart=no) only the timed frames are
// counted.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <valgrind/callgrind.h>

#include "lvgl_headless.h"
#include "lvgl_scenes.h"

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);

namespace {
std::atomic<uint64_t> m_allocs{0};
// Timed frames of the whole run, told at exit under valgrind so that the
// collected instructions can be divided by them.
uint64_t m_timed_frames = 0;
struct TellFrames {
    ~TellFrames() {
        if (RUNNING_ON_VALGRIND)
            std::fprintf(stderr, "timed frames: %llu\n", static_cast<unsigned long long>(m_timed_frames));
    }
} m_tell_frames;
} // namespace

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

// The first label of the screen's tree, whose text the changed frame
// alternates; without one the benchmark is skipped and the display ended.
lv_obj_t *first_label(benchmark::State &state) {
    lv_obj_t *found = nullptr;
    for (lv_obj_t *tree : {lv_scr_act(), lv_layer_top()})
        if (!found)
            lv_obj_tree_walk(
                tree,
                [](lv_obj_t *o, void *ud) {
                    if (!lv_obj_check_type(o, &lv_label_class))
                        return LV_OBJ_TREE_WALK_NEXT;
                    *static_cast<lv_obj_t **>(ud) = o;
                    return LV_OBJ_TREE_WALK_END;
                },
                &found);
    if (!found) {
        state.SkipWithError("the scene has no label");
        lvgl_headless::deinit();
    }
    return found;
}

// The timed frames, each made by step: callgrind counts only these, and
// every allocation during them is counted; the display is ended after.
template <class Step> void time_frames(benchmark::State &state, Step step) {
    const uint64_t before = m_allocs.load();
    m_timed_frames += state.max_iterations;
    CALLGRIND_TOGGLE_COLLECT;
    for (auto _ : state) {
        step();
        benchmark::DoNotOptimize(lvgl_headless::last_frame());
    }
    CALLGRIND_TOGGLE_COLLECT;
    state.counters["allocs_per_frame"] =
        static_cast<double>(m_allocs.load() - before) / static_cast<double>(state.iterations());
    lvgl_headless::deinit();
}

// hide_label: the first label hidden, so that the difference to the same
// scene's whole frame is what drawing that label costs in it: no frame that
// redraws the label can cost less than that.
void run_scene(benchmark::State &state, void (*build)(), bool hide_label) {
    lvgl_headless::init();
    build();
    if (hide_label) {
        lv_obj_t *label = first_label(state);
        if (!label)
            return;
        lv_obj_add_flag(label, LV_OBJ_FLAG_HIDDEN);
    }
    lvgl_headless::run_ms(100);
    // Warm the caches of transformed images and gradients.
    frame();
    frame();
    time_frames(state, frame);
}

// A frame in which one label's text changed: the refresh timer redraws only
// what changed.
void run_label_changed(benchmark::State &state, void (*build)()) {
    lvgl_headless::init();
    build();
    lvgl_headless::run_ms(100);
    lv_obj_t *label = first_label(state);
    if (!label)
        return;
    static char texts[2][64];
    std::snprintf(texts[0], sizeof(texts[0]), "%s", lv_label_get_text(label));
    std::snprintf(texts[1], sizeof(texts[1]), "%s", texts[0]);
    texts[1][0] = texts[1][0] == '1' ? '2' : '1';
    // Both texts once before timing, so that their glyphs are cached.
    for (const char *t : {texts[1], texts[0]}) {
        lv_label_set_text_static(label, t);
        frame();
    }
    unsigned n = 0;
    time_frames(state, [&] {
        lv_label_set_text_static(label, texts[++n & 1]);
        lv_refr_now(nullptr);
    });
}

// Every scene: a whole frame, the same without its first label, and a frame
// with that label changed.
const bool registered = [] {
    for (const auto &scene : lvgl_scenes::all()) {
        benchmark::RegisterBenchmark((std::string("BM_frame/") + scene.name).c_str(),
                                     [build = scene.build](benchmark::State &st) { run_scene(st, build, false); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_frame_label_hidden/") + scene.name).c_str(),
                                     [build = scene.build](benchmark::State &st) { run_scene(st, build, true); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(
            (std::string("BM_label_changed/") + scene.name).c_str(),
            [build = scene.build](benchmark::State &st) { run_label_changed(st, build); })
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
