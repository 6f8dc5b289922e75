// The foot of the perpendicular from a point on the 100-pole cubic B-spline entity: 64 points
// set off the curve, projected through normal_to_entity from no start (the coarse polyline guess
// each time) and from a guess cache made once. Where Open CASCADE's modelling libraries are
// installed the same points are projected on the same curve by GeomAPI_ProjectPointOnCurve in the
// same iteration; the counters give both times per point, their ratio, and the largest amount by
// which our distance exceeds the peer's (0 when both find the same nearest feet).
#include <sectools/ent_eval.h>
#include <sectools/ent_foot.h>

#include <geometry_test/bspline.h>
#include <sectools_test/bspline_entities.h>

#include <benchmark/benchmark.h>

#include "bench_cubic.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#ifdef QUARNEL_BENCH_TOPO_PEER
#include "occt_foot_peer.h"
#endif

namespace {

using bench_cubic::cubic_data;
using bspl_test::b_spline_ent;

constexpr int kFootPoints = 64;

const cubic_data& foot_cubic() {
    static const cubic_data d = bench_cubic::make_cubic(3.0);
    return d;
}

// Points near the curve: the curve point at the middle of each of kFootPoints equal parameter
// steps, moved by a fixed offset.
std::vector<double> foot_points(const sec_entity* ent) {
    std::vector<double> pts;
    for (int i = 0; i < kFootPoints; ++i) {
        double p[3];
        eval_section_entity(ent, (i + 0.5) / kFootPoints, p, nullptr, nullptr);
        pts.insert(pts.end(), {p[0] + 0.05, p[1] + 0.4, p[2] - 0.3});
    }
    return pts;
}

void bm_foot(benchmark::State& st, bool cached) {
    geometry_test::ensure_sec_ent_types();
    const cubic_data& d = foot_cubic();
    b_spline_ent b(bench_cubic::kDegree, d.knots, d.poles);
    const std::vector<double> pts = foot_points(b.ent());
    norm_guess_cache* cache = nullptr;
    if (cached)
        alloc_norm_guess_cache(b.ent(), &cache);
    int failures = 0;
    for (auto _ : st) {
        for (int i = 0; i < kFootPoints; ++i) {
            double t = 0, dist = 0;
            const int s = cached ? normal_to_entity_w_cache(b.ent(), cache, &pts[3 * i], &t, &dist)
                                 : normal_to_entity(b.ent(), &pts[3 * i], nullptr, &t, &dist);
            failures += s != 0;
            benchmark::DoNotOptimize(t);
        }
    }
    free_norm_guess_cache(cache);
    st.counters["failures"] = failures;
    st.counters["us_per_point"] =
        benchmark::Counter(double(kFootPoints) * double(st.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::OneK::kIs1000);
}
BENCHMARK_CAPTURE(bm_foot, no_start, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bm_foot, guess_cache, true)->Unit(benchmark::kMicrosecond);

#ifdef QUARNEL_BENCH_TOPO_PEER
void bm_foot_peer(benchmark::State& st, bool cached) {
    using clock = std::chrono::steady_clock;
    geometry_test::ensure_sec_ent_types();
    const cubic_data& d = foot_cubic();
    b_spline_ent b(bench_cubic::kDegree, d.knots, d.poles);
    const std::vector<double> pts = foot_points(b.ent());
    const auto p =
        peer::make_bspline_curve(bench_cubic::kPoles, d.poles.data(), nullptr, bench_cubic::kDegree,
                                 int(d.distinct.size()), d.distinct.data(), d.mults.data());
    const double span = d.distinct.back() - d.distinct.front();
    norm_guess_cache* cache = nullptr;
    if (cached)
        alloc_norm_guess_cache(b.ent(), &cache);
    clock::duration ours{}, theirs{};
    double worst = 0.0, worst_par = 0.0;
    for (auto _ : st) {
        for (int i = 0; i < kFootPoints; ++i) {
            const double* q = &pts[3 * i];
            double t = 0, dist = 0, u = 0;
            const auto t0 = clock::now();
            if (cached)
                normal_to_entity_w_cache(b.ent(), cache, q, &t, &dist);
            else
                normal_to_entity(b.ent(), q, nullptr, &t, &dist);
            const auto t1 = clock::now();
            const double peer_dist = peer::project_point(*p, q, &u);
            const auto t2 = clock::now();
            benchmark::DoNotOptimize(t);
            benchmark::DoNotOptimize(u);
            ours += t1 - t0;
            theirs += t2 - t1;
            worst = std::max(worst, dist - peer_dist);
            worst_par = std::max(worst_par, std::fabs(t * span - (u - d.distinct.front())));
        }
    }
    free_norm_guess_cache(cache);
    const double n = double(st.iterations()) * kFootPoints;
    const double ours_us = std::chrono::duration<double, std::micro>(ours).count() / n;
    const double peer_us = std::chrono::duration<double, std::micro>(theirs).count() / n;
    st.counters["ours_us"] = ours_us;
    st.counters["peer_us"] = peer_us;
    st.counters["ratio"] = peer_us > 0 ? ours_us / peer_us : 0;
    st.counters["dist_excess"] = worst;
    st.counters["par_diff"] = worst_par;
}
BENCHMARK_CAPTURE(bm_foot_peer, no_start, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bm_foot_peer, guess_cache, true)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
