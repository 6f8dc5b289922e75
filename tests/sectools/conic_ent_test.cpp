// Conic entities: creation and its end points, the normalised system, circular entities as
// ellipses, curves recognised as conics from their samples (classified by the discriminant of
// the fitted form), conics from quadratic forms, and parameters of points on ellipses.
#include "ent_xform_support.h"

#include <sectools/conic_ent.h>
#include <sectools/ent_eval.h>
#include <sectools/spline.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>
#include <math_expect.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace xform_test;

constexpr double kTol = 1e-12;

const sec_conic* conic_of(const sec_entity* e) {
    return reinterpret_cast<const sec_conic*>(e);
}

TEST(ConicEnt, FullEllipseStartsHalfWayRound) {
    sec_entity* cell = nullptr;
    const double o[3] = {1, 2, 3}, x[3] = {0, 2, 0};
    ASSERT_EQ(create_conic(&cell, SEC_ENT_FULL_ELLIPSE, o, x, nullptr, 0, 2 * kPi, 3, 1), K_OK);
    ent_ptr owner(cell);
    const sec_conic* c = conic_of(cell);
    // Local x is world +y, local y world -x: at pi the point o - 3 (0, 1, 0).
    const double e1[3] = {1, -1, 3}, e2[3] = {1, 5, 3};
    EXPECT_VEC3_NEAR(c->end1, e1, kTol);
    EXPECT_VEC3_NEAR(c->end2, e2, kTol);
    EXPECT_EQ(c->flip, 1);

    ent_ptr other;
    make<sec_line>(SEC_ENT_LINE, other);
    sec_entity* wrong = other.get();
    EXPECT_EQ(create_conic(&wrong, SEC_ENT_ELLIPSE, o, x, nullptr, 0, 1, 1, 1), K_FAILED);
}

TEST(ConicEnt, NormalisedSystemCarriesTheAxisLengths) {
    ent_ptr o;
    sec_conic* c = make<sec_conic>(SEC_ENT_ELLIPSE, o);
    const double x[3] = {0, 2, 0}, y[3] = {-3, 0, 0}, z[3] = {0, 0, 7}, org[3] = {1, 1, 1};
    put_vectors(c->local_sys, x, y, z, org);
    c->c1 = 1, c->c2 = 1;
    ASSERT_EQ(normalize_conic_sys(o.get()), K_OK);
    EXPECT_NEAR(c->c1, 2, kTol);
    EXPECT_NEAR(c->c2, 3, kTol);
    double nx[3], ny[3], nz[3];
    get_vectors(c->local_sys, nx, ny, nz, nullptr);
    const double wx[3] = {0, 1, 0}, wy[3] = {-1, 0, 0}, wz[3] = {0, 0, 1};
    EXPECT_VEC3_NEAR(nx, wx, kTol);
    EXPECT_VEC3_NEAR(ny, wy, kTol);
    EXPECT_VEC3_NEAR(nz, wz, kTol);
}

TEST(ConicEnt, CirclesAndArcsBecomeEllipses) {
    ent_ptr oc;
    sec_circle* circle = make<sec_circle>(SEC_ENT_CIRCLE, oc);
    set3(circle->center, 1, 2, 0);
    circle->radius = 1.5;
    sec_entity* cell = nullptr;
    ASSERT_EQ(entity_to_conic(oc.get(), &cell, nullptr, 0), K_OK);
    ent_ptr owner(cell);
    ASSERT_EQ(cell->type, SEC_ENT_FULL_ELLIPSE);
    EXPECT_EQ(conic_of(cell)->c1, 1.5);
    EXPECT_EQ(conic_of(cell)->c2, 1.5);
    EXPECT_EQ(conic_of(cell)->t0, 0.0);
    EXPECT_NEAR(conic_of(cell)->t1, 2 * kPi, kTol);

    ent_ptr oa;
    sec_arc* arc = make<sec_arc>(SEC_ENT_ARC, oa);
    set3(arc->center, 0, 0, 0);
    arc->radius = 2;
    arc->t0 = 0.5, arc->t1 = 2;
    set3(arc->end1, 2 * std::cos(0.5), 2 * std::sin(0.5), 0);
    set3(arc->end2, 2 * std::cos(2.0), 2 * std::sin(2.0), 0);
    sec_entity* ecell = nullptr;
    ASSERT_EQ(entity_to_conic(oa.get(), &ecell, nullptr, 0), K_OK);
    ent_ptr eowner(ecell);
    ASSERT_EQ(ecell->type, SEC_ENT_ELLIPSE);
    EXPECT_EQ(conic_of(ecell)->t0, 0.5);
    EXPECT_EQ(conic_of(ecell)->t1, 2.0);
    EXPECT_VEC3_NEAR(conic_of(ecell)->end1, arc->end1, 0.0);
    for (double t : {0.0, 0.3, 1.0}) {
        double p[3], q[3];
        eval_section_entity(oa.get(), t, p, nullptr, nullptr);
        eval_section_entity(ecell, t, q, nullptr, nullptr);
        EXPECT_VEC3_NEAR(q, p, kTol);
    }

    ent_ptr ol;
    make<sec_line>(SEC_ENT_LINE, ol);
    ent_ptr target;
    make<sec_conic>(SEC_ENT_ELLIPSE, target);
    EXPECT_EQ(arc_to_ellipse(ol.get(), target.get()), K_FAILED);
}

TEST(ConicEnt, TrfArcBecomesAnEllipseOverTheSamePoints) {
    ent_ptr o;
    sec_trf_arc* a = make<sec_trf_arc>(SEC_ENT_TRF_ARC, o);
    a->radius = 2;
    set3(a->center, 1, 0, 0);
    a->t0 = 0.2, a->t1 = 1.5;
    set3(a->x_vec, 0, 0, 1);
    set3(a->y_vec, 1, 0, 0);
    set3(a->z_vec, 0, 1, 0);
    ent_ptr t;
    make<sec_conic>(SEC_ENT_ELLIPSE, t);
    ASSERT_EQ(arc_to_ellipse(o.get(), t.get()), K_OK);
    for (double u : {0.0, 0.5, 1.0}) {
        double p[3], q[3];
        eval_section_entity(o.get(), u, p, nullptr, nullptr);
        eval_section_entity(t.get(), u, q, nullptr, nullptr);
        EXPECT_VEC3_NEAR(q, p, kTol);
    }
    const double start[3] = {1 + 2 * std::sin(0.2), 0, 2 * std::cos(0.2)};
    EXPECT_VEC3_NEAR(conic_of(t.get())->end1, start, kTol);
}

TEST(ConicEnt, ConicsAreCopied) {
    ent_ptr o;
    sec_conic* e = make<sec_conic>(SEC_ENT_ELLIPSE, o);
    e->c1 = 3, e->c2 = 2, e->t0 = 0.1, e->t1 = 1;
    sec_entity* cell = nullptr;
    EXPECT_EQ(entity_to_conic(o.get(), &cell, nullptr, 0), CONIC_COPIED);
    ent_ptr owner(cell);
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(cell, o.get());
    EXPECT_EQ(conic_of(cell)->c1, 3.0);
    sec_entity* self = o.get();
    EXPECT_EQ(entity_to_conic(o.get(), &self, nullptr, 0), K_FAILED);
    EXPECT_EQ(entity_to_conic(nullptr, &cell, nullptr, 0), K_OK);
}

// A spline through six points of the ellipse x^2/9 + y^2/4 = 1, turned and moved in space,
// at the parameters where the fitting samples it.
ent_ptr spline_on_ellipse(double a, double b, const double frame[4][3]) {
    ent_ptr o;
    sec_spline* s = make<sec_spline>(SEC_ENT_SPLINE, o);
    std::vector<p3> pts, tans;
    for (int i = 0; i < 6; ++i) {
        const double th = 0.3 + 0.5 * i;
        const double lp[3] = {a * std::cos(th), b * std::sin(th), 0};
        const double lt[3] = {-a * 0.5 * std::sin(th), b * 0.5 * std::cos(th), 0};
        p3 p, t;
        trfxpnt(frame, lp, p.v);
        trfxpntcs(frame, lt, t.v);
        pts.push_back(p);
        tans.push_back(t);
    }
    put_points(&s->i_pnts, {pts[0], pts[1], pts[2], pts[3], pts[4], pts[5]});
    put_points(&s->tangts, {tans[0], tans[1], tans[2], tans[3], tans[4], tans[5]});
    put_array(&s->params, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0});
    return o;
}

TEST(ConicEnt, SplineOnAnEllipseIsRecognisedAsThatEllipse) {
    const double x[3] = {0, 0.6, 0.8}, y[3] = {1, 0, 0}, z[3] = {0, 0.8, -0.6}, org[3] = {5, -2, 1};
    const frame43 f(x, y, z, org);
    ent_ptr s = spline_on_ellipse(3, 2, f.m);
    sec_entity* cell = nullptr;
    ASSERT_EQ(entity_to_conic(s.get(), &cell, nullptr, 0), CONIC_APPROXIMATED);
    ent_ptr owner(cell);
    ASSERT_EQ(cell->type & SEC_TYPE_CODE_MASK, SEC_ENT_ELLIPSE);
    const sec_conic* c = conic_of(cell);
    EXPECT_NEAR(std::fmax(c->c1, c->c2), 3.0, 3e-9);
    EXPECT_NEAR(std::fmin(c->c1, c->c2), 2.0, 2e-9);
    double centre[3];
    get_vectors(c->local_sys, nullptr, nullptr, nullptr, centre);
    EXPECT_VEC3_NEAR(centre, org, 1e-8);
    // It runs from the spline's start to its end.
    for (double t : {0.0, 1.0}) {
        double p[3], q[3];
        eval_section_entity(s.get(), t, p, nullptr, nullptr);
        eval_section_entity(cell, t, q, nullptr, nullptr);
        EXPECT_VEC3_NEAR(q, p, 1e-8);
    }
}

TEST(ConicEnt, StraightLineIsDegenerate) {
    ent_ptr o;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end1, 0, 0, 0);
    set3(l->end2, 3, 1, 0);
    sec_entity* cell = nullptr;
    EXPECT_EQ(entity_to_conic(o.get(), &cell, nullptr, 0), CONIC_DEGENERATE);
    EXPECT_EQ(cell, nullptr);
}

// A spline through six points of a conic of known discriminant, at the parameters where the
// fitting samples it (its tangents play no part there).
ent_ptr polyline_of(std::initializer_list<p3> pts) {
    ent_ptr o;
    sec_spline* s = make<sec_spline>(SEC_ENT_SPLINE, o);
    put_points(&s->i_pnts, pts);
    put_points(&s->tangts,
               {{{1, 0, 0}}, {{1, 0, 0}}, {{1, 0, 0}}, {{1, 0, 0}}, {{1, 0, 0}}, {{1, 0, 0}}});
    put_array(&s->params, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0});
    return o;
}

TEST(ConicEnt, SamplesOfAParabolaAndAHyperbolaAreClassifiedByTheirDiscriminant) {
    // y = x^2 / 2 at x = -2 .. 3 (equal steps of the polyline's parameter).
    ent_ptr par = polyline_of(
        {{{-2, 2, 0}}, {{-1, 0.5, 0}}, {{0, 0, 0}}, {{1, 0.5, 0}}, {{2, 2, 0}}, {{3, 4.5, 0}}});
    sec_entity* cell = nullptr;
    ASSERT_EQ(entity_to_conic(par.get(), &cell, nullptr, 0), CONIC_APPROXIMATED);
    ent_ptr owner(cell);
    ASSERT_EQ(cell->type & SEC_TYPE_CODE_MASK, SEC_ENT_PARABOLA);
    EXPECT_NEAR(conic_of(cell)->c1, 0.5, 1e-9);
    double vertex[3];
    get_vectors(conic_of(cell)->local_sys, nullptr, nullptr, nullptr, vertex);
    const double zero[3] = {0, 0, 0};
    EXPECT_VEC3_NEAR(vertex, zero, 1e-9);

    // x^2 / 4 - y^2 = 1 on its right branch: (2 cosh s, sinh s).
    std::vector<p3> h;
    for (double sv : {-1.0, -0.6, -0.2, 0.2, 0.6, 1.0})
        h.push_back({{2 * std::cosh(sv), std::sinh(sv), 0}});
    ent_ptr hyp = polyline_of({h[0], h[1], h[2], h[3], h[4], h[5]});
    sec_entity* hcell = nullptr;
    ASSERT_EQ(entity_to_conic(hyp.get(), &hcell, nullptr, 0), CONIC_APPROXIMATED);
    ent_ptr howner(hcell);
    ASSERT_EQ(hcell->type & SEC_TYPE_CODE_MASK, SEC_ENT_HYPERBOLA);
    EXPECT_NEAR(conic_of(hcell)->c1, 2.0, 1e-9);
    EXPECT_NEAR(conic_of(hcell)->c2, 1.0, 1e-9);
    double p0[3];
    eval_section_entity(hcell, 0.0, p0, nullptr, nullptr);
    EXPECT_VEC3_NEAR(p0, h[0].v, 1e-9);
}

TEST(ConicEnt, QuadraticFormsGiveTheirConics) {
    // x^2/9 + y^2/4 = 1, i.e. 4 x^2 + 9 y^2 - 36 = 0, from (3, 0) to (0, 2).
    const double ell[6] = {4, 0, 9, 0, 0, -36};
    const double s[3] = {3, 0, 0}, e[3] = {0, 2, 0};
    sec_entity* cell = nullptr;
    ASSERT_EQ(conic_from_quadratic_form(ell, s, e, 1, &cell), K_OK);
    ent_ptr owner(cell);
    ASSERT_EQ(cell->type, SEC_ENT_ELLIPSE);
    EXPECT_NEAR(conic_of(cell)->c1, 3, kTol);
    EXPECT_NEAR(conic_of(cell)->c2, 2, kTol);
    EXPECT_NEAR(conic_of(cell)->t0, 0, kTol);
    EXPECT_NEAR(conic_of(cell)->t1, kPi / 2, kTol);

    // y = 2 x^2 moved to the vertex (1, 1): 2 x^2 - 4 x - y + 3 = 0, from x = 0 to x = 2.
    const double par[6] = {2, 0, 0, -4, -1, 3};
    const double ps[3] = {0, 3, 0}, pe[3] = {2, 3, 0};
    sec_entity* pcell = nullptr;
    ASSERT_EQ(conic_from_quadratic_form(par, ps, pe, 0, &pcell), K_OK);
    ent_ptr powner(pcell);
    ASSERT_EQ(pcell->type, SEC_ENT_PARABOLA);
    EXPECT_NEAR(conic_of(pcell)->c1, 2, kTol);
    double mid[3];
    eval_section_entity(pcell, 0.5, mid, nullptr, nullptr);
    const double vertex[3] = {1, 1, 0};
    EXPECT_VEC3_NEAR(mid, vertex, kTol);

    // Two lines: no conic.
    const double lines[6] = {1, 0, -1, 0, 0, 0};
    sec_entity* none = nullptr;
    EXPECT_EQ(conic_from_quadratic_form(lines, s, e, 1, &none), K_FAILED);
    ent_ptr nowner(none);
}

TEST(ConicEnt, PointParameterOnAnEllipse) {
    ent_ptr o;
    sec_conic* c = make<sec_conic>(SEC_ENT_ELLIPSE, o);
    c->c1 = 3, c->c2 = 2, c->t0 = 0.5, c->t1 = 5.5;
    const double x[3] = {0, 1, 0}, y[3] = {-1, 0, 0}, z[3] = {0, 0, 1}, org[3] = {1, 1, 0};
    put_vectors(c->local_sys, x, y, z, org);
    for (double t : {0.0, 0.13, 0.5, 0.77, 1.0}) {
        const double th = 0.5 + 5 * t;
        const double local[3] = {3 * std::cos(th), 2 * std::sin(th), 0};
        double p[3], got;
        trfxpnt(c->local_sys, local, p);
        ASSERT_EQ(ellipse_point_param(o.get(), p, &got), K_OK);
        EXPECT_NEAR(got, t, 1e-12) << t;
    }
    c->flip = -1;
    const double local[3] = {3 * std::cos(3.0), 2 * std::sin(3.0), 0};
    double p[3], got;
    trfxpnt(c->local_sys, local, p);
    ellipse_point_param(o.get(), p, &got);
    EXPECT_NEAR(got, 1 - 0.5, 1e-12);
}

TEST(ConicEnt, NormalisedFormOfAnEllipse) {
    ent_ptr o;
    sec_conic* c = make<sec_conic>(SEC_ENT_ELLIPSE, o);
    c->c1 = 3, c->c2 = 2;
    double f[6];
    ASSERT_EQ(ellipse_normalized_form(o.get(), f), K_OK);
    // 4/9 x^2 + y^2 - 4 = 0 is x^2/9 + y^2/4 = 1.
    const double want[6] = {4.0 / 9, 0, 1, 0, 0, -4};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(f[i], want[i], kTol);
    ent_ptr p;
    make<sec_conic>(SEC_ENT_PARABOLA, p);
    EXPECT_EQ(ellipse_normalized_form(p.get(), f), CONIC_NOT_AN_ELLIPSE);
}

TEST(ConicEnt, TransformedConicKeepsUnitAxesAndScalesItsLengths) {
    sec_entity* cell = nullptr;
    const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0};
    ASSERT_EQ(create_conic(&cell, SEC_ENT_ELLIPSE, o, x, nullptr, 0, kPi, 3, 1), K_OK);
    ent_ptr owner(cell);
    const frame43 f = rot_z(kPi / 2, 1, 0, 0, 2.0);
    ASSERT_EQ(transform_conic(f.m, cell), K_OK);
    EXPECT_NEAR(conic_of(cell)->c1, 6, kTol);
    EXPECT_NEAR(conic_of(cell)->c2, 2, kTol);
    // (3, 0, 0) -> (1, 6, 0).
    const double e1[3] = {1, 6, 0};
    EXPECT_VEC3_NEAR(conic_of(cell)->end1, e1, kTol);
    double p[3];
    eval_section_entity(cell, 0.0, p, nullptr, nullptr);
    EXPECT_VEC3_NEAR(p, e1, kTol);
}

} // namespace
