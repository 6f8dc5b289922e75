// Trimming B-spline entities: the portion keeps the curve between its ends (random curves of every
// kind), periodic portions across the seam, conic extension, bad input, and the split into power
// forms.
#include <sectools/bspline_trim.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "bspline_poly.h"
#include "bspline_sample.h"
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/bspline_arc.h>
#include <sectools/bspline_eval.h>
#include <sectools/bspline_knots.h>
#include <sectools/conic_bspline.h>
#include <sectools/ent_alloc.h>
#include <sectools_test/bspline_entities.h>

namespace {

using bspl_test::b_spline_ent;
using bspl_test::curve_kind;
using bspl_test::knots_of;

class TrimKeepsCurve : public ::testing::TestWithParam<curve_kind> {};
INSTANTIATE_TEST_SUITE_P(Kinds, TrimKeepsCurve,
                         ::testing::Values(curve_kind::plain, curve_kind::rational,
                                           curve_kind::periodic, curve_kind::rational_periodic,
                                           curve_kind::huge));

// Portions of random curves agree with the curve at their own knot values; a periodic portion that
// crosses the seam agrees a period on.
TEST_P(TrimKeepsCurve, PointsAndTwoDerivatives) {
    const curve_kind kind = GetParam();
    std::mt19937 rng(99 + static_cast<int>(kind));
    std::uniform_real_distribution<double> at(0.0, 1.0);
    const bool huge = kind == curve_kind::huge;
    for (int p : {2, 3, 4}) {
        const bspl_test::curve_data d =
            bspl_test::random_curve(rng, huge ? curve_kind::rational : kind, p, p + 7);
        const bool periodic = d.tan_cond == SEC_TAN_PERIODIC;
        sec_entity* ent = bspl_test::make_entity(d, huge);
        sec_entity* ref = bspl_test::make_entity(d);
        for (int trial = 0; trial < 4; ++trial) {
            double a = at(rng), b = at(rng);
            if (a > b)
                std::swap(a, b);
            if (trial == 0)
                a = 0.0; // from the very start
            if (trial == 1)
                b = 1.0; // to the very end
            if (trial == 3 && periodic)
                b = a + 0.6; // across the seam
            // Portions of at least a fifth of the range: on shorter rational portions the quotient
            // rule of the evaluation itself loses a digit of the second derivative (4e-12 relative
            // at a twentieth), on either curve.
            if (b - a < 0.2)
                b = a + 0.2;
            if (b > 1.0 && !periodic) {
                a = 0.8;
                b = 1.0;
            }
            // Ends at least 1/50 of the range from every knot they do not sit on: a portion whose
            // end span is much shorter has control points whose rounding, divided by the span
            // squared, outweighs 1e-12 of the second derivative.
            auto clear_of_knots = [&](double x) {
                const double whole = std::floor(x);
                for (int pass = 0; pass < 3; ++pass)
                    for (double k : d.knots) {
                        const double kk = k + whole;
                        if (x != kk && std::fabs(x - kk) < 0.02)
                            x = kk + (x < kk ? -0.02 : 0.02);
                    }
                return x;
            };
            if (trial != 0)
                a = std::max(0.0, clear_of_knots(a));
            if (trial != 1)
                b = clear_of_knots(b);
            if (!periodic)
                b = std::min(b, 1.0);
            if (b - a < 0.1)
                continue;
            sec_entity* out = huge ? alloc_huge_b_spline() : alloc_b_spline();
            ASSERT_EQ(periodic ? trim_b_spline_periodic(ent, a, b, out)
                               : trim_b_spline(ent, a, b, out),
                      0);
            const std::vector<double> k = knots_of(out);
            ASSERT_FALSE(k.empty());
            EXPECT_NEAR(k.front(), a, 1e-14);
            EXPECT_NEAR(k.back(), b, 1e-14);
            const std::string what = std::string(bspl_test::kind_name(kind)) + " degree " +
                                     std::to_string(p) + " portion " + std::to_string(a) + ".." +
                                     std::to_string(b);
            if (b <= 1.0) {
                bspl_test::expect_same_curve(ref, out, a, b, rng, what, 30);
            } else {
                // The reference evaluates a period back past its seam.
                std::uniform_real_distribution<double> in(a, b);
                for (int i = 0; i < 30; ++i) {
                    const double K = in(rng);
                    double w[3][3], g[3][3];
                    ASSERT_EQ(eval_b_spline_sided(ref, K > 1.0 ? K - 1.0 : K, 0, 1, w[0], w[1],
                                                  w[2], nullptr),
                              K_OK);
                    ASSERT_EQ(eval_b_spline_sided(out, K, 0, 1, g[0], g[1], g[2], nullptr), K_OK);
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c)
                            EXPECT_NEAR(g[r][c], w[r][c], 1e-12 * std::max(1.0, std::fabs(w[r][c])))
                                << what << " at " << K << " derivative " << r;
                }
            }
            release_sec_entity(out);
        }
        release_sec_entity(ent);
        release_sec_entity(ref);
    }
}

TEST(TrimBSpline, WholeRangeIsACopy) {
    const std::vector<double> K = {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1};
    b_spline_ent e(3, K, bspl_test::SAMPLE_CUBIC.control_points(K));
    b_spline_ent out(3, {}, {});
    ASSERT_EQ(trim_b_spline(e.ent(), 0.0, 1.0, out.ent()), 0);
    EXPECT_EQ(knots_of(out.ent()), K);
    EXPECT_EQ(xar_count(&out.b->c_pnts), 6);
}

TEST(TrimBSpline, AtExistingKnotsInsertsOnlyTheMissingCopies) {
    // Cubic on 0 0 0 0 .25 .5 .5 .75 1 1 1 1: trimming at the simple knot .25 and the double knot
    // .5 raises them to multiplicity 4 (three and two insertions).
    const std::vector<double> K = {0, 0, 0, 0, 0.25, 0.5, 0.5, 0.75, 1, 1, 1, 1};
    b_spline_ent e(3, K, bspl_test::SAMPLE_CUBIC.control_points(K));
    b_spline_ent out(3, {}, {});
    ASSERT_EQ(trim_b_spline(e.ent(), 0.25, 0.5, out.ent()), 0);
    EXPECT_EQ(knots_of(out.ent()),
              (std::vector<double>{0.25, 0.25, 0.25, 0.25, 0.5, 0.5, 0.5, 0.5}));
    ASSERT_EQ(xar_count(&out.b->c_pnts), 4);
    // The portion is one Bezier segment of the cubic: its control points are the blossoms.
    const std::vector<double> want =
        bspl_test::SAMPLE_CUBIC.control_points({0.25, 0.25, 0.25, 0.25, 0.5, 0.5, 0.5, 0.5});
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out.b->c_pnts[i][c], want[3 * i + c], 1e-14);
}

TEST(TrimBSpline, ParametersInWrongOrder) {
    const std::vector<double> K = {0, 0, 0, 0, 1, 1, 1, 1};
    b_spline_ent e(3, K, bspl_test::SAMPLE_CUBIC.control_points(K));
    b_spline_ent out(3, {0, 0, 1, 1}, {5, 5, 5, 6, 6, 6});
    EXPECT_EQ(trim_b_spline(e.ent(), 0.3, 0.3, out.ent()), 1);
    EXPECT_EQ(trim_b_spline(e.ent(), 0.6, 0.3, out.ent()), 1);
    EXPECT_EQ(knots_of(out.ent()).size(), 4u); // untouched
}

TEST(TrimBSpline, NonConicBeyondTheEndsIsTrimmedAsFarAsItGoes) {
    const std::vector<double> K = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    b_spline_ent e(3, K, bspl_test::SAMPLE_CUBIC.control_points(K));
    b_spline_ent out(3, {}, {});
    ASSERT_EQ(trim_b_spline(e.ent(), -0.2, 0.7, out.ent()), 0);
    const std::vector<double> k = knots_of(out.ent());
    EXPECT_EQ(k.front(), 0.0);
    EXPECT_NEAR(k.back(), 0.7, 1e-15);
}

TEST(TrimBSpline, ConicBeyondItsStartIsExtended) {
    // A quarter of the unit circle, extended 0.2 before its start: still on the circle, and
    // reaching further back than the original start.
    const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
    b_spline_ent e(2, {}, {});
    int n = 0;
    ASSERT_EQ(MakeNurbsArc(O, X, Y, 1.0, 0.0, std::numbers::pi / 2, &n, &e.b->params, &e.b->c_pnts,
                           &e.b->weights),
              K_OK);
    ASSERT_TRUE(is_conic_b_spline_ent(e.ent(), nullptr));
    b_spline_ent out(2, {}, {});
    ASSERT_EQ(trim_b_spline(e.ent(), -0.2, 1.0, out.ent()), 0);
    EXPECT_TRUE(is_conic_b_spline_ent(out.ent(), nullptr));
    double P0[3];
    ASSERT_EQ(eval_b_spline_side(out.ent(), 0.0, 1, P0, nullptr, nullptr, nullptr), K_OK);
    EXPECT_LT(P0[1], -1e-3); // below the x axis: the arc was extended
    for (int i = 0; i <= 20; ++i) {
        double P[3];
        ASSERT_EQ(eval_b_spline_side(out.ent(), i / 20.0, 1, P, nullptr, nullptr, nullptr), K_OK);
        EXPECT_NEAR(std::hypot(P[0], P[1]), 1.0, 1e-12) << i;
    }
}

TEST(TrimBSplinePeriodic, SamePortionOneAndTwoPeriodsOn) {
    std::mt19937 rng(5);
    const bspl_test::curve_data d = bspl_test::random_curve(rng, curve_kind::periodic, 3, 9);
    sec_entity* ent = bspl_test::make_entity(d);
    b_spline_ent p1(3, {}, {}), p2(3, {}, {});
    ASSERT_EQ(trim_b_spline_periodic(ent, 0.8, 1.2, p1.ent()), 0);
    ASSERT_EQ(trim_b_spline_periodic(ent, 1.8, 2.2, p2.ent()), 0);
    EXPECT_EQ(p1.b->tan_cond, 0);
    const std::vector<double> k1 = knots_of(p1.ent()), k2 = knots_of(p2.ent());
    ASSERT_EQ(k1.size(), k2.size());
    for (size_t i = 0; i < k1.size(); ++i)
        EXPECT_NEAR(k1[i], k2[i], 1e-14);
    // Clamped: both end knots four times.
    EXPECT_NEAR(k1[3], 0.8, 1e-14);
    EXPECT_NEAR(k1[k1.size() - 4], 1.2, 1e-14);
    bspl_test::expect_same_curve(p1.ent(), p2.ent(), 0.8, 1.2, rng, "one period on");
    release_sec_entity(ent);
}

TEST(BSplineSubRange, KnotValuesAndWhollyOutside) {
    const std::vector<double> K = {2, 2, 2, 2, 3, 4, 6, 6, 6, 6};
    b_spline_ent e(3, K, bspl_test::SAMPLE_CUBIC.control_points(K));
    b_spline_ent out(3, {}, {});
    EXPECT_EQ(b_spline_sub_range(e.ent(), 0.0, 1.0, out.ent()), K_NONE_FOUND);
    EXPECT_EQ(b_spline_sub_range(e.ent(), 7.0, 9.0, out.ent()), K_NONE_FOUND);
    EXPECT_EQ(xar_count(&out.b->c_pnts), 0);
    ASSERT_EQ(b_spline_sub_range(e.ent(), 2.5, 5.0, out.ent()), 0);
    const std::vector<double> k = knots_of(out.ent());
    EXPECT_NEAR(k.front(), 2.5, 1e-14);
    EXPECT_NEAR(k.back(), 5.0, 1e-14);
    double P[3], want[3];
    ASSERT_EQ(eval_b_spline_side(out.ent(), 4.2, 0, P, nullptr, nullptr, nullptr), K_OK);
    bspl_test::SAMPLE_CUBIC.eval(4.2, 0, want);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(P[c], want[c], 1e-12);
}

TEST(BSplineToPowerForms, DoubleKnotCountsOnce) {
    const std::vector<double> K = {0, 0, 0, 0, 0.5, 0.5, 1, 1, 1, 1};
    b_spline_ent e(3, K, bspl_test::SAMPLE_CUBIC.control_points(K));
    sec_vec3** portions = nullptr;
    ASSERT_EQ(b_spline_to_power_pieces(e.ent(), &portions), K_OK);
    ASSERT_EQ(xar_count(&portions), 2);
    // Portion i is the cubic on [i/2, (i+1)/2] in t = 2K - i: its coefficients follow from the
    // cubic's by substitution; check by evaluating both at several t.
    for (int i = 0; i < 2; ++i)
        for (double t : {0.0, 0.3, 1.0}) {
            double want[3];
            bspl_test::SAMPLE_CUBIC.eval((i + t) / 2, 0, want);
            for (int c = 0; c < 3; ++c) {
                const sec_vec3* a = portions[i];
                const double got = a[0][c] + t * (a[1][c] + t * (a[2][c] + t * a[3][c]));
                EXPECT_NEAR(got, want[c], 1e-13) << i << " " << t;
            }
        }
    for (int i = 0; i < 2; ++i)
        xar_free(&portions[i]);
    xar_free(&portions);
}

// Every span of random non-rational curves (plain and periodic): the power form at t agrees with
// the curve, and its derivatives scaled by the span length with the curve's.
TEST(BSplineToPowerForms, KeepsTheCurveOnEverySpan) {
    std::mt19937 rng(11);
    for (curve_kind kind : {curve_kind::plain, curve_kind::periodic}) {
        const bspl_test::curve_data d = bspl_test::random_curve(rng, kind, 3, 10);
        sec_entity* ent = bspl_test::make_entity(d);
        sec_vec3** portions = nullptr;
        ASSERT_EQ(b_spline_to_power_pieces(ent, &portions), K_OK);
        std::vector<double> breaks;
        for (double k : d.knots)
            if (breaks.empty() || k > breaks.back())
                breaks.push_back(k);
        ASSERT_EQ(xar_count(&portions), static_cast<int>(breaks.size()) - 1)
            << bspl_test::kind_name(kind);
        for (int i = 0; i + 1 < static_cast<int>(breaks.size()); ++i) {
            const double h = breaks[i + 1] - breaks[i];
            for (double t : {0.0, 0.25, 0.8}) {
                double w[3][3];
                ASSERT_EQ(
                    eval_b_spline_sided(ent, breaks[i] + h * t, 0, 1, w[0], w[1], w[2], nullptr),
                    K_OK);
                const sec_vec3* a = portions[i];
                for (int c = 0; c < 3; ++c) {
                    const double v = a[0][c] + t * (a[1][c] + t * (a[2][c] + t * a[3][c]));
                    const double d1 = a[1][c] + t * (2 * a[2][c] + 3 * t * a[3][c]);
                    const double d2 = 2 * a[2][c] + 6 * t * a[3][c];
                    EXPECT_NEAR(v, w[0][c], 1e-12);
                    EXPECT_NEAR(d1 / h, w[1][c], 1e-12 * std::max(1.0, std::fabs(w[1][c])));
                    EXPECT_NEAR(d2 / (h * h), w[2][c], 1e-12 * std::max(1.0, std::fabs(w[2][c])));
                }
            }
        }
        for (int i = 0; i < xar_count(&portions); ++i)
            xar_free(&portions[i]);
        xar_free(&portions);
        release_sec_entity(ent);
    }
}

TEST(BSplineToPowerForms, RationalRefused) {
    b_spline_ent e(2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 0, 2, 0, 0}, {1, 0.7, 1});
    sec_vec3** portions = nullptr;
    EXPECT_EQ(b_spline_to_power_pieces(e.ent(), &portions), K_NOT_IMPLEMENTED);
    EXPECT_EQ(portions, nullptr);
}

TEST(ConicBSplineFromPoints, QuarterCircle) {
    const double s = std::sqrt(0.5);
    const double A[3] = {1, 0, 0}, B[3] = {0, 1, 0}, TA[3] = {0, 1, 0}, TB[3] = {1, 0, 0};
    const double M[3] = {s, s, 0};
    b_spline_ent out(3, {}, {});
    double w = 0.0;
    ASSERT_EQ(conic_b_spline_from_points(A, B, TA, TB, M, &w, out.ent()), K_OK);
    EXPECT_NEAR(w, s, 1e-15); // cos of half the opening angle
    double shape = 0.0;
    ASSERT_TRUE(is_conic_b_spline_ent(out.ent(), &shape));
    EXPECT_NEAR(shape, s, 1e-15);
    // Parallel tangents have no meeting point.
    const double TP[3] = {0, -1, 0};
    EXPECT_EQ(conic_b_spline_from_points(A, B, TA, TP, M, &w, out.ent()), K_DEGENERATE);
}

} // namespace

namespace {

// Parameters many periods away are brought back in one step: far-off values neither hang nor
// lose the portion they name (up to the rounding of the far value itself).
TEST(TrimBSplinePeriodic, FarOffParametersAreBroughtBackInOneStep) {
    std::mt19937 rng(21);
    const bspl_test::curve_data d =
        bspl_test::random_curve(rng, bspl_test::curve_kind::periodic, 3, 8);
    sec_entity* ent = bspl_test::make_entity(d);
    b_spline_ent near_one(3, {}, {}), far_one(3, {}, {});
    ASSERT_EQ(trim_b_spline_periodic(ent, 0.75, 1.25, near_one.ent()), 0);
    ASSERT_EQ(trim_b_spline_periodic(ent, 1e6 + 0.75, 1e6 + 1.25, far_one.ent()), 0);
    const std::vector<double> k1 = knots_of(near_one.ent()), k2 = knots_of(far_one.ent());
    ASSERT_EQ(k1.size(), k2.size());
    for (size_t i = 0; i < k1.size(); ++i)
        EXPECT_NEAR(k1[i], k2[i], 1e-9);
    // A knot 1e300 periods away: answered at once, the curve unchanged in shape.
    sec_entity* ref = bspl_test::make_entity(d);
    EXPECT_EQ(insert_knot_periodic(ent, 1e300), K_OK);
    bspl_test::expect_same_curve(ref, ent, 0.0, 1.0, rng, "far knot");
    release_sec_entity(ref);
    release_sec_entity(ent);
}

} // namespace
