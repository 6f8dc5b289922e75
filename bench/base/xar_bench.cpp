#include <qb/xar.h>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// Appending one element at a time with the smallest growth step: the time per element must stay
// flat as n grows (amortised growth), not rise with n.
void BM_XarAppendInALoop(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        auto* a = static_cast<double*>(xar_alloc(0, sizeof(double), 1));
        for (int32_t i = 0; i < n; ++i) {
            double x = i;
            benchmark::DoNotOptimize(xar_append(&a, 1, &x));
        }
        benchmark::ClobberMemory();
        xar_free(&a);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_XarAppendInALoop)->RangeMultiplier(10)->Range(1000, 1000000);

} // namespace
