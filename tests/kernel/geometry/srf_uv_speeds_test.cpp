// Parameter speeds: the closed forms of the analytic types against the lengths of the surface's
// own derivatives, the examples the kernel relies on (a cone's apex, a torus's inner pole), and a
// B-spline surface whose derivatives are known in closed form.
#include <geometry/srf_uv_speeds.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry_test/analytic.h"
#include "topo_test/solids.h"

namespace {

using namespace geometry_test;

void expect_speeds_from_derivatives(const geom_record* g, double u, double v, const char* what) {
    const double uv[2] = {u, v};
    double d1[6];
    ASSERT_EQ(eval_srf(g, uv, nullptr, d1, nullptr, nullptr), 0) << what;
    double s[2] = {-1, -1};
    EXPECT_EQ(calc_srf_uv_speeds(g, uv, s), 0);
    EXPECT_NEAR(s[0], std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]), 1e-12) << what;
    EXPECT_NEAR(s[1], std::sqrt(d1[3] * d1[3] + d1[4] * d1[4] + d1[5] * d1[5]), 1e-12) << what;
}

TEST(CalcSrfUvSpeeds, ClosedFormsAgreeWithTheDerivatives) {
    const frame f = tilted_frame();
    auto plane = make_plane(f);
    auto cyl = make_cylinder(f, 2.5);
    auto cone = make_cone(f, 0.3);
    auto torus = make_torus(f, 3.0, 1.0);
    for (double u : {0.0, 0.7, 2.0})
        for (double v : {0.25, 1.0, 1.75}) {
            expect_speeds_from_derivatives(plane.get(), u, v, "plane");
            expect_speeds_from_derivatives(cyl.get(), u, v, "cylinder");
            expect_speeds_from_derivatives(cone.get(), u, v, "cone");
            expect_speeds_from_derivatives(torus.get(), u, v, "torus");
        }
}

TEST(CalcSrfUvSpeeds, KnownValues) {
    const frame f = identity_frame();
    double s[2];
    auto plane = make_plane(f);
    const double uv[2] = {5, -3};
    calc_srf_uv_speeds(plane.get(), uv, s);
    EXPECT_EQ(s[0], 1.0);
    EXPECT_EQ(s[1], 1.0);
    // A cone at its apex v = 0: (0, 1 / cos(half_angle)).
    auto cone = make_cone(f, 0.4);
    const double apex[2] = {1.0, 0.0};
    calc_srf_uv_speeds(cone.get(), apex, s);
    EXPECT_EQ(s[0], 0.0);
    EXPECT_NEAR(s[1], 1.0 / std::cos(0.4), 1e-15);
    // A torus with radius1 = radius2 at v = pi: (0, radius2).
    auto torus = make_torus(f, 1.5, 1.5);
    const double pole[2] = {0.3, M_PI};
    calc_srf_uv_speeds(torus.get(), pole, s);
    EXPECT_NEAR(s[0], 0.0, 1e-15);
    EXPECT_EQ(s[1], 1.5);
    // A negative cylinder radius gives its length; no uv takes the middle of the envlp.
    auto cyl = make_cylinder(f, -2.0, 0, 4);
    calc_srf_uv_speeds(cyl.get(), nullptr, s);
    EXPECT_EQ(s[0], 2.0);
    EXPECT_EQ(s[1], 1.0);
    // An offset cone measures from its pole.
    auto oc = make_offset_cone(f, 0.5, 1.0);
    const double at[2] = {0.0, 3.0};
    calc_srf_uv_speeds(oc.get(), at, s);
    EXPECT_NEAR(s[0], std::tan(0.5) * 2.0, 1e-15);
    EXPECT_NEAR(s[1], 1.0 / std::cos(0.5), 1e-15);
}

TEST(CalcSrfUvSpeeds, BsplineTopOfTheHoledBlock) {
    // z = H + c x^2 y^2 over uv = (x, y): |Su| = sqrt(1 + (2 c x y^2)^2), |Sv| likewise.
    topo_test::holed_block_solid hb(true);
    const double c = hb.c;
    for (double x : {0.1, 0.9, 1.7})
        for (double y : {0.2, 0.5, 0.95}) {
            const double uv[2] = {x, y};
            double s[2];
            EXPECT_EQ(calc_srf_uv_speeds(hb.top, uv, s), 0);
            EXPECT_NEAR(s[0], std::hypot(1.0, 2 * c * x * y * y), 1e-12);
            EXPECT_NEAR(s[1], std::hypot(1.0, 2 * c * x * x * y), 1e-12);
        }
}

TEST(CalcSrfUvSpeeds, NullsAreReported) {
    testing::internal::CaptureStderr();
    double s[2];
    EXPECT_NE(calc_srf_uv_speeds(nullptr, nullptr, s), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("NULL pointer"), std::string::npos);
}

} // namespace
