// Cost of one timer tick (timer_process) on the signal thread, which runs
// at real-time priority every 10 ms: with the product's 20-slot table full
// of timers that fire on every tick, and full of timers that only count
// down. Also the cost of re-registering a timer, as the buzzer does on every
// key click.

#include <benchmark/benchmark.h>

#include "timer_drv.h"

namespace {

constexpr uint32_t kSlots = 20;
uint32_t g_calls[kSlots];

void count_call(void *arg) {
    ++*static_cast<uint32_t *>(arg);
}

void fill_table(uint32_t period_ms) {
    timer_init(kSlots);
    for (uint32_t i = 0; i < kSlots; ++i)
        timer_register(count_call, &g_calls[i], period_ms, period_ms);
}

void BM_TickAllFire(benchmark::State &state) {
    fill_table(10);
    for (auto _ : state)
        timer_process();
    benchmark::DoNotOptimize(g_calls);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickAllFire);

void BM_TickNoneFire(benchmark::State &state) {
    // Periods far beyond the run: every tick only counts down.
    fill_table(4'000'000'000u);
    for (auto _ : state)
        timer_process();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickNoneFire);

void BM_ReRegister(benchmark::State &state) {
    fill_table(60'000);
    for (auto _ : state)
        timer_register(count_call, &g_calls[kSlots - 1], 100, 0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReRegister);

} // namespace

BENCHMARK_MAIN();
