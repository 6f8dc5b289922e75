// Recognising circular arcs and straight lines in free-form entities, against circles and lines
// whose centres, radii and directions are known by construction: a spline through three points
// of a circle, a rational cubic B-spline that is exactly a full circle, nearly circular and
// full ellipses, an arc in its own axes, and composites of collinear components.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_arc_recog.h>
#include <sectools/pnt_filter.h>
#include <store/part_accuracy.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <sectools/ent_eval.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace ent_test;

// A spline through the given points with the given tangents, parameters 0, 1, 2, ...
ent_ptr spline(const std::vector<std::vector<double>>& pts,
               const std::vector<std::vector<double>>& tans) {
    ent_ptr o;
    auto* s = make<sec_spline>(SEC_ENT_SPLINE, o);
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

// The circle of radius 2 about (1, 2, 0) through the angles 0, pi/2 and pi, with the circle's
// own derivatives by angle as tangents; `last_sense` -1 reverses the end tangent.
ent_ptr half_circle_spline(double last_sense) {
    return spline({{3, 2, 0}, {1, 4, 0}, {-1, 2, 0}},
                  {{0, 2, 0}, {-2, 0, 0}, {0, -2 * last_sense, 0}});
}

// The full circle of radius 2 about (1, -1, 3) in z = 3 as a rational cubic B-spline of two
// semicircles: control points (1,0), (1,2), (-1,2), (-1,0) with weights 1, 1/3, 1/3, 1 make the
// upper unit semicircle exactly (its middle, t = 1/2 of the span, is (0, 1)).
ent_ptr circle_bspline(int32_t tan_cond) {
    ent_ptr o;
    auto* b = make<sec_b_spline>(SEC_ENT_B_SPLINE, o);
    b->flip = 1;
    b->degree = 3;
    b->tan_cond = tan_cond;
    const double knots[11] = {0, 0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1, 1};
    const double unit[7][2] = {{1, 0}, {1, 2}, {-1, 2}, {-1, 0}, {-1, -2}, {1, -2}, {1, 0}};
    const double w[7] = {1, 1.0 / 3, 1.0 / 3, 1, 1.0 / 3, 1.0 / 3, 1};
    xar_alloc_or_resize(&b->params, 11, sizeof(double), 11);
    xar_alloc_or_resize(&b->c_pnts, 7, sizeof(sec_vec3), 7);
    xar_alloc_or_resize(&b->weights, 7, sizeof(double), 7);
    for (int i = 0; i < 11; ++i)
        b->params[i] = knots[i];
    for (int i = 0; i < 7; ++i) {
        // Homogeneous form: the point times its weight.
        set3(b->c_pnts[i], w[i] * (1 + 2 * unit[i][0]), w[i] * (-1 + 2 * unit[i][1]), w[i] * 3);
        b->weights[i] = w[i];
    }
    return o;
}

ent_ptr ellipse(int32_t code, double c1, double c2) {
    ent_ptr o;
    auto* e = make<sec_conic>(code, o);
    e->flip = -1;
    e->c1 = c1;
    e->c2 = c2;
    e->t0 = 0.25;
    e->t1 = 1.75;
    set3(e->local_sys[0], 0, 1, 0);
    set3(e->local_sys[1], 0, 0, 1);
    set3(e->local_sys[2], 1, 0, 0);
    set3(e->local_sys[3], 4, 5, 6);
    return o;
}

ent_ptr line(double ax, double ay, double az, double bx, double by, double bz) {
    ent_ptr o;
    auto* l = make<sec_line>(SEC_ENT_LINE, o);
    l->flip = 1;
    set3(l->end1, ax, ay, az);
    set3(l->end2, bx, by, bz);
    return o;
}

ent_ptr point(double x, double y, double z) {
    ent_ptr o;
    auto* p = make<sec_point>(SEC_ENT_POINT, o);
    set3(p->pnt, x, y, z);
    return o;
}

ent_ptr composite(std::vector<ent_ptr> parts) {
    ent_ptr o;
    auto* c = make<sec_compcrv>(SEC_ENT_COMPCRV, o);
    for (auto& comp : parts) {
        sec_compref r{comp.release(), 1, 1};
        xar_append(&c->comprefs, 1, &r);
    }
    return o;
}

void expect_vec(const double* v, double x, double y, double z, double tol) {
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

TEST(ArcRecog, ThreePointSplineOnACircleIsAnArc) {
    ent_ptr s = half_circle_spline(1);
    double axis[3] = {0, 0, 0}, centre[3] = {0, 0, 0}, radius = 0;
    ASSERT_EQ(entity_is_arc_geometrically(s.get(), 1e-6, axis, centre, &radius), 1);
    expect_vec(centre, 1, 2, 0, 1e-9);
    EXPECT_NEAR(radius, 2.0, 1e-9);
    EXPECT_NEAR(std::fabs(axis[2]), 1.0, 1e-12);
    // Outputs are optional.
    EXPECT_EQ(spline_is_arc(s.get(), 1e-6, nullptr, nullptr, nullptr), 1);
}

TEST(ArcRecog, ReversedEndTangentIsNotAnArc) {
    ent_ptr s = half_circle_spline(-1);
    double radius = -1;
    EXPECT_EQ(entity_is_arc_geometrically(s.get(), 1e-6, nullptr, nullptr, &radius), 0);
    EXPECT_EQ(radius, -1); // untouched
}

TEST(ArcRecog, TwoPointStraightSplineIsNotAnArc) {
    // The inserted middle sample lies on the chord: three collinear points fit no circle.
    ent_ptr s = spline({{0, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(spline_is_arc(s.get(), 1e-6, nullptr, nullptr, nullptr), 0);
}

TEST(ArcRecog, PeriodicCubicCircleIsAFullTurn) {
    ent_ptr b = circle_bspline(SEC_TAN_PERIODIC);
    double axis[3] = {0, 0, 0}, centre[3] = {0, 0, 0}, radius = 0;
    ASSERT_EQ(spline_is_arc(b.get(), 1e-6, axis, centre, &radius), 1);
    expect_vec(centre, 1, -1, 3, 1e-9);
    EXPECT_NEAR(radius, 2.0, 1e-9);
    EXPECT_NEAR(std::fabs(axis[2]), 1.0, 1e-12);

    sec_entity* arc = nullptr;
    ASSERT_EQ(entity_to_arc(b.get(), &arc), K_OK);
    ent_ptr owner(arc);
    ASSERT_EQ(arc->type & SEC_TYPE_CODE_MASK, SEC_ENT_TRF_ARC);
    const auto* a = reinterpret_cast<const sec_trf_arc*>(arc);
    // Starts at (3, -1, 3) running counter-clockwise about +z; closes after a full turn.
    EXPECT_NEAR(a->radius, 2.0, 1e-9);
    expect_vec(a->center, 1, -1, 3, 1e-9);
    expect_vec(a->x_vec, 1, 0, 0, 1e-9);
    expect_vec(a->y_vec, 0, 1, 0, 1e-9);
    expect_vec(a->z_vec, 0, 0, 1, 1e-9);
    EXPECT_EQ(a->t0, 0.0);
    EXPECT_NEAR(a->t1, 2 * kPi, 1e-9);
}

TEST(ArcRecog, EllipsesCircularWithinTheirSemiAxes) {
    ent_ptr e = ellipse(SEC_ENT_ELLIPSE, 2.0, 2.0 + 1e-10);
    EXPECT_EQ(is_circular_ellipse(e.get()), 1);
    double axis[3] = {0, 0, 0}, centre[3] = {0, 0, 0}, radius = 0;
    ASSERT_EQ(entity_is_arc_geometrically(e.get(), 1e-6, axis, centre, &radius), 1);
    EXPECT_NEAR(radius, 2.0 + 5e-11, 1e-15);
    // The ellipse's axes are the columns of its local system: X = (0, 0, 1), Y = (1, 0, 0) and
    // the normal Z = (0, 1, 0).
    expect_vec(axis, 0, 1, 0, 0);
    expect_vec(centre, 4, 5, 6, 0);

    sec_entity* arc = nullptr;
    ASSERT_EQ(circular_ellipse_to_arc(e.get(), &arc), K_OK);
    ent_ptr owner(arc);
    const auto* a = reinterpret_cast<const sec_trf_arc*>(arc);
    EXPECT_EQ(a->flip, -1);
    EXPECT_NEAR(a->radius, 2.0 + 5e-11, 1e-15);
    expect_vec(a->x_vec, 0, 0, 1, 0);
    expect_vec(a->y_vec, 1, 0, 0, 0);
    expect_vec(a->z_vec, 0, 1, 0, 0);
    // The arc runs through the ellipse's own points.
    for (double t : {0.0, 0.3, 0.8}) {
        double pe[3], pa[3];
        ASSERT_EQ(eval_section_entity(e.get(), t, pe, nullptr, nullptr), 0);
        ASSERT_EQ(eval_section_entity(arc, t, pa, nullptr, nullptr), 0);
        expect_vec(pa, pe[0], pe[1], pe[2], 1e-9);
    }
    expect_vec(a->center, 4, 5, 6, 0);
    EXPECT_EQ(a->t0, 0.25);
    EXPECT_EQ(a->t1, 1.75);

    // A semi-axis sign does not matter, a difference of 2e-9 does.
    EXPECT_EQ(is_circular_ellipse(ellipse(SEC_ENT_ELLIPSE, -2.0, 2.0).get()), 1);
    ent_ptr oval = ellipse(SEC_ENT_ELLIPSE, 2.0, 2.0 + 2e-9);
    EXPECT_EQ(is_circular_ellipse(oval.get()), 0);
    EXPECT_EQ(entity_is_arc_geometrically(oval.get(), 1e-6, nullptr, nullptr, nullptr), 0);
    sec_entity* untouched = nullptr;
    EXPECT_EQ(circular_ellipse_to_arc(oval.get(), &untouched), K_FAILED);
    EXPECT_EQ(untouched, nullptr);
}

TEST(ArcRecog, FullEllipseIsNotReportedCircular) {
    ent_ptr e = ellipse(SEC_ENT_FULL_ELLIPSE, 2.0, 2.0);
    EXPECT_EQ(entity_is_arc_geometrically(e.get(), 1e-6, nullptr, nullptr, nullptr), 0);
    sec_entity* arc = nullptr;
    EXPECT_EQ(entity_to_arc(e.get(), &arc), K_FAILED);
    EXPECT_EQ(arc, nullptr);
}

TEST(ArcRecog, ArcInItsOwnAxesKeepsCentreRadiusAndRange) {
    ent_ptr o;
    auto* z = make<sec_arc_z>(SEC_ENT_ARC_Z, o);
    z->flip = 1;
    set3(z->center, 1, 2, 3);
    z->radius = 3;
    set3(z->end1, 4, 2, 3); // the angle reference: centre + (3, 0, 0)
    set3(z->z_vec, 0, 0, 1);
    z->t0 = 0.5;
    z->t1 = 2.0;
    // Overwrites a given trf_arc.
    ent_ptr owner;
    sec_entity* arc = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_TRF_ARC, &arc), K_OK);
    owner.reset(arc);
    sec_entity* given = arc;
    ASSERT_EQ(entity_to_arc(o.get(), &arc), K_OK);
    EXPECT_EQ(arc, given);
    const auto* a = reinterpret_cast<const sec_trf_arc*>(arc);
    EXPECT_EQ(a->radius, 3.0);
    expect_vec(a->center, 1, 2, 3, 0);
    expect_vec(a->z_vec, 0, 0, 1, 1e-12);
    expect_vec(a->x_vec, std::cos(0.5), std::sin(0.5), 0, 1e-12);
    expect_vec(a->y_vec, -std::sin(0.5), std::cos(0.5), 0, 1e-12);
    EXPECT_EQ(a->t0, 0.0);
    EXPECT_NEAR(a->t1, 1.5, 1e-15);
}

TEST(ArcRecog, EndDerivativeChecks) {
    const double c[3] = {0, 0, 0}, ax[3] = {0, 0, 1};
    const double p0[3] = {1, 0, 0}, p1[3] = {0, 1, 0};
    const double up[3] = {0, 1, 0}, left[3] = {-1, 0, 0}, right[3] = {1, 0, 0};
    // Direction test: tangents of the circle at both ends, in one sense.
    EXPECT_EQ(check_arc_ders(up, left, p0, p1, 1.0, c, ax, 1), 1);
    EXPECT_EQ(check_arc_ders(up, right, p0, p1, 1.0, c, ax, 1), 0); // senses disagree
    EXPECT_EQ(check_arc_ders(up, up, p0, p1, 1.0, c, ax, 1), 0);    // not a tangent at p1
    EXPECT_EQ(check_arc_ders(up, left, p0, p1, 0.0, c, ax, 1), 0);  // no radius
    // Swept-angle test: the quarter turn from p0 to p1 has derivatives (pi/2)(0, 1) and
    // (pi/2)(-1, 0); either sense is accepted.
    EXPECT_EQ(check_arc_ders(up, left, p0, p1, 1.0, c, ax, 0), 1);
    EXPECT_EQ(check_arc_ders(up, right, p0, p1, 1.0, c, ax, 0), 1);
    EXPECT_EQ(check_arc_ders(up, up, p0, p1, 1.0, c, ax, 0), 0);
    // A tangent 2e-3 rad off has the cosine 1 - 2e-6: it passes 0.99999 but not 0.99999902;
    // 1e-3 rad off (cosine 1 - 5e-7) passes both.
    const double off2[3] = {std::sin(2e-3), std::cos(2e-3), 0};
    EXPECT_EQ(check_arc_ders_cos(off2, left, p0, p1, 0.99999, 1.0, c, ax, 1), 1);
    EXPECT_EQ(check_arc_ders(off2, left, p0, p1, 1.0, c, ax, 1), 0);
    const double off1[3] = {std::sin(1e-3), std::cos(1e-3), 0};
    EXPECT_EQ(check_arc_ders(off1, left, p0, p1, 1.0, c, ax, 1), 1);
}

TEST(ArcRecog, ArcTypeCodes) {
    const struct {
        int32_t code;
        int expected;
    } rows[] = {{SEC_ENT_ARC, 1},  {SEC_ENT_CIRCLE, 1}, {SEC_ENT_ARC_Z, 1},   {SEC_ENT_TRF_ARC, 1},
                {SEC_ENT_LINE, 0}, {SEC_ENT_SPLINE, 0}, {SEC_ENT_ELLIPSE, 0}, {SEC_ENT_COMPCRV, 0}};
    for (const auto& row : rows) {
        sec_entity e{};
        e.type = row.code | SEC_FLAG_CONSTRUCTION;
        EXPECT_EQ(is_arc_type_entity(&e), row.expected) << row.code;
    }
    EXPECT_EQ(is_arc_type_entity(nullptr), 0);
}

TEST(ArcRecog, SegmentedTypesAreReportedNotImplemented) {
    for (int32_t code : {SEC_ENT_HUGE_B_SPLINE, SEC_ENT_HUGE_SPLINE}) {
        sec_entity e{};
        e.type = code;
        double radius = -1;
        EXPECT_EQ(entity_is_arc_geometrically(&e, 1e-6, nullptr, nullptr, &radius),
                  K_NOT_IMPLEMENTED);
        EXPECT_EQ(radius, -1);
        EXPECT_EQ(entity_is_line_tol(&e, nullptr, 1e-6, 0), K_NOT_IMPLEMENTED);
    }
}

TEST(LineRecog, SimpleTypes) {
    EXPECT_EQ(entity_is_line_tol(line(0, 0, 0, 1, 1, 1).get(), nullptr, 1e-9, 0), 1);
    EXPECT_EQ(entity_is_line_tol(point(0, 0, 0).get(), nullptr, 1e-9, 0), 0);
    EXPECT_EQ(entity_is_line_tol(half_circle_spline(1).get(), nullptr, 1e-3, 0), 0);
    ent_ptr straight = spline({{0, 0, 0}, {1, 1, 0}, {3, 3, 0}}, {{1, 1, 0}, {1, 1, 0}, {2, 2, 0}});
    EXPECT_EQ(entity_is_line_tol(straight.get(), nullptr, 1e-9, 0), 1);
    // The middle point 1e-6 off the line: within 1e-5, not within 1e-7.
    ent_ptr bent = spline({{0, 0, 0}, {1, 1e-6, 0}, {2, 0, 0}}, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(entity_is_line_tol(bent.get(), nullptr, 1e-5, 0), 1);
    EXPECT_EQ(entity_is_line_tol(bent.get(), nullptr, 1e-7, 0), 0);
}

TEST(LineRecog, ToleranceFollowsThePartSize) {
    // The middle point lies 1e-6 off the chord: straight for a part of size 1e4 (tolerance
    // 1e-5), bent for one of size 100 (1e-7).
    const double saved = get_cur_part_size();
    ent_ptr bent = spline({{0, 0, 0}, {1, 1e-6, 0}, {2, 0, 0}}, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
    ASSERT_EQ(set_cur_part_size(1e4), K_OK);
    EXPECT_EQ(entity_is_line(bent.get(), nullptr), 1);
    EXPECT_EQ(entity_is_line(line(0, 0, 0, 1, 1, 1).get(), nullptr), 1);
    EXPECT_EQ(entity_is_line(point(0, 0, 0).get(), nullptr), 0);
    ASSERT_EQ(set_cur_part_size(100.0), K_OK);
    EXPECT_EQ(entity_is_line(bent.get(), nullptr), 0);
    EXPECT_EQ(entity_is_line(nullptr, nullptr), 0);
    set_cur_part_size(saved);
}

TEST(LineRecog, BsplineControlPolygonWithinARange) {
    // Degree 1 through (0,0,0), (1,0,0), (1,1,0): straight on its first half only.
    ent_ptr o;
    auto* b = make<sec_b_spline>(SEC_ENT_B_SPLINE, o);
    b->flip = 1;
    b->degree = 1;
    const double knots[5] = {0, 0, 0.5, 1, 1};
    xar_alloc_or_resize(&b->params, 5, sizeof(double), 5);
    xar_alloc_or_resize(&b->c_pnts, 3, sizeof(sec_vec3), 3);
    for (int i = 0; i < 5; ++i)
        b->params[i] = knots[i];
    set3(b->c_pnts[0], 0, 0, 0);
    set3(b->c_pnts[1], 1, 0, 0);
    set3(b->c_pnts[2], 1, 1, 0);
    EXPECT_EQ(entity_is_line_tol(o.get(), nullptr, 1e-9, 0), 0);
    const double first_half[2] = {0.0, 0.4};
    EXPECT_EQ(entity_is_line_tol(o.get(), first_half, 1e-9, 0), 1);
    // Straightened, the whole curve is a line.
    set3(b->c_pnts[2], 3, 0, 0);
    EXPECT_EQ(entity_is_line_tol(o.get(), nullptr, 1e-9, 0), 1);
}

TEST(LineRecog, CompositeOfALineAPointAndACollinearSpline) {
    std::vector<ent_ptr> parts;
    parts.push_back(line(0, 0, 0, 1, 0, 0));
    parts.push_back(point(1, 0, 0));
    parts.push_back(spline({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}));
    ent_ptr comp = composite(std::move(parts));
    EXPECT_EQ(ents_are_line_tol(3, comp.get(), 0, 1e-9, nullptr, 0), 1);

    // The same entities as an array of pointers and as a linked list.
    const auto* c = reinterpret_cast<const sec_compcrv*>(comp.get());
    sec_entity* arr[3] = {c->comprefs[0].component_ptr, c->comprefs[1].component_ptr,
                          c->comprefs[2].component_ptr};
    EXPECT_EQ(ents_are_line_tol(3, arr, 1, 1e-9, nullptr, 0), 1);
    arr[0]->next_line_ptr = arr[1];
    arr[1]->next_line_ptr = arr[2];
    EXPECT_EQ(ents_are_line_tol(3, arr[0], 2, 1e-9, nullptr, 0), 1);
    arr[0]->next_line_ptr = nullptr;
    arr[1]->next_line_ptr = nullptr;

    // A point off the line spoils it; a spline turning away does too, unless the range leaves
    // it out.
    std::vector<ent_ptr> parts2;
    parts2.push_back(line(0, 0, 0, 1, 0, 0));
    parts2.push_back(point(1, 1, 0));
    ent_ptr off = composite(std::move(parts2));
    EXPECT_EQ(ents_are_line_tol(2, off.get(), 0, 1e-9, nullptr, 0), 0);
    std::vector<ent_ptr> parts3;
    parts3.push_back(line(0, 0, 0, 1, 0, 0));
    parts3.push_back(line(1, 0, 0, 2, 0, 0));
    parts3.push_back(line(2, 0, 0, 2, 1, 0));
    ent_ptr corner = composite(std::move(parts3));
    EXPECT_EQ(ents_are_line_tol(3, corner.get(), 0, 1e-9, nullptr, 0), 0);
    const double first_two[2] = {0.0, 0.7}; // components 0 .. trunc(2.1) - 1
    EXPECT_EQ(ents_are_line_tol(3, corner.get(), 0, 1e-9, first_two, 0), 1);
    EXPECT_EQ(ents_are_line_tol(3, nullptr, 0, 1e-9, nullptr, 0), 0);
}

TEST(PointFilters, CloseRemovalAndLineBand) {
    sec_vec3* pts = static_cast<sec_vec3*>(xar_alloc(4, sizeof(sec_vec3), 4));
    set3(pts[0], 0, 0, 0);
    set3(pts[1], 1, 0, 0);
    set3(pts[2], 1, 0, 0);
    set3(pts[3], 2, 0, 0);
    int32_t* removed = nullptr;
    EXPECT_EQ(remove_close_pnts(&pts, 1e-9, &removed), 3);
    ASSERT_EQ(xar_count(&removed), 1);
    EXPECT_EQ(removed[0], 2);
    EXPECT_EQ(pts[2][0], 2.0);
    const double origin[3] = {5, 0, 0}, dir[3] = {1, 0, 0};
    EXPECT_EQ(pnts_within_line_tol(3, pts, 0.0, origin, dir), 1);
    pts[1][1] = 0.5;
    EXPECT_EQ(pnts_within_line_tol(3, pts, 0.4, origin, dir), 0);
    EXPECT_EQ(pnts_within_line_tol(3, pts, 0.5, origin, dir), 1);
    xar_free(&pts);
    xar_free(&removed);
}

} // namespace
