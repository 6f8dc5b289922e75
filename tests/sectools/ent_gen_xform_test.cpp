// The general transform of section entities: points and lines map their stored points (in place
// or into an unlinked copy) to hand-computed images under an affine frame; curves wait for the
// spline approximation and answer its failure with the entity left in its list as it was; other
// kinds are refused.
#include "ent_xform_support.h"

#include <sectools/ent_eval.h>
#include <sectools/ent_frame_xform.h>
#include <sectools/ent_xform.h>
#include <sectools/spline.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace xform_test;

// A general affine frame: skewed, scaled axes and an origin off the section.
const double kX[3] = {2, 1, 0}, kY[3] = {0, 3, 1}, kZ[3] = {1, 0, 2}, kO[3] = {1, -2, 3};

frame43 affine() {
    return frame43(kX, kY, kZ, kO);
}

void expect_point(const double* got, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(got[0], x);
    EXPECT_DOUBLE_EQ(got[1], y);
    EXPECT_DOUBLE_EQ(got[2], z);
}

TEST(GenTransformEntity, APointIsMappedInPlace) {
    ent_ptr o;
    sec_point* p = make<sec_point>(SEC_ENT_POINT, o);
    set3(p->pnt, 1, 2, 3);
    sec_entity* cell = o.get();
    const frame43 f = affine();
    ASSERT_EQ(gen_transform_entity(&cell, f.m, nullptr), K_OK);
    EXPECT_EQ(cell, o.get());
    // (1, -2, 3) + (2, 1, 0) + 2 (0, 3, 1) + 3 (1, 0, 2)
    expect_point(p->pnt, 6, 5, 11);
}

TEST(GenTransformEntity, LinesOfEveryKindMapBothEnds) {
    const frame43 f = affine();
    for (int32_t code : {SEC_ENT_LINE, SEC_ENT_CENTER_LINE, SEC_ENT_SLINE, SEC_ENT_AXIS_LINE}) {
        SCOPED_TRACE(code);
        ent_ptr o;
        sec_entity* e = nullptr;
        ASSERT_EQ(alloc_entity(code, &e), K_OK);
        o.reset(e);
        // Lines and three-dimensional lines share the place of their ends.
        sec_line* l = reinterpret_cast<sec_line*>(e);
        set3(l->end1, 1, 0, 0);
        set3(l->end2, -1, 2, 0.5);
        sec_entity* cell = e;
        ASSERT_EQ(gen_transform_entity(&cell, f.m, nullptr), K_OK);
        EXPECT_EQ(cell, e);
        expect_point(l->end1, 3, -1, 3);   // o + X
        expect_point(l->end2, -0.5, 3, 6); // o - X + 2 Y + 0.5 Z
    }
}

TEST(GenTransformEntity, ThreeDimensionalLinesKeepTheirOtherData) {
    ent_ptr o;
    sec_line3d* l = make<sec_line3d>(SEC_ENT_AXIS_LINE, o);
    l->geom_id = 41;
    l->orig_len = 2.5;
    set3(l->end2, 0, 0, 1);
    sec_entity* cell = o.get();
    const frame43 f = affine();
    ASSERT_EQ(gen_transform_entity(&cell, f.m, nullptr), K_OK);
    EXPECT_EQ(l->geom_id, 41);
    EXPECT_EQ(l->orig_len, 2.5);
    expect_point(l->end1, 1, -2, 3);
    expect_point(l->end2, 2, -2, 5);
}

TEST(GenTransformEntity, WithAnOutCellTheLineStaysAndAnUnlinkedCopyIsMapped) {
    ent_ptr a, b, mid;
    make<sec_point>(SEC_ENT_POINT, a);
    make<sec_point>(SEC_ENT_POINT, b);
    sec_line* l = make<sec_line>(SEC_ENT_LINE, mid);
    set3(l->end1, 1, 0, 0);
    set3(l->end2, 0, 1, 0);
    l->flip = -1;
    l->id = 7;
    a->next_line_ptr = mid.get(), mid->prev_line_ptr = a.get();
    mid->next_line_ptr = b.get(), b->prev_line_ptr = mid.get();

    sec_entity* cell = mid.get();
    sec_entity* out = nullptr;
    const frame43 f = affine();
    ASSERT_EQ(gen_transform_entity(&cell, f.m, &out), K_OK);
    ent_ptr owned(out);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out, mid.get());
    EXPECT_EQ(cell, mid.get());
    // The source is untouched and still linked.
    expect_point(l->end1, 1, 0, 0);
    expect_point(l->end2, 0, 1, 0);
    EXPECT_EQ(a->next_line_ptr, mid.get());
    EXPECT_EQ(b->prev_line_ptr, mid.get());
    // The copy: mapped ends, the line's kind and direction, no links.
    const sec_line* c = reinterpret_cast<const sec_line*>(out);
    EXPECT_EQ(c->type, SEC_ENT_LINE);
    EXPECT_EQ(c->flip, -1);
    expect_point(c->end1, 3, -1, 3); // o + X
    expect_point(c->end2, 1, 1, 4);  // o + Y
    EXPECT_EQ(c->next_line_ptr, nullptr);
    EXPECT_EQ(c->prev_line_ptr, nullptr);
    mid->next_line_ptr = mid->prev_line_ptr = nullptr;
}

TEST(GenTransformEntity, APointCopyIsMappedByARotationAboutAnOffsetCentre) {
    // A quarter turn about z through (1, 1, 0): (2, 1, 5) goes to (1, 2, 5).
    const frame43 f = rot_z(kPi / 2, 2, 0, 0);
    ent_ptr o;
    sec_point* p = make<sec_point>(SEC_ENT_POINT, o);
    set3(p->pnt, 2, 1, 5);
    sec_entity* cell = o.get();
    sec_entity* out = nullptr;
    ASSERT_EQ(gen_transform_entity(&cell, f.m, &out), K_OK);
    ent_ptr owned(out);
    const double* q = reinterpret_cast<const sec_point*>(out)->pnt;
    EXPECT_NEAR(q[0], 1, 1e-15);
    EXPECT_NEAR(q[1], 2, 1e-15);
    EXPECT_NEAR(q[2], 5, 1e-15);
    expect_point(p->pnt, 2, 1, 5);
}

// ---- Curves: the spline approximation is not there yet -----------------------------------------

struct curve_kind {
    const char* name;
    std::function<ent_ptr()> make;
};

ent_ptr make_curve_arc() {
    ent_ptr o;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, o);
    a->radius = 2, a->t0 = 0.0, a->t1 = 1.5;
    set3(a->end1, 2, 0, 0);
    set3(a->end2, 2 * std::cos(1.5), 2 * std::sin(1.5), 0);
    return o;
}

ent_ptr make_curve_circle() {
    ent_ptr o;
    sec_circle* c = make<sec_circle>(SEC_ENT_CIRCLE, o);
    set3(c->center, 1, 1, 0);
    c->radius = 3;
    return o;
}

ent_ptr make_curve_arc_z() {
    ent_ptr o;
    sec_arc_z* a = make<sec_arc_z>(SEC_ENT_ARC_Z, o);
    a->radius = 1, a->t0 = 0.5, a->t1 = 3.0;
    set3(a->center, 0, 0, 1);
    set3(a->end1, 0, 1, 1);
    set3(a->z_vec, 1, 0, 0);
    return o;
}

ent_ptr make_curve_conic(int32_t code) {
    ent_ptr o;
    sec_conic* c = make<sec_conic>(code, o);
    c->t0 = 0.2, c->t1 = code == SEC_ENT_FULL_ELLIPSE ? 2 * kPi : 1.2, c->c1 = 3, c->c2 = 1;
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, org[3] = {0, 0, 0};
    put_vectors(c->local_sys, x, y, z, org);
    return o;
}

ent_ptr make_curve_spline() {
    ent_ptr o;
    sec_spline* s = make<sec_spline>(SEC_ENT_SPLINE, o);
    put_points(&s->i_pnts, {{{0, 0, 0}}, {{1, 1, 0}}, {{3, 0, 0}}});
    put_points(&s->tangts, {{{1, 1, 0}}, {{1, 0, 0}}, {{1, -1, 0}}});
    put_array(&s->params, {0.0, 1.0, 2.0});
    return o;
}

ent_ptr make_curve_b_spline() {
    ent_ptr o;
    sec_b_spline* b = make<sec_b_spline>(SEC_ENT_B_SPLINE, o);
    b->degree = 2;
    put_array(&b->params, {0.0, 0.0, 0.0, 1.0, 1.0, 1.0});
    put_points(&b->c_pnts, {{{0, 0, 0}}, {{1, 2, 0}}, {{2, 0, 0}}});
    return o;
}

TEST(GenTransformEntity, CurvesAnswerTheApproximationsFailureAndStayInTheirList) {
    const curve_kind kinds[] = {
        {"arc", make_curve_arc},
        {"circle", make_curve_circle},
        {"arc_z", make_curve_arc_z},
        {"ellipse", [] { return make_curve_conic(SEC_ENT_ELLIPSE); }},
        {"full ellipse", [] { return make_curve_conic(SEC_ENT_FULL_ELLIPSE); }},
        {"parabola", [] { return make_curve_conic(SEC_ENT_PARABOLA); }},
        {"spline", make_curve_spline},
        {"B-spline", make_curve_b_spline},
    };
    const frame43 f = affine();
    for (const curve_kind& k : kinds) {
        SCOPED_TRACE(k.name);
        ent_ptr before_owner, after_owner;
        make<sec_point>(SEC_ENT_POINT, before_owner);
        make<sec_point>(SEC_ENT_POINT, after_owner);
        ent_ptr curve = k.make();
        sec_entity* before = before_owner.get();
        sec_entity* after = after_owner.get();
        sec_entity* e = curve.get();
        e->id = 12;
        before->next_line_ptr = e, e->prev_line_ptr = before;
        e->next_line_ptr = after, after->prev_line_ptr = e;
        double p0[3], p1[3];
        eval_section_entity(e, 0.0, p0, nullptr, nullptr);
        eval_section_entity(e, 1.0, p1, nullptr, nullptr);

        // In place: the entity keeps its cell, its place in the list, its id and its points.
        sec_entity* cell = e;
        EXPECT_EQ(gen_transform_entity(&cell, f.m, nullptr), K_FAILED);
        EXPECT_EQ(cell, e);
        EXPECT_EQ(before->next_line_ptr, e);
        EXPECT_EQ(after->prev_line_ptr, e);
        EXPECT_EQ(e->prev_line_ptr, before);
        EXPECT_EQ(e->next_line_ptr, after);
        EXPECT_EQ(e->id, 12);
        double q0[3], q1[3];
        eval_section_entity(e, 0.0, q0, nullptr, nullptr);
        eval_section_entity(e, 1.0, q1, nullptr, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(q0[i], p0[i]);
            EXPECT_EQ(q1[i], p1[i]);
        }

        // With an out cell: null in it.
        sec_entity* out = e;
        EXPECT_EQ(gen_transform_entity(&cell, f.m, &out), K_FAILED);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(cell, e);

        e->next_line_ptr = e->prev_line_ptr = nullptr;
        before->next_line_ptr = after->prev_line_ptr = nullptr;
    }
}

TEST(GenTransformEntity, OtherKindsAreRefusedOnTheConsole) {
    const frame43 f = affine();
    for (int32_t code :
         {SEC_ENT_POLYLINE, SEC_ENT_COMPCRV, SEC_ENT_FILLED_POINT, SEC_ENT_CYL_SPLINE}) {
        SCOPED_TRACE(code);
        ent_ptr o;
        sec_entity* e = nullptr;
        ASSERT_EQ(alloc_entity(code, &e), K_OK);
        o.reset(e);
        sec_entity* cell = e;
        sec_entity* out = e;
        testing::internal::CaptureStdout();
        const int status = gen_transform_entity(&cell, f.m, &out);
        fflush(stdout);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, ENT_XF_NO_RULE);
        EXPECT_EQ(printed, "gen_transform_entity: Wrong entity type.\n");
        EXPECT_EQ(cell, e);
        EXPECT_EQ(out, nullptr);
    }
    // A filled point is not a point here: its position stays.
    ent_ptr o;
    sec_point* p = make<sec_point>(SEC_ENT_FILLED_POINT, o);
    set3(p->pnt, 1, 2, 3);
    sec_entity* cell = o.get();
    testing::internal::CaptureStdout();
    EXPECT_EQ(gen_transform_entity(&cell, f.m, nullptr), ENT_XF_NO_RULE);
    testing::internal::GetCapturedStdout();
    expect_point(p->pnt, 1, 2, 3);
}

TEST(GenTransformEntity, NullArgumentsAreRefused) {
    const frame43 f = affine();
    ent_ptr o;
    make<sec_point>(SEC_ENT_POINT, o);
    sec_entity* cell = o.get();
    sec_entity* none = nullptr;
    sec_entity* out = o.get();
    EXPECT_EQ(gen_transform_entity(nullptr, f.m, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(gen_transform_entity(&none, f.m, &out), K_INVALID_INPUT);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(gen_transform_entity(&cell, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(cell, o.get());
}

} // namespace
