// Interpolation conditions: records, filling from a source, collocation rows, fit sampling.
#include <sectools/interp_conds.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bspline_sample.h"
#include "ent_owned.h"
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/bspline_eval.h>

namespace {

using ent_test::ent_ptr;

// The quadratic Bezier through (0,0,0), (1,2,0), (2,0,0): P(t) = (2t, 4t(1-t), 0),
// P'(t) = (2, 4 - 8t, 0), P'' = (0, -8, 0).
ent_ptr quad_bezier() {
    bspl_test::curve_data d;
    d.degree = 2;
    d.knots = {0, 0, 0, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 2, 0, 2, 0, 0};
    return ent_ptr(bspl_test::make_entity(d));
}

// A straight B-spline from (0,0,z) to (1,0,z).
ent_ptr straight(double z) {
    bspl_test::curve_data d;
    d.degree = 1;
    d.knots = {0, 0, 1, 1};
    d.pnts = {0, 0, z, 1, 0, z};
    return ent_ptr(bspl_test::make_entity(d));
}

struct cond_holder {
    interp_cond* conds = nullptr;
    ~cond_holder() { free_interp_conds(&conds); }
};

TEST(InterpConds, EndRecordsWantDerivativesByFlags) {
    const double t[3] = {0.0, 0.5, 1.0};
    struct row {
        int flags;
        int want[3][3]; // point, first, second derivative of each record
    } rows[] = {
        {3, {{1, 1, 1}, {1, 0, 0}, {1, 1, 1}}},
        {0, {{1, 1, 0}, {1, 0, 0}, {1, 1, 0}}},
        {1, {{1, 1, 1}, {1, 0, 0}, {1, 1, 0}}},
        {2, {{1, 1, 0}, {1, 0, 0}, {1, 1, 1}}},
    };
    for (const row& r : rows) {
        cond_holder h;
        h.conds = make_interp_conds(3, t, r.flags);
        ASSERT_NE(h.conds, nullptr);
        ASSERT_EQ(xar_count(&h.conds), 3);
        for (int i = 0; i < 3; ++i) {
            const interp_cond& c = h.conds[i];
            EXPECT_EQ(c.param, t[i]);
            EXPECT_EQ(c.want_point, r.want[i][0]) << r.flags << " record " << i;
            EXPECT_EQ(c.want_deriv1, r.want[i][1]) << r.flags << " record " << i;
            EXPECT_EQ(c.want_deriv2, r.want[i][2]) << r.flags << " record " << i;
            EXPECT_EQ(c.point, nullptr);
            EXPECT_EQ(c.deriv1, nullptr);
            EXPECT_EQ(c.deriv2, nullptr);
        }
        double* params = interp_cond_params(h.conds);
        ASSERT_EQ(xar_count(&params), 3);
        EXPECT_EQ(params[1], 0.5);
        xar_free(&params);
    }
    EXPECT_EQ(make_interp_conds(0, t, 0), nullptr);
    EXPECT_EQ(interp_cond_params(nullptr), nullptr);
    free_interp_conds(nullptr);
}

TEST(InterpConds, CompareWithinOneBillionth) {
    const double one = 1.0, close = 1.0 + 5e-10, far = 1.0 + 2e-9, below = 1.0 - 2e-9;
    EXPECT_EQ(compare_params_tol(&one, &close), 0);
    EXPECT_EQ(compare_params_tol(&close, &one), 0);
    EXPECT_EQ(compare_params_tol(&one, &far), -1);
    EXPECT_EQ(compare_params_tol(&far, &one), 1);
    EXPECT_EQ(compare_params_tol(&below, &one), -1);
    EXPECT_EQ(compare_params_tol(nullptr, &one), 0);
    EXPECT_EQ(compare_params_tol(&one, nullptr), 0);
}

TEST(InterpConds, FillEvaluatesOnlyTheWantedVectors) {
    ent_ptr src = quad_bezier();
    const double t[3] = {0.0, 0.25, 1.0};
    cond_holder h;
    h.conds = make_interp_conds(3, t, 1);
    fit_context ctx{};
    ctx.source = src.get();
    ctx.conds = h.conds;
    // Within 1e-9 of the record's parameter: that record is filled at its own parameter.
    ASSERT_EQ(fill_interp_cond(&ctx, 0.25 + 4e-10), 0);
    const interp_cond& mid = h.conds[1];
    ASSERT_NE(mid.point, nullptr);
    EXPECT_EQ(mid.deriv1, nullptr);
    EXPECT_EQ(mid.deriv2, nullptr);
    EXPECT_NEAR(mid.point[0], 0.5, 1e-14);
    EXPECT_NEAR(mid.point[1], 0.75, 1e-14);
    ASSERT_EQ(fill_interp_cond(&ctx, 0.0), 0);
    const interp_cond& first = h.conds[0];
    ASSERT_TRUE(first.point && first.deriv1 && first.deriv2);
    EXPECT_NEAR(first.deriv1[0], 2.0, 1e-12);
    EXPECT_NEAR(first.deriv1[1], 4.0, 1e-12);
    EXPECT_NEAR(first.deriv2[1], -8.0, 1e-12);
    // No record at 0.5: nothing happens.
    ASSERT_EQ(fill_interp_cond(&ctx, 0.5), 0);
    EXPECT_EQ(h.conds[2].point, nullptr);
    EXPECT_EQ(fill_interp_cond(nullptr, 0.0), K_FAILED);
    fit_context no_src{};
    no_src.conds = h.conds;
    EXPECT_EQ(fill_interp_cond(&no_src, 0.0), K_FAILED);
    fit_context no_conds{};
    no_conds.source = src.get();
    EXPECT_EQ(fill_interp_cond(&no_conds, 0.0), K_FAILED);
}

TEST(InterpConds, MoveHandsOverVectorsOnce) {
    ent_ptr src = quad_bezier();
    const double t[2] = {0.0, 1.0};
    cond_holder h;
    h.conds = make_interp_conds(2, t, 0);
    fit_context ctx{};
    ctx.source = src.get();
    ctx.conds = h.conds;
    ASSERT_EQ(fill_interp_cond(&ctx, 1.0), 0);
    interp_cond dst{};
    double* p = h.conds[1].point;
    ASSERT_EQ(move_interp_cond(&dst, &h.conds[1]), &dst);
    EXPECT_EQ(dst.point, p);
    EXPECT_EQ(h.conds[1].point, nullptr);
    EXPECT_EQ(h.conds[1].deriv1, nullptr);
    EXPECT_EQ(dst.param, 1.0);
    EXPECT_EQ(dst.want_deriv1, 1);
    EXPECT_NEAR(dst.point[0], 2.0, 1e-14);
    EXPECT_EQ(free_interp_cond(&dst), 0);
    EXPECT_EQ(dst.point, nullptr);
    EXPECT_EQ(move_interp_cond(nullptr, &dst), nullptr);
    EXPECT_EQ(move_interp_cond(&dst, nullptr), nullptr);
}

TEST(InterpConds, AppendAddsRecordAndParameter) {
    interp_cond* conds = nullptr;
    double* params = nullptr;
    append_interp_cond(1, 0, 0, &conds, &params, 0.2);
    append_interp_cond(1, 1, 1, &conds, &params, 0.7);
    ASSERT_EQ(xar_count(&conds), 2);
    ASSERT_EQ(xar_count(&params), 2);
    EXPECT_EQ(conds[1].param, 0.7);
    EXPECT_EQ(conds[1].want_deriv2, 1);
    EXPECT_EQ(conds[0].want_deriv1, 0);
    EXPECT_EQ(params[0], 0.2);
    EXPECT_EQ(interp_conds_row_count(2, conds, 1, 1), 4);
    free_interp_conds(&conds);
    xar_free(&params);
    EXPECT_EQ(conds, nullptr);
}

TEST(InterpConds, RowCountAlongEitherIndex) {
    // A 2 x 2 grid: records 0, 1 along the first index, 0, 2 along the second.
    interp_cond* conds = nullptr;
    double* params = nullptr;
    append_interp_cond(1, 1, 0, &conds, &params, 0.0); // 2 rows
    append_interp_cond(1, 0, 0, &conds, &params, 1.0); // 1
    append_interp_cond(1, 1, 1, &conds, &params, 0.0); // 3
    append_interp_cond(1, 0, 0, &conds, &params, 1.0);
    EXPECT_EQ(interp_conds_row_count(2, conds, 2, 1), 3);
    EXPECT_EQ(interp_conds_row_count(2, conds, 2, 0), 5);
    free_interp_conds(&conds);
    xar_free(&params);
}

// Cubic Bernstein polynomials on [0, 1] and their derivatives, by hand.
double bern3(int i, double u) {
    const double c[4] = {1, 3, 3, 1};
    return c[i] * std::pow(u, i) * std::pow(1 - u, 3 - i);
}

TEST(InterpConds, SingleSegmentCollocationIsBernstein) {
    interp_cond* conds = nullptr;
    double* params = nullptr;
    append_interp_cond(1, 1, 0, &conds, &params, 0.0);
    append_interp_cond(1, 0, 0, &conds, &params, 1.0 / 3.0);
    append_interp_cond(1, 0, 0, &conds, &params, 1.0);
    // Right-hand sides: points (i, 10 i, 0), derivative (7, 8, 9).
    const double pts[3][3] = {{0, 0, 0}, {1, 10, 0}, {2, 20, 0}};
    for (int i = 0; i < 3; ++i) {
        conds[i].point = new double[3]{pts[i][0], pts[i][1], pts[i][2]};
    }
    conds[0].deriv1 = new double[3]{7, 8, 9};
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    std::vector<double> m(16, -1.0), rhs(12, -1.0);
    colloc_setup s{conds, 1, 3, 3, 1, m.data(), rhs.data(), knots, 8};
    collocation_matrix(&s, 3, 1);
    // Rows: point at 0, derivative at 0, point at 1/3, point at 1.
    const double want[4][4] = {
        {1, 0, 0, 0},
        {-3, 3, 0, 0},
        {bern3(0, 1.0 / 3), bern3(1, 1.0 / 3), bern3(2, 1.0 / 3), bern3(3, 1.0 / 3)},
        {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m[r * 4 + j], want[r][j], 1e-14) << r << "," << j;
    EXPECT_NEAR(want[2][1], 12.0 / 27.0, 1e-15);
    // Right-hand sides: nc = 4 values per coordinate.
    const double want_x[4] = {0, 7, 1, 2}, want_y[4] = {0, 8, 10, 20}, want_z[4] = {0, 9, 0, 0};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(rhs[0 * 4 + r], want_x[r]);
        EXPECT_EQ(rhs[1 * 4 + r], want_y[r]);
        EXPECT_EQ(rhs[2 * 4 + r], want_z[r]);
    }
    for (int i = 0; i < 3; ++i) {
        delete[] conds[i].point;
        conds[i].point = nullptr;
    }
    delete[] conds[0].deriv1;
    conds[0].deriv1 = nullptr;
    free_interp_conds(&conds);
    xar_free(&params);
}

TEST(InterpConds, CollocationRowInSecondSpan) {
    // A cubic with an interior knot at 0.5: five basis functions. The row at 0.75 times the
    // control points must give the curve's point there.
    bspl_test::curve_data d;
    d.degree = 3;
    d.knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 3, 0, 2, -1, 0, 4, 2, 0, 5, 0, 0};
    ent_ptr curve(bspl_test::make_entity(d));
    interp_cond* conds = nullptr;
    double* params = nullptr;
    append_interp_cond(1, 1, 0, &conds, &params, 0.75);
    std::vector<double> m(2 * 5, -1.0);
    colloc_setup s{conds, 1, 3, 3, 0, m.data(), nullptr, d.knots.data(), 9};
    collocation_matrix(&s, 1, 1);
    EXPECT_EQ(m[0], 0.0);
    EXPECT_EQ(m[5], 0.0);
    double sum = 0.0, x = 0.0, y = 0.0, dx = 0.0, dsum = 0.0;
    for (int j = 1; j < 5; ++j) {
        EXPECT_GT(m[j], 0.0) << j;
        sum += m[j];
        dsum += m[5 + j];
        x += m[j] * d.pnts[3 * j];
        y += m[j] * d.pnts[3 * j + 1];
        dx += m[5 + j] * d.pnts[3 * j];
    }
    EXPECT_NEAR(sum, 1.0, 1e-14);
    EXPECT_NEAR(dsum, 0.0, 1e-12);
    double p[3], d1[3];
    ASSERT_EQ(eval_b_spline_limit(curve.get(), 0.75, 0, 1, p, d1, nullptr, nullptr, nullptr), K_OK);
    EXPECT_NEAR(x, p[0], 1e-13);
    EXPECT_NEAR(y, p[1], 1e-13);
    EXPECT_NEAR(dx, d1[0], 1e-12);
    free_interp_conds(&conds);
    xar_free(&params);
}

TEST(InterpConds, StridedCopyLayouts) {
    // Two lines of three rows, two columns: value (row, col) = 10 row + col.
    std::vector<double> src(12);
    for (int row = 0; row < 6; ++row)
        for (int j = 0; j < 2; ++j)
            src[row * 2 + j] = 10 * row + j;
    std::vector<double> g(12, -1), u(12, -1);
    strided_copy(2, src.data(), 3, 2, 1, g.data());
    strided_copy(2, src.data(), 3, 2, 0, u.data());
    // Grouped: line 0 column 0, line 0 column 1, line 1 column 0, line 1 column 1.
    const double want_g[12] = {0, 10, 20, 1, 11, 21, 30, 40, 50, 31, 41, 51};
    // Not grouped: column 0 of both lines, then column 1 of both.
    const double want_u[12] = {0, 10, 20, 30, 40, 50, 1, 11, 21, 31, 41, 51};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(g[i], want_g[i]) << i;
        EXPECT_EQ(u[i], want_u[i]) << i;
    }
}

TEST(InterpConds, DeviationAndIntervalCheck) {
    ent_ptr src = straight(0.0);
    ent_ptr same = straight(0.0);
    ent_ptr lifted = straight(0.1);
    fit_context ctx{};
    ctx.source = src.get();
    ctx.tol = 0.05;
    ctx.range_lo = 0.0;
    ctx.range_hi = 1.0;
    double d[3] = {9, 9, 9};
    fit_deviation(lifted.get(), &ctx, d, 0.3);
    EXPECT_NEAR(d[0], 0.0, 1e-15);
    EXPECT_NEAR(d[2], 0.1, 1e-15);
    fit_check_hit* found = nullptr;
    EXPECT_EQ(check_fit_interval(same.get(), &ctx, 0.2, 0.8, &found), 0);
    EXPECT_EQ(xar_count(&found), 0);
    EXPECT_EQ(check_fit_interval(lifted.get(), &ctx, 0.2, 0.8, &found), 0);
    ASSERT_EQ(xar_count(&found), 1);
    // Equal deviations everywhere: the first sample (a third of the way) is kept.
    EXPECT_EQ(found[0].m, 2);
    EXPECT_NEAR(found[0].param, 0.4, 1e-15);
    xar_free(&found);
    // The fitted curve covers the window 0.5 .. 1 of the source: its 0.5 is the source's 0.75.
    ctx.range_lo = 0.5;
    ctx.source = quad_bezier().release();
    ent_ptr own_src(const_cast<sec_entity*>(ctx.source));
    fit_deviation(src.get(), &ctx, d, 0.75);
    EXPECT_NEAR(d[0], 0.5 - 1.5, 1e-14);
    EXPECT_NEAR(d[1], -0.75, 1e-14);
    // Too short a window, or null arguments: nothing written.
    ctx.range_hi = ctx.range_lo + 1e-10;
    d[0] = 42;
    fit_deviation(src.get(), &ctx, d, 0.5);
    EXPECT_EQ(d[0], 42);
    EXPECT_EQ(check_fit_interval(nullptr, &ctx, 0, 1, &found), K_FAILED);
    EXPECT_EQ(check_fit_interval(src.get(), nullptr, 0, 1, &found), K_FAILED);
    EXPECT_EQ(check_fit_interval(src.get(), &ctx, 0, 1, nullptr), K_FAILED);
}

TEST(InterpConds, SubIntervalScalesDerivatives) {
    ent_ptr src = quad_bezier();
    sub_interval_rec rec{src.get(), 0.2, 0.6};
    double p[3], d1[3], d2[3];
    EXPECT_EQ(eval_sub_interval(0.5, &rec, p, d1, d2), 0);
    // t = 0.4: P = (0.8, 0.96, 0), P' = (2, 0.8, 0), P'' = (0, -8, 0).
    EXPECT_NEAR(p[0], 0.8, 1e-14);
    EXPECT_NEAR(p[1], 0.96, 1e-14);
    EXPECT_NEAR(d1[0], 0.8, 1e-14);
    EXPECT_NEAR(d1[1], 0.32, 1e-14);
    EXPECT_NEAR(d2[1], -8.0 * 0.16, 1e-12);
}

TEST(InterpConds, SnapToBreakInsideWindow) {
    double* breaks = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    const double b[5] = {0, 0.25, 0.5, 0.75, 1};
    xar_append(&breaks, 5, b);
    struct row {
        double lo, hi, worst, want;
    } rows[] = {
        {0.0, 1.0, 0.6, 0.5},  // the break below the worst parameter
        {0.5, 1.0, 0.6, 0.75}, // 0.5 is the window's end: the next break
        {0.75, 1.0, 0.8, 0.8}, // no break strictly inside: unchanged
        {0.0, 0.25, 0.1, 0.1}, // likewise at the low end
        {0.0, 1.0, 1.0, 1.0},  // at the last break
    };
    for (const row& r : rows) {
        fit_context ctx{};
        ctx.range_lo = r.lo;
        ctx.range_hi = r.hi;
        ctx.worst_param = r.worst;
        ctx.breaks = breaks;
        EXPECT_NEAR(snap_param_to_knot(&ctx), r.want, 1e-15)
            << r.lo << " " << r.hi << " " << r.worst;
        ctx.breaks = nullptr;
        EXPECT_EQ(snap_param_to_knot(&ctx), r.worst);
    }
    // Breaks in the source's own units (2 .. 6) normalise to 0 .. 1.
    const double raw[3] = {2, 3, 6};
    double* scaled = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    xar_append(&scaled, 3, raw);
    fit_context ctx{};
    ctx.range_hi = 1.0;
    ctx.worst_param = 0.7;
    ctx.breaks = scaled;
    EXPECT_NEAR(snap_param_to_knot(&ctx), 0.25, 1e-15);
    EXPECT_EQ(snap_param_to_knot(nullptr), -1.0);
    xar_free(&scaled);
    xar_free(&breaks);
}

} // namespace
