// Deformation by axis scaling against shapes known in closed form: a circle scaled by (a, b)
// along its axes is the ellipse with semi-axes r a and r b.
#include <sectools/ent_deform.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ent_test;

const double kIdentity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

// A trf_arc of radius r about c in the world xy directions, from angle a0 to a1.
ent_ptr dfm_arc(double cx, double cy, double cz, double r, double a0, double a1) {
    ent_ptr o;
    auto* a = make<sec_trf_arc>(SEC_ENT_TRF_ARC, o);
    a->flip = 1;
    a->radius = r;
    set3(a->center, cx, cy, cz);
    set3(a->x_vec, 1, 0, 0);
    set3(a->y_vec, 0, 1, 0);
    set3(a->z_vec, 0, 0, 1);
    a->t0 = a0;
    a->t1 = a1;
    return o;
}

ent_ptr dfm_line(double ax, double ay, double az, double bx, double by, double bz) {
    ent_ptr o;
    auto* l = make<sec_line>(SEC_ENT_LINE, o);
    l->flip = 1;
    set3(l->end1, ax, ay, az);
    set3(l->end2, bx, by, bz);
    return o;
}

void expect_point(const double* p, double x, double y, double z) {
    EXPECT_NEAR(p[0], x, 1e-9);
    EXPECT_NEAR(p[1], y, 1e-9);
    EXPECT_NEAR(p[2], z, 1e-9);
}

// The deformed curve against the source mapped point by point: (x, y, z) -> (sx x, sy y, sz z)
// about the world origin.
void expect_scaled_copy(const sec_entity* src, const sec_entity* out, double sx, double sy,
                        double sz) {
    for (double t = 0.0; t <= 1.0; t += 0.125) {
        double p[3], q[3];
        eval_section_entity(src, t, p, nullptr, nullptr);
        eval_section_entity(out, t, q, nullptr, nullptr);
        expect_point(q, sx * p[0], sy * p[1], sz * p[2]);
    }
}

TEST(EntDeform, StatusAccumulation) {
    int acc = 0;
    EXPECT_EQ(update_ret_status(0, &acc), 0);
    EXPECT_EQ(acc, 0);
    EXPECT_EQ(update_ret_status(DEFORM_GAP, &acc), 0);
    EXPECT_EQ(acc, DEFORM_GAP);
    EXPECT_EQ(update_ret_status(DEFORM_NOTE, &acc), 0);
    EXPECT_EQ(acc, DEFORM_GAP);
    EXPECT_EQ(update_ret_status(K_NOT_IMPLEMENTED, &acc), K_NOT_IMPLEMENTED);
    EXPECT_EQ(acc, K_NOT_IMPLEMENTED);
    int acc2 = 0;
    EXPECT_EQ(update_ret_status(DEFORM_NOTE, &acc2), 0);
    EXPECT_EQ(acc2, DEFORM_NOTE);
}

TEST(EntDeform, MapFromScalesAlongATurnedSystem) {
    // Axes (columns): x = (0, 1, 0), y = (-1, 0, 0), z = (0, 0, 1); origin (1, 2, 3).
    double csys[4][3];
    const double x[3] = {0, 1, 0}, y[3] = {-1, 0, 0}, z[3] = {0, 0, 1}, o[3] = {1, 2, 3};
    put_vectors(csys, x, y, z, o);
    const double s[3] = {2, 3, 5};
    double t[4][3];
    ASSERT_EQ(deform_trf_from_scales(csys, s, t), 0);
    double p[3];
    const double along_x[3] = {1, 3, 3}, along_y[3] = {0, 2, 3}, along_z[3] = {1, 2, 4};
    trfxpnt(t, along_x, p);
    expect_point(p, 1, 4, 3);
    trfxpnt(t, along_y, p);
    expect_point(p, -2, 2, 3);
    trfxpnt(t, along_z, p);
    expect_point(p, 1, 2, 8);
    trfxpnt(t, o, p);
    expect_point(p, 1, 2, 3);
    EXPECT_EQ(deform_trf_from_scales(nullptr, s, t), K_INVALID_INPUT);
}

TEST(EntDeform, EvenScalingAboutTheArcAxisKeepsAnArc) {
    ent_ptr a = dfm_arc(0, 0, 4, 1.5, 0.2, 2.0);
    const double s[3] = {2, 2, 1};
    EXPECT_EQ(arc_deform_is_similar(kIdentity, s, a.get()), 1);
    sec_entity* out = nullptr;
    ASSERT_EQ(deform_3d_entity(kIdentity, s, nullptr, a.get(), &out, 1), 0);
    ent_ptr keep(out);
    ASSERT_EQ(out->type & SEC_TYPE_CODE_MASK, SEC_ENT_TRF_ARC);
    EXPECT_NEAR(reinterpret_cast<sec_trf_arc*>(out)->radius, 3.0, 1e-12);
    expect_scaled_copy(a.get(), out, 2, 2, 1);
}

TEST(EntDeform, UnevenScalingMakesAnEllipseOfScaledSemiAxes) {
    struct row {
        double sx, sy;
    };
    for (const row r : {row{2, 1}, row{3, 0.5}, row{0.5, 4}}) {
        ent_ptr a = dfm_arc(1, -1, 2, 1.5, 0.0, 2.0);
        const double s[3] = {r.sx, r.sy, 1};
        sec_entity* out = nullptr;
        ASSERT_EQ(deform_3d_entity(kIdentity, s, nullptr, a.get(), &out, 1), 0);
        ent_ptr keep(out);
        ASSERT_EQ(out->type & SEC_TYPE_CODE_MASK, SEC_ENT_ELLIPSE);
        const auto* e = reinterpret_cast<const sec_conic*>(out);
        EXPECT_NEAR(e->c1, 1.5 * std::max(r.sx, r.sy), 1e-9);
        EXPECT_NEAR(e->c2, 1.5 * std::min(r.sx, r.sy), 1e-9);
        expect_scaled_copy(a.get(), out, r.sx, r.sy, 1);
    }
}

TEST(EntDeform, EvenScalingOffTheAxisLineGivesACircularArc) {
    ent_ptr a = dfm_arc(3, 0, 0, 1, 0.5, 2.5);
    const double s[3] = {2, 2, 1};
    EXPECT_EQ(arc_deform_is_similar(kIdentity, s, a.get()), 0);
    sec_entity* out = nullptr;
    ASSERT_EQ(deform_3d_entity(kIdentity, s, nullptr, a.get(), &out, 1), 0);
    ent_ptr keep(out);
    ASSERT_EQ(out->type & SEC_TYPE_CODE_MASK, SEC_ENT_TRF_ARC);
    EXPECT_NEAR(reinterpret_cast<sec_trf_arc*>(out)->radius, 2.0, 1e-9);
    expect_scaled_copy(a.get(), out, 2, 2, 1);
}

TEST(EntDeform, EllipseChangesItsAxes) {
    // Semi-axes 2 along x and 1 along y; scaled by 3 along y it has 3 along y and 2 along x.
    ent_ptr o;
    auto* e = make<sec_conic>(SEC_ENT_ELLIPSE, o);
    e->flip = 1;
    e->c1 = 2;
    e->c2 = 1;
    e->t0 = 0.3;
    e->t1 = 2.9;
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, c[3] = {1, 1, 0};
    put_vectors(e->local_sys, x, y, z, c);
    eval_section_entity(o.get(), 0.0, e->end1, nullptr, nullptr);
    eval_section_entity(o.get(), 1.0, e->end2, nullptr, nullptr);
    const double s[3] = {1, 3, 1};
    sec_entity* out = nullptr;
    ASSERT_EQ(deform_3d_entity(kIdentity, s, nullptr, o.get(), &out, 1), 0);
    ent_ptr keep(out);
    ASSERT_EQ(out->type & SEC_TYPE_CODE_MASK, SEC_ENT_ELLIPSE);
    const auto* d = reinterpret_cast<const sec_conic*>(out);
    EXPECT_NEAR(d->c1, 3.0, 1e-9);
    EXPECT_NEAR(d->c2, 2.0, 1e-9);
    double dx[3];
    get_vectors(d->local_sys, dx, nullptr, nullptr, nullptr);
    EXPECT_NEAR(std::fabs(dx[1]), 1.0, 1e-9); // the major axis along y
    expect_scaled_copy(o.get(), out, 1, 3, 1);

    // Scaled by 1/2 along x instead, it is a circle of radius 1: an arc in its own axes.
    const double half[3] = {0.5, 1, 1};
    sec_entity* round = nullptr;
    ASSERT_EQ(deform_3d_entity(kIdentity, half, nullptr, o.get(), &round, 1), 0);
    ent_ptr keep2(round);
    ASSERT_EQ(round->type & SEC_TYPE_CODE_MASK, SEC_ENT_TRF_ARC);
    EXPECT_NEAR(reinterpret_cast<sec_trf_arc*>(round)->radius, 1.0, 1e-9);
    expect_scaled_copy(o.get(), round, 0.5, 1, 1);
}

TEST(EntDeform, TypesWithoutAHandlerLeaveTheCellAlone) {
    for (int32_t code : {SEC_ENT_FULL_ELLIPSE, SEC_ENT_PARABOLA, SEC_ENT_HYPERBOLA}) {
        ent_ptr o;
        make<sec_conic>(code, o);
        sec_entity* cell = o.get();
        const double s[3] = {2, 1, 1};
        EXPECT_EQ(deform_3d_entity(kIdentity, s, nullptr, o.get(), &cell, 1), K_NOT_IMPLEMENTED);
        EXPECT_EQ(cell, o.get());
    }
    ent_ptr l = dfm_line(0, 0, 0, 1, 0, 0);
    EXPECT_EQ(deform_arc_to_arc(kIdentity, l.get()), DEFORM_NOT_AN_ARC);
}

TEST(EntDeform, LinesFollowTheMapAndInPlaceReplacesTheSource) {
    sec_entity* l = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_LINE, &l), K_OK);
    auto* line = reinterpret_cast<sec_line*>(l);
    line->flip = 1;
    set3(line->end1, 1, 1, 1);
    set3(line->end2, 2, 3, 4);
    line->gen_info.color = 7;
    const double s[3] = {2, 3, 4};
    sec_entity* cell = l;
    ASSERT_EQ(deform_3d_entity(kIdentity, s, nullptr, l, &cell, 0), 0);
    ent_ptr keep(cell);
    ASSERT_NE(cell, l); // the source was released (the sanitizer sees any later use)
    const auto* d = reinterpret_cast<const sec_line*>(cell);
    expect_point(d->end1, 2, 3, 4);
    expect_point(d->end2, 4, 9, 16);
    EXPECT_EQ(cell->gen_info.color, 7);
}

TEST(EntDeform, CoordinateSystemMovesOnlyItsOrigin) {
    ASSERT_EQ(dont_deform_csys(), 1);
    ent_ptr o;
    auto* c = make<sec_coord_sys>(SEC_ENT_COORD_SYS, o);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, org[3] = {1, 2, 3};
    put_vectors(c->local_sys, x, y, z, org);
    const double s[3] = {2, 3, 4};
    sec_entity* out = nullptr;
    ASSERT_EQ(deform_3d_entity(kIdentity, s, nullptr, o.get(), &out, 1), 0);
    ent_ptr keep(out);
    const auto* d = reinterpret_cast<const sec_coord_sys*>(out);
    double dx[3], dy[3], dz[3], dorg[3];
    get_vectors(d->local_sys, dx, dy, dz, dorg);
    expect_point(dx, 1, 0, 0);
    expect_point(dy, 0, 1, 0);
    expect_point(dz, 0, 0, 1);
    expect_point(dorg, 2, 6, 12);
}

TEST(EntDeform, CompositeDeformsEveryComponentAndItsClosure) {
    ent_ptr o;
    auto* comp = make<sec_compcrv>(SEC_ENT_COMPCRV, o);
    comp->always_1 = 1;
    comp->closed = 0; // wrongly marked open: its ends meet
    const double tri[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        ent_ptr l =
            dfm_line(tri[i][0], tri[i][1], tri[i][2], tri[i + 1][0], tri[i + 1][1], tri[i + 1][2]);
        // The middle line is given reversed and marked so in the composite.
        int32_t f = 1;
        if (i == 1) {
            auto* ln = reinterpret_cast<sec_line*>(l.get());
            set3(ln->end1, 1, 1, 0);
            set3(ln->end2, 1, 0, 0);
            f = -1;
        }
        sec_compref r{l.release(), f, 1};
        xar_append(&comp->comprefs, 1, &r);
    }
    const double s[3] = {2, 3, 1};
    sec_entity* out = nullptr;
    ASSERT_EQ(deform_3d_entity(kIdentity, s, nullptr, o.get(), &out, 1), 0);
    ent_ptr keep(out);
    const auto* d = reinterpret_cast<const sec_compcrv*>(out);
    ASSERT_EQ(xar_count(&d->comprefs), 3);
    EXPECT_EQ(d->closed, 1);
    const auto* mid = reinterpret_cast<const sec_line*>(d->comprefs[1].component_ptr);
    expect_point(mid->end1, 2, 3, 0);
    expect_point(mid->end2, 2, 0, 0);
    // The source keeps its own components.
    const auto* src_mid = reinterpret_cast<const sec_line*>(comp->comprefs[1].component_ptr);
    expect_point(src_mid->end1, 1, 1, 0);
}

} // namespace

namespace {

TEST(EntDeform, SplineApproximationFailureKeepsTheCaller) {
    // Without conics an unevenly scaled arc is approximated by a spline; when the approximation
    // answers an error the caller's cell and the source are untouched.
    ent_ptr a = dfm_arc(0, 0, 0, 1, 0.0, 2.0);
    const double s[3] = {2, 1, 1};
    sec_entity* cell = a.get();
    const int st = deform_3d_entity(kIdentity, s, nullptr, a.get(), &cell, 0);
    if (st != 0) {
        EXPECT_EQ(cell, a.get());
        EXPECT_EQ(reinterpret_cast<sec_trf_arc*>(a.get())->radius, 1.0);
    } else {
        ent_ptr keep(cell);
        a.release(); // released by the in-place deformation
        ASSERT_EQ(cell->type & SEC_TYPE_CODE_MASK, SEC_ENT_SPLINE);
    }
}

} // namespace

namespace {

TEST(EntDeform, CompositeWithAGapIsAWarning) {
    ent_ptr o;
    auto* comp = make<sec_compcrv>(SEC_ENT_COMPCRV, o);
    comp->always_1 = 1;
    comp->closed = 1; // wrongly marked closed
    // The second line starts 0.5 after the first one ends: 1.0 apart once x is doubled, far
    // beyond the model epsilon.
    ent_ptr a = dfm_line(0, 0, 0, 1, 0, 0), b = dfm_line(1.5, 0, 0, 2, 0, 0);
    sec_compref ra{a.release(), 1, 1}, rb{b.release(), 1, 1};
    xar_append(&comp->comprefs, 1, &ra);
    xar_append(&comp->comprefs, 1, &rb);
    const double s[3] = {2, 1, 1};
    sec_entity* out = nullptr;
    ASSERT_EQ(deform_3d_entity(kIdentity, s, nullptr, o.get(), &out, 1), DEFORM_GAP);
    ASSERT_NE(out, nullptr);
    ent_ptr keep(out);
    const auto* d = reinterpret_cast<const sec_compcrv*>(out);
    EXPECT_EQ(d->closed, 0);
    expect_point(reinterpret_cast<const sec_line*>(d->comprefs[1].component_ptr)->end1, 3, 0, 0);
}

} // namespace
