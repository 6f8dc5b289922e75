// Reference points by point kind on lines, arcs, circles, splines and ellipses whose points are
// known by construction.
#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_ref_points.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ent_test;

ent_ptr line(double x0, double y0, double x1, double y1, int32_t flip = 1) {
    ent_ptr o;
    auto* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end1, x0, y0, 0);
    set3(l->end2, x1, y1, 0);
    l->flip = flip;
    return o;
}

TEST(EntPointByKind, LineWithFlip) {
    ent_ptr l = line(0, 0, 1, 0, -1);
    double p[3];
    ASSERT_EQ(ent_point_by_kind(l.get(), ENT_PNT_START, p), ENT_PNT_OK);
    expect_xyz(p, 1, 0, 0);
    ASSERT_EQ(ent_point_by_kind(l.get(), ENT_PNT_END, p), ENT_PNT_OK);
    expect_xyz(p, 0, 0, 0);
    ASSERT_EQ(ent_point_by_kind(l.get(), ENT_PNT_MIDDLE, p), ENT_PNT_OK);
    expect_xyz(p, 0.5, 0, 0);
    EXPECT_EQ(ent_point_by_kind(l.get(), ENT_PNT_NONE, p), ENT_PNT_NOT_AVAILABLE);
    EXPECT_EQ(ent_point_by_kind(l.get(), ENT_PNT_CENTRE, p), ENT_PNT_NOT_AVAILABLE);
    EXPECT_EQ(ent_point_by_kind(nullptr, ENT_PNT_START, p), ENT_PNT_NOT_AVAILABLE);
    EXPECT_EQ(ent_point_by_kind(l.get(), 77, p), ENT_PNT_NOT_AVAILABLE);
}

TEST(EntPointByKind, PlacedByAMatrix) {
    ent_ptr l = line(1, 0, 3, 0);
    // A quarter turn about z, then a shift by (10, 0, 5): rows are the images of the axes.
    const double m[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 5, 1}};
    double p[3];
    ASSERT_EQ(ent_point_by_kind_xf(l.get(), ENT_PNT_END, m, p), ENT_PNT_OK);
    expect_xyz(p, 10, 3, 5);
}

ent_ptr full_arc(int32_t flip) {
    ent_ptr o;
    auto* a = make<sec_arc>(SEC_ENT_ARC, o);
    set3(a->center, 0, 0, 0);
    a->radius = 2;
    a->t0 = 0;
    a->t1 = 2 * kPi;
    set3(a->end1, 2, 0, 0);
    set3(a->end2, 2, 1e-12, 0); // stored apart, so that the two can be told
    a->flip = flip;
    return o;
}

TEST(EntPointByKind, FullArcEnds) {
    ent_ptr a = full_arc(-1);
    double p[3];
    // Flipped, the start is end2; status 189 marks the end of a closed arc.
    EXPECT_EQ(ent_point_by_kind(a.get(), ENT_PNT_START, p), ENT_PNT_CLOSED_END);
    EXPECT_EQ(p[1], 1e-12);
    EXPECT_EQ(ent_point_by_kind(a.get(), ENT_PNT_END, p), ENT_PNT_CLOSED_END);
    EXPECT_EQ(p[1], 0.0);
    // The stored ends whatever the flip, status 0.
    EXPECT_EQ(ent_point_by_kind_ends(a.get(), ENT_PNT_START, p), ENT_PNT_OK);
    EXPECT_EQ(p[1], 0.0);
    EXPECT_EQ(ent_point_by_kind_ends(a.get(), ENT_PNT_END, p), ENT_PNT_OK);
    EXPECT_EQ(p[1], 1e-12);
    // The middle of a full arc has no distinct ends to lie between.
    EXPECT_EQ(ent_point_by_kind(a.get(), ENT_PNT_MIDDLE, p), ENT_PNT_NOT_AVAILABLE);
    EXPECT_EQ(ent_mid_point(a.get(), p), ENT_PNT_NOT_AVAILABLE);
}

TEST(EntPointByKind, CircleCentreOnly) {
    ent_ptr o;
    auto* c = make<sec_circle>(SEC_ENT_CIRCLE, o);
    set3(c->center, 1, 2, 3);
    c->radius = 1;
    c->flip = 1;
    double p[3];
    EXPECT_EQ(ent_point_by_kind(o.get(), ENT_PNT_START, p), ENT_PNT_NOT_AVAILABLE);
    ASSERT_EQ(ent_point_by_kind(o.get(), ENT_PNT_CENTRE, p), ENT_PNT_OK);
    expect_xyz(p, 1, 2, 3);
    EXPECT_EQ(get_ent_ref_vector(o.get(), p), ENT_PNT_OK);
    EXPECT_EQ(ent_mid_point(nullptr, p), ENT_PNT_NOT_AVAILABLE);
}

TEST(EntPointByKind, OpenArcMiddleAndEnds) {
    // The upper half of the circle of radius 2 about (1, 1): its middle is (1, 3).
    ent_ptr o;
    auto* a = make<sec_arc>(SEC_ENT_ARC, o);
    set3(a->center, 1, 1, 0);
    a->radius = 2;
    a->t0 = 0;
    a->t1 = kPi;
    set3(a->end1, 3, 1, 0);
    set3(a->end2, -1, 1, 0);
    a->flip = 1;
    double p[3];
    ASSERT_EQ(ent_point_by_kind(o.get(), ENT_PNT_MIDDLE, p), ENT_PNT_OK);
    expect_xyz(p, 1, 3, 0);
    ASSERT_EQ(ent_mid_point(o.get(), p), ENT_PNT_OK);
    expect_xyz(p, 1, 3, 0);
    ASSERT_EQ(ent_point_by_kind(o.get(), ENT_PNT_END, p), ENT_PNT_OK);
    expect_xyz(p, -1, 1, 0);
}

TEST(SplineIpntByKind, IndexedPoints) {
    ent_ptr o;
    auto* s = make<sec_spline>(SEC_ENT_SPLINE, o);
    xar_alloc_or_resize(&s->i_pnts, 5, sizeof(sec_vec3), 4);
    for (int i = 0; i < 5; ++i)
        set3(s->i_pnts[i], i, 10 * i, -i);
    double p[3] = {9, 9, 9};
    ASSERT_EQ(ent_point_by_kind(o.get(), ent_pnt_spline_ipnt(3), p), ENT_PNT_OK);
    expect_xyz(p, 3, 30, -3);
    EXPECT_EQ(ent_point_by_kind(o.get(), ent_pnt_spline_ipnt(7), p), ENT_PNT_NOT_AVAILABLE);
    expect_xyz(p, 0, 0, 0);
    // Index 0 through the direct call; another type refuses.
    ASSERT_EQ(spline_ipnt_by_kind(o.get(), 1, p), ENT_PNT_OK);
    expect_xyz(p, 0, 0, 0);
    ent_ptr l = line(0, 0, 1, 0);
    EXPECT_EQ(ent_point_by_kind(l.get(), ent_pnt_spline_ipnt(1), p), ENT_PNT_NOT_AVAILABLE);
    EXPECT_EQ(spline_ipnt_by_kind(l.get(), ent_pnt_spline_ipnt(1), p), ENT_PNT_NOT_AVAILABLE);
}

TEST(BoxPointByKind, EveryKind) {
    const double box[6] = {0, 0, 0, 2, 4, 1};
    struct {
        int32_t kind;
        double x, y;
    } rows[] = {{16, 1, 4}, {17, 1, 0}, {18, 0, 2}, {19, 2, 2},
                {20, 0, 4}, {21, 0, 0}, {22, 2, 4}, {23, 2, 0}};
    for (const auto& r : rows) {
        double p[3];
        ASSERT_EQ(box_point_by_kind(box, r.kind, p), ENT_PNT_OK) << r.kind;
        expect_xyz(p, r.x, r.y, 1);
    }
    double p[3] = {5, 5, 5};
    EXPECT_EQ(box_point_by_kind(box, 24, p), ENT_PNT_NOT_BOX_KIND);
    expect_xyz(p, 0, 0, 0);
}

TEST(OppositePointKind, Pairs) {
    const int32_t pairs[][2] = {{1, 2}, {16, 17}, {18, 19}, {20, 23}, {21, 22}};
    for (const auto& pr : pairs) {
        int32_t o = 0;
        EXPECT_EQ(opposite_point_kind(pr[0], &o), ENT_PNT_OK);
        EXPECT_EQ(o, pr[1]);
        EXPECT_EQ(opposite_point_kind(pr[1], &o), ENT_PNT_OK);
        EXPECT_EQ(o, pr[0]);
    }
    int32_t o = 0;
    EXPECT_EQ(opposite_point_kind(3, &o), ENT_PNT_NOT_BOX_KIND);
    EXPECT_EQ(o, ENT_PNT_NONE);
}

TEST(AlignPntToBoxKind, TakesOneCoordinate) {
    const double p[3] = {1, 2, 3}, b[3] = {7, 8, 9};
    double out[3];
    EXPECT_EQ(align_pnt_to_box_kind(p, b, ENT_PNT_BOX_TOP, out), 1);
    expect_xyz(out, 7, 2, 3);
    EXPECT_EQ(align_pnt_to_box_kind(p, b, ENT_PNT_BOX_RIGHT, out), 1);
    expect_xyz(out, 1, 8, 3);
    EXPECT_EQ(align_pnt_to_box_kind(p, b, ENT_PNT_BOX_TOP_LEFT, out), 0);
    expect_xyz(out, 1, 2, 3);
}

TEST(EntLocalFrame, ChordFrameOfALine) {
    ent_ptr l = line(1, 1, 1, 3);
    double f[4][4];
    ASSERT_EQ(ent_local_frame(l.get(), nullptr, f), ENT_PNT_OK);
    // The chord runs along +y from (1, 1): the end lands on the frame's x axis at 2.
    const double end[3] = {1, 3, 0}, off[3] = {0, 1, 0};
    double p[3];
    point_x_matrix4(end, f, p);
    expect_xyz(p, 2, 0, 0);
    point_x_matrix4(off, f, p);
    expect_xyz(p, 0, 1, 0);
    double id[4][4];
    EXPECT_EQ(ent_local_frame(nullptr, nullptr, id), ENT_PNT_NO_BOX);
}

ent_ptr ellipse_in_frame() {
    // Semi-axes 3 and 2, its x axis along world y, its y axis along world -x, centre (5, 0, 0).
    // The axes are the columns of the frame's first three rows.
    ent_ptr o;
    auto* c = make<sec_conic>(SEC_ENT_FULL_ELLIPSE, o);
    c->t0 = 0, c->t1 = 2 * kPi, c->c1 = 3, c->c2 = 2;
    set3(c->local_sys[0], 0, -1, 0);
    set3(c->local_sys[1], 1, 0, 0);
    set3(c->local_sys[2], 0, 0, 1);
    set3(c->local_sys[3], 5, 0, 0);
    c->flip = 1;
    return o;
}

TEST(EntBoxPoint, EllipseBoxInItsOwnAxes) {
    ent_ptr e = ellipse_in_frame();
    double p[3];
    // Top right of the axis box (3, 2) in the ellipse's frame.
    ASSERT_EQ(ent_point_by_kind(e.get(), ENT_PNT_BOX_TOP_RIGHT, p), ENT_PNT_OK);
    expect_xyz(p, 3, 3, 0);
    ASSERT_EQ(ent_box_point(e.get(), nullptr, ENT_PNT_BOX_LEFT, p), ENT_PNT_OK);
    expect_xyz(p, 5, -3, 0);
    EXPECT_EQ(ent_box_point(nullptr, nullptr, ENT_PNT_BOX_LEFT, p), ENT_PNT_NO_BOX);
    EXPECT_EQ(ent_box_point(e.get(), nullptr, 24, p), ENT_PNT_NOT_BOX_KIND);
}

TEST(EntBoxPoint, OtherTypesWaitForTheViewOutline) {
    // The box of other types is the display family's "entity_view_outline"; unbound: no box.
    ent_ptr l = line(0, 0, 1, 0);
    double p[3] = {4, 4, 4};
    EXPECT_EQ(ent_point_by_kind(l.get(), ENT_PNT_BOX_TOP, p), ENT_PNT_NO_BOX);
    expect_xyz(p, 0, 0, 0);
}

} // namespace
