#include <qb/format.h>

#include <benchmark/benchmark.h>

#include <cstdarg>

namespace {

int format(char* out, size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int n = btk_vsnprintf(out, size, fmt, args);
    va_end(args);
    return n;
}

void BM_FormatReal(benchmark::State& state) {
    char text[64];
    double x = 1.0 / 3.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format(text, sizeof text, "%16.8E", x));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatReal);

} // namespace
