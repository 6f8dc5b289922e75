// Evaluation by arc length and step counts: lines and arcs are linear in length; a helix given by
// equations runs at constant speed, so its parameter is the fraction of its length; an ellipse's
// parameter found by length measures back, by an integral of its speed taken here, to the length
// asked; a composite goes component by component whatever its components' directions; and the
// step counts keep their bounds.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/crv_eqn.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_by_length.h>
#include <sectools/ent_eval.h>

#include <qb_test/stderr_capture.h>
#include <sectools_test/bspline_entities.h>
#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ent_test;

// A new entity running forwards (flip 1), owned by `owner`.
template <class R>
R* make_fwd(int32_t code, ent_ptr& owner) {
    R* r = make<R>(code, owner);
    owner->flip = 1;
    return r;
}

ent_ptr line(double ax, double ay, double bx, double by) {
    ent_ptr o;
    sec_line* l = make_fwd<sec_line>(SEC_ENT_LINE, o);
    l->end1[0] = ax, l->end1[1] = ay;
    l->end2[0] = bx, l->end2[1] = by;
    return o;
}

ent_ptr helix(double turns) {
    ent_ptr o;
    sec_crv_fr_eqn* q = make_fwd<sec_crv_fr_eqn>(SEC_ENT_CRV_FR_EQN, o);
    const char16_t* texts[3] = {u"r = 10", u"theta = 360*t", u"z = 5*t"};
    q->csys_type = CRV_EQN_CYLINDRICAL;
    q->t0 = 0.0, q->t1 = turns;
    EXPECT_EQ(
        prepare_crv_eqn_expression(texts, 3, &q->expr_handle, q->expr_vars, CRV_EQN_CYLINDRICAL, 1),
        0);
    return o;
}

// The ellipse (a cos t, b sin t, 0) for t in [t0, t1].
ent_ptr ellipse(double a, double b, double t0, double t1) {
    ent_ptr o;
    sec_conic* e = make_fwd<sec_conic>(SEC_ENT_ELLIPSE, o);
    e->c1 = a, e->c2 = b, e->t0 = t0, e->t1 = t1;
    const double sys[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            e->local_sys[i][k] = sys[i][k];
    return o;
}

// The length of the ellipse above from angle t0 to t, by composite 20-point Gauss-Legendre over
// 64 panels (the speed is analytic: far beyond 1e-12).
double ellipse_arc(double a, double b, double t0, double t) {
    static const double x[10] = {0.0765265211334973, 0.2277858511416451, 0.3737060887154195,
                                 0.5108670019508271, 0.6360536807265150, 0.7463319064601508,
                                 0.8391169718222188, 0.9122344282513259, 0.9639719272779138,
                                 0.9931285991850949};
    static const double w[10] = {0.1527533871307258, 0.1491729864726037, 0.1420961093183820,
                                 0.1316886384491766, 0.1181945319615184, 0.1019301198172404,
                                 0.0832767415767048, 0.0626720483341091, 0.0406014298003869,
                                 0.0176140071391521};
    const int panels = 64;
    const double h = (t - t0) / panels;
    double sum = 0.0;
    for (int p = 0; p < panels; ++p) {
        const double m = t0 + (p + 0.5) * h;
        for (int i = 0; i < 10; ++i)
            for (double sgn : {-1.0, 1.0}) {
                const double th = m + sgn * 0.5 * h * x[i];
                sum += w[i] * 0.5 * h *
                       std::sqrt(a * a * std::sin(th) * std::sin(th) +
                                 b * b * std::cos(th) * std::cos(th));
            }
    }
    return sum;
}

TEST(EntByLength, LinesAndArcsAreLinearInLength) {
    ent_ptr l = line(0, 0, 3, 4);
    double t = -1, len = -1, p[3];
    // A fraction is the parameter itself.
    ASSERT_EQ(eval_ent_by_length_std(l.get(), 0.5, 1, &len, &t, p), K_OK);
    EXPECT_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(len, 2.5);
    ASSERT_EQ(eval_ent_by_length_std(l.get(), 2.0, 0, &len, &t, p), K_OK);
    EXPECT_DOUBLE_EQ(t, 0.4);
    EXPECT_NEAR(p[0], 1.2, 1e-15);
    EXPECT_NEAR(p[1], 1.6, 1e-15);
    // A known length is taken as it is given.
    const double known = 10.0;
    ASSERT_EQ(eval_ent_by_length_low(l.get(), nullptr, &known, 2.0, 0, &len, &t, nullptr), K_OK);
    EXPECT_DOUBLE_EQ(t, 0.2);

    ent_ptr oa;
    sec_arc* a = make_fwd<sec_arc>(SEC_ENT_ARC, oa);
    a->radius = 2.0, a->t0 = 0.0, a->t1 = kPi;
    ASSERT_EQ(eval_ent_by_length_std(oa.get(), kPi / 2, 0, &len, &t, nullptr), K_OK);
    EXPECT_NEAR(t, 0.25, 1e-15);
    ent_ptr op;
    make_fwd<sec_point>(SEC_ENT_POINT, op);
    ASSERT_EQ(eval_ent_by_length_std(op.get(), 3.0, 0, &len, &t, nullptr), K_OK);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(len, 0.0);
}

// Constant speed: the parameter at a length is the length over the whole, sqrt(r^2 + c^2) per
// radian with c = 5 / (2 pi) over two turns.
TEST(EntByLength, AHelixRunsAtConstantSpeed) {
    ent_ptr h = helix(2.0);
    const double whole = std::sqrt(100.0 + 25.0 / (4 * kPi * kPi)) * 4 * kPi;
    for (double frac : {0.0, 0.1, 0.37, 0.5, 0.81, 1.0}) {
        SCOPED_TRACE(frac);
        double t = -1, len = -1, p[3];
        ASSERT_EQ(eval_ent_by_length_std(h.get(), frac * whole, 0, &len, &t, p), K_OK);
        EXPECT_NEAR(t, frac, 1e-9);
        // The point on the helix at angle 4 pi frac.
        EXPECT_NEAR(p[0], 10 * std::cos(4 * kPi * frac), 1e-7);
        EXPECT_NEAR(p[1], 10 * std::sin(4 * kPi * frac), 1e-7);
        EXPECT_NEAR(p[2], 10 * frac, 1e-7);
        ASSERT_EQ(eval_ent_by_length_std(h.get(), frac, 1, &len, &t, nullptr), K_OK);
        EXPECT_NEAR(t, frac, 1e-9);
    }
}

// The parameter found for a length measures back to that length: the angle 0.2 + 2.6 t swept
// from 0.2, by the integral above.
TEST(EntByLength, AnEllipseRoundTripsThroughItsLength) {
    const double a = 6.0, b = 1.5, t0 = 0.2, t1 = 2.8;
    ent_ptr e = ellipse(a, b, t0, t1);
    const double whole = ellipse_arc(a, b, t0, t1);
    spl_data* table = nullptr;
    for (double frac : {0.05, 0.3, 0.5, 0.77, 0.99}) {
        SCOPED_TRACE(frac);
        double t = -1, len = -1;
        ASSERT_EQ(
            eval_ent_by_length_low(e.get(), &table, nullptr, frac * whole, 0, &len, &t, nullptr),
            K_OK);
        ASSERT_NE(table, nullptr);
        EXPECT_NEAR(ellipse_arc(a, b, t0, t0 + t * (t1 - t0)), frac * whole, 1e-6);
        // The table alone, interpolated between its samples, is close.
        EXPECT_NEAR(length_table_length_at(table, t), frac * whole, 1e-5);
    }
    // The ends come back exactly.
    double t = -1;
    ASSERT_EQ(eval_ent_by_length_low(e.get(), &table, nullptr, 1.0, 1, nullptr, &t, nullptr), K_OK);
    EXPECT_EQ(t, 1.0);
    ASSERT_EQ(eval_ent_by_length_low(e.get(), &table, nullptr, 0.0, 0, nullptr, &t, nullptr), K_OK);
    EXPECT_EQ(t, 0.0);
    release_spl_data(table);
}

// A whole ellipse is closed: a length past its end goes round again, and a negative one runs
// back from the end.
TEST(EntByLength, AClosedEllipseCountsWholeTurns) {
    const double a = 4.0, b = 2.5;
    ent_ptr e = ellipse(a, b, 0.0, 2 * kPi);
    e->type = SEC_ENT_FULL_ELLIPSE;
    const double whole = ellipse_arc(a, b, 0.0, 2 * kPi);
    for (double s : {1.3 * whole, 2.6 * whole, -0.25 * whole}) {
        SCOPED_TRACE(s);
        double t = -1;
        ASSERT_EQ(eval_ent_by_length_std(e.get(), s, 0, nullptr, &t, nullptr), K_OK);
        const double within = s - std::floor(s / whole) * whole;
        EXPECT_NEAR(ellipse_arc(a, b, 0.0, 2 * kPi * t), within, 1e-7);
    }
}

// Lines of lengths 1 and 3; 2 along the curve is a third into the second line, whatever the
// direction in which the second line is stored.
TEST(EntByLength, ACompositeGoesComponentByComponent) {
    for (int32_t flip : {1, -1}) {
        SCOPED_TRACE(flip);
        ent_ptr o;
        sec_compcrv* c = make_fwd<sec_compcrv>(SEC_ENT_COMPCRV, o);
        ent_ptr first = line(0, 0, 1, 0);
        ent_ptr second = flip == 1 ? line(1, 0, 1, 3) : line(1, 3, 1, 0);
        sec_compref r0{first.release(), 1, 1}, r1{second.release(), flip, 1};
        xar_append(&c->comprefs, 1, &r0);
        xar_append(&c->comprefs, 1, &r1);
        double t = -1, len = -1, p[3];
        ASSERT_EQ(eval_ent_by_length_std(o.get(), 2.0, 0, &len, &t, p), K_OK);
        EXPECT_NEAR(t, (1 + 1.0 / 3.0) / 2, 1e-12);
        EXPECT_NEAR(len, 2.0, 1e-12);
        EXPECT_NEAR(p[0], 1.0, 1e-12);
        EXPECT_NEAR(p[1], 1.0, 1e-12);
        ASSERT_EQ(eval_ent_by_length_std(o.get(), 0.5, 1, &len, &t, p), K_OK);
        EXPECT_NEAR(p[1], 1.0, 1e-12);
        // The end, and beyond it.
        ASSERT_EQ(eval_ent_by_length_std(o.get(), 4.0, 0, &len, &t, nullptr), K_OK);
        EXPECT_EQ(t, 1.0);
        EXPECT_EQ(eval_ent_by_length_std(o.get(), 4.5, 0, &len, &t, nullptr), ENT_BY_LENGTH_BEYOND);
    }
}

// A composite inside a composite measures its own components: lines of 1, then of 1 and 2
// inside; 2.5 along is half way into the inner second line, at (1, 1.5).
TEST(EntByLength, ACompositeComponentMeasuresItsOwnComponents) {
    ent_ptr inner_owner;
    sec_compcrv* inner = make_fwd<sec_compcrv>(SEC_ENT_COMPCRV, inner_owner);
    sec_compref i0{line(1, 0, 1, 1).release(), 1, 1}, i1{line(1, 1, 1, 3).release(), 1, 1};
    xar_append(&inner->comprefs, 1, &i0);
    xar_append(&inner->comprefs, 1, &i1);
    ent_ptr o;
    sec_compcrv* c = make_fwd<sec_compcrv>(SEC_ENT_COMPCRV, o);
    sec_compref r0{line(0, 0, 1, 0).release(), 1, 1}, r1{inner_owner.release(), 1, 1};
    xar_append(&c->comprefs, 1, &r0);
    xar_append(&c->comprefs, 1, &r1);
    double t = -1, len = -1, p[3];
    ASSERT_EQ(eval_ent_by_length_std(o.get(), 2.5, 0, &len, &t, p), K_OK);
    EXPECT_NEAR(t, (1 + (1 + 0.25) / 2) / 2, 1e-12);
    EXPECT_NEAR(len, 2.5, 1e-12);
    EXPECT_NEAR(p[0], 1.0, 1e-12);
    EXPECT_NEAR(p[1], 1.5, 1e-12);
}

TEST(EntByLength, SketchedTextAndRigidGroupsHaveNoLength) {
    // Only the type word is read: bare records do.
    sec_sketched_text text{};
    text.type = SEC_ENT_SKETCHED_TEXT;
    sec_rg_entity group{};
    group.type = SEC_ENT_RIGID_GROUP;
    const sec_entity* ents[2] = {reinterpret_cast<const sec_entity*>(&text),
                                 reinterpret_cast<const sec_entity*>(&group)};
    for (const sec_entity* e : ents) {
        double t = -1;
        int status = 0;
        const std::string err = qb_test::stderr_of(
            [&] { status = eval_ent_by_length_std(e, 1.0, 0, nullptr, &t, nullptr); });
        EXPECT_EQ(status, K_FAILED);
        EXPECT_FALSE(err.empty());
        EXPECT_EQ(t, -1.0);
    }
}

TEST(EntByLength, StepCountsKeepTheirBounds) {
    ent_ptr l = line(0, 0, 1, 1);
    EXPECT_EQ(get_ent_num_steps(l.get()), 2);
    ent_ptr op;
    make_fwd<sec_point>(SEC_ENT_POINT, op);
    EXPECT_EQ(get_ent_num_steps(op.get()), 2);
    for (double r : {1e-6, 1.0, 1e6}) {
        ent_ptr oc;
        make_fwd<sec_circle>(SEC_ENT_CIRCLE, oc)->radius = r;
        const int32_t n = get_ent_num_steps(oc.get());
        EXPECT_GE(n, 4);
        EXPECT_LE(n, 3000);
        // The angular step is at most pi/3: a circle takes at least 2 pi / (pi / 3) + 2 points.
        EXPECT_GE(n, 8);
    }
    // A B-spline takes at least its control points.
    std::vector<double> cp;
    for (int i = 0; i < 40; ++i)
        cp.insert(cp.end(), {double(i), 0.0, 0.0});
    std::vector<double> knots = {0, 0, 0, 0};
    for (int i = 1; i < 37; ++i)
        knots.push_back(i);
    knots.insert(knots.end(), {37, 37, 37, 37});
    bspl_test::b_spline_ent b(3, knots, cp);
    EXPECT_GE(get_ent_num_steps(b.ent()), 40);
    // A very tight helix stays within 3000.
    ent_ptr h = helix(500.0);
    EXPECT_EQ(get_ent_num_steps(h.get()), 3000);
}

// Sampling a chain: two lines of one and two unit steps share their joint once.
TEST(EntByLength, SamplingAChainKeepsEachJointOnce) {
    ent_ptr a = line(0, 0, 1, 0);
    ent_ptr b = line(1, 0, 1, 2);
    a->next_line_ptr = b.get();
    b->prev_line_ptr = a.get();
    sec_vec3* pts = nullptr;
    EXPECT_EQ(sample_ent_list_to_points(a.get(), 0, &pts), 3);
    ASSERT_EQ(xar_count(&pts), 3);
    const double want[3][2] = {{0, 0}, {1, 0}, {1, 2}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pts[i][0], want[i][0]);
        EXPECT_EQ(pts[i][1], want[i][1]);
    }
    xar_free(&pts);
    // Backward from the last entity, each entity from its end.
    EXPECT_EQ(sample_ent_list_to_points(b.get(), 1, &pts), 3);
    ASSERT_EQ(xar_count(&pts), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pts[i][0], want[2 - i][0]);
        EXPECT_EQ(pts[i][1], want[2 - i][1]);
    }
    xar_free(&pts);
    a->next_line_ptr = nullptr;
    b->prev_line_ptr = nullptr;
}

// A polyline record: a line takes three points (not its two steps), a circle appended after it
// takes its step count of points on the circle, and the box grows over both.
TEST(EntByLength, APolylineRecordSamplesAtLeastThreePointsAndGrowsItsBox) {
    ent_ptr l = line(0, 0, 4, 2);
    ent_polyline_rec rec{};
    rec.ent = l.get();
    EXPECT_EQ(build_ent_polyline(&rec), 3);
    EXPECT_EQ(rec.n_pnts, 3);
    ASSERT_NE(rec.pnts, nullptr);
    ASSERT_EQ(xar_count(&rec.pnts), 3);
    const double want[3][3] = {{0, 0, 0}, {2, 1, 0}, {4, 2, 0}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(rec.pnts[i][k], want[i][k]);
    const double line_box[6] = {0, 0, 0, 4, 2, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(rec.box[k], line_box[k]);

    // The circle of radius 2 about (1, -1): its point at t is the centre + 2 (cos 2 pi t, sin 2 pi
    // t).
    ent_ptr oc;
    sec_circle* c = make_fwd<sec_circle>(SEC_ENT_CIRCLE, oc);
    c->center[0] = 1, c->center[1] = -1;
    c->radius = 2;
    rec.ent = oc.get();
    const int32_t n = get_ent_num_steps(oc.get());
    ASSERT_GE(n, 4);
    EXPECT_EQ(build_ent_polyline(&rec), 3 + n);
    EXPECT_EQ(rec.n_pnts, 3 + n);
    ASSERT_EQ(xar_count(&rec.pnts), 3 + n);
    double box[6] = {0, 0, 0, 4, 2, 0};
    for (int32_t k = 0; k < n; ++k) {
        const double a = 2 * kPi * k / (n - 1);
        const double x = 1 + 2 * std::cos(a), y = -1 + 2 * std::sin(a);
        EXPECT_NEAR(rec.pnts[3 + k][0], x, 1e-12);
        EXPECT_NEAR(rec.pnts[3 + k][1], y, 1e-12);
        EXPECT_EQ(rec.pnts[3 + k][2], 0.0);
        box[0] = std::min(box[0], x), box[3] = std::max(box[3], x);
        box[1] = std::min(box[1], y), box[4] = std::max(box[4], y);
    }
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(rec.box[k], box[k], 1e-12);
    // The circle reaches below the line's box on both axes.
    EXPECT_LT(rec.box[0], 0.0);
    EXPECT_LT(rec.box[1], 0.0);
    xar_free(&rec.pnts);
}

TEST(EntByLength, APolylineRecordOfAPointHoldsThreeEqualPoints) {
    ent_ptr op;
    sec_point* p = make_fwd<sec_point>(SEC_ENT_POINT, op);
    p->pnt[0] = 3, p->pnt[1] = -2, p->pnt[2] = 1;
    ent_polyline_rec rec{};
    // A box left over from elsewhere is replaced while the record has no points.
    for (double& b : rec.box)
        b = 100;
    rec.ent = op.get();
    EXPECT_EQ(build_ent_polyline(&rec), 3);
    ASSERT_EQ(xar_count(&rec.pnts), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rec.pnts[i][0], 3);
        EXPECT_EQ(rec.pnts[i][1], -2);
        EXPECT_EQ(rec.pnts[i][2], 1);
    }
    const double box[6] = {3, -2, 1, 3, -2, 1};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(rec.box[k], box[k]);
    xar_free(&rec.pnts);
}

TEST(EntByLength, APolylineRecordWithoutAnEntityIsLeftAlone) {
    int32_t got = -1;
    EXPECT_NE(qb_test::stderr_of([&] { got = build_ent_polyline(nullptr); }).find("NULL pointer"),
              std::string::npos);
    EXPECT_EQ(got, 0);
    ent_polyline_rec rec{};
    rec.n_pnts = 5;
    EXPECT_NE(qb_test::stderr_of([&] { got = build_ent_polyline(&rec); }).find("NULL pointer"),
              std::string::npos);
    EXPECT_EQ(got, 5);
    EXPECT_EQ(rec.pnts, nullptr);
    EXPECT_EQ(rec.n_pnts, 5);
}

} // namespace
