// B-splines converted into interpolating splines: exact reproduction of cubics, storage kinds,
// periodic curves, sample parameters and the small helpers.
#include <sectools/bspline_to_spline.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "bspline_sample.h"
#include "ent_owned.h"
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/linalg.h>
#include <qb/mem.h>
#include <qb/xar.h>
#include <sectools/ent_eval.h>

namespace {

using ent_test::ent_ptr;

const sec_spline* as_spline(const ent_ptr& e) {
    return reinterpret_cast<const sec_spline*>(e.get());
}

// The spline and the B-spline agree at many parameters (both over 0 .. 1 of their range).
void expect_same_curve(const sec_entity* a, const sec_entity* b, double tol) {
    for (int i = 0; i <= 200; ++i) {
        const double t = i / 200.0;
        double pa[3], pb[3], da[3], db[3];
        ASSERT_EQ(eval_section_entity(a, t, pa, da, nullptr), K_OK);
        eval_section_entity(b, t, pb, db, nullptr);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(pa[k], pb[k], tol) << "t " << t;
            EXPECT_NEAR(da[k], db[k], 10 * tol) << "t " << t;
        }
    }
}

TEST(BsplineToSpline, CubicBezierGivesEndsAndEndDerivatives) {
    bspl_test::curve_data d;
    d.degree = 3;
    d.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0};
    ent_ptr bs(bspl_test::make_entity(d));
    ent_ptr sp(bspline_to_new_spline(bs.get()));
    ASSERT_NE(sp, nullptr);
    const sec_spline* s = as_spline(sp);
    ASSERT_EQ(xar_count(&s->params), 2);
    EXPECT_EQ(s->params[0], 0.0);
    EXPECT_EQ(s->params[1], 1.0);
    EXPECT_NEAR(s->i_pnts[1][0], 4.0, 1e-15);
    // End derivatives of a cubic Bezier: 3 (P1 - P0) and 3 (P3 - P2).
    EXPECT_NEAR(s->tangts[0][0], 3.0, 1e-13);
    EXPECT_NEAR(s->tangts[0][1], 6.0, 1e-13);
    EXPECT_NEAR(s->tangts[1][0], 3.0, 1e-13);
    EXPECT_NEAR(s->tangts[1][1], -6.0, 1e-13);
    EXPECT_NEAR(s->tangts[1][2], -3.0, 1e-13);
    expect_same_curve(bs.get(), sp.get(), 1e-12);
}

TEST(BsplineToSpline, ClampedCubicKeepsKnotValuesAndCurve) {
    bspl_test::curve_data d;
    d.degree = 3;
    d.knots = {2, 2, 2, 2, 3, 5, 5, 5, 5};
    d.pnts = {0, 0, 0, 1, 3, 0, 2, -1, 1, 4, 2, 0, 5, 0, 2};
    ent_ptr bs(bspl_test::make_entity(d));
    bs->flip = -1;
    reinterpret_cast<sec_b_spline*>(bs.get())->tan_cond = 3;
    ent_ptr sp(bspline_to_new_spline(bs.get()));
    ASSERT_NE(sp, nullptr);
    const sec_spline* s = as_spline(sp);
    ASSERT_EQ(xar_count(&s->params), 3);
    EXPECT_EQ(s->params[0], 2.0);
    EXPECT_EQ(s->params[1], 3.0);
    EXPECT_EQ(s->params[2], 5.0);
    EXPECT_EQ(s->flip, -1);
    EXPECT_EQ(s->tan_cond, 3);
    expect_same_curve(bs.get(), sp.get(), 1e-12);
}

TEST(BsplineToSpline, RandomCubicsReproducedExactly) {
    std::mt19937 rng(7);
    for (int n = 4; n <= 9; ++n) {
        const auto d = bspl_test::random_curve(rng, bspl_test::curve_kind::plain, 3, n);
        ent_ptr bs(bspl_test::make_entity(d));
        ent_ptr sp(bspline_to_new_spline(bs.get()));
        ASSERT_NE(sp, nullptr);
        SCOPED_TRACE(n);
        expect_same_curve(bs.get(), sp.get(), 1e-11);
    }
}

TEST(BsplineToSpline, HigherDegreeMatchesAtKnots) {
    // A quartic: the spline matches point and derivative at the knots only.
    bspl_test::curve_data d;
    d.degree = 4;
    d.knots = {0, 0, 0, 0, 0, 0.4, 1, 1, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 1, 0, 2, 3, 0, 3, -1, 0, 4, 2, 0, 5, 0, 0};
    ent_ptr bs(bspl_test::make_entity(d));
    ent_ptr sp(bspline_to_new_spline(bs.get()));
    const sec_spline* s = as_spline(sp);
    ASSERT_EQ(xar_count(&s->params), 3);
    double p[3], dd[3];
    eval_section_entity(bs.get(), 0.4, p, dd, nullptr);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(s->i_pnts[1][k], p[k], 1e-13);
        EXPECT_NEAR(s->tangts[1][k], dd[k], 1e-12); // knot range 1: same derivative
    }
}

TEST(BsplineToSpline, StorageKindsMustAgree) {
    bspl_test::curve_data d;
    d.degree = 3;
    d.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0};
    ent_ptr huge(bspl_test::make_entity(d, true));
    ent_ptr sp(alloc_spline());
    const double keep = 7.0;
    xar_append(&reinterpret_cast<sec_spline*>(sp.get())->params, 1, &keep);
    EXPECT_EQ(bspline_to_existing_spline(huge.get(), sp.get()), K_NOT_IMPLEMENTED);
    // The spline is untouched.
    ASSERT_EQ(xar_count(&as_spline(sp)->params), 1);
    EXPECT_EQ(as_spline(sp)->params[0], 7.0);
    // Segmented into segmented works.
    auto* hs = static_cast<sec_entity*>(getmem(sizeof(sec_huge_spline)));
    hs->type = SEC_ENT_HUGE_SPLINE;
    init_huge_spline(hs);
    EXPECT_EQ(bspline_to_existing_spline(huge.get(), hs), K_OK);
    const auto* h = reinterpret_cast<const sec_huge_spline*>(hs);
    ASSERT_EQ(har_total(h->params), 2);
    EXPECT_NEAR(static_cast<const double*>(har_access(h->i_pnts, 1))[0], 4.0, 1e-15);
    EXPECT_NEAR(static_cast<const double*>(har_access(h->tangts, 0))[1], 6.0, 1e-13);
    // A plain B-spline into the segmented spline: refused.
    ent_ptr plain(bspl_test::make_entity(d));
    EXPECT_EQ(bspline_to_existing_spline_low(3, plain.get(), 8, hs), K_NOT_IMPLEMENTED);
    EXPECT_EQ(har_total(h->params), 2);
    clean_huge_spline(hs);
    rlsmem(hs);
}

TEST(BsplineToSpline, BadKnotCountEmptiesSpline) {
    bspl_test::curve_data d;
    d.degree = 3;
    d.knots = {0, 0, 0, 0, 1, 1, 1}; // one knot short
    d.pnts = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0};
    ent_ptr bs(bspl_test::make_entity(d));
    ent_ptr sp(alloc_spline());
    EXPECT_EQ(bspline_to_existing_spline(bs.get(), sp.get()), K_DEGENERATE);
    EXPECT_EQ(xar_count(&as_spline(sp)->params), 0);
    EXPECT_EQ(xar_count(&as_spline(sp)->i_pnts), 0);
}

TEST(BsplineToSpline, PeriodicCurveOverEveryKnot) {
    std::mt19937 rng(11);
    const auto d = bspl_test::random_curve(rng, bspl_test::curve_kind::periodic, 3, 6);
    ent_ptr bs(bspl_test::make_entity(d));
    ent_ptr sp(alloc_spline());
    ASSERT_EQ(bspline_to_spline_periodic(bs.get(), sp.get()), K_OK);
    const sec_spline* s = as_spline(sp);
    ASSERT_EQ(xar_count(&s->params), 7);
    EXPECT_EQ(s->tan_cond, SEC_TAN_PERIODIC);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(s->params[i], d.knots[i]);
    // Start and end of the period: the same point.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(s->i_pnts[0][k], s->i_pnts[6][k], 1e-12);
    expect_same_curve(bs.get(), sp.get(), 1e-11);
    // A clamped curve is not periodic.
    const auto c = bspl_test::random_curve(rng, bspl_test::curve_kind::plain, 3, 6);
    ent_ptr cl(bspl_test::make_entity(c));
    EXPECT_EQ(bspline_to_spline_periodic(cl.get(), sp.get()), K_FAILED);
    EXPECT_EQ(bspline_to_existing_spline(cl.get(), sp.get()), K_OK);
}

TEST(BsplineToSpline, RangeFormStopsAtKnot) {
    bspl_test::curve_data d;
    d.degree = 3;
    d.knots = {0, 0, 0, 0, 0.25, 0.5, 1, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 3, 0, 2, -1, 1, 4, 2, 0, 5, 0, 2, 6, 1, 0};
    ent_ptr bs(bspl_test::make_entity(d));
    ent_ptr sp(bspline_to_new_spline_range(bs.get(), 5));
    ASSERT_NE(sp, nullptr);
    ASSERT_EQ(xar_count(&as_spline(sp)->params), 2);
    EXPECT_EQ(as_spline(sp)->params[1], 0.25);
}

TEST(BsplineToSpline, SampleParamsSplitCoincidentKnotPoints) {
    // Quadratic with knots 0 0 0 0.5 1 1 1: C(0) = P0, C(0.5) = (P1 + P2) / 2, C(1) = P3, all at
    // the origin.
    bspl_test::curve_data d;
    d.degree = 2;
    d.knots = {0, 0, 0, 0.5, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 1, 0, -1, -1, 0, 0, 0, 0};
    ent_ptr bs(bspl_test::make_entity(d));
    bspl_sample_rec* recs = nullptr;
    ASSERT_EQ(b_spline_sample_params(bs.get(), &recs), 4);
    const double want[5] = {0, 0.25, 0.5, 0.75, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(recs[i].param, want[i]);
    // An open Bezier: its two end knots.
    bspl_test::curve_data b;
    b.degree = 3;
    b.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    b.pnts = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0};
    ent_ptr bz(bspl_test::make_entity(b));
    ASSERT_EQ(b_spline_sample_params(bz.get(), &recs), 1);
    EXPECT_EQ(recs[1].param, 1.0);
    xar_free(&recs);
}

TEST(BsplineToSpline, ApproximationNeedsAnInterval) {
    bspl_test::curve_data b;
    b.degree = 3;
    b.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    b.pnts = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0};
    ent_ptr bz(bspl_test::make_entity(b));
    ent_ptr sp(alloc_spline());
    sp->flip = -1;
    EXPECT_EQ(approx_b_spline_by_spline(bz.get(), 0.4, 0.4, sp.get()), 3);
    EXPECT_EQ(sp->flip, 1);
    EXPECT_EQ(xar_count(&as_spline(sp)->params), 0);
}

TEST(BsplineToSpline, LengthResidualPhases) {
    // Length 2 t over t in 0 .. 1.
    spl_data* len = alloc_spl_data();
    len->dim = 1;
    resize_spl_data(len, 2);
    len->params[0] = 0, len->params[1] = 1;
    len->pnts[0] = 0, len->pnts[1] = 2;
    len->tangts[0] = 2, len->tangts[1] = 2;
    spl_length_target data{len, 1.0};
    double v = 0.0;
    EXPECT_EQ(spl_length_residual(0.25, &data, 1, &v), 0);
    EXPECT_NEAR(v, -0.5, 1e-15);
    EXPECT_EQ(spl_length_residual(0.75, &data, 1, &v), 0);
    EXPECT_NEAR(v, 0.5, 1e-15);
    v = 5e-10;
    EXPECT_EQ(spl_length_residual(0.5, &data, 0, &v), 0);
    v = -2e-9;
    EXPECT_EQ(spl_length_residual(0.5, &data, 0, &v), 1);
    EXPECT_EQ(spl_length_residual(0.5, &data, 2, &v), 30);
    // The base library's root finder reaches t = 0.5.
    double t = 0.0;
    EXPECT_EQ(findroot(spl_length_residual, &t, 0.0, 1.0, &data), 0);
    EXPECT_NEAR(t, 0.5, 1e-9);
    release_spl_data(len);
}

TEST(BsplineToSpline, ComponentWorkArray) {
    ent_ptr owner;
    auto* cc = ent_test::make<sec_compcrv>(SEC_ENT_COMPCRV, owner);
    const sec_compref none[3] = {};
    if (!cc->comprefs)
        cc->comprefs = static_cast<sec_compref*>(xar_alloc(0, sizeof(sec_compref), 2));
    xar_append(&cc->comprefs, 3, none);
    int32_t* work = nullptr;
    EXPECT_EQ(alloc_comprefs_work_array(owner.get(), &work), 0);
    ASSERT_EQ(xar_count(&work), 3);
    EXPECT_EQ(work[2], 0);
    xar_free(&work);
    EXPECT_EQ(alloc_comprefs_work_array(owner.get(), nullptr), 0);
    xar_resize(&cc->comprefs, 0);
}

} // namespace
