// Evaluation of section entities through eval_section_entity: closed forms of lines, arcs and
// conics, the flip, derivatives against central differences for every evaluable kind, breaks of
// composite curves and B-splines, trains, equation curves, bad input, and no allocation.
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/xar.h>
#include <sectools/crv_eqn.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_type.h>
#include <sectools/spline.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>
#include <math_expect.h>
#include <qb_test/alloc_counter.h>

#include <sectools_test/bspline_entities.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// An entity from the allocator, released with its owner.
using namespace ent_test;

struct jet {
    double p[3], d1[3], d2[3], d3[3];
};
jet eval3(const sec_entity* e, double t, int* status = nullptr) {
    jet j;
    int s = eval_section_entity_low(e, t, j.p, j.d1, j.d2, j.d3);
    if (status)
        *status = s;
    return j;
}

ent_ptr line(const double a[3], const double b[3]) {
    ent_ptr o;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end1, a[0], a[1], a[2]);
    set3(l->end2, b[0], b[1], b[2]);
    return o;
}

ent_ptr arc(double cx, double cy, double r, double t0, double t1, double cz = 0.0) {
    ent_ptr o;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, o);
    set3(a->center, cx, cy, cz);
    a->radius = r;
    a->t0 = t0;
    a->t1 = t1;
    return o;
}

// ---- Closed forms ----------------------------------------------------------------------------

TEST(EvalSectionEntity, LineIsAffineInT) {
    const double a[3] = {1, 2, 3}, b[3] = {4, -2, 3};
    ent_ptr l = line(a, b);
    for (double t : {0.0, 0.25, 1.0, 1.5}) {
        jet j = eval3(l.get(), t);
        const double p[3] = {1 + 3 * t, 2 - 4 * t, 3}, d[3] = {3, -4, 0}, z[3] = {0, 0, 0};
        EXPECT_VEC3_NEAR(j.p, p, 1e-14);
        EXPECT_VEC3_NEAR(j.d1, d, 1e-14);
        EXPECT_VEC3_NEAR(j.d2, z, 0);
        EXPECT_VEC3_NEAR(j.d3, z, 0);
    }
}

TEST(EvalSectionEntity, ArrowRunsFromItsSecondEnd) {
    ent_ptr o;
    sec_arrow* a = make<sec_arrow>(SEC_ENT_ARROW, o);
    set3(a->end1, 1, 0, 0);
    set3(a->end2, 0, 0, 0);
    jet j = eval3(o.get(), 0.25);
    const double p[3] = {0.25, 0, 0}, d[3] = {1, 0, 0};
    EXPECT_VEC3_NEAR(j.p, p, 1e-15);
    EXPECT_VEC3_NEAR(j.d1, d, 1e-15);
}

// Arcs of every kind against r (cos th, sin th) with th = t0 + t w: tangent, curvature 1 / r.
TEST(EvalSectionEntity, CircularKindsMatchTheCircle) {
    const double r = 2.5, t0 = 0.3, t1 = 2.2, w = t1 - t0;
    ent_ptr a = arc(1, -1, r, t0, t1, 7.0); // z of the centre is ignored
    ent_ptr zo;
    sec_arc_z* az = make<sec_arc_z>(SEC_ENT_ARC_Z, zo);
    set3(az->center, 1, -1, 0);
    set3(az->end1, 1 + r, -1, 0); // X axis of length r
    set3(az->z_vec, 0, 0, 1);
    az->t0 = t0, az->t1 = t1, az->radius = r;
    ent_ptr to;
    sec_trf_arc* ta = make<sec_trf_arc>(SEC_ENT_TRF_ARC, to);
    set3(ta->center, 1, -1, 0);
    set3(ta->x_vec, 1, 0, 0);
    set3(ta->y_vec, 0, 1, 0);
    set3(ta->z_vec, 0, 0, 1);
    ta->radius = r, ta->t0 = t0, ta->t1 = t1;
    for (const sec_entity* e : {a.get(), zo.get(), to.get()}) {
        for (double t : {0.0, 0.4, 1.0}) {
            const double th = t0 + t * w, c = std::cos(th), s = std::sin(th);
            jet j = eval3(e, t);
            const double p[3] = {1 + r * c, -1 + r * s, 0};
            const double d1[3] = {-w * r * s, w * r * c, 0};
            const double d2[3] = {-w * w * r * c, -w * w * r * s, 0};
            const double d3[3] = {w * w * w * r * s, -w * w * w * r * c, 0};
            EXPECT_VEC3_NEAR(j.p, p, 1e-13) << "type " << e->type << " t " << t;
            EXPECT_VEC3_NEAR(j.d1, d1, 1e-13);
            EXPECT_VEC3_NEAR(j.d2, d2, 1e-13);
            EXPECT_VEC3_NEAR(j.d3, d3, 1e-12);
            // Curvature |D1 x D2| / |D1|^3 of a circle is 1 / r.
            const double cr = std::fabs(j.d1[0] * j.d2[1] - j.d1[1] * j.d2[0]);
            EXPECT_NEAR(cr / std::pow(std::hypot(j.d1[0], j.d1[1]), 3), 1 / r, 1e-13);
        }
    }
}

TEST(EvalSectionEntity, TiltedTrfArcMapsThroughItsAxes) {
    ent_ptr to;
    sec_trf_arc* ta = make<sec_trf_arc>(SEC_ENT_TRF_ARC, to);
    set3(ta->center, 0, 0, 5);
    set3(ta->x_vec, 0, 1, 0);
    set3(ta->y_vec, 0, 0, 1);
    set3(ta->z_vec, 1, 0, 0);
    ta->radius = 2, ta->t0 = 0, ta->t1 = kPi;
    jet j = eval3(to.get(), 0.5);
    const double p[3] = {0, 0, 7}, d1[3] = {0, -2 * kPi, 0};
    EXPECT_VEC3_NEAR(j.p, p, 1e-14);
    EXPECT_VEC3_NEAR(j.d1, d1, 1e-14);
}

TEST(EvalSectionEntity, CircleAtAQuarter) {
    ent_ptr o;
    sec_circle* c = make<sec_circle>(SEC_ENT_CIRCLE, o);
    set3(c->center, 3, 4, 0);
    c->radius = 2;
    jet j = eval3(o.get(), 0.25);
    const double p[3] = {3, 6, 0}, d1[3] = {-4 * kPi, 0, 0};
    EXPECT_VEC3_NEAR(j.p, p, 1e-14);
    EXPECT_VEC3_NEAR(j.d1, d1, 1e-13);
    // Beyond the end the circle goes on round: t = 1.25 is t = 0.25.
    jet k = eval3(o.get(), 1.25);
    EXPECT_VEC3_NEAR(k.p, p, 1e-13);
}

TEST(EvalSectionEntity, PolylineAndMultiline) {
    ent_ptr po;
    sec_polyline* pl = make<sec_polyline>(SEC_ENT_POLYLINE, po);
    const double pts[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
    xar_append(&pl->pnts, 3, pts);
    jet j = eval3(po.get(), 0.5);
    const double mid[3] = {1, 0, 0}, d_second[3] = {0, 4, 0}, d_first[3] = {2, 0, 0};
    EXPECT_VEC3_NEAR(j.p, mid, 1e-15);
    // The segment is the ceiling of (n - 1) t minus 1: an inner vertex ends the segment before it.
    EXPECT_VEC3_NEAR(j.d1, d_first, 1e-15);
    j = eval3(po.get(), 0.75);
    EXPECT_VEC3_NEAR(j.d1, d_second, 1e-15); // 2 (p[2] - p[1])
    j = eval3(po.get(), 0.0);
    EXPECT_VEC3_NEAR(j.p, pts[0], 0);
    EXPECT_VEC3_NEAR(j.d1, d_first, 1e-15);

    ent_ptr mo;
    sec_multiline* ml = make<sec_multiline>(SEC_ENT_MULTILINE, mo);
    const double st[2][3] = {{0, 0, 0}, {5, 5, 0}}, en[2][3] = {{1, 0, 0}, {5, 7, 0}};
    xar_append(&ml->seg_starts, 2, st);
    xar_append(&ml->seg_ends, 2, en);
    j = eval3(mo.get(), 0.75); // second segment, halfway
    const double p2[3] = {5, 6, 0}, d2[3] = {0, 4, 0};
    EXPECT_VEC3_NEAR(j.p, p2, 1e-15);
    EXPECT_VEC3_NEAR(j.d1, d2, 1e-15);
    j = eval3(mo.get(), 0.5); // the bound belongs to the first segment
    EXPECT_VEC3_NEAR(j.p, en[0], 1e-15);
}

// ---- Flip ------------------------------------------------------------------------------------

TEST(EvalSectionEntity, FlipReversesOddDerivativesOnly) {
    ent_ptr a = arc(0, 0, 1, 0, kPi / 2);
    jet fwd = eval3(a.get(), 0.75);
    a->flip = -1;
    jet rev = eval3(a.get(), 0.25);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(rev.p[i], fwd.p[i], 1e-15);
        EXPECT_NEAR(rev.d1[i], -fwd.d1[i], 1e-15);
        EXPECT_NEAR(rev.d2[i], fwd.d2[i], 1e-15);
        EXPECT_NEAR(rev.d3[i], -fwd.d3[i], 1e-15);
    }
    const double a0[3] = {0, 0, 0}, b0[3] = {4, 0, 0};
    ent_ptr l = line(a0, b0);
    l->flip = -1;
    jet j = eval3(l.get(), 0.25);
    const double p[3] = {3, 0, 0}, d[3] = {-4, 0, 0};
    EXPECT_VEC3_NEAR(j.p, p, 1e-15);
    EXPECT_VEC3_NEAR(j.d1, d, 1e-15);
}

TEST(EvalSectionEntity, PointsAndCoordinateSystemsAreNotNegated) {
    ent_ptr po;
    sec_point* pt = make<sec_point>(SEC_ENT_POINT, po);
    set3(pt->pnt, 1, 2, 3);
    pt->flip = -1;
    jet j = eval3(po.get(), 0.3);
    const double z[3] = {0, 0, 0};
    EXPECT_VEC3_NEAR(j.p, pt->pnt, 0);
    EXPECT_VEC3_NEAR(j.d1, z, 0);
    EXPECT_FALSE(std::signbit(j.d1[0])); // no -0 from a negation

    ent_ptr co;
    sec_coord_sys* cs = make<sec_coord_sys>(SEC_ENT_COORD_SYS, co);
    set3(cs->local_sys[3], -4, 5, 6);
    cs->sys_type = -1; // the flip word
    j = eval3(co.get(), 0.0);
    EXPECT_VEC3_NEAR(j.p, cs->local_sys[3], 0);
    EXPECT_FALSE(std::signbit(j.d1[0]));
}

TEST(EvalSectionEntity, FreshLine3dRunsReversedThroughItsGeomId) {
    ent_ptr o;
    sec_line3d* l = make<sec_line3d>(SEC_ENT_SLINE, o);
    ASSERT_EQ(l->geom_id, -1);
    set3(l->end1, 0, 0, 0);
    set3(l->end2, 0, 0, 9);
    jet j = eval3(o.get(), 0.0);
    EXPECT_VEC3_NEAR(j.p, l->end2, 0);
}

// ---- Central differences -----------------------------------------------------------------------

// D1, D2 and D3 against central differences of the next lower order, at interior parameters
// away from any break.
void expect_consistent(const sec_entity* e, const std::string& name, bool third = true) {
    const double h = 1e-5;
    for (double t : {0.13, 0.41, 0.77}) {
        jet j = eval3(e, t), a = eval3(e, t - h), b = eval3(e, t + h);
        double scale = 1.0;
        for (int i = 0; i < 3; ++i)
            scale = std::max({scale, std::fabs(j.d1[i]), std::fabs(j.d2[i])});
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(j.d1[i], (b.p[i] - a.p[i]) / (2 * h), 1e-6 * scale) << name << " t " << t;
            EXPECT_NEAR(j.d2[i], (b.d1[i] - a.d1[i]) / (2 * h), 1e-6 * scale) << name << " t " << t;
            if (third) {
                EXPECT_NEAR(j.d3[i], (b.d2[i] - a.d2[i]) / (2 * h), 1e-5 * scale)
                    << name << " t " << t;
            }
        }
    }
}

ent_ptr conic(int32_t code, double t0, double t1, double c1, double c2) {
    ent_ptr o;
    sec_conic* c = make<sec_conic>(code, o);
    c->t0 = t0, c->t1 = t1, c->c1 = c1, c->c2 = c2;
    // A tilted frame (axes permuted), origin (1, 2, 3).
    const double sys[4][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 2, 3}};
    for (int i = 0; i < 4; ++i)
        set3(c->local_sys[i], sys[i][0], sys[i][1], sys[i][2]);
    return o;
}

ent_ptr cubic_spline(int32_t code) {
    ent_ptr o;
    sec_spline* s = make<sec_spline>(code, o);
    resize_spline(o.get(), 4);
    for (int i = 0; i < 4; ++i) {
        const double u = i * i * 0.5;
        s->params[i] = u;
        set3(s->i_pnts[i], std::cos(u), std::sin(u), u);
        set3(s->tangts[i], -std::sin(u), std::cos(u), 1);
    }
    return o;
}

ent_ptr cyl_spline() {
    ent_ptr o;
    sec_cyl_spline* s = make<sec_cyl_spline>(SEC_ENT_CYL_SPLINE, o);
    resize_cyl_spline(o.get(), 3);
    for (int i = 0; i < 3; ++i) {
        s->params[i] = i;
        set3(s->i_pnts[i], 2 + i, 0.7 * i, 0.3 * i * i);
        set3(s->tangts[i], 1, 0.7, 0.6 * i);
    }
    return o;
}

// An equation curve of `csys` from three texts; the owner closes it.
ent_ptr equation(int32_t csys, const char16_t* a, const char16_t* b, const char16_t* c,
                 double t0 = 0.0, double t1 = 1.0) {
    ent_ptr o;
    sec_crv_fr_eqn* q = make<sec_crv_fr_eqn>(SEC_ENT_CRV_FR_EQN, o);
    const char16_t* texts[3] = {a, b, c};
    q->csys_type = csys;
    q->t0 = t0, q->t1 = t1;
    EXPECT_EQ(prepare_crv_eqn_expression(texts, 3, &q->expr_handle, q->expr_vars, csys, 1), 0);
    return o;
}

// A composite owning its components.
ent_ptr composite(std::vector<ent_ptr> parts, std::vector<int32_t> flips, int32_t closed = 0) {
    ent_ptr o;
    sec_compcrv* c = make<sec_compcrv>(SEC_ENT_COMPCRV, o);
    for (size_t i = 0; i < parts.size(); ++i) {
        sec_compref r{parts[i].release(), flips[i], 1};
        xar_append(&c->comprefs, 1, &r);
    }
    c->closed = closed;
    return o;
}

TEST(EvalSectionEntity, DerivativesMatchCentralDifferences) {
    const double a[3] = {1, 2, 3}, b[3] = {-1, 0, 5};
    bspl_test::b_spline_ent bs(3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1},
                               {0, 0, 0, 1, 2, 0, 2, 3, 1, 3, 1, 2, 4, 0, 0});
    bspl_test::b_spline_ent rational(2, {0, 0, 0, 1, 1, 1}, {1, 0, 0, 1, 1, 0, 0, 2, 0}, {1, 1, 2});
    std::vector<std::pair<std::string, ent_ptr>> cases;
    cases.emplace_back("line", line(a, b));
    cases.emplace_back("arc", arc(1, 2, 3, 0.2, 4.0));
    cases.emplace_back("ellipse", conic(SEC_ENT_ELLIPSE, 0.1, 2.9, 3, 1.5));
    cases.emplace_back("full ellipse", conic(SEC_ENT_FULL_ELLIPSE, 0, 2 * kPi, 2, 1));
    cases.emplace_back("parabola", conic(SEC_ENT_PARABOLA, -1, 2, 0.7, 0));
    cases.emplace_back("hyperbola", conic(SEC_ENT_HYPERBOLA, -1.0, 1.1, 2, 1.5));
    cases.emplace_back("spline", cubic_spline(SEC_ENT_SPLINE));
    cases.emplace_back("cylindrical spline", cyl_spline());
    cases.emplace_back("cartesian equation", equation(CRV_EQN_CARTESIAN, u"x = t^3",
                                                      u"y = sin(90*t)", u"z = 2*t", -1, 2));
    for (auto& [name, e] : cases) {
        expect_consistent(e.get(), name, name != "spline" && name != "cylindrical spline");
        e->flip = -1;
        expect_consistent(e.get(), name + " flipped",
                          name != "spline" && name != "cylindrical spline");
    }
    expect_consistent(reinterpret_cast<sec_entity*>(bs.b), "b-spline", false);
    expect_consistent(reinterpret_cast<sec_entity*>(rational.b), "rational b-spline");
    // Components away from their breaks.
    std::vector<ent_ptr> parts;
    parts.push_back(arc(0, 0, 1, 0, 1));
    parts.push_back(conic(SEC_ENT_ELLIPSE, 0, 1, 2, 1));
    parts.push_back(line(a, b));
    ent_ptr comp = composite(std::move(parts), {1, -1, 1});
    expect_consistent(comp.get(), "composite");
}

// ---- Composite curves and breaks
// -----------------------------------------------------------------

TEST(EvalSectionEntity, CompositeMapsTheParameterOntoItsComponents) {
    const double o[3] = {0, 0, 0}, x[3] = {2, 0, 0}, xy[3] = {2, 4, 0};
    std::vector<ent_ptr> parts;
    parts.push_back(line(o, x));
    parts.push_back(line(x, xy));
    ent_ptr comp = composite(std::move(parts), {1, 1});
    // Each component covers half of the parameter: derivatives scale by 2.
    jet j = eval3(comp.get(), 0.25);
    const double p1[3] = {1, 0, 0}, d1[3] = {4, 0, 0};
    EXPECT_VEC3_NEAR(j.p, p1, 1e-15);
    EXPECT_VEC3_NEAR(j.d1, d1, 1e-15);
    double p[3], d[3];
    ASSERT_EQ(eval_section_entity_limit(comp.get(), 0.5, 1, p, d, nullptr), K_OK);
    const double up[3] = {0, 8, 0}, down[3] = {4, 0, 0};
    EXPECT_VEC3_NEAR(p, x, 1e-15);
    EXPECT_VEC3_NEAR(d, up, 1e-15); // the second component at 0
    ASSERT_EQ(eval_section_entity_limit(comp.get(), 0.5, -1, p, d, nullptr), K_OK);
    EXPECT_VEC3_NEAR(p, x, 1e-15);
    EXPECT_VEC3_NEAR(d, down, 1e-15); // the first at 1
    // The whole composite reversed: t = 0.25 is the unreversed 0.75, direction negated.
    comp->flip = -1;
    ASSERT_EQ(eval_section_entity_limit(comp.get(), 0.25, 0, p, d, nullptr), K_OK);
    const double q[3] = {2, 2, 0}, dq[3] = {0, -8, 0};
    EXPECT_VEC3_NEAR(p, q, 1e-15);
    EXPECT_VEC3_NEAR(d, dq, 1e-15);
    // From above at 0.5 on the reversed curve is the first component, reversed, at its end.
    ASSERT_EQ(eval_section_entity_limit(comp.get(), 0.5, 1, p, d, nullptr), K_OK);
    const double dr[3] = {-4, 0, 0};
    EXPECT_VEC3_NEAR(p, x, 1e-15);
    EXPECT_VEC3_NEAR(d, dr, 1e-15);
}

// Derivatives inside a composite's components are as right as at its ends, and the plain
// evaluator reports nothing for them. A line (0,0,0)-(2,0,0), then the quarter arc of radius 1
// about (2, 1) from -pi/2 to 0: at 0.25 the line halfway, at 0.75 the arc at th = -pi/4, with
// w = pi/2 and every derivative by the composite's parameter twice the component's per order.
TEST(EvalSectionEntity, CompositeDerivativesInsideComponentsAreNotReported) {
    const double o[3] = {0, 0, 0}, x2[3] = {2, 0, 0};
    std::vector<ent_ptr> parts;
    parts.push_back(line(o, x2));
    parts.push_back(arc(2, 1, 1, -kPi / 2, 0));
    ent_ptr comp = composite(std::move(parts), {1, 1});
    const double h = std::sqrt(0.5), w = kPi / 2;
    struct row {
        double t;
        double p[3], d1[3], d2[3], d3[3];
    };
    const row rows[] = {
        {0.25, {1, 0, 0}, {4, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {0.75,
         {2 + h, 1 - h, 0},
         {2 * w * h, 2 * w * h, 0},
         {-4 * w * w * h, 4 * w * w * h, 0},
         {-8 * w * w * w * h, -8 * w * w * w * h, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.t);
        double p[3], d1[3], d2[3];
        jet j;
        int plain = -1, low = -1;
        testing::internal::CaptureStderr();
        plain = eval_section_entity(comp.get(), r.t, p, d1, d2);
        j = eval3(comp.get(), r.t, &low);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(plain, K_OK);
        EXPECT_EQ(low, K_OK);
        EXPECT_VEC3_NEAR(p, r.p, 1e-15);
        EXPECT_VEC3_NEAR(d1, r.d1, 1e-14);
        EXPECT_VEC3_NEAR(d2, r.d2, 1e-13);
        EXPECT_VEC3_NEAR(j.d1, r.d1, 1e-14);
        EXPECT_VEC3_NEAR(j.d2, r.d2, 1e-13);
        EXPECT_VEC3_NEAR(j.d3, r.d3, 1e-12);
    }
}

TEST(EvalSectionEntity, ReversedComponentRunsBackwards) {
    const double o[3] = {0, 0, 0}, x[3] = {2, 0, 0}, xy[3] = {2, 4, 0};
    std::vector<ent_ptr> parts;
    parts.push_back(line(o, x));
    parts.push_back(line(xy, x)); // stored from its far end
    ent_ptr comp = composite(std::move(parts), {1, -1});
    jet j = eval3(comp.get(), 0.75);
    const double p[3] = {2, 2, 0}, d[3] = {0, 8, 0};
    EXPECT_VEC3_NEAR(j.p, p, 1e-15);
    EXPECT_VEC3_NEAR(j.d1, d, 1e-15);
    jet end = eval3(comp.get(), 1.0);
    EXPECT_VEC3_NEAR(end.p, xy, 1e-15);
}

TEST(EvalSectionEntity, ClosedCompositeWrapsAndHasNoThirdDerivativeAtBreaks) {
    std::vector<ent_ptr> parts;
    parts.push_back(arc(0, 0, 1, 0, kPi));
    parts.push_back(arc(0, 0, 1, kPi, 2 * kPi));
    ent_ptr comp = composite(std::move(parts), {1, 1}, 1);
    jet a = eval3(comp.get(), 0.25), b = eval3(comp.get(), 1.25), c = eval3(comp.get(), -0.75);
    const double top[3] = {0, 1, 0};
    EXPECT_VEC3_NEAR(a.p, top, 1e-15);
    EXPECT_VEC3_NEAR(b.p, top, 1e-15);
    EXPECT_VEC3_NEAR(c.p, top, 1e-15);
    // From below at 0 on a closed composite is the last component at its end.
    double d[3];
    ASSERT_EQ(eval_section_entity_limit(comp.get(), 0.0, -1, nullptr, d, nullptr), K_OK);
    const double dl[3] = {0, 2 * kPi, 0};
    EXPECT_VEC3_NEAR(d, dl, 1e-14);
    int status = 0;
    jet brk = eval3(comp.get(), 0.5, &status);
    EXPECT_EQ(status, K_THIRD_AT_BREAK);
    const double z[3] = {0, 0, 0};
    EXPECT_VEC3_NEAR(brk.d3, z, 0);
    ent_ptr empty = composite({}, {});
    EXPECT_EQ(eval3(empty.get(), 0.5, &status).p[0], 0.0);
    EXPECT_EQ(status, K_EMPTY_ENTITY);
}

TEST(EvalSectionEntity, BSplineIsOneSidedAtAKnot) {
    // Degree 1 through (0,0,0), (1,0,0), (1,1,0): a corner at the knot 0.5.
    bspl_test::b_spline_ent bs(1, {0, 0, 0.5, 1, 1}, {0, 0, 0, 1, 0, 0, 1, 1, 0});
    const sec_entity* e = reinterpret_cast<sec_entity*>(bs.b);
    double p[3], d[3];
    const double corner[3] = {1, 0, 0}, up[3] = {0, 2, 0}, down[3] = {2, 0, 0};
    ASSERT_EQ(eval_section_entity_limit(e, 0.5, 1, p, d, nullptr), K_OK);
    EXPECT_VEC3_NEAR(p, corner, 1e-15);
    EXPECT_VEC3_NEAR(d, up, 1e-14);
    ASSERT_EQ(eval_section_entity_limit(e, 0.5, -1, p, d, nullptr), K_OK);
    EXPECT_VEC3_NEAR(d, down, 1e-14);
    // Reversed, the side still names the side in the B-spline's own knots; the derivative turns.
    bs.b->flip = -1;
    ASSERT_EQ(eval_section_entity_limit(e, 0.5, 1, p, d, nullptr), K_OK);
    const double rev[3] = {0, -2, 0};
    EXPECT_VEC3_NEAR(d, rev, 1e-14);
}

// ---- Trains -------------------------------------------------------------------------------------

// A train record of the test's own (the type table has no row for trains): owns its components.
struct train {
    sec_train t{};
    train(std::vector<ent_ptr> parts, std::vector<double> starts, std::vector<int32_t> flips) {
        t.type = SEC_ENT_TRAIN;
        t.flip = 1;
        t.components = static_cast<sec_train_comp*>(xar_alloc(0, sizeof(sec_train_comp), 4));
        for (size_t i = 0; i < parts.size(); ++i) {
            sec_train_comp c{parts[i].release(), flips[i], starts[i]};
            xar_append(&t.components, 1, &c);
        }
    }
    ~train() {
        for (int32_t i = 0; i < xar_count(&t.components); ++i)
            release_sec_entity(t.components[i].component_ptr);
        xar_free(&t.components);
    }
    sec_entity* ent() { return reinterpret_cast<sec_entity*>(&t); }
};

TEST(EvalSectionEntity, TrainMapsTheParameterByStartParameters) {
    const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, xy[3] = {1, 3, 0};
    std::vector<ent_ptr> parts;
    parts.push_back(line(o, x));
    parts.push_back(line(xy, x));
    train tr(std::move(parts), {0.0, 0.25}, {1, -1});
    int32_t k;
    double local, share;
    ASSERT_EQ(comp_and_param_in_train(tr.ent(), 0.625, &k, &local, &share), K_OK);
    EXPECT_EQ(k, 1);
    EXPECT_DOUBLE_EQ(share, 0.75);
    EXPECT_DOUBLE_EQ(local, 0.5); // (0.625 - 0.25) / 0.75 = 0.5, reversed 0.5
    jet j = eval3(tr.ent(), 0.125);
    const double p[3] = {0.5, 0, 0}, d[3] = {4, 0, 0};
    EXPECT_VEC3_NEAR(j.p, p, 1e-15);
    EXPECT_VEC3_NEAR(j.d1, d, 1e-14); // (x - o) / 0.25
    j = eval3(tr.ent(), 0.625);
    const double q[3] = {1, 1.5, 0}, dq[3] = {0, 4, 0}; // 3 / 0.75, reversed component
    EXPECT_VEC3_NEAR(j.p, q, 1e-15);
    EXPECT_VEC3_NEAR(j.d1, dq, 1e-14);
    // Near the break the first derivative lies between the two sides.
    j = eval3(tr.ent(), 0.25 + 0.001);
    EXPECT_GT(j.d1[0], 0.0);
    EXPECT_LT(j.d1[0], 4.0);
    EXPECT_GT(j.d1[1], 0.0);
    EXPECT_LT(j.d1[1], 4.0);
    EXPECT_NEAR(j.p[1], 3 * 0.001 / 0.75, 1e-14); // the point is the component's own
    train empty({}, {}, {});
    int status;
    eval3(empty.ent(), 0.5, &status);
    EXPECT_EQ(status, K_EMPTY_ENTITY);
}

// ---- Equation curves ---------------------------------------------------------------------------

TEST(EvalSectionEntity, EquationCurveInEachCoordinateSystem) {
    // The same helix of radius 2 and rise 3 per turn in each system; the range [0, 0.5] runs
    // half a turn, so derivatives by t carry the factor 0.5.
    ent_ptr cart =
        equation(CRV_EQN_CARTESIAN, u"x = 2*cos(360*t)", u"y = 2*sin(360*t)", u"z = 3*t", 0, 0.5);
    ent_ptr cyl = equation(CRV_EQN_CYLINDRICAL, u"r = 2", u"theta = 360*t", u"z = 3*t", 0, 0.5);
    ent_ptr sph = equation(CRV_EQN_SPHERICAL, u"rho = 2", u"theta = 90", u"phi = 360*t", 0, 0.5);
    for (const ent_ptr* e : {&cart, &cyl, &sph}) {
        for (double t : {0.0, 0.3, 1.0}) {
            const double a = kPi * t, w = kPi; // angle and its rate by t
            jet j = eval3(e->get(), t);
            const bool flat = e == &sph;
            const double p[3] = {2 * std::cos(a), 2 * std::sin(a), flat ? 0 : 1.5 * t};
            const double d1[3] = {-2 * w * std::sin(a), 2 * w * std::cos(a), flat ? 0 : 1.5};
            const double d2[3] = {-2 * w * w * std::cos(a), -2 * w * w * std::sin(a), 0};
            EXPECT_VEC3_NEAR(j.p, p, 1e-12);
            EXPECT_VEC3_NEAR(j.d1, d1, 1e-11);
            EXPECT_VEC3_NEAR(j.d2, d2, 1e-10);
        }
    }
    // The local system places the curve: a shifted origin and swapped axes.
    sec_crv_fr_eqn* q = reinterpret_cast<sec_crv_fr_eqn*>(cart.get());
    // Axes in the columns: x axis (0, 1, 0), y axis (-1, 0, 0).
    set3(q->local_sys[0], 0, -1, 0);
    set3(q->local_sys[1], 1, 0, 0);
    set3(q->local_sys[3], 10, 0, 0);
    jet j = eval3(cart.get(), 0.0);
    const double p[3] = {10, 2, 0}, d1[3] = {-2 * kPi, 0, 1.5};
    EXPECT_VEC3_NEAR(j.p, p, 1e-12);
    EXPECT_VEC3_NEAR(j.d1, d1, 1e-11);
}

// ---- Bad input
// -----------------------------------------------------------------------------------

TEST(EvalSectionEntity, UnknownTypesAndNullAnswerStatusesWithZeros) {
    double p[3] = {7, 7, 7}, d1[3] = {7, 7, 7}, d2[3] = {7, 7, 7};
    const double z[3] = {0, 0, 0};
    testing::internal::CaptureStderr();
    EXPECT_EQ(eval_section_entity(nullptr, 0.5, p, d1, d2), K_INVALID_INPUT);
    EXPECT_VEC3_NEAR(p, z, 0);
    // A knot piece has no evaluator; an edge curve's comes with the geometry of edges.
    for (int32_t code : {SEC_ENT_KNOT_PIECE, SEC_ENT_EDGE_CURVE}) {
        ent_ptr o;
        make<sec_entity>(code, o);
        set3(p, 7, 7, 7), set3(d1, 7, 7, 7), set3(d2, 7, 7, 7);
        EXPECT_EQ(eval_section_entity(o.get(), 0.5, p, d1, d2), K_NOT_IMPLEMENTED) << code;
        EXPECT_VEC3_NEAR(p, z, 0);
        EXPECT_VEC3_NEAR(d1, z, 0);
        EXPECT_VEC3_NEAR(d2, z, 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("unknown entity type 53"), std::string::npos) << err;
    EXPECT_NE(err.find("unknown entity type 54"), std::string::npos) << err;
}

// ---- No allocation ----------------------------------------------------------------------------

TEST(EvalSectionEntity, EvaluationAllocatesNothing) {
    const double a[3] = {0, 0, 0}, b[3] = {1, 1, 1};
    ent_ptr l = line(a, b);
    ent_ptr c = arc(0, 0, 1, 0, 2);
    ent_ptr e = conic(SEC_ENT_ELLIPSE, 0, 2, 2, 1);
    std::vector<double> knots(16, 0.0), cp;
    knots.resize(32, 1.0);
    for (int i = 0; i < 16; ++i)
        cp.insert(cp.end(), {double(i), double(i * i % 7), 1.0});
    bspl_test::b_spline_ent deg15(15, knots, cp);
    std::vector<ent_ptr> parts;
    parts.push_back(line(a, b));
    parts.push_back(arc(0, 0, 1, 0, 2));
    ent_ptr comp = composite(std::move(parts), {1, -1});
    const sec_entity* ents[] = {l.get(), c.get(), e.get(), reinterpret_cast<sec_entity*>(deg15.b)};
    jet j;
    eval3(ents[3], 0.3); // any first-use set-up happens outside the window
    eval3(comp.get(), 0.3);
    {
        // A composite's points and derivatives, inside its components as well.
        qb_test::alloc_window w;
        for (double t : {0.0, 0.3, 0.5, 1.0})
            eval_section_entity(comp.get(), t, j.p, j.d1, j.d2);
        EXPECT_EQ(w.count(), 0);
    }
    qb_test::alloc_window w;
    for (const sec_entity* x : ents)
        for (double t : {0.0, 0.3, 0.5, 1.0})
            eval_section_entity_low(x, t, j.p, j.d1, j.d2, j.d3);
    EXPECT_EQ(w.count(), 0);
}

} // namespace
