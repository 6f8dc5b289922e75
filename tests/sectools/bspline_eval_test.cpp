// B-spline entity evaluation against closed forms: polynomials, circles, uniform periodic
// cubics; one-sided limits at knots, wrap-around, extrapolation and bad input.
#include <sectools/bspline_eval.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <sectools_test/bspline_entities.h>
#include "bspline_poly.h"
#include <kernel/status.h>
#include <qb/har.h>
#include <qb_test/alloc_counter.h>
#include <sectools/bspline_arc.h>

namespace {

using bspl_test::b_spline_ent;
using bspl_test::cubic_curve;
using bspl_test::SAMPLE_CUBIC;

const std::vector<double> KNOTS = {2, 2, 2, 2, 3, 4, 4.5, 6, 6, 6, 6};

void expect_near3(const double* got, const double* want, double tol, const char* what, double u) {
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[c], tol) << what << " at " << u << ", component " << c;
}

// Both evaluation paths: the general window path (max_deg_fast_eval -1) and the direct one.
class BothPaths : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Eval, BothPaths, ::testing::Values(-1, 15));

TEST_P(BothPaths, ReproducesACubicByKnotValueAndNormalised) {
    b_spline_ent e(3, KNOTS, SAMPLE_CUBIC.control_points(KNOTS));
    e.b->max_deg_fast_eval = GetParam();
    const double first = 2.0, R = 4.0;
    // Inside, on knots and outside the range (the end segments extend the same polynomial).
    for (double K : {2.0, 2.5, 3.0, 4.0, 4.2, 5.9, 6.0, 1.0, 7.5}) {
        for (int side : {1, -1}) {
            double d[4][3], w = 0;
            ASSERT_EQ(eval_b_spline_limit(e.ent(), K, 0, side, d[0], d[1], d[2], d[3], &w), K_OK);
            EXPECT_EQ(w, 1.0);
            double n[4][3];
            const double u = (K - first) / R;
            ASSERT_EQ(eval_b_spline_limit(e.ent(), u, 1, side, n[0], n[1], n[2], n[3], nullptr),
                      K_OK);
            double scale = 1.0;
            for (int k = 0; k <= 3; ++k) {
                double want[3];
                SAMPLE_CUBIC.eval(K, k, want);
                expect_near3(d[k], want, 1e-10, "knot value", K);
                for (double& x : want)
                    x *= scale;
                expect_near3(n[k], want, 1e-9, "normalised", K);
                scale *= R;
            }
        }
    }
}

TEST_P(BothPaths, OneSidedAtADoubleKnot) {
    // Left of 1 the curve is f, right of it g = f + (u-1)^2 (u + 1/2): a double knot keeps the
    // point and the tangent and lets the second derivative jump by 3.
    cubic_curve g = SAMPLE_CUBIC;
    const double h[4] = {0.5, 0.0, -1.5, 1.0};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i)
            g.a[c][i] += h[i];
    const std::vector<double> knots = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2};
    std::vector<double> cp = SAMPLE_CUBIC.control_points(knots);
    const std::vector<double> cg = g.control_points(knots);
    for (int i = 9; i < 18; ++i) // control points 3..5 from g
        cp[i] = cg[i];
    b_spline_ent e(3, knots, cp);
    e.b->max_deg_fast_eval = GetParam();
    double right[3][3], left[3][3], f_want[3][3], g_want[3][3];
    ASSERT_EQ(eval_b_spline_sided(e.ent(), 1.0, 0, 1, right[0], right[1], right[2], nullptr), K_OK);
    ASSERT_EQ(eval_b_spline_sided(e.ent(), 1.0, 0, -1, left[0], left[1], left[2], nullptr), K_OK);
    for (int k = 0; k < 3; ++k) {
        SAMPLE_CUBIC.eval(1.0, k, f_want[k]);
        g.eval(1.0, k, g_want[k]);
        expect_near3(left[k], f_want[k], 1e-12, "left", 1.0);
        expect_near3(right[k], g_want[k], 1e-12, "right", 1.0);
    }
    EXPECT_NEAR(right[2][0] - left[2][0], 3.0, 1e-12);
    // eval_b_spline_side takes the right span.
    double side_d2[3];
    eval_b_spline_side(e.ent(), 0.5, 1, nullptr, nullptr, side_d2, nullptr);
    double want[3];
    g.eval(1.0, 2, want);
    for (double& x : want)
        x *= 4.0; // R^2 with R = 2
    expect_near3(side_d2, want, 1e-11, "side", 0.5);
}

// The uniform cubic B-spline segment with controls P0..P3 at t in [0, 1].
void uniform_cubic(const double* P[4], double t, double out[3]) {
    const double b[4] = {(1 - t) * (1 - t) * (1 - t) / 6, (3 * t * t * t - 6 * t * t + 4) / 6,
                         (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6, t * t * t / 6};
    for (int c = 0; c < 3; ++c)
        out[c] = b[0] * P[0][c] + b[1] * P[1][c] + b[2] * P[2][c] + b[3] * P[3][c];
}

TEST_P(BothPaths, PeriodicCubicWrapsAndCloses) {
    // Five control points, six knots 0..5: on [j, j+1) the controls are j-3 .. j, cyclically.
    const int n = 5;
    const std::vector<double> cp = {1, 0, 0, 0.3, 1, 0, -0.8, 0.6, 1, -0.8, -0.6, 0, 0.3, -1, 2};
    std::vector<double> hom(cp.size()), w(n, 2.0);
    for (size_t i = 0; i < cp.size(); ++i)
        hom[i] = 2.0 * cp[i];
    b_spline_ent e(3, {0, 1, 2, 3, 4, 5}, cp, {}, SEC_TAN_PERIODIC);
    b_spline_ent r(3, {0, 1, 2, 3, 4, 5}, hom, w, SEC_TAN_PERIODIC);
    e.b->max_deg_fast_eval = r.b->max_deg_fast_eval = GetParam();
    for (double K : {0.0, 0.4, 1.0, 2.75, 4.5, 4.999}) {
        const int j = static_cast<int>(std::floor(K));
        const double* P[4];
        for (int i = 0; i < 4; ++i)
            P[i] = &cp[3 * (((j - 3 + i) % n + n) % n)];
        double want[3];
        uniform_cubic(P, K - j, want);
        for (double shift : {0.0, 5.0, -5.0, 15.0}) {
            double got[3], wgot[3], weight = 0;
            ASSERT_EQ(eval_b_spline_limit(e.ent(), K + shift, 0, 1, got, nullptr, nullptr, nullptr,
                                          nullptr),
                      K_OK);
            expect_near3(got, want, 1e-12, "periodic", K + shift);
            ASSERT_EQ(eval_b_spline_limit(r.ent(), (K + shift) / 5.0, 1, 1, wgot, nullptr, nullptr,
                                          nullptr, &weight),
                      K_OK);
            expect_near3(wgot, want, 1e-12, "rational periodic", K + shift);
            EXPECT_NEAR(weight, 2.0, 1e-14);
        }
    }
    // The curve closes to second order: the ends agree in point and two derivatives.
    double a[3][3], b[3][3];
    eval_b_spline_limit(e.ent(), 0.0, 1, 1, a[0], a[1], a[2], nullptr, nullptr);
    eval_b_spline_limit(e.ent(), 1.0, 1, -1, b[0], b[1], b[2], nullptr, nullptr);
    for (int k = 0; k < 3; ++k)
        expect_near3(a[k], b[k], 1e-10, "closure", k);
    // 1.25 and 0.25 are the same point.
    double p125[3], p025[3];
    eval_b_spline_limit(e.ent(), 1.25, 1, 1, p125, nullptr, nullptr, nullptr, nullptr);
    eval_b_spline_limit(e.ent(), 0.25, 1, 1, p025, nullptr, nullptr, nullptr, nullptr);
    expect_near3(p125, p025, 1e-13, "wrap", 1.25);
}

// Curvature of a space curve from its first two derivatives.
double curvature(const double* d1, const double* d2) {
    const double c[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                         d1[0] * d2[1] - d1[1] * d2[0]};
    const double s = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / (s * s * s);
}

struct arc_case {
    double start, end;
    double knot_scale; // the knots are stretched onto [1, 1 + knot_scale]
};

class RationalArc : public ::testing::TestWithParam<std::tuple<arc_case, int>> {};
INSTANTIATE_TEST_SUITE_P(
    Eval, RationalArc,
    ::testing::Combine(::testing::Values(arc_case{0.0, std::numbers::pi / 2, 1.0},
                                         arc_case{0.3, 1.5, 3.0}, arc_case{0.0, 2.5, 1.0},
                                         arc_case{1.0, 1.0 + 2 * std::numbers::pi, 2.0}),
                       ::testing::Values(-1, 15)));

TEST_P(RationalArc, ReproducesTheCircleAndItsCurvature) {
    const auto [c, fast] = GetParam();
    const double O[3] = {1, -2, 0.5};
    // An orthonormal pair tilted out of the coordinate planes.
    const double s = std::sqrt(0.5);
    const double X[3] = {s, s, 0}, Y[3] = {-0.5, 0.5, s};
    const double r = 2.5;
    double* knots = nullptr;
    sec_vec3* cp = nullptr;
    double* w = nullptr;
    int n = 0;
    ASSERT_EQ(MakeNurbsArc(O, X, Y, r, c.start, c.end, &n, &knots, &cp, &w), K_OK);
    std::vector<double> kv(knots, knots + xar_count(&knots));
    for (double& k : kv)
        k = 1.0 + c.knot_scale * k;
    b_spline_ent e(2, kv, std::vector<double>(&cp[0][0], &cp[0][0] + 3 * (n + 1)),
                   std::vector<double>(w, w + n + 1));
    xar_free(&knots);
    xar_free(&cp);
    xar_free(&w);
    e.b->max_deg_fast_eval = fast;

    auto eval = [&](double u, double d[4][3]) {
        return eval_b_spline_limit(e.ent(), u, 1, 1, d[0], d[1], d[2], d[3], nullptr);
    };
    for (int i = 0; i <= 16; ++i) {
        const double u = i / 16.0;
        double d[4][3];
        ASSERT_EQ(eval(u, d), K_OK);
        double rad[3];
        for (int k = 0; k < 3; ++k)
            rad[k] = d[0][k] - O[k];
        const double len = std::sqrt(rad[0] * rad[0] + rad[1] * rad[1] + rad[2] * rad[2]);
        EXPECT_NEAR(len, r, 1e-14 * r * 8) << u;
        // The unit tangent is perpendicular to the radius and lies in the arc's plane.
        const double sp = std::sqrt(d[1][0] * d[1][0] + d[1][1] * d[1][1] + d[1][2] * d[1][2]);
        double along_radius = 0, normal = 0;
        const double Z[3] = {X[1] * Y[2] - X[2] * Y[1], X[2] * Y[0] - X[0] * Y[2],
                             X[0] * Y[1] - X[1] * Y[0]};
        for (int k = 0; k < 3; ++k) {
            along_radius += d[1][k] / sp * rad[k] / len;
            normal += d[1][k] / sp * Z[k];
        }
        EXPECT_NEAR(along_radius, 0.0, 1e-13) << u;
        EXPECT_NEAR(normal, 0.0, 1e-13) << u;
        EXPECT_NEAR(curvature(d[1], d[2]), 1.0 / r, 1e-12) << u;
    }
    // Derivatives against central differences of the evaluation itself, between the knots
    // (the segments of a circle meet with equal tangents but not equal speeds).
    for (int i = 0; i < 16; ++i) {
        const double u = (i + 0.37) / 16.0, h = 1e-5;
        double d[4][3], a[4][3], b[4][3];
        ASSERT_EQ(eval(u, d), K_OK);
        eval(u + h, a);
        eval(u - h, b);
        const double sp = std::sqrt(d[1][0] * d[1][0] + d[1][1] * d[1][1] + d[1][2] * d[1][2]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR((a[0][k] - b[0][k]) / (2 * h), d[1][k], 1e-7 * (1 + sp)) << u;
            EXPECT_NEAR((a[1][k] - b[1][k]) / (2 * h), d[2][k], 1e-6 * (1 + sp * sp)) << u;
            EXPECT_NEAR((a[2][k] - b[2][k]) / (2 * h), d[3][k], 1e-5 * (1 + sp * sp * sp)) << u;
        }
    }
}

TEST(BsplineEval, ConicBySegmentParameterSkipsTheMap) {
    // A quarter circle of radius 1 about the origin in the xy plane (weights 1, s, 1 with
    // s = sqrt(1/2)); by knot value the point at K is the rational quadratic at K.
    const double s = std::sqrt(0.5);
    b_spline_ent e(2, {0, 0, 0, 1, 1, 1}, {1, 0, 0, s, s, 0, 0, 1, 0}, {1, s, 1});
    double p[3];
    ASSERT_EQ(eval_b_spline_limit(e.ent(), 0.5, 0, 1, p, nullptr, nullptr, nullptr, nullptr), K_OK);
    // At the segment's middle: (1/4 + s/2, s/2 + 1/4) / (1/2 + s/2) = (s, s).
    EXPECT_NEAR(p[0], s, 1e-15);
    EXPECT_NEAR(p[1], s, 1e-15);
    // Normalised, the map moves parameters; the middle stays the middle by symmetry.
    ASSERT_EQ(eval_b_spline_limit(e.ent(), 0.5, 1, 1, p, nullptr, nullptr, nullptr, nullptr), K_OK);
    EXPECT_NEAR(p[0], s, 1e-15);
    ASSERT_EQ(eval_b_spline_limit(e.ent(), 0.2, 1, 1, p, nullptr, nullptr, nullptr, nullptr), K_OK);
    double q[3];
    ASSERT_EQ(eval_b_spline_limit(e.ent(), 0.2, 0, 1, q, nullptr, nullptr, nullptr, nullptr), K_OK);
    EXPECT_GT(std::fabs(p[0] - q[0]), 1e-6);
}

TEST(BsplineEval, BadInputIsRefusedWithZeroOutputs) {
    // A cubic needs 8 knots; 7 is one short.
    b_spline_ent e(3, {0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0});
    double p[3] = {9, 9, 9}, d1[3] = {9, 9, 9}, w = 9;
    EXPECT_EQ(eval_b_spline_limit(e.ent(), 0.5, 1, 1, p, d1, nullptr, nullptr, &w), K_DEGENERATE);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(p[c], 0.0);
        EXPECT_EQ(d1[c], 0.0);
    }
    EXPECT_EQ(w, 1.0);
    e.b->max_deg_fast_eval = 3;
    EXPECT_EQ(eval_b_spline_limit(e.ent(), 0.5, 1, 1, p, d1, nullptr, nullptr, &w), K_DEGENERATE);

    // Fewer control points than the knots promise.
    b_spline_ent f(2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 0, 0});
    EXPECT_EQ(eval_b_spline_limit(f.ent(), 0.5, 1, 1, p, nullptr, nullptr, nullptr, nullptr),
              K_DEGENERATE);

    EXPECT_EQ(eval_b_spline_limit(nullptr, 0.5, 1, 1, p, d1, nullptr, nullptr, &w), K_DEGENERATE);
    EXPECT_EQ(p[0], 0.0);

    sec_line line{};
    line.type = SEC_ENT_LINE;
    EXPECT_EQ(eval_b_spline_limit(reinterpret_cast<sec_entity*>(&line), 0.5, 1, 1, p, nullptr,
                                  nullptr, nullptr, nullptr),
              K_DEGENERATE);
}

TEST(BsplineEval, HugeFormGivesTheSameResults) {
    const std::vector<double> cp = SAMPLE_CUBIC.control_points(KNOTS);
    sec_huge_b_spline h{};
    h.type = SEC_ENT_HUGE_B_SPLINE;
    h.degree = 3;
    h.max_deg_fast_eval = 15; // the direct path is for code 19 only
    h.params = har_alloc(sizeof(double), 4);
    har_append(h.params, static_cast<int>(KNOTS.size()), KNOTS.data());
    h.c_pnts = har_alloc(sizeof(sec_vec3), 3);
    har_append(h.c_pnts, static_cast<int>(cp.size() / 3), cp.data());
    for (double u : {-0.1, 0.0, 0.3, 0.5, 1.0}) {
        double d[4][3];
        ASSERT_EQ(eval_b_spline_limit(reinterpret_cast<sec_entity*>(&h), u, 1, -1, d[0], d[1], d[2],
                                      d[3], nullptr),
                  K_OK);
        double scale = 1;
        for (int k = 0; k <= 3; ++k) {
            double want[3];
            SAMPLE_CUBIC.eval(2.0 + 4.0 * u, k, want);
            for (double& x : want)
                x *= scale;
            expect_near3(d[k], want, 1e-9, "huge", u);
            scale *= 4.0;
        }
    }
    clean_huge_b_spline(reinterpret_cast<sec_entity*>(&h));
}

TEST(BsplineEval, HighDegreeUsesAHeapSegment) {
    // u^3 (first coordinate) as a Bezier of degree 17 on [0, 1]: control i is C(i,3) / C(17,3).
    const int p = 17;
    auto binom = [](int n, int k) {
        double r = 1;
        for (int i = 1; i <= k; ++i)
            r = r * (n - k + i) / i;
        return n < k ? 0.0 : r;
    };
    std::vector<double> knots(2 * p + 2), cp;
    for (int i = 0; i <= p; ++i) {
        knots[p + 1 + i] = 1.0;
        cp.insert(cp.end(), {binom(i, 3) / binom(p, 3), 0.0, 0.0});
    }
    b_spline_ent e(p, knots, cp);
    e.b->max_deg_fast_eval = 20; // refused by the direct path, which is fixed-size
    double v[3], d1[3];
    ASSERT_EQ(eval_b_spline_limit(e.ent(), 0.5, 1, 1, v, d1, nullptr, nullptr, nullptr), K_OK);
    EXPECT_NEAR(v[0], 0.125, 1e-14);
    EXPECT_NEAR(d1[0], 0.75, 1e-12);
}

TEST(BsplineEval, NoAllocationUpToTheFixedDegree) {
    b_spline_ent cubic(3, KNOTS, SAMPLE_CUBIC.control_points(KNOTS));
    const double s = std::sqrt(0.5);
    b_spline_ent conic(2, {0, 0, 0, 1, 1, 1}, {1, 0, 0, s, s, 0, 0, 1, 0}, {1, s, 1});
    b_spline_ent periodic(3, {0, 1, 2, 3, 4, 5}, std::vector<double>(15, 1.0), {},
                          SEC_TAN_PERIODIC);
    std::vector<double> k15(32, 0.0), c15(48, 1.0);
    for (int i = 16; i < 32; ++i)
        k15[i] = 1.0;
    b_spline_ent deg15(15, k15, c15);
    double d[4][3], w;
    long count;
    {
        qb_test::alloc_window window;
        for (int fast : {-1, 15}) {
            for (b_spline_ent* e : {&cubic, &conic, &periodic, &deg15}) {
                e->b->max_deg_fast_eval = fast;
                eval_b_spline_limit(e->ent(), 0.3, 1, 1, d[0], d[1], d[2], d[3], &w);
            }
        }
        count = window.count();
    }
    EXPECT_EQ(count, 0);
}

} // namespace
