// The conic map of a rational quadratic B-spline surface direction, against the quarter circle,
// whose map is known by hand: with weights 1, cos 45, 1 the arc's own parameter q gives the angle
// tan((theta - pi/4) / 2) = (2q - 1) tan(pi/8); the map makes the outer parameter p the
// projection of the point onto the chord, p = (1 - cos theta + sin theta) / 2.
#include <gtest/gtest.h>

#include <cmath>

#include <geometry_test/bspline.h>
#include <spline/bsrf_conic_map.h>

using namespace geometry_test;

namespace {

class sec_ent_types : public testing::Environment {
    void SetUp() override { ensure_sec_ent_types(); }
};
[[maybe_unused]] testing::Environment* const env =
    testing::AddGlobalTestEnvironment(new sec_ent_types);

// The quarter cylinder with its arc direction on the knot range [a, a + r].
bspline_data shifted_cylinder(double a, double r) {
    bspline_data d = quarter_cylinder(2.0);
    d.u_knots = {a, a, a, a + r, a + r, a + r};
    return d;
}

TEST(BsrfConicMap, QuarterCircleMapsTheChordProjectionToTheArcParameter) {
    const double ranges[2][2] = {{0.0, 1.0}, {-1.0, 4.0}};
    for (const double* range : ranges) {
        const double a = range[0], r = range[1];
        bspline_srf s(shifted_cylinder(a, r));
        for (double x : {0.0, 0.1, 0.5, 0.73, 1.0}) {
            SCOPED_TRACE(testing::Message() << "range " << a << " " << r << " x " << x);
            const double p = a + x * r;
            double q, d1, d2, d3;
            ASSERT_EQ(bsrf_conic_param_map(s.prim(), 0, p, &q, &d1, &d2, &d3, 1), 1);
            // The angle of the point the outer parameter names, and the arc parameter of it.
            const double theta = M_PI / 4.0 + std::asin((2.0 * x - 1.0) / std::sqrt(2.0));
            const double t =
                (std::tan((theta - M_PI / 4.0) / 2.0) / std::tan(M_PI / 8.0) + 1.0) / 2.0;
            EXPECT_NEAR(q, a + t * r, 1e-12 * r);
            // dp/dq = (dp/dtheta)(dtheta/dq) on the knot scale.
            const quarter_angle qa(t);
            const double dp_dtheta = r * (std::sin(theta) + std::cos(theta)) / 2.0;
            const double dtheta_dq = qa.d1 / r;
            EXPECT_NEAR(d1, dp_dtheta * dtheta_dq, 1e-10);
            const double d2_want =
                (r * (std::cos(theta) - std::sin(theta)) / 2.0) * dtheta_dq * dtheta_dq +
                dp_dtheta * qa.d2 / (r * r);
            EXPECT_NEAR(d2, d2_want, 1e-9);
        }
        // The symmetric arc keeps its middle.
        double q, d1, d2;
        bsrf_conic_param_map(s.prim(), 0, a + 0.5 * r, &q, &d1, &d2, nullptr, 1);
        EXPECT_NEAR(q, a + 0.5 * r, 1e-13 * r);
    }
}

TEST(BsrfConicMap, ThirdDerivativeIsTheSlopeOfTheSecond) {
    bspline_srf s(shifted_cylinder(0.0, 2.0));
    const double h = 1e-5;
    for (double p : {0.3, 1.1, 1.6}) {
        double q, d1, d2, d3, qp, qm, d1p, d1m, d2p, d2m;
        bsrf_conic_param_map(s.prim(), 0, p, &q, &d1, &d2, &d3, 1);
        // Derivatives are with respect to q: difference at the outer parameters of q +- h,
        // reached through p(q +- h) ~ p +- d1 h.
        bsrf_conic_param_map(s.prim(), 0, p + d1 * h, &qp, &d1p, &d2p, nullptr, 1);
        bsrf_conic_param_map(s.prim(), 0, p - d1 * h, &qm, &d1m, &d2m, nullptr, 1);
        EXPECT_NEAR((d2p - d2m) / (qp - qm), d3, 1e-5);
        EXPECT_NEAR((d1p - d1m) / (qp - qm), d2, 1e-5);
    }
}

TEST(BsrfConicMap, OtherDirectionsAreTheIdentityAndWriteOnlyTheParameter) {
    bspline_srf cyl(quarter_cylinder(1.0));
    bspline_srf poly(u2v2_surface()); // degree 2 with six knots, but no weights needed
    double q = -1, d1 = -7, d2 = -7, d3 = -7;
    EXPECT_EQ(bsrf_conic_param_map(cyl.prim(), 1, 0.4, &q, &d1, &d2, &d3, 1), 0); // linear v
    EXPECT_EQ(q, 0.4);
    EXPECT_EQ(d1, -7.0);
    EXPECT_EQ(bsrf_conic_param_map(nullptr, 0, 0.6, &q, &d1, &d2, &d3, 1), 0);
    EXPECT_EQ(q, 0.6);
    EXPECT_EQ(bsrf_conic_param_map(cyl.prim(), 3, 0.6, &q, &d1, &d2, &d3, 1), 0);
    // Without weights the row is a plain quadratic: its polygon (0,0),(1,0),(2,0) in x is even,
    // so the map is the identity with rate 1 there.
    ASSERT_EQ(bsrf_conic_param_map(poly.prim(), 0, 0.7, &q, &d1, &d2, &d3, 0), 1);
    EXPECT_NEAR(q, 0.7, 1e-12);
    EXPECT_NEAR(d1, 1.0, 1e-12);
}

} // namespace
