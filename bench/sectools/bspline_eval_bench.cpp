// Nanoseconds per B-spline entity evaluation (point, first and second derivatives) on the
// general window path and the direct span path. That neither allocates is shown by the tests.
#include <sectools/bspline_arc.h>
#include <sectools/bspline_eval.h>
#include <sectools/bspline_record.h>

#include <qb/mem.h>
#include <qb/xar.h>

#include <sectools_test/bspline_entities.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using bspl_test::b_spline_ent;

// A clamped cubic over ten spans.
b_spline_ent make_cubic() {
    std::vector<double> knots = {0, 0, 0, 0};
    for (int i = 1; i < 10; ++i)
        knots.push_back(i);
    knots.insert(knots.end(), {10, 10, 10, 10});
    std::vector<double> cp;
    for (int i = 0; i < 13; ++i)
        cp.insert(cp.end(), {double(i), std::sin(i), 0.1 * i * i});
    return b_spline_ent(3, knots, cp, {}, 0);
}

// A full circle of four rational quadratic segments.
b_spline_ent make_circle() {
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
    return b_spline_ent(2, kv, cv, wv, 0);
}

// A quarter circle: one rational quadratic segment, evaluated through the conic map.
b_spline_ent make_conic() {
    const double s = std::sqrt(0.5);
    return b_spline_ent(2, {0, 0, 0, 1, 1, 1}, {1, 0, 0, s, s, 0, 0, 1, 0}, {1, s, 1}, 0);
}

// A uniform periodic cubic on seven control points.
b_spline_ent make_periodic() {
    std::vector<double> cp;
    for (int i = 0; i < 7; ++i)
        cp.insert(cp.end(), {std::cos(i), std::sin(i), 0.0});
    return b_spline_ent(3, {0, 1, 2, 3, 4, 5, 6, 7}, cp, {}, 4);
}

void run(benchmark::State& state, b_spline_ent& e) {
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
    b_spline_ent e = make_cubic();
    run(state, e);
}
BENCHMARK(BM_BsplineCubic)->Arg(0)->Arg(1);

void BM_BsplineRationalCircle(benchmark::State& state) {
    b_spline_ent e = make_circle();
    run(state, e);
}
BENCHMARK(BM_BsplineRationalCircle)->Arg(0)->Arg(1);

void BM_BsplineConic(benchmark::State& state) {
    b_spline_ent e = make_conic();
    run(state, e);
}
BENCHMARK(BM_BsplineConic)->Arg(0)->Arg(1);

void BM_BsplinePeriodic(benchmark::State& state) {
    b_spline_ent e = make_periodic();
    run(state, e);
}
BENCHMARK(BM_BsplinePeriodic)->Arg(0)->Arg(1);

} // namespace
