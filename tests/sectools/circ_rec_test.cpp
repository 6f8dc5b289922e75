// Circle records and arcs from points, against circles whose centre, radius and angles are known
// by construction.
#include <kernel/status.h>
#include <sectools/circ_rec.h>
#include <sectools/ent_eval.h>
#include <store/part_accuracy.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ent_test;

TEST(CircRecFrom2PntsRadius, QuarterArcWithoutAxes) {
    const double p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0}, c[3] = {0, 0, 0};
    circ_rec rec{};
    ASSERT_EQ(circ_rec_from_2pnts_radius(p1, p2, 1.0, c, nullptr, nullptr, &rec), 0);
    EXPECT_DOUBLE_EQ(rec.radius, 1.0);
    expect_xyz(rec.x_axis, 1, 0, 0);
    expect_xyz(rec.y_axis, 0, 1, 0);
    EXPECT_EQ(rec.a0, 0.0);
    EXPECT_NEAR(rec.a1, kPi / 2, 1e-12);
}

TEST(CircRecFrom2PntsRadius, ArcOffTheOriginKeepsItsPlane) {
    // Radius 2 about (1, 2, 3) in the plane x = 1: from angle 0 (direction +y) to 2 pi / 3.
    const double c[3] = {1, 2, 3};
    const double p1[3] = {1, 4, 3};
    const double p2[3] = {1, 2 + 2 * std::cos(2 * kPi / 3), 3 + 2 * std::sin(2 * kPi / 3)};
    circ_rec rec{};
    ASSERT_EQ(circ_rec_from_2pnts_radius(p1, p2, 2.0, c, nullptr, nullptr, &rec), 0);
    expect_xyz(rec.centre, 1, 2, 3);
    expect_xyz(rec.x_axis, 0, 1, 0);
    expect_xyz(rec.y_axis, 0, 0, 1);
    EXPECT_NEAR(rec.a1, 2 * kPi / 3, 1e-12);
    double end[3];
    eval_ellipse_at_angle(&rec, 1.0, 1, end, nullptr, nullptr, nullptr);
    expect_xyz(end, p2[0], p2[1], p2[2]);
}

TEST(CircRecFrom2PntsRadius, Refusals) {
    const double p1[3] = {1, 0, 0}, opposite[3] = {-1, 0, 0}, c[3] = {0, 0, 0};
    const double p2[3] = {0, 1, 0};
    circ_rec rec{};
    // Opposite points leave the plane undetermined.
    EXPECT_EQ(circ_rec_from_2pnts_radius(p1, opposite, 1.0, c, nullptr, nullptr, &rec), 1);
    // A radius that misses the points by twice the tolerance.
    const double tol = get_cur_part_eps() * 1.2000480019200768;
    EXPECT_EQ(circ_rec_from_2pnts_radius(p1, p2, 1.0 + 2 * tol, c, nullptr, nullptr, &rec), 1);
    // Within the tolerance the radius is accepted.
    EXPECT_EQ(circ_rec_from_2pnts_radius(p1, p2, 1.0 + 0.5 * tol, c, nullptr, nullptr, &rec), 0);
    // A vanishing or missing radius.
    const double o1[3] = {1e-10, 0, 0}, o2[3] = {0, 1e-10, 0};
    EXPECT_EQ(circ_rec_from_2pnts_radius(o1, o2, 1e-10, c, nullptr, nullptr, &rec), 1);
    EXPECT_EQ(circ_rec_from_2pnts_radius(p1, p2, std::nan(""), c, nullptr, nullptr, &rec), 1);
}

TEST(CircRecFrom2PntsRadius, GivenAxesRunPastHalfATurn) {
    const double c[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const double p1[3] = {1, 0, 0}, p2[3] = {0, -1, 0};
    circ_rec rec{};
    ASSERT_EQ(circ_rec_from_2pnts_radius(p1, p2, 1.0, c, x, y, &rec), 0);
    EXPECT_NEAR(rec.a1, 3 * kPi / 2, 1e-12);
    // Without the axes the same points give the shorter quarter arc.
    ASSERT_EQ(circ_rec_from_2pnts_radius(p1, p2, 1.0, c, nullptr, nullptr, &rec), 0);
    EXPECT_NEAR(rec.a1, kPi / 2, 1e-12);
    expect_xyz(rec.y_axis, 0, -1, 0);
}

TEST(CircRecFromPnts, EndAngleFromPointOrDirection) {
    const double c[3] = {0, 0, 0}, ps[3] = {2, 0, 0}, pe[3] = {0, -3, 0}, n[3] = {0, 0, 1};
    circ_rec rec{};
    circ_rec_from_pnts(c, ps, pe, n, nullptr, nullptr, &rec);
    EXPECT_DOUBLE_EQ(rec.radius, 2.0);
    expect_xyz(rec.x_axis, 1, 0, 0);
    expect_xyz(rec.y_axis, 0, 1, 0);
    EXPECT_NEAR(rec.a1, 3 * kPi / 2, 1e-12);
    // An end direction takes the place of the end point; the normal -z turns the other way.
    const double dir[3] = {0, 1, 0}, nz[3] = {0, 0, -1};
    circ_rec_from_pnts(c, ps, pe, nz, nullptr, dir, &rec);
    expect_xyz(rec.y_axis, 0, -1, 0);
    EXPECT_NEAR(rec.a1, 3 * kPi / 2, 1e-12);
}

TEST(EvalEllipseAtAngle, PointDerivativesAndFraction) {
    circ_rec rec{2.0, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}, 0.0, kPi};
    double p[3], d1[3], d2[3], t[3];
    eval_ellipse_at_angle(&rec, 0.5, 1, p, d1, d2, t); // the angle pi/2
    expect_xyz(p, -1, 1, 0);
    expect_xyz(d1, 0, -2, 0);
    expect_xyz(d2, 2, 0, 0);
    expect_xyz(t, 0, -1, 0);
    eval_ellipse_at_angle(&rec, kPi / 2, 0, p, nullptr, nullptr, nullptr);
    expect_xyz(p, -1, 1, 0);
}

TEST(ArcTo2PntsTangent, QuarterCircleAndCosineLimits) {
    const double p1[3] = {0, 0, 0}, p2[3] = {1, 1, 0}, t[3] = {2, 0, 0};
    double r = 0, c[3], radial[3], ut[3];
    ASSERT_EQ(arc_from_2pnts_tangent(p1, p2, t, &r, c, radial, ut), 0);
    EXPECT_NEAR(r, 1.0, 1e-12);
    expect_xyz(c, 0, 1, 0);
    expect_xyz(radial, 0, -1, 0);
    expect_xyz(ut, 1, 0, 0);
    // cos = 1 / sqrt(1 + 0.05^2) ~ 0.99875: above the plain limit, below the fine one.
    const double near_tangent[3] = {1, 0.05, 0};
    EXPECT_EQ(arc_from_2pnts_tangent(p1, near_tangent, t, &r, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(arc_from_2pnts_tangent_fine(p1, near_tangent, t, &r, c, nullptr, nullptr), 0);
    // The circle tangent to x at the origin through (1, 0.05): r = (1 + 0.05^2) / (2 * 0.05).
    EXPECT_NEAR(r, (1 + 0.0025) / 0.1, 1e-9);
    expect_xyz(c, 0, r, 0, 1e-9);
    // Coincident points.
    EXPECT_EQ(arc_from_2pnts_tangent(p1, p1, t, &r, nullptr, nullptr, nullptr), 1);
}

TEST(Arc2PntsAngleXy, HalfAndQuarterTurns) {
    const double a[3] = {1, 0, 0}, b[3] = {-1, 0, 0};
    double c[3], r, s, e;
    ASSERT_EQ(arc_2pnts_angle_xy(a, b, kPi, c, &r, &s, &e), 0);
    expect_xyz(c, 0, 0, 0);
    EXPECT_NEAR(r, 1.0, 1e-12);
    EXPECT_NEAR(s, 0.0, 1e-12);
    EXPECT_NEAR(e, kPi, 1e-12);
    // A quarter turn counter-clockwise from (3, 2, 3) to (2, 3, 3) about (2, 2, 3).
    const double p[3] = {3, 2, 3}, q[3] = {2, 3, 3};
    ASSERT_EQ(arc_2pnts_angle_xy(p, q, kPi / 2, c, &r, &s, &e), 0);
    expect_xyz(c, 2, 2, 3);
    EXPECT_NEAR(r, 1.0, 1e-12);
    EXPECT_NEAR(s, 0.0, 1e-12);
    EXPECT_NEAR(e, kPi / 2, 1e-12);
    // Three quarters of a turn between the same points: the centre crosses the chord.
    ASSERT_EQ(arc_2pnts_angle_xy(p, q, 3 * kPi / 2, c, &r, &s, &e), 0);
    expect_xyz(c, 3, 3, 3);
    EXPECT_NEAR(r, 1.0, 1e-12);
    EXPECT_NEAR(s, 3 * kPi / 2, 1e-12);
    EXPECT_NEAR(e, 3 * kPi, 1e-12);
}

TEST(ArcToCircRec, ArcsAndNonCircles) {
    // A three-quarter arc of radius 2 about (1, 1, 0) from angle 0.
    ent_ptr o;
    auto* arc = make<sec_arc>(SEC_ENT_ARC, o);
    set3(arc->center, 1, 1, 0);
    arc->radius = 2;
    arc->t0 = 0;
    arc->t1 = 3 * kPi / 2;
    set3(arc->end1, 3, 1, 0);
    set3(arc->end2, 1, -1, 0);
    arc->flip = 1;
    circ_rec rec{};
    ASSERT_EQ(arc_to_circ_rec(o.get(), &rec), K_OK);
    EXPECT_DOUBLE_EQ(rec.radius, 2.0);
    expect_xyz(rec.centre, 1, 1, 0);
    expect_xyz(rec.x_axis, 1, 0, 0);
    expect_xyz(rec.y_axis, 0, 1, 0);
    EXPECT_NEAR(rec.a1, 3 * kPi / 2, 1e-12);
    // An arc_z whose axis is twice a unit long runs on an ellipse about its centre: from the
    // angle pi/4 its start derivative is not perpendicular to the radius.
    ent_ptr zo;
    auto* az = make<sec_arc_z>(SEC_ENT_ARC_Z, zo);
    az->radius = 1;
    set3(az->end1, 1, 0, 0);
    set3(az->z_vec, 0, 0, 2);
    az->t0 = kPi / 4;
    az->t1 = kPi / 2;
    az->flip = 1;
    EXPECT_EQ(arc_to_circ_rec(zo.get(), &rec), K_FAILED);
    // With a unit axis the same arc_z is circular.
    set3(az->z_vec, 0, 0, 1);
    EXPECT_EQ(arc_to_circ_rec(zo.get(), &rec), K_OK);
    EXPECT_EQ(arc_to_circ_rec(nullptr, &rec), K_INVALID_INPUT);
    ent_ptr lo;
    make<sec_line>(SEC_ENT_LINE, lo);
    EXPECT_EQ(arc_to_circ_rec(lo.get(), &rec), K_INVALID_INPUT);
}

TEST(CircRecToArcZ, HalfCircleWhateverTheRange) {
    circ_rec rec{3.0, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}, 0.0, kPi / 2};
    ent_ptr o;
    auto* az = make<sec_arc_z>(SEC_ENT_ARC_Z, o);
    circ_rec_to_arc_z(&rec, az);
    EXPECT_EQ(az->flip, 1);
    EXPECT_EQ(az->type, SEC_ENT_ARC_Z);
    EXPECT_EQ(az->t0, 0.0);
    EXPECT_DOUBLE_EQ(az->t1, kPi);
    expect_xyz(az->z_vec, 1, 0, 0);
    expect_xyz(az->end1, 0, 3, 1);
    expect_xyz(az->end2, 0, -3, 1);
    // The entity evaluates as the record's half circle: its middle is the point at pi/2.
    double mid[3];
    ASSERT_EQ(eval_section_entity(o.get(), 0.5, mid, nullptr, nullptr), K_OK);
    expect_xyz(mid, 0, 0, 4, 1e-9);
    // And back: the record of the arc_z has the same axes and a1 = pi.
    circ_rec back{};
    ASSERT_EQ(arc_to_circ_rec(o.get(), &back), K_OK);
    expect_xyz(back.x_axis, 0, 1, 0, 1e-9);
    expect_xyz(back.y_axis, 0, 0, 1, 1e-9);
    EXPECT_NEAR(back.a1, kPi, 1e-9);
}

} // namespace
