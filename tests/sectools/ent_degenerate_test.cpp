// Degenerate entities against the model epsilon, on entities sized by hand around it.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_degenerate.h>
#include <store/part_accuracy.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ent_test;

ent_ptr line(double x0, double x1) {
    ent_ptr o;
    auto* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end1, x0, 1, 0);
    set3(l->end2, x1, 1, 0);
    l->flip = 1;
    return o;
}

TEST(DegenerateEntity, LinesAgainstEps) {
    const double eps = get_model_eps();
    ASSERT_GT(eps, 0.0);
    ent_ptr l = line(3, 3 + eps / 2);
    double p[3] = {0, 0, 0};
    ASSERT_EQ(degenerate_entity(l.get(), p), 1);
    expect_xyz(p, 3 + eps / 4, 1, 0);
    // Ends a little more than eps apart are not degenerate, and leave the point alone.
    ent_ptr m = line(0, 1.001 * eps);
    double q[3] = {7, 7, 7};
    EXPECT_EQ(degenerate_entity(m.get(), q), 0);
    expect_xyz(q, 7, 7, 7);
    // Ends exactly eps apart: the test is strict.
    ent_ptr n = line(0, eps);
    EXPECT_EQ(degenerate_entity(n.get(), q), 0);
    EXPECT_EQ(degenerate_entity(nullptr, q), 0);
}

TEST(DegenerateEntity, Arcs) {
    const double eps = get_model_eps();
    ent_ptr o;
    auto* a = make<sec_arc>(SEC_ENT_ARC, o);
    set3(a->center, 1, 2, 0);
    a->radius = 1;
    a->t0 = kPi / 2 - eps / 4;
    a->t1 = kPi / 2 + eps / 4;
    a->flip = 1;
    double p[3];
    ASSERT_EQ(degenerate_entity(o.get(), p), 1);
    expect_xyz(p, 1, 3, 0); // the middle of the arc, at the angle pi/2
    // Radius eps/2: the centre, whatever the span.
    a->radius = eps / 2;
    a->t0 = 0;
    a->t1 = 2 * kPi;
    ASSERT_EQ(degenerate_entity(o.get(), p), 1);
    expect_xyz(p, 1, 2, 0);
    // A proper arc.
    a->radius = 1;
    EXPECT_EQ(degenerate_entity(o.get(), p), 0);
}

TEST(DegenerateEntity, RationalBsplineWithCoincidentPoints) {
    const double eps = get_model_eps();
    ent_ptr o;
    auto* b = make<sec_b_spline>(SEC_ENT_B_SPLINE, o);
    // Homogeneous points w (1, 1, 0) for the weights 1, 2, 3: one Euclidean point.
    xar_alloc_or_resize(&b->c_pnts, 3, sizeof(sec_vec3), 4);
    xar_alloc_or_resize(&b->weights, 3, sizeof(double), 4);
    for (int i = 0; i < 3; ++i) {
        set3(b->c_pnts[i], i + 1, i + 1, 0);
        b->weights[i] = i + 1;
    }
    double p[3];
    ASSERT_EQ(degenerate_entity(o.get(), p), 1);
    expect_xyz(p, 1, 1, 0);
    // Without weights the points lie apart.
    xar_free(&b->weights);
    EXPECT_EQ(degenerate_entity(o.get(), p), 0);
    // Points within eps of their centroid, also without weights.
    set3(b->c_pnts[0], 5, 5, 5);
    set3(b->c_pnts[1], 5 + 0.9 * eps, 5, 5);
    set3(b->c_pnts[2], 5 - 0.9 * eps, 5, 5);
    EXPECT_EQ(degenerate_entity(o.get(), p), 1);
    expect_xyz(p, 5, 5, 5);
}

TEST(DegenerateEntity, SplineWithLongTangents) {
    const double eps = get_model_eps();
    ent_ptr o;
    auto* s = make<sec_spline>(SEC_ENT_SPLINE, o);
    xar_alloc_or_resize(&s->i_pnts, 2, sizeof(sec_vec3), 4);
    xar_alloc_or_resize(&s->tangts, 2, sizeof(sec_vec3), 4);
    set3(s->i_pnts[0], 0, 0, 0);
    set3(s->i_pnts[1], eps, 0, 0);
    set3(s->tangts[0], 100, 0, 0);
    set3(s->tangts[1], 0, 100, 0);
    double p[3];
    ASSERT_EQ(degenerate_entity(o.get(), p), 1);
    expect_xyz(p, eps / 2, 0, 0);
    set3(s->i_pnts[1], 3 * eps, 0, 0);
    EXPECT_EQ(degenerate_entity(o.get(), p), 0);
}

TEST(DegenerateEntity, OtherTypesNever) {
    double p[3];
    ent_ptr c;
    auto* circ = make<sec_circle>(SEC_ENT_CIRCLE, c);
    circ->radius = 0; // even a circle of no size
    EXPECT_EQ(degenerate_entity(c.get(), p), 0);
    ent_ptr e;
    make<sec_conic>(SEC_ENT_ELLIPSE, e);
    EXPECT_EQ(degenerate_entity(e.get(), p), 0);
    ent_ptr k;
    make<sec_compcrv>(SEC_ENT_COMPCRV, k);
    EXPECT_EQ(degenerate_entity(k.get(), p), 0);
    ent_ptr pt;
    auto* point = make<sec_point>(SEC_ENT_POINT, pt);
    set3(point->pnt, 4, 5, 6);
    ASSERT_EQ(degenerate_entity(pt.get(), p), 1);
    expect_xyz(p, 4, 5, 6);
}

TEST(PointSetCollapses, EqualityCountsAsWithin) {
    sec_vec3* pts = static_cast<sec_vec3*>(xar_alloc(2, sizeof(sec_vec3), 1));
    set3(pts[0], 0, 0, 0);
    set3(pts[1], 2, 0, 0);
    double c[3];
    EXPECT_EQ(point_set_collapses(pts, nullptr, 1.0, c), 1);
    expect_xyz(c, 1, 0, 0);
    EXPECT_EQ(point_set_collapses(pts, nullptr, 0.999, c), 0);
    EXPECT_EQ(point_set_collapses(nullptr, nullptr, 1.0, c), 0);
    xar_free(&pts);
}

TEST(EntityOutlineBelow, StrictDiagonal) {
    ent_ptr l = line(0, 1);
    EXPECT_EQ(entity_outline_below(l.get(), 1.0), 0);
    EXPECT_EQ(entity_outline_below(l.get(), 1.0001), 1);
    EXPECT_EQ(entity_outline_below(nullptr, 1.0), 0);
}

TEST(HasExtent, PointLikeTypes) {
    EXPECT_EQ(has_extent(nullptr), 0);
    for (int32_t code : {SEC_ENT_POINT, SEC_ENT_COORD_SYS, SEC_ENT_FILLED_POINT}) {
        sec_entity e{};
        e.type = code;
        EXPECT_EQ(has_extent(&e), 0) << code;
    }
    ent_ptr l = line(0, 0);
    EXPECT_EQ(has_extent(l.get()), 1);
}

} // namespace
