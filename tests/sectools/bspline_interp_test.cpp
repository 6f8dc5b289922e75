// Cubic B-spline interpolation: knot set-up, collocation rows, end conditions, the clamped system
// reproducing a cubic, and the periodic cubic through closed point sets.
#include <sectools/bspline_interp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bspline_poly.h"
#include <kernel/status.h>
#include <qb/linalg.h>
#include <qb/xar.h>
#include <sectools/bspline_eval.h>
#include <sectools/ent_alloc.h>
#include <sectools_test/bspline_entities.h>

namespace {

using bspl_test::b_spline_ent;

TEST(InterpParamsNormalise, KnotsFromParameters) {
    const double t[3] = {2, 3, 6};
    double k[9];
    ASSERT_EQ(interp_params_normalise(3, t, k, 1, 1), K_OK);
    EXPECT_EQ(std::vector<double>(k, k + 9), (std::vector<double>{0, 0, 0, 0, 0.25, 1, 1, 1, 1}));
    ASSERT_EQ(interp_params_normalise(3, t, k, -1, 1), K_OK);
    EXPECT_EQ(k[4], 0.75);
    ASSERT_EQ(interp_params_normalise(3, t, k, 1, 0), K_OK);
    EXPECT_EQ(std::vector<double>(k, k + 9), (std::vector<double>{2, 2, 2, 2, 3, 6, 6, 6, 6}));
    EXPECT_EQ(interp_params_normalise(1, t, k, 1, 1), K_FAILED);
}

TEST(InterpTridiagCoefs, UniformRowsAndIdentityRows) {
    // Seven values on uniform interior knots.
    const int a = 7;
    const double k[a + 4] = {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
    double sub[a], diag[a], super[a];
    for (int i = 0; i < a; ++i)
        sub[i] = diag[i] = super[i] = -7.0;
    interp_tridiag_coefs_typed(a, 1, k, sub, diag, super);
    // Row 3 (knot 2, between two uniform spans on each side): 1/6, 2/3, 1/6.
    EXPECT_NEAR(sub[3], 1.0 / 6, 1e-15);
    EXPECT_NEAR(diag[3], 2.0 / 3, 1e-15);
    EXPECT_NEAR(super[3], 1.0 / 6, 1e-15);
    for (int i = 2; i <= a - 3; ++i)
        EXPECT_NEAR(sub[i] + diag[i] + super[i], 1.0, 1e-15) << i;
    for (int i : {0, 1, a - 1}) {
        EXPECT_EQ(sub[i], 0.0);
        EXPECT_EQ(diag[i], 1.0);
        EXPECT_EQ(super[i], 0.0);
    }
    EXPECT_EQ(diag[a - 2], -7.0); // end derivative not given: the caller's row stays
}

TEST(InterpEndCtrlPoints, EndTypeZeroLeavesZeroRows) {
    const int a = 5; // three points
    const double k[a + 4] = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    const double P[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    double out[15];
    for (double& x : out)
        x = -1;
    interp_end_ctrl_points(a, 1, 3, P, 1, 0, nullptr, k, out);
    const double want[15] = {1, 2, 3, 0, 0, 0, 4, 5, 6, 0, 0, 0, 7, 8, 9};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(out[i], want[i]) << i;
}

// The clamped system through the cubic's points at five parameters with its end derivatives
// solves to the cubic's own control points (its blossoms): interpolation reproduces a cubic.
TEST(ClampedInterpolation, ReproducesACubic) {
    const double t[5] = {0.0, 0.2, 0.5, 0.6, 1.0};
    const int k = 5, a = k + 2;
    double knots[k + 6];
    ASSERT_EQ(interp_params_normalise(k, t, knots, 1, 0), K_OK);
    double sub[a], diag[a], super[a];
    interp_tridiag_coefs_typed(a, 3, knots, sub, diag, super);
    std::vector<double> P(3 * k), T(6);
    for (int i = 0; i < k; ++i)
        bspl_test::SAMPLE_CUBIC.eval(t[i], 0, &P[3 * i]);
    bspl_test::SAMPLE_CUBIC.eval(0.0, 1, &T[0]);
    bspl_test::SAMPLE_CUBIC.eval(1.0, 1, &T[3]);
    std::vector<double> x(3 * a);
    interp_end_ctrl_points(a, 1, 3, P.data(), 1, 3, T.data(), knots, x.data());
    ASSERT_EQ(solve_3_diago_lin(a, 1, 3, sub, diag, super, 1, 1, x.data()), 0);
    const std::vector<double> want =
        bspl_test::SAMPLE_CUBIC.control_points(std::vector<double>(knots, knots + k + 6));
    for (int i = 0; i < 3 * a; ++i)
        EXPECT_NEAR(x[i], want[i], 1e-13) << i;
    // And the B-spline built from them passes through every point exactly.
    b_spline_ent e(3, std::vector<double>(knots, knots + k + 6), x);
    for (int i = 0; i < k; ++i) {
        double Q[3];
        ASSERT_EQ(eval_b_spline_side(e.ent(), t[i], 0, Q, nullptr, nullptr, nullptr), K_OK);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(Q[c], P[3 * i + c], 1e-14);
    }
}

// The interleaved layout (lines along the second index) gives the same rows as the plain one.
TEST(InterpEndCtrlPoints, InterleavedLinesMatchConsecutiveLines) {
    const int a = 6, lines = 2; // four points per line
    const double k[a + 4] = {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1};
    std::vector<double> P(2 * 4 * lines), D(2 * 2 * lines);
    for (size_t i = 0; i < P.size(); ++i)
        P[i] = 0.5 * i + 1;
    for (size_t i = 0; i < D.size(); ++i)
        D[i] = 3.0 - i;
    std::vector<double> plain(2 * a * lines);
    interp_end_ctrl_points(a, lines, 2, P.data(), 1, 3, D.data(), k, plain.data());
    // The same data interleaved: value i of line L at L + a i ... with a lines of count values.
    // Here that layout has `a` lines; use the transposed call with count = 6 values per line.
    std::vector<double> Pi(2 * 4 * a, 0.0), Di(2 * 2 * a, 0.0), inter(2 * a * a, 0.0);
    for (int L = 0; L < lines; ++L) {
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 2; ++c)
                Pi[(L + a * i) * 2 + c] = P[(L * 4 + i) * 2 + c];
        for (int c = 0; c < 2; ++c) {
            Di[L * 2 + c] = D[(2 * L) * 2 + c];
            Di[(a + L) * 2 + c] = D[(2 * L + 1) * 2 + c];
        }
    }
    interp_end_ctrl_points(a, a, 2, Pi.data(), 0, 3, Di.data(), k, inter.data());
    for (int L = 0; L < lines; ++L)
        for (int i = 0; i < a; ++i)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(inter[(L + a * i) * 2 + c], plain[(L * a + i) * 2 + c]) << L << " " << i;
}

TEST(CubicInterpBSpline, FourPointsOnTheUnitCircle) {
    const double U[4] = {0, 0.25, 0.5, 0.75};
    const double D[12] = {1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0};
    double c[12];
    cubic_interp_b_spline(4, 1, 3, U, 1, 1.0, D, c);
    // Rows 1/6, 2/3, 1/6: c(j-2) = 1.5 D(j) - 0.25 (D(j-1) + D(j+1)), i.e. 1.5 D(j) here.
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c[3 * ((j + 2) % 4) + k], 1.5 * D[3 * j + k], 1e-14) << j;
    // As a periodic B-spline entity it passes through D(j) at U(j).
    b_spline_ent e(3, {0, 0.25, 0.5, 0.75, 1.0}, std::vector<double>(c, c + 12), {},
                   SEC_TAN_PERIODIC);
    for (int j = 0; j < 4; ++j) {
        double P[3];
        ASSERT_EQ(eval_b_spline_side(e.ent(), U[j], 0, P, nullptr, nullptr, nullptr), K_OK);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(P[k], D[3 * j + k], 1e-14) << j;
    }
}

TEST(CubicInterpBSpline, NonUniformGridLinesEitherWay) {
    // Two lines of five points on non-uniform periodic knots, once along the first index and once
    // along the second: each line's curve passes through its points exactly.
    const int n = 5;
    const double U[n] = {0, 0.1, 0.35, 0.5, 0.8};
    std::vector<double> D(2 * n * 2);
    for (size_t i = 0; i < D.size(); ++i)
        D[i] = std::sin(1.7 * i) + 0.1 * i;
    for (int along : {1, 0}) {
        const int count = along ? n : 2, nlines = along ? 2 : n;
        std::vector<double> c(D.size(), 0.0);
        cubic_interp_b_spline(count, nlines, 2, U, along, 1.0, D.data(), c.data());
        for (int L = 0; L < 2; ++L) {
            std::vector<double> cp;
            for (int i = 0; i < n; ++i) {
                const int g = along ? L * count + i : i * count + L;
                cp.insert(cp.end(), {c[2 * g], c[2 * g + 1], 0.0});
            }
            b_spline_ent e(3, {0, 0.1, 0.35, 0.5, 0.8, 1.0}, cp, {}, SEC_TAN_PERIODIC);
            for (int j = 0; j < n; ++j) {
                const int g = along ? L * count + j : j * count + L;
                double P[3];
                ASSERT_EQ(eval_b_spline_side(e.ent(), U[j], 0, P, nullptr, nullptr, nullptr), K_OK);
                EXPECT_NEAR(P[0], D[2 * g], 1e-13) << along << " " << L << " " << j;
                EXPECT_NEAR(P[1], D[2 * g + 1], 1e-13) << along << " " << L << " " << j;
            }
        }
    }
}

TEST(CubicInterpBSpline, FewerThanThreePointsLeaveTheOutputAlone) {
    const double U[2] = {0, 0.5}, D[6] = {1, 2, 3, 4, 5, 6};
    double c[6] = {9, 9, 9, 9, 9, 9};
    cubic_interp_b_spline(2, 1, 3, U, 1, 1.0, D, c);
    for (double x : c)
        EXPECT_EQ(x, 9.0);
}

TEST(PeriodicSplineToCubicBSpline, ClosedSplineOfFiveParameters) {
    sec_entity* s = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_SPLINE, &s), K_OK);
    auto* sp = reinterpret_cast<sec_spline*>(s);
    sp->tan_cond = SEC_TAN_PERIODIC;
    const double par[5] = {1, 2, 4, 5, 7};
    const double pts[15] = {1, 0, 0, 0, 2, 0, -1, 0, 1, 0, -1, 0, 1, 0, 0};
    if (!sp->params)
        sp->params = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
    xar_append(&sp->params, 5, par);
    if (!sp->i_pnts)
        sp->i_pnts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 8));
    xar_append(&sp->i_pnts, 5, pts);
    b_spline_ent e(2, {}, {});
    ASSERT_EQ(periodic_spline_to_cubic_b_spline(s, e.ent()), K_OK);
    EXPECT_EQ(e.b->degree, 3);
    EXPECT_EQ(e.b->tan_cond, SEC_TAN_PERIODIC);
    ASSERT_EQ(xar_count(&e.b->params), 5);
    ASSERT_EQ(xar_count(&e.b->c_pnts), 4);
    const double want_k[5] = {0, 1.0 / 6, 0.5, 4.0 / 6, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(e.b->params[i], want_k[i], 1e-15);
    for (int j = 0; j < 4; ++j) {
        double P[3];
        ASSERT_EQ(eval_b_spline_side(e.ent(), want_k[j], 0, P, nullptr, nullptr, nullptr), K_OK);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(P[c], pts[3 * j + c], 1e-14) << j;
    }
    // Not periodic, or no output: refused.
    sp->tan_cond = 0;
    EXPECT_EQ(periodic_spline_to_cubic_b_spline(s, e.ent()), K_FAILED);
    sp->tan_cond = SEC_TAN_PERIODIC;
    EXPECT_EQ(periodic_spline_to_cubic_b_spline(s, nullptr), K_FAILED);
    release_sec_entity(s);
}

} // namespace
