// Planes of single entities and of entity chains, checked against planes known by construction.
#include <sectools/ent_planarity.h>

#include <hooks/hooks.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/crv_eqn.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace ent_test;

ent_ptr plan_spline(const std::vector<std::vector<double>>& pts,
                    const std::vector<std::vector<double>>& tans) {
    ent_ptr o;
    auto* s = make<sec_spline>(SEC_ENT_SPLINE, o);
    s->flip = 1;
    const auto n = static_cast<int32_t>(pts.size());
    xar_alloc_or_resize(&s->i_pnts, n, sizeof(sec_vec3), 4);
    xar_alloc_or_resize(&s->tangts, n, sizeof(sec_vec3), 4);
    xar_alloc_or_resize(&s->params, n, sizeof(double), 4);
    for (int32_t i = 0; i < n; ++i) {
        s->params[i] = i;
        set3(s->i_pnts[i], pts[i][0], pts[i][1], pts[i][2]);
        set3(s->tangts[i], tans[i][0], tans[i][1], tans[i][2]);
    }
    return o;
}

ent_ptr plan_line(double ax, double ay, double az, double bx, double by, double bz) {
    ent_ptr o;
    auto* l = make<sec_line>(SEC_ENT_LINE, o);
    l->flip = 1;
    set3(l->end1, ax, ay, az);
    set3(l->end2, bx, by, bz);
    return o;
}

ent_ptr plan_point(double x, double y, double z) {
    ent_ptr o;
    auto* p = make<sec_point>(SEC_ENT_POINT, o);
    set3(p->pnt, x, y, z);
    return o;
}

// The arc of radius r about c in the plane of the unit axes x, y, from angle a0 to a1.
ent_ptr plan_trf_arc(const double* c, double r, const double* x, const double* y, double a0,
                     double a1) {
    ent_ptr o;
    auto* a = make<sec_trf_arc>(SEC_ENT_TRF_ARC, o);
    a->flip = 1;
    a->radius = r;
    set3(a->center, c[0], c[1], c[2]);
    set3(a->x_vec, x[0], x[1], x[2]);
    set3(a->y_vec, y[0], y[1], y[2]);
    set3(a->z_vec, x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]);
    a->t0 = a0;
    a->t1 = a1;
    return o;
}

// Expects the unit normal n to be +-(x, y, z).
void expect_axis(const double* n, double x, double y, double z) {
    const double s = n[0] * x + n[1] * y + n[2] * z >= 0 ? 1.0 : -1.0;
    EXPECT_NEAR(n[0], s * x, 1e-9);
    EXPECT_NEAR(n[1], s * y, 1e-9);
    EXPECT_NEAR(n[2], s * z, 1e-9);
}

const double kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0}, kZ[3] = {0, 0, 1};
const double kO[3] = {0, 0, 0};

TEST(EntPlanarity, ArcAnswersTheXyPlaneThroughItsCentre) {
    ent_ptr o;
    auto* a = make<sec_arc>(SEC_ENT_ARC, o);
    a->flip = 1;
    set3(a->center, 1, 2, 3);
    a->radius = 2;
    a->t0 = 0;
    a->t1 = 2;
    double n[3] = {9, 9, 9}, p[3] = {9, 9, 9};
    EXPECT_EQ(entity_in_plane_tol(o.get(), n, p, 1e-9, 1), ENT_PLANE_FOUND);
    EXPECT_DOUBLE_EQ(n[2], 1.0);
    EXPECT_DOUBLE_EQ(n[0], 0.0);
    EXPECT_DOUBLE_EQ(p[0], 1.0);
    EXPECT_DOUBLE_EQ(p[1], 2.0);
    EXPECT_DOUBLE_EQ(p[2], 3.0);
}

TEST(EntPlanarity, StraightSplineAnswersItsMidpointAndNoNormal) {
    ent_ptr s = plan_spline({{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {1, 1, 1}});
    double n[3] = {9, 9, 9}, p[3] = {9, 9, 9};
    EXPECT_EQ(entity_in_plane_tol(s.get(), n, p, 1e-9, 1), ENT_PLANE_STRAIGHT);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p[k], 1.0, 1e-9);
        EXPECT_EQ(n[k], 0.0);
    }
}

TEST(EntPlanarity, CollinearThreePointSplineTakesThePlaneOfItsEndTangents) {
    ent_ptr s = plan_spline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{1, 0, 1}, {1, 0, 0}, {1, 0, -1}});
    double n[3], p[3];
    EXPECT_EQ(entity_in_plane_tol(s.get(), n, p, 1e-9, 1), ENT_PLANE_FOUND);
    expect_axis(n, 0, 1, 0);
    // An end tangent leaving that plane spoils it.
    ent_ptr bent =
        plan_spline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{1, 0, 1}, {1, 0, 0}, {1, 1, -1}});
    EXPECT_EQ(entity_in_plane_tol(bent.get(), n, p, 1e-9, 1), ENT_PLANE_NONE);
}

// Ten points on a circle of radius 3 in the plane x + y + z = 3 (normal (1, 1, 1) / sqrt 3),
// with the circle's tangents.
ent_ptr tilted_spline(double lift_of_point_6) {
    const double r2 = std::sqrt(2.0), r6 = std::sqrt(6.0);
    const double e1[3] = {1 / r2, -1 / r2, 0}, e2[3] = {1 / r6, 1 / r6, -2 / r6};
    std::vector<std::vector<double>> pts, tans;
    for (int i = 0; i < 10; ++i) {
        const double a = 0.3 * i, c = 3 * std::cos(a), s = 3 * std::sin(a);
        std::vector<double> p(3), t(3);
        for (int k = 0; k < 3; ++k) {
            p[k] = 1 + c * e1[k] + s * e2[k];
            t[k] = -s * e1[k] + c * e2[k];
        }
        if (i == 6)
            for (int k = 0; k < 3; ++k)
                p[k] += lift_of_point_6 / std::sqrt(3.0);
        pts.push_back(p);
        tans.push_back(t);
    }
    return plan_spline(pts, tans);
}

TEST(EntPlanarity, TenPointSplineInATiltedPlane) {
    ent_ptr s = tilted_spline(0.0);
    double n[3], p[3];
    EXPECT_EQ(entity_in_plane_tol(s.get(), n, p, 1e-9, 1), ENT_PLANE_FOUND);
    const double r3 = 1 / std::sqrt(3.0);
    expect_axis(n, r3, r3, r3);
    EXPECT_NEAR(p[0] + p[1] + p[2], 3.0, 1e-9);
    // One point lifted off the plane by 1e-3 (it is not among the points 0, 3, 5, 7 and 9
    // checked afterwards): the plane fit still sees it.
    ent_ptr lifted = tilted_spline(1e-3);
    EXPECT_EQ(entity_in_plane_tol(lifted.get(), n, p, 1e-6, 1), ENT_PLANE_NONE);
}

TEST(EntPlanarity, FullCircleUsesTheFallbackNormal) {
    ent_ptr o;
    auto* c = make<sec_circle>(SEC_ENT_CIRCLE, o);
    c->flip = 1;
    set3(c->center, 1, 1, 0);
    c->radius = 2;
    double n[3], p[3];
    // Its first, middle and last samples are collinear (the first and last coincide); the
    // second sample gives the normal.
    ASSERT_EQ(more_ents_in_plane_on(), 1);
    EXPECT_EQ(entity_in_plane_tol(o.get(), n, p, 1e-9, 1), ENT_PLANE_FOUND);
    expect_axis(n, 0, 0, 1);
    EXPECT_NEAR(std::hypot(p[0] - 1, p[1] - 1), 2.0, 1e-9);
}

TEST(EntPlanarity, EllipseAnswersItsLocalSystem) {
    ent_ptr o;
    auto* e = make<sec_conic>(SEC_ENT_ELLIPSE, o);
    e->flip = 1;
    e->c1 = 2;
    e->c2 = 1;
    e->t0 = 0;
    e->t1 = 1;
    // Axes (columns): x = (0, 1, 0), y = (0, 0, 1), z = (1, 0, 0); origin (4, 5, 6).
    set3(e->local_sys[0], 0, 0, 1);
    set3(e->local_sys[1], 1, 0, 0);
    set3(e->local_sys[2], 0, 1, 0);
    set3(e->local_sys[3], 4, 5, 6);
    double n[3], p[3];
    EXPECT_EQ(entity_in_plane_tol(o.get(), n, p, 1e-9, 1), ENT_PLANE_FOUND);
    EXPECT_DOUBLE_EQ(n[0], 1.0);
    EXPECT_DOUBLE_EQ(p[2], 6.0);
}

TEST(EntPlanarity, ChainOfALineAndASemicircle) {
    const double c[3] = {0, 0, 2};
    std::vector<ent_ptr> keep;
    keep.push_back(plan_line(-1, 0, 2, 1, 0, 2));
    keep.push_back(plan_trf_arc(c, 1, kX, kY, 0, M_PI));
    const sec_entity* arr[2] = {keep[0].get(), keep[1].get()};
    double n[3], p[3];
    EXPECT_EQ(ents_in_plane_tol(2, arr, 1, 1e-9, 1e-9, n, p), ENT_PLANE_FOUND);
    expect_axis(n, 0, 0, 1);
    EXPECT_NEAR(p[2], 2.0, 1e-9);

    // A semicircle standing on that plane, both its ends on the line's ends: not planar.
    keep.push_back(plan_trf_arc(c, 1, kX, kZ, 0, M_PI));
    const sec_entity* arr3[3] = {keep[0].get(), keep[1].get(), keep[2].get()};
    EXPECT_EQ(ents_in_plane_tol(3, arr3, 1, 1e-9, 1e-9, n, p), ENT_PLANE_NONE);

    // The same chain as a linked list.
    keep[0]->next_line_ptr = keep[1].get();
    EXPECT_EQ(ents_in_plane_tol(2, keep[0].get(), 2, 1e-9, 1e-9, n, p), ENT_PLANE_FOUND);
    keep[0]->next_line_ptr = nullptr;
}

TEST(EntPlanarity, ParallelArcsApartByMoreThanTheTolerance) {
    const double c0[3] = {0, 0, 0}, c1[3] = {0, 0, 3e-6};
    ent_ptr a = plan_trf_arc(c0, 1, kX, kY, 0, M_PI);
    ent_ptr b = plan_trf_arc(c1, 1, kX, kY, M_PI, 1.5 * M_PI);
    const sec_entity* arr[2] = {a.get(), b.get()};
    double n[3], p[3];
    EXPECT_EQ(ents_in_plane_tol(2, arr, 1, 1e-6, 1e-9, n, p), ENT_PLANE_NONE);
    EXPECT_EQ(ents_in_plane_tol(2, arr, 1, 1e-5, 1e-9, n, p), ENT_PLANE_FOUND);
    expect_axis(n, 0, 0, 1);
}

TEST(EntPlanarity, PointsOnlyAnswerOnePointWithinTheTolerance) {
    ent_ptr a = plan_point(1, 2, 3), b = plan_point(1, 2, 3 + 1e-7), c = plan_point(1, 2 + 1e-7, 3);
    const sec_entity* arr[3] = {a.get(), b.get(), c.get()};
    double n[3], p[3];
    EXPECT_EQ(ents_in_plane_tol(3, arr, 1, 1e-6, 1e-9, n, p), ENT_PLANE_POINT);
    EXPECT_DOUBLE_EQ(p[1], 2.0);
    EXPECT_EQ(ents_in_plane_tol(3, arr, 1, 1e-8, 1e-9, n, p), ENT_PLANE_NONE);
    EXPECT_EQ(ents_in_plane_tol(0, arr, 1, 1e-6, 1e-9, n, p), ENT_PLANE_NONE);
    EXPECT_EQ(ents_in_plane_tol(3, nullptr, 1, 1e-6, 1e-9, n, p), ENT_PLANE_NONE);
}

TEST(EntPlanarity, CompositeOfLinesAroundASquare) {
    ent_ptr o;
    auto* comp = make<sec_compcrv>(SEC_ENT_COMPCRV, o);
    comp->always_1 = 1;
    const double sq[5][3] = {{0, 0, 1}, {0, 3, 4}, {3, 3, 4}, {3, 0, 1}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        ent_ptr l =
            plan_line(sq[i][0], sq[i][1], sq[i][2], sq[i + 1][0], sq[i + 1][1], sq[i + 1][2]);
        sec_compref r{l.release(), 1, 1};
        xar_append(&comp->comprefs, 1, &r);
    }
    double n[3], p[3];
    // The square lies in the plane z = y + 1.
    EXPECT_EQ(entity_in_plane_tol(o.get(), n, p, 1e-9, 1), ENT_PLANE_FOUND);
    const double r2 = 1 / std::sqrt(2.0);
    expect_axis(n, 0, -r2, r2);
    EXPECT_NEAR(p[2] - p[1], 1.0, 1e-9);
}

TEST(EntPlanarity, PlacedEntitiesAgainstAKnownPlane) {
    // The system turns x into z (and z into -x) and lifts by 5; its axes are the columns.
    const double trf[4][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 5}};
    ent_ptr l = plan_line(0, 0, 0, 1, 0, 0);
    EXPECT_EQ(entity_in_placed_plane(l.get(), trf, kX, kO, 1e-9), 1);
    const double z5[3] = {0, 0, 5};
    EXPECT_EQ(entity_in_placed_plane(l.get(), trf, kZ, z5, 1e-9), 0);
    EXPECT_EQ(entity_in_placed_plane(l.get(), nullptr, kZ, kO, 1e-9), 1);

    // A flat arc placed by the system stands in the plane x = 0.
    ent_ptr a = plan_trf_arc(kO, 2, kX, kY, 0, 2);
    EXPECT_EQ(entity_in_placed_plane(a.get(), trf, kX, kO, 1e-9), 1);
    EXPECT_EQ(entity_in_placed_plane(a.get(), trf, kZ, z5, 1e-9), 0);
    EXPECT_EQ(entity_in_placed_plane(nullptr, trf, kX, kO, 1e-9), 0);
}

TEST(EntPlanarity, SplinePointChecks) {
    ent_ptr s = plan_spline({{0, 0, 1}, {1, 1, 1}, {2, 0, 1}}, {{1, 1, 0}, {1, 0, 0}, {1, -1, 0}});
    EXPECT_EQ(spline_is_flat_xy(s.get()), 1);
    EXPECT_EQ(spline_pnt_in_plane(s.get(), 1, kO, kZ), 0); // the plane z = 0 misses it
    const double z1[3] = {5, 5, 1};
    EXPECT_EQ(spline_pnt_in_plane(s.get(), 1, z1, kZ), 1);
    EXPECT_EQ(spline_pnt_in_plane(s.get(), 2, z1, kZ), 1);
    EXPECT_EQ(spline_pnt_in_plane(s.get(), 2, z1, kX), 0);
    EXPECT_EQ(spline_pnt_in_plane(s.get(), 3, z1, kZ), 0);
    ent_ptr up = plan_spline({{0, 0, 1}, {1, 1, 1}}, {{1, 1, 0.1}, {1, 0, 0}});
    EXPECT_EQ(spline_is_flat_xy(up.get()), 0);
}

} // namespace

namespace {

using namespace ent_test;

// A Cartesian curve from equation with the given texts, in a local system whose axes (columns)
// are x = (1, 0, 0), y = (0, 0, 1), z = (0, -1, 0), origin (1, 1, 1).
ent_ptr eqn_curve(const char16_t* x, const char16_t* y, const char16_t* z) {
    ent_ptr src;
    auto* s = make<sec_crv_fr_eqn>(SEC_ENT_CRV_FR_EQN, src);
    s->csys_type = CRV_EQN_CARTESIAN;
    s->t0 = 0.0;
    s->t1 = 3.0;
    const double ax[3] = {1, 0, 0}, ay[3] = {0, 0, 1}, az[3] = {0, -1, 0}, o[3] = {1, 1, 1};
    put_vectors(s->local_sys, ax, ay, az, o);
    // Breaks at the ends only.
    const double breaks[2] = {0.0, 1.0};
    xar_append(&s->params, 2, breaks);
    const char16_t* texts[3] = {x, y, z};
    for (const char16_t* t : texts) {
        char16_t* p = const_cast<char16_t*>(t);
        xar_append(&s->expression, 1, &p);
    }
    ent_ptr out;
    make<sec_crv_fr_eqn>(SEC_ENT_CRV_FR_EQN, out);
    copy_curve_from_equation_geom(src.get(), out.get());
    xar_resize(&s->expression, 0); // the texts were borrowed
    return out;
}

TEST(EntPlanarity, CurveFromEquationWithAConstantCoordinate) {
    ASSERT_EQ(fix_crveq_plane(), 1);
    // Local y = 2 for every t: the plane through world z = 1 + 2 with the local y axis (0, 0, 1).
    ent_ptr c = eqn_curve(u"x = cos(t)", u"y = 2", u"z = sin(t)");
    double n[3], p[3];
    EXPECT_EQ(crv_eqn_in_axis_plane(c.get(), n, p), 1);
    expect_axis(n, 0, 0, 1);
    EXPECT_NEAR(p[2], 3.0, 1e-12);
    EXPECT_EQ(entity_in_plane_tol(c.get(), n, p, 1e-9, 1), ENT_PLANE_FOUND);
    expect_axis(n, 0, 0, 1);
    // No constant coordinate: not recognised this way.
    ent_ptr helix = eqn_curve(u"x = cos(t)", u"y = t", u"z = sin(t)");
    EXPECT_EQ(crv_eqn_in_axis_plane(helix.get(), n, p), 0);
    EXPECT_EQ(crv_eqn_in_axis_plane(nullptr, n, p), 0);
}

} // namespace

namespace {

using namespace ent_test;

TEST(EntPlanarity, EntityInsideAPolygon) {
    // The L of (0..2) x (0..1) and (0..1) x (1..2) in the plane z = 0.
    const sec_vec3 poly[6] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    ent_ptr inside = plan_line(0.5, 0.2, 0, 1.5, 0.8, 0);
    EXPECT_EQ(entity_in_polygon(inside.get(), poly, 6), 1);
    // One end in the notch of the L.
    ent_ptr across = plan_line(0.5, 0.5, 0, 1.5, 1.5, 0);
    EXPECT_EQ(entity_in_polygon(across.get(), poly, 6), 0);
    // Inside in xy but off the polygon's plane.
    ent_ptr lifted = plan_line(0.5, 0.2, 1, 1.5, 0.8, 1);
    EXPECT_EQ(entity_in_polygon(lifted.get(), poly, 6), 0);
    // An arc inside the lower square, its middle bulging out of it.
    const double c[3] = {0.5, 0.5, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    ent_ptr small = plan_trf_arc(c, 0.3, x, y, 0, M_PI);
    EXPECT_EQ(entity_in_polygon(small.get(), poly, 6), 1);
    const double c2[3] = {1.5, 0.5, 0};
    ent_ptr bulge = plan_trf_arc(c2, 0.7, x, y, 0, M_PI);
    EXPECT_EQ(entity_in_polygon(bulge.get(), poly, 6), 0);
    EXPECT_EQ(entity_in_polygon(inside.get(), poly, 2), 0);
    EXPECT_EQ(entity_in_polygon(nullptr, poly, 6), 0);
}

} // namespace

namespace {

// The plane of one entity within the model epsilon: an arc in the XZ plane, a line (straight,
// every plane through it) and a point.
TEST(EntPlanarity, EntityInPlaneAnswersTheKindOfPlane) {
    const double c[3] = {1, 2, 3}, z[3] = {0, 0, 1};
    ent_test::ent_ptr arc = plan_trf_arc(c, 2, kX, z, 0.5, 2.0);
    double n[3], p[3];
    ASSERT_EQ(entity_in_plane(arc.get(), n, p), ENT_PLANE_FOUND);
    expect_axis(n, 0, 1, 0);
    EXPECT_NEAR(p[1], 2.0, 1e-9);
    ent_test::ent_ptr l = plan_line(0, 0, 0, 1, 2, 3);
    EXPECT_EQ(entity_in_plane(l.get(), nullptr, nullptr), ENT_PLANE_STRAIGHT);
    ent_test::ent_ptr pt = plan_point(4, 5, 6);
    ASSERT_EQ(entity_in_plane(pt.get(), n, p), ENT_PLANE_POINT);
    EXPECT_NEAR(p[0], 4.0, 1e-12);
}

} // namespace
