// Distance checks of surface points and the damped restart of the foot-point Newton, on surfaces
// whose points are known by hand.
#include <geometry/uv_foot_checks.h>

#include <geometry/srf_eval.h>
#include <kernel/status.h>

#include <gtest/gtest.h>

#include <cmath>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"

using namespace geometry_test;

namespace {

TEST(uv_within_dist, tolerance_on_the_distance_of_the_surface_point) {
    srf_handle plane = make_plane(identity_frame());
    const double uv[2] = {0.5, 0.25};
    const double above[3] = {0.5, 0.25, 0.01};
    EXPECT_EQ(uv_within_dist(plane.get(), uv, above, 0.02), K_OK);
    EXPECT_EQ(uv_within_dist(plane.get(), uv, above, 0.005), K_FAILED);
    EXPECT_EQ(uv_within_dist(plane.get(), uv, above, 0.0), K_OK); // no tolerance, no check
    EXPECT_EQ(uv_within_dist(nullptr, uv, above, 0.02), K_INVALID_INPUT);
}

TEST(xyz_to_uv_within_tol, projects_then_checks) {
    srf_handle cyl = make_cylinder(identity_frame(), 2.0, 0.0, 1.0);
    const double p[3] = {0.0, 2.5, 0.5}; // 0.5 outside the cylinder at u = pi/2
    double uv[2];
    EXPECT_EQ(xyz_to_uv_within_tol(cyl.get(), p, uv, 0.6), K_OK);
    EXPECT_NEAR(uv[0], 3.141592653589793 / 2, 1e-15);
    EXPECT_NEAR(uv[1], 0.5, 1e-15);
    EXPECT_EQ(xyz_to_uv_within_tol(cyl.get(), p, nullptr, 0.4), K_FAILED);
}

// From a start off the foot on the surface z = u^2 v^2 over [0, 2] x [0, 1]: the half step
// closes in, and the Newton after it reaches the point's own uv.
TEST(uv_half_step_refine, restart_reaches_the_foot) {
    bspline_srf b(u2v2_surface());
    const double target[3] = {1.5, 0.5, 1.5 * 1.5 * 0.25};
    const double start[2] = {1.2, 0.7};
    double out[2];
    EXPECT_EQ(uv_half_step_refine(b.g, start, target, 0, out), K_OK);
    EXPECT_NEAR(out[0], 1.5, 1e-9);
    EXPECT_NEAR(out[1], 0.5, 1e-9);
    EXPECT_EQ(uv_half_step_refine(nullptr, start, target, 0, out), K_INVALID_INPUT);
}

} // namespace
