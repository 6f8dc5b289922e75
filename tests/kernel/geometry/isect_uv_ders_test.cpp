// Intersection derivatives against hand computation: two planes at a right angle (a line, no
// curvature), a cylinder of radius R cut by a plane (the circle: curvature 1/R towards the axis,
// uv speeds -1/R on the cylinder), nearly tangent and degenerate pairs; the edge's uv derivatives
// by its own parameter on a cylinder's top edge, uniform (t) and quadratic (t^2) in angle, whose
// uv on the cap are R (cos u, sin u) with derivatives known in closed form.
#include <geometry/isect_uv_ders.h>

#include <geometry/edge_eval.h>
#include <kernel/status.h>
#include <qb/mem.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "qb_test/stderr_capture.h"
#include "topo_test/solids.h"

namespace {

constexpr double PI = 3.14159265358979323846;

struct ders_case {
    const char* name;
    double der1_1[6], der1_2[6], der2_1[9], der2_2[9];
    int status;
    double dir[3], duv[4], kvec[3], d2uv[4];
};

TEST(IsectUvDers, HandComputedPairs) {
    const double R = 2.0, a = 0.7, c = std::cos(a), s = std::sin(a);
    const ders_case cases[] = {
        // z = 0 (u x, v y) and x = 0 (u y, v z): normals Z and X, the line along Y.
        {"planes at 90 degrees",
         {1, 0, 0, 0, 1, 0},
         {0, 1, 0, 0, 0, 1},
         {},
         {},
         K_OK,
         {0, 1, 0},
         {0, 1, 1, 0},
         {0, 0, 0},
         {0, 0, 0, 0}},
        // The cylinder R (cos u, sin u, v) at u = a and the plane z = h (u x, v y): the circle runs
        // along N1 x N2 = (s, -c, 0), its curvature vector -(c, s, 0) / R.
        {"cylinder and plane",
         {-R * s, R * c, 0, 0, 0, 1},
         {1, 0, 0, 0, 1, 0},
         {-R * c, -R * s, 0, 0, 0, 0, 0, 0, 0},
         {},
         K_OK,
         {s, -c, 0},
         {-1 / R, 0, s, -c},
         {-c / R, -s / R, 0},
         {0, 0, -c / R, -s / R}},
    };
    for (const ders_case& k : cases) {
        SCOPED_TRACE(k.name);
        double dir[3], duv[4], kvec[3], d2uv[4];
        ASSERT_EQ(isect_uv_ders(k.der1_1, k.der1_2, k.der2_1, k.der2_2, dir, duv, kvec, d2uv),
                  k.status);
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(dir[j], k.dir[j], 1e-14);
            EXPECT_NEAR(kvec[j], k.kvec[j], 1e-14);
        }
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(duv[j], k.duv[j], 1e-14);
            EXPECT_NEAR(d2uv[j], k.d2uv[j], 1e-14);
        }
    }
}

TEST(IsectUvDers, SmallAnglesAndDegenerateSurfaces) {
    const double zero9[9] = {};
    const double z0[6] = {1, 0, 0, 0, 1, 0};
    // Planes at 1 degree (sine 0.01745 < 0.018): everything computed, 116.
    const double th = PI / 180;
    const double tilted[6] = {1, 0, 0, 0, std::cos(th), std::sin(th)};
    double dir[3] = {}, duv[4] = {};
    EXPECT_EQ(isect_uv_ders(z0, tilted, zero9, zero9, dir, duv, nullptr, nullptr),
              ISECT_NEAR_TANGENT);
    EXPECT_NEAR(std::fabs(dir[0]), 1.0, 1e-14);
    EXPECT_NEAR(std::fabs(duv[0]), 1.0, 1e-14);
    // At 1.1 degrees (sine 0.0192) the angle is no longer small.
    const double th2 = 1.1 * PI / 180;
    const double tilted2[6] = {1, 0, 0, 0, std::cos(th2), std::sin(th2)};
    EXPECT_EQ(isect_uv_ders(z0, tilted2, zero9, zero9, dir, duv, nullptr, nullptr), K_OK);
    // Tangent surfaces, and a surface whose Su vanishes.
    const double same[6] = {0, 1, 0, 1, 0, 0};
    EXPECT_EQ(isect_uv_ders(z0, same, zero9, zero9, dir, nullptr, nullptr, nullptr),
              ISECT_DEGENERATE);
    const double pole[6] = {0, 0, 0, 0, 0, 1};
    EXPECT_EQ(isect_uv_ders(pole, z0, zero9, zero9, dir, nullptr, nullptr, nullptr),
              ISECT_DEGENERATE);
    const std::string said = qb_test::stderr_of([&] {
        EXPECT_EQ(isect_uv_ders(nullptr, z0, zero9, zero9, dir, nullptr, nullptr, nullptr),
                  K_INVALID_INPUT);
    });
    EXPECT_NE(said.find("isect_uv_ders"), std::string::npos);
}

// A cylinder side (u in [0, pi], radius R) and the cap z = h: one edge whose angle on the side runs
// as u(t) = pi t^k (k = 1 or 2) and whose height may climb by `climb` t.
struct cap_edge : topo_test::solid {
    double R = 2.0, h = 3.0;
    geom_record *side = nullptr, *cap = nullptr;
    edge_record* e = nullptr;
    cap_edge(int k, double climb, int n = 41) {
        side = add_face(CYLINDER);
        side->srf_prim_ptr->cylinder.radius = R;
        cap = add_plane({0, 0, h}, {1, 0, 0}, {0, 1, 0});
        const double r = R, hh = h;
        e = add_edge(
            side, cap, n,
            [=](double t) {
                return topo_test::uv2{PI * std::pow(t, k), hh + climb * t};
            },
            [=](double t) {
                const double u = PI * std::pow(t, k);
                return topo_test::uv2{r * std::cos(u), r * std::sin(u)};
            });
    }
};

TEST(EdgeUvDersByIsect, CapCircleDerivativesByTheEdgeParameter) {
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        cap_edge f(k, 0.0);
        for (double t : {0.3, 0.55}) {
            double uv[4], first[4], second[4];
            ASSERT_EQ(edge_uv_ders_by_isect(f.e, t, uv, first, second, 1, 1, 0), 1);
            // u(t) = pi t^k: u' and u''.
            const double u = PI * std::pow(t, k);
            const double du = k == 1 ? PI : 2 * PI * t, ddu = k == 1 ? 0.0 : 2 * PI;
            const double c = std::cos(u), s = std::sin(u), R = f.R;
            EXPECT_NEAR(first[0], du, 1e-9);
            EXPECT_NEAR(first[1], 0.0, 1e-9);
            EXPECT_NEAR(second[0], ddu, 1e-9);
            EXPECT_NEAR(second[1], 0.0, 1e-9);
            // On the cap: R (cos u, sin u).
            EXPECT_NEAR(first[2], -R * s * du, 1e-9);
            EXPECT_NEAR(first[3], R * c * du, 1e-9);
            EXPECT_NEAR(second[2], -R * s * ddu - R * c * du * du, 1e-9);
            EXPECT_NEAR(second[3], R * c * ddu - R * s * du * du, 1e-9);
        }
    }
}

TEST(EdgeUvDersByIsect, OnlyTheWantedSideIsReplaced) {
    cap_edge f(2, 0.0);
    double uv[4], first[4], second[4], stored1[4], stored2[4];
    eval_uv_edge(f.e, 0.4, uv, stored1, stored2);
    ASSERT_EQ(edge_uv_ders_by_isect(f.e, 0.4, uv, first, second, 0, 1, 0), 1);
    EXPECT_EQ(first[0], stored1[0]);
    EXPECT_EQ(first[1], stored1[1]);
    EXPECT_EQ(second[0], stored2[0]);
    EXPECT_EQ(second[1], stored2[1]);
}

TEST(EdgeUvDersByIsect, AnEdgeOffTheIntersectionIsRefused) {
    // Climbing by c per unit t against a speed of pi R along the circle: the angle is
    // atan(c / (pi R)); 25.84 degrees is the limit (cos 0.9).
    const double R = 2.0;
    struct climb_case {
        double climb;
        int result;
    } cases[] = {{0.0, 1},
                 {0.3 * PI * R, 1},
                 {std::tan(0.43) * PI * R, 1},
                 {std::tan(0.47) * PI * R, 0},
                 {PI * R, 0}};
    for (const climb_case& c : cases) {
        SCOPED_TRACE(c.climb);
        cap_edge f(1, c.climb);
        double first[4];
        EXPECT_EQ(edge_uv_ders_by_isect(f.e, 0.5, nullptr, first, nullptr, 1, 1, 0), c.result);
    }
}

TEST(EdgeUvDersByIsect, OneSidedAndNearlyTangentEdgesAreNotPossible) {
    cap_edge f(1, 0.0);
    double uv[4], first[4], stored[4];
    eval_uv_edge(f.e, 0.5, uv, stored, nullptr);
    geom_record* cap = f.e->crv_hdr_geom_ptr[1];
    f.e->crv_hdr_geom_ptr[1] = nullptr;
    EXPECT_EQ(edge_uv_ders_by_isect(f.e, 0.5, uv, first, nullptr, 1, 1, 0), 0);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(first[j], stored[j]);
    f.e->crv_hdr_geom_ptr[1] = cap;

    // Two planes meeting at 1 degree along the x axis.
    topo_test::solid s;
    const double th = PI / 180;
    geom_record* a = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    geom_record* b = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, std::cos(th), std::sin(th)});
    edge_record* e = s.line_edge(a, {0, 0}, {1, 0}, b, {0, 0}, {1, 0}, 5);
    EXPECT_EQ(edge_uv_ders_by_isect(e, 0.5, uv, first, nullptr, 1, 1, 0), 0);
    // At 90 degrees the same edge is the line: u' = 1 on both.
    geom_record* c = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    edge_record* e2 = s.line_edge(a, {0, 0}, {1, 0}, c, {0, 0}, {1, 0}, 5);
    double second[4];
    ASSERT_EQ(edge_uv_ders_by_isect(e2, 0.5, uv, first, second, 1, 1, 2), 1);
    const double want[4] = {1, 0, 1, 0};
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(first[j], want[j], 1e-14);
        EXPECT_NEAR(second[j], 0.0, 1e-14);
    }
}

TEST(AllocEdgeUvEnds, EndTangentsFromTheIntersection) {
    cap_edge f(1, 0.0);
    double* ends = nullptr;
    ASSERT_EQ(alloc_edge_uv_ends(f.e, &ends, 1, 1, 0), K_OK);
    ASSERT_NE(ends, nullptr);
    // u = pi t: u' = pi at both ends; on the cap R (-sin u, cos u) pi, at u = 0 and u = pi.
    const double want[8] = {PI, 0, 0, f.R * PI, PI, 0, 0, -f.R * PI};
    for (int j = 0; j < 8; ++j)
        EXPECT_NEAR(ends[j], want[j], 1e-9) << j;
    rlsmem(ends);
}

TEST(EvalXyzEdgeOnSrfDir, RunsInTheContourSenseOfTheSurface) {
    topo_test::cylinder_solid cyl(2.0, 3.0, 41);
    edge_record* e = cyl.top_arc[0]; // side 0 the cylinder (+1), side 1 the top (-1)
    for (double t : {0.25, 0.6}) {
        double p0[3], d0[3], dd0[3], u0[3], p1[3], d1[3], dd1[3], u1[3];
        ASSERT_EQ(eval_xyz_edge_on_srf_dir(e, cyl.side[0], t, p0, d0, dd0, u0), K_OK);
        ASSERT_EQ(eval_xyz_edge_on_srf_dir(e, cyl.top, 1 - t, p1, d1, dd1, u1), K_OK);
        // The same point, walked the other way round; C'' is kept.
        const double a = PI * t;
        const double want[3] = {2 * std::cos(a), 2 * std::sin(a), 3.0};
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(p0[j], want[j], 1e-5);
            EXPECT_NEAR(p1[j], p0[j], 1e-12);
            EXPECT_NEAR(d1[j], -d0[j], 1e-12);
            EXPECT_NEAR(u1[j], -u0[j], 1e-12);
            EXPECT_NEAR(dd1[j], dd0[j], 1e-12);
        }
        EXPECT_NEAR(u0[0], -std::sin(a), 1e-5);
        EXPECT_NEAR(u0[1], std::cos(a), 1e-5);
    }
    const std::string said = qb_test::stderr_of([&] {
        EXPECT_EQ(eval_xyz_edge_on_srf_dir(e, cyl.bottom, 0.5, nullptr, nullptr, nullptr, nullptr),
                  K_INVALID_INPUT);
        EXPECT_EQ(
            eval_xyz_edge_on_srf_dir(nullptr, cyl.top, 0.5, nullptr, nullptr, nullptr, nullptr),
            K_INVALID_INPUT);
    });
    EXPECT_NE(said.find("neither side"), std::string::npos);
}

} // namespace
