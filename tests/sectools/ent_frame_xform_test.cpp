// The planar frame transform of section entities, entities put onto a height, and section
// entities lifted into space through their arc_z forms, against hand-computed values.
#include "ent_xform_support.h"

#include <sectools/ent_eval.h>
#include <sectools/ent_frame_xform.h>
#include <sectools/ent_list.h>
#include <sectools/ent_xform.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>
#include <math_expect.h>

#include <array>
#include <cmath>

namespace {

using namespace xform_test;

constexpr double kTol = 1e-12;

TEST(EntFrameXform, LineStaysInItsPlane) {
    ent_ptr o;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end1, 1, 0, 0);
    set3(l->end2, 0, 2, 0);
    const frame43 f = rot_z(kPi / 2, 1, 1, 5);
    ASSERT_EQ(transform_frame(f.m, o.get()), K_OK);
    const double e1[3] = {1, 2, 0}, e2[3] = {-1, 1, 0};
    EXPECT_VEC3_NEAR(l->end1, e1, kTol);
    EXPECT_VEC3_NEAR(l->end2, e2, kTol);
}

TEST(EntFrameXform, FlagsRefuseExceptForAReadOnlyPoint) {
    const frame43 f = translation(1, 2, 3);
    sec_line known{};
    known.type = SEC_FLAG_KNOWN | SEC_ENT_LINE;
    set3(known.end1, 1, 1, 0);
    EXPECT_EQ(transform_frame(f.m, reinterpret_cast<sec_entity*>(&known)), ENT_XF_NO_RULE);
    const double still[3] = {1, 1, 0};
    EXPECT_VEC3_NEAR(known.end1, still, 0.0);

    sec_point ro{};
    ro.type = SEC_FLAG_READ_ONLY | SEC_ENT_POINT;
    set3(ro.pnt, 1, 1, 0);
    EXPECT_EQ(transform_frame(f.m, reinterpret_cast<sec_entity*>(&ro)), K_OK);
    const double moved[3] = {2, 3, 0};
    EXPECT_VEC3_NEAR(ro.pnt, moved, kTol);

    // Construction and display suppression do not count.
    sec_line constr{};
    constr.type = SEC_FLAG_CONSTRUCTION | SEC_FLAG_SUPP_DISP | SEC_ENT_LINE;
    EXPECT_EQ(transform_frame(f.m, reinterpret_cast<sec_entity*>(&constr)), K_OK);

    ent_ptr cc;
    make<sec_compcrv>(SEC_ENT_COMPCRV, cc);
    EXPECT_EQ(transform_frame(f.m, cc.get()), ENT_XF_NO_RULE);
    EXPECT_EQ(transform_frame(f.m, nullptr), K_INVALID_INPUT);
}

TEST(EntFrameXform, CircleRadiusScalesWithTheFrame) {
    ent_ptr o;
    sec_circle* c = make<sec_circle>(SEC_ENT_CIRCLE, o);
    set3(c->center, 1, 0, 0);
    c->radius = 1.25;
    const frame43 f = rot_z(0, 0, 0, 4, 2.0);
    ASSERT_EQ(transform_frame(f.m, o.get()), K_OK);
    EXPECT_NEAR(c->radius, 2.5, kTol);
    const double centre[3] = {2, 0, 0};
    EXPECT_VEC3_NEAR(c->center, centre, kTol);
}

TEST(EntFrameXform, ArcsFollowAMirrorAndReverseByReflection) {
    // The arc of radius 2 about (1, 1, 0) from angle 0.3 to 2.
    auto make_arc = [](ent_ptr& o) {
        sec_arc* a = make<sec_arc>(SEC_ENT_ARC, o);
        set3(a->center, 1, 1, 0);
        a->radius = 2;
        a->t0 = 0.3, a->t1 = 2.0;
        set3(a->end1, 1 + 2 * std::cos(0.3), 1 + 2 * std::sin(0.3), 0);
        set3(a->end2, 1 + 2 * std::cos(2.0), 1 + 2 * std::sin(2.0), 0);
        return a;
    };
    auto point = [](double th) {
        return std::array<double, 3>{1 + 2 * std::cos(th), 1 + 2 * std::sin(th), 0};
    };
    ent_ptr o1, o2;
    make_arc(o1);
    // The mirror x -> -x: the point at u goes to the mirror of the old point at u.
    const frame43 m = mirror_yz();
    ASSERT_EQ(transform_frame(m.m, o1.get()), K_OK);
    for (double u : {0.0, 0.3, 1.0}) {
        auto w = point(0.3 + 1.7 * u);
        w[0] = -w[0];
        double p[3];
        eval_section_entity(o1.get(), u, p, nullptr, nullptr);
        EXPECT_VEC3_NEAR(p, w.data(), 1e-12) << u;
    }

    make_arc(o2);
    ASSERT_EQ(reverse_arc_by_reflection(o2.get()), K_OK);
    for (double u : {0.0, 0.25, 1.0}) {
        const auto w = point(0.3 + 1.7 * (1 - u));
        double p[3];
        eval_section_entity(o2.get(), u, p, nullptr, nullptr);
        EXPECT_VEC3_NEAR(p, w.data(), 1e-12) << u;
    }
    EXPECT_EQ(reverse_arc_by_reflection(nullptr), K_INVALID_INPUT);
}

TEST(EntFrameXform, RigidGroupFollowsTheFrame) {
    // The rigid group has no registered record: the test keeps its own.
    sec_rg_entity group{};
    group.type = SEC_ENT_RIGID_GROUP;
    sec_rg_entity* g = &group;
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, org[3] = {1, 0, 0};
    put_vectors(g->placement_matr, x, y, z, org);
    const frame43 f = rot_z(kPi / 2, 0, 3, 0);
    ASSERT_EQ(transform_frame(f.m, reinterpret_cast<sec_entity*>(g)), K_OK);
    const double att[3] = {0, 4, 0};
    EXPECT_VEC3_NEAR(g->att_point, att, kTol);
}

TEST(EntFrameXform, MirroredSketchedTextTurnsAndReadsBackwards) {
    ent_ptr o;
    sec_sketched_text* st = make<sec_sketched_text>(SEC_ENT_SKETCHED_TEXT, o);
    sec_entity* text = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_TEXT, &text), K_OK);
    st->text_ptr = text; // the sketched text owns it
    sec_text* t = reinterpret_cast<sec_text*>(text);
    t->angle = 30;
    t->width_factor = 1;
    set3(st->att_point, 1, 0, 0);
    st->height_in_sec_units = 1.5;
    // The mirror in the line y = x, scaled by 2: its x axis points along +y (90 degrees).
    const double x[3] = {0, 2, 0}, y[3] = {2, 0, 0}, z[3] = {0, 0, 2}, org[3] = {0, 0, 1};
    const frame43 f(x, y, z, org);
    ASSERT_EQ(transform_frame(f.m, o.get()), K_OK);
    EXPECT_NEAR(t->angle, 120, 1e-12);
    EXPECT_EQ(t->width_factor, -1.0);
    EXPECT_NEAR(st->height_in_sec_units, 3, 1e-12);
    EXPECT_NEAR(t->height, 3, 1e-12);
    const double att[3] = {0, 2, 0};
    EXPECT_VEC3_NEAR(st->att_point, att, kTol);
    // The stored inverse takes the attach point back to where it was.
    double back[3];
    point_x_matrix4(st->att_point, st->inv_frame, back);
    const double was[3] = {1, 0, -0.5};
    EXPECT_VEC3_NEAR(back, was, kTol);
}

TEST(EntFrameXform, HeightOfAWeightedBSplineIsWeightTimesHeight) {
    ent_ptr o;
    sec_b_spline* b = make<sec_b_spline>(SEC_ENT_B_SPLINE, o);
    put_points(&b->c_pnts, {{{0, 0, 0}}, {{2, 2, 1}}, {{4, 0, 0}}});
    put_array(&b->weights, {2.0, 2.0, 2.0});
    ASSERT_EQ(set_entity_coords(o.get(), 5, nullptr, 0), K_OK);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b->c_pnts[i][2], 10.0);
    EXPECT_EQ(b->c_pnts[1][0], 2.0);
}

TEST(EntFrameXform, TiltedConicFlattenedOntoItsHeight) {
    ent_ptr o;
    sec_conic* c = make<sec_conic>(SEC_ENT_ELLIPSE, o);
    // x axis tilted up by 60 degrees: its shadow is half as long.
    const double x[3] = {0.5, 0, std::sqrt(3.0) / 2}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1},
                 org[3] = {1, 1, 7};
    put_vectors(c->local_sys, x, y, z, org);
    c->c1 = 4, c->c2 = 1;
    ASSERT_EQ(set_entity_coords(o.get(), 2, nullptr, 0), K_OK);
    EXPECT_NEAR(c->c1, 2, kTol);
    EXPECT_NEAR(c->c2, 1, kTol);
    double nx[3], ny[3], nz[3], no[3];
    get_vectors(c->local_sys, nx, ny, nz, no);
    const double wx[3] = {1, 0, 0}, wz[3] = {0, 0, 1}, wo[3] = {1, 1, 2};
    EXPECT_VEC3_NEAR(nx, wx, kTol);
    EXPECT_VEC3_NEAR(nz, wz, kTol);
    EXPECT_VEC3_NEAR(no, wo, kTol);
}

TEST(EntFrameXform, LiftedSectionRunsThroughTheMovedPoints) {
    ent_ptr ol, oc, oa;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, ol);
    set3(l->end1, 0, 0, 0);
    set3(l->end2, 1, 0, 0);
    sec_circle* c = make<sec_circle>(SEC_ENT_CIRCLE, oc);
    set3(c->center, 2, 0, 0);
    c->radius = 1;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, oa);
    set3(a->center, 0, 0, 0);
    a->radius = 2;
    a->t0 = 0.5, a->t1 = 2;
    set3(a->end1, 2 * std::cos(0.5), 2 * std::sin(0.5), 0);
    set3(a->end2, 2 * std::cos(2.0), 2 * std::sin(2.0), 0);
    // The list line -> circle -> arc; the list owns them from here on.
    sec_entity* first = ol.release();
    sec_entity* circle = oc.release();
    sec_entity* arc = oa.release();
    first->next_line_ptr = circle;
    circle->prev_line_ptr = first;
    circle->next_line_ptr = arc;
    arc->prev_line_ptr = circle;
    const frame43 f = rot_x(kPi / 2);
    ASSERT_EQ(lift_entity_list(f.m, &first), K_OK);
    ASSERT_EQ(first->type, SEC_ENT_LINE);
    sec_entity* lc = first->next_line_ptr;
    ASSERT_NE(lc, nullptr);
    ASSERT_EQ(lc->type, SEC_ENT_ARC_Z);
    EXPECT_EQ(lc->prev_line_ptr, first);
    sec_entity* la = lc->next_line_ptr;
    ASSERT_NE(la, nullptr);
    ASSERT_EQ(la->type, SEC_ENT_ARC_Z);
    EXPECT_EQ(la->next_line_ptr, nullptr);
    // Turned about x by a quarter: (x, y, z) -> (x, -z, y).
    for (double t : {0.0, 0.3, 0.75}) {
        const double th = 2 * kPi * t;
        const double wc[3] = {2 + std::cos(th), 0, std::sin(th)};
        const double ta = 0.5 + 1.5 * t;
        const double wa[3] = {2 * std::cos(ta), 0, 2 * std::sin(ta)};
        double p[3];
        eval_section_entity(lc, t, p, nullptr, nullptr);
        EXPECT_VEC3_NEAR(p, wc, 1e-12);
        eval_section_entity(la, t, p, nullptr, nullptr);
        EXPECT_VEC3_NEAR(p, wa, 1e-12);
    }
    release_entity_list(first);
}

} // namespace
