// Start values from sampled grids: on a plane the refined grid guess is the exact foot, also in
// the plane's extension just past the envlp border; on a cylinder it lands within a grid step of
// the closed-form foot; a cache gives the same answer as a fresh grid.
#include <topology/grid_guess.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <store/geom_records.h>

#include "geometry_test/analytic.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using geometry_test::frame;
using geometry_test::tilted_frame;

constexpr double kPi = 3.14159265358979323846;

TEST(GridGuess, PlaneFootIsExact) {
    auto pl = geometry_test::make_plane(tilted_frame(), 0, 0, 4, 2);
    const frame f = tilted_frame();
    const double feet[][2] = {{1.3, 0.7}, {0.01, 1.99}, {3.7, 0.2}};
    for (const auto& foot : feet) {
        double p[3];
        f.point(foot[0], foot[1], 0.75, p); // 0.75 off the plane along its normal
        double uv[2] = {-9, -9};
        ASSERT_EQ(xyz_to_uv_grid_guess(pl.get(), p, uv, nullptr), 0);
        EXPECT_NEAR(uv[0], foot[0], 1e-12);
        EXPECT_NEAR(uv[1], foot[1], 1e-12);
    }
    EXPECT_EQ(pl->envlp[1][0], 4.0); // the window is undone
}

TEST(GridGuess, BorderZoomFindsTheFootInTheExtension) {
    auto pl = geometry_test::make_plane(geometry_test::identity_frame(), 0, 0, 1, 1);
    // Grid step 1/11: the window past the border reaches half a step, 0.045.
    const double p[3] = {1.03, 0.4, -2.0};
    double uv[2];
    ASSERT_EQ(xyz_to_uv_grid_guess(pl.get(), p, uv, nullptr), 0);
    EXPECT_NEAR(uv[0], 1.03, 1e-12);
    EXPECT_NEAR(uv[1], 0.4, 1e-12);
    EXPECT_EQ(pl->envlp[0][0], 0.0);
    EXPECT_EQ(pl->envlp[1][0], 1.0);
}

TEST(GridGuess, CylinderWithinAGridStepAndCacheAgrees) {
    auto cyl = geometry_test::make_cylinder(tilted_frame(), 2.0, 0, 3);
    const frame f = tilted_frame();
    void* cache = nullptr;
    for (double a : {0.3, 2.0, 4.4, 6.1}) {
        const double h = 1.7, r = 2.6; // a point 0.6 outside the surface
        double p[3];
        f.point(r * std::cos(a), r * std::sin(a), h, p);
        double fresh[2], cached[2];
        ASSERT_EQ(xyz_to_uv_grid_guess(cyl.get(), p, fresh, nullptr), 0);
        ASSERT_EQ(xyz_to_uv_grid_guess(cyl.get(), p, cached, &cache), 0);
        EXPECT_NEAR(fresh[0], a, 2 * kPi / 11) << a;
        EXPECT_NEAR(fresh[1], h, 3.0 / 11) << a;
        EXPECT_EQ(fresh[0], cached[0]);
        EXPECT_EQ(fresh[1], cached[1]);
        // The refinement keeps to the foot: the residual is nearly normal to the surface.
        double s[3], d1[6];
        ASSERT_EQ(eval_srf(cyl.get(), fresh, s, d1, nullptr, nullptr), 0);
        double dist = 0;
        for (int k = 0; k < 3; ++k)
            dist += (p[k] - s[k]) * (p[k] - s[k]);
        EXPECT_LT(std::sqrt(dist), 0.6 + 0.05) << a;
    }
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(static_cast<guess_grid_cache*>(cache)->built, 1);
    EXPECT_EQ(free_guess_cache(cache), 1);
    EXPECT_EQ(free_guess_cache(nullptr), 0);
}

TEST(GridGuess, ImproveKeepsABetterGuessOnAPlane) {
    auto pl = geometry_test::make_plane(geometry_test::identity_frame(), 0, 0, 10, 10);
    const double p[3] = {4.2, 6.9, 1.0};
    double uv[2] = {4.0, 7.5};
    const double steps[2] = {1.0, 1.0};
    ASSERT_EQ(improve_project_guess(uv, pl.get(), p, steps), 0);
    EXPECT_NEAR(uv[0], 4.2, 1e-12);
    EXPECT_NEAR(uv[1], 6.9, 1e-12);
    EXPECT_EQ(pl->envlp[1][1], 10.0);
}

TEST(GridGuess, ZoomWindowAtBothEndsAndInside) {
    double lo = 0, hi = 1;
    // Near the low end with the state open: the window reaches half a step below it.
    EXPECT_EQ(zoom_guess_window(-1, 0, &lo, &hi, 0.02, 0.1, 1), -1);
    EXPECT_DOUBLE_EQ(hi, 0.07);
    EXPECT_DOUBLE_EQ(lo, -0.05);
    lo = 0, hi = 1;
    EXPECT_EQ(zoom_guess_window(1, 0, &lo, &hi, 0.98, 0.1, 1), 1);
    EXPECT_DOUBLE_EQ(lo, 0.93);
    EXPECT_DOUBLE_EQ(hi, 1.05);
    lo = 0, hi = 1;
    EXPECT_EQ(zoom_guess_window(0, 0, &lo, &hi, 0.5, 0.1, 1), 0);
    EXPECT_DOUBLE_EQ(lo, 0.45);
    EXPECT_DOUBLE_EQ(hi, 0.55);
    // At the top level (state 0) the low end stays.
    lo = 0, hi = 1;
    EXPECT_EQ(zoom_guess_window(0, 0, &lo, &hi, 0.02, 0.1, 1), -1);
    EXPECT_DOUBLE_EQ(lo, 0.0);
}

TEST(GridGuess, BadInput) {
    auto pl = geometry_test::make_plane(geometry_test::identity_frame(), 0, 0, 1, 1);
    const double nan_p[3] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    const double inf_p[3] = {0, std::numeric_limits<double>::infinity(), 0};
    double uv[2] = {5, 5};
    EXPECT_EQ(xyz_to_uv_grid_guess(pl.get(), nan_p, uv, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(xyz_to_uv_grid_guess(pl.get(), inf_p, uv, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(xyz_to_uv_grid_guess(nullptr, inf_p, uv, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(uv[0], 5.0);
}

} // namespace
