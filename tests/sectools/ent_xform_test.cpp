// Transforms of section entities: points, directions, lengths and local systems of each kind
// against hand-computed images; the refusals of arcs and circles; chains, arrays, scaling and
// the planar transform of section entities.
#include "ent_xform_support.h"

#include <sectools/ent_eval.h>
#include <sectools/ent_xform.h>

#include <qb/har.h>
#include <qb/vec.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>
#include <math_expect.h>

#include <array>
#include <cmath>

namespace {

using namespace xform_test;

constexpr double kTol = 1e-12;

TEST(EntXform, PointAndLineUnderRotationAndTranslation) {
    // A quarter turn about z, then a move by (1, 2, 3): (x, y, z) -> (1 - y, 2 + x, 3 + z).
    const frame43 f = rot_z(kPi / 2, 1, 2, 3);
    ent_ptr o1, o2;
    sec_point* p = make<sec_point>(SEC_ENT_POINT, o1);
    set3(p->pnt, 1, 0, 0);
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(p)), K_OK);
    const double want_p[3] = {1, 3, 3};
    EXPECT_VEC3_NEAR(p->pnt, want_p, kTol);

    sec_line* l = make<sec_line>(SEC_ENT_LINE, o2);
    set3(l->end1, 0, 0, 0);
    set3(l->end2, 2, 1, -1);
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(l)), K_OK);
    const double want1[3] = {1, 2, 3}, want2[3] = {0, 4, 2};
    EXPECT_VEC3_NEAR(l->end1, want1, kTol);
    EXPECT_VEC3_NEAR(l->end2, want2, kTol);
}

TEST(EntXform, TypeCodeKeepsTheKnownFlag) {
    sec_line line{};
    line.type = 0;
    EXPECT_EQ(get_ent_type_ext(reinterpret_cast<sec_entity*>(&line)), SEC_ENT_LINE);
    line.type = SEC_FLAG_CONSTRUCTION | SEC_ENT_CIRCLE;
    EXPECT_EQ(get_ent_type_ext(reinterpret_cast<sec_entity*>(&line)), SEC_ENT_CIRCLE);
    line.type = SEC_FLAG_KNOWN | SEC_ENT_LINE;
    EXPECT_EQ(get_ent_type_ext(reinterpret_cast<sec_entity*>(&line)), 0x8002);
    EXPECT_EQ(get_ent_type_ext(nullptr), -1);
}

TEST(EntXform, TypeWordZeroIsALineAndAKnownLineHasNoRule) {
    const frame43 f = translation(1, 1, 1);
    sec_line line{};
    line.type = 0;
    set3(line.end1, 1, 2, 3);
    set3(line.end2, -1, 0, 0);
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(&line)), K_OK);
    const double w1[3] = {2, 3, 4}, w2[3] = {0, 1, 1};
    EXPECT_VEC3_NEAR(line.end1, w1, kTol);
    EXPECT_VEC3_NEAR(line.end2, w2, kTol);

    line.type = SEC_FLAG_KNOWN | SEC_ENT_LINE;
    EXPECT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(&line)), ENT_XF_NO_RULE);
    EXPECT_VEC3_NEAR(line.end1, w1, 0.0);
    EXPECT_VEC3_NEAR(line.end2, w2, 0.0);
}

TEST(EntXform, TypesWithoutARuleAndTextsAndNulls) {
    const frame43 f = translation(1, 0, 0);
    sec_entity e{};
    e.type = SEC_ENT_DIMENSION;
    EXPECT_EQ(transform_3d_entity(f.m, &e), ENT_XF_NO_RULE);
    e.type = SEC_ENT_WIRE;
    EXPECT_EQ(transform_3d_entity(f.m, &e), ENT_XF_NO_RULE);
    ent_ptr o;
    sec_text* t = make<sec_text>(SEC_ENT_TEXT, o);
    set3(t->coord, 5, 5, 5);
    EXPECT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(t)), K_OK);
    const double still[3] = {5, 5, 5};
    EXPECT_VEC3_NEAR(t->coord, still, 0.0);
    EXPECT_EQ(transform_3d_entity(f.m, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(transform_3d_entity(nullptr, &e), K_INVALID_INPUT);
    EXPECT_EQ(entity3d_x_matrix4(nullptr, &e), K_INVALID_INPUT);
}

TEST(EntXform, CircleScaledAndMovedInItsPlane) {
    // Scale 2, a quarter turn about z and a move by (0, 0, 0): the centre (1, 0, 0) goes to
    // (0, 2, 0), the radius 1.5 to 3.
    const frame43 f = rot_z(kPi / 2, 0, 0, 0, 2.0);
    ent_ptr o;
    sec_circle* c = make<sec_circle>(SEC_ENT_CIRCLE, o);
    set3(c->center, 1, 0, 0);
    c->radius = 1.5;
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(c)), K_OK);
    const double want[3] = {0, 2, 0};
    EXPECT_VEC3_NEAR(c->center, want, kTol);
    EXPECT_NEAR(c->radius, 3.0, kTol);
}

TEST(EntXform, ArcsAndCirclesLeaveTheirPlaneOnlyByRefusal) {
    const frame43 f = rot_x(kPi / 2);
    ent_ptr o1, o2;
    sec_circle* c = make<sec_circle>(SEC_ENT_CIRCLE, o1);
    set3(c->center, 1, 2, 0);
    c->radius = 1.0;
    EXPECT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(c)), ENT_XF_ARC_REFUSED);
    const double cc[3] = {1, 2, 0};
    EXPECT_VEC3_NEAR(c->center, cc, 0.0);
    EXPECT_EQ(c->radius, 1.0);

    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, o2);
    set3(a->center, 0, 0, 0);
    a->radius = 2.0;
    set3(a->end1, 2, 0, 0);
    set3(a->end2, 0, 2, 0);
    a->t0 = 0;
    a->t1 = kPi / 2;
    const sec_arc before = *a;
    EXPECT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(a)), ENT_XF_ARC_REFUSED);
    EXPECT_EQ(std::memcmp(&before, a, sizeof before), 0);

    // A translation along z moves the plane but keeps its normal: the circle is moved.
    const frame43 up = translation(0, 0, 4);
    EXPECT_EQ(transform_3d_entity(up.m, reinterpret_cast<sec_entity*>(c)), K_OK);
    const double moved[3] = {1, 2, 4};
    EXPECT_VEC3_NEAR(c->center, moved, kTol);
}

TEST(EntXform, ArcTurnsItsAnglesWithARotationAboutZ) {
    // The quarter arc about (1, 0, 0) of radius 2 from angle 0 to pi/2, turned by pi/3.
    ent_ptr o;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, o);
    set3(a->center, 1, 0, 0);
    a->radius = 2;
    set3(a->end1, 3, 0, 0);
    set3(a->end2, 1, 2, 0);
    a->t0 = 0;
    a->t1 = kPi / 2;
    const frame43 f = rot_z(kPi / 3);
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(a)), K_OK);
    const double c = 0.5, s = std::sqrt(3.0) / 2;
    const double centre[3] = {c, s, 0};
    EXPECT_VEC3_NEAR(a->center, centre, kTol);
    EXPECT_NEAR(a->radius, 2, kTol);
    EXPECT_NEAR(a->t0, kPi / 3, kTol);
    EXPECT_NEAR(a->t1, kPi / 3 + kPi / 2, kTol);
    EXPECT_EQ(a->flip, 1);
    const double th = kPi / 3 + kPi / 4;
    const double mid[3] = {c + 2 * std::cos(th), s + 2 * std::sin(th), 0};
    double p[3];
    eval_section_entity(reinterpret_cast<sec_entity*>(a), 0.5, p, nullptr, nullptr);
    EXPECT_VEC3_NEAR(p, mid, kTol);

    // Scaled by 2 with a move: the radius doubles, the angles stay.
    const frame43 g = rot_z(0, 1, 1, 0, 2.0);
    ASSERT_EQ(transform_3d_entity(g.m, reinterpret_cast<sec_entity*>(a)), K_OK);
    EXPECT_NEAR(a->radius, 4, kTol);
    EXPECT_NEAR(a->t0, kPi / 3, kTol);
    EXPECT_NEAR(a->t1, kPi / 3 + kPi / 2, kTol);
    const double moved[3] = {2 * c + 1, 2 * s + 1, 0};
    EXPECT_VEC3_NEAR(a->center, moved, kTol);
}

TEST(EntXform, MirroredArcRunsThroughTheMirroredPoints) {
    ent_ptr o;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, o);
    set3(a->center, 1, 0, 0);
    a->radius = 1;
    set3(a->end1, 2, 0, 0);
    set3(a->end2, 1, 1, 0);
    a->t0 = 0;
    a->t1 = kPi / 2;
    const frame43 m = mirror_yz();
    ASSERT_EQ(transform_3d_entity(m.m, reinterpret_cast<sec_entity*>(a)), K_OK);
    EXPECT_EQ(a->type, SEC_ENT_ARC);
    EXPECT_NEAR(a->radius, 1, kTol);
    const double centre[3] = {-1, 0, 0};
    EXPECT_VEC3_NEAR(a->center, centre, kTol);
    // The mirrored ends (-2, 0, 0) and (-1, 1, 0), in either order, and the mirrored middle.
    double p0[3], p1[3], pm[3];
    eval_section_entity(reinterpret_cast<sec_entity*>(a), 0.0, p0, nullptr, nullptr);
    eval_section_entity(reinterpret_cast<sec_entity*>(a), 1.0, p1, nullptr, nullptr);
    eval_section_entity(reinterpret_cast<sec_entity*>(a), 0.5, pm, nullptr, nullptr);
    const double e1[3] = {-2, 0, 0}, e2[3] = {-1, 1, 0};
    const bool same = qbtest::vec_near(p0, e1, 3, kTol) && qbtest::vec_near(p1, e2, 3, kTol);
    const bool swapped = qbtest::vec_near(p0, e2, 3, kTol) && qbtest::vec_near(p1, e1, 3, kTol);
    EXPECT_TRUE(same || swapped);
    const double h = std::sqrt(0.5);
    const double mid[3] = {-1 - h, h, 0};
    EXPECT_VEC3_NEAR(pm, mid, kTol);
}

TEST(EntXform, MirroredArcZKeepsItsTrace) {
    // The quarter arc about (1, 0, 0) of radius 1 from (2, 0, 0) to (1, 1, 0).
    ent_ptr o;
    sec_arc_z* a = make<sec_arc_z>(SEC_ENT_ARC_Z, o);
    set3(a->center, 1, 0, 0);
    a->radius = 1;
    set3(a->end1, 2, 0, 0);
    set3(a->end2, 1, 1, 0);
    a->t0 = 0;
    a->t1 = kPi / 2;
    set3(a->z_vec, 0, 0, 1);
    const frame43 m = mirror_yz();
    ASSERT_EQ(transform_3d_entity(m.m, reinterpret_cast<sec_entity*>(a)), K_OK);
    const double z[3] = {0, 0, -1}, c[3] = {-1, 0, 0}, e1[3] = {-2, 0, 0}, e2[3] = {-1, 1, 0};
    EXPECT_VEC3_NEAR(a->z_vec, z, kTol);
    EXPECT_VEC3_NEAR(a->center, c, kTol);
    EXPECT_VEC3_NEAR(a->end1, e1, kTol);
    EXPECT_VEC3_NEAR(a->end2, e2, kTol);
    EXPECT_EQ(a->radius, 1.0);
    // The mirrored trace: at the middle the point (-1 - r/sqrt 2, r/sqrt 2, 0).
    const double h = std::sqrt(0.5);
    const double mid[3] = {-1 - h, h, 0};
    double p[3];
    ASSERT_EQ(eval_section_entity(reinterpret_cast<sec_entity*>(a), 0.5, p, nullptr, nullptr),
              K_OK);
    EXPECT_VEC3_NEAR(p, mid, kTol);
}

TEST(EntXform, ScaledArcZKeepsAUnitAxis) {
    ent_ptr o;
    sec_arc_z* a = make<sec_arc_z>(SEC_ENT_ARC_Z, o);
    set3(a->center, 0, 0, 0);
    a->radius = 1;
    set3(a->end1, 1, 0, 0);
    set3(a->end2, -1, 0, 0);
    a->t0 = 0;
    a->t1 = kPi;
    set3(a->z_vec, 0, 0, 1);
    const frame43 f = rot_z(0, 0, 0, 0, 3.0);
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(a)), K_OK);
    const double z[3] = {0, 0, 1}, top[3] = {0, 3, 0};
    EXPECT_VEC3_NEAR(a->z_vec, z, kTol);
    EXPECT_NEAR(a->radius, 3.0, kTol);
    double p[3];
    eval_section_entity(reinterpret_cast<sec_entity*>(a), 0.5, p, nullptr, nullptr);
    EXPECT_VEC3_NEAR(p, top, kTol);
}

TEST(EntXform, TrfArcUnderAMirrorRunsThroughTheMirroredPoints) {
    ent_ptr o;
    sec_trf_arc* a = make<sec_trf_arc>(SEC_ENT_TRF_ARC, o);
    a->radius = 2;
    set3(a->center, 1, 1, 1);
    a->t0 = 0.25;
    a->t1 = 2.0;
    set3(a->x_vec, 1, 0, 0);
    set3(a->y_vec, 0, 1, 0);
    set3(a->z_vec, 0, 0, 1);
    // Mirror x and scale by 2: (x, y, z) -> (-2x, 2y, 2z).
    const double x[3] = {-2, 0, 0}, y[3] = {0, 2, 0}, z[3] = {0, 0, 2}, org[3] = {0, 0, 0};
    const frame43 f(x, y, z, org);
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(a)), K_OK);
    EXPECT_NEAR(a->radius, 4.0, kTol);
    const double zv[3] = {0, 0, -1};
    EXPECT_VEC3_NEAR(a->z_vec, zv, kTol);
    for (double t : {0.0, 0.3, 1.0}) {
        const double th = 0.25 + 1.75 * t;
        const double want[3] = {-2 * (1 + 2 * std::cos(th)), 2 * (1 + 2 * std::sin(th)), 2};
        double p[3];
        eval_section_entity(reinterpret_cast<sec_entity*>(a), t, p, nullptr, nullptr);
        EXPECT_VEC3_NEAR(p, want, 1e-12);
    }
}

TEST(EntXform, ConicsScaledByTwo) {
    const frame43 f = rot_z(0, 0, 0, 0, 2.0);
    ent_ptr o1, o2;
    sec_conic* e = make<sec_conic>(SEC_ENT_ELLIPSE, o1);
    e->c1 = 3, e->c2 = 1, e->t0 = 0.5, e->t1 = 2;
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(e)), K_OK);
    EXPECT_NEAR(e->c1, 6, kTol);
    EXPECT_NEAR(e->c2, 2, kTol);
    EXPECT_EQ(e->t0, 0.5);
    EXPECT_EQ(e->t1, 2.0);
    double x[3], y[3], z[3], org[3];
    get_vectors(e->local_sys, x, y, z, org);
    const double ux[3] = {1, 0, 0}, uy[3] = {0, 1, 0};
    EXPECT_VEC3_NEAR(x, ux, kTol);
    EXPECT_VEC3_NEAR(y, uy, kTol);

    // y = 0.5 x^2 for x in [-1, 3]; at t = 0.5 the point (1, 0.5). Scaled: (2, 1) on
    // y = 0.25 x^2 for x in [-2, 6].
    sec_conic* p = make<sec_conic>(SEC_ENT_PARABOLA, o2);
    p->c1 = 0.5, p->t0 = -1, p->t1 = 3;
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(p)), K_OK);
    EXPECT_NEAR(p->c1, 0.25, kTol);
    EXPECT_NEAR(p->t0, -2, kTol);
    EXPECT_NEAR(p->t1, 6, kTol);
    double pt[3];
    eval_section_entity(reinterpret_cast<sec_entity*>(p), 0.5, pt, nullptr, nullptr);
    const double want[3] = {2, 1, 0};
    EXPECT_VEC3_NEAR(pt, want, kTol);
}

TEST(EntXform, HyperbolaUnderARigidMotionRunsThroughTheMovedPoints) {
    ent_ptr o;
    sec_conic* h = make<sec_conic>(SEC_ENT_HYPERBOLA, o);
    h->c1 = 2, h->c2 = 1, h->t0 = -1, h->t1 = 1;
    const frame43 f = rot_z(kPi / 6, 3, -1, 2);
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(h)), K_OK);
    for (double t : {0.0, 0.25, 0.8}) {
        const double th = -1 + 2 * t;
        const double local[3] = {2 / std::cos(th), std::tan(th), 0};
        double want[3], got[3];
        trfxpnt(f.m, local, want);
        eval_section_entity(reinterpret_cast<sec_entity*>(h), t, got, nullptr, nullptr);
        EXPECT_VEC3_NEAR(got, want, 1e-12);
    }
}

TEST(EntXform, RationalControlPointMovesByWeightTimesTheTranslation) {
    ent_ptr o;
    sec_b_spline* b = make<sec_b_spline>(SEC_ENT_B_SPLINE, o);
    put_points(&b->c_pnts, {{{0, 0, 0}}, {{2, 0, 0}}, {{1, 1, 0}}});
    put_array(&b->weights, {1.0, 2.0, 1.0});
    const frame43 f = translation(1, 0, 0);
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(b)), K_OK);
    const double w0[3] = {1, 0, 0}, w1[3] = {4, 0, 0}, w2[3] = {2, 1, 0};
    EXPECT_VEC3_NEAR(b->c_pnts[0], w0, kTol);
    EXPECT_VEC3_NEAR(b->c_pnts[1], w1, kTol);
    EXPECT_VEC3_NEAR(b->c_pnts[2], w2, kTol);
}

TEST(EntXform, SplinePointsMoveAndTangentsTurn) {
    ent_ptr o;
    sec_spline2nd* s = make<sec_spline2nd>(SEC_ENT_SPLINE2ND, o);
    put_points(&s->i_pnts, {{{1, 0, 0}}, {{2, 0, 0}}});
    put_points(&s->tangts, {{{1, 0, 0}}, {{0, 1, 0}}});
    put_array(&s->params, {0.0, 1.0});
    double d2s[3] = {1, 1, 0}, d2e[3] = {0, 0, 1};
    s->der2st = d2s;
    s->der2end = d2e;
    const frame43 f = rot_z(kPi / 2, 5, 0, 0);
    const int status = transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(s));
    s->der2st = s->der2end = nullptr; // the vectors are the test's own
    ASSERT_EQ(status, K_OK);
    const double p0[3] = {5, 1, 0}, p1[3] = {5, 2, 0}, t0[3] = {0, 1, 0}, t1[3] = {-1, 0, 0};
    EXPECT_VEC3_NEAR(s->i_pnts[0], p0, kTol);
    EXPECT_VEC3_NEAR(s->i_pnts[1], p1, kTol);
    EXPECT_VEC3_NEAR(s->tangts[0], t0, kTol);
    EXPECT_VEC3_NEAR(s->tangts[1], t1, kTol);
    const double w2s[3] = {-1, 1, 0}, w2e[3] = {0, 0, 1};
    EXPECT_VEC3_NEAR(d2s, w2s, kTol);
    EXPECT_VEC3_NEAR(d2e, w2e, kTol);
    EXPECT_EQ(s->params[1], 1.0);
}

TEST(EntXform, CoordinateSystemComposedAndBroughtToUnitAxes) {
    ent_ptr o;
    sec_coord_sys* cs = make<sec_coord_sys>(SEC_ENT_COORD_SYS, o);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, org[3] = {1, 0, 0};
    put_vectors(cs->local_sys, x, y, z, org);
    // Scale 2, a quarter turn about z, a move by (0, 0, 5).
    const frame43 f = rot_z(kPi / 2, 0, 0, 5, 2.0);
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(cs)), K_OK);
    double nx[3], ny[3], nz[3], no[3];
    get_vectors(cs->local_sys, nx, ny, nz, no);
    const double wx[3] = {0, 1, 0}, wy[3] = {-1, 0, 0}, wz[3] = {0, 0, 1}, wo[3] = {0, 2, 5};
    EXPECT_VEC3_NEAR(nx, wx, kTol);
    EXPECT_VEC3_NEAR(ny, wy, kTol);
    EXPECT_VEC3_NEAR(nz, wz, kTol);
    EXPECT_VEC3_NEAR(no, wo, kTol);
}

TEST(EntXform, CompositeMovesOnlyItsOwnedComponents) {
    ent_ptr oc, o1, o2;
    sec_compcrv* cc = make<sec_compcrv>(SEC_ENT_COMPCRV, oc);
    sec_point* owned = make<sec_point>(SEC_ENT_POINT, o1);
    sec_point* shared = make<sec_point>(SEC_ENT_POINT, o2);
    set3(owned->pnt, 1, 1, 1);
    set3(shared->pnt, 1, 1, 1);
    // The composite must not release the test's components: it owns none of them on release.
    sec_compref refs[2] = {{reinterpret_cast<sec_entity*>(owned), 1, 1},
                           {reinterpret_cast<sec_entity*>(shared), 1, 0}};
    put_array(&cc->comprefs, {refs[0], refs[1]});
    const frame43 f = translation(0, 0, 1);
    const int status = transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(cc));
    cc->comprefs[0].copied = 0;
    ASSERT_EQ(status, K_OK);
    const double moved[3] = {1, 1, 2}, kept[3] = {1, 1, 1};
    EXPECT_VEC3_NEAR(owned->pnt, moved, kTol);
    EXPECT_VEC3_NEAR(shared->pnt, kept, 0.0);
}

TEST(EntXform, PolylineAndPolygonPoints) {
    ent_ptr o1;
    sec_polyline* pl = make<sec_polyline>(SEC_ENT_POLYLINE, o1);
    put_points(&pl->pnts, {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}});
    pl->n_pnts = -1;
    // The polygon has no registered record: the test keeps its own.
    sec_polygon polygon{};
    polygon.type = SEC_ENT_POLYGON;
    sec_polygon* pg = &polygon;
    put_points(&pg->vertex, {{{2, 0, 0}}, {{0, 2, 0}}});
    const frame43 f = translation(-1, 0, 3);
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(pl)), K_OK);
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(pg)), K_OK);
    const double a[3] = {-1, 0, 3}, b[3] = {0, 0, 3}, c[3] = {0, 1, 3};
    EXPECT_VEC3_NEAR(pl->pnts[0], a, kTol);
    EXPECT_VEC3_NEAR(pl->pnts[1], b, kTol);
    EXPECT_VEC3_NEAR(pl->pnts[2], c, kTol);
    const double d[3] = {1, 0, 3}, e[3] = {-1, 2, 3};
    EXPECT_VEC3_NEAR(pg->vertex[0], d, kTol);
    EXPECT_VEC3_NEAR(pg->vertex[1], e, kTol);
    xar_free(&pg->vertex);
}

TEST(EntXform, CylindricalSplineScalesRadiusAndHeightOnly) {
    ent_ptr o;
    sec_cyl_spline* c = make<sec_cyl_spline>(SEC_ENT_CYL_SPLINE, o);
    put_points(&c->i_pnts, {{{1, 0.5, 2}}});
    put_points(&c->tangts, {{{0.1, 1, 0.2}}});
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, org[3] = {0, 0, 0};
    put_vectors(c->local_sys, x, y, z, org);
    const frame43 f = rot_z(kPi / 2, 1, 1, 1, 2.0);
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(c)), K_OK);
    const double p[3] = {2, 0.5, 4}, t[3] = {0.2, 1, 0.4};
    EXPECT_VEC3_NEAR(c->i_pnts[0], p, kTol);
    EXPECT_VEC3_NEAR(c->tangts[0], t, kTol);
    double nx[3], ny[3], nz[3], no[3];
    get_vectors(c->local_sys, nx, ny, nz, no);
    const double wx[3] = {0, 1, 0}, wy[3] = {-1, 0, 0}, wz[3] = {0, 0, 1}, wo[3] = {1, 1, 1};
    EXPECT_VEC3_NEAR(nx, wx, kTol);
    EXPECT_VEC3_NEAR(ny, wy, kTol);
    EXPECT_VEC3_NEAR(nz, wz, kTol);
    EXPECT_VEC3_NEAR(no, wo, kTol);
}

TEST(EntXform, HugeBSplineWalksItsSegmentedArrays) {
    ent_ptr o;
    sec_huge_b_spline* b = make<sec_huge_b_spline>(SEC_ENT_HUGE_B_SPLINE, o);
    ASSERT_NE(b->c_pnts, nullptr);
    const double pts[2][3] = {{1, 0, 0}, {0, 3, 0}};
    ASSERT_NE(har_append(b->c_pnts, 2, pts), nullptr);
    const frame43 f = translation(0, 0, 2);
    ASSERT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(b)), K_OK);
    const double w0[3] = {1, 0, 2}, w1[3] = {0, 3, 2};
    EXPECT_VEC3_NEAR(static_cast<double*>(har_access(b->c_pnts, 0)), w0, kTol);
    EXPECT_VEC3_NEAR(static_cast<double*>(har_access(b->c_pnts, 1)), w1, kTol);
}

TEST(EntXform, CosmeticOfAnUnknownOwnerAndAnUnboundFrameAreLeftAlone) {
    sec_cosmetic cos{};
    cos.type = SEC_ENT_COSMETIC;
    cos.owner_type = 7;
    const frame43 f = translation(1, 0, 0);
    EXPECT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(&cos)), K_OK);

    // Owner type 3 with a plane: the plane is composed with the matrix.
    double plane[4][3];
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, org[3] = {0, 0, 0};
    put_vectors(plane, x, y, z, org);
    cos.owner_type = 3;
    cos.plane_ptr = &plane;
    EXPECT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(&cos)), K_OK);
    double no[3];
    get_vectors(plane, nullptr, nullptr, nullptr, no);
    const double wo[3] = {1, 0, 0};
    EXPECT_VEC3_NEAR(no, wo, kTol);

    sec_line frame_ent{};
    frame_ent.type = SEC_ENT_FRAME;
    set3(frame_ent.end1, 1, 1, 1);
    EXPECT_EQ(transform_3d_entity(f.m, reinterpret_cast<sec_entity*>(&frame_ent)), K_OK);
    const double still[3] = {1, 1, 1};
    EXPECT_VEC3_NEAR(frame_ent.end1, still, 0.0);
}

TEST(EntXform, ChainAndArrayFormsGoOnPastEntitiesWithoutARule) {
    sec_point a{}, b{};
    sec_entity dim{};
    a.type = b.type = SEC_ENT_POINT;
    dim.type = SEC_ENT_DIMENSION;
    a.next_line_ptr = &dim;
    dim.next_line_ptr = reinterpret_cast<sec_entity*>(&b);
    set3(a.pnt, 0, 0, 0);
    set3(b.pnt, 1, 0, 0);
    const frame43 f = translation(0, 2, 0);
    EXPECT_EQ(transform_3d_entity_low(f.m, reinterpret_cast<sec_entity*>(&a)), K_OK);
    const double wa[3] = {0, 2, 0}, wb[3] = {1, 2, 0};
    EXPECT_VEC3_NEAR(a.pnt, wa, kTol);
    EXPECT_VEC3_NEAR(b.pnt, wb, kTol);
    EXPECT_EQ(transform_3d_entity_low(nullptr, reinterpret_cast<sec_entity*>(&a)), K_INVALID_INPUT);

    sec_entity** arr = nullptr;
    put_array(&arr, {reinterpret_cast<sec_entity*>(&a), static_cast<sec_entity*>(nullptr), &dim,
                     reinterpret_cast<sec_entity*>(&b)});
    transform_3d_entity_array(f.m, &arr);
    const double wa2[3] = {0, 4, 0}, wb2[3] = {1, 4, 0};
    EXPECT_VEC3_NEAR(a.pnt, wa2, kTol);
    EXPECT_VEC3_NEAR(b.pnt, wb2, kTol);
    xar_free(&arr);
}

TEST(EntXform, ScalingAnArcKeepsItsAngles) {
    ent_ptr o1, o2;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, o1);
    set3(a->center, 1, 1, 0);
    a->radius = 1;
    set3(a->end1, 2, 1, 0);
    set3(a->end2, 1, 2, 0);
    a->t0 = 0.1;
    a->t1 = 1.6;
    ASSERT_EQ(scale_sec_entity(3, reinterpret_cast<sec_entity*>(a)), K_OK);
    EXPECT_EQ(a->t0, 0.1);
    EXPECT_EQ(a->t1, 1.6);
    EXPECT_NEAR(a->radius, 3, kTol);
    const double c[3] = {3, 3, 0}, e1[3] = {6, 3, 0}, e2[3] = {3, 6, 0};
    EXPECT_VEC3_NEAR(a->center, c, kTol);
    EXPECT_VEC3_NEAR(a->end1, e1, kTol);
    EXPECT_VEC3_NEAR(a->end2, e2, kTol);

    sec_conic* e = make<sec_conic>(SEC_ENT_FULL_ELLIPSE, o2);
    e->c1 = 2, e->c2 = 1, e->t0 = 0, e->t1 = 2 * kPi;
    ASSERT_EQ(scale_sec_entity(0.5, reinterpret_cast<sec_entity*>(e)), K_OK);
    EXPECT_NEAR(e->c1, 1, kTol);
    EXPECT_NEAR(e->c2, 0.5, kTol);
    EXPECT_EQ(scale_sec_entity(2, nullptr), K_INVALID_INPUT);
}

TEST(EntXform, PointThroughAPlacementWithAScaledOrigin) {
    const frame43 f = rot_z(kPi / 2, 1, 2, 3);
    const double p[3] = {1, 0, 0};
    double out[3];
    EXPECT_EQ(trf_pnt_scaled_origin(f.m, p, 2.0, out), K_OK);
    const double want[3] = {2, 5, 6};
    EXPECT_VEC3_NEAR(out, want, kTol);
    const double o[3] = {1, 2, 3};
    double fo[3];
    get_vectors(f.m, nullptr, nullptr, nullptr, fo);
    EXPECT_VEC3_NEAR(fo, o, 0.0);
    EXPECT_EQ(trf_pnt_scaled_origin(nullptr, p, 2.0, out), K_OK);
    EXPECT_VEC3_NEAR(out, p, 0.0);
}

TEST(EntXform, TrfArcBecomesAnArcZOverTheSamePoints) {
    ent_ptr o;
    sec_trf_arc* t = make<sec_trf_arc>(SEC_ENT_TRF_ARC, o);
    t->radius = 2;
    set3(t->center, 1, 2, 3);
    t->t0 = 0.5;
    t->t1 = 2.0;
    set3(t->x_vec, 0, 1, 0);
    set3(t->y_vec, -1, 0, 0);
    set3(t->z_vec, 0, 0, 1);
    for (int32_t flip : {1, -1}) {
        t->flip = flip;
        sec_entity* made = nullptr;
        ASSERT_EQ(conv_trf_arc_to_arc_z(reinterpret_cast<sec_entity*>(t), &made), K_OK);
        ent_ptr mo(made);
        ASSERT_EQ(made->type, SEC_ENT_ARC_Z);
        const sec_arc_z* a = reinterpret_cast<sec_arc_z*>(made);
        EXPECT_EQ(a->flip, flip);
        EXPECT_EQ(a->t0, 0.0);
        EXPECT_NEAR(a->t1, 1.5, kTol);
        // center + 2 (cos th x_vec + sin th y_vec) = (1 - 2 sin th, 2 + 2 cos th, 3).
        auto at = [](double th) {
            return std::array<double, 3>{1 - 2 * std::sin(th), 2 + 2 * std::cos(th), 3};
        };
        EXPECT_VEC3_NEAR(a->end1, at(0.5).data(), kTol);
        EXPECT_VEC3_NEAR(a->end2, at(2.0).data(), kTol);
        for (double u : {0.0, 0.4, 1.0}) {
            double p[3];
            eval_section_entity(made, u, p, nullptr, nullptr);
            const double th = flip == 1 ? 0.5 + 1.5 * u : 2.0 - 1.5 * u;
            EXPECT_VEC3_NEAR(p, at(th).data(), 1e-12);
        }
    }
    t->radius = 5e-10;
    sec_entity* pt = nullptr;
    ASSERT_EQ(conv_trf_arc_to_arc_z(reinterpret_cast<sec_entity*>(t), &pt), K_OK);
    ent_ptr po(pt);
    ASSERT_EQ(pt->type, SEC_ENT_POINT);
    const double c[3] = {1, 2, 3};
    EXPECT_VEC3_NEAR(reinterpret_cast<sec_point*>(pt)->pnt, c, 0.0);
    EXPECT_EQ(conv_trf_arc_to_arc_z(nullptr, &pt), K_INVALID_INPUT);
}

TEST(EntXform, SectionTransformDropsZOnRequest) {
    ent_ptr o1, o2, o3;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o1);
    set3(l->end1, 1, 0, 0);
    set3(l->end2, 0, 1, 0);
    const frame43 f = rot_z(kPi / 2, 0, 0, 7);
    ASSERT_EQ(trf_section_entity_2d(reinterpret_cast<sec_entity*>(l), f.m, 0), K_OK);
    const double a[3] = {0, 1, 7}, b[3] = {-1, 0, 7};
    EXPECT_VEC3_NEAR(l->end1, a, kTol);
    EXPECT_VEC3_NEAR(l->end2, b, kTol);
    ASSERT_EQ(trf_section_entity_2d(reinterpret_cast<sec_entity*>(l), f.m, 1), K_OK);
    const double c[3] = {-1, 0, 0}, d[3] = {0, -1, 0};
    EXPECT_VEC3_NEAR(l->end1, c, kTol);
    EXPECT_VEC3_NEAR(l->end2, d, kTol);

    sec_circle* ci = make<sec_circle>(SEC_ENT_CIRCLE, o2);
    ci->type = SEC_FLAG_CONSTRUCTION | SEC_ENT_CIRCLE;
    set3(ci->center, 1, 1, 0);
    ci->radius = 2;
    const frame43 g = rot_z(0, 0, 0, 0, 3.0);
    ASSERT_EQ(trf_section_entity_2d(reinterpret_cast<sec_entity*>(ci), g.m, 1), K_OK);
    EXPECT_NEAR(ci->radius, 6, kTol);
    const double cc[3] = {3, 3, 0};
    EXPECT_VEC3_NEAR(ci->center, cc, kTol);

    sec_coord_sys* cs = make<sec_coord_sys>(SEC_ENT_COORD_SYS, o3);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, org[3] = {0, 0, 0};
    put_vectors(cs->local_sys, x, y, z, org);
    ASSERT_EQ(trf_section_entity_2d(reinterpret_cast<sec_entity*>(cs), g.m, 0), K_OK);
    EXPECT_NEAR(get_transform_scale(cs->local_sys), 1.0, kTol);

    EXPECT_EQ(trf_section_entity_2d(nullptr, f.m, 0), K_EMPTY_ENTITY);
    const sec_line before = *l;
    EXPECT_EQ(trf_section_entity_2d(reinterpret_cast<sec_entity*>(l), nullptr, 0), K_OK);
    EXPECT_EQ(std::memcmp(&before, l, sizeof before), 0);
}

} // namespace
