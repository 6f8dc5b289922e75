// Entity portions as B-splines: the exact paths, the adaptive fit against closed forms, the
// collocation and global interpolation systems, and the extension by refitting.
#include <sectools/ent_bspline_approx.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "bspline_sample.h"
#include "ent_owned.h"
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/bspline_basis.h>
#include <sectools/bspline_eval.h>
#include <sectools/ent_eval.h>

namespace {

using ent_test::ent_ptr;
using ent_test::kPi;
using ent_test::set3;

const sec_b_spline* bs_of(const sec_entity* e) {
    return reinterpret_cast<const sec_b_spline*>(e);
}

// An arc_z about the origin in the plane z = 0, radius 2, angles a0 .. a1.
void make_arc(double a0, double a1, ent_ptr& owner) {
    auto* a = ent_test::make<sec_arc_z>(SEC_ENT_ARC_Z, owner);
    set3(a->center, 0, 0, 0);
    a->radius = 2;
    set3(a->end1, 2, 0, 0);
    set3(a->z_vec, 0, 0, 1);
    a->t0 = a0;
    a->t1 = a1;
}

// Largest distance of the B-spline's samples from the circle of radius r about the origin.
double circle_error(const sec_entity* b, double r) {
    double worst = 0.0;
    for (int i = 0; i <= 1000; ++i) {
        double p[3];
        eval_section_entity(b, i / 1000.0, p, nullptr, nullptr);
        worst = std::max(worst, std::fabs(std::hypot(p[0], p[1]) - r) + std::fabs(p[2]));
    }
    return worst;
}

TEST(EntBsplineApprox, LinePortionIsStraight) {
    ent_ptr owner;
    auto* l = ent_test::make<sec_line>(SEC_ENT_LINE, owner);
    set3(l->end1, 0, 0, 0);
    set3(l->end2, 4, 2, 0);
    sec_entity* out = nullptr;
    ASSERT_EQ(entity_piece_to_b_spline(owner.get(), 1e-6, 8, 0.25, 0.75, &out), K_OK);
    ent_ptr own(out);
    const sec_b_spline* b = bs_of(out);
    EXPECT_EQ(b->degree, 1);
    ASSERT_EQ(xar_count(&b->params), 4);
    EXPECT_EQ(b->params[0], 0.25);
    EXPECT_EQ(b->params[1], 0.25);
    EXPECT_EQ(b->params[2], 0.75);
    EXPECT_EQ(b->params[3], 0.75);
    EXPECT_NEAR(b->c_pnts[0][0], 1.0, 1e-15);
    EXPECT_NEAR(b->c_pnts[0][1], 0.5, 1e-15);
    EXPECT_NEAR(b->c_pnts[1][0], 3.0, 1e-15);
    EXPECT_NEAR(b->c_pnts[1][1], 1.5, 1e-15);
}

TEST(EntBsplineApprox, EmptyOrReversedIntervalRefused) {
    ent_ptr owner;
    auto* l = ent_test::make<sec_line>(SEC_ENT_LINE, owner);
    set3(l->end2, 1, 0, 0);
    ent_ptr arc;
    make_arc(0.0, 2.0, arc);
    for (const sec_entity* e :
         {static_cast<const sec_entity*>(owner.get()), static_cast<const sec_entity*>(arc.get())}) {
        sec_entity* out = nullptr;
        EXPECT_EQ(entity_piece_to_b_spline(e, 1e-6, 8, 0.7, 0.2, &out), K_FAILED);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(entity_piece_to_b_spline(e, 1e-6, 8, 0.5, 0.5, &out), K_FAILED);
        EXPECT_EQ(entity_piece_to_b_spline(e, 1e-6, 8, std::nan(""), 0.5, &out), K_FAILED);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(entity_piece_to_b_spline(nullptr, 1e-6, 8, 0.0, 1.0, nullptr), K_FAILED);
    EXPECT_EQ(approx_entity_b_spline(arc.get(), 0, 8, 1e-6, 0.7, 0.2, nullptr, nullptr), nullptr);
}

TEST(EntBsplineApprox, SingleSegmentCubicTrimmedExactly) {
    bspl_test::curve_data d;
    d.degree = 3;
    d.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0};
    ent_ptr src(bspl_test::make_entity(d));
    sec_entity* out = nullptr;
    ASSERT_EQ(entity_piece_to_b_spline(src.get(), 1e-6, 8, 0.2, 0.7, &out), K_OK);
    ent_ptr own(out);
    EXPECT_EQ(bs_of(out)->degree, 3);
    for (int i = 0; i <= 20; ++i) {
        const double t = i / 20.0;
        double p[3], q[3];
        eval_section_entity(out, t, p, nullptr, nullptr);
        eval_section_entity(src.get(), 0.2 + 0.5 * t, q, nullptr, nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], q[k], 1e-13) << t;
    }
}

TEST(EntBsplineApprox, DegreeBelowFiveGivesNothing) {
    ent_ptr arc;
    make_arc(0.0, 2.0, arc);
    sec_entity* out = reinterpret_cast<sec_entity*>(&arc); // any non-null value
    EXPECT_EQ(entity_piece_to_b_spline(arc.get(), 1e-6, 4, 0.0, 1.0, &out), K_FAILED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(approx_entity_b_spline(arc.get(), 3, 4, 1e-6, 0.0, 1.0, nullptr, nullptr), nullptr);
}

TEST(EntBsplineApprox, ArcWithinToleranceByOneSegment) {
    ent_ptr arc;
    make_arc(0.3, 1.5, arc);
    for (double tol : {1e-3, 1e-6, 1e-9}) {
        sec_entity* out = nullptr;
        ASSERT_EQ(entity_piece_to_b_spline(arc.get(), tol, 12, 0.0, 1.0, &out), K_OK) << tol;
        ent_ptr own(out);
        EXPECT_LE(circle_error(out, 2.0), tol) << tol;
        EXPECT_LE(bs_of(out)->degree, 12);
        // Ends exact.
        double p[3];
        eval_section_entity(out, 0.0, p, nullptr, nullptr);
        EXPECT_NEAR(p[0], 2 * std::cos(0.3), 1e-12);
        eval_section_entity(out, 1.0, p, nullptr, nullptr);
        EXPECT_NEAR(p[1], 2 * std::sin(1.5), 1e-12);
    }
}

TEST(EntBsplineApprox, LongArcSplitsAndJoins) {
    ent_ptr arc;
    make_arc(0.0, 1.5 * kPi, arc);
    double* splits = nullptr;
    sec_entity* out = approx_entity_b_spline(arc.get(), 3, 5, 1e-8, 0.0, 1.0, &splits, nullptr);
    ASSERT_NE(out, nullptr);
    ent_ptr own(out);
    EXPECT_GT(xar_count(&splits), 0);
    for (int i = 0; i < xar_count(&splits); ++i) {
        EXPECT_GT(splits[i], 0.0);
        EXPECT_LT(splits[i], 1.0);
    }
    EXPECT_LE(bs_of(out)->degree, 5);
    EXPECT_LE(circle_error(out, 2.0), 1e-8);
    // Knots run over the portion's parameters.
    const sec_b_spline* b = bs_of(out);
    EXPECT_EQ(b->params[0], 0.0);
    EXPECT_NEAR(b->params[xar_count(&b->params) - 1], 1.0, 1e-15);
    xar_free(&splits);
}

TEST(EntBsplineApprox, SplitSnapsToSourceBreak) {
    // A cubic with a kink-free interior knot at 0.5 and high curvature change: with a maximum
    // degree of 5 and a tight tolerance the first split lands on the break.
    bspl_test::curve_data d;
    d.degree = 2;
    d.knots = {0, 0, 0, 0.5, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 3, 0, 2, -3, 0, 3, 0, 0};
    ent_ptr src(bspl_test::make_entity(d));
    double* breaks = nullptr;
    collect_breakpoints(bs_of(src.get())->params, 2, &breaks);
    double* splits = nullptr;
    sec_entity* out = approx_entity_b_spline(src.get(), 3, 5, 1e-10, 0.0, 1.0, &splits, breaks);
    ASSERT_NE(out, nullptr);
    ent_ptr own(out);
    ASSERT_GE(xar_count(&splits), 1);
    EXPECT_NEAR(splits[0], 0.5, 1e-15);
    for (int i = 0; i <= 200; ++i) {
        double p[3], q[3];
        eval_section_entity(out, i / 200.0, p, nullptr, nullptr);
        eval_section_entity(src.get(), i / 200.0, q, nullptr, nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], q[k], 1e-9) << i;
    }
    xar_free(&splits);
    xar_free(&breaks);
}

TEST(EntBsplineApprox, EndModeThreeGivesQuinticFirst) {
    // A cubic polynomial curve: the six end conditions fit it exactly at once.
    bspl_test::curve_data d;
    d.degree = 3;
    d.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0};
    ent_ptr src(bspl_test::make_entity(d));
    sec_entity* out = approx_entity_b_spline(src.get(), 3, 8, 1e-12, 0.0, 1.0, nullptr, nullptr);
    ASSERT_NE(out, nullptr);
    ent_ptr own(out);
    EXPECT_EQ(bs_of(out)->degree, 5);
    EXPECT_EQ(xar_count(&bs_of(out)->c_pnts), 6);
    // Without second derivatives: four conditions, a cubic.
    sec_entity* cub = approx_entity_b_spline(src.get(), 0, 8, 1e-12, 0.0, 1.0, nullptr, nullptr);
    ASSERT_NE(cub, nullptr);
    ent_ptr own2(cub);
    EXPECT_EQ(bs_of(cub)->degree, 3);
    EXPECT_NEAR(bs_of(cub)->c_pnts[1][1], 2.0, 1e-12);
}

TEST(EntBsplineApprox, SolveNeedsMatchingCounts) {
    const double t[2] = {0.0, 1.0};
    interp_cond* conds = make_interp_conds(2, t, 0); // four rows
    double* knots = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
    const double k[6] = {0, 0, 0, 1, 1, 1}; // three control points
    xar_append(&knots, 6, k);
    double cp[12];
    EXPECT_EQ(solve_interp_conds(conds, 2, 1, 3, 1, 2, knots, cp), K_COUNT_MISMATCH);
    free_interp_conds(&conds);
    xar_free(&knots);
}

TEST(EntBsplineApprox, GlobalInterpolationWithDerivativeRows) {
    // The cubic on 0 0 0 0 0.5 1 1 1 1 from its point and derivative at 0, its point at 0.5, its
    // derivative and point at 1.
    bspl_test::curve_data d;
    d.degree = 3;
    d.knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 3, 0, 2, -1, 1, 4, 2, 0, 5, 0, 2};
    ent_ptr src(bspl_test::make_entity(d));
    const double params[5] = {0.0, 0.0, 0.5, 1.0, 1.0};
    const int orders[5] = {0, 1, 0, 1, 0};
    std::vector<double> data(15);
    for (int i = 0; i < 5; ++i) {
        double p[3], d1[3];
        eval_b_spline_limit(src.get(), params[i], 0, 1, p, d1, nullptr, nullptr, nullptr);
        for (int k = 0; k < 3; ++k)
            data[3 * i + k] = orders[i] ? d1[k] : p[k];
    }
    double* knots = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
    xar_append(&knots, 9, d.knots.data());
    double cp[15];
    ASSERT_EQ(b_spline_interp_derivs(data.data(), 3, orders, params, 3, knots, cp), 0);
    for (int i = 0; i < 15; ++i)
        EXPECT_NEAR(cp[i], d.pnts[i], 1e-12) << i;
    xar_free(&knots);
}

TEST(EntBsplineApprox, ExtendByRefitKeepsPolynomial) {
    // A cubic Bezier is one polynomial: extended to -0.5 .. 1.5 it is the same polynomial.
    bspl_test::curve_data d;
    d.degree = 3;
    d.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0};
    ent_ptr ref(bspl_test::make_entity(d)), ext(bspl_test::make_entity(d));
    double range[2] = {-0.5, 1.5};
    ASSERT_EQ(extend_b_spline_refit(ext.get(), range), 1);
    const sec_b_spline* b = bs_of(ext.get());
    EXPECT_EQ(b->params[0], -0.5);
    EXPECT_EQ(b->params[7], 1.5);
    for (int i = -10; i <= 30; ++i) {
        const double u = i / 20.0;
        double p[3], q[3];
        eval_b_spline_limit(ext.get(), u, 0, 1, p, nullptr, nullptr, nullptr, nullptr);
        eval_b_spline_limit(ref.get(), u, 0, 1, q, nullptr, nullptr, nullptr, nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], q[k], 1e-11) << u;
    }
    // Only the end: the start of the range becomes the first knot.
    ent_ptr end_only(bspl_test::make_entity(d));
    double r2[2] = {0.2, 2.0};
    ASSERT_EQ(extend_b_spline_refit(end_only.get(), r2), 1);
    EXPECT_EQ(r2[0], 0.0);
    EXPECT_EQ(bs_of(end_only.get())->params[7], 2.0);
    // Inside the curve: nothing to do.
    double r3[2] = {0.1, 0.9};
    EXPECT_EQ(extend_b_spline_refit(ref.get(), r3), 1);
    EXPECT_EQ(bs_of(ref.get())->params[0], 0.0);
    EXPECT_EQ(extend_b_spline_refit(nullptr, r3), 0);
    EXPECT_EQ(extend_b_spline_refit(ref.get(), nullptr), 0);
}

TEST(EntBsplineApprox, ExtendByRefitInteriorKnotsAndWeights) {
    // A rational quadratic with an interior knot of multiplicity 2: the samples at its knots are
    // kept, the end segments continue their own polynomials.
    bspl_test::curve_data d;
    d.degree = 2;
    d.knots = {0, 0, 0, 0.5, 0.5, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 2, 0, 2, 1, 0, 3, 2, 0, 4, 0, 0};
    d.weights = {1, 0.7, 1, 1.3, 1};
    ent_ptr ref(bspl_test::make_entity(d)), ext(bspl_test::make_entity(d));
    double range[2] = {-0.25, 1.25};
    ASSERT_EQ(extend_b_spline_refit(ext.get(), range), 1);
    ASSERT_NE(bs_of(ext.get())->weights, nullptr);
    for (double u : {-0.25, 0.0, 0.25, 0.5, 0.75, 1.0, 1.25}) {
        double p[3], q[3];
        eval_b_spline_limit(ext.get(), u, 0, u > 0.5 ? 1 : -1, p, nullptr, nullptr, nullptr,
                            nullptr);
        eval_b_spline_limit(ref.get(), u, 0, u > 0.5 ? 1 : -1, q, nullptr, nullptr, nullptr,
                            nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], q[k], 1e-11) << u;
    }
    // Periodic curves are not refitted.
    std::mt19937 rng(3);
    const auto per = bspl_test::random_curve(rng, bspl_test::curve_kind::periodic, 3, 6);
    ent_ptr pe(bspl_test::make_entity(per));
    double r[2] = {-1, 2};
    EXPECT_EQ(extend_b_spline_refit(pe.get(), r), 0);
}

} // namespace
