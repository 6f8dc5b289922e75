// Nanoseconds per B-spline entity evaluation (point, first and second derivatives) on the
// general window path and the direct span path. That neither allocates is shown by the tests.
#include <sectools/bspline_arc.h>
#include <sectools/bspline_eval.h>
#include <sectools/bspline_record.h>

#include <qb/mem.h>
#include <qb/xar.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A code-19 record built from plain vectors and released at the end of the benchmark.
struct bench_b_spline {
    sec_b_spline* b;
    bench_b_spline(int degree, const std::vector<double>& knots, const std::vector<double>& cp,
                   const std::vector<double>& weights, int tan_cond) {
        b = static_cast<sec_b_spline*>(getmem(sizeof(sec_b_spline)));
        init_b_spline_entity(ent());
        b->degree = degree;
        b->tan_cond = tan_cond;
        b->params = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
        xar_append(&b->params, static_cast<int>(knots.size()), knots.data());
        b->c_pnts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 8));
        xar_append(&b->c_pnts, static_cast<int>(cp.size() / 3), cp.data());
        if (!weights.empty()) {
            b->weights = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
            xar_append(&b->weights, static_cast<int>(weights.size()), weights.data());
        }
    }
    ~bench_b_spline() { release_b_spline(ent()); }
    bench_b_spline(const bench_b_spline&) = delete;
    bench_b_spline& operator=(const bench_b_spline&) = delete;
    sec_entity* ent() { return reinterpret_cast<sec_entity*>(b); }
};

// A clamped cubic over ten spans.
bench_b_spline make_cubic() {
    std::vector<double> knots = {0, 0, 0, 0};
    for (int i = 1; i < 10; ++i)
        knots.push_back(i);
    knots.insert(knots.end(), {10, 10, 10, 10});
    std::vector<double> cp;
    for (int i = 0; i < 13; ++i)
        cp.insert(cp.end(), {double(i), std::sin(i), 0.1 * i * i});
    return bench_b_spline(3, knots, cp, {}, 0);
}

// A full circle of four rational quadratic segments.
bench_b_spline make_circle() {
    const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
    double* knots = nullptr;
    sec_vec3* cp = nullptr;
    double* w = nullptr;
    int n = 0;
    MakeNurbsArc(O, X, Y, 2.0, 0.0, 2 * std::numbers::pi, &n, &knots, &cp, &w);
    std::vector<double> kv(knots, knots + xar_count(&knots));
    std::vector<double> cv(&cp[0][0], &cp[0][0] + 3 * (n + 1));
    std::vector<double> wv(w, w + n + 1);
    xar_free(&knots);
    xar_free(&cp);
    xar_free(&w);
    return bench_b_spline(2, kv, cv, wv, 0);
}

// A quarter circle: one rational quadratic segment, evaluated through the conic map.
bench_b_spline make_conic() {
    const double s = std::sqrt(0.5);
    return bench_b_spline(2, {0, 0, 0, 1, 1, 1}, {1, 0, 0, s, s, 0, 0, 1, 0}, {1, s, 1}, 0);
}

// A uniform periodic cubic on seven control points.
bench_b_spline make_periodic() {
    std::vector<double> cp;
    for (int i = 0; i < 7; ++i)
        cp.insert(cp.end(), {std::cos(i), std::sin(i), 0.0});
    return bench_b_spline(3, {0, 1, 2, 3, 4, 5, 6, 7}, cp, {}, 4);
}

void run(benchmark::State& state, bench_b_spline& e) {
    e.b->max_deg_fast_eval = state.range(0) ? 15 : -1;
    double p[3], d1[3], d2[3], w;
    double u = 0.0;
    for (auto _ : state) {
        u += 0.618033988749895;
        if (u > 1.0)
            u -= 1.0;
        benchmark::DoNotOptimize(eval_b_spline_limit(e.ent(), u, 1, 1, p, d1, d2, nullptr, &w));
        benchmark::ClobberMemory();
    }
}

// Argument 0: the general window path; 1: the direct span path.
void BM_BsplineCubic(benchmark::State& state) {
    bench_b_spline e = make_cubic();
    run(state, e);
}
BENCHMARK(BM_BsplineCubic)->Arg(0)->Arg(1);

void BM_BsplineRationalCircle(benchmark::State& state) {
    bench_b_spline e = make_circle();
    run(state, e);
}
BENCHMARK(BM_BsplineRationalCircle)->Arg(0)->Arg(1);

void BM_BsplineConic(benchmark::State& state) {
    bench_b_spline e = make_conic();
    run(state, e);
}
BENCHMARK(BM_BsplineConic)->Arg(0)->Arg(1);

void BM_BsplinePeriodic(benchmark::State& state) {
    bench_b_spline e = make_periodic();
    run(state, e);
}
BENCHMARK(BM_BsplinePeriodic)->Arg(0)->Arg(1);

} // namespace
