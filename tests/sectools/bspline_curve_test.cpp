// Span derivatives and one-segment evaluation against polynomials known in closed form.
#include <sectools/bspline_curve.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bspline_poly.h"
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/bspline_basis.h>

namespace {

using bspl_test::SAMPLE_CUBIC;

const std::vector<double> CUBIC_KNOTS = {0, 0, 0, 0, 1, 2, 2.5, 4, 4, 4, 4};

void expect_near3(const double* got, const double* want, double tol, const char* what, double u) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[c], tol) << what << " at u = " << u << ", component " << c;
}

TEST(BsplineCurve, CurveDerivsReproducesACubic) {
    const std::vector<double> cp = SAMPLE_CUBIC.control_points(CUBIC_KNOTS);
    const int n = static_cast<int>(CUBIC_KNOTS.size());
    for (double u : {0.0, 0.3, 1.0, 1.7, 2.0, 2.25, 3.9, 4.0}) {
        for (int side : {1, -1}) {
            const int span = knot_span_in_range(3, CUBIC_KNOTS.data(), u, n, side);
            double out[4][3];
            ASSERT_EQ(CurveDerivs(3, span, 3, CUBIC_KNOTS.data(), cp.data(), u, out), K_OK);
            for (int k = 0; k <= 3; ++k) {
                double want[3];
                SAMPLE_CUBIC.eval(u, k, want);
                expect_near3(out[k], want, 1e-12, "derivative", u);
            }
        }
    }
}

TEST(BsplineCurve, RationalWithEqualWeightsMatchesTheNonRationalCurve) {
    const std::vector<double> cp = SAMPLE_CUBIC.control_points(CUBIC_KNOTS);
    std::vector<double> hom(cp.size());
    for (size_t i = 0; i < cp.size(); ++i)
        hom[i] = 2.0 * cp[i];
    const std::vector<double> w(cp.size() / 3, 2.0);
    for (double u : {0.0, 0.6, 2.2, 4.0}) {
        const int span = knot_span_in_range(3, CUBIC_KNOTS.data(), u, 11, 1);
        double out[4][3], w_out = 0.0;
        ASSERT_EQ(
            RatCurveDerivs(3, span, 3, CUBIC_KNOTS.data(), hom.data(), w.data(), u, out, &w_out),
            K_OK);
        EXPECT_NEAR(w_out, 2.0, 1e-14);
        for (int k = 0; k <= 3; ++k) {
            double want[3];
            SAMPLE_CUBIC.eval(u, k, want);
            expect_near3(out[k], want, 1e-11, "rational derivative", u);
        }
    }
}

TEST(BsplineCurve, QuadraticBezierWithThirdDerivativeAskedAndAVanishingWeight) {
    // The one-segment quadratic with controls (0,0,0), (1,1,0), (2,0,0) is (2u, 2u(1-u), 0).
    const double knots[] = {0, 0, 0, 1, 1, 1};
    const double cp[] = {0, 0, 0, 1, 1, 0, 2, 0, 0};
    double out[4][3];
    ASSERT_EQ(CurveDerivs(3, 2, 2, knots, cp, 0.5, out), K_OK);
    const double want[4][3] = {{1, 0.5, 0}, {2, 0, 0}, {0, -4, 0}, {0, 0, 0}};
    for (int k = 0; k < 4; ++k)
        expect_near3(out[k], want[k], 1e-15, "quadratic", 0.5);

    // Zero weights combine to a zero weight function.
    const double zero_w[] = {0, 0, 0};
    double w_out = -1.0;
    EXPECT_EQ(RatCurveDerivs(2, 2, 2, knots, cp, zero_w, 0.5, out, &w_out), K_WEIGHT_TOO_SMALL);
    EXPECT_EQ(w_out, 0.0);
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(out[k][c], 0.0);
}

TEST(BsplineCurve, AllocatedSegmentFindsItsSpanAndExtrapolates) {
    const std::vector<double> cp = SAMPLE_CUBIC.control_points(CUBIC_KNOTS);
    bezier_seg* seg = alloc_bezier_seg(3, 3);
    ASSERT_NE(seg, nullptr);
    ASSERT_EQ(xar_count(&seg->knots), 8);
    ASSERT_EQ(xar_count(&seg->values), 12);
    // A longer knot vector than one segment: the segment holding u is found.
    xar_resize(&seg->knots, static_cast<int>(CUBIC_KNOTS.size()));
    xar_resize(&seg->values, static_cast<int>(cp.size()));
    for (size_t i = 0; i < CUBIC_KNOTS.size(); ++i)
        seg->knots[i] = CUBIC_KNOTS[i];
    for (size_t i = 0; i < cp.size(); ++i)
        seg->values[i] = cp[i];
    for (double u : {-1.0, 0.0, 0.5, 1.0, 2.4, 3.5, 4.0, 5.0}) {
        double d[4][3];
        ASSERT_EQ(eval_bezier_seg(seg, u, 1, d[0], d[1], d[2], d[3]), K_OK);
        for (int k = 0; k <= 3; ++k) {
            double want[3];
            SAMPLE_CUBIC.eval(u, k, want);
            expect_near3(d[k], want, 1e-11, "segment", u);
        }
        double v[3], d1[3], d2[3];
        eval_bezier_seg_2der(seg, u, 1, v, d1, d2);
        expect_near3(d2, d[2], 0.0, "2der", u);
    }
    EXPECT_EQ(free_bezier_seg(seg), K_OK);
    EXPECT_EQ(free_bezier_seg(nullptr), K_OK);
    EXPECT_EQ(alloc_bezier_seg(5, 3), nullptr);

    bezier_seg* empty = alloc_empty_bezier_seg();
    EXPECT_EQ(empty->dim, 0);
    EXPECT_EQ(xar_count(&empty->knots), 2);
    EXPECT_EQ(empty->values, nullptr);
    free_bezier_seg(empty);
}

TEST(BsplineCurve, InlineSegmentOfDimensionFour) {
    // (u^2, 1 - u, 3, 2u) as a quadratic Bezier on [1, 3]: with s = (u-1)/2 the Bernstein
    // controls of u^2 are 1, 3, 9; of 1-u are 0, -1, -2; of 2u are 2, 4, 6.
    bezier_seg_inline seg{};
    seg.nknots = 6;
    seg.dim = 4;
    seg.degree = 2;
    const double knots[] = {1, 1, 1, 3, 3, 3};
    const double values[] = {1, 0, 3, 2, 3, -1, 3, 4, 9, -2, 3, 6};
    std::copy(knots, knots + 6, seg.knots);
    std::copy(values, values + 12, seg.values);
    for (double u : {1.0, 2.0, 2.5, 3.0}) {
        double v[4], d1[4], d2[4], d3[4] = {7, 7, 7, 7};
        ASSERT_EQ(eval_bezier_seg(&seg, u, 0, v, d1, d2, d3), K_OK);
        const double wv[4] = {u * u, 1 - u, 3, 2 * u};
        const double w1[4] = {2 * u, -1, 0, 2};
        const double w2[4] = {2, 0, 0, 0};
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(v[c], wv[c], 1e-14);
            EXPECT_NEAR(d1[c], w1[c], 1e-14);
            EXPECT_NEAR(d2[c], w2[c], 1e-14);
            EXPECT_EQ(d3[c], 0.0);
        }
    }
}

TEST(BsplineCurve, SegmentAboveTheFixedDegree) {
    // u^3 as a Bezier of degree 17 on [0, 1]: control i is C(i,3) / C(17,3).
    const int p = 17;
    bezier_seg* seg = alloc_bezier_seg(3, p);
    auto binom = [](int n, int k) {
        double r = 1;
        for (int i = 1; i <= k; ++i)
            r = r * (n - k + i) / i;
        return n < k ? 0.0 : r;
    };
    for (int i = 0; i <= p; ++i) {
        seg->knots[i] = 0.0;
        seg->knots[p + 1 + i] = 1.0;
        seg->values[3 * i] = binom(i, 3) / binom(p, 3);
        seg->values[3 * i + 1] = static_cast<double>(i) / p; // u
        seg->values[3 * i + 2] = 1.0;
    }
    for (double u : {0.0, 0.3, 0.8, 1.0}) {
        double v[3], d1[3], d2[3], d3[3];
        eval_bezier_seg(seg, u, 1, v, d1, d2, d3);
        EXPECT_NEAR(v[0], u * u * u, 1e-13);
        EXPECT_NEAR(d1[0], 3 * u * u, 1e-11);
        EXPECT_NEAR(d2[0], 6 * u, 1e-9);
        EXPECT_NEAR(d3[0], 6.0, 1e-7);
        EXPECT_NEAR(v[1], u, 1e-14);
        EXPECT_NEAR(d1[1], 1.0, 1e-12);
        EXPECT_NEAR(v[2], 1.0, 1e-14);
    }
    free_bezier_seg(seg);
}

} // namespace
