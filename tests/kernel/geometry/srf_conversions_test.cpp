// Record conversions and reparametrisations: each converted record evaluates, at the parameters
// the conversion implies, to the closed form of the original surface or curve.
#include <geometry/srf_conversions.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <store/geom_alloc.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"
#include "qb_test/stderr_capture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct conversions : ::testing::Test {
    void SetUp() override { proc_test::ensure_ent_types(); }
};

using CylToTabCylCircle = conversions;
using TorusToSrfRev = conversions;
using ScaleDeformUvCurve = conversions;
using SplsrfZeroComponent = conversions;
using TabCylQuadReparm = conversions;
using CylSplsrfTakeLocalSys = conversions;
using SweepProfileToLocal = conversions;
using UnpackReparmSplitSrfPrim = conversions;

// A turned and moved frame with rational axes.
const proc_test::frame& tilted() {
    static const proc_test::frame f({2.0 / 3, 2.0 / 3, 1.0 / 3}, {-2.0 / 3, 1.0 / 3, 2.0 / 3},
                                    {1.0 / 3, -2.0 / 3, 2.0 / 3}, {1.0, -2.0, 3.0});
    return f;
}

void expect_point(const geom_record* g, double u, double v, const proc_test::vec3& want,
                  double tol = 1e-12) {
    double uv[2] = {u, v}, p[3];
    ASSERT_EQ(eval_srf(g, uv, p, nullptr, nullptr, nullptr), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(p[i], want[i], tol) << "uv " << u << "," << v;
}

TEST_F(CylToTabCylCircle, ExtrudedCircleIsTheCylinder) {
    // Cylinder of radius 2 in the tilted frame; the extrusion at (u, v) is the cylinder at
    // angle 2 pi u and height v.
    proc_test::srf_holder cyl(CYLINDER), tab(TAB_CYL);
    std::memcpy(cyl.prim()->cylinder.local_sys, tilted().m, sizeof(srf_local_sys));
    cyl.prim()->cylinder.radius = 2.0;
    tab.prim()->tab_cyl.curve = proc_test::line_ent({0, 0, 0}, {1, 0, 0}); // replaced and freed
    ASSERT_EQ(cyl_to_tab_cyl_circle(&cyl.prim()->cylinder, &tab.prim()->tab_cyl), K_OK);
    ASSERT_NE(tab.prim()->tab_cyl.curve, nullptr);
    EXPECT_EQ(tab.prim()->tab_cyl.curve->type & SEC_TYPE_CODE_MASK, SEC_ENT_TRF_ARC);
    EXPECT_EQ(tab.prim()->tab_cyl.curve->flip, 1);
    for (double u : {0.0, 0.2, 0.55, 1.0})
        for (double v : {-1.0, 0.5}) {
            const double a = 2 * kPi * u;
            expect_point(tab.g, u, v, tilted().map({2 * std::cos(a), 2 * std::sin(a), v}));
        }
    EXPECT_EQ(cyl_to_tab_cyl_circle(nullptr, &tab.prim()->tab_cyl), K_INVALID_INPUT);
}

TEST_F(TorusToSrfRev, RevolvedArcIsTheTorusOverItsVRange) {
    proc_test::srf_holder torus(TORUS);
    std::memcpy(torus.prim()->torus.local_sys, tilted().m, sizeof(srf_local_sys));
    torus.prim()->torus.radius1 = 3.0;
    torus.prim()->torus.radius2 = 1.0;
    torus.set_envlp(0.0, 0.2, 2 * kPi, 2.0);
    prim_srf_rev* rev = nullptr;
    ASSERT_EQ(torus_to_srf_rev(torus.g, &rev), K_OK);
    ASSERT_NE(rev, nullptr);
    proc_test::srf_holder holder(SRF_REV); // takes the new primitive and frees it
    release_surface(SRF_REV, holder.g->srf_prim_ptr);
    holder.g->srf_prim_ptr = reinterpret_cast<srf_prim*>(rev);
    for (double u : {0.0, 1.0, 4.0})
        for (double t : {0.0, 0.3, 1.0}) {
            const double v = 0.2 + t * 1.8, r = 3.0 + std::cos(v);
            expect_point(holder.g, u, t,
                         tilted().map({r * std::cos(u), r * std::sin(u), std::sin(v)}));
        }
    proc_test::srf_holder cyl(CYLINDER);
    EXPECT_EQ(torus_to_srf_rev(cyl.g, &rev), K_INVALID_INPUT);
    EXPECT_EQ(rev, nullptr);
}

TEST_F(ScaleDeformUvCurve, LineEndsScaledAlongTheSystemsAxes) {
    // Axes (2, 0, 0), (0, 3, 0), (0, 0, 4) about the origin: coordinates scale by 2, 3, 4.
    const double sys[4][3] = {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {0, 0, 0}};
    sec_entity* line = proc_test::line_ent({1, 1, 1}, {2, 3, -1});
    sec_entity* out = nullptr;
    ASSERT_EQ(scale_deform_uv_curve(sys, line, &out), K_OK);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out, line);
    const double want[2][3] = {{2, 3, 4}, {4, 9, -4}};
    for (int e = 0; e < 2; ++e) {
        double p[3];
        ASSERT_EQ(eval_section_entity(out, e, p, nullptr, nullptr), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], want[e][i], 1e-12);
    }
    release_sec_entity(out);
    const double flat[4][3] = {{0, 0, 0}, {0, 3, 0}, {0, 0, 4}, {0, 0, 0}};
    EXPECT_EQ(scale_deform_uv_curve(flat, line, &out), K_INVALID_INPUT);
    release_sec_entity(line);
}

TEST_F(SplsrfZeroComponent, CopyFlattenedInOneComponentOldKept) {
    auto f = [](double u, double v) {
        return geom_test::hermite_sample{{u, v, u * v}, {1, 0, v}, {0, 1, u}, {0, 0, 1}};
    };
    geom_test::srf_ptr s = geom_test::make_splsrf({0, 1, 2}, {0, 1}, f);
    srf_prim* old_prim = s->prim();
    srf_prim* old = splsrf_zero_component(s->g, 2);
    ASSERT_EQ(old, old_prim);
    ASSERT_NE(s->prim(), old_prim);
    // The surface is now (u, v, 0); the old primitive still (u, v, uv).
    for (double u : {0.0, 0.7, 1.6})
        for (double v : {0.2, 1.0})
            expect_point(s->g, u, v, {u, v, 0.0});
    EXPECT_EQ(old->splsrf.i_points[5][2], 2.0);
    release_surface(SPLSRF, old);
    // A cylindrical spline surface: the embedded grid loses its height (component 2).
    auto g = [](double u, double v) {
        return geom_test::hermite_sample{{1 + u, v, 2 * u}, {1, 0, 2}, {0, 1, 0}, {0, 0, 0}};
    };
    srf_local_sys sys;
    std::memcpy(sys, tilted().m, sizeof sys);
    geom_test::srf_ptr c = geom_test::make_cyl_splsrf(sys, {0, 1}, {0, 1}, g);
    srf_prim* old_c = splsrf_zero_component(c->g, 7); // out of range: the height
    ASSERT_NE(old_c, nullptr);
    const prim_splsrf& z = c->prim()->cyl_splsrf.splsrf;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(z.i_points[i][2], 0.0);
        EXPECT_EQ(z.u_tangts[i][2], 0.0);
    }
    EXPECT_EQ(z.i_points[3][0], 2.0); // radius kept
    EXPECT_EQ(std::memcmp(c->prim()->cyl_splsrf.local_sys, sys, sizeof sys), 0);
    EXPECT_EQ(old_c->cyl_splsrf.splsrf.i_points[3][2], 2.0);
    release_surface(CYL_SPLSRF, old_c);
    // Other types and bad input: nothing.
    proc_test::srf_holder cyl(CYLINDER);
    EXPECT_EQ(splsrf_zero_component(cyl.g, 0), nullptr);
    EXPECT_EQ(splsrf_zero_component(nullptr, 0), nullptr);
}

TEST(BilinearUTranfm, IdentityQuadraticAndUndefinedDerivative) {
    const double ident[4] = {0.5, 1, 0, 0.5};
    const double uv[2] = {0.3, 7}, der[6] = {1, 2, 3, 4, 5, 6};
    double out[2], dout[6];
    ASSERT_EQ(bilinear_u_tranfm(nullptr, uv, out, der, dout, ident), K_OK);
    EXPECT_NEAR(out[0], 0.3, 1e-15);
    EXPECT_EQ(out[1], 7.0);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(dout[i], der[i], 1e-15);
    // u' = 1/3 + (u - 1/2) + 2/3 (u - 1/2)^2 is u/3 + 2u^2/3: at u = 0.3 it is 0.16, its
    // derivative 1/3 + 4u/3 = 0.7333...
    const double quad[4] = {1.0 / 3, 1.0, 2.0 / 3, 0.5};
    ASSERT_EQ(bilinear_u_tranfm(nullptr, uv, out, der, dout, quad), K_OK);
    EXPECT_NEAR(out[0], 0.16, 1e-15);
    const double k = 1.0 / 3 + 0.4;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(dout[i], der[i] / k, 1e-14);
        EXPECT_EQ(dout[3 + i], der[3 + i]);
    }
    // Without a uv the derivative is divided by a1.
    ASSERT_EQ(bilinear_u_tranfm(nullptr, nullptr, nullptr, der, dout, quad), K_OK);
    EXPECT_NEAR(dout[0], 1.0, 1e-15);
    // du'/du = 0 at u = 0.25 for (0, 1, 2, 0.5): the derivative passes unchanged.
    const double flat[4] = {0, 1, 2, 0.5}, at[2] = {0.25, 0};
    ASSERT_EQ(bilinear_u_tranfm(nullptr, at, out, der, dout, flat), K_OK);
    EXPECT_EQ(dout[0], 1.0);
    EXPECT_EQ(bilinear_u_tranfm(nullptr, uv, out, der, dout, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(bilinear_u_tranfm(nullptr, nullptr, out, nullptr, dout, quad), K_INVALID_INPUT);
}

TEST_F(TabCylQuadReparm, RegularEndsGiveNoMap) {
    proc_test::srf_holder tab(TAB_CYL);
    proc_test::make_tab_cyl(tab, proc_test::frame::identity(),
                            proc_test::spline_ent({{0, 0, 0}, {1, 1, 0}, {3, 0, 0}},
                                                  {{1, 1, 0}, {2, 0, 0}, {2, -1, 0}}, {0, 0.5, 1}),
                            0, 1);
    double* map = reinterpret_cast<double*>(1);
    EXPECT_EQ(tab_cyl_quad_reparm(tab.g, &tab.prim()->tab_cyl, &map), 0);
    EXPECT_EQ(map, nullptr);
}

TEST_F(TabCylQuadReparm, VanishingStartTangentGetsTheQuadraticMap) {
    // Points (0,0,0), (1,0,0), (3,0,0) at parameters 0, 0.5, 1 with a zero start tangent. The
    // chords give the middle point the parameter 1/3: s0 = 1/2, s1 = 1/3, h = 1/4, so
    // q(u) = u/3 + 2u^2/3 and the map (q(1/2), q'(1/2), 2/3, 1/2) = (1/3, 1, 2/3, 1/2).
    proc_test::srf_holder tab(TAB_CYL);
    sec_entity* spl = proc_test::spline_ent({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}},
                                            {{0, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {0, 0.5, 1});
    reinterpret_cast<sec_spline*>(spl)->tan_cond = SEC_TAN_START | SEC_TAN_END;
    proc_test::make_tab_cyl(tab, proc_test::frame::identity(), spl, 0, 1);
    double* map = nullptr;
    ASSERT_EQ(tab_cyl_quad_reparm(tab.g, &tab.prim()->tab_cyl, &map), 1);
    ASSERT_NE(map, nullptr);
    const double want[4] = {1.0 / 3, 1.0, 2.0 / 3, 0.5};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(map[i], want[i], 1e-14) << i;
    // The start tangent no longer vanishes; the points and end condition are kept.
    const auto* s = reinterpret_cast<const sec_spline*>(tab.prim()->tab_cyl.curve);
    EXPECT_GT(std::fabs(s->tangts[0][0]), 1.0);
    EXPECT_EQ(s->i_pnts[2][0], 3.0);
    EXPECT_EQ(s->tan_cond, SEC_TAN_START | SEC_TAN_END);
    EXPECT_NEAR(s->params[1], 1.0 / 3, 1e-15);
    rlsmem(map);
}

TEST_F(TabCylQuadReparm, RepeatedPointsLeaveTheSplineAlone) {
    // A vanishing start tangent, but two points coincide: no chord parameters, nothing changed.
    proc_test::srf_holder tab(TAB_CYL);
    sec_entity* spl =
        proc_test::spline_ent({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {3, 0, 0}},
                              {{0, 0, 0}, {3, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {0, 0.3, 0.6, 1});
    reinterpret_cast<sec_spline*>(spl)->tan_cond = SEC_TAN_START | SEC_TAN_END;
    proc_test::make_tab_cyl(tab, proc_test::frame::identity(), spl, 0, 1);
    double* map = nullptr;
    EXPECT_EQ(tab_cyl_quad_reparm(tab.g, &tab.prim()->tab_cyl, &map), 0);
    EXPECT_EQ(map, nullptr);
    const auto* s = reinterpret_cast<const sec_spline*>(spl);
    EXPECT_EQ(s->params[1], 0.3);
    EXPECT_EQ(s->tangts[0][0], 0.0);
}

TEST_F(TabCylQuadReparm, NewStartTangentIsTheOldSecondDerivativeOverAnyRange) {
    // The same points over parameters [0, 2]: the evaluated start derivative of the new spline
    // (by the curve's unit parameter) is the old one's second derivative there.
    proc_test::srf_holder tab(TAB_CYL);
    sec_entity* spl = proc_test::spline_ent({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}},
                                            {{0, 0, 0}, {1.5, 0.5, 0}, {2, 0, 0}}, {0, 1, 2});
    reinterpret_cast<sec_spline*>(spl)->tan_cond = SEC_TAN_START | SEC_TAN_END;
    proc_test::make_tab_cyl(tab, proc_test::frame::identity(), spl, 0, 1);
    double p[3], d1[3], d2_old[3];
    ASSERT_EQ(eval_section_entity(spl, 0.0, p, d1, d2_old), 0);
    double* map = nullptr;
    ASSERT_EQ(tab_cyl_quad_reparm(tab.g, &tab.prim()->tab_cyl, &map), 1);
    ASSERT_NE(map, nullptr);
    EXPECT_NEAR(map[0], 1.0 / 3, 1e-14);
    ASSERT_EQ(eval_section_entity(tab.prim()->tab_cyl.curve, 0.0, p, d1, nullptr), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(d1[i], d2_old[i], 1e-12) << i;
    EXPECT_NEAR(reinterpret_cast<sec_spline*>(spl)->params[2], 2.0, 1e-15);
    rlsmem(map);
}

TEST_F(CylSplsrfTakeLocalSys, TurnAndLiftAboutTheAxisKeepTheSurface) {
    // (radius, angle, height) = (2 + u, v, u + v).
    auto f = [](double u, double v) {
        return geom_test::hermite_sample{{2 + u, v, u + v}, {1, 0, 1}, {0, 1, 1}, {0, 0, 0}};
    };
    const proc_test::frame base = proc_test::frame::identity();
    const double c = std::cos(0.3), s = std::sin(0.3);
    const proc_test::frame turned({c, s, 0}, {-s, c, 0}, {0, 0, 1}, {0, 0, 2});
    geom_test::srf_ptr first = geom_test::make_cyl_splsrf(base.m, {0, 1}, {0, 1}, f);
    geom_test::srf_ptr second = geom_test::make_cyl_splsrf(turned.m, {0, 1}, {0, 1}, f);
    double before[3][3];
    const double uvs[3][2] = {{0, 0}, {0.4, 0.7}, {1, 0.5}};
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(eval_srf(second->g, uvs[k], before[k], nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(cyl_splsrf_take_local_sys(&first->prim()->cyl_splsrf, &second->prim()->cyl_splsrf),
              K_OK);
    EXPECT_EQ(std::memcmp(second->prim()->cyl_splsrf.local_sys, base.m, sizeof base.m), 0);
    EXPECT_NEAR(second->prim()->cyl_splsrf.splsrf.i_points[0][1], 0.3, 1e-15);
    EXPECT_NEAR(second->prim()->cyl_splsrf.splsrf.i_points[0][2], 2.0, 1e-15);
    for (int k = 0; k < 3; ++k) {
        double p[3];
        ASSERT_EQ(eval_srf(second->g, uvs[k], p, nullptr, nullptr, nullptr), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], before[k][i], 1e-12);
    }
    // A tilted axis cannot be taken over.
    const proc_test::frame tilt({1, 0, 0}, {0, c, s}, {0, -s, c}, {0, 0, 0});
    geom_test::srf_ptr third = geom_test::make_cyl_splsrf(tilt.m, {0, 1}, {0, 1}, f);
    EXPECT_EQ(cyl_splsrf_take_local_sys(&first->prim()->cyl_splsrf, &third->prim()->cyl_splsrf),
              K_FAILED);
    EXPECT_EQ(std::memcmp(third->prim()->cyl_splsrf.local_sys, tilt.m, sizeof tilt.m), 0);
    EXPECT_EQ(cyl_splsrf_take_local_sys(nullptr, &third->prim()->cyl_splsrf), K_FAILED);
}

TEST_F(SweepProfileToLocal, ProfileMovedIntoThePlacement) {
    proc_test::srf_holder tab(TAB_CYL);
    sec_entity* world = proc_test::line_ent(tilted().map({1, 0, 0}), tilted().map({2, 1, 0}));
    double start = -1, end = -1;
    ASSERT_EQ(sweep_profile_to_local(tilted().m, world, 0, &tab.prim()->tab_cyl, &start, &end),
              K_OK);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 1.0);
    ASSERT_NE(tab.prim()->tab_cyl.curve, world);
    EXPECT_EQ(std::memcmp(tab.prim()->tab_cyl.local_sys, tilted().m, sizeof tilted().m), 0);
    double p[3];
    ASSERT_EQ(eval_section_entity(tab.prim()->tab_cyl.curve, 1.0, p, nullptr, nullptr), 0);
    EXPECT_NEAR(p[0], 2.0, 1e-12);
    EXPECT_NEAR(p[1], 1.0, 1e-12);
    EXPECT_NEAR(p[2], 0.0, 1e-12);
    const double singular[4][3] = {};
    EXPECT_EQ(sweep_profile_to_local(singular, world, 0, &tab.prim()->tab_cyl, &start, &end),
              K_INVALID_INPUT);
    double nan_sys[4][3];
    std::memcpy(nan_sys, tilted().m, sizeof nan_sys);
    nan_sys[3][0] = std::nan("");
    const sec_entity* kept = tab.prim()->tab_cyl.curve;
    EXPECT_EQ(sweep_profile_to_local(nan_sys, world, 0, &tab.prim()->tab_cyl, &start, &end),
              K_INVALID_INPUT);
    EXPECT_EQ(tab.prim()->tab_cyl.curve, kept);
    EXPECT_EQ(tab.prim()->tab_cyl.local_sys[3][0], tilted().m[3][0]);
    release_sec_entity(world);
}

TEST_F(SweepProfileToLocal, EllipseMadeAFullTurnGivesItsFractions) {
    // An elliptic arc from pi/2 to pi (a quarter turn starting a quarter in): start 0.25, end 0.5.
    proc_test::srf_holder tab(TAB_CYL);
    sec_entity* e = proc_test::new_entity(SEC_ENT_ELLIPSE);
    auto* c = reinterpret_cast<sec_conic*>(e);
    c->c1 = 3;
    c->c2 = 2;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            c->local_sys[i][j] = i == j ? 1.0 : 0.0;
    c->t0 = kPi / 2;
    c->t1 = kPi;
    double start = -1, end = -1;
    const double ident[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    ASSERT_EQ(sweep_profile_to_local(ident, e, 0, &tab.prim()->tab_cyl, &start, &end), K_OK);
    EXPECT_NEAR(start, 0.25, 1e-15);
    EXPECT_NEAR(end, 0.5, 1e-15);
    const auto* full = reinterpret_cast<const sec_conic*>(tab.prim()->tab_cyl.curve);
    EXPECT_EQ(full->t0, 0.0);
    EXPECT_NEAR(full->t1, 2 * kPi, 1e-15);
    release_sec_entity(e);
}

TEST_F(UnpackReparmSplitSrfPrim, WithoutAHostTheSurfacesOwnData) {
    proc_test::srf_holder cyl(CYLINDER);
    srf_prim* prim = nullptr;
    int32_t type = 0;
    ASSERT_EQ(unpack_reparm_split_srf_prim(&prim, cyl.g, &type), K_OK);
    EXPECT_EQ(type, CYLINDER);
    EXPECT_EQ(prim, cyl.prim());
    EXPECT_EQ(unpack_reparm_split_srf_prim(&prim, nullptr, &type), K_FAILED);
}

} // namespace
