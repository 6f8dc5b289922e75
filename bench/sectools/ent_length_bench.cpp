// Arc length of a 100-pole cubic B-spline entity through ent_length_tol, at a loose and a tight
// accuracy. Where Open CASCADE is installed the same curve is measured by its
// GCPnts_AbscissaPoint::Length in the same iteration, and the counters give both times, their
// ratio and the difference of the two lengths.
#include <sectools/ent_length.h>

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

using bench_cubic::cubic_data;
constexpr int kLenDegree = bench_cubic::kDegree;

const cubic_data& length_cubic() {
    static const cubic_data d = bench_cubic::make_cubic(3.0);
    return d;
}

void bm_ent_length(benchmark::State& st, double tol) {
    geometry_test::ensure_sec_ent_types();
    const cubic_data& d = length_cubic();
    b_spline_ent b(kLenDegree, d.knots, d.poles);
    double len = 0.0;
    for (auto _ : st) {
        ent_length_tol(b.ent(), tol, &len);
        benchmark::DoNotOptimize(len);
    }
    st.counters["length"] = len;
}
BENCHMARK_CAPTURE(bm_ent_length, tol_1e_5, 1e-5);
BENCHMARK_CAPTURE(bm_ent_length, tol_1e_9, 1e-9);

#ifdef QUARNEL_BENCH_PEER
void bm_length_peer(benchmark::State& st, double tol) {
    using clock = std::chrono::steady_clock;
    geometry_test::ensure_sec_ent_types();
    const cubic_data& d = length_cubic();
    b_spline_ent b(kLenDegree, d.knots, d.poles);
    const auto p =
        peer::make_bspline_curve(bench_cubic::kPoles, d.poles.data(), nullptr, kLenDegree,
                                 int(d.distinct.size()), d.distinct.data(), d.mults.data());
    clock::duration ours{}, theirs{};
    double ours_len = 0.0, peer_len = 0.0;
    for (auto _ : st) {
        const auto t0 = clock::now();
        ent_length_tol(b.ent(), tol, &ours_len);
        const auto t1 = clock::now();
        peer_len = peer::curve_length(*p, tol);
        const auto t2 = clock::now();
        benchmark::DoNotOptimize(ours_len);
        benchmark::DoNotOptimize(peer_len);
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    const double n = double(st.iterations());
    const double ours_us = std::chrono::duration<double, std::micro>(ours).count() / n;
    const double peer_us = std::chrono::duration<double, std::micro>(theirs).count() / n;
    st.counters["ours_us"] = ours_us;
    st.counters["peer_us"] = peer_us;
    st.counters["ratio"] = peer_us > 0 ? ours_us / peer_us : 0;
    st.counters["len_diff"] = ours_len - peer_len;
}
BENCHMARK_CAPTURE(bm_length_peer, tol_1e_5, 1e-5);
BENCHMARK_CAPTURE(bm_length_peer, tol_1e_9, 1e-9);
#endif

} // namespace
