// The two hottest topology queries: the projection of a point onto a surface (xyz_to_uv, per
// surface type; for the B-spline surface also with the caller's grid cache that a caller keeps
// when it projects many points onto one surface) and the point-in-face test of a uv point
// (pnt_in_srf_domain) on a plane face bounded by 4 and by 400 edges. Times are nanoseconds per
// query over a fixed set of points. The points of the projection lie 0.1 off the surface along
// its normal, at scrambled parameters inside its envlp; the uv points of the face test cover the
// face's box and some space around it.
//
// Where Open CASCADE's modelling libraries are installed, the same queries are also timed through
// its GeomAPI_ProjectPointOnSurf and BRepClass_FaceClassifier in the same iteration, on the same
// points, and the "peer/..." runs report both times and their ratio (counter "ratio", ours over
// theirs: below 1 means we are faster). "peer_wrong" counts the points where the peer's nearest
// foot is not at the expected distance 0.1, so the two sides are seen to answer one question.
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <topology/grid_guess.h>
#include <topology/pnt_in_contour.h>
#include <topology/srf_projection.h>

#include <geometry_test/analytic.h>
#include <geometry_test/bspline.h>
#include <geometry_test/edges.h>

#include <benchmark/benchmark.h>

#ifdef QUARNEL_BENCH_TOPO_PEER
#include "occt_topo_peer.h"
#endif

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace gt = geometry_test;

constexpr int kTopoSamples = 64;
constexpr double kTopoTwoPi = 6.283185307179586;

struct proj_case {
    std::shared_ptr<geom_record> srf;
    std::vector<double> pts; // 3 doubles a point
};

proj_case make_proj_case(geom_record* g) {
    proj_case c{std::shared_ptr<geom_record>(g, [](geom_record* r) { free_geom_record(r); }), {}};
    const double u0 = g->envlp[0][0], v0 = g->envlp[0][1];
    const double du = g->envlp[1][0] - u0, dv = g->envlp[1][1] - v0;
    for (int k = 0; k < kTopoSamples; ++k) {
        const double s = ((k * 37) % kTopoSamples + 0.5) / kTopoSamples;
        const double t = ((k * 11) % kTopoSamples + 0.5) / kTopoSamples;
        const double uv[2] = {u0 + (0.05 + 0.9 * s) * du, v0 + (0.05 + 0.9 * t) * dv};
        double p[3], n[3];
        eval_srf(g, uv, p, nullptr, nullptr, n);
        for (int e = 0; e < 3; ++e)
            c.pts.push_back(p[e] + 0.1 * n[e]);
    }
    return c;
}

geom_record* release_handle(gt::srf_handle h) {
    return h.release();
}

const proj_case& plane_case() {
    static const proj_case c =
        make_proj_case(release_handle(gt::make_plane(gt::tilted_frame(), -2, -2, 2, 2)));
    return c;
}
const proj_case& cylinder_case() {
    static const proj_case c =
        make_proj_case(release_handle(gt::make_cylinder(gt::tilted_frame(), 2.0, -1, 3)));
    return c;
}
const proj_case& cone_case() {
    static const proj_case c =
        make_proj_case(release_handle(gt::make_cone(gt::tilted_frame(), 0.4, 0.5, 3)));
    return c;
}
const proj_case& torus_case() {
    static const proj_case c =
        make_proj_case(release_handle(gt::make_torus(gt::tilted_frame(), 3.0, 1.0)));
    return c;
}
// A sphere is a torus without axis radius.
const proj_case& sphere_case() {
    static const proj_case c =
        make_proj_case(release_handle(gt::make_torus(gt::tilted_frame(), 0.0, 2.0, -1.4, 1.4)));
    return c;
}
// A clamped bicubic on an 8 x 8 net over [0, 5]^2, a gently waved sheet (u-major net).
std::vector<std::array<double, 3>> bspline_net() {
    std::vector<std::array<double, 3>> net;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            net.push_back({i + 0.1 * std::sin(j), j + 0.1 * std::cos(i),
                           0.3 * std::sin(0.7 * i) * std::cos(0.5 * j)});
    return net;
}
const proj_case& bspline_case() {
    static const proj_case c = [] {
        gt::ensure_sec_ent_types();
        gt::bspline_data d;
        std::vector<double> knots{0, 0, 0, 0, 1, 2, 3, 4, 5, 5, 5, 5};
        d.u_knots = d.v_knots = knots;
        for (const auto& q : bspline_net())
            d.points.push_back({q[0], q[1], q[2]});
        geom_record* g = gt::make_bspline_srf(d);
        g->envlp[0][0] = g->envlp[0][1] = 0;
        g->envlp[1][0] = g->envlp[1][1] = 5;
        return make_proj_case(g);
    }();
    return c;
}

void run_projection(benchmark::State& state, const proj_case& c) {
    double uv[2];
    double sum = 0;
    int failures = 0;
    for (auto _ : state) {
        for (int k = 0; k < kTopoSamples; ++k) {
            failures += xyz_to_uv(c.srf.get(), &c.pts[3 * k], uv) != 0;
            sum += uv[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_query"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTopoSamples,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["failures"] = failures / static_cast<double>(state.iterations());
}

void BM_project_plane(benchmark::State& s) {
    run_projection(s, plane_case());
}
void BM_project_cylinder(benchmark::State& s) {
    run_projection(s, cylinder_case());
}
void BM_project_cone(benchmark::State& s) {
    run_projection(s, cone_case());
}
void BM_project_sphere(benchmark::State& s) {
    run_projection(s, sphere_case());
}
void BM_project_torus(benchmark::State& s) {
    run_projection(s, torus_case());
}
void BM_project_bspline(benchmark::State& s) {
    run_projection(s, bspline_case());
}

// Many points onto one surface: the sample grid is kept between the calls.
void BM_project_bspline_cached(benchmark::State& state) {
    const proj_case& c = bspline_case();
    void* cache = nullptr;
    double uv[2], sum = 0;
    for (auto _ : state) {
        for (int k = 0; k < kTopoSamples; ++k) {
            xyz_to_uv_low(c.srf.get(), &c.pts[3 * k], uv, &cache);
            sum += uv[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    free_guess_cache(cache);
    state.counters["ns_per_query"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTopoSamples,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_project_plane)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_project_cylinder)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_project_cone)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_project_sphere)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_project_torus)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_project_bspline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_project_bspline_cached)->Unit(benchmark::kMicrosecond);

// ---- Point in face -------------------------------------------------------------------------

// The plane z = 0 bounded by one outer contour of n straight one-sided edges: a square for
// n = 4, else the regular n-gon inscribed in the unit circle.
struct polygon_face : geom_test::part_records {
    geom_record* srf = nullptr;
    std::vector<double> uv;
    std::vector<double> flat_corners; // 2 doubles a corner, for the peer's face
    explicit polygon_face(int n) {
        const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, o[3] = {0, 0, 0};
        srf = keep(geom_test::make_plane(1, x, y, o));
        std::vector<std::vector<double>> corners;
        for (int i = 0; i < n; ++i) {
            const double a = n == 4 ? kTopoTwoPi * (i + 0.5) / 4 : kTopoTwoPi * i / n;
            const double r = n == 4 ? std::sqrt(2.0) : 1.0;
            corners.push_back({r * std::cos(a), r * std::sin(a)});
            flat_corners.push_back(corners.back()[0]);
            flat_corners.push_back(corners.back()[1]);
        }
        std::vector<edge_record*> ring;
        for (int i = 0; i < n; ++i) {
            const auto& a = corners[i];
            const auto& b = corners[(i + 1) % n];
            ring.push_back(keep(
                geom_test::make_edge(100 + i, srf, nullptr, 1, 0, {{a[0], a[1]}, {b[0], b[1]}})));
        }
        for (int i = 0; i < n; ++i)
            ring[i]->next_crv_hdr_ptr[0] = ring[(i + 1) % n];
        contour_record* c = add_srf_contour(srf, ring[0]);
        c->trv = 1;
        srf->envlp[0][0] = srf->envlp[0][1] = -1;
        srf->envlp[1][0] = srf->envlp[1][1] = 1;
        c->envlp[0][0] = c->envlp[0][1] = -1;
        c->envlp[1][0] = c->envlp[1][1] = 1;
        for (int k = 0; k < kTopoSamples; ++k) {
            const double s = ((k * 37) % kTopoSamples + 0.5) / kTopoSamples;
            const double t = ((k * 11) % kTopoSamples + 0.5) / kTopoSamples;
            uv.push_back(-1.2 + 2.4 * s);
            uv.push_back(-1.2 + 2.4 * t);
        }
    }
};

polygon_face& shared_polygon_face(int n) {
    static polygon_face* faces[2] = {nullptr, nullptr};
    polygon_face*& f = faces[n == 4 ? 0 : 1];
    if (f == nullptr)
        f = new polygon_face(n); // lives to the end of the run
    return *f;
}

void run_pnt_in_face(benchmark::State& state, int n) {
    polygon_face* f = &shared_polygon_face(n);
    int inside = 0;
    for (auto _ : state) {
        for (int k = 0; k < kTopoSamples; ++k)
            inside += pnt_in_srf_domain(&f->uv[2 * k], f->srf, 0.0) == 1;
        benchmark::DoNotOptimize(inside);
    }
    state.counters["ns_per_query"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kTopoSamples,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["inside_share"] =
        inside / (static_cast<double>(state.iterations()) * kTopoSamples);
}

void BM_pnt_in_face_4_edges(benchmark::State& s) {
    run_pnt_in_face(s, 4);
}
void BM_pnt_in_face_400_edges(benchmark::State& s) {
    run_pnt_in_face(s, 400);
}
BENCHMARK(BM_pnt_in_face_4_edges)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pnt_in_face_400_edges)->Unit(benchmark::kMicrosecond);

#ifdef QUARNEL_BENCH_TOPO_PEER
// ---- The peer, query by query ----------------------------------------------------------------

peer::frame topo_peer_frame(const gt::frame& f) {
    peer::frame p;
    for (int i = 0; i < 3; ++i) {
        p.x[i] = f.x[i];
        p.y[i] = f.y[i];
        p.z[i] = f.z[i];
        p.o[i] = f.o[i];
    }
    return p;
}

struct topo_peer_case {
    const proj_case* ours;
    std::shared_ptr<peer::surface> theirs;
    double box[4]; // u0, u1, v0, v1 of the peer's own parametrisation, around the samples
};

void report_pair(benchmark::State& st, std::chrono::steady_clock::duration ours,
                 std::chrono::steady_clock::duration theirs, int wrong) {
    const double calls = double(st.iterations()) * kTopoSamples;
    const double ours_ns = std::chrono::duration<double, std::nano>(ours).count() / calls;
    const double peer_ns = std::chrono::duration<double, std::nano>(theirs).count() / calls;
    st.counters["ours_ns"] = ours_ns;
    st.counters["peer_ns"] = peer_ns;
    st.counters["ratio"] = peer_ns > 0 ? ours_ns / peer_ns : 0;
    st.counters["peer_wrong"] = wrong / double(st.iterations());
}

// cached: both sides keep their sample grid between the points of one surface.
void bm_project_peer(benchmark::State& st, const topo_peer_case* c, bool cached) {
    using clock = std::chrono::steady_clock;
    clock::duration ours{}, theirs{};
    const geom_record* srf = c->ours->srf.get();
    const double* pts = c->ours->pts.data();
    double uv[2], sum = 0;
    int wrong = 0;
    for (auto _ : st) {
        void* cache = nullptr;
        const auto t0 = clock::now();
        for (int k = 0; k < kTopoSamples; ++k) {
            if (cached)
                xyz_to_uv_low(srf, &pts[3 * k], uv, &cache);
            else
                xyz_to_uv(srf, &pts[3 * k], uv);
            sum += uv[0];
        }
        const auto t1 = clock::now();
        wrong += peer::project(*c->theirs, c->box[0], c->box[1], c->box[2], c->box[3], kTopoSamples,
                               pts, 0.1, cached);
        const auto t2 = clock::now();
        free_guess_cache(cache);
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    benchmark::DoNotOptimize(sum);
    report_pair(st, ours, theirs, wrong);
}

void bm_face_peer(benchmark::State& st, int n, const peer::face* pf) {
    using clock = std::chrono::steady_clock;
    clock::duration ours{}, theirs{};
    polygon_face& f = shared_polygon_face(n);
    int inside = 0, disagree = 0;
    for (auto _ : st) {
        int mine = 0;
        const auto t0 = clock::now();
        for (int k = 0; k < kTopoSamples; ++k)
            mine += pnt_in_srf_domain(&f.uv[2 * k], f.srf, 0.0) == 1;
        const auto t1 = clock::now();
        const int their = peer::classify(*pf, kTopoSamples, f.uv.data());
        const auto t2 = clock::now();
        inside += mine;
        disagree += mine != their;
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    benchmark::DoNotOptimize(inside);
    report_pair(st, ours, theirs, disagree);
}

const int topo_peer_registered = [] {
    static std::vector<topo_peer_case> cases;
    static std::vector<std::shared_ptr<peer::face>> faces;
    const peer::frame f = topo_peer_frame(gt::tilted_frame());
    cases.reserve(6);
    cases.push_back({&plane_case(), peer::make_plane(f), {-3, 3, -3, 3}});
    cases.push_back({&cylinder_case(), peer::make_cylinder(f, 2.0), {0, kTopoTwoPi, -2, 4}});
    // The peer's cone measures v along a ruling from its apex (reference radius 0).
    cases.push_back({&cone_case(), peer::make_cone(f, 0.4, 0.0), {0, kTopoTwoPi, 0, 4}});
    cases.push_back({&sphere_case(), peer::make_sphere(f, 2.0), {0, kTopoTwoPi, -1.5, 1.5}});
    cases.push_back({&torus_case(), peer::make_torus(f, 3.0, 1.0), {0, kTopoTwoPi, 0, kTopoTwoPi}});
    {
        std::vector<double> poles;
        for (const auto& q : bspline_net())
            poles.insert(poles.end(), q.begin(), q.end());
        const double knots[6] = {0, 1, 2, 3, 4, 5};
        const int mults[6] = {4, 1, 1, 1, 1, 4};
        cases.push_back({&bspline_case(),
                         peer::make_bspline(8, 8, poles.data(), nullptr, 3, 3, 6, knots, mults, 6,
                                            knots, mults),
                         {0, 5, 0, 5}});
    }
    const char* names[6] = {"plane", "cylinder", "cone", "sphere", "torus", "bspline"};
    for (size_t i = 0; i < cases.size(); ++i) {
        const topo_peer_case* c = &cases[i];
        benchmark::RegisterBenchmark((std::string("peer/project_") + names[i]).c_str(),
                                     [c](benchmark::State& st) { bm_project_peer(st, c, false); });
    }
    const topo_peer_case* bs = &cases.back();
    benchmark::RegisterBenchmark("peer/project_bspline_cached",
                                 [bs](benchmark::State& st) { bm_project_peer(st, bs, true); });
    for (int n : {4, 400}) {
        polygon_face& pf = shared_polygon_face(n);
        faces.push_back(peer::make_polygon_face(n, pf.flat_corners.data()));
        const peer::face* face = faces.back().get();
        benchmark::RegisterBenchmark(
            (std::string("peer/pnt_in_face_") + std::to_string(n) + "_edges").c_str(),
            [n, face](benchmark::State& st) { bm_face_peer(st, n, face); });
    }
    return 0;
}();
#endif

} // namespace
