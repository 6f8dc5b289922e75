// Timings of the solvers that run under the kernel's hot loops, with the heap allocations
// counted per call (expected: 0).
#include <qb/integrate.h>
#include <qb/linalg.h>
#include <qb/newton.h>
#include <qb_test/alloc_counter.h>
#include <qb_test/newton_systems.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using qb_test::circle_line;
using qb_test::poly4;

int smooth(double t, void*, double* v) {
    v[0] = std::exp(-t * t);
    v[1] = std::cos(3 * t);
    v[2] = 1.0 / (1.0 + t * t);
    return 0;
}

void report_allocations(benchmark::State& state, long allocations) {
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_NewtonMn2x2(benchmark::State& state) {
    const double x0[2] = {3.0, 1.0};
    double x[2];
    qb_test::alloc_window w;
    for (auto _ : state) {
        benchmark::DoNotOptimize(newton_mn(2, 2, x0, nullptr, circle_line, nullptr, x));
        benchmark::ClobberMemory();
    }
    report_allocations(state, w.count());
}
BENCHMARK(BM_NewtonMn2x2);

void BM_NewtonMn4x4(benchmark::State& state) {
    const double x0[4] = {1.3, 2.3, 3.3, 4.3};
    double x[4];
    qb_test::alloc_window w;
    for (auto _ : state) {
        benchmark::DoNotOptimize(newton_mn(4, 4, x0, nullptr, poly4, nullptr, x));
        benchmark::ClobberMemory();
    }
    report_allocations(state, w.count());
}
BENCHMARK(BM_NewtonMn4x4);

void BM_ManyIntSmooth(benchmark::State& state) {
    double tol = 1e-10, out[3];
    qb_test::alloc_window w;
    for (auto _ : state) {
        benchmark::DoNotOptimize(many_int(0.0, 2.0, 3, &tol, smooth, nullptr, out, nullptr, 0));
        benchmark::ClobberMemory();
    }
    report_allocations(state, w.count());
}
BENCHMARK(BM_ManyIntSmooth);

void BM_Solvelin(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double a0[36], b0[6], a[36], b[6];
    for (int i = 0; i < n; ++i) {
        b0[i] = i + 1;
        for (int j = 0; j < n; ++j)
            a0[i * n + j] = (i == j ? 4.0 : 0.0) + std::sin(1.0 + i + 2.0 * j);
    }
    qb_test::alloc_window w;
    for (auto _ : state) {
        std::copy(a0, a0 + n * n, a);
        std::copy(b0, b0 + n, b);
        benchmark::DoNotOptimize(solvelin(n, a, b));
        benchmark::ClobberMemory();
    }
    report_allocations(state, w.count());
}
BENCHMARK(BM_Solvelin)->DenseRange(3, 6);

} // namespace
