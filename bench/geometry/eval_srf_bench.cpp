// Nanoseconds per surface evaluation through eval_srf, per surface type, for the point alone
// ("point"), the point with first derivatives ("d1") and with first and second derivatives
// ("d2"); and per edge evaluation in uv and in 3D. Where Open CASCADE is installed, the "peer"
// cases evaluate the same planes, cylinders, cones, spheres, tori and B-spline surfaces through its
// Geom classes in the same run, on the same parameters, and report both times and their ratio
// (counter "ratio", ours over theirs: below 1 means we are faster).
#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

#include <geometry_test/analytic.h>
#include <geometry_test/bspline.h>
#include <geometry_test/edges.h>
#include <geometry_test/foreign.h>
#include <geometry_test/hermite.h>
#include <geometry_test/procedural.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef QUARNEL_BENCH_PEER
#include "occt_peer.h"
#endif

namespace {

namespace gt = geometry_test;

constexpr int kSamples = 64;
constexpr double kTwoPi = 6.283185307179586;

// One surface under test: its record (owned elsewhere) and sample parameters inside its domain,
// scrambled so that consecutive calls do not stay in one span.
struct srf_case {
    const geom_record* srf;
    std::vector<double> uv;
};

srf_case make_case(const geom_record* srf, double u0, double v0, double u1, double v1) {
    srf_case c{srf, {}};
    for (int k = 0; k < kSamples; ++k) {
        const double s = ((k * 37) % kSamples + 0.5) / kSamples;
        const double t = ((k * 11) % kSamples + 0.5) / kSamples;
        c.uv.push_back(u0 + s * (u1 - u0));
        c.uv.push_back(v0 + t * (v1 - v0));
    }
    return c;
}

// Everything the surfaces own lives to the end of the run.
std::vector<std::shared_ptr<void>>& keep_alive() {
    static std::vector<std::shared_ptr<void>> all;
    return all;
}
template <class T>
T* keep(std::unique_ptr<T> p) {
    T* raw = p.get();
    keep_alive().push_back(std::shared_ptr<T>(std::move(p)));
    return raw;
}
geom_record* keep_record(geom_record* g) {
    keep_alive().push_back(
        std::shared_ptr<geom_record>(g, [](geom_record* r) { free_geom_record(r); }));
    return g;
}

const char* const kLevelName[3] = {"point", "d1", "d2"};

inline void eval_ours(const srf_case& c, int level, int k, double* out) {
    eval_srf(c.srf, &c.uv[2 * k], out, level >= 1 ? out + 3 : nullptr,
             level >= 2 ? out + 9 : nullptr, nullptr);
}

void bm_ours(benchmark::State& st, const srf_case* c, int level) {
    double out[18];
    int k = 0;
    for (auto _ : st) {
        eval_ours(*c, level, k, out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        k = (k + 1) % kSamples;
    }
    st.SetItemsProcessed(st.iterations());
}

std::vector<std::unique_ptr<srf_case>>& cases() {
    static std::vector<std::unique_ptr<srf_case>> all;
    return all;
}

const srf_case* add_case(const char* name, srf_case c) {
    cases().push_back(std::make_unique<srf_case>(std::move(c)));
    const srf_case* p = cases().back().get();
    for (int level = 0; level < 3; ++level)
        benchmark::RegisterBenchmark(
            (std::string("eval_srf/") + name + "/" + kLevelName[level]).c_str(),
            [p, level](benchmark::State& st) { bm_ours(st, p, level); });
    return p;
}

// ---- The surfaces -----------------------------------------------------------------------------

// The B-spline cases, shared with the peer: a clamped bicubic on an 8 x 8 net over [0, 5]^2 and
// a rational biquadratic on a 7 x 7 net with the same distinct knots.
struct bspline_case {
    int deg;
    std::vector<double> distinct{0, 1, 2, 3, 4, 5};
    std::vector<int> mults;
    gt::bspline_data data;
    bspline_case(int degree, bool rational) : deg(degree) {
        std::vector<double> full;
        for (size_t i = 0; i < distinct.size(); ++i) {
            const int m = (i == 0 || i + 1 == distinct.size()) ? deg + 1 : 1;
            mults.push_back(m);
            for (int k = 0; k < m; ++k)
                full.push_back(distinct[i]);
        }
        const int n = int(full.size()) - deg - 1;
        data.degree[0] = data.degree[1] = deg;
        data.u_knots = data.v_knots = full;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                data.points.push_back({i + 0.1 * std::sin(j), j + 0.1 * std::cos(i),
                                       0.3 * std::sin(0.7 * i) * std::cos(0.5 * j)});
                if (rational)
                    data.weights.push_back(1.0 + 0.25 * ((i + j) % 3));
            }
    }
    int count() const { return int(data.u_knots.size()) - deg - 1; }
};

const bspline_case& cubic_case() {
    static const bspline_case c(3, false);
    return c;
}
const bspline_case& rational_case() {
    static const bspline_case c(2, true);
    return c;
}

const srf_case* bspline_srf(const char* name, const bspline_case& b, int32_t type, int fast) {
    gt::bspline_data d = b.data;
    d.max_deg_fast_eval = fast;
    return add_case(name, make_case(keep_record(gt::make_bspline_srf(d, type)), 0, 0, 5, 5));
}

// A smooth Hermite grid sampled from a closed form: z = sin u cos v over [0, 3] x [0, 3].
geom_test::hermite_sample wave(double u, double v) {
    geom_test::hermite_sample s{};
    const double su = std::sin(u), cu = std::cos(u), sv = std::sin(v), cv = std::cos(v);
    const double p[3] = {u, v, su * cv}, du[3] = {1, 0, cu * cv}, dv[3] = {0, 1, -su * sv},
                 duv[3] = {0, 0, -cu * sv};
    std::memcpy(s.p, p, sizeof p);
    std::memcpy(s.su, du, sizeof du);
    std::memcpy(s.sv, dv, sizeof dv);
    std::memcpy(s.suv, duv, sizeof duv);
    return s;
}

// Cylindrical components of a wavy tube: radius 2 + 0.2 sin v, angle u, height v.
geom_test::hermite_sample tube(double u, double v) {
    geom_test::hermite_sample s{};
    const double p[3] = {2 + 0.2 * std::sin(v), u, v}, du[3] = {0, 1, 0},
                 dv[3] = {0.2 * std::cos(v), 0, 1}, duv[3] = {0, 0, 0};
    std::memcpy(s.p, p, sizeof p);
    std::memcpy(s.su, du, sizeof du);
    std::memcpy(s.sv, dv, sizeof dv);
    std::memcpy(s.suv, duv, sizeof duv);
    return s;
}

std::vector<double> grid(double a, double b, int n) {
    std::vector<double> g;
    for (int i = 0; i < n; ++i)
        g.push_back(a + (b - a) * i / (n - 1));
    return g;
}

// The fillet of radius 1 rolling along a quarter circle of radius 5 in the plane z = 1: points
// on the plane z = 0, centres on the circle, tangents along it.
std::vector<proc_test::fillet_sample> quarter_fillet() {
    std::vector<proc_test::fillet_sample> s;
    for (int i = 0; i <= 8; ++i) {
        const double w = i / 8.0, a = w * kTwoPi / 4, da = kTwoPi / 4;
        const double c = std::cos(a), sn = std::sin(a);
        proc_test::fillet_sample f;
        f.w = w;
        f.c = {5 * c, 5 * sn, 1};
        f.dc = {-5 * sn * da, 5 * c * da, 0};
        f.p = {5 * c, 5 * sn, 0};
        f.dp = f.dc;
        f.t = {-sn, c, 0};
        f.dt = {-c * da, -sn * da, 0};
        s.push_back(f);
    }
    return s;
}

#ifdef QUARNEL_BENCH_PEER
peer::frame peer_frame(const gt::frame& f) {
    peer::frame p;
    for (int i = 0; i < 3; ++i) {
        p.x[i] = f.x[i];
        p.y[i] = f.y[i];
        p.z[i] = f.z[i];
        p.o[i] = f.o[i];
    }
    return p;
}

// Ours and the peer's on the same samples, timed in turn inside one iteration.
void bm_peer(benchmark::State& st, const srf_case* c, const peer::surface* p, int level) {
    using clock = std::chrono::steady_clock;
    double out[18];
    clock::duration ours{}, theirs{};
    double sum = 0;
    for (auto _ : st) {
        // The same checksum as the peer's loop keeps the results alive on both sides.
        // The record and the samples are read into locals before the loop, as the peer's loop
        // holds its surface and sample pointer: otherwise the call, opaque to the compiler, makes
        // it reload both from the case on every sample, a cost of the harness and not of eval_srf.
        const geom_record* srf = c->srf;
        const double* uv = c->uv.data();
        double* d1 = level >= 1 ? out + 3 : nullptr;
        double* d2 = level >= 2 ? out + 9 : nullptr;
        const auto t0 = clock::now();
        for (int k = 0; k < kSamples; ++k) {
            eval_srf(srf, uv + 2 * k, out, d1, d2, nullptr);
            sum += level == 0   ? out[0]
                   : level == 1 ? out[0] + out[4] + out[8]
                                : out[0] + out[4] + out[8] + out[9] + out[13] + out[17];
        }
        const auto t1 = clock::now();
        sum += peer::eval(*p, level, kSamples, c->uv.data());
        const auto t2 = clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    benchmark::DoNotOptimize(sum);
    const double calls = double(st.iterations()) * kSamples;
    const double ours_ns = std::chrono::duration<double, std::nano>(ours).count() / calls;
    const double peer_ns = std::chrono::duration<double, std::nano>(theirs).count() / calls;
    st.counters["ours_ns"] = ours_ns;
    st.counters["peer_ns"] = peer_ns;
    st.counters["ratio"] = peer_ns > 0 ? ours_ns / peer_ns : 0;
}

void add_peer(const char* name, const srf_case* c, std::shared_ptr<peer::surface> p) {
    keep_alive().push_back(p);
    const peer::surface* ps = p.get();
    for (int level = 0; level < 3; ++level)
        benchmark::RegisterBenchmark(
            (std::string("peer/") + name + "/" + kLevelName[level]).c_str(),
            [c, ps, level](benchmark::State& st) { bm_peer(st, c, ps, level); });
}

std::shared_ptr<peer::surface> peer_bspline(const bspline_case& b) {
    std::vector<double> poles;
    for (const auto& q : b.data.points)
        poles.insert(poles.end(), q.begin(), q.end());
    const int n = b.count(), nk = int(b.distinct.size());
    return peer::make_bspline(
        n, n, poles.data(), b.data.weights.empty() ? nullptr : b.data.weights.data(), b.deg, b.deg,
        nk, b.distinct.data(), b.mults.data(), nk, b.distinct.data(), b.mults.data());
}
#endif

// ---- Edges ------------------------------------------------------------------------------------

void bm_edge_uv(benchmark::State& st, const edge_record* e) {
    double uv[4], d1[4], d2[4];
    int k = 0;
    for (auto _ : st) {
        eval_uv_edge(e, (k + 0.5) / kSamples, uv, d1, d2);
        benchmark::DoNotOptimize(uv);
        benchmark::DoNotOptimize(d2);
        k = (k + 1) % kSamples;
    }
    st.SetItemsProcessed(st.iterations());
}

void bm_edge_xyz(benchmark::State& st, const edge_record* e) {
    double p[3], d1[3], d2[3], t[3];
    int k = 0;
    for (auto _ : st) {
        eval_xyz_edge(e, (k + 0.5) / kSamples, p, d1, d2, t);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(t);
        k = (k + 1) % kSamples;
    }
    st.SetItemsProcessed(st.iterations());
}

const int registered = [] {
    proc_test::ensure_ent_types(); // the entity type table, once for the process
    const gt::frame f = gt::tilted_frame();

    // Analytic types.
    const srf_case* plane = add_case(
        "PLANE", make_case(keep_record(gt::make_plane(f, -3, -2, 4, 5).release()), -3, -2, 4, 5));
    const srf_case* cylinder =
        add_case("CYLINDER", make_case(keep_record(gt::make_cylinder(f, 2.0, -1, 3).release()), 0,
                                       -1, kTwoPi, 3));
    const srf_case* cone = add_case(
        "CONE", make_case(keep_record(gt::make_cone(f, 0.3, 0.5, 4).release()), 0, 0.5, kTwoPi, 4));
    const srf_case* offset_cone =
        add_case("OFFSET_CONE",
                 make_case(keep_record(gt::make_offset_cone(f, 0.3, 0.25, 0.75, 4.25).release()), 0,
                           0.75, kTwoPi, 4.25));
    const srf_case* torus =
        add_case("TORUS", make_case(keep_record(gt::make_torus(f, 5.0, 1.0, 0, kTwoPi).release()),
                                    0, 0, kTwoPi, kTwoPi));

    // B-spline surfaces: the general path, the fast path, the second code, and rational.
    const srf_case* bsp = bspline_srf("B_SPLSRF_cubic", cubic_case(), B_SPLSRF, -1);
    const srf_case* bsp_fast = bspline_srf("B_SPLSRF_cubic_fast", cubic_case(), B_SPLSRF, 3);
    bspline_srf("HUGE_B_SPLSRF_cubic", cubic_case(), HUGE_B_SPLSRF, -1);
    const srf_case* nurbs = bspline_srf("B_SPLSRF_rational", rational_case(), B_SPLSRF, -1);

    // Hermite grids.
    auto spl = keep(geom_test::make_splsrf(grid(0, 3, 7), grid(0, 3, 7), wave));
    add_case("SPLSRF", make_case(spl->g, 0, 0, 3, 3));
    srf_local_sys sys;
    f.to(sys);
    auto cyl = keep(geom_test::make_cyl_splsrf(sys, grid(0, kTwoPi / 2, 7), grid(0, 3, 7), tube));
    add_case("CYL_SPLSRF", make_case(cyl->g, 0, 0, kTwoPi / 2, 3));
    auto spl2 = keep(geom_test::make_splsrf2der(grid(0, 3, 7), grid(0, 3, 7), wave));
    add_case("SPLSRF2DER", make_case(spl2->g, 0, 0, 3, 3));

    // Procedural surfaces over section-entity curves.
    const proc_test::frame pf = proc_test::frame::identity();
    auto coons = keep(std::make_unique<proc_test::srf_holder>(COONS));
    proc_test::make_coons(*coons, proc_test::plane_arc_ent(0, 0, 2, 0, 1.5),
                          proc_test::plane_arc_ent(3, 0, 2, 0, 1.5),
                          proc_test::line_ent({2, 0, 0}, {5, 0, 0}),
                          proc_test::line_ent({2 * std::cos(1.5), 2 * std::sin(1.5), 0},
                                              {3 + 2 * std::cos(1.5), 2 * std::sin(1.5), 0}),
                          {{{{{2, 0, 0}, {2 * std::cos(1.5), 2 * std::sin(1.5), 0}}},
                            {{{5, 0, 0}, {3 + 2 * std::cos(1.5), 2 * std::sin(1.5), 0}}}}},
                          {});
    add_case("COONS", make_case(coons->g, 0, 0, 1, 1));
    auto ruled = keep(std::make_unique<proc_test::srf_holder>(RULED_SRF));
    proc_test::make_ruled(*ruled, pf, 1.0, proc_test::plane_arc_ent(0, 0, 2, 0, 3),
                          proc_test::plane_arc_ent(0, 0, 3, 0, 3));
    add_case("RULED_SRF", make_case(ruled->g, 0, 0, 1, 1));
    auto rev = keep(std::make_unique<proc_test::srf_holder>(SRF_REV));
    proc_test::make_srf_rev(*rev, pf, proc_test::line_ent({2, 0, 0}, {3, 0, 4}));
    add_case("SRF_REV", make_case(rev->g, 0, 0, kTwoPi, 1));
    auto tab = keep(std::make_unique<proc_test::srf_holder>(TAB_CYL));
    proc_test::make_tab_cyl(*tab, pf, proc_test::plane_arc_ent(0, 0, 2, 0, 3), 0, 4);
    add_case("TAB_CYL", make_case(tab->g, 0, 0, 1, 4));
    auto fillet = keep(std::make_unique<proc_test::srf_holder>(FILLET_SRF));
    proc_test::make_fillet(*fillet, quarter_fillet(), 0, 1, 0, kTwoPi / 4);
    add_case("FILLET_SRF", make_case(fillet->g, 0, 0, kTwoPi / 4, 1));

    // The kernel's own foreign surface: a sphere.
    const double centre[3] = {1, 2, 3}, axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const srf_case* sphere =
        add_case("FRGNSRF_sphere",
                 make_case(keep_record(gt::sphere(centre, axes, 2.0)), 0, -1.4, kTwoPi, 1.4));

    // Edges: the circle where a plane meets a cylinder, in uv and in 3D.
    auto pc = keep(std::make_unique<geom_test::plane_cylinder>());
    const edge_record* circle = pc->circle;
    benchmark::RegisterBenchmark("eval_uv_edge/plane_cylinder",
                                 [circle](benchmark::State& st) { bm_edge_uv(st, circle); });
    benchmark::RegisterBenchmark("eval_xyz_edge/plane_cylinder",
                                 [circle](benchmark::State& st) { bm_edge_xyz(st, circle); });

#ifdef QUARNEL_BENCH_PEER
    const peer::frame p = peer_frame(f);
    add_peer("PLANE", plane, peer::make_plane(p));
    add_peer("CYLINDER", cylinder, peer::make_cylinder(p, 2.0));
    add_peer("CONE", cone, peer::make_cone(p, 0.3, 0.0));
    // The offset cone's apex lies off its parameter origin; the peer's cone with a reference
    // radius is the same work per evaluation.
    add_peer("OFFSET_CONE", offset_cone, peer::make_cone(p, 0.3, 0.25 * std::tan(0.3)));
    add_peer("TORUS", torus, peer::make_torus(p, 5.0, 1.0));
    peer::frame ps;
    for (int i = 0; i < 3; ++i) {
        ps.x[i] = axes[0][i];
        ps.y[i] = axes[1][i];
        ps.z[i] = axes[2][i];
        ps.o[i] = centre[i];
    }
    add_peer("FRGNSRF_sphere", sphere, peer::make_sphere(ps, 2.0));
    add_peer("B_SPLSRF_cubic", bsp, peer_bspline(cubic_case()));
    add_peer("B_SPLSRF_cubic_fast", bsp_fast, peer_bspline(cubic_case()));
    add_peer("B_SPLSRF_rational", nurbs, peer_bspline(rational_case()));
#else
    (void)plane, (void)cylinder, (void)cone, (void)offset_cone, (void)torus, (void)sphere,
        (void)bsp, (void)bsp_fast, (void)nurbs;
#endif
    return 0;
}();

} // namespace
