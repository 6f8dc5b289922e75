// Conics in closed form, unit tangents (zero-radius arcs included), the linear extension beyond
// a curve's ends with its nearest-point search, base type codes, and the parameter-first
// evaluator.
#include <kernel/status.h>
#include <sectools/conic_eval.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_type.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>
#include <math_expect.h>

#include <cmath>
#include <memory>

namespace {

using namespace ent_test;

sec_conic* conic(int32_t code, ent_ptr& o, double t0, double t1, double c1, double c2) {
    sec_conic* c = make<sec_conic>(code, o);
    c->t0 = t0, c->t1 = t1, c->c1 = c1, c->c2 = c2;
    return c;
}

// Local closed forms at the local parameter th, derivatives by t for dth/dt = w.
struct conic_case {
    const char* name;
    int32_t code;
    double t0, t1, c1, c2, t;
    double p[2], d1[2], d2[2];
};

TEST(ConicEval, LocalClosedForms) {
    const double a = 3, b = 2, w = kPi;
    const double th = kPi / 3, s = 1 / std::cos(th), u = std::tan(th); // hyperbola at pi/3
    const conic_case cases[] = {
        {"half ellipse at its top",
         SEC_ENT_ELLIPSE,
         0,
         kPi,
         a,
         b,
         0.5,
         {0, b},
         {-a * w, 0},
         {0, -b * w * w}},
        {"full ellipse at a quarter",
         SEC_ENT_FULL_ELLIPSE,
         0,
         2 * kPi,
         a,
         b,
         0.25,
         {0, b},
         {-2 * a * w, 0},
         {0, -4 * b * w * w}},
        // y = 0.5 x^2 for x from -1 to 3: at t = 0.5, x = 1.
        {"parabola", SEC_ENT_PARABOLA, -1, 3, 0.5, 0, 0.5, {1, 0.5}, {4, 4}, {0, 16}},
        {"hyperbola",
         SEC_ENT_HYPERBOLA,
         0,
         2 * th,
         a,
         b,
         0.5,
         {a * s, b * u},
         {a * s * u * 2 * th, b * s * s * 2 * th},
         {a * (s * s * s + s * u * u) * 4 * th * th, 2 * b * s * s * u * 4 * th * th}},
    };
    for (const conic_case& c : cases) {
        ent_ptr o;
        conic(c.code, o, c.t0, c.t1, c.c1, c.c2);
        double p[3], d1[3], d2[3];
        ASSERT_EQ(eval_section_entity(o.get(), c.t, p, d1, d2), K_OK);
        const double ep[3] = {c.p[0], c.p[1], 0}, ed1[3] = {c.d1[0], c.d1[1], 0},
                     ed2[3] = {c.d2[0], c.d2[1], 0};
        EXPECT_VEC3_NEAR(p, ep, 1e-13) << c.name;
        EXPECT_VEC3_NEAR(d1, ed1, 1e-12) << c.name;
        EXPECT_VEC3_NEAR(d2, ed2, 1e-11) << c.name;
    }
    // The hyperbola satisfies x^2 / a^2 - y^2 / b^2 = 1 everywhere.
    ent_ptr o;
    conic(SEC_ENT_HYPERBOLA, o, -1.2, 1.2, a, b);
    for (double t : {0.0, 0.3, 0.9}) {
        double p[3];
        eval_section_entity(o.get(), t, p, nullptr, nullptr);
        EXPECT_NEAR(p[0] * p[0] / (a * a) - p[1] * p[1] / (b * b), 1.0, 1e-12);
    }
}

TEST(ConicEval, FrameMapsPointAndDerivatives) {
    ent_ptr o;
    sec_conic* c = conic(SEC_ENT_ELLIPSE, o, 0, kPi, 3, 2);
    // Axes in the columns: x axis (0, 0, 1), y axis (1, 0, 0), z axis (0, 1, 0); origin (5, 0, 0).
    set3(c->local_sys[0], 0, 1, 0);
    set3(c->local_sys[1], 0, 0, 1);
    set3(c->local_sys[2], 1, 0, 0);
    set3(c->local_sys[3], 5, 0, 0);
    double p[3], d1[3];
    eval_conic_entity(o.get(), 0.5, p, d1, nullptr, nullptr);
    const double ep[3] = {7, 0, 0}, ed1[3] = {0, 0, -3 * kPi};
    EXPECT_VEC3_NEAR(p, ep, 1e-14);
    EXPECT_VEC3_NEAR(d1, ed1, 1e-14);
}

TEST(ConicEval, AnotherTypeIsReportedAndLeavesTheOutputs) {
    ent_ptr o;
    make<sec_line>(SEC_ENT_LINE, o);
    double p[3] = {7, 7, 7};
    testing::internal::CaptureStderr();
    eval_conic_entity(o.get(), 0.5, p, nullptr, nullptr, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("invalid entity"), std::string::npos);
    EXPECT_EQ(p[0], 7.0);
}

TEST(ConicEval, UnitTangentAndItsDerivative) {
    // A circle of radius 2 over [0, pi]: unit tangent (-sin, cos), its derivative -pi (cos, sin).
    ent_ptr o;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, o);
    a->radius = 2, a->t0 = 0, a->t1 = kPi;
    double p[3], tn[3], td[3];
    eval_unit_tangent_curv(o.get(), 0.25, p, tn, td);
    const double c = std::cos(kPi / 4), s = std::sin(kPi / 4);
    const double etn[3] = {-s, c, 0}, etd[3] = {-kPi * c, -kPi * s, 0}, ep[3] = {2 * c, 2 * s, 0};
    EXPECT_VEC3_NEAR(p, ep, 1e-14);
    EXPECT_VEC3_NEAR(tn, etn, 1e-14);
    EXPECT_VEC3_NEAR(td, etd, 1e-13);
    // Radius 0: the point is the centre, the tangent still follows the angle, reversed by flip.
    a->radius = 0;
    set3(a->center, 1, 1, 9);
    a->flip = -1;
    eval_unit_tangent_curv(o.get(), 0.75, p, tn, td);
    const double cp[3] = {1, 1, 0}, rtn[3] = {s, -c, 0};
    EXPECT_VEC3_NEAR(p, cp, 0);
    EXPECT_VEC3_NEAR(tn, rtn, 1e-15);
    EXPECT_VEC3_NEAR(td, etd, 1e-13);
    // Side vector: tangent x up.
    a->radius = 2, a->flip = 1;
    double side[3];
    ent_unit_tangent_frame(o.get(), 0.0, tn, side, nullptr);
    const double t0[3] = {0, 1, 0}, s0[3] = {1, 0, 0};
    EXPECT_VEC3_NEAR(tn, t0, 1e-15);
    EXPECT_VEC3_NEAR(side, s0, 1e-15);
}

TEST(ConicEval, ExtensionBeyondTheEndsAndNearestParameter) {
    ent_ptr o;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end1, 0, 0, 0);
    set3(l->end2, 4, 0, 0);
    double p[3], d1[3], d2[3] = {9, 9, 9}, n[3];
    eval_entity_extrapolated(o.get(), -0.5, p, d1, d2, n);
    const double ep[3] = {-2, 0, 0}, z[3] = {0, 0, 0}, en[3] = {0, -1, 0};
    EXPECT_VEC3_NEAR(p, ep, 1e-15);
    EXPECT_VEC3_NEAR(d2, z, 0);
    EXPECT_VEC3_NEAR(n, en, 1e-15);
    // An arc extends along its end tangent; the nearest point to (1, 3) lies on that line.
    ent_ptr ao;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, ao);
    a->radius = 1, a->t0 = 0, a->t1 = kPi / 2; // ends at (0, 1) heading -x at rate pi/2
    eval_entity_extrapolated(ao.get(), 1.5, p, nullptr, d2, nullptr);
    const double ep2[3] = {-kPi / 4, 1, 0};
    EXPECT_VEC3_NEAR(p, ep2, 1e-15);
    EXPECT_VEC3_NEAR(d2, z, 0);
    const double q[3] = {-2, 3, 0};
    double t, dist;
    const double start = 0.9;
    ASSERT_EQ(nearest_par_extrapolated(ao.get(), q, &start, &t, &dist), 0);
    EXPECT_NEAR(t, 1 + 2 / (kPi / 2), 1e-9);
    EXPECT_NEAR(dist, 2.0, 1e-9);
    // From the samples, a point beside the line's middle.
    const double q2[3] = {3, 5, 0};
    ASSERT_EQ(nearest_par_extrapolated(o.get(), q2, nullptr, &t, &dist), 0);
    EXPECT_NEAR(t, 0.75, 1e-12);
    EXPECT_NEAR(dist, 5.0, 1e-12);
}

TEST(ConicEval, BaseTypes) {
    const struct {
        int32_t word, base;
    } cases[] = {{1, 1},
                 {42, 1},
                 {0x8001, 1},
                 {0x18001, 1},
                 {5, 2},
                 {0xA005, 2},
                 {0x400B, 11},
                 {0x2012, 18},
                 {0x801E, 30},
                 {0x803B, 59},
                 {0x140000 | 22, 22},
                 {62, 62},
                 {6, -1},
                 {0x8016, -1},
                 {53, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(get_ent_base_type(c.word), c.base) << std::hex << c.word;
    EXPECT_EQ(get_entity_base_type(nullptr), -1);
}

TEST(ConicEval, ParameterFirstEvaluator) {
    ent_ptr o;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end2, 2, 0, 0);
    double p[3], d1[3];
    EXPECT_EQ(eval_ent_cb(0.25, o.get(), p, d1, nullptr), 0);
    const double ep[3] = {0.5, 0, 0};
    EXPECT_VEC3_NEAR(p, ep, 1e-15);
}

} // namespace
