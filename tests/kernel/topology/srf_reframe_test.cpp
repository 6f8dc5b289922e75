// Surfaces re-placed with their edge uv carried along: every edge point evaluates, after the
// change, to the world point it had before; fillet halves copied and joined with their edge v
// mapped onto their shares, by hand.
#include <topology/srf_reframe.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry_test/procedural.h"
#include "topo_test/solids.h"

namespace {

using topo_test::kPi;

struct side_point {
    edge_record* e;
    int side, i;
    double world[3];
};

// The world point of every edge point on the surface's side.
std::vector<side_point> world_points(const topo_test::solid& s, const geom_record* g) {
    std::vector<side_point> out;
    for (edge_record* e : s.edges)
        for (int side = 0; side < 2; ++side) {
            if (e->crv_hdr_geom_ptr[side] != g)
                continue;
            const int n = xar_count(&e->crv_pnt_arr);
            for (int i = 0; i < n; ++i) {
                side_point p{e, side, i, {}};
                EXPECT_EQ(
                    eval_srf(g, &e->crv_pnt_arr[i][2 * side], p.world, nullptr, nullptr, nullptr),
                    0);
                out.push_back(p);
            }
        }
    return out;
}

void expect_same_world(const geom_record* g, const std::vector<side_point>& before) {
    ASSERT_FALSE(before.empty());
    for (const side_point& p : before) {
        double now[3];
        ASSERT_EQ(eval_srf(g, &p.e->crv_pnt_arr[p.i][2 * p.side], now, nullptr, nullptr, nullptr),
                  0);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(now[k], p.world[k], 1e-12) << "edge " << p.e->crv_id << " point " << p.i;
    }
}

// The frame turned by a about Z, optionally turned over (X kept, Y and Z reversed), origin o.
void frame_of(double a, bool over, const double o[3], double out[4][3]) {
    const double c = std::cos(a), s = std::sin(a), k = over ? -1.0 : 1.0;
    const double x[3] = {c, s, 0}, y[3] = {-s * k, c * k, 0}, z[3] = {0, 0, k};
    for (int i = 0; i < 3; ++i) {
        out[i][0] = x[i];
        out[i][1] = y[i];
        out[i][2] = z[i];
        out[3][i] = o[i];
    }
}

TEST(TrfSrfEdgesUv, PlaneCapTurnedMovedAndTurnedOver) {
    struct row {
        double angle;
        bool over;
        double o[3];
    };
    const row rows[] = {{0.6, false, {1, -2, 3}}, {-2.0, true, {0.5, 0.5, 3}}};
    for (const row& r : rows) {
        topo_test::cylinder_solid cyl(2.0, 3.0, 9);
        geom_record* top = cyl.top;
        const int32_t orient = top->orient, trv = top->frst_cntr_ptr->trv;
        const auto before = world_points(cyl, top);
        double sys[4][3];
        frame_of(r.angle, r.over, r.o, sys);
        ASSERT_EQ(trf_srf_edges_uv(top, sys), K_OK);
        EXPECT_EQ(std::memcmp(top->srf_prim_ptr->plane.local_sys, sys, sizeof sys), 0);
        expect_same_world(top, before);
        // Turned over, the plane's uv are mirrored: orient flips, the loop stays outer.
        EXPECT_EQ(top->orient, r.over ? -orient : orient);
        EXPECT_EQ(top->frst_cntr_ptr->trv, trv);
        // The box holds the new uv: the circle of radius 2 about the old centre's new uv.
        EXPECT_NEAR(top->envlp[1][0] - top->envlp[0][0], 4.0, 0.1);
    }
}

TEST(TrfSrfEdgesUv, CylinderTurnedLiftedAndTurnedOver) {
    struct row {
        double angle;
        bool over;
        double lift;
    };
    const row rows[] = {{0.4, false, -1.0}, {0.3, false, 2.0}, {0.0, true, 2.0}, {1.1, true, 0.0}};
    for (const row& r : rows) {
        topo_test::cylinder_solid cyl(2.0, 3.0, 9);
        geom_record* side = cyl.side[0];
        const auto before = world_points(cyl, side);
        double sys[4][3];
        const double o[3] = {0, 0, r.lift};
        frame_of(r.angle, r.over, o, sys);
        ASSERT_EQ(trf_srf_edges_uv(side, sys), K_OK);
        expect_same_world(side, before);
    }
}

TEST(TrfSrfEdgesUv, BadInputChangesNothing) {
    topo_test::cylinder_solid cyl(2.0, 3.0, 5);
    const double singular[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}};
    const double u0 = cyl.seam_pi->crv_pnt_arr[0][0];
    EXPECT_EQ(trf_srf_edges_uv(cyl.side[0], singular), K_INVALID_INPUT);
    EXPECT_EQ(cyl.seam_pi->crv_pnt_arr[0][0], u0);
    // A placement with a NaN entry is refused before anything changes.
    double nan_sys[4][3];
    frame_of(0.3, false, std::array<double, 3>{0, 0, 0}.data(), nan_sys);
    nan_sys[3][2] = std::nan("");
    const int32_t orient = cyl.top->orient;
    EXPECT_EQ(trf_srf_edges_uv(cyl.side[0], nan_sys), K_INVALID_INPUT);
    EXPECT_EQ(trf_srf_edges_uv(cyl.top, nan_sys), K_INVALID_INPUT);
    EXPECT_EQ(srf_rev_take_local_sys(cyl.side[0], nan_sys), K_INVALID_INPUT);
    EXPECT_EQ(cyl.seam_pi->crv_pnt_arr[0][0], u0);
    EXPECT_EQ(cyl.top->orient, orient);
    EXPECT_EQ(cyl.side[0]->srf_prim_ptr->cylinder.local_sys[3][2], 0.0);
    EXPECT_EQ(trf_srf_edges_uv(nullptr, singular), K_INVALID_INPUT);
    EXPECT_EQ(trf_srf_edges_uv(cyl.side[0], nullptr), K_INVALID_INPUT);
}

// A surface of revolution of the line (1, 0, 0)-(2, 0, 1) with a square contour on it; the other
// side of each edge is a plane that stands in for its neighbours.
struct rev_solid : topo_test::solid {
    geom_record *rev = nullptr, *other = nullptr;
    rev_solid() {
        proc_test::ensure_ent_types();
        rev = add_face(SRF_REV);
        rev->srf_prim_ptr->srf_rev.curve = proc_test::line_ent({1, 0, 0}, {2, 0, 1});
        other = add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        using topo_test::uv2;
        const uv2 c[4] = {{0.5, 0.2}, {2.0, 0.2}, {2.0, 0.8}, {0.5, 0.8}};
        std::vector<edge_record*> es;
        for (int k = 0; k < 4; ++k)
            es.push_back(line_edge(rev, c[k], c[(k + 1) % 4], other, {0, 0}, {1, 1}, 5));
        ring(rev, {es[0], es[1], es[2], es[3]}, 1);
    }
};

TEST(SrfRevTakeLocalSys, TurnedFrameShiftsTheAngle) {
    rev_solid s;
    const auto before = world_points(s, s.rev);
    double sys[4][3];
    const double o[3] = {0, 0, 0};
    frame_of(0.7, false, o, sys);
    ASSERT_EQ(srf_rev_take_local_sys(s.rev, sys), K_OK);
    expect_same_world(s.rev, before);
    // The old X axis lies at -0.7 in the new frame.
    EXPECT_NEAR(s.rev->envlp[0][0], 0.5 - 0.7, 1e-15);
    EXPECT_NEAR(s.rev->envlp[1][0], 2.0 - 0.7, 1e-15);
    EXPECT_NEAR(s.rev->frst_cntr_ptr->envlp[0][0], 0.5 - 0.7, 1e-15);
    EXPECT_NEAR(s.rev->envlp[0][1], 0.2, 1e-15);
    proc_test::srf_holder cyl(CYLINDER);
    EXPECT_EQ(srf_rev_take_local_sys(cyl.g, sys), K_INVALID_INPUT);
}

// Two fillet halves of the circle p(w) = (cos w, sin w, 0) about centre (0, 0, 0) with axis
// tangent (0, 0, 1): half a over w in [w0, w1], half b over [w1, w2], five samples each.
void fill_half(geom_record* g, double w0, double w1) {
    std::vector<proc_test::fillet_sample> samples;
    for (int k = 0; k < 5; ++k) {
        const double w = w0 + (w1 - w0) * k / 4.0;
        samples.push_back({w,
                           {std::cos(w), std::sin(w), 0},
                           {-std::sin(w), std::cos(w), 0},
                           {0, 0, 0},
                           {0, 0, 0},
                           {0, 0, 1},
                           {0, 0, 0}});
    }
    std::vector<proc_test::vec3> p, dp, c, dc, t, dt;
    std::vector<double> w;
    for (const auto& x : samples) {
        p.push_back(x.p);
        dp.push_back(x.dp);
        c.push_back(x.c);
        dc.push_back(x.dc);
        t.push_back(x.t);
        dt.push_back(x.dt);
        w.push_back(x.w);
    }
    prim_fillet_srf& f = g->srf_prim_ptr->fillet_srf;
    proc_test::fill_spline(f.pnt_spline, p, dp, w);
    proc_test::fill_spline(f.ctr_spline, c, dc, w);
    proc_test::fill_spline(f.tan_spline, t, dt, w);
    f.par_v_0 = w0;
    f.par_v_1 = w1;
    f.offset_type = 3;
}

// A fillet record (no placement, so not through add_face).
geom_record* new_fillet() {
    geom_record* g = alloc_geom();
    g->geom_type = FILLET_SRF;
    g->orient = 1;
    g->srf_prim_ptr = alloc_surf_prim(FILLET_SRF);
    return g;
}

struct fillet_pair : topo_test::solid {
    geom_record *a = nullptr, *b = nullptr;
    edge_record *ea = nullptr, *eb = nullptr;
    fillet_pair(double a0, double a1, double b0, double b1) {
        proc_test::ensure_ent_types();
        a = adopt(new_fillet());
        b = adopt(new_fillet());
        fill_half(a, a0, a1);
        fill_half(b, b0, b1);
        geom_record* other = add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        // One edge on each half along its v from 0 to 1 at u = 0.25.
        ea = line_edge(a, {0.25, 0}, {0.25, 1}, other, {0, 0}, {1, 0}, 3);
        eb = line_edge(b, {0.25, 0}, {0.25, 1}, other, {0, 0}, {1, 0}, 3);
        ring(a, {ea}, 1);
        ring(b, {eb}, 1);
    }
};

TEST(FilletCopyHalf, SecondHalfTakesTheFirstsDataTurnedByPi) {
    fillet_pair s(0.0, kPi, kPi, 2 * kPi);
    ASSERT_EQ(fillet_copy_half(s.a, s.b), K_OK);
    const prim_fillet_srf &fa = s.a->srf_prim_ptr->fillet_srf, &fb = s.b->srf_prim_ptr->fillet_srf;
    EXPECT_NE(fa.pnt_spline, fb.pnt_spline);
    EXPECT_EQ(fb.par_v_0, 0.0);
    EXPECT_EQ(fb.par_v_1, kPi);
    EXPECT_EQ(fb.offset_type, 3);
    const auto* sa = reinterpret_cast<const sec_spline*>(fa.ctr_spline);
    const auto* sb = reinterpret_cast<const sec_spline*>(fb.ctr_spline);
    ASSERT_EQ(xar_count(&sb->i_pnts), 5);
    EXPECT_EQ(sb->params[4], sa->params[4]);
    EXPECT_NEAR(s.eb->crv_pnt_arr[0][0], 0.25 + kPi, 1e-15);
    EXPECT_EQ(s.eb->crv_pnt_arr[0][2], 0.0); // the other side is not touched
    EXPECT_NEAR(s.b->envlp[0][0], 0.25 + kPi, 1e-15);
    EXPECT_EQ(s.ea->crv_pnt_arr[0][0], 0.25);
    proc_test::srf_holder cyl(CYLINDER);
    EXPECT_EQ(fillet_copy_half(s.a, cyl.g), K_INVALID_INPUT);
}

TEST(FilletJoinHalvesV, TheHalfWithTheSmallerStartComesFirst) {
    // Half 1 over [2, 2 pi], half 2 over [0, 2]: half 2 is the first; f0 = 2 / (2 pi),
    // f1 = (2 pi - 2) / (2 pi).
    fillet_pair s(2.0, 2 * kPi, 0.0, 2.0);
    ASSERT_EQ(fillet_join_halves_v(s.a, s.b), K_OK);
    const double f0 = 2.0 / (2 * kPi), f1 = 1.0 - f0;
    for (int i = 0; i < 3; ++i) {
        const double v = 0.5 * i;
        EXPECT_NEAR(s.eb->crv_pnt_arr[i][1], f0 * v, 1e-15);      // first half: f0 v
        EXPECT_NEAR(s.ea->crv_pnt_arr[i][1], f1 * v + f0, 1e-15); // second: f1 v + f0
        EXPECT_EQ(s.ea->crv_pnt_arr[i][0], 0.25);
    }
    const prim_fillet_srf &ja = s.a->srf_prim_ptr->fillet_srf, &jb = s.b->srf_prim_ptr->fillet_srf;
    EXPECT_NE(s.a->srf_prim_ptr, s.b->srf_prim_ptr);
    for (const prim_fillet_srf* j : {&ja, &jb}) {
        EXPECT_EQ(j->par_v_0, 0.0);
        EXPECT_EQ(j->par_v_1, 2 * kPi);
        const auto* p = reinterpret_cast<const sec_spline*>(j->pnt_spline);
        ASSERT_EQ(xar_count(&p->i_pnts), 9);
        EXPECT_EQ(p->tan_cond, SEC_TAN_PERIODIC);
        // The first half's samples (w = 0, 0.5, ..., 2), then the second's after its first.
        for (int k = 0; k < 9; ++k) {
            const double w = k < 5 ? 0.5 * k : 2.0 + (2 * kPi - 2.0) * (k - 4) / 4.0;
            EXPECT_NEAR(p->params[k], w, 1e-15);
            EXPECT_NEAR(p->i_pnts[k][0], std::cos(w), 1e-15);
            EXPECT_NEAR(p->i_pnts[k][1], std::sin(w), 1e-15);
        }
        // The recomputed tangent at w = 2 is the circle's, to the accuracy of the samples.
        EXPECT_NEAR(p->tangts[4][0], -std::sin(2.0), 0.05);
        EXPECT_NEAR(p->tangts[4][1], std::cos(2.0), 0.05);
    }
}

TEST(FilletJoinHalvesV, BadHalvesChangeNothing) {
    fillet_pair s(0.0, 1.0, 1.0, 2.0);
    srf_prim* pa = s.a->srf_prim_ptr;
    EXPECT_EQ(fillet_join_halves_v(s.a, s.a), K_INVALID_INPUT);
    proc_test::srf_holder cyl(CYLINDER);
    EXPECT_EQ(fillet_join_halves_v(s.a, cyl.g), K_INVALID_INPUT);
    EXPECT_EQ(fillet_join_halves_v(nullptr, s.b), K_INVALID_INPUT);
    EXPECT_EQ(s.a->srf_prim_ptr, pa);
    EXPECT_EQ(s.ea->crv_pnt_arr[2][1], 1.0);
}

} // namespace
