// Joining B-splines, whole-curve degree elevation and linear extension.
#include <sectools/bspline_join.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "bspline_poly.h"
#include "bspline_sample.h"
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/bspline_eval.h>
#include <sectools/ent_alloc.h>
#include <sectools_test/bspline_entities.h>

namespace {

using bspl_test::b_spline_ent;
using bspl_test::curve_kind;
using bspl_test::knots_of;

const std::vector<double> BEZ = {0, 0, 0, 0, 1, 1, 1, 1};

// The cubic on [0, 1] and, shifted, on [1, 2]: two Bezier curves meeting at the cubic's point 1.
struct two_beziers {
    b_spline_ent a{3, BEZ, bspl_test::SAMPLE_CUBIC.control_points(BEZ)};
    b_spline_ent b{3, BEZ, bspl_test::SAMPLE_CUBIC.control_points({1, 1, 1, 1, 2, 2, 2, 2})};
};

TEST(CombineBSplines, SharedPointJoin) {
    two_beziers t;
    ASSERT_EQ(combine_b_splines(t.a.ent(), t.b.ent(), 1, 1e-9), K_OK);
    EXPECT_EQ(knots_of(t.a.ent()), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
    ASSERT_EQ(xar_count(&t.a.b->c_pnts), 7);
    for (double K : {0.2, 1.0, 1.5, 2.0}) {
        double P[3], want[3];
        ASSERT_EQ(eval_b_spline_sided(t.a.ent(), K, 0, -1, P, nullptr, nullptr, nullptr), K_OK);
        bspl_test::SAMPLE_CUBIC.eval(K, 0, want);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(P[c], want[c], 1e-13) << K;
    }
    // The second curve is left as it was.
    EXPECT_EQ(knots_of(t.b.ent()), BEZ);
}

TEST(CombineBSplines, KeepBothEndPoints) {
    two_beziers t;
    ASSERT_EQ(combine_b_splines(t.a.ent(), t.b.ent(), 0, 1e-9), K_OK);
    EXPECT_EQ(knots_of(t.a.ent()), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(xar_count(&t.a.b->c_pnts), 8);
}

TEST(CombineBSplines, QuadraticRaisedBeforeJoiningACubic) {
    b_spline_ent q(2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 0, 2, 0, 0});
    b_spline_ent c(3, BEZ, {2, 0, 0, 3, 0, 0, 4, 1, 0, 5, 1, 0});
    ASSERT_EQ(combine_b_splines(q.ent(), c.ent(), 1, 1e-9), K_OK);
    EXPECT_EQ(q.b->degree, 3);
    EXPECT_EQ(knots_of(q.ent()), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
    double P[3];
    ASSERT_EQ(eval_b_spline_side(q.ent(), 0.5, 0, P, nullptr, nullptr, nullptr), K_OK);
    EXPECT_NEAR(P[0], 1.0, 1e-15);
    EXPECT_NEAR(P[1], 0.5, 1e-15);
}

TEST(CombineBSplines, PlainFollowedByRationalGetsWeights) {
    b_spline_ent a(2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 0, 2, 0, 0});
    // A rational quadratic from (2,0,0) with middle weight 0.5: homogeneous middle point.
    b_spline_ent b(2, {0, 0, 0, 1, 1, 1}, {2, 0, 0, 1.5, 0.5, 0, 4, 0, 0}, {1, 0.5, 1});
    ASSERT_EQ(combine_b_splines(a.ent(), b.ent(), 1, 1e-9), K_OK);
    ASSERT_EQ(xar_count(&a.b->weights), 5);
    EXPECT_EQ(a.b->weights[0], 1.0);
    EXPECT_EQ(a.b->weights[1], 1.0);
    EXPECT_EQ(a.b->weights[3], 0.5);
    double P[3];
    ASSERT_EQ(eval_b_spline_side(a.ent(), 1.5, 0, P, nullptr, nullptr, nullptr), K_OK);
    // The rational quadratic at its middle: (P0 + 2 w P1 + P2) / (2 + 2w) with P1 = (3, 1, 0).
    EXPECT_NEAR(P[0], (2 + 2 * 0.5 * 3 + 4) / 3.0, 1e-15);
    EXPECT_NEAR(P[1], (2 * 0.5 * 1) / 3.0, 1e-15);
}

TEST(CombineBSplines, GapReportedJoinStillMade) {
    two_beziers t;
    t.b.b->c_pnts[0][0] += 2e-6; // the second start moves 2e-6 away
    EXPECT_EQ(combine_b_splines(t.a.ent(), t.b.ent(), 0, 1e-6), K_DEGENERATE);
    EXPECT_EQ(xar_count(&t.a.b->c_pnts), 8);
}

TEST(CombineBSplines, SegmentedSecondAfterPlainFirstRefused) {
    two_beziers t;
    sec_entity* h =
        bspl_test::make_entity({3, 0, BEZ, bspl_test::SAMPLE_CUBIC.control_points(BEZ), {}}, true);
    EXPECT_EQ(combine_b_splines(t.a.ent(), h, 1, 1e-9), K_NONE_FOUND);
    EXPECT_EQ(xar_count(&t.a.b->c_pnts), 4);
    // The other way round is accepted, the result staying segmented.
    EXPECT_EQ(combine_b_splines(h, t.b.ent(), 1, 1e-9), K_OK);
    EXPECT_EQ(knots_of(h).size(), 11u);
    release_sec_entity(h);
}

// The second curve keeps the cubic's piece on [1, 2] with its control points stored backwards
// and runs forwards through its flip -1: it is turned round before the join, and the result is
// the cubic on [0, 2].
TEST(CombineBSplines, OppositeDirectionsJoinedAfterTurningTheSecond) {
    std::vector<double> cp = bspl_test::SAMPLE_CUBIC.control_points({1, 1, 1, 1, 2, 2, 2, 2});
    std::vector<double> backwards;
    for (int i = 3; i >= 0; --i)
        backwards.insert(backwards.end(), cp.begin() + 3 * i, cp.begin() + 3 * i + 3);
    b_spline_ent a{3, BEZ, bspl_test::SAMPLE_CUBIC.control_points(BEZ)};
    b_spline_ent b{3, BEZ, backwards};
    b.b->flip = -1;
    ASSERT_EQ(combine_b_splines(a.ent(), b.ent(), 1, 1e-9), K_OK);
    EXPECT_EQ(knots_of(a.ent()), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}));
    for (double K : {0.5, 1.0, 1.25, 1.75, 2.0}) {
        double P[3], want[3];
        ASSERT_EQ(eval_b_spline_sided(a.ent(), K, 0, -1, P, nullptr, nullptr, nullptr), K_OK);
        bspl_test::SAMPLE_CUBIC.eval(K, 0, want);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(P[c], want[c], 1e-13) << K;
    }
    // The second curve now runs as the first, its stored data turned with it.
    EXPECT_EQ(b.b->flip, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(b.b->c_pnts[0][c], cp[c]);
}

TEST(ElevateBSplineDegree, ThreeSpanCubicBecomesAQuartic) {
    const std::vector<double> K = {0, 0, 0, 0, 0.3, 0.7, 1, 1, 1, 1};
    b_spline_ent e(3, K, bspl_test::SAMPLE_CUBIC.control_points(K));
    ASSERT_EQ(elevate_b_spline_degree(e.ent()), 1);
    EXPECT_EQ(e.b->degree, 4);
    EXPECT_EQ(knots_of(e.ent()), (std::vector<double>{0, 0, 0, 0, 0, 0.3, 0.3, 0.3, 0.3, 0.7, 0.7,
                                                      0.7, 0.7, 1, 1, 1, 1, 1}));
    EXPECT_EQ(xar_count(&e.b->c_pnts), 13);
}

class ElevateKeepsCurve : public ::testing::TestWithParam<curve_kind> {};
INSTANTIATE_TEST_SUITE_P(Kinds, ElevateKeepsCurve,
                         ::testing::Values(curve_kind::plain, curve_kind::rational,
                                           curve_kind::periodic, curve_kind::rational_periodic,
                                           curve_kind::huge));

TEST_P(ElevateKeepsCurve, PointsAndTwoDerivatives) {
    const curve_kind kind = GetParam();
    const bool huge = kind == curve_kind::huge;
    std::mt19937 rng(555 + static_cast<int>(kind));
    for (int p : {2, 3, 4}) {
        const bspl_test::curve_data d =
            bspl_test::random_curve(rng, huge ? curve_kind::rational : kind, p, p + 5);
        sec_entity* ref = bspl_test::make_entity(d);
        sec_entity* e = bspl_test::make_entity(d, huge);
        ASSERT_EQ(elevate_b_spline_degree(e), 1);
        bspl_test::expect_same_curve(ref, e, 0.0, 1.0, rng,
                                     std::string(bspl_test::kind_name(kind)) + " degree " +
                                         std::to_string(p));
        release_sec_entity(ref);
        release_sec_entity(e);
    }
}

TEST(ElevateBSplineDegree, BadCurveLeftAlone) {
    b_spline_ent e(3, {0, 0, 0, 0, 0.7, 0.3, 1, 1, 1, 1}, std::vector<double>(18, 1.0));
    EXPECT_EQ(elevate_b_spline_degree(e.ent()), 0);
    EXPECT_EQ(e.b->degree, 3);
    EXPECT_EQ(xar_count(&e.b->c_pnts), 6);
}

TEST(ExtendBSplineLinear, InsideTheCurveNothingToDo) {
    b_spline_ent e(3, BEZ, bspl_test::SAMPLE_CUBIC.control_points(BEZ));
    const double range[2] = {0.2, 0.8};
    EXPECT_EQ(extend_b_spline_linear(e.ent(), range), -1);
    EXPECT_EQ(extend_b_spline_linear(nullptr, range), 0);
    EXPECT_EQ(extend_b_spline_linear(e.ent(), nullptr), 0);
}

TEST(ExtendBSplineLinear, StraightTangentPortionsAtBothEnds) {
    // The cubic on [0, 1] extended to [-1, 2.5].
    b_spline_ent e(3, BEZ, bspl_test::SAMPLE_CUBIC.control_points(BEZ));
    const double range[2] = {-1.0, 2.5};
    ASSERT_EQ(extend_b_spline_linear(e.ent(), range), 3);
    EXPECT_EQ(e.b->degree, 3);
    EXPECT_EQ(knots_of(e.ent()),
              (std::vector<double>{-1, -1, -1, -1, 0, 0, 0, 0, 1, 1, 1, 1, 2.5, 2.5, 2.5, 2.5}));
    double Q0[3], D0[3], Q1[3], D1[3];
    bspl_test::SAMPLE_CUBIC.eval(0.0, 0, Q0);
    bspl_test::SAMPLE_CUBIC.eval(0.0, 1, D0);
    bspl_test::SAMPLE_CUBIC.eval(1.0, 0, Q1);
    bspl_test::SAMPLE_CUBIC.eval(1.0, 1, D1);
    for (double K : {-1.0, -0.4, 0.0, 0.5, 1.0, 1.7, 2.5}) {
        double P[3], D[3], want[3], dwant[3];
        ASSERT_EQ(eval_b_spline_side(e.ent(), K, 0, P, D, nullptr, nullptr), K_OK);
        for (int c = 0; c < 3; ++c) {
            if (K < 0) {
                want[c] = Q0[c] + K * D0[c];
                dwant[c] = D0[c];
            } else if (K > 1) {
                want[c] = Q1[c] + (K - 1) * D1[c];
                dwant[c] = D1[c];
            } else {
                double v[3], d[3];
                bspl_test::SAMPLE_CUBIC.eval(K, 0, v);
                bspl_test::SAMPLE_CUBIC.eval(K, 1, d);
                want[c] = v[c];
                dwant[c] = d[c];
            }
            EXPECT_NEAR(P[c], want[c], 1e-13) << K;
            EXPECT_NEAR(D[c], dwant[c], 1e-12) << K;
        }
    }
}

TEST(ExtendBSplineLinear, RationalEndWeights) {
    // A rational quadratic extended at its end: the straight portion carries the end weight.
    b_spline_ent e(2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1.2, 1.2, 0, 3, 0, 0}, {1, 1.2, 1.5});
    const double range[2] = {0.0, 2.0};
    ASSERT_EQ(extend_b_spline_linear(e.ent(), range), 2);
    ASSERT_EQ(xar_count(&e.b->weights), 6);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(e.b->weights[i], 1.5);
    double Q[3], D[3], P[3];
    b_spline_ent ref(2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1.2, 1.2, 0, 3, 0, 0}, {1, 1.2, 1.5});
    ASSERT_EQ(eval_b_spline_sided(ref.ent(), 1.0, 0, -1, Q, D, nullptr, nullptr), K_OK);
    ASSERT_EQ(eval_b_spline_side(e.ent(), 1.6, 0, P, nullptr, nullptr, nullptr), K_OK);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(P[c], Q[c] + 0.6 * D[c], 1e-13);
}

} // namespace
