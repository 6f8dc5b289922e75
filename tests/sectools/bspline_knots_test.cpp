// Knot insertion, refinement, knot vector repairs, Bezier degree elevation and the extraction
// of a run of spans: hand-computed cases, and the shape kept on random curves.
#include <sectools/bspline_knots.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "bspline_poly.h"
#include "bspline_sample.h"
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/bspline_arc.h>
#include <sectools/bspline_eval.h>
#include <sectools/ent_alloc.h>
#include <sectools_test/bspline_entities.h>

namespace {

using bspl_test::b_spline_ent;
using bspl_test::curve_kind;
using bspl_test::knots_of;

std::vector<double> points_of(const sec_b_spline* b) {
    return std::vector<double>(&b->c_pnts[0][0], &b->c_pnts[0][0] + 3 * xar_count(&b->c_pnts));
}

void expect_vec_near(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "entry " << i;
}

// The quadratic arch (0,0,0), (1,1,0), (2,0,0) on 0,0,0,1,1,1.
b_spline_ent* arch() {
    return new b_spline_ent(2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 0, 2, 0, 0});
}

TEST(InsertKnot, MidpointOfTheQuadraticArch) {
    std::unique_ptr<b_spline_ent> e(arch());
    ASSERT_EQ(insert_knot(e->ent(), 0.5), K_OK);
    expect_vec_near(knots_of(e->ent()), {0, 0, 0, 0.5, 1, 1, 1}, 0.0);
    expect_vec_near(points_of(e->b), {0, 0, 0, 0.5, 0.5, 0, 1.5, 0.5, 0, 2, 0, 0}, 1e-15);
    // The arch is x = 2t, y = 2t(1-t).
    for (double t : {0.1, 0.5, 0.77}) {
        double P[3];
        ASSERT_EQ(eval_b_spline_side(e->ent(), t, 0, P, nullptr, nullptr, nullptr), K_OK);
        EXPECT_NEAR(P[0], 2 * t, 1e-15);
        EXPECT_NEAR(P[1], 2 * t * (1 - t), 1e-15);
    }
}

TEST(InsertKnot, NearAKnotDuplicatesItsStoredValueUpToDegreePlusOne) {
    const std::vector<double> K = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};
    b_spline_ent e(3, K, bspl_test::SAMPLE_CUBIC.control_points(K));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(insert_knot(e.ent(), 0.4 + 3e-10), K_OK);
    expect_vec_near(knots_of(e.ent()), {0, 0, 0, 0, 0.4, 0.4, 0.4, 0.4, 1, 1, 1, 1}, 0.0);
    // A fourth copy would exceed degree + 1: nothing happens.
    ASSERT_EQ(insert_knot(e.ent(), 0.4), K_OK);
    EXPECT_EQ(knots_of(e.ent()).size(), 12u);
    EXPECT_EQ(xar_count(&e.b->c_pnts), 8);
    // At multiplicity 4 the control point at the knot is the curve's point there (computed at
    // the parameter given, 3e-10 away).
    double P[3];
    bspl_test::SAMPLE_CUBIC.eval(0.4, 0, P);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(e.b->c_pnts[4][c], P[c], 1e-8);
}

TEST(InsertKnot, AtTheEndsChangesNothing) {
    std::unique_ptr<b_spline_ent> e(arch());
    ASSERT_EQ(insert_knot(e->ent(), 0.0), K_OK);
    ASSERT_EQ(insert_knot(e->ent(), 1.0 - 1e-10), K_OK);
    EXPECT_EQ(knots_of(e->ent()).size(), 6u);
    EXPECT_EQ(xar_count(&e->b->c_pnts), 3);
}

TEST(InsertKnot, RationalQuarterCircleStaysOnTheCircle) {
    const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
    b_spline_ent e(2, {}, {});
    int n = 0;
    ASSERT_EQ(MakeNurbsArc(O, X, Y, 2.0, 0.0, std::numbers::pi / 2, &n, &e.b->params, &e.b->c_pnts,
                           &e.b->weights),
              K_OK);
    for (double u : {0.3, 0.3, 0.71})
        ASSERT_EQ(insert_knot(e.ent(), u), K_OK);
    for (int i = 0; i <= 20; ++i) {
        double P[3];
        ASSERT_EQ(eval_b_spline_side(e.ent(), i / 20.0, 0, P, nullptr, nullptr, nullptr), K_OK);
        EXPECT_NEAR(std::hypot(P[0], P[1]), 2.0, 1e-14);
    }
}

// Insertion keeps the curve: random knots into random curves of every kind.
class InsertKeepsCurve : public ::testing::TestWithParam<curve_kind> {};
INSTANTIATE_TEST_SUITE_P(Kinds, InsertKeepsCurve,
                         ::testing::Values(curve_kind::plain, curve_kind::rational,
                                           curve_kind::periodic, curve_kind::rational_periodic,
                                           curve_kind::huge));

TEST_P(InsertKeepsCurve, PointsAndTwoDerivatives) {
    const curve_kind kind = GetParam();
    std::mt19937 rng(1234 + static_cast<int>(kind));
    std::uniform_real_distribution<double> at(0.0, 1.0);
    for (int p : {2, 3, 5}) {
        const bspl_test::curve_data d = bspl_test::random_curve(
            rng, kind == curve_kind::huge ? curve_kind::rational : kind, p, p + 6);
        sec_entity* ref = bspl_test::make_entity(d);
        sec_entity* e = bspl_test::make_entity(d, kind == curve_kind::huge);
        const bool periodic = d.tan_cond == SEC_TAN_PERIODIC;
        // Random knots, a simple existing knot twice (raising its multiplicity to 3) and, on
        // periodic curves, knots given a period away.
        std::vector<double> us = {d.knots[p + 3], d.knots[p + 3], at(rng), at(rng), at(rng)};
        if (periodic) {
            us.push_back(1.0 + at(rng));
            // The seam, twice: as the first knot and as the last.
            us.push_back(0.0);
            us.push_back(1.0);
        }
        for (double u : us) {
            const int before = static_cast<int>(knots_of(e).size());
            ASSERT_EQ(periodic ? insert_knot_periodic(e, u) : insert_knot(e, u), K_OK);
            EXPECT_EQ(static_cast<int>(knots_of(e).size()), before + 1) << "at " << u;
        }
        bspl_test::expect_same_curve(ref, e, 0.0, 1.0, rng,
                                     std::string(bspl_test::kind_name(kind)) + " degree " +
                                         std::to_string(p));
        release_sec_entity(ref);
        release_sec_entity(e);
    }
}

TEST(InsertKnot, PeriodicCountMismatch) {
    b_spline_ent e(3, {0, 0.2, 0.4, 0.6, 0.8, 1.0}, std::vector<double>(3 * 4, 0.5), {},
                   SEC_TAN_PERIODIC);
    EXPECT_EQ(insert_knot_periodic(e.ent(), 0.5), K_DEGENERATE);
    EXPECT_EQ(knots_of(e.ent()).size(), 6u);
}

// Curves whose arrays do not describe a B-spline: every knot operation refuses them unchanged.
struct bad_curve {
    const char* what;
    int degree;
    std::vector<double> knots;
    int npnts;
    std::vector<double> weights;
};

class BadCurve : public ::testing::TestWithParam<bad_curve> {};
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCurve,
    ::testing::Values(
        bad_curve{"decreasing knots", 2, {0, 0, 0, 0.7, 0.3, 1, 1, 1}, 5, {}},
        bad_curve{
            "multiplicity above degree + 1", 2, {0, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1}, 7, {}},
        bad_curve{"zero weight", 2, {0, 0, 0, 1, 1, 1}, 3, {1, 0, 1}},
        bad_curve{"negative weight", 2, {0, 0, 0, 1, 1, 1}, 3, {1, -2, 1}},
        bad_curve{"fewer poles than the order", 3, {0, 0, 0, 1, 1, 1}, 2, {}},
        bad_curve{"knot count", 2, {0, 0, 0, 0.5, 1, 1, 1}, 3, {}}));

TEST_P(BadCurve, RefusedUnchanged) {
    const bad_curve& c = GetParam();
    std::vector<double> cp(3 * c.npnts);
    for (size_t i = 0; i < cp.size(); ++i)
        cp[i] = static_cast<double>(i);
    b_spline_ent e(c.degree, c.knots, cp, c.weights);
    EXPECT_EQ(insert_knot(e.ent(), 0.6), K_DEGENERATE) << c.what;
    EXPECT_EQ(insert_knot_periodic(e.ent(), 0.6), K_DEGENERATE) << c.what;
    const std::vector<double> list = {0, 0, 0, 0.6, 1, 1, 1};
    double* xl = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
    xar_append(&xl, 7, list.data());
    EXPECT_EQ(refine_knots(e.ent(), xl), K_DEGENERATE) << c.what;
    xar_free(&xl);
    EXPECT_NE(elevate_bezier_degree(e.ent()), K_OK) << c.what;
    // Clamping is a repair of vectors with too few points: it refuses only the other faults.
    if (c.npnts >= c.degree + 1)
        clamp_end_knots(e.ent());
    EXPECT_EQ(knots_of(e.ent()), c.knots) << c.what;
    EXPECT_EQ(points_of(e.b), cp) << c.what;
    EXPECT_EQ(e.b->degree, c.degree) << c.what;
}

TEST(InsertKnot, NullAndNonFiniteInput) {
    EXPECT_EQ(insert_knot(nullptr, 0.5), K_DEGENERATE);
    EXPECT_EQ(insert_knot_periodic(nullptr, 0.5), K_DEGENERATE);
    std::unique_ptr<b_spline_ent> e(arch());
    EXPECT_EQ(insert_knot(e->ent(), std::nan("")), K_DEGENERATE);
    EXPECT_EQ(knots_of(e->ent()).size(), 6u);
}

double* growable(const std::vector<double>& v) {
    double* x = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
    xar_append(&x, static_cast<int>(v.size()), v.data());
    return x;
}

TEST(RefineKnots, InsertsOnlyWhatIsMissing) {
    const std::vector<double> K = {0, 0, 0, 0.5, 1, 1, 1};
    b_spline_ent e(2, K, {0, 0, 0, 1, 2, 0, 3, -1, 1, 4, 0, 0});
    b_spline_ent ref(2, K, {0, 0, 0, 1, 2, 0, 3, -1, 1, 4, 0, 0});
    double* list = growable({0, 0, 0, 0.25, 0.5, 0.5, 1, 1, 1});
    ASSERT_EQ(refine_knots(e.ent(), list), K_OK);
    xar_free(&list);
    expect_vec_near(knots_of(e.ent()), {0, 0, 0, 0.25, 0.5, 0.5, 1, 1, 1}, 0.0);
    std::mt19937 rng(7);
    bspl_test::expect_same_curve(ref.ent(), e.ent(), 0.0, 1.0, rng, "refined");
}

TEST(RefineKnots, MismatchedEnds) {
    std::unique_ptr<b_spline_ent> e(arch());
    double* list = growable({0, 0, 0, 0.5, 2, 2, 2});
    EXPECT_EQ(refine_knots(e->ent(), list), K_DEGENERATE);
    xar_free(&list);
    EXPECT_EQ(knots_of(e->ent()).size(), 6u);
}

TEST(MergeKnotVectors, UnionAtTheLargerMultiplicity) {
    double* src = growable({0, 0, 1, 1});
    double* dst = growable({0, 0, 0.5, 1, 1});
    ASSERT_EQ(merge_knot_vectors(src, &dst), K_OK);
    expect_vec_near(std::vector<double>(dst, dst + xar_count(&dst)), {0, 0, 0.5, 1, 1}, 0.0);
    xar_free(&src);
    src = growable({0, 0, 0, 0.25, 0.5, 0.5, 1, 1, 1});
    ASSERT_EQ(merge_knot_vectors(src, &dst), K_OK);
    expect_vec_near(std::vector<double>(dst, dst + xar_count(&dst)),
                    {0, 0, 0, 0.25, 0.5, 0.5, 1, 1, 1}, 0.0);
    xar_free(&src);
    xar_free(&dst);
}

TEST(MergeKnotVectors, MismatchedEndsAndEmptyDestination) {
    double* src = growable({0, 0, 2, 2});
    double* dst = growable({0, 0, 1, 1});
    EXPECT_EQ(merge_knot_vectors(src, &dst), K_DEGENERATE);
    expect_vec_near(std::vector<double>(dst, dst + xar_count(&dst)), {0, 0, 1, 1}, 0.0);
    xar_free(&dst);
    ASSERT_EQ(merge_knot_vectors(src, &dst), K_OK);
    expect_vec_near(std::vector<double>(dst, dst + xar_count(&dst)), {0, 0, 2, 2}, 0.0);
    xar_free(&src);
    xar_free(&dst);
}

TEST(ClampEndKnots, RepeatsTheEnds) {
    b_spline_ent e(3, {0, 0, 0, 1, 2, 2, 2}, {1, 0, 0, 2, 1, 0, 3, 0, 1});
    clamp_end_knots(e.ent());
    expect_vec_near(knots_of(e.ent()), {0, 0, 0, 0, 1, 2, 2, 2, 2}, 0.0);
    expect_vec_near(points_of(e.b), {1, 0, 0, 1, 0, 0, 2, 1, 0, 3, 0, 1, 3, 0, 1}, 0.0);
    // Already clamped: unchanged.
    clamp_end_knots(e.ent());
    EXPECT_EQ(knots_of(e.ent()).size(), 9u);
    EXPECT_EQ(xar_count(&e.b->c_pnts), 5);
}

TEST(SnapKnotsToInterval, MovesOnlyNearKnots) {
    double* k = growable({0, 0.3000001, 0.5, 0.6999999, 1});
    const double interval[2] = {0.3, 0.7};
    ASSERT_EQ(snap_knots_to_interval(interval, k, 1e-6, 0), K_OK);
    expect_vec_near(std::vector<double>(k, k + 5), {0, 0.3, 0.5, 0.7, 1}, 0.0);
    // Periodic: the interval 1.3 .. 1.7 is the same one a period on.
    k[1] = 0.3000001;
    const double later[2] = {1.3, 1.7};
    ASSERT_EQ(snap_knots_to_interval(later, k, 1e-6, 1), K_OK);
    EXPECT_NEAR(k[1], 0.3, 1e-15);
    xar_free(&k);
}

TEST(ElevateBezierDegree, QuadraticArchBecomesACubic) {
    std::unique_ptr<b_spline_ent> e(arch());
    ASSERT_EQ(elevate_bezier_degree(e->ent()), K_OK);
    EXPECT_EQ(e->b->degree, 3);
    expect_vec_near(knots_of(e->ent()), {0, 0, 0, 0, 1, 1, 1, 1}, 0.0);
    expect_vec_near(points_of(e->b), {0, 0, 0, 2. / 3, 2. / 3, 0, 4. / 3, 2. / 3, 0, 2, 0, 0},
                    1e-15);
    std::unique_ptr<b_spline_ent> ref(arch());
    std::mt19937 rng(3);
    bspl_test::expect_same_curve(ref->ent(), e->ent(), 0.0, 1.0, rng, "elevated arch");
}

TEST(ElevateBezierDegree, MoreThanOneSegmentIsRefused) {
    b_spline_ent e(2, {0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0});
    EXPECT_EQ(elevate_bezier_degree(e.ent()), K_NOT_IMPLEMENTED);
    EXPECT_EQ(e.b->degree, 2);
    EXPECT_EQ(xar_count(&e.b->c_pnts), 4);
}

TEST(ElevateBezierDegree, RationalQuarterCircleStaysOnTheCircle) {
    const double O[3] = {1, 2, 0}, X[3] = {0, 1, 0}, Y[3] = {0, 0, 1};
    b_spline_ent e(2, {}, {});
    int n = 0;
    ASSERT_EQ(MakeNurbsArc(O, X, Y, 3.0, 0.0, std::numbers::pi / 2, &n, &e.b->params, &e.b->c_pnts,
                           &e.b->weights),
              K_OK);
    ASSERT_EQ(elevate_bezier_degree(e.ent()), K_OK);
    EXPECT_EQ(xar_count(&e.b->weights), 4);
    for (int i = 0; i <= 16; ++i) {
        double P[3];
        ASSERT_EQ(eval_b_spline_side(e.ent(), i / 16.0, 0, P, nullptr, nullptr, nullptr), K_OK);
        EXPECT_NEAR(P[0], 1.0, 1e-14);
        EXPECT_NEAR(std::hypot(P[1] - 2, P[2]), 3.0, 1e-14);
    }
}

TEST(ExtractTrimmedFromTemp, PortionBetweenTwoFullKnots) {
    const std::vector<double> K = {0, 0, 0, 0, 0.3, 0.6, 1, 1, 1, 1};
    b_spline_ent temp(3, K, bspl_test::SAMPLE_CUBIC.control_points(K));
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(insert_knot(temp.ent(), 0.2), K_OK);
        ASSERT_EQ(insert_knot(temp.ent(), 0.7), K_OK);
    }
    b_spline_ent dest(3, {}, {});
    ASSERT_EQ(extract_trimmed_from_temp(dest.ent(), 0.2, 0.7, temp.ent()), K_OK);
    expect_vec_near(knots_of(dest.ent()), {0.2, 0.2, 0.2, 0.2, 0.3, 0.6, 0.7, 0.7, 0.7, 0.7}, 0.0);
    ASSERT_EQ(xar_count(&dest.b->c_pnts), 6);
    double a[3], b[3];
    bspl_test::SAMPLE_CUBIC.eval(0.2, 0, a);
    bspl_test::SAMPLE_CUBIC.eval(0.7, 0, b);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(dest.b->c_pnts[0][c], a[c], 1e-14);
        EXPECT_NEAR(dest.b->c_pnts[5][c], b[c], 1e-14);
    }
    EXPECT_EQ(dest.b->tan_cond, 0);
}

TEST(ExtractTrimmedFromTemp, WholeRangeCopiesEverything) {
    const std::vector<double> K = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    b_spline_ent temp(3, K, bspl_test::SAMPLE_CUBIC.control_points(K), {1, 2, 1, 0.5, 1}, 9);
    temp.b->flip = -1;
    b_spline_ent dest(3, {}, {});
    ASSERT_EQ(extract_trimmed_from_temp(dest.ent(), 0.0, 1.0, temp.ent()), K_OK);
    EXPECT_EQ(knots_of(dest.ent()), K);
    EXPECT_EQ(points_of(dest.b), points_of(temp.b));
    ASSERT_EQ(xar_count(&dest.b->weights), 5);
    EXPECT_EQ(dest.b->weights[1], 2.0);
    EXPECT_EQ(dest.b->tan_cond, 9);
    EXPECT_EQ(dest.b->flip, -1);
}

} // namespace
