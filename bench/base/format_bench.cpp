#include <qb/format.h>

#include <benchmark/benchmark.h>

namespace {

void BM_FormatReal(benchmark::State& state) {
    char text[64];
    double x = 1.0 / 3.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(btk_sprintf(text, sizeof text, "%16.8E", x));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatReal);

} // namespace
