// Curve/curve intersection of two plane cubic B-spline entities of 100 poles each, two waves that
// cross each other ten times: the whole intersection (sampling, Newton refinement,
// de-duplication: crv_x_crv_3d), and the entity-pair Newton solve alone (ent_pair_xy_x) from a
// start off each crossing. Where Open CASCADE's modelling libraries are installed the same curves
// are intersected in the same iteration by Geom2dAPI_InterCurveCurve (as plane curves) and by
// the common points among the extrema of GeomAPI_ExtremaCurveCurve (as space curves); the
// counters give both times, their ratio and both counts of crossings. Also the closed forms of
// entity_x_entity (a line and a circle, two circles). The B-spline pair does not go through
// entity_x_entity here: its sampling methods come later.
#include <qb/xar.h>
#include <sectools/crv_x_crv.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_pair_newton.h>
#include <sectools/ent_x_ent.h>

#include <geometry_test/bspline.h>
#include <sectools_test/bspline_entities.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#ifdef QUARNEL_BENCH_TOPO_PEER
#include "occt_cxc_peer.h"
#endif

namespace {

using bspl_test::b_spline_ent;

constexpr int kCxcPoles = 100;
constexpr int kCxcDegree = 3;
constexpr double kCxcTol = 1e-6;

struct wave_data {
    std::vector<double> knots, poles, distinct;
    std::vector<int> mults;
};

// Poles (i + shift, amplitude sin(frequency i + phase), 0) over the knots 0..97, clamped.
wave_data make_wave(double shift, double amplitude, double frequency, double phase) {
    wave_data w;
    const int spans = kCxcPoles - kCxcDegree;
    w.knots.assign(kCxcDegree, 0.0);
    for (int i = 0; i <= spans; ++i) {
        w.knots.push_back(i);
        w.distinct.push_back(i);
        w.mults.push_back(i == 0 || i == spans ? kCxcDegree + 1 : 1);
    }
    w.knots.insert(w.knots.end(), kCxcDegree, double(spans));
    for (int i = 0; i < kCxcPoles; ++i)
        w.poles.insert(w.poles.end(),
                       {i + shift, amplitude * std::sin(frequency * i + phase), 0.0});
    return w;
}

const wave_data& wave_a() {
    static const wave_data w = make_wave(0.0, 3.0, 0.3, 0.0);
    return w;
}
const wave_data& wave_b() {
    static const wave_data w = make_wave(0.5, 2.5, 0.23, 1.0);
    return w;
}

struct wave_pair {
    b_spline_ent a{kCxcDegree, wave_a().knots, wave_a().poles};
    b_spline_ent b{kCxcDegree, wave_b().knots, wave_b().poles};
};

int crossings(wave_pair& w, double** sols) {
    return crv_x_crv_3d(w.a.ent(), w.b.ent(), nullptr, nullptr, sols, kCxcTol);
}

void bm_crv_x_crv(benchmark::State& st) {
    geometry_test::ensure_sec_ent_types();
    wave_pair w;
    double* sols = nullptr;
    int n = 0;
    for (auto _ : st) {
        n = crossings(w, &sols);
        benchmark::DoNotOptimize(sols);
    }
    xar_free(&sols);
    st.counters["crossings"] = n;
}
BENCHMARK(bm_crv_x_crv)->Unit(benchmark::kMicrosecond);

// The entity-pair Newton solve from 0.002 off each crossing in both parameters.
void bm_pair_newton(benchmark::State& st) {
    geometry_test::ensure_sec_ent_types();
    wave_pair w;
    double* sols = nullptr;
    const int n = crossings(w, &sols);
    std::vector<double> starts(sols, sols + 2 * n);
    xar_free(&sols);
    int failures = 0;
    for (auto _ : st) {
        for (int i = 0; i < n; ++i) {
            ent_pair_newton pair{w.a.ent(), w.b.ent(), 0, {}};
            double u = starts[2 * i] + 0.002, v = starts[2 * i + 1] - 0.002;
            failures += ent_pair_xy_x(&pair, &u, &v) != 0;
            benchmark::DoNotOptimize(u);
        }
    }
    st.counters["crossings"] = n;
    st.counters["failures"] = failures;
    st.counters["us_per_crossing"] =
        benchmark::Counter(double(n) * double(st.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(bm_pair_newton)->Unit(benchmark::kMicrosecond);

// The closed forms of entity_x_entity: a line across a circle and two crossing circles, into
// arrays of the caller's.
void bm_entity_x_entity_closed(benchmark::State& st, bool circles) {
    geometry_test::ensure_sec_ent_types();
    sec_entity *a = nullptr, *b = nullptr;
    alloc_entity(circles ? SEC_ENT_CIRCLE : SEC_ENT_LINE, &a);
    alloc_entity(SEC_ENT_CIRCLE, &b);
    if (circles) {
        auto* c = reinterpret_cast<sec_circle*>(a);
        c->radius = 5, c->flip = 1;
    } else {
        auto* l = reinterpret_cast<sec_line*>(a);
        l->end1[0] = -3, l->end1[1] = 1, l->end2[0] = 3, l->end2[1] = 1, l->flip = 1;
    }
    auto* c = reinterpret_cast<sec_circle*>(b);
    c->center[0] = circles ? 8 : 0, c->radius = circles ? 5 : 2, c->flip = 1;
    sec_vec3* points = nullptr;
    sec_par2* pairs = nullptr;
    int n = 0;
    for (auto _ : st) {
        n = entity_x_entity(a, b, kCxcTol, &points, &pairs);
        benchmark::DoNotOptimize(pairs);
    }
    st.counters["points"] = n;
    xar_free(&points);
    xar_free(&pairs);
    release_sec_entity(a);
    release_sec_entity(b);
}
BENCHMARK_CAPTURE(bm_entity_x_entity_closed, line_circle, false);
BENCHMARK_CAPTURE(bm_entity_x_entity_closed, circle_circle, true);

#ifdef QUARNEL_BENCH_TOPO_PEER
// Ours and the peer's on the same curves, timed in turn inside one iteration; `space` compares
// with the extrema of the space curves instead of the plane intersection.
void bm_crv_x_crv_peer(benchmark::State& st, bool space) {
    using clock = std::chrono::steady_clock;
    geometry_test::ensure_sec_ent_types();
    wave_pair w;
    const wave_data &da = wave_a(), &db = wave_b();
    const int nk = int(da.distinct.size());
    const auto a2 = peer::make_bspline_curve2d(kCxcPoles, da.poles.data(), kCxcDegree, nk,
                                               da.distinct.data(), da.mults.data());
    const auto b2 = peer::make_bspline_curve2d(kCxcPoles, db.poles.data(), kCxcDegree, nk,
                                               db.distinct.data(), db.mults.data());
    const auto a3 = peer::make_bspline_curve(kCxcPoles, da.poles.data(), nullptr, kCxcDegree, nk,
                                             da.distinct.data(), da.mults.data());
    const auto b3 = peer::make_bspline_curve(kCxcPoles, db.poles.data(), nullptr, kCxcDegree, nk,
                                             db.distinct.data(), db.mults.data());
    clock::duration ours{}, theirs{};
    double* sols = nullptr;
    int n_ours = 0, n_peer = 0;
    for (auto _ : st) {
        const auto t0 = clock::now();
        n_ours = crossings(w, &sols);
        const auto t1 = clock::now();
        n_peer = space ? peer::extrema_common_points(*a3, *b3, kCxcTol)
                       : peer::intersect_2d(*a2, *b2, kCxcTol);
        const auto t2 = clock::now();
        benchmark::DoNotOptimize(sols);
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    xar_free(&sols);
    const double n = double(st.iterations());
    const double ours_us = std::chrono::duration<double, std::micro>(ours).count() / n;
    const double peer_us = std::chrono::duration<double, std::micro>(theirs).count() / n;
    st.counters["ours_us"] = ours_us;
    st.counters["peer_us"] = peer_us;
    st.counters["ratio"] = peer_us > 0 ? ours_us / peer_us : 0;
    st.counters["ours_n"] = n_ours;
    st.counters["peer_n"] = n_peer;
}
BENCHMARK_CAPTURE(bm_crv_x_crv_peer, plane_intersection, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bm_crv_x_crv_peer, space_extrema, true)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
