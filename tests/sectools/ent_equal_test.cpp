// Equality of section entities: a curve against a copy moved by a known placement is the same
// under that placement, different when the copy is moved past the tolerance, and reversed when
// the copy runs the other way; ellipse parameter maps are checked by evaluating both curves.
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/text.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_equal.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_xform.h>
#include <sectools/spline.h>

#include <sectools_test/bspline_entities.h>
#include <sectools_test/ent_registry_env.h>

#include "ent_equal_cases.h"
#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ent_test;
using namespace ent_equal_cases;

// X = (2, 2, 1) / 3, Y = (-2, 1, 2) / 3, Z = (1, -2, 2) / 3 as columns, origin (1, -2, 3).
const double kTilt[4][3] = {{2.0 / 3, -2.0 / 3, 1.0 / 3},
                            {2.0 / 3, 1.0 / 3, -2.0 / 3},
                            {1.0 / 3, 2.0 / 3, 2.0 / 3},
                            {1.0, -2.0, 3.0}};

sec_entity* line(double x0, double y0, double z0, double x1, double y1, double z1) {
    sec_entity* e = nullptr;
    alloc_entity(SEC_ENT_LINE, &e);
    auto* l = reinterpret_cast<sec_line*>(e);
    set3(l->end1, x0, y0, z0);
    set3(l->end2, x1, y1, z1);
    return e;
}

sec_entity* trf_arc(double r, double t0, double t1) {
    sec_entity* e = nullptr;
    alloc_entity(SEC_ENT_TRF_ARC, &e);
    auto* a = reinterpret_cast<sec_trf_arc*>(e);
    a->radius = r;
    set3(a->center, 0.5, 0.25, -1);
    set3(a->x_vec, 1, 0, 0);
    set3(a->y_vec, 0, 0.6, 0.8);
    set3(a->z_vec, 0, -0.8, 0.6);
    a->t0 = t0;
    a->t1 = t1;
    return e;
}

sec_entity* arc_z() {
    sec_entity* e = nullptr;
    alloc_entity(SEC_ENT_ARC_Z, &e);
    auto* a = reinterpret_cast<sec_arc_z*>(e);
    a->radius = 2;
    set3(a->center, 1, 1, 0);
    set3(a->z_vec, 0, 0, 1);
    a->t0 = 0;
    a->t1 = 1.5;
    set3(a->end1, 3, 1, 0);
    set3(a->end2, 1 + 2 * std::cos(1.5), 1 + 2 * std::sin(1.5), 0);
    return e;
}

sec_entity* b_spline(bool rational) {
    sec_entity* e = nullptr;
    alloc_entity(SEC_ENT_B_SPLINE, &e);
    auto* b = reinterpret_cast<sec_b_spline*>(e);
    b->degree = 2;
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    xar_append(&b->params, 6, knots);
    const double w[3] = {1, 0.5, 1};
    const double cp[3][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = (rational ? w[i] : 1.0) * cp[i][k];
        xar_append(&b->c_pnts, 1, p);
    }
    if (rational) {
        if (!b->weights)
            b->weights = static_cast<double*>(xar_alloc(0, sizeof(double), 3));
        xar_append(&b->weights, 3, w);
        EXPECT_EQ(xar_count(&b->weights), 3);
    }
    return e;
}

sec_entity* composite() {
    sec_entity* e = nullptr;
    alloc_entity(SEC_ENT_COMPCRV, &e);
    auto* c = reinterpret_cast<sec_compcrv*>(e);
    const sec_compref a{line(0, 0, 0, 1, 0, 0), 1, 1};
    const sec_compref b{line(1, 0, 0, 1, 2, 0), 1, 1};
    xar_append(&c->comprefs, 1, &a);
    xar_append(&c->comprefs, 1, &b);
    return e;
}

struct kind_case {
    std::string name;
    std::function<sec_entity*()> make;
    bool reversible; // a copy with flip -1 runs the other way
};

std::vector<kind_case> kinds() {
    return {
        {"line", [] { return line(0, 0, 0, 1, 2, 3); }, true},
        {"trf_arc", [] { return trf_arc(1.5, 0.3, 2.0); }, true},
        {"arc_z", [] { return arc_z(); }, true},
        {"spline", [] { return spline(); }, true},
        {"b_spline", [] { return b_spline(false); }, true},
        {"rational b_spline", [] { return b_spline(true); }, true},
        {"partial ellipse", [] { return ellipse(SEC_ENT_ELLIPSE, 0.2, 2.0, 3, 2); }, true},
        {"full ellipse", [] { return ellipse(SEC_ENT_FULL_ELLIPSE, 0, 2 * kPi, 3, 2); }, true},
        {"composite", [] { return composite(); }, false},
    };
}

// A copy of `e` moved by `m`; null when the copy or the move fails.
ent_ptr moved_copy(const sec_entity* e, const double m[4][3]) {
    ent_ptr c(curve_copy(e));
    if (!c || transform_3d_entity(m, c.get()) != K_OK)
        return nullptr;
    return c;
}

TEST(EqualEntTrf, MovedCopyIsTheSameUnderThePlacementAndOnlyThere) {
    double shifted[4][3];
    std::memcpy(shifted, kTilt, sizeof shifted);
    shifted[3][1] += 1e-5; // past the tolerance 1e-7
    for (const kind_case& k : kinds()) {
        SCOPED_TRACE(k.name);
        ent_ptr a(k.make());
        ent_ptr b = moved_copy(a.get(), kTilt);
        ASSERT_TRUE(b);
        EXPECT_EQ(equal_ent_trf(a.get(), b.get(), kTilt, 0, 1e-7), 1);
        EXPECT_EQ(equal_ent(a.get(), b.get(), 1e-7), 0);
        EXPECT_EQ(equal_ent_trf(a.get(), b.get(), shifted, 0, 1e-7), 0);
        ent_ptr c(curve_copy(a.get()));
        EXPECT_EQ(equal_ent(a.get(), c.get(), 1e-12), 1);
        if (k.reversible) {
            b->flip = -1;
            EXPECT_EQ(equal_ent_trf(a.get(), b.get(), kTilt, 0, 1e-7), -1);
        }
    }
}

TEST(EqualEntTrf, LinesCrossedAndMismatchedKinds) {
    ent_ptr a(line(0, 0, 0, 1, 0, 0));
    ent_ptr b(line(1, 0, 0, 0, 0, 0));
    EXPECT_EQ(equal_ent(a.get(), b.get(), 1e-9), -1);
    b->flip = -1; // crossed ends and a flip: the same run
    EXPECT_EQ(equal_ent(a.get(), b.get(), 1e-9), 1);
    ent_ptr s(spline());
    EXPECT_EQ(equal_ent(a.get(), s.get(), 1e-9), 0);
    EXPECT_EQ(equal_ent(nullptr, a.get(), 1e-9), 0);
    EXPECT_EQ(equal_ent(a.get(), nullptr, 1e-9), 0);
    EXPECT_EQ(equal_ent(nullptr, nullptr, 1e-9), 1);
}

TEST(EqualEntTrf, ArcModeComparesCircleNotRange) {
    ent_ptr a(arc_z());
    ent_ptr b(curve_copy(a.get()));
    auto* z = reinterpret_cast<sec_arc_z*>(b.get());
    z->t1 = 3.0; // another range of the same circle
    set3(z->end2, 1 + 2 * std::cos(3.0), 1 + 2 * std::sin(3.0), 0);
    EXPECT_EQ(equal_ent_trf(a.get(), b.get(), nullptr, 0, 1e-9), 0);
    EXPECT_EQ(equal_ent_trf(a.get(), b.get(), nullptr, 1, 1e-9), 1);
    z->radius = 2.1;
    EXPECT_EQ(equal_ent_trf(a.get(), b.get(), nullptr, 1, 1e-9), 0);
}

TEST(EqualEntTrf, CompositeReversedComponentsInReverseOrder) {
    ent_ptr a(composite());
    sec_entity* e = nullptr;
    alloc_entity(SEC_ENT_COMPCRV, &e);
    ent_ptr b(e);
    auto* c = reinterpret_cast<sec_compcrv*>(e);
    const sec_compref r0{line(1, 2, 0, 1, 0, 0), 1, 1};
    const sec_compref r1{line(1, 0, 0, 0, 0, 0), 1, 1};
    xar_append(&c->comprefs, 1, &r0);
    xar_append(&c->comprefs, 1, &r1);
    EXPECT_EQ(equal_ent(a.get(), b.get(), 1e-9), -1);
}

TEST(EqualEntTrf, HugeKindsAreRefused) {
    ent_ptr a(line(0, 0, 0, 1, 0, 0));
    // The records are made by hand: only their type words are read.
    sec_huge_b_spline hb{};
    hb.type = SEC_ENT_HUGE_B_SPLINE;
    sec_huge_spline hs{};
    hs.type = SEC_ENT_HUGE_SPLINE;
    EXPECT_EQ(equal_ent(reinterpret_cast<sec_entity*>(&hb), a.get(), 1e-9), K_NOT_IMPLEMENTED);
    EXPECT_EQ(equal_ent(reinterpret_cast<sec_entity*>(&hs), a.get(), 1e-9), K_NOT_IMPLEMENTED);
}

TEST(EqualSplineEnt, UnboundTangentComparisonCountsTangentsEqual) {
    // Nothing bound under "float_equal_eps_zero_eps_g" in this process: tangents count as equal.
    // (The comparison a host binds is asked in ent_equal_host_test.)
    if (tal_is_bound("float_equal_eps_zero_eps_g"))
        GTEST_SKIP() << "a comparison is bound in this process";
    ent_ptr a(spline());
    ent_ptr b(curve_copy(a.get()));
    reinterpret_cast<sec_spline*>(b.get())->tangts[0][0] += 1.0;
    EXPECT_EQ(equal_spline_ent(a.get(), b.get(), 1e-6, 1e-5, 1e-3, 1e-15), 1);
    reinterpret_cast<sec_spline*>(b.get())->i_pnts[0][0] += 1.0;
    EXPECT_EQ(equal_spline_ent(a.get(), b.get(), 1e-6, 1e-5, 1e-3, 1e-15), 0);
}

TEST(EllipseParamMap, HalfTurnOfAFullEllipseShiftsByHalf) {
    ent_ptr a(ellipse(SEC_ENT_FULL_ELLIPSE, 0, 2 * kPi, 3, 2));
    ent_ptr b(curve_copy(a.get()));
    auto* c = reinterpret_cast<sec_conic*>(b.get());
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            c->local_sys[k][i] = -c->local_sys[k][i]; // X and Y reversed: a half turn about Z
    double ac[2] = {0, 0};
    EXPECT_EQ(ellipse_param_map(a.get(), b.get(), nullptr, ac, 1e-9), 1);
    EXPECT_NEAR(ac[0], 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(ac[1]), 0.5, 1e-12);
    expect_map_by_evaluation(a.get(), b.get(), nullptr, ac);
}

TEST(EllipseParamMap, QuarterTurnedAxesAndPlacement) {
    // B's X is A's Y and B's Y is minus A's X, with the semi-axes exchanged: B's angle is A's
    // minus pi / 2. A runs over [0.2, 1.4]; B over [-1.5, 0], which holds A's image.
    ent_ptr a(ellipse(SEC_ENT_ELLIPSE, 0.2, 1.4, 3, 2));
    ent_ptr local(ellipse(SEC_ENT_ELLIPSE, -1.5, 0.0, 2, 3));
    auto* c = reinterpret_cast<sec_conic*>(local.get());
    for (int k = 0; k < 3; ++k) {
        const double x = c->local_sys[k][0], y = c->local_sys[k][1];
        c->local_sys[k][0] = y;
        c->local_sys[k][1] = -x;
    }
    ent_ptr b = moved_copy(local.get(), kTilt);
    ASSERT_TRUE(b);
    double ac[2];
    EXPECT_EQ(ellipse_param_map(a.get(), b.get(), kTilt, ac, 1e-9), 1);
    EXPECT_NEAR(ac[0], 1.2 / 1.5, 1e-12);
    expect_map_by_evaluation(a.get(), b.get(), kTilt, ac);
    // Another semi-axis: no map.
    reinterpret_cast<sec_conic*>(b.get())->c1 = 2.5;
    EXPECT_EQ(ellipse_param_map(a.get(), b.get(), kTilt, ac, 1e-9), 0);
}

TEST(EllipseParamMap, ReversedEllipseMapsWithNegativeScale) {
    ent_ptr a(ellipse(SEC_ENT_ELLIPSE, 0.5, 2.5, 3, 2));
    ent_ptr b(curve_copy(a.get()));
    b->flip = -1;
    double ac[2];
    EXPECT_EQ(ellipse_param_map(a.get(), b.get(), nullptr, ac, 1e-9), -1);
    EXPECT_NEAR(ac[0], -1.0, 1e-12);
    EXPECT_NEAR(ac[1], 1.0, 1e-12);
    expect_map_by_evaluation(a.get(), b.get(), nullptr, ac);
}

TEST(SameArray3d, CoordinatesWithinTolerance) {
    const double a[2][3] = {{0, 0, 0}, {1, 2, 3}};
    double b[2][3] = {{0, 0, 0}, {1, 2, 3 + 1e-7}};
    EXPECT_EQ(same_array_3d(a, b, 2, 2e-7), 1);
    EXPECT_EQ(same_array_3d(a, b, 2, 5e-8), 0);
    // Moved by the placement: a's second point lands on b's when b is built so.
    double m[4][3];
    std::memcpy(m, kTilt, sizeof m);
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            b[i][k] = m[3][k] + m[k][0] * a[i][0] + m[k][1] * a[i][1] + m[k][2] * a[i][2];
    EXPECT_EQ(same_array_3d_trf(a, b, 2, m, 1e-12), 1);
    EXPECT_EQ(same_array_3d(a, b, 2, 1e-12), 0);
    EXPECT_EQ(same_array_3d(nullptr, b, 2, 1.0), 0);
}

TEST(IsFullEllipseEntity, WholeTurnOrFullKind) {
    ent_ptr f(ellipse(SEC_ENT_FULL_ELLIPSE, 0, 1, 3, 2));
    ent_ptr w(ellipse(SEC_ENT_ELLIPSE, 0, 2 * kPi - 0.00005, 3, 2));
    ent_ptr p(ellipse(SEC_ENT_ELLIPSE, 0, 2 * kPi - 0.001, 3, 2));
    EXPECT_EQ(is_full_ellipse_entity(f.get()), 1);
    EXPECT_EQ(is_full_ellipse_entity(w.get()), 1);
    EXPECT_EQ(is_full_ellipse_entity(p.get()), 0);
    EXPECT_EQ(is_full_ellipse_entity(nullptr), 0);
}

} // namespace

namespace {

// A helix from equations in its own frame; only the record's data are compared.
ent_ptr eqn_curve() {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_CRV_FR_EQN, &e), K_OK);
    ent_ptr o(e);
    auto* c = reinterpret_cast<sec_crv_fr_eqn*>(e);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c->local_sys[i][j] = i == j ? 1.0 : 0.0;
    set3(c->local_sys[3], 1, 2, 3);
    if (!c->expression)
        c->expression = static_cast<char16_t**>(xar_alloc(0, sizeof(char16_t*), 3));
    for (const char16_t* text : {u"x = cos(t * 360)", u"y = sin(t * 360)", u"z = t"}) {
        char16_t* copy = wsdup(text);
        xar_append(&c->expression, 1, &copy);
    }
    c->t1 = 1.0;
    return o;
}

TEST(EqualEntTrf, CurvesFromEquationsByFrameTextsAndRange) {
    ent_ptr a = eqn_curve();
    ent_ptr b = eqn_curve();
    ASSERT_EQ(xar_count(&reinterpret_cast<sec_crv_fr_eqn*>(a.get())->expression), 3);
    EXPECT_EQ(equal_ent(a.get(), b.get(), 1e-9), 1);
    // b's frame is a's moved by the placement: the same under it only.
    auto* y = reinterpret_cast<sec_crv_fr_eqn*>(b.get());
    double moved[4][3];
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            moved[i][k] = i < 3 ? kTilt[i][k]
                                : kTilt[3][k] + kTilt[k][0] * 1 + kTilt[k][1] * 2 + kTilt[k][2] * 3;
    std::memcpy(y->local_sys, moved, sizeof moved);
    EXPECT_EQ(equal_ent_trf(a.get(), b.get(), kTilt, 0, 1e-9), 1);
    EXPECT_EQ(equal_ent(a.get(), b.get(), 1e-9), 0);
    b->flip = -1;
    EXPECT_EQ(equal_ent_trf(a.get(), b.get(), kTilt, 0, 1e-9), -1);
    // Another text, another range: not the same.
    ent_ptr c = eqn_curve();
    auto* z = reinterpret_cast<sec_crv_fr_eqn*>(c.get());
    rlsmem(z->expression[2]);
    z->expression[2] = wsdup(u"z = 2 * t");
    EXPECT_EQ(equal_ent(a.get(), c.get(), 1e-9), 0);
    ent_ptr d = eqn_curve();
    reinterpret_cast<sec_crv_fr_eqn*>(d.get())->t1 = 1.5;
    EXPECT_EQ(equal_ent(a.get(), d.get(), 1e-9), 0);
}

} // namespace
