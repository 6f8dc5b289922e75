// Section entities converted to B-splines: exact lines, arcs and conics checked against their
// closed forms at many samples, splines and B-splines in either direction, and the unit range.
#include <sectools/ent_to_bspline.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "bspline_sample.h"
#include "ent_owned.h"
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/bspline_to_spline.h>
#include <sectools/conic_to_bspline.h>
#include <sectools/ent_eval.h>

namespace {

using ent_test::ent_ptr;
using ent_test::kPi;
using ent_test::set3;

const sec_b_spline* bs_of(const ent_ptr& e) {
    return reinterpret_cast<const sec_b_spline*>(e.get());
}

ent_ptr fresh_bspline() {
    return ent_ptr(alloc_b_spline());
}

// An arc_z in the plane z = 1 about (1, 2, 1), radius 2, from angle a0 to a1 (from +x).
ent_ptr arc_z(double a0, double a1, ent_ptr& owner) {
    auto* a = ent_test::make<sec_arc_z>(SEC_ENT_ARC_Z, owner);
    set3(a->center, 1, 2, 1);
    a->radius = 2;
    set3(a->end1, 3, 2, 1);
    set3(a->z_vec, 0, 0, 1);
    a->t0 = a0;
    a->t1 = a1;
    return nullptr;
}

// Every sample of the B-spline lies on the circle about c of radius r in its plane z = c[2].
void expect_on_circle(const sec_entity* b, const double* c, double r) {
    for (int i = 0; i <= 400; ++i) {
        double p[3];
        ASSERT_EQ(eval_section_entity(b, i / 400.0, p, nullptr, nullptr), K_OK);
        EXPECT_NEAR(std::hypot(p[0] - c[0], p[1] - c[1]), r, 1e-12) << i;
        EXPECT_NEAR(p[2], c[2], 1e-12) << i;
    }
}

void expect_point(const sec_entity* e, double t, double x, double y, double z, double tol) {
    double p[3];
    eval_section_entity(e, t, p, nullptr, nullptr);
    EXPECT_NEAR(p[0], x, tol) << t;
    EXPECT_NEAR(p[1], y, tol) << t;
    EXPECT_NEAR(p[2], z, tol) << t;
}

TEST(EntToBspline, LineIsCubicAtThirds) {
    ent_ptr owner;
    auto* l = ent_test::make<sec_line>(SEC_ENT_LINE, owner);
    set3(l->end1, 0, 0, 0);
    set3(l->end2, 3, 0, 0);
    ent_ptr out = fresh_bspline();
    ASSERT_EQ(entity_to_bspline(owner.get(), out.get()), K_OK);
    const sec_b_spline* b = bs_of(out);
    EXPECT_EQ(b->degree, 3);
    EXPECT_EQ(b->tan_cond, 3);
    EXPECT_EQ(b->weights, nullptr);
    ASSERT_EQ(xar_count(&b->params), 8);
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(b->params[i], knots[i]);
    ASSERT_EQ(xar_count(&b->c_pnts), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(b->c_pnts[i][0], i, 1e-14) << i;
        EXPECT_NEAR(b->c_pnts[i][1], 0.0, 1e-14) << i;
    }
    // A reversed line starts at its second end.
    owner->flip = -1;
    ASSERT_EQ(entity_to_bspline(owner.get(), out.get()), K_OK);
    EXPECT_NEAR(bs_of(out)->c_pnts[0][0], 3.0, 1e-14);
    EXPECT_NEAR(bs_of(out)->c_pnts[2][0], 1.0, 1e-14);
    EXPECT_EQ(out->flip, 1);
}

TEST(EntToBspline, HalfCircleIsOneRationalCubic) {
    ent_ptr owner;
    arc_z(0.0, kPi, owner);
    ent_ptr out = fresh_bspline();
    ASSERT_EQ(entity_to_bspline(owner.get(), out.get()), K_OK);
    const sec_b_spline* b = bs_of(out);
    ASSERT_EQ(xar_count(&b->c_pnts), 4);
    ASSERT_EQ(xar_count(&b->weights), 4);
    const double w[4] = {1, 1.0 / 3, 1.0 / 3, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(b->weights[i], w[i], 1e-14) << i;
    // Cartesian control points (3,2,1), (3,6,1), (-1,6,1), (-1,2,1).
    const double cp[4][2] = {{3, 2}, {3, 6}, {-1, 6}, {-1, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(b->c_pnts[i][0] / w[i], cp[i][0], 1e-13) << i;
        EXPECT_NEAR(b->c_pnts[i][1] / w[i], cp[i][1], 1e-13) << i;
    }
    const double c[3] = {1, 2, 1};
    expect_on_circle(out.get(), c, 2.0);
    expect_point(out.get(), 0.5, 1, 4, 1, 1e-13);
}

TEST(EntToBspline, ArcSegmentsByAngle) {
    const double c[3] = {1, 2, 1};
    struct row {
        double a0, a1;
        int ncp;
    } rows[] = {{0.0, 3.1, 4}, {0.3, 3.5, 7}, {-1.0, 2.2, 7}, {0.5, 1.0, 4}};
    for (const row& r : rows) {
        ent_ptr owner;
        arc_z(r.a0, r.a1, owner);
        ent_ptr out = fresh_bspline();
        ASSERT_EQ(entity_to_bspline(owner.get(), out.get()), K_OK);
        EXPECT_EQ(xar_count(&bs_of(out)->c_pnts), r.ncp) << r.a1 - r.a0;
        expect_on_circle(out.get(), c, 2.0);
        expect_point(out.get(), 0.0, 1 + 2 * std::cos(r.a0), 2 + 2 * std::sin(r.a0), 1, 1e-13);
        expect_point(out.get(), 1.0, 1 + 2 * std::cos(r.a1), 2 + 2 * std::sin(r.a1), 1, 1e-13);
        // The direction is followed: reversed, it starts at the arc's end.
        owner->flip = -1;
        ASSERT_EQ(entity_to_bspline(owner.get(), out.get()), K_OK);
        expect_point(out.get(), 0.0, 1 + 2 * std::cos(r.a1), 2 + 2 * std::sin(r.a1), 1, 1e-13);
        expect_on_circle(out.get(), c, 2.0);
    }
}

TEST(EntToBspline, FullCircleIsTwoHalves) {
    ent_ptr owner;
    auto* ci = ent_test::make<sec_circle>(SEC_ENT_CIRCLE, owner);
    set3(ci->center, -1, 0.5, 0);
    ci->radius = 3;
    ent_ptr out = fresh_bspline();
    ASSERT_EQ(entity_to_bspline(owner.get(), out.get()), K_OK);
    const sec_b_spline* b = bs_of(out);
    ASSERT_EQ(xar_count(&b->c_pnts), 7);
    const double knots[11] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2};
    ASSERT_EQ(xar_count(&b->params), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(b->params[i], knots[i]) << i;
    const double w[7] = {1, 1.0 / 3, 1.0 / 3, 1, 1.0 / 3, 1.0 / 3, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(b->weights[i], w[i], 1e-14) << i;
    expect_on_circle(out.get(), ci->center, 3.0);
    double p0[3], p1[3];
    eval_section_entity(out.get(), 0.0, p0, nullptr, nullptr);
    eval_section_entity(out.get(), 1.0, p1, nullptr, nullptr);
    EXPECT_NEAR(p0[0], p1[0], 1e-13);
    EXPECT_NEAR(p0[1], p1[1], 1e-13);
}

TEST(EntToBspline, ArcArraysKeepRawWeights) {
    const double c[3] = {1, 2, 0}, x[3] = {0, 1, 0}, y[3] = {-1, 0, 0};
    double* knots = nullptr;
    sec_vec3* pts = nullptr;
    double* w = nullptr;
    arc_data_to_b_spline_arrays(c, x, y, 2.0, 0.5, 0.5 + kPi / 2, &knots, &pts, &w);
    ASSERT_EQ(xar_count(&knots), 8);
    ASSERT_EQ(xar_count(&pts), 4);
    ASSERT_EQ(xar_count(&w), 4);
    const double k = std::tan(kPi / 8), e = 1 + k * k;
    EXPECT_NEAR(w[0], e, 1e-14);
    EXPECT_NEAR(w[3], e, 1e-14);
    // Starts at centre + r x, ends at centre + r y.
    EXPECT_NEAR(pts[0][0] / w[0], 1.0, 1e-14);
    EXPECT_NEAR(pts[0][1] / w[0], 4.0, 1e-14);
    EXPECT_NEAR(pts[3][0] / w[3], -1.0, 1e-13);
    EXPECT_NEAR(pts[3][1] / w[3], 2.0, 1e-13);
    // The inner control points lie on the tangents: at the start along -x of the plane.
    EXPECT_NEAR(pts[1][1] / w[1], 4.0, 1e-13);
    xar_free(&knots);
    xar_free(&pts);
    xar_free(&w);
}

// A conic in the plane of a rotated, shifted system.
sec_conic* make_conic(int code, double c1, double c2, double t0, double t1, ent_ptr& owner) {
    auto* c = ent_test::make<sec_conic>(code, owner);
    c->c1 = c1;
    c->c2 = c2;
    c->t0 = t0;
    c->t1 = t1;
    const double a = 0.3;
    set3(c->local_sys[0], std::cos(a), std::sin(a), 0);
    set3(c->local_sys[1], -std::sin(a), std::cos(a), 0);
    set3(c->local_sys[2], 0, 0, 1);
    set3(c->local_sys[3], 2, -1, 0.5);
    return c;
}

// Local coordinates of a world point in the conic's system: the axes are the columns of rows
// 0 to 2 (component i of axis j in [i][j]), the origin row 3.
void to_local(const sec_conic* c, const double* p, double* x, double* y) {
    double d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = p[k] - c->local_sys[3][k];
    *x = d[0] * c->local_sys[0][0] + d[1] * c->local_sys[1][0] + d[2] * c->local_sys[2][0];
    *y = d[0] * c->local_sys[0][1] + d[1] * c->local_sys[1][1] + d[2] * c->local_sys[2][1];
}

// Every sample satisfies the conic's implicit equation; the ends are the conic's ends.
void expect_on_conic(const sec_conic* c, const sec_entity* ent, const sec_entity* b) {
    const int code = c->type & SEC_TYPE_CODE_MASK;
    for (int i = 0; i <= 300; ++i) {
        double p[3], x, y;
        ASSERT_EQ(eval_section_entity(b, i / 300.0, p, nullptr, nullptr), K_OK);
        to_local(c, p, &x, &y);
        double f = 0.0;
        if (code == SEC_ENT_ELLIPSE)
            f = x * x / (c->c1 * c->c1) + y * y / (c->c2 * c->c2) - 1.0;
        else if (code == SEC_ENT_PARABOLA)
            f = y - c->c1 * x * x;
        else
            f = x * x / (c->c1 * c->c1) - y * y / (c->c2 * c->c2) - 1.0;
        EXPECT_NEAR(f, 0.0, 1e-12) << code << " sample " << i;
        EXPECT_NEAR(p[2], 0.5, 1e-13);
    }
    for (double t : {0.0, 1.0}) {
        double pe[3], pb[3];
        eval_section_entity(ent, t, pe, nullptr, nullptr);
        eval_section_entity(b, t, pb, nullptr, nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pb[k], pe[k], 1e-12) << code << " end " << t;
    }
}

TEST(EntToBspline, ConicsExactAsRationalQuadratics) {
    struct row {
        int code;
        double c1, c2, t0, t1;
        int ncp;
    } rows[] = {
        {SEC_ENT_ELLIPSE, 3, 1.5, 0.2, 2.0, 3},
        {SEC_ENT_ELLIPSE, 3, 1.5, -0.5, 3.5, 5},         // over a half turn: two halves
        {SEC_ENT_ELLIPSE, 2, 1, 0.0, 2 * kPi - 0.01, 5}, // nearly closed
        {SEC_ENT_PARABOLA, 0.5, 0, -1.0, 2.0, 3},
        {SEC_ENT_HYPERBOLA, 1.5, 0.8, -1.0, 1.2, 3},
        {SEC_ENT_HYPERBOLA, 1.5, 0.8, 0.2 + 2 * kPi, 0.9 + 2 * kPi, 3}, // reduced by a turn
    };
    for (const row& r : rows) {
        for (int flip : {1, -1}) {
            ent_ptr owner;
            sec_conic* c = make_conic(r.code, r.c1, r.c2, r.t0, r.t1, owner);
            c->flip = flip;
            ent_ptr out = fresh_bspline();
            ASSERT_EQ(entity_to_bspline(owner.get(), out.get()), K_OK) << r.code;
            const sec_b_spline* b = bs_of(out);
            EXPECT_EQ(b->degree, 2);
            EXPECT_EQ(xar_count(&b->c_pnts), r.ncp) << r.code << " " << r.t1 - r.t0;
            EXPECT_NEAR(b->weights[0], 1.0, 1e-14);
            EXPECT_EQ(out->flip, 1);
            SCOPED_TRACE(r.t0 * 1000 + flip);
            expect_on_conic(c, owner.get(), out.get());
        }
    }
}

TEST(EntToBspline, ConicRefusals) {
    ent_ptr owner;
    make_conic(SEC_ENT_ELLIPSE, 2, 1, 0.0, 6.282, owner);
    ent_ptr out = fresh_bspline();
    EXPECT_EQ(entity_to_bspline(owner.get(), out.get()), K_NOT_IMPLEMENTED);
    ent_ptr hyp;
    make_conic(SEC_ENT_HYPERBOLA, 1, 1, 0.0, 1.6, hyp);
    EXPECT_EQ(entity_to_bspline(hyp.get(), out.get()), K_FAILED);
    EXPECT_EQ(conic_to_b_spline(hyp.get(), out.get()), K_DEGENERATE);
    ent_ptr flat;
    make_conic(SEC_ENT_PARABOLA, 1, 0, 0.5, 0.5 + 1e-10, flat);
    EXPECT_EQ(conic_to_b_spline(flat.get(), out.get()), K_DEGENERATE);
    ent_ptr pt;
    ent_test::make<sec_point>(SEC_ENT_POINT, pt);
    EXPECT_EQ(entity_to_bspline(pt.get(), out.get()), K_NOT_IMPLEMENTED);
    EXPECT_EQ(entity_to_bspline(nullptr, out.get()), K_FAILED);
}

// Two curves agree at many parameters.
void expect_same_curve(const sec_entity* a, const sec_entity* b, double tol) {
    for (int i = 0; i <= 200; ++i) {
        double pa[3], pb[3];
        eval_section_entity(a, i / 200.0, pa, nullptr, nullptr);
        eval_section_entity(b, i / 200.0, pb, nullptr, nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(pa[k], pb[k], tol) << i / 200.0;
    }
}

TEST(EntToBspline, SplineRoundTripKeepsCurve) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> coord(-1.0, 1.0), gap(0.3, 1.0);
    for (int n = 4; n <= 8; ++n) {
        // Simple interior knots: the spline through the knots is the same C2 cubic.
        bspl_test::curve_data d;
        d.degree = 3;
        std::vector<double> breaks(1, 0.0);
        for (int i = 0; i < n - 3; ++i)
            breaks.push_back(breaks.back() + gap(rng));
        d.knots.assign(3, 0.0);
        for (double b : breaks)
            d.knots.push_back(b / breaks.back());
        d.knots.insert(d.knots.end(), 3, 1.0);
        for (int i = 0; i < 3 * n; ++i)
            d.pnts.push_back(coord(rng));
        ent_ptr src(bspl_test::make_entity(d));
        ent_ptr spl(bspline_to_new_spline(src.get()));
        ent_ptr out = fresh_bspline();
        ASSERT_EQ(entity_to_bspline(spl.get(), out.get()), K_OK);
        SCOPED_TRACE(n);
        expect_same_curve(src.get(), out.get(), 1e-11);
    }
}

TEST(EntToBspline, SplineDirectionKeptOrBaked) {
    bspl_test::curve_data d;
    d.degree = 3;
    d.knots = {2, 2, 2, 2, 3, 5, 5, 5, 5};
    d.pnts = {0, 0, 0, 1, 3, 0, 2, -1, 1, 4, 2, 0, 5, 0, 2};
    ent_ptr src(bspl_test::make_entity(d));
    ent_ptr spl(bspline_to_new_spline(src.get()));
    spl->flip = -1;
    ent_ptr keep = fresh_bspline(), bake = fresh_bspline();
    ASSERT_EQ(entity_to_bspline_low(spl.get(), keep.get(), 0), K_OK);
    ASSERT_EQ(entity_to_bspline_low(spl.get(), bake.get(), E2B_BAKE_DIRECTION), K_OK);
    // Keep: the spline's parameters, point order and flip.
    const sec_b_spline* k = bs_of(keep);
    EXPECT_EQ(keep->flip, -1);
    EXPECT_EQ(k->params[0], 2.0);
    EXPECT_EQ(k->params[4], 3.0);
    EXPECT_EQ(k->params[8], 5.0);
    EXPECT_NEAR(k->c_pnts[0][0], 0.0, 1e-14);
    // Bake: starts at the spline's last point, parameters 0 .. 1 reversed, flip 1.
    const sec_b_spline* b = bs_of(bake);
    EXPECT_EQ(bake->flip, 1);
    EXPECT_NEAR(b->c_pnts[0][0], 5.0, 1e-14);
    EXPECT_NEAR(b->c_pnts[0][2], 2.0, 1e-14);
    EXPECT_NEAR(b->params[4], 2.0 / 3.0, 1e-15);
    EXPECT_EQ(b->params[8], 1.0);
    // Both run as the flipped spline does.
    expect_same_curve(spl.get(), keep.get(), 1e-11);
    expect_same_curve(spl.get(), bake.get(), 1e-11);
}

TEST(EntToBspline, ReversedBsplineIsCopiedReversed) {
    bspl_test::curve_data d;
    d.degree = 2;
    d.knots = {0, 0, 0, 0.4, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0};
    d.weights = {1, 2, 0.5, 1};
    ent_ptr src(bspl_test::make_entity(d));
    src->flip = -1;
    ent_ptr out = fresh_bspline();
    ASSERT_EQ(entity_to_bspline(src.get(), out.get()), K_OK);
    EXPECT_EQ(out->flip, 1);
    EXPECT_EQ(bs_of(out)->degree, 2);
    expect_same_curve(src.get(), out.get(), 1e-12);
    expect_point(out.get(), 0.0, 4, 0, 0, 1e-14);
}

TEST(EntToBspline, UnitRange) {
    // Already 0 .. 1: unchanged.
    bspl_test::curve_data d;
    d.degree = 3;
    d.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    d.pnts = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0};
    ent_ptr unit(bspl_test::make_entity(d));
    EXPECT_EQ(b_spline_to_unit_range(unit.get()), 1);
    EXPECT_EQ(bs_of(unit)->c_pnts[1][1], 2.0);
    // Degree 4 and rational curves are left alone.
    bspl_test::curve_data q;
    q.degree = 4;
    q.knots = {0, 0, 0, 0, 0, 2, 2, 2, 2, 2};
    q.pnts = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0, 5, 1, 0};
    ent_ptr quart(bspl_test::make_entity(q));
    EXPECT_EQ(b_spline_to_unit_range(quart.get()), 0);
    EXPECT_EQ(bs_of(quart)->params[9], 2.0);
    // A straight segment on 2 .. 5: knots become 0 0 1 1.
    bspl_test::curve_data s;
    s.degree = 1;
    s.knots = {2, 2, 5, 5};
    s.pnts = {0, 0, 0, 1, 1, 1};
    ent_ptr seg(bspl_test::make_entity(s));
    EXPECT_EQ(b_spline_to_unit_range(seg.get()), 1);
    EXPECT_EQ(bs_of(seg)->params[0], 0.0);
    EXPECT_EQ(bs_of(seg)->params[3], 1.0);
    // A cubic on 2 .. 5 becomes the same curve on 0 .. 1.
    bspl_test::curve_data c;
    c.degree = 3;
    c.knots = {2, 2, 2, 2, 3, 5, 5, 5, 5};
    c.pnts = {0, 0, 0, 1, 3, 0, 2, -1, 1, 4, 2, 0, 5, 0, 2};
    ent_ptr ref(bspl_test::make_entity(c)), cub(bspl_test::make_entity(c));
    EXPECT_EQ(b_spline_to_unit_range(cub.get()), 1);
    const sec_b_spline* b = bs_of(cub);
    EXPECT_EQ(b->params[0], 0.0);
    EXPECT_NEAR(b->params[4], 1.0 / 3.0, 1e-15);
    EXPECT_EQ(b->params[xar_count(&b->params) - 1], 1.0);
    expect_same_curve(ref.get(), cub.get(), 1e-11);
}

TEST(EntToBspline, ShortLinesLeftAlone) {
    const double knots[7] = {0, 0, 0, 0, 1, 1, 1};
    const double pts[3] = {1, 2, 3}, ders[6] = {1, 1, 1, 1, 1, 1};
    double out[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    cubic_interp_end_derivs(3, 1, 3, knots, 1, pts, 3, ders, out);
    for (double v : out)
        EXPECT_EQ(v, 7.0);
}

} // namespace

namespace {

TEST(EntToBsplineApprox, NeverAnEmptyCurveCalledDone) {
    // Through the approximating spline: either a curve on the line within the tolerance asked
    // (0.1 model epsilon is far below 1e-6 here), or a failure; never success with no curve.
    ent_test::ent_ptr owner;
    auto* l = ent_test::make<sec_line>(SEC_ENT_LINE, owner);
    ent_test::set3(l->end1, 0, 0, 0);
    ent_test::set3(l->end2, 3, 0, 0);
    ent_test::ent_ptr out(alloc_b_spline());
    const int st = entity_to_bspline_low(owner.get(), out.get(), E2B_APPROXIMATE);
    if (st == K_OK) {
        ASSERT_GE(xar_count(&reinterpret_cast<const sec_b_spline*>(out.get())->c_pnts), 2);
        for (int i = 0; i <= 50; ++i) {
            double p[3];
            eval_section_entity(out.get(), i / 50.0, p, nullptr, nullptr);
            EXPECT_NEAR(p[1], 0.0, 1e-6);
            EXPECT_NEAR(p[0], 3.0 * i / 50.0, 1e-6);
        }
    } else {
        EXPECT_EQ(st, K_FAILED);
    }
}

} // namespace

namespace {

TEST(EntToBsplineArcs, ArcInItsOwnFrame) {
    // A trf_arc in the plane through (1, -2, 3) spanned by z and x (x axis (0,0,1), y axis
    // (1,0,0), normal (0,1,0)), radius 1.5, from 0.4 to 4.0 (two segments).
    ent_test::ent_ptr owner;
    auto* a = ent_test::make<sec_trf_arc>(SEC_ENT_TRF_ARC, owner);
    a->radius = 1.5;
    ent_test::set3(a->center, 1, -2, 3);
    ent_test::set3(a->x_vec, 0, 0, 1);
    ent_test::set3(a->y_vec, 1, 0, 0);
    ent_test::set3(a->z_vec, 0, 1, 0);
    a->t0 = 0.4;
    a->t1 = 4.0;
    ent_test::ent_ptr out(alloc_b_spline());
    ASSERT_EQ(entity_to_bspline(owner.get(), out.get()), K_OK);
    EXPECT_EQ(xar_count(&reinterpret_cast<const sec_b_spline*>(out.get())->c_pnts), 7);
    for (int i = 0; i <= 400; ++i) {
        double p[3];
        eval_section_entity(out.get(), i / 400.0, p, nullptr, nullptr);
        EXPECT_NEAR(p[1], -2.0, 1e-12);
        EXPECT_NEAR(std::hypot(p[0] - 1.0, p[2] - 3.0), 1.5, 1e-12) << i;
    }
    // Start: centre + r (cos 0.4 x + sin 0.4 y); end likewise at 4.0.
    double p[3];
    eval_section_entity(out.get(), 0.0, p, nullptr, nullptr);
    EXPECT_NEAR(p[2], 3 + 1.5 * std::cos(0.4), 1e-12);
    EXPECT_NEAR(p[0], 1 + 1.5 * std::sin(0.4), 1e-12);
    eval_section_entity(out.get(), 1.0, p, nullptr, nullptr);
    EXPECT_NEAR(p[2], 3 + 1.5 * std::cos(4.0), 1e-12);
    EXPECT_NEAR(p[0], 1 + 1.5 * std::sin(4.0), 1e-12);
}

} // namespace

namespace {

TEST(EntToBsplineArcs, ArcArraysPastHalfTurnJoinTwoSegments) {
    const double c[3] = {0, 0, 2}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    ent_test::ent_ptr b(alloc_b_spline());
    auto* s = reinterpret_cast<sec_b_spline*>(b.get());
    arc_data_to_b_spline_arrays(c, x, y, 1.0, 0.0, 1.5 * ent_test::kPi, &s->params, &s->c_pnts,
                                &s->weights);
    ASSERT_EQ(xar_count(&s->c_pnts), 7);
    ASSERT_EQ(xar_count(&s->weights), 7);
    ASSERT_EQ(xar_count(&s->params), 11);
    // Weights not normalised: the ends and the junction carry e = 1 + tan^2(3 pi / 16).
    const double k = std::tan(0.75 * ent_test::kPi / 4), e = 1 + k * k;
    EXPECT_NEAR(s->weights[0], e, 1e-14);
    EXPECT_NEAR(s->weights[3], e, 1e-14);
    EXPECT_NEAR(s->weights[6], e, 1e-14);
    for (int i = 0; i <= 400; ++i) {
        double p[3];
        eval_section_entity(b.get(), i / 400.0, p, nullptr, nullptr);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-12) << i;
        EXPECT_NEAR(p[2], 2.0, 1e-12);
    }
    double p[3];
    eval_section_entity(b.get(), 1.0, p, nullptr, nullptr);
    EXPECT_NEAR(p[0], 0.0, 1e-12);
    EXPECT_NEAR(p[1], -1.0, 1e-12);
}

} // namespace
