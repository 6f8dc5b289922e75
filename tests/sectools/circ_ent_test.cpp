// Circular entity data: centre, radius and axis by type, angle ranges, a new radius, the arc and
// arc_z forms, the arc outline, the periodic parameter wrap and arc minus arc, against values
// worked out by hand.
#include <kernel/status.h>
#include <sectools/circ_ent.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>
#include <math_expect.h>

#include <cmath>
#include <memory>

namespace {

using namespace ent_test;

// A planar arc of the given centre, radius and angles with its end points.
sec_arc* planar_arc(ent_ptr& o, double cx, double cy, double r, double t0, double t1) {
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, o);
    set3(a->center, cx, cy, 0.0);
    a->radius = r;
    a->t0 = t0;
    a->t1 = t1;
    set3(a->end1, cx + r * std::cos(t0), cy + r * std::sin(t0), 0.0);
    set3(a->end2, cx + r * std::cos(t1), cy + r * std::sin(t1), 0.0);
    return a;
}

TEST(ArcCircleData, AxisByTypeAndFlip) {
    ent_ptr o;
    sec_arc* a = planar_arc(o, 1, 2, 3, 0, kPi / 2);
    a->flip = -1;
    double c[3], r = 0, axis[3], ref[3];
    ASSERT_EQ(arc_circle_data_low(o.get(), c, &r, axis, ref), 1);
    const double want_c[3] = {1, 2, 0}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1}, x[3] = {1, 0, 0};
    EXPECT_VEC3_NEAR(c, want_c, 0.0);
    EXPECT_EQ(r, 3.0);
    EXPECT_VEC3_NEAR(axis, up, 0.0); // a planar arc's flip only reverses its travel
    EXPECT_VEC3_NEAR(ref, x, 0.0);
    // Its three-dimensional form folds the flip into the axis.
    ASSERT_EQ(get_arc_circle_data_3d(o.get(), c, &r, axis), 1);
    EXPECT_VEC3_NEAR(axis, down, 0.0);
    EXPECT_VEC3_NEAR(c, want_c, 0.0);
    EXPECT_EQ(r, 3.0);
}

TEST(ArcCircleData, ArcZAxisAndReference) {
    ent_ptr o;
    sec_arc_z* z = make<sec_arc_z>(SEC_ENT_ARC_Z, o);
    set3(z->center, 0, 0, 0);
    set3(z->end1, 0, 2, 0);
    set3(z->z_vec, 0, 0, 1);
    z->radius = 2;
    z->flip = -1;
    double axis[3], ref[3];
    ASSERT_EQ(arc_circle_data_low(o.get(), nullptr, nullptr, axis, ref), 1);
    const double down[3] = {0, 0, -1}, y[3] = {0, 1, 0};
    EXPECT_VEC3_NEAR(axis, down, 0.0);
    EXPECT_VEC3_NEAR(ref, y, 0.0); // unit, from the centre towards end1
    z->flip = 0;
    ASSERT_EQ(get_arc_circle_data(o.get(), nullptr, nullptr, axis), 1);
    EXPECT_VEC3_NEAR(axis, z->z_vec, 0.0);
}

TEST(ArcCircleData, CircleLiftedAndOtherTypesRefused) {
    ent_ptr o;
    sec_circle* c = make<sec_circle>(SEC_ENT_CIRCLE, o);
    set3(c->center, 4, 5, 6);
    c->radius = 1.5;
    c->flip = -1;
    double centre[3], r = 0, axis[3];
    ASSERT_EQ(get_arc_circle_data_3d(o.get(), centre, &r, axis), 1);
    const double down[3] = {0, 0, -1};
    EXPECT_VEC3_NEAR(axis, down, 0.0);
    EXPECT_VEC3_NEAR(centre, c->center, 0.0);
    EXPECT_EQ(r, 1.5);

    ent_ptr lo;
    make<sec_line>(SEC_ENT_LINE, lo);
    double untouched[3] = {7, 7, 7};
    EXPECT_EQ(get_arc_circle_data(lo.get(), untouched, nullptr, nullptr), 0);
    EXPECT_EQ(untouched[0], 7.0);
    EXPECT_EQ(get_arc_circle_data_3d(lo.get(), untouched, nullptr, nullptr), 0);
    EXPECT_EQ(arc_circle_data_low(nullptr, untouched, nullptr, nullptr, nullptr), 0);
    double radius = 9;
    EXPECT_EQ(get_circ_ent_radius(lo.get(), &radius), K_EMPTY_ENTITY);
    EXPECT_EQ(radius, 9.0);
    EXPECT_EQ(get_circ_ent_radius(o.get(), &radius), K_OK);
    EXPECT_EQ(radius, 1.5);
}

TEST(CircularAngleRange, ByType) {
    ent_ptr c, t, l;
    make<sec_circle>(SEC_ENT_CIRCLE, c);
    sec_trf_arc* ta = make<sec_trf_arc>(SEC_ENT_TRF_ARC, t);
    ta->t0 = 3;
    ta->t1 = 1;
    make<sec_line>(SEC_ENT_LINE, l);
    double range = -1;
    EXPECT_EQ(get_circular_ent_ang_range(c.get(), &range), 1);
    EXPECT_DOUBLE_EQ(range, 2 * kPi);
    EXPECT_EQ(get_circular_ent_ang_range(t.get(), &range), 1);
    EXPECT_EQ(range, 2.0);
    EXPECT_EQ(get_circular_ent_ang_range(l.get(), &range), 0);
    EXPECT_EQ(range, 0.0);
}

TEST(PutEntityRadius, EndsMoveAlongTheirRays) {
    ent_ptr o;
    sec_arc* a = planar_arc(o, 0, 0, 2, 0, kPi / 2);
    EXPECT_EQ(put_entity_radius(o.get(), 3.0), 2.0);
    EXPECT_EQ(a->radius, 3.0);
    const double e1[3] = {3, 0, 0}, e2[3] = {0, 3, 0};
    EXPECT_VEC3_NEAR(a->end1, e1, 1e-15);
    EXPECT_VEC3_NEAR(a->end2, e2, 1e-15);

    ent_ptr t;
    sec_arc* tiny = planar_arc(t, 1, 1, 1e-10, 0, 1);
    const double keep[3] = {tiny->end1[0], tiny->end1[1], 0};
    EXPECT_EQ(put_entity_radius(t.get(), 5.0), 1e-10);
    EXPECT_EQ(tiny->radius, 5.0);
    EXPECT_VEC3_NEAR(tiny->end1, keep, 0.0);

    ent_ptr l;
    make<sec_line>(SEC_ENT_LINE, l);
    testing::internal::CaptureStderr();
    EXPECT_EQ(put_entity_radius(l.get(), 5.0), 0.0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown ent type 2"), std::string::npos);
    EXPECT_EQ(put_entity_radius(nullptr, 5.0), 0.0);
}

TEST(ArcForms, ArcToArcZAndBack) {
    ent_ptr o, zo, back;
    sec_arc* a = planar_arc(o, 1, 1, 2, 0.5, 2.0);
    a->flip = -1;
    a->id = 17;
    sec_arc_z* z = make<sec_arc_z>(SEC_ENT_ARC_Z, zo);
    make_arc_z_from_arc(o.get(), zo.get());
    EXPECT_EQ(z->type, SEC_ENT_ARC_Z);
    EXPECT_EQ(z->t0, 0.0);
    EXPECT_DOUBLE_EQ(z->t1, 1.5);
    EXPECT_EQ(z->id, 17);
    EXPECT_EQ(z->flip, -1);
    const double up[3] = {0, 0, 1};
    EXPECT_VEC3_NEAR(z->z_vec, up, 0.0);
    // Back: the angle of end1 (0.5) comes back as the start.
    sec_arc* b = make<sec_arc>(SEC_ENT_ARC, back);
    ASSERT_EQ(make_arc_from_arc_z(zo.get(), back.get()), 0);
    EXPECT_NEAR(b->t0, 0.5, 1e-15);
    EXPECT_NEAR(b->t1, 2.0, 1e-15);
    EXPECT_EQ(b->flip, -1);
    EXPECT_VEC3_NEAR(b->end1, a->end1, 0.0);
}

TEST(ArcForms, DownwardAxisTurnsAnglesEndsAndFlip) {
    ent_ptr zo, ao;
    sec_arc_z* z = make<sec_arc_z>(SEC_ENT_ARC_Z, zo);
    set3(z->center, 0, 0, 0);
    set3(z->end1, 0, 1, 0); // on the +y side: angle pi/2
    set3(z->end2, std::sin(1.0), std::cos(1.0), 0);
    set3(z->z_vec, 0, 0, -1);
    z->radius = 1;
    z->t0 = 0;
    z->t1 = 1;
    z->flip = 1;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, ao);
    ASSERT_EQ(make_arc_from_arc_z(zo.get(), ao.get()), 0);
    EXPECT_NEAR(a->t0, kPi / 2 - 1, 1e-15);
    EXPECT_NEAR(a->t1, kPi / 2, 1e-15);
    EXPECT_EQ(a->flip, -1);
    EXPECT_VEC3_NEAR(a->end1, z->end2, 0.0);
    EXPECT_VEC3_NEAR(a->end2, z->end1, 0.0);
    // A tilted axis has no planar arc.
    set3(z->z_vec, 0, 1, 1);
    EXPECT_EQ(make_arc_from_arc_z(zo.get(), ao.get()), 1);
}

TEST(ArcForms, EvaluatedEndsFollowTheAngles) {
    ent_ptr o, zo;
    sec_arc* a = planar_arc(o, 0, 0, 1, 0, kPi / 2);
    // Ends stored wrongly: the evaluation puts them right.
    set3(a->end1, 9, 9, 9);
    set3(a->end2, 9, 9, 9);
    a->flip = -1;
    sec_arc_z* z = make<sec_arc_z>(SEC_ENT_ARC_Z, zo);
    make_arc_z_from_arc_eval(o.get(), zo.get());
    const double at_t0[3] = {1, 0, 0}, at_t1[3] = {0, 1, 0};
    EXPECT_VEC3_NEAR(z->end1, at_t0, 1e-15);
    EXPECT_VEC3_NEAR(z->end2, at_t1, 1e-15);
}

TEST(ArcOutline, HalfArcAndQuarterArc) {
    ent_ptr o;
    planar_arc(o, 0, 0, 1, 0, kPi);
    double box[6];
    ASSERT_EQ(arc_2d_outline(o.get(), box), 0);
    const double lo[3] = {-1, 0, 0}, hi[3] = {1, 1, 0};
    EXPECT_VEC3_NEAR(box, lo, 1e-15);
    EXPECT_VEC3_NEAR(box + 3, hi, 1e-15);

    ent_ptr q;
    planar_arc(q, 2, 3, 2, kPi / 2, kPi);
    EXPECT_EQ(angle_in_arc_range(kPi / 2, q.get()), 0); // the range test is strict
    EXPECT_EQ(angle_in_arc_range(3 * kPi / 4, q.get()), 1);
    EXPECT_EQ(angle_in_arc_range(3 * kPi / 4 + 2 * kPi, q.get()), 1);
    ASSERT_EQ(arc_2d_outline(q.get(), box), 0);
    const double qlo[3] = {0, 3, 0}, qhi[3] = {2, 5, 0};
    EXPECT_VEC3_NEAR(box, qlo, 1e-15);
    EXPECT_VEC3_NEAR(box + 3, qhi, 1e-15);

    // Three quarters from pi/4: the quadrant points at pi/2, pi and 3 pi/2 are inside.
    ent_ptr t;
    planar_arc(t, 0, 0, 1, kPi / 4, 7 * kPi / 4);
    ASSERT_EQ(arc_2d_outline(t.get(), box), 0);
    const double r2 = std::sqrt(0.5);
    const double tlo[3] = {-1, -1, 0}, thi[3] = {r2, 1, 0};
    EXPECT_VEC3_NEAR(box, tlo, 1e-15);
    EXPECT_VEC3_NEAR(box + 3, thi, 1e-15);
}

TEST(AdjustPeriodicEntParam, WholeTurnsOfTheRange) {
    ent_ptr c;
    make<sec_circle>(SEC_ENT_CIRCLE, c);
    double t = 1.25;
    adjust_periodic_ent_param(c.get(), &t);
    EXPECT_NEAR(t, 0.25, 1e-15);
    t = -0.25;
    adjust_periodic_ent_param(c.get(), &t);
    EXPECT_NEAR(t, 0.75, 1e-15);
    t = 0.5;
    adjust_periodic_ent_param(c.get(), &t);
    EXPECT_EQ(t, 0.5);
    // A half arc: 2.5 of its range is 1.25 turns, the angle pi/2, parameter 0.5.
    ent_ptr a;
    planar_arc(a, 0, 0, 1, 0, kPi);
    t = 2.5;
    adjust_periodic_ent_param(a.get(), &t);
    EXPECT_NEAR(t, 0.5, 1e-14);
    ent_ptr l;
    make<sec_line>(SEC_ENT_LINE, l);
    t = 1.25;
    adjust_periodic_ent_param(l.get(), &t);
    EXPECT_EQ(t, 1.25);
}

struct minus_case {
    const char* name;
    double a0, a1, b0, b1;
    int count;
    double p1[2], p2[2];
};

class ArcMinusArc : public testing::TestWithParam<minus_case> {};

TEST_P(ArcMinusArc, PiecesAsWorkedOut) {
    const minus_case& k = GetParam();
    ent_ptr a, b, p1, p2;
    planar_arc(a, 0, 0, 1, k.a0, k.a1);
    planar_arc(b, 0, 0, 1, k.b0, k.b1);
    sec_arc* q1 = make<sec_arc>(SEC_ENT_ARC, p1);
    sec_arc* q2 = make<sec_arc>(SEC_ENT_ARC, p2);
    ASSERT_EQ(arc_minus_arc(a.get(), b.get(), 1e-6, p1.get(), p2.get()), k.count);
    if (k.count >= 1) {
        EXPECT_NEAR(q1->t0, k.p1[0], 1e-12);
        EXPECT_NEAR(q1->t1, k.p1[1], 1e-12);
        const double e1[3] = {std::cos(k.p1[0]), std::sin(k.p1[0]), 0};
        const double e2[3] = {std::cos(k.p1[1]), std::sin(k.p1[1]), 0};
        EXPECT_VEC3_NEAR(q1->end1, e1, 1e-12);
        EXPECT_VEC3_NEAR(q1->end2, e2, 1e-12);
    }
    if (k.count == 2) {
        EXPECT_NEAR(q2->t0, k.p2[0], 1e-12);
        EXPECT_NEAR(q2->t1, k.p2[1], 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArcMinusArc,
    testing::Values(
        minus_case{"EndsInsideB", 0, kPi, kPi / 2, 3 * kPi / 2, 1, {0, kPi / 2}, {}},
        minus_case{"StartsInsideB", kPi / 4, kPi, 0, kPi / 2, 1, {kPi / 2, kPi}, {}},
        minus_case{"BInTheMiddle", 0, kPi, kPi / 4, kPi / 2, 2, {0, kPi / 4}, {kPi / 2, kPi}},
        minus_case{"AInsideB", kPi / 2 + 0.1, kPi, 0, 3 * kPi / 2, 0, {}, {}},
        minus_case{"ThroughTheGapOfB", 3 * kPi / 4, 9 * kPi / 4, 0, kPi, 1, {kPi, 2 * kPi}, {}},
        minus_case{"Apart", 0, kPi / 4, kPi / 2, kPi, 1, {0, kPi / 4}, {}}),
    [](const testing::TestParamInfo<minus_case>& i) { return std::string(i.param.name); });

TEST(CircleOutsideBox, MissesInXOrY) {
    const double box[6] = {0, 0, -5, 10, 10, 5};
    const double in[2] = {5, 5}, left[2] = {-2, 5}, touching[2] = {-1, 5}, above[2] = {5, 12};
    EXPECT_EQ(circle_outside_box(in, 1, box), 0);
    EXPECT_EQ(circle_outside_box(left, 1, box), 1);
    EXPECT_EQ(circle_outside_box(touching, 1, box), 0);
    EXPECT_EQ(circle_outside_box(above, 1.5, box), 1);
}

} // namespace
