// The same place of an edge on its other side: across the top arc of a cylinder (cylinder uv
// (a, h) is the cap's (R cos a, R sin a) and back), at a sphere's poles (the pole line fixes v,
// the edge's direction the free u: a meridian leaving the pole along angle u leaves in the
// direction (cos u, sin u, 0); brought next to the edge's own uv by whole turns) and on an
// edge with one side only (its own uv is the answer).
#include <topology/edge_other_side.h>

#include <kernel/status.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>

#include "topo_test/solids.h"

namespace {

using namespace topo_test;

struct other_side_eps_guard {
    double saved = get_model_eps();
    other_side_eps_guard() { set_new_model_eps(1e-6); }
    ~other_side_eps_guard() { set_new_model_eps(saved); }
};

TEST(EdgeUvOtherSide, AcrossACylinderTopArcBothWays) {
    other_side_eps_guard eps;
    cylinder_solid cyl(2.0, 3.0, 17);
    edge_record* arc = cyl.top_arc[0]; // side 0 the cylinder (u = pi t, v = h), side 1 the cap
    struct row {
        double t, a; // the edge parameter and the angle of the given point
    };
    const row rows[] = {{0.0, 0.0}, {0.3, 0.3 * kPi}, {0.5, 0.5 * kPi + 0.05}, {0.9, 2.7}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.t);
        const double on_cyl[2] = {r.a, 3.0};
        double out[2];
        ASSERT_EQ(edge_uv_other_side(arc, r.t, 0, on_cyl, out), K_OK);
        EXPECT_NEAR(out[0], 2.0 * std::cos(r.a), 1e-9);
        EXPECT_NEAR(out[1], 2.0 * std::sin(r.a), 1e-9);
        const double on_cap[2] = {2.0 * std::cos(r.a), 2.0 * std::sin(r.a)};
        ASSERT_EQ(edge_uv_other_side(arc, r.t, 1, on_cap, out), K_OK);
        EXPECT_NEAR(out[0], r.a, 1e-9);
        EXPECT_NEAR(out[1], 3.0, 1e-9);
        double four[4];
        ASSERT_EQ(edge_uv_both_sides(arc, r.t, cyl.top, on_cap, four), K_OK);
        EXPECT_NEAR(four[0], r.a, 1e-9);
        EXPECT_NEAR(four[1], 3.0, 1e-9);
        EXPECT_EQ(four[2], on_cap[0]);
        EXPECT_EQ(four[3], on_cap[1]);
    }
}

TEST(EdgeUvOtherSide, OneSidedEdgeAnswersItsOwnUv) {
    cylinder_solid cyl(2.0, 3.0, 5);
    edge_record* arc = cyl.top_arc[0];
    geom_record* cap = arc->crv_hdr_geom_ptr[1];
    arc->crv_hdr_geom_ptr[1] = nullptr;
    const double on_cyl[2] = {1.0, 3.0};
    double out[2] = {99, 99};
    EXPECT_EQ(edge_uv_other_side(arc, 0.0, 0, on_cyl, out), K_OK);
    // The stored first point on the cap: (R, 0).
    EXPECT_DOUBLE_EQ(out[0], arc->crv_pnt_arr[0][2]);
    EXPECT_DOUBLE_EQ(out[1], arc->crv_pnt_arr[0][3]);
    EXPECT_NEAR(out[0], 2.0, 1e-15);
    // From the missing side there is nothing to evaluate.
    EXPECT_EQ(edge_uv_other_side(arc, 0.0, 1, on_cyl, out), K_INVALID_INPUT);
    arc->crv_hdr_geom_ptr[1] = cap;
    EXPECT_EQ(edge_uv_other_side(nullptr, 0.0, 0, on_cyl, out), K_INVALID_INPUT);
    EXPECT_EQ(edge_uv_other_side(arc, 0.0, 2, on_cyl, out), K_INVALID_INPUT);
    EXPECT_EQ(edge_uv_other_side(arc, std::nan(""), 0, on_cyl, out), K_INVALID_INPUT);
    const double bad[2] = {std::nan(""), 0};
    EXPECT_EQ(edge_uv_other_side(arc, 0.5, 0, bad, out), K_INVALID_INPUT);
}

TEST(EdgeUvOtherSide, PoleOfASphereTakesTheEdgeDirection) {
    other_side_eps_guard eps;
    sphere_solid sph(1.5, 9);
    struct row {
        const char* name;
        edge_record* edge;
        double t;
        double uv0[2];  // on half 0
        double want[2]; // on half 1
    };
    const double q = kPi / 2;
    const row rows[] = {
        // Leaving the south pole along u = 0: direction +x, angle 0, one turn up to the edge's
        // own u = 2 pi on half 1.
        {"meridian 0 at the south pole", sph.meridian0, 0.0, {0, -q}, {2 * kPi, -q}},
        // Leaving the north pole along u = pi: direction -x, angle pi.
        {"meridian pi at the north pole", sph.meridian_pi, 0.0, {kPi, q}, {kPi, q}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        double out[2];
        ASSERT_EQ(edge_uv_other_side(r.edge, r.t, 0, r.uv0, out), K_OK);
        EXPECT_NEAR(out[0], r.want[0], 1e-9);
        EXPECT_NEAR(out[1], r.want[1], 1e-12);
    }
    // Away from the poles the point is projected: the meridian's middle, (0, 0) on half 0, is
    // (2 pi, 0) on half 1 next to the edge's own uv.
    const double mid[2] = {0.0, 0.0};
    double out[2];
    ASSERT_EQ(edge_uv_other_side(sph.meridian0, 0.5, 0, mid, out), K_OK);
    EXPECT_NEAR(out[0], 2 * kPi, 1e-9);
    EXPECT_NEAR(out[1], 0.0, 1e-9);
}

} // namespace
