// Knot insertion and degree elevation of a 100-pole cubic. Each iteration copies the curve and
// changes the copy: 50 insertions spread evenly over the knot range, or one elevation to
// degree 4. Where Open CASCADE is installed the same copies and changes run through its
// Geom_BSplineCurve in the same iteration, and the counters give both times and their ratio.
#include <sectools/bspline_join.h>
#include <sectools/bspline_knots.h>
#include <sectools/ent_alloc.h>

#include <geometry_test/bspline.h>
#include <sectools_test/bspline_entities.h>

#include <benchmark/benchmark.h>

#include "bench_cubic.h"

#include <chrono>
#include <cmath>
#include <vector>

#ifdef QUARNEL_BENCH_PEER
#include "occt_curve_peer.h"
#endif

namespace {

using bspl_test::b_spline_ent;

using bench_cubic::kDegree;
using bench_cubic::kPoles;
constexpr int kInsertions = 50;

struct cubic_data : bench_cubic::cubic_data {
    std::vector<double> inserts;
};

const cubic_data& cubic() {
    static const cubic_data d = [] {
        cubic_data c{bench_cubic::make_cubic(1.0), {}};
        const int spans = kPoles - kDegree;
        for (int i = 0; i < kInsertions; ++i)
            c.inserts.push_back((2 * i + 0.5) * spans / (2.0 * kInsertions));
        return c;
    }();
    return d;
}

// The entity copies need the type table, built once for the process (shared with the other
// benchmarks that need it).
void ensure_types() {
    geometry_test::ensure_sec_ent_types();
}

void bm_insert(benchmark::State& st) {
    ensure_types();
    const cubic_data& d = cubic();
    b_spline_ent base(kDegree, d.knots, d.poles);
    for (auto _ : st) {
        sec_entity* c = curve_copy(base.ent());
        for (double u : d.inserts)
            insert_knot(c, u);
        benchmark::DoNotOptimize(c);
        release_sec_entity(c);
    }
    st.counters["per_insertion_ns"] =
        benchmark::Counter(double(kInsertions), benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}
BENCHMARK(bm_insert);

void bm_elevate(benchmark::State& st) {
    ensure_types();
    const cubic_data& d = cubic();
    b_spline_ent base(kDegree, d.knots, d.poles);
    for (auto _ : st) {
        sec_entity* c = curve_copy(base.ent());
        elevate_b_spline_degree(c);
        benchmark::DoNotOptimize(c);
        release_sec_entity(c);
    }
}
BENCHMARK(bm_elevate);

#ifdef QUARNEL_BENCH_PEER
// Ours and the peer's on the same curve, timed in turn inside one iteration.
void bm_peer(benchmark::State& st, bool elevate) {
    using clock = std::chrono::steady_clock;
    ensure_types();
    const cubic_data& d = cubic();
    b_spline_ent base(kDegree, d.knots, d.poles);
    const auto p =
        peer::make_bspline_curve(kPoles, d.poles.data(), nullptr, kDegree, int(d.distinct.size()),
                                 d.distinct.data(), d.mults.data());
    clock::duration ours{}, theirs{};
    double sum = 0;
    for (auto _ : st) {
        const auto t0 = clock::now();
        sec_entity* c = curve_copy(base.ent());
        if (elevate)
            elevate_b_spline_degree(c);
        else
            for (double u : d.inserts)
                insert_knot(c, u);
        sum += reinterpret_cast<sec_b_spline*>(c)->degree;
        release_sec_entity(c);
        const auto t1 = clock::now();
        sum += elevate ? peer::copy_and_elevate(*p, kDegree + 1)
                       : peer::copy_and_insert(*p, kInsertions, d.inserts.data());
        const auto t2 = clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    benchmark::DoNotOptimize(sum);
    const double n = double(st.iterations());
    const double ours_us = std::chrono::duration<double, std::micro>(ours).count() / n;
    const double peer_us = std::chrono::duration<double, std::micro>(theirs).count() / n;
    st.counters["ours_us"] = ours_us;
    st.counters["peer_us"] = peer_us;
    st.counters["ratio"] = peer_us > 0 ? ours_us / peer_us : 0;
}
BENCHMARK_CAPTURE(bm_peer, insert_50_knots, false);
BENCHMARK_CAPTURE(bm_peer, elevate_to_quartic, true);
#endif

} // namespace
