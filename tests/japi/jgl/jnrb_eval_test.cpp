// NURB evaluation against closed forms: a rational quadratic quarter circle and a bilinear patch.
#include "jnrb/jnrb.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Quarter of the unit circle from (1, 0) to (0, 1): control points (1,0), (1,1), (0,1), middle
// weight 1/sqrt(2), knots 0 0 0 1 1 1.
struct QuarterCircle {
    double knots[6] = {0, 0, 0, 1, 1, 1};
    double points[12] = {1, 0, 0, 1, 1, 1, 0, M_SQRT1_2, 0, 1, 0, 1};
    jnrbCurve curve{3, 6, knots, 3, points, 1};
};

TEST(JnrbCurve, RationalQuarterCircleLiesOnTheCircle) {
    QuarterCircle q;
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        double p[3];
        ASSERT_EQ(jnrbCurvePoint(&q.curve, t, p), 0);
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1], 1.0, 1e-12) << t;
        EXPECT_EQ(p[2], 0.0);
    }
    // By symmetry the middle parameter is the 45-degree point.
    double p[3];
    ASSERT_EQ(jnrbCurvePoint(&q.curve, 0.5, p), 0);
    EXPECT_NEAR(p[0], M_SQRT1_2, 1e-12);
    EXPECT_NEAR(p[1], M_SQRT1_2, 1e-12);
}

TEST(JnrbCurve, NonRationalIgnoresWeights) {
    QuarterCircle q;
    q.curve.rational = 0;
    double p[3];
    ASSERT_EQ(jnrbCurvePoint(&q.curve, 0.5, p), 0);
    // Bernstein quadratic at 1/2: (P0 + 2 P1 + P2) / 4 = ((1 + 2 + 0) / 4, (0 + 2 + 1) / 4).
    EXPECT_NEAR(p[0], 0.75, 1e-15);
    EXPECT_NEAR(p[1], 0.75, 1e-15);
}

TEST(JnrbCurve, MalformedRecordsAreRefused) {
    QuarterCircle q;
    double p[3];
    jnrbCurve bad = q.curve;
    bad.knot_count = 5;
    EXPECT_EQ(jnrbCurvePoint(&bad, 0.5, p), -1);
    bad = q.curve;
    bad.order = 0;
    EXPECT_EQ(jnrbCurvePoint(&bad, 0.5, p), -1);
    bad = q.curve;
    bad.knots = nullptr;
    EXPECT_EQ(jnrbCurvePoint(&bad, 0.5, p), -1);
    double dec[6] = {0, 0, 1, 0.5, 1, 1}; // decreasing knots
    bad = q.curve;
    bad.knots = dec;
    EXPECT_EQ(jnrbCurvePoint(&bad, 0.5, p), -1);
    EXPECT_EQ(jnrbCurvePoint(&q.curve, NAN, p), -1);
    EXPECT_EQ(jnrbCurvePoint(nullptr, 0.5, p), -1);
}

// Bilinear patch over knots 0 0 2 2 (u) and 0 0 1 1 (v): S(u, v) = (u, v, u v / 2) when the
// corners are (0,0,0), (0,1,0), (2,0,0), (2,1,1).
struct Bilinear {
    double ku[4] = {0, 0, 2, 2};
    double kv[4] = {0, 0, 1, 1};
    double net[16] = {0, 0, 0, 1, 0, 1, 0, 1, 2, 0, 0, 1, 2, 1, 1, 1};
    jnrbSurface s{{2, 4, ku}, {2, 4, kv}, 2, 2, net, 0};
};

TEST(JnrbSurface, BilinearPatchPointAndDerivatives) {
    Bilinear b;
    const double cases[][2] = {{0.5, 0.25}, {1.0, 0.5}, {1.5, 0.9}, {0, 0}, {2, 1}};
    for (const auto& c : cases) {
        double u = c[0], v = c[1], buf[9];
        ASSERT_EQ(jnrbSurfaceDerivs(&b.s, u, v, 1, buf), 0);
        EXPECT_NEAR(buf[0], u, 1e-14);
        EXPECT_NEAR(buf[1], v, 1e-14);
        EXPECT_NEAR(buf[2], u * v / 2, 1e-14);
        // Su = (1, 0, v / 2), Sv = (0, 1, u / 2).
        EXPECT_NEAR(buf[3], 1, 1e-14);
        EXPECT_NEAR(buf[4], 0, 1e-14);
        EXPECT_NEAR(buf[5], v / 2, 1e-14);
        EXPECT_NEAR(buf[6], 0, 1e-14);
        EXPECT_NEAR(buf[7], 1, 1e-14);
        EXPECT_NEAR(buf[8], u / 2, 1e-14);
    }
}

TEST(JnrbSurface, RationalCylinderStripDerivativeMatchesDifferences) {
    // The quarter circle swept along z: S(u, v) = (c(u), v); check Su against the curve's
    // tangent (-y, x) direction and Sv = (0, 0, 1).
    double ku[6] = {0, 0, 0, 1, 1, 1};
    double kv[4] = {0, 0, 1, 1};
    double w = M_SQRT1_2;
    double net[24] = {1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, w, 1, 1, 1, w, 0, 1, 0, 1, 0, 1, 1, 1};
    jnrbSurface s{{3, 6, ku}, {2, 4, kv}, 3, 2, net, 1};
    double buf[9];
    ASSERT_EQ(jnrbSurfaceDerivs(&s, 0.3, 0.4, 1, buf), 0);
    EXPECT_NEAR(buf[0] * buf[0] + buf[1] * buf[1], 1.0, 1e-12);
    EXPECT_NEAR(buf[2], 0.4, 1e-14);
    // Su is tangent to the circle: perpendicular to the radius.
    EXPECT_NEAR(buf[3] * buf[0] + buf[4] * buf[1], 0.0, 1e-12);
    EXPECT_GT(-buf[3] * buf[1] + buf[4] * buf[0], 0.0); // counter-clockwise
    EXPECT_NEAR(buf[5], 0.0, 1e-14);
    EXPECT_NEAR(buf[6], 0.0, 1e-14);
    EXPECT_NEAR(buf[7], 0.0, 1e-14);
    EXPECT_NEAR(buf[8], 1.0, 1e-14);
}

TEST(JnrbSurface, OrderAndArgumentsChecked) {
    Bilinear b;
    double buf[9];
    EXPECT_EQ(jnrbSurfaceDerivs(&b.s, 0.5, 0.5, 2, buf), -1);
    EXPECT_EQ(jnrbSurfaceDerivs(&b.s, 0.5, 0.5, -1, buf), -1);
    EXPECT_EQ(jnrbSurfaceDerivs(&b.s, NAN, 0.5, 1, buf), -1);
    EXPECT_EQ(jnrbSurfaceDerivs(nullptr, 0.5, 0.5, 1, buf), -1);
    jnrbSurface bad = b.s;
    bad.columns = 3; // the v knots no longer fit
    EXPECT_EQ(jnrbSurfaceDerivs(&bad, 0.5, 0.5, 1, buf), -1);
    // Order 0 writes only the point.
    double three[3];
    ASSERT_EQ(jnrbSurfaceDerivs(&b.s, 1.0, 1.0, 0, three), 0);
    EXPECT_NEAR(three[2], 0.5, 1e-14);
}

} // namespace
