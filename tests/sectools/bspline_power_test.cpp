// Power-basis and Bezier forms of one polynomial segment, against hand-computed coefficients.
#include <sectools/bspline_power.h>

#include <gtest/gtest.h>

#include <vector>

#include "bspline_poly.h"
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/bspline_eval.h>
#include <sectools_test/bspline_entities.h>

namespace {

using bspl_test::b_spline_ent;

TEST(BezierToPower, QuadraticArch) {
    b_spline_ent e(2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 0, 2, 0, 0});
    sec_vec3* a = nullptr;
    bezier_to_power(e.ent(), &a);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(xar_count(&a), 3);
    const double want[3][3] = {{0, 0, 0}, {2, 2, 0}, {0, -2, 0}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(a[i][c], want[i][c]) << i << "," << c;
    xar_free(&a);
}

TEST(BezierToPower, CubicGivesItsTaylorCoefficients) {
    // On 0,0,0,0,1,1,1,1 the blossom control points reproduce the cubic; its power form is its
    // own coefficient list.
    const std::vector<double> K = {0, 0, 0, 0, 1, 1, 1, 1};
    b_spline_ent e(3, K, bspl_test::SAMPLE_CUBIC.control_points(K));
    sec_vec3* a = nullptr;
    bezier_to_power(e.ent(), &a);
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a[i][c], bspl_test::SAMPLE_CUBIC.a[c][i], 1e-14);
    xar_free(&a);
}

TEST(BezierToPower, RationalGivesNull) {
    b_spline_ent e(2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 0, 2, 0, 0}, {1, 0.5, 1});
    sec_vec3* a = reinterpret_cast<sec_vec3*>(&e);
    bezier_to_power(e.ent(), &a);
    EXPECT_EQ(a, nullptr);
}

TEST(PowerToBezierMatrix, OrderThree) {
    double M[9];
    power_to_bezier_matrix(3, M, 0);
    const double want[9] = {1, 1, 1, 0, 0.5, 1, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(M[i], want[i]) << i;
    power_to_bezier_matrix(3, M, 1);
    const double trans[9] = {1, 0, 0, 1, 0.5, 0, 1, 1, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(M[i], trans[i]) << i;
}

TEST(BSplineFromPolynomial, ScaledQuadraticOnAnInterval) {
    // x = 1 + 2s, y = s^2, z = 0 on s in [0, 2]; stride 3.
    double coefs[9] = {1, 2, 0, 0, 0, 1, 0, 0, 0};
    b_spline_ent e(3, {}, {});
    b_spline_from_polynomial(coefs, 3, 3, e.ent(), 3, 5.0, 7.0, 2.0);
    EXPECT_EQ(e.b->degree, 2);
    const std::vector<double> K(e.b->params, e.b->params + xar_count(&e.b->params));
    EXPECT_EQ(K, (std::vector<double>{5, 5, 5, 7, 7, 7}));
    ASSERT_EQ(xar_count(&e.b->c_pnts), 3);
    const double want[3][3] = {{1, 0, 0}, {3, 0, 0}, {5, 4, 0}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(e.b->c_pnts[i][c], want[i][c], 1e-14);
}

TEST(BSplineFromPolynomial, LowCoefficientCountRaisedToTheOrder) {
    // A line x = 1 + 3s, y = -s, z = 2 given by two coefficients, made a cubic.
    double coefs[12] = {1, 3, 7, 7, -0.0, -1, 7, 7, 2, 0, 7, 7};
    b_spline_ent e(3, {}, {});
    b_spline_from_polynomial(coefs, 4, 2, e.ent(), 4, 0.0, 1.0, 1.0);
    EXPECT_EQ(e.b->degree, 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(coefs[4 * c + 2], 0.0);
        EXPECT_EQ(coefs[4 * c + 3], 0.0);
    }
    ASSERT_EQ(xar_count(&e.b->c_pnts), 4);
    for (int i = 0; i < 4; ++i) {
        const double s = i / 3.0;
        EXPECT_NEAR(e.b->c_pnts[i][0], 1 + 3 * s, 1e-14);
        EXPECT_NEAR(e.b->c_pnts[i][1], -s, 1e-14);
        EXPECT_NEAR(e.b->c_pnts[i][2], 2.0, 1e-14);
    }
}

TEST(BSplineFromPolynomial, OrderBelowCoefficientCountIsRaised) {
    // y = s^3 given with order 2: the order becomes 4 and the curve is the cubic.
    double coefs[12] = {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    b_spline_ent e(3, {}, {});
    b_spline_from_polynomial(coefs, 4, 4, e.ent(), 2, 0.0, 1.0, 1.0);
    EXPECT_EQ(e.b->degree, 3);
    double P[3];
    ASSERT_EQ(eval_b_spline_side(e.ent(), 0.5, 0, P, nullptr, nullptr, nullptr), K_OK);
    EXPECT_NEAR(P[0], 0.5, 1e-15);
    EXPECT_NEAR(P[1], 0.125, 1e-15);
}

} // namespace
