// Trimming section entities: a trimmed entity runs through the points of the input between the
// two parameters (its own parameter mapped linearly onto them), in both directions of travel;
// the stored data of lines, circles and conics against hand values; breakpoints kept and dropped
// near new ends; composite curves by components; refusals.
#include "ent_xform_support.h"

#include <sectools/ent_eval.h>
#include <sectools/ent_trim.h>
#include <sectools/spline.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>
#include <math_expect.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace xform_test;

constexpr double kTol = 1e-12;

sec_entity* ent_of(void* r) {
    return static_cast<sec_entity*>(r);
}

// ---- Inputs of the property test ----------------------------------------------------------------

ent_ptr make_line() {
    ent_ptr o;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end1, 1, 2, 0);
    set3(l->end2, 5, -1, 0);
    return o;
}

ent_ptr make_arc() {
    ent_ptr o;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, o);
    set3(a->center, 1, 1, 0);
    a->radius = 2;
    a->t0 = 0.4;
    a->t1 = 2.9;
    set3(a->end1, 1 + 2 * std::cos(0.4), 1 + 2 * std::sin(0.4), 0);
    set3(a->end2, 1 + 2 * std::cos(2.9), 1 + 2 * std::sin(2.9), 0);
    return o;
}

ent_ptr make_circle() {
    ent_ptr o;
    sec_circle* c = make<sec_circle>(SEC_ENT_CIRCLE, o);
    set3(c->center, -1, 2, 0);
    c->radius = 1.5;
    return o;
}

ent_ptr make_arc_z() {
    ent_ptr o;
    sec_arc_z* a = make<sec_arc_z>(SEC_ENT_ARC_Z, o);
    set3(a->center, 0, 0, 1);
    a->radius = 1;
    set3(a->end1, 0, 1, 1); // start direction +y about the axis +x
    a->t0 = 0.5;
    a->t1 = 3.0;
    set3(a->z_vec, 1, 0, 0);
    return o;
}

ent_ptr make_trf_arc() {
    ent_ptr o;
    sec_trf_arc* a = make<sec_trf_arc>(SEC_ENT_TRF_ARC, o);
    a->radius = 3;
    set3(a->center, 1, 0, 0);
    a->t0 = -0.5;
    a->t1 = 2.0;
    set3(a->x_vec, 0, 0, 1);
    set3(a->y_vec, 1, 0, 0);
    set3(a->z_vec, 0, 1, 0);
    return o;
}

ent_ptr make_conic(int32_t code, double t0, double t1, double c1, double c2) {
    ent_ptr o;
    sec_conic* c = make<sec_conic>(code, o);
    c->t0 = t0, c->t1 = t1, c->c1 = c1, c->c2 = c2;
    const double x[3] = {0, 1, 0}, y[3] = {-1, 0, 0}, z[3] = {0, 0, 1}, org[3] = {2, 0, 1};
    put_vectors(c->local_sys, x, y, z, org);
    eval_section_entity(o.get(), 0.0, c->end1, nullptr, nullptr);
    eval_section_entity(o.get(), 1.0, c->end2, nullptr, nullptr);
    return o;
}

ent_ptr make_b_spline(bool rational) {
    ent_ptr o;
    sec_b_spline* b = make<sec_b_spline>(SEC_ENT_B_SPLINE, o);
    b->degree = 3;
    put_array(&b->params, {0.0, 0.0, 0.0, 0.0, 0.3, 0.7, 1.0, 1.0, 1.0, 1.0});
    const double w[6] = {1, 2, 0.5, 1, 3, 1};
    const double cp[6][3] = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 0, 0}, {4, 2, 2}, {5, 0, 0}};
    std::vector<p3> pts;
    for (int i = 0; i < 6; ++i) {
        const double k = rational ? w[i] : 1.0;
        pts.push_back({{k * cp[i][0], k * cp[i][1], k * cp[i][2]}});
    }
    put_points(&b->c_pnts, {pts[0], pts[1], pts[2], pts[3], pts[4], pts[5]});
    if (rational)
        put_array(&b->weights, {w[0], w[1], w[2], w[3], w[4], w[5]});
    return o;
}

ent_ptr make_spline2nd() {
    ent_ptr o;
    sec_spline2nd* s = make<sec_spline2nd>(SEC_ENT_SPLINE2ND, o);
    put_points(&s->i_pnts, {{{0, 0, 0}}, {{1, 1, 0}}, {{2, 0, 1}}, {{4, 1, 0}}});
    put_points(&s->tangts, {{{1, 1, 0}}, {{1, 0, 0}}, {{1, -1, 0.5}}, {{2, 1, 0}}});
    put_array(&s->params, {0.0, 1.0, 2.5, 4.0});
    const double d2s[3] = {0.5, -1, 0}, d2e[3] = {0, 1, -1};
    set_spline_2der(o.get(), d2s, 1);
    set_spline_2der(o.get(), d2e, 0);
    return o;
}

struct trim_kind {
    const char* name;
    std::function<ent_ptr()> make;
    int32_t out_code;
};

// The output at u runs through the input at a + u (b - a), for either flip.
TEST(EntTrim, TrimmedEntitiesKeepThePointsOfTheirInput) {
    const trim_kind kinds[] = {
        {"line", make_line, SEC_ENT_LINE},
        {"arc", make_arc, SEC_ENT_ARC},
        {"circle", make_circle, SEC_ENT_ARC},
        {"arc_z", make_arc_z, SEC_ENT_ARC_Z},
        {"trf_arc", make_trf_arc, SEC_ENT_TRF_ARC},
        {"ellipse", [] { return make_conic(SEC_ENT_ELLIPSE, 0.3, 2.5, 3, 1); }, SEC_ENT_ELLIPSE},
        {"full ellipse", [] { return make_conic(SEC_ENT_FULL_ELLIPSE, 0, 2 * kPi, 2, 1); },
         SEC_ENT_ELLIPSE},
        {"hyperbola", [] { return make_conic(SEC_ENT_HYPERBOLA, -1, 1.2, 2, 0.5); },
         SEC_ENT_HYPERBOLA},
        {"b_spline", [] { return make_b_spline(false); }, SEC_ENT_B_SPLINE},
        {"rational b_spline", [] { return make_b_spline(true); }, SEC_ENT_B_SPLINE},
        {"spline2ndDer", make_spline2nd, SEC_ENT_SPLINE2ND},
    };
    const double intervals[][2] = {{0.2, 0.7}, {0.0, 1.0}, {0.05, 0.35}, {0.6, 1.0}};
    for (const trim_kind& kind : kinds) {
        for (int32_t flip : {1, -1}) {
            for (const auto& iv : intervals) {
                ent_ptr in = kind.make();
                in->flip = flip;
                sec_entity* out = nullptr;
                ASSERT_EQ(trim_sec_entity(in.get(), iv[0], iv[1], &out), K_OK) << kind.name;
                ent_ptr owner(out);
                ASSERT_NE(out, nullptr);
                EXPECT_EQ(out->type & SEC_TYPE_CODE_MASK, kind.out_code) << kind.name;
                EXPECT_EQ(out->flip, flip) << kind.name;
                for (double u : {0.0, 0.25, 0.5, 0.8, 1.0}) {
                    double want[3], got[3];
                    eval_section_entity(in.get(), iv[0] + u * (iv[1] - iv[0]), want, nullptr,
                                        nullptr);
                    eval_section_entity(out, u, got, nullptr, nullptr);
                    EXPECT_TRUE(qbtest::vec_near(got, want, 3, 1e-9))
                        << kind.name << " flip " << flip << " [" << iv[0] << ", " << iv[1] << "] u "
                        << u;
                }
            }
        }
    }
}

TEST(EntTrim, TrimmingInPlaceKeepsThePointsToo) {
    for (auto make : {make_line, make_arc, make_arc_z, make_trf_arc}) {
        for (int32_t flip : {1, -1}) {
            ent_ptr ref = make(), in = make();
            ref->flip = in->flip = flip;
            sec_entity* cell = in.get();
            ASSERT_EQ(trim_sec_entity(in.get(), 0.3, 0.9, &cell), K_OK);
            ASSERT_EQ(cell, in.get());
            for (double u : {0.0, 0.5, 1.0}) {
                double want[3], got[3];
                eval_section_entity(ref.get(), 0.3 + 0.6 * u, want, nullptr, nullptr);
                eval_section_entity(in.get(), u, got, nullptr, nullptr);
                EXPECT_VEC3_NEAR(got, want, 1e-12);
            }
        }
    }
}

TEST(EntTrim, ReversedLineStoresItsEndsInStoredOrder) {
    ent_ptr o;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end1, 0, 0, 0);
    set3(l->end2, 4, 0, 0);
    l->flip = -1;
    sec_entity* out = nullptr;
    ASSERT_EQ(trim_sec_entity(o.get(), 0.25, 0.75, &out), K_OK);
    ent_ptr owner(out);
    // Travelled from (4, 0, 0): the point at 0.75 is (1, 0, 0), at 0.25 (3, 0, 0).
    const double e1[3] = {1, 0, 0}, e2[3] = {3, 0, 0};
    EXPECT_VEC3_NEAR(reinterpret_cast<sec_line*>(out)->end1, e1, kTol);
    EXPECT_VEC3_NEAR(reinterpret_cast<sec_line*>(out)->end2, e2, kTol);
}

TEST(EntTrim, CircleBecomesAnArcOfTheTrimmedAngles) {
    ent_ptr in = make_circle();
    sec_entity* out = nullptr;
    ASSERT_EQ(trim_sec_entity(in.get(), 0, 0.25, &out), K_OK);
    ent_ptr owner(out);
    ASSERT_EQ(out->type, SEC_ENT_ARC);
    EXPECT_NEAR(reinterpret_cast<sec_arc*>(out)->t0, 0, kTol);
    EXPECT_NEAR(reinterpret_cast<sec_arc*>(out)->t1, kPi / 2, kTol);

    in->flip = -1;
    sec_entity* rout = nullptr;
    ASSERT_EQ(trim_sec_entity(in.get(), 0, 0.25, &rout), K_OK);
    ent_ptr rowner(rout);
    EXPECT_NEAR(reinterpret_cast<sec_arc*>(rout)->t0, 3 * kPi / 2, kTol);
    EXPECT_NEAR(reinterpret_cast<sec_arc*>(rout)->t1, 2 * kPi, kTol);
    EXPECT_EQ(rout->flip, -1);
}

TEST(EntTrim, FullEllipseBecomesAnEllipseOverTheSecondHalf) {
    ent_ptr in = make_conic(SEC_ENT_FULL_ELLIPSE, 0, 2 * kPi, 2, 1);
    in->type |= SEC_FLAG_CONSTRUCTION | SEC_FLAG_READ_ONLY;
    sec_entity* out = nullptr;
    ASSERT_EQ(trim_sec_entity(in.get(), 0.5, 1, &out), K_OK);
    ent_ptr owner(out);
    // The code changes, the flags stay except the construction flag.
    EXPECT_EQ(out->type, SEC_FLAG_READ_ONLY | SEC_ENT_ELLIPSE);
    const sec_conic* c = reinterpret_cast<sec_conic*>(out);
    EXPECT_NEAR(c->t0, kPi, kTol);
    EXPECT_NEAR(c->t1, 2 * kPi, kTol);
    EXPECT_EQ(c->c1, 2.0);
    EXPECT_EQ(c->c2, 1.0);
}

TEST(EntTrim, KindsWithoutARuleAnswerFailureAndKeepNoOutput) {
    ent_ptr par = make_conic(SEC_ENT_PARABOLA, -1, 1, 0.5, 0);
    sec_entity* out = nullptr;
    EXPECT_EQ(trim_sec_entity(par.get(), 0.2, 0.4, &out), K_FAILED);
    EXPECT_EQ(out, nullptr);
    ent_ptr po;
    make<sec_point>(SEC_ENT_POINT, po);
    EXPECT_EQ(trim_sec_entity(po.get(), 0.2, 0.4, &out), K_FAILED);
    EXPECT_EQ(out, nullptr);

    // An output of another kind is refused and left alone.
    ent_ptr line = make_line(), arc = make_arc();
    const sec_arc before = *reinterpret_cast<sec_arc*>(arc.get());
    sec_entity* cell = arc.get();
    EXPECT_EQ(trim_sec_entity(line.get(), 0.2, 0.4, &cell), K_FAILED);
    EXPECT_EQ(std::memcmp(&before, arc.get(), sizeof before), 0);
    // A circle trimmed into a circle: the output must be an arc.
    ent_ptr circle = make_circle(), other = make_circle();
    cell = other.get();
    EXPECT_EQ(trim_sec_entity(circle.get(), 0.2, 0.4, &cell), K_FAILED);
}

// ---- Equation curves --------------------------------------------------------------------------

struct eqn_case {
    double a, b;
    std::vector<double> breaks;
};

TEST(EntTrim, EquationCurveKeepsBreakpointsAwayFromTheNewEnds) {
    const eqn_case cases[] = {
        {0, 0.504, {0, 1}},          // 0.5 lies within a hundredth of 0.5..1 of the end
        {0, 0.6, {0, 0.5 / 0.6, 1}}, // kept, re-based
        {0.5, 0.5, {0, 1}},          // an empty interval
        {0.004, 1, {0, (0.5 - 0.004) / 0.996, 1}},
        {0.2, 0.9, {0, 0.3 / 0.7, 1}},
    };
    for (const eqn_case& c : cases) {
        ent_ptr o;
        sec_crv_fr_eqn* e = make<sec_crv_fr_eqn>(SEC_ENT_CRV_FR_EQN, o);
        e->t0 = 2, e->t1 = 6;
        put_array(&e->params, {0.0, 0.5, 1.0});
        EXPECT_EQ(trim_crv_fr_eqn(o.get(), c.a, c.b, o.get()), 1);
        EXPECT_NEAR(e->t0, 2 + 4 * c.a, kTol);
        EXPECT_NEAR(e->t1, 2 + 4 * c.b, kTol);
        ASSERT_EQ(xar_count(&e->params), static_cast<int32_t>(c.breaks.size())) << c.b;
        for (size_t i = 0; i < c.breaks.size(); ++i)
            EXPECT_NEAR(e->params[i], c.breaks[i], 1e-12) << c.a << " " << c.b << " " << i;
    }
}

TEST(EntTrim, PeriodicEquationCurveRepeatsItsBreakpoints) {
    ent_ptr o;
    sec_crv_fr_eqn* e = make<sec_crv_fr_eqn>(SEC_ENT_CRV_FR_EQN, o);
    e->periodic = 1;
    put_array(&e->params, {0.0, 0.5, 1.0});
    // From 0.25 to 1.75: the breakpoints 0.5, 1 and 1.5 of the repeated array lie inside.
    EXPECT_EQ(trim_crv_fr_eqn(o.get(), 0.25, 1.75, o.get()), 1);
    const double want[] = {0, 0.25 / 1.5, 0.75 / 1.5, 1.25 / 1.5, 1};
    ASSERT_EQ(xar_count(&e->params), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(e->params[i], want[i], 1e-12);
}

// ---- Composite curves --------------------------------------------------------------------------

// A composite of n unit lines along x, from (0, 0, 0) to (n, 0, 0), owning them.
ent_ptr make_composite(int n, bool closed = false) {
    ent_ptr o;
    sec_compcrv* c = make<sec_compcrv>(SEC_ENT_COMPCRV, o);
    std::vector<sec_compref> refs;
    for (int i = 0; i < n; ++i) {
        sec_entity* l = nullptr;
        alloc_entity(SEC_ENT_LINE, &l);
        set3(reinterpret_cast<sec_line*>(l)->end1, i, 0, 0);
        set3(reinterpret_cast<sec_line*>(l)->end2, i + 1, 0, 0);
        refs.push_back({l, 1, 1});
    }
    if (!c->comprefs)
        c->comprefs = static_cast<sec_compref*>(xar_alloc(0, sizeof(sec_compref), 4));
    xar_append(&c->comprefs, n, refs.data());
    c->closed = closed ? 1 : 0;
    return o;
}

void expect_component(const sec_entity* comp, double x0, double x1) {
    const sec_line* l = reinterpret_cast<const sec_line*>(comp);
    const double e1[3] = {x0, 0, 0}, e2[3] = {x1, 0, 0};
    EXPECT_VEC3_NEAR(l->end1, e1, kTol);
    EXPECT_VEC3_NEAR(l->end2, e2, kTol);
}

TEST(EntTrim, CompositeRangeOfComponents) {
    ent_ptr c = make_composite(4);
    int32_t first, last, count;
    double start, end;
    comp_crv_trim_range(c.get(), 0.25, 0.5, &first, &last, &start, &end, &count);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(count, 1);
    EXPECT_NEAR(start, 0, kTol);
    EXPECT_NEAR(end, 1, kTol);
    comp_crv_trim_range(c.get(), 0.9, 0.3, &first, &last, &start, &end, &count);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(count, 3);
    EXPECT_NEAR(start, 0.2, 1e-12);
    EXPECT_NEAR(end, 0.6, 1e-12);
}

TEST(EntTrim, CompositeTrimmedByComponents) {
    ent_ptr c = make_composite(4);
    sec_entity* out = nullptr;
    ASSERT_EQ(trim_sec_entity(c.get(), 0.25, 0.5, &out), K_OK);
    ent_ptr owner(out);
    const sec_compcrv* o = reinterpret_cast<sec_compcrv*>(out);
    ASSERT_EQ(xar_count(&o->comprefs), 1);
    expect_component(o->comprefs[0].component_ptr, 1, 2);
    EXPECT_EQ(o->comprefs[0].copied, 1);

    sec_entity* out2 = nullptr;
    ASSERT_EQ(trim_sec_entity(c.get(), 0.3, 0.9, &out2), K_OK);
    ent_ptr owner2(out2);
    const sec_compcrv* o2 = reinterpret_cast<sec_compcrv*>(out2);
    ASSERT_EQ(xar_count(&o2->comprefs), 3);
    expect_component(o2->comprefs[0].component_ptr, 1.2, 2);
    expect_component(o2->comprefs[1].component_ptr, 2, 3);
    expect_component(o2->comprefs[2].component_ptr, 3, 3.6);
    EXPECT_NE(o2->comprefs[1].component_ptr,
              reinterpret_cast<sec_compcrv*>(c.get())->comprefs[2].component_ptr);
    EXPECT_EQ(o2->closed, 0);
    EXPECT_EQ(o2->always_1, 1);
}

TEST(EntTrim, ReversedComponentIsTrimmedInItsOwnDirection) {
    ent_ptr c = make_composite(2);
    sec_compcrv* cc = reinterpret_cast<sec_compcrv*>(c.get());
    // The first component runs from (1, 0, 0) back to (0, 0, 0) within the composite.
    sec_line* l0 = reinterpret_cast<sec_line*>(cc->comprefs[0].component_ptr);
    set3(l0->end1, 0, 0, 0);
    set3(l0->end2, 1, 0, 0);
    cc->comprefs[0].component_flip = -1;
    sec_entity* out = nullptr;
    ASSERT_EQ(trim_sec_entity(c.get(), 0.25, 0.75, &out), K_OK);
    ent_ptr owner(out);
    const sec_compcrv* o = reinterpret_cast<sec_compcrv*>(out);
    ASSERT_EQ(xar_count(&o->comprefs), 2);
    // The composite's first half of component 0 is the line's part from 0 to 0.5.
    expect_component(o->comprefs[0].component_ptr, 0, 0.5);
    EXPECT_EQ(o->comprefs[0].component_flip, -1);
    expect_component(o->comprefs[1].component_ptr, 1, 1.5);
}

TEST(EntTrim, CompositeTrimmedInPlace) {
    ent_ptr c = make_composite(4);
    sec_entity* cell = c.get();
    ASSERT_EQ(trim_sec_entity(c.get(), 0.3, 0.9, &cell), K_OK);
    const sec_compcrv* o = reinterpret_cast<sec_compcrv*>(c.get());
    ASSERT_EQ(xar_count(&o->comprefs), 3);
    expect_component(o->comprefs[0].component_ptr, 1.2, 2);
    expect_component(o->comprefs[1].component_ptr, 2, 3);
    expect_component(o->comprefs[2].component_ptr, 3, 3.6);
}

TEST(EntTrim, ClosedCompositeIsRefused) {
    ent_ptr c = make_composite(3, true), target;
    make<sec_compcrv>(SEC_ENT_COMPCRV, target);
    EXPECT_EQ(trim_compcrv(c.get(), 0.2, 0.5, target.get()), K_NOT_IMPLEMENTED);
    sec_entity* out = nullptr;
    EXPECT_EQ(trim_sec_entity(c.get(), 0.2, 0.5, &out), K_FAILED);
    ent_ptr owner(out);
}

// ---- Companions -------------------------------------------------------------------------------

TEST(EntTrim, AnyOrderSwapsAndReverses) {
    ent_ptr line = make_line();
    sec_entity* out = nullptr;
    ASSERT_EQ(trim_sec_entity_any_order(line.get(), 0.8, 0.2, 1, &out), K_OK);
    ent_ptr owner(out);
    // Reversed: it runs from the point at 0.8 to the point at 0.2.
    double p0[3], p1[3], w0[3], w1[3];
    eval_section_entity(out, 0, p0, nullptr, nullptr);
    eval_section_entity(out, 1, p1, nullptr, nullptr);
    eval_section_entity(line.get(), 0.8, w0, nullptr, nullptr);
    eval_section_entity(line.get(), 0.2, w1, nullptr, nullptr);
    EXPECT_VEC3_NEAR(p0, w0, kTol);
    EXPECT_VEC3_NEAR(p1, w1, kTol);
}

TEST(EntTrim, MinimumLengthRefusesShortIntervals) {
    ent_ptr line = make_line(); // 5 long
    sec_entity* out = nullptr;
    EXPECT_EQ(trim_sec_entity_min_len(line.get(), 0.5, 0.4, &out, 0.1), K_FAILED);
    EXPECT_EQ(trim_sec_entity_min_len(line.get(), 0.5, 0.5, &out, 0.1), ENT_TRIM_TOO_SHORT);
    EXPECT_EQ(trim_sec_entity_min_len(line.get(), 0.5, 0.51, &out, 0.1), ENT_TRIM_TOO_SHORT);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(trim_sec_entity_min_len(line.get(), 0.5, 0.53, &out, 0.1), K_OK);
    ent_ptr owner(out);
    EXPECT_NE(out, nullptr);
}

TEST(EntTrim, ParametersSnapToNearEnds) {
    ent_ptr line = make_line(); // from (1, 2, 0) to (5, -1, 0), 5 long
    double t;
    EXPECT_EQ(snap_par_to_ent_end(line.get(), 0.001, 0.01, &t), K_OK);
    EXPECT_EQ(t, 0.0);
    snap_par_to_ent_end(line.get(), 0.999, 0.01, &t);
    EXPECT_EQ(t, 1.0);
    snap_par_to_ent_end(line.get(), 0.5, 0.01, &t);
    EXPECT_EQ(t, 0.5);
    ent_ptr c = make_composite(4);
    snap_par_to_ent_end(c.get(), 0.499, 0.01, &t);
    EXPECT_EQ(t, 0.5);
    snap_par_to_ent_end(c.get(), 0.4, 0.01, &t);
    EXPECT_EQ(t, 0.4);
}

} // namespace
