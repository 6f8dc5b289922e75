// The tweak's registered tangency points against a plane and a sphere touching at the origin,
// and one marching step of a plane and a cylinder along their ellipse.
#include <features/tweak_tangency.h>

#include <intersect/nint_fcn.h>

#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry_test/analytic.h"
#include "intersect_test/unit_accuracy.h"

namespace {

namespace gt = geometry_test;
constexpr double PI = 3.14159265358979323846;

// Accuracy for unit-sized geometry (e = 1e-6); the list, the accuracy and the numeric
// intersection record are put back afterwards.
struct TweakTangency : intersect_test::unit_accuracy_test {
    double e = 0;
    void SetUp() override {
        unit_accuracy_test::SetUp();
        e = get_new_part_eps();
        tweak_tangency_pnts_clear();
    }
    void TearDown() override {
        tweak_tangency_pnts_clear();
        unit_accuracy_test::TearDown();
    }
};

// The plane z = 0 and a unit sphere above it whose centre is at height 1 + lift; the sphere's
// (0, 0) is its lowest point, away from its poles.
gt::srf_handle sphere_above(double lift) {
    return gt::make_torus({{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1 + lift}}, 0.0, 1.0, -PI / 2,
                          PI / 2);
}

TEST_F(TweakTangency, NearARegisteredPointWithRatio) {
    gt::srf_handle plane = gt::make_plane(gt::identity_frame(), -3, -3, 3, 3);
    gt::srf_handle sph = sphere_above(0.0);
    const double x[4] = {0, 0, 0, 0};
    double ratio = -1;
    // Nothing registered.
    EXPECT_EQ(pnt_near_known_tangency(x, plane.get(), sph.get(), 0, &ratio), 0);
    const double far_side[3] = {7, 7, 7};
    struct {
        double at; // x of point 0 of the registered entry
        int which; // the point compared
        int expect;
        double ratio;
    } rows[] = {
        {0.0, 0, 1, 0.0},   {50.0, 0, 1, 0.25}, // 50 e of 100 e
        {101.0, 0, 0, 0.0},                     // beyond 100 e
        {5.0, 1, 1, 0.25},                      // point 1 is put at the same place: 5 e of 10 e
        {11.0, 1, 0, 0.0},                      // beyond 10 e
    };
    for (const auto& r : rows) {
        tweak_tangency_pnts_clear();
        const double p[3] = {r.at * e, 0, 0};
        ASSERT_EQ(r.which == 0 ? tweak_tangency_pnt_add(p, far_side)
                               : tweak_tangency_pnt_add(far_side, p),
                  0);
        ratio = -1;
        EXPECT_EQ(pnt_near_known_tangency(x, plane.get(), sph.get(), r.which, &ratio), r.expect)
            << r.at;
        if (r.expect) {
            EXPECT_NEAR(ratio, r.ratio, 1e-12) << r.at;
        }
    }
    // The nearest of several entries decides.
    tweak_tangency_pnts_clear();
    const double a[3] = {60 * e, 0, 0}, b[3] = {0, 20 * e, 0};
    tweak_tangency_pnt_add(a, far_side);
    tweak_tangency_pnt_add(b, far_side);
    EXPECT_EQ(tweak_tangency_pnts_count(), 2);
    EXPECT_EQ(pnt_near_known_tangency(x, plane.get(), sph.get(), 0, &ratio), 1);
    EXPECT_NEAR(ratio, 0.04, 1e-12);
}

TEST_F(TweakTangency, TouchingAndParallelNormalsAreRequired) {
    gt::srf_handle plane = gt::make_plane(gt::identity_frame(), -3, -3, 3, 3);
    const double x[4] = {0, 0, 0, 0};
    const double o[3] = {0, 0, 0};
    ASSERT_EQ(tweak_tangency_pnt_add(o, o), 0);
    // The sphere lifted by 2 e: too far apart for point 0 (within e), near enough for point 1
    // (within 5 e).
    gt::srf_handle lifted = sphere_above(2 * e);
    EXPECT_EQ(pnt_near_known_tangency(x, plane.get(), lifted.get(), 0, nullptr), 0);
    EXPECT_EQ(pnt_near_known_tangency(x, plane.get(), lifted.get(), 1, nullptr), 1);
    gt::srf_handle high = sphere_above(6 * e);
    EXPECT_EQ(pnt_near_known_tangency(x, plane.get(), high.get(), 1, nullptr), 0);
    // Normals 5.7 degrees apart (cosine 0.995) at a common point: a crossing, not a contact.
    const double c = 0.995, s = std::sqrt(1 - c * c);
    gt::srf_handle tilted =
        gt::make_plane({{1, 0, 0}, {0, c, s}, {0, -s, c}, {0, 0, 0}}, -3, -3, 3, 3);
    EXPECT_EQ(pnt_near_known_tangency(x, plane.get(), tilted.get(), 0, nullptr), 0);
    // Cosine 0.997 still touches.
    const double c2 = 0.997, s2 = std::sqrt(1 - c2 * c2);
    gt::srf_handle slight =
        gt::make_plane({{1, 0, 0}, {0, c2, s2}, {0, -s2, c2}, {0, 0, 0}}, -3, -3, 3, 3);
    EXPECT_EQ(pnt_near_known_tangency(x, plane.get(), slight.get(), 0, nullptr), 1);
    // Bad input.
    gt::srf_handle sph = sphere_above(0.0);
    const double nan_x[4] = {NAN, 0, 0, 0};
    EXPECT_EQ(pnt_near_known_tangency(nan_x, plane.get(), sph.get(), 0, nullptr), 0);
    EXPECT_EQ(pnt_near_known_tangency(x, nullptr, sph.get(), 0, nullptr), 0);
    EXPECT_EQ(pnt_near_known_tangency(x, plane.get(), sph.get(), 2, nullptr), 0);
    const double inf_p[3] = {INFINITY, 0, 0};
    EXPECT_EQ(tweak_tangency_pnt_add(inf_p, o), K_INVALID_INPUT);
    EXPECT_EQ(tweak_tangency_pnts_count(), 1);
}

// The plane z = 0.3 + 0.5 x and the unit cylinder along z meet in an ellipse; a step along the
// curve's uv direction is refined back onto it.
TEST_F(TweakTangency, PairStepLandsOnTheEllipse) {
    const double k = std::atan(0.5);
    const gt::frame pf = {
        {std::cos(k), 0, std::sin(k)}, {0, 1, 0}, {-std::sin(k), 0, std::cos(k)}, {0, 0, 0.3}};
    gt::srf_handle plane = gt::make_plane(pf, -3, -3, 3, 3);
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 1.0, -3, 3);
    geom_record* const pair[2] = {plane.get(), cyl.get()};
    const double t = 0.7, c = std::cos(t), s = std::sin(t);
    double uv[4] = {c / std::cos(k), s, t, 0.3 + 0.5 * c};
    const double h = 0.05;
    const double step[4] = {-s / std::cos(k) * h, c * h, h, -0.5 * s * h};
    ASSERT_EQ(srf_pair_pnt_step(pair, 0, uv, step, 0), 0);
    EXPECT_EQ(get_nint_fcn()->srf1, plane.get());
    double p[3], q[3];
    ASSERT_EQ(eval_srf(plane.get(), uv, p, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(eval_srf(cyl.get(), uv + 2, q, nullptr, nullptr, nullptr), 0);
    EXPECT_LT(std::sqrt(dist_sqr(p, q)), 5 * e);
    EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 10 * e);
    EXPECT_NEAR(p[2], 0.3 + 0.5 * p[0], 10 * e);
    // The point moved on by about the step along the curve.
    EXPECT_NEAR(std::atan2(p[1], p[0]), t + h, 1e-3);
    EXPECT_EQ(srf_pair_pnt_step(nullptr, 0, uv, step, 0), K_INVALID_INPUT);
}

} // namespace
