// Rows and columns of B-spline nets as curves, and the limits where a rational quadratic
// direction's weight vanishes, against the net and weights written by hand.
#include <spline/bsplsrf_iso.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include "geometry_test/bspline.h"

namespace {

TEST(BSplsrfIsoCurve, RowsAndColumnsOfTheNet) {
    geometry_test::ensure_sec_ent_types();
    geometry_test::bspline_data d;
    d.degree[0] = 2;
    d.degree[1] = 1;
    d.u_knots = {0, 0, 0, 2, 2, 2};
    d.v_knots = {0, 0, 1, 1};
    d.points = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    d.weights = {1, 1, 2, 1, 4, 1};
    geometry_test::bspline_srf bs(d);
    sec_entity* e = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_B_SPLINE, &e), K_OK);
    // Column 0 (v index 0) runs in u: points (0,0,0), (1,0,0) w 2, (2,0,0) w 4, degree 2.
    ASSERT_EQ(b_splsrf_iso_curve(bs.prim(), B_SPLSRF, 0, 1, e), K_OK);
    auto* b = reinterpret_cast<sec_b_spline*>(e);
    EXPECT_EQ(b->degree, 2);
    ASSERT_EQ(xar_count(&b->c_pnts), 3);
    EXPECT_EQ(b->c_pnts[2][0], 8.0); // homogeneous: 2 x 4
    EXPECT_EQ(b->weights[1], 2.0);
    EXPECT_EQ(xar_count(&b->params), 6);
    // Row 1 (u index 1) runs in v: (1,0,0) w 2, (1,1,0) w 1, degree 1.
    ASSERT_EQ(b_splsrf_iso_curve(bs.prim(), B_SPLSRF, 1, 0, e), K_OK);
    EXPECT_EQ(b->degree, 1);
    ASSERT_EQ(xar_count(&b->c_pnts), 2);
    EXPECT_EQ(b->c_pnts[1][1], 1.0);
    EXPECT_EQ(b->weights[0], 2.0);
    EXPECT_EQ(b_splsrf_iso_curve(bs.prim(), B_SPLSRF, 3, 0, e), K_INVALID_INPUT);
    release_sec_entity(e);
}

TEST(BSplsrfQuadLimits, RootsOfTheRowWeightsMappedOntoTheKnots) {
    // Quadratic in u over knots [1, 3]: row weights (4, 2, 1) give w(t) = (2 - t)^2, zero at
    // t = 2, i.e. u = 1 + 2 x 2 = 5; the other row's weights (1, 1, 1) never vanish. Degree 1 in v
    // keeps the HUGE bounds.
    geometry_test::bspline_data d;
    d.degree[0] = 2;
    d.degree[1] = 1;
    d.u_knots = {1, 1, 1, 3, 3, 3};
    d.v_knots = {0, 0, 1, 1};
    d.points = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    d.weights = {4, 1, 2, 1, 1, 1};
    geometry_test::bspline_srf bs(d);
    double lim[2];
    ASSERT_EQ(b_splsrf_quad_limits(bs.prim(), 0, lim, 0), K_OK);
    EXPECT_EQ(lim[0], -999999999.9999999);
    EXPECT_NEAR(lim[1], 5.0, 1e-12);
    ASSERT_EQ(b_splsrf_quad_limits(bs.prim(), 1, lim, 0), K_OK);
    EXPECT_EQ(lim[0], -999999999.9999999);
    EXPECT_EQ(lim[1], 999999999.9999999);
    EXPECT_EQ(b_splsrf_quad_limits(bs.prim(), 2, lim, 0), K_INVALID_INPUT);
    EXPECT_EQ(b_splsrf_net_count(bs.prim(), 0), 3);
    EXPECT_EQ(b_splsrf_net_count(bs.prim(), 1), 2);
}

} // namespace
