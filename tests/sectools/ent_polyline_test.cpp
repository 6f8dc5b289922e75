// Polyline sampling of section entities: the closed-form counts of lines, points and arcs (an
// arc of radius 10 over a quarter turn at 0.01 takes 19 vertices), the capacity bounds, a
// composite's vertices in curve direction without repeated joints, the chord heights of the
// stepping and the uniform samplers measured on curves whose distance to a chord is known (a
// circle's sagitta, an ellipse's points), distinct knot values and chained appends.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_polyline.h>

#include <qb_test/stderr_capture.h>
#include <sectools_test/bspline_entities.h>
#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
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

// An arc about (cx, cy) in the xy plane from angle t0 to t1.
ent_ptr arc(double cx, double cy, double r, double t0, double t1) {
    ent_ptr o;
    sec_arc* a = make_fwd<sec_arc>(SEC_ENT_ARC, o);
    a->center[0] = cx, a->center[1] = cy;
    a->radius = r, a->t0 = t0, a->t1 = t1;
    a->end1[0] = cx + r * std::cos(t0), a->end1[1] = cy + r * std::sin(t0);
    a->end2[0] = cx + r * std::cos(t1), a->end2[1] = cy + r * std::sin(t1);
    return o;
}

struct polyline {
    std::vector<double> t;
    std::vector<std::array<double, 3>> p;
    int32_t n = 0;
};

polyline sample(const sec_entity* e, double tol, double u0 = 0.0, double u1 = 1.0,
                int32_t capacity = 10000) {
    polyline pl;
    pl.t.resize(std::max(capacity, 1));
    pl.p.resize(std::max(capacity, 1));
    pl.n = entity_to_polyline_farr(e, tol, u0, u1, pl.t.data(),
                                   reinterpret_cast<sec_vec3*>(pl.p.data()), capacity);
    pl.t.resize(pl.n);
    pl.p.resize(pl.n);
    return pl;
}

double dist2d(const double* a, double x, double y) {
    return std::hypot(a[0] - x, a[1] - y);
}

TEST(EntPolyline, LinesAndPointsTakeTwoVertices) {
    ent_ptr l = line(0, 0, 3, 4);
    for (double tol : {1e-9, 1e-3, 10.0}) {
        polyline pl = sample(l.get(), tol);
        ASSERT_EQ(pl.n, 2);
        EXPECT_EQ(pl.t[0], 0.0);
        EXPECT_EQ(pl.t[1], 1.0);
        EXPECT_EQ(pl.p[1][0], 3.0);
        EXPECT_EQ(pl.p[1][1], 4.0);
    }
    polyline quarter = sample(l.get(), 1e-3, 0.25, 0.5);
    ASSERT_EQ(quarter.n, 2);
    EXPECT_EQ(quarter.t[0], 0.25);
    EXPECT_EQ(quarter.t[1], 0.5);
    ent_ptr op;
    sec_point* pt = make_fwd<sec_point>(SEC_ENT_POINT, op);
    pt->pnt[0] = 7;
    polyline pp = sample(op.get(), 1e-3);
    ASSERT_EQ(pp.n, 2);
    EXPECT_EQ(pp.p[0][0], 7.0);
    EXPECT_EQ(pp.p[1][0], 7.0);
}

// Radius 10, a quarter turn, tolerance 0.01: the angular step sqrt(8 0.01 / 10) = 0.0894 gives
// 18 steps, 19 vertices over [0, 1] at equal parameters; every chord's sagitta
// 10 (1 - cos(step / 2)) stays within the tolerance.
TEST(EntPolyline, AnArcTakesItsClosedFormCount) {
    ent_ptr a = arc(1, 2, 10, 0, kPi / 2);
    EXPECT_EQ(arc_polyline_steps(a.get(), 0.01), 18);
    polyline pl = sample(a.get(), 0.01);
    ASSERT_EQ(pl.n, 19);
    for (int i = 0; i < pl.n; ++i) {
        EXPECT_NEAR(pl.t[i], i / 18.0, 1e-15);
        EXPECT_NEAR(dist2d(pl.p[i].data(), 1, 2), 10.0, 1e-12);
    }
    EXPECT_EQ(pl.t.back(), 1.0);
    EXPECT_LE(10 * (1 - std::cos(kPi / 2 / 18 / 2)), 0.01);
    // Half the range takes half the steps, plus the first vertex.
    EXPECT_EQ(sample(a.get(), 0.01, 0.0, 0.5).n, 10);
    // Neither arrays nor a bad capacity.
    EXPECT_EQ(entity_to_polyline_farr(a.get(), 0.01, 0, 1, nullptr, nullptr, 100), 19);
}

TEST(EntPolyline, CapacityBounds) {
    ent_ptr a = arc(0, 0, 10, 0, 2 * kPi);
    int32_t n = -1;
    const std::string err = qb_test::stderr_of([&] { n = sample(a.get(), 1e-3, 0, 1, 1).n; });
    EXPECT_EQ(n, 0);
    EXPECT_NE(err.find("Too small array."), std::string::npos) << err;
    // A tolerance so small that the count passes every integer fills the capacity.
    EXPECT_EQ(sample(a.get(), 1e-300, 0, 1, 100).n, 100);
    EXPECT_GE(arc_polyline_steps(a.get(), 1e-300), 10000);
    // More than 10000 vertices wanted: a capacity of 20000 behaves as 10000.
    polyline pl = sample(a.get(), 1e-10, 0, 1, 20000);
    EXPECT_EQ(pl.n, 10000);
    EXPECT_EQ(pl.t.back(), 1.0);
}

// A line, an arc stored the other way round and a line make an open slot: the vertices run in
// curve direction, their parameters strictly increase, no vertex repeats at a joint, and each
// lies on the composite where its parameter says.
TEST(EntPolyline, ACompositeRunsInCurveDirectionWithoutRepeatedJoints) {
    ent_ptr o;
    sec_compcrv* c = make_fwd<sec_compcrv>(SEC_ENT_COMPCRV, o);
    ent_ptr l0 = line(0, 0, 4, 0);
    // The half circle from (4, 0) over the top to (0, 0) in curve direction, stored from (0, 0).
    ent_ptr a = arc(2, 0, 2, 0, kPi);
    a->flip = 1;
    ent_ptr l1 = line(0, 0, 0, -3);
    sec_compref refs[3] = {{l0.release(), 1, 1}, {a.release(), 1, 1}, {l1.release(), 1, 1}};
    for (auto& r : refs)
        xar_append(&c->comprefs, 1, &r);
    for (int32_t arc_flip : {1, -1}) {
        SCOPED_TRACE(arc_flip);
        // Reversed, the arc is stored from pi back to 0 so that the curve is the same.
        auto* stored = reinterpret_cast<sec_arc*>(c->comprefs[1].component_ptr);
        c->comprefs[1].component_flip = arc_flip;
        stored->t0 = arc_flip == 1 ? 0.0 : kPi;
        stored->t1 = arc_flip == 1 ? kPi : 0.0;
        polyline pl = sample(o.get(), 0.01);
        ASSERT_GT(pl.n, 6);
        EXPECT_EQ(pl.t.front(), 0.0);
        EXPECT_NEAR(pl.t.back(), 1.0, 1e-15);
        EXPECT_NEAR(pl.p.front()[0], 0.0, 1e-12);
        EXPECT_NEAR(pl.p.back()[1], -3.0, 1e-12);
        for (int i = 0; i < pl.n; ++i) {
            if (i > 0) {
                EXPECT_GT(pl.t[i], pl.t[i - 1]) << i;
                EXPECT_GT(std::hypot(pl.p[i][0] - pl.p[i - 1][0], pl.p[i][1] - pl.p[i - 1][1]),
                          1e-9)
                    << i;
            }
            double q[3];
            eval_section_entity(o.get(), pl.t[i], q, nullptr, nullptr);
            EXPECT_NEAR(dist2d(pl.p[i].data(), q[0], q[1]), 0.0, 1e-12) << i;
        }
        // The arc's vertices lie on its circle, from (4, 0) over the top to (0, 0).
        int on_arc = 0;
        for (int i = 0; i < pl.n; ++i)
            if (pl.t[i] > 1.0 / 3 && pl.t[i] < 2.0 / 3) {
                EXPECT_NEAR(dist2d(pl.p[i].data(), 2, 0), 2.0, 1e-12);
                EXPECT_GT(pl.p[i][1], 0.0);
                ++on_arc;
            }
        EXPECT_GT(on_arc, 3);
    }
}

// The stepping sampler on a B-spline and the uniform one on an ellipse: between neighbouring
// vertices the curve stays within the tolerance of the chord, measured at many parameters.
TEST(EntPolyline, ChordsStayWithinTheTolerance) {
    std::vector<double> cp;
    for (int i = 0; i < 9; ++i)
        cp.insert(cp.end(), {double(i), 2.0 * std::sin(0.9 * i), 0.3 * i});
    bspl_test::b_spline_ent b(3, {0, 0, 0, 0, 1, 2, 2, 3, 4, 5, 5, 5, 5}, cp);
    ent_ptr oe;
    sec_conic* e = make_fwd<sec_conic>(SEC_ENT_ELLIPSE, oe);
    e->c1 = 6, e->c2 = 1.5, e->t0 = 0.2, e->t1 = 4.0;
    const double sys[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            e->local_sys[i][k] = sys[i][k];
    const sec_entity* ents[2] = {b.ent(), oe.get()};
    for (const sec_entity* ent : ents) {
        for (double tol : {0.05, 0.001}) {
            SCOPED_TRACE(testing::Message() << (ent->type & 0xFF) << " " << tol);
            polyline pl = sample(ent, tol, 0.1, 0.9);
            ASSERT_GE(pl.n, 2);
            EXPECT_EQ(pl.t.front(), 0.1);
            EXPECT_EQ(pl.t.back(), 0.9);
            double worst = 0.0;
            for (int i = 0; i + 1 < pl.n; ++i) {
                ASSERT_GT(pl.t[i + 1], pl.t[i]);
                const double* A = pl.p[i].data();
                const double* B = pl.p[i + 1].data();
                const double d[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
                const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                for (int k = 1; k < 16; ++k) {
                    double q[3];
                    eval_section_entity(ent, pl.t[i] + (pl.t[i + 1] - pl.t[i]) * k / 16.0, q,
                                        nullptr, nullptr);
                    const double w[3] = {q[0] - A[0], q[1] - A[1], q[2] - A[2]};
                    const double s =
                        std::clamp((w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / dd, 0.0, 1.0);
                    worst = std::max(worst,
                                     std::hypot(w[0] - s * d[0], w[1] - s * d[1], w[2] - s * d[2]));
                }
            }
            // The chord-height formulas bound the deviation to first order in the step.
            EXPECT_LE(worst, 1.1 * tol);
        }
    }
}

TEST(EntPolyline, DistinctKnotValues) {
    const std::vector<double> in = {0, 0, 0, 1, 2, 2 + 1e-12, 3, 3};
    auto* v = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
    xar_append(&v, static_cast<int32_t>(in.size()), in.data());
    double* d = distinct_knot_values(v);
    EXPECT_EQ(std::vector<double>(d, d + xar_count(&d)), (std::vector<double>{0, 1, 2 + 1e-12, 3}));
    xar_free(&d);
    xar_free(&v);
}

TEST(EntPolyline, KindPredicates) {
    bspl_test::b_spline_ent cubic(3, {0, 0, 0, 0, 1, 1, 1, 1}, std::vector<double>(12, 0.0));
    bspl_test::b_spline_ent rational(3, {0, 0, 0, 0, 1, 1, 1, 1}, std::vector<double>(12, 0.0),
                                     {1, 2, 2, 1});
    bspl_test::b_spline_ent quad(2, {0, 0, 0, 1, 1, 1}, std::vector<double>(9, 0.0));
    EXPECT_EQ(is_cubic_bspline(cubic.ent()), 1);
    EXPECT_EQ(is_cubic_bspline(rational.ent()), 0);
    EXPECT_EQ(is_cubic_bspline(quad.ent()), 0);
    EXPECT_EQ(is_cubic_huge_bspline(cubic.ent()), 0);
    ent_ptr l = line(0, 0, 1, 0);
    EXPECT_EQ(is_cubic_bspline(l.get()), 0);
    // Nothing is bound in the tests: the stepping sampler is on.
    EXPECT_EQ(is_new_ent_to_pln_on(), 1);
}

// A circle over [0.25, 2.5]: two and a quarter turns, the whole number counting turns, with
// parameters rising from 0.25 to 2.5, every vertex on the circle at its parameter within the turn,
// and no vertex repeated where the turns meet.
TEST(EntPolyline, AClosedCurveIsSampledOverSeveralTurns) {
    ent_ptr o;
    sec_circle* c = make_fwd<sec_circle>(SEC_ENT_CIRCLE, o);
    c->radius = 3.0;
    double* t = nullptr;
    sec_vec3* p = nullptr;
    const int32_t n = periodic_entity_to_polyline(o.get(), 0.01, 0.25, 2.5, &t, &p);
    ASSERT_GT(n, 10);
    ASSERT_EQ(xar_count(&t), n);
    ASSERT_EQ(xar_count(&p), n);
    EXPECT_EQ(t[0], 0.25);
    EXPECT_NEAR(t[n - 1], 2.5, 1e-15);
    int joins = 0;
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_NEAR(std::hypot(p[i][0], p[i][1]), 3.0, 1e-12) << i;
        double q[3];
        eval_section_entity(o.get(), t[i] - std::floor(t[i]), q, nullptr, nullptr);
        EXPECT_NEAR(std::hypot(p[i][0] - q[0], p[i][1] - q[1]), 0.0, 1e-9) << i;
        if (i > 0) {
            EXPECT_GT(t[i], t[i - 1]) << i;
            EXPECT_GT(std::hypot(p[i][0] - p[i - 1][0], p[i][1] - p[i - 1][1]), 1e-6) << i;
        }
        if (t[i] == 1.0 || t[i] == 2.0)
            ++joins;
    }
    EXPECT_EQ(joins, 2);
    xar_free(&t);
    xar_free(&p);
}

// Two chained lines appended in order: their common point occurs once.
TEST(EntPolyline, ChainedAppendsShareTheirJoint) {
    ent_ptr a = line(0, 0, 2, 0);
    ent_ptr b = line(2, 0, 2, 5);
    sec_vec3* pts = nullptr;
    int32_t count = 0;
    double last[3] = {-1, -1, -1};
    append_ent_polyline(a.get(), 0, &pts, last, &count);
    append_ent_polyline(b.get(), 0, &pts, last, &count);
    ASSERT_EQ(count, 3);
    ASSERT_EQ(xar_count(&pts), 3);
    EXPECT_EQ(pts[1][0], 2.0);
    EXPECT_EQ(pts[1][1], 0.0);
    EXPECT_EQ(pts[2][1], 5.0);
    EXPECT_EQ(last[1], 5.0);
    xar_free(&pts);
    // The list form, backward from the second line: each line from its end.
    a->next_line_ptr = b.get();
    b->prev_line_ptr = a.get();
    EXPECT_EQ(sample_ent_list_to_polyline(b.get(), 1, &pts), 3);
    ASSERT_EQ(xar_count(&pts), 3);
    EXPECT_EQ(pts[0][1], 5.0);
    EXPECT_EQ(pts[1][0], 2.0);
    EXPECT_EQ(pts[2][0], 0.0);
    xar_free(&pts);
    a->next_line_ptr = nullptr;
    b->prev_line_ptr = nullptr;
}

TEST(EntPolyline, GrowableArraysAndTheCountAtTheModelTolerance) {
    ent_ptr a = arc(0, 0, 10, 0, kPi / 2);
    double* t = nullptr;
    sec_vec3* p = nullptr;
    EXPECT_EQ(entity_to_polyline_xar(a.get(), 0.01, 0, 1, &t, &p), 19);
    EXPECT_EQ(xar_count(&t), 19);
    EXPECT_EQ(xar_count(&p), 19);
    xar_free(&t);
    xar_free(&p);
    ent_ptr l = line(0, 0, 1, 0);
    // A curve that is not closed: outside the range by less than 1e-9 the ends are 0 and 1.
    EXPECT_EQ(periodic_entity_to_polyline(l.get(), 0.01, -1e-12, 1 + 1e-12, &t, &p), 2);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(t[1], 1.0);
    xar_free(&t);
    xar_free(&p);
    EXPECT_EQ(ent_polyline_count(l.get()), 2);
}

} // namespace
