// Lengths of section entities against closed forms: lines, arcs, circles, the arc in its own
// axes, composite curves over parts of their parameter with either component direction, curves
// whose length only the integral gives (the parabola y = x^2, the ellipse against its elliptic
// integrals, a helix given by equations), and the entities without length.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/crv_eqn.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_length.h>
#include <sectools/spline.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace ent_test;

ent_ptr line(double ax, double ay, double az, double bx, double by, double bz) {
    ent_ptr o;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o);
    l->flip = 1;
    l->end1[0] = ax, l->end1[1] = ay, l->end1[2] = az;
    l->end2[0] = bx, l->end2[1] = by, l->end2[2] = bz;
    return o;
}

ent_ptr composite(std::vector<ent_ptr> parts, std::vector<int32_t> flips) {
    ent_ptr o;
    sec_compcrv* c = make<sec_compcrv>(SEC_ENT_COMPCRV, o);
    for (size_t i = 0; i < parts.size(); ++i) {
        sec_compref r{parts[i].release(), flips[i], 1};
        xar_append(&c->comprefs, 1, &r);
    }
    return o;
}

double measure(const sec_entity* e, double u0, double u1, int* status = nullptr) {
    double len = -1.0;
    const int s = ent_length_tol_ab(e, 1e-8, u0, u1, &len);
    if (status != nullptr)
        *status = s;
    else
        EXPECT_EQ(s, K_OK);
    return len;
}

TEST(EntLength, LinesAndTheCircularKindsHaveTheirClosedForms) {
    ent_ptr l = line(0, 0, 0, 3, 4, 0);
    EXPECT_DOUBLE_EQ(measure(l.get(), 0, 1), 5.0);
    EXPECT_DOUBLE_EQ(measure(l.get(), 0.2, 0.6), 2.0);
    // A reversed range measures the same piece.
    EXPECT_DOUBLE_EQ(measure(l.get(), 0.6, 0.2), 2.0);

    ent_ptr oc;
    sec_circle* c = make<sec_circle>(SEC_ENT_CIRCLE, oc);
    c->radius = 2.0;
    double len = 0;
    EXPECT_EQ(ent_length(oc.get(), &len), K_OK);
    EXPECT_NEAR(len, 4 * kPi, 1e-12);

    ent_ptr oa;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, oa);
    a->radius = 1.0;
    a->t0 = 0.0;
    a->t1 = kPi / 2;
    EXPECT_NEAR(measure(oa.get(), 0, 1), kPi / 2, 1e-12);
    // A negative angular range still gives a positive length.
    a->t0 = kPi / 2;
    a->t1 = 0.0;
    EXPECT_NEAR(measure(oa.get(), 0, 1), kPi / 2, 1e-12);

    ent_ptr ot;
    sec_trf_arc* t = make<sec_trf_arc>(SEC_ENT_TRF_ARC, ot);
    t->radius = 3.0;
    t->t0 = 0.0;
    t->t1 = kPi;
    EXPECT_NEAR(measure(ot.get(), 0, 0.5), 1.5 * kPi, 1e-12);
}

// The parabola (s, s^2, 0) on [0, 1] as a cubic Hermite spline (exact for a quadratic): its
// length sqrt(5)/2 + asinh(2)/4 comes only from integrating the speed.
TEST(EntLength, AFreeFormCurveIntegratesItsSpeedToTheAccuracyAsked) {
    ent_ptr o;
    sec_spline* s = make<sec_spline>(SEC_ENT_SPLINE, o);
    s->flip = 1;
    resize_spline(o.get(), 2);
    const double pts[2][3] = {{0, 0, 0}, {1, 1, 0}};
    const double tans[2][3] = {{1, 0, 0}, {1, 2, 0}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k) {
            s->i_pnts[i][k] = pts[i][k];
            s->tangts[i][k] = tans[i][k];
        }
    s->params[0] = 0.0;
    s->params[1] = 1.0;
    const double exact = std::sqrt(5.0) / 2.0 + std::asinh(2.0) / 4.0;
    double len = 0;
    ASSERT_EQ(ent_length_tol(o.get(), 1e-9, &len), K_OK);
    EXPECT_NEAR(len, exact, 1e-8);
    // The piece over [0, 0.5]: x sqrt(1 + 4x^2) / 2 + asinh(2x) / 4 at x = 0.5, (sqrt(2) +
    // asinh(1)) / 4.
    EXPECT_NEAR(measure(o.get(), 0, 0.5), (std::sqrt(2.0) + std::asinh(1.0)) / 4.0, 1e-8);
}

// Two unit lines: the middle half of the composite is one unit long whatever the directions of
// its components.
TEST(EntLength, ACompositeAddsItsComponentsWhateverTheirDirection) {
    const int32_t flips[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const auto& f : flips) {
        SCOPED_TRACE(testing::Message() << f[0] << " " << f[1]);
        std::vector<ent_ptr> parts;
        parts.push_back(f[0] == 1 ? line(0, 0, 0, 1, 0, 0) : line(1, 0, 0, 0, 0, 0));
        parts.push_back(f[1] == 1 ? line(1, 0, 0, 2, 0, 0) : line(2, 0, 0, 1, 0, 0));
        ent_ptr c = composite(std::move(parts), {f[0], f[1]});
        EXPECT_NEAR(measure(c.get(), 0.25, 0.75), 1.0, 1e-12);
        EXPECT_NEAR(measure(c.get(), 0.0, 1.0), 2.0, 1e-12);
    }
}

// A piece inside one reversed component is measured in the curve's direction: the second
// component, a line of length 4 run backwards, between 0.6 and 0.8 of the composite.
TEST(EntLength, APieceOfOneReversedComponentIsMeasuredInCurveDirection) {
    std::vector<ent_ptr> parts;
    parts.push_back(line(0, 0, 0, 1, 0, 0));
    parts.push_back(line(5, 0, 0, 1, 0, 0)); // length 4, used reversed
    ent_ptr c = composite(std::move(parts), {1, -1});
    // Composite 0.6 .. 0.8 is component 0.2 .. 0.6, that is 0.4 .. 0.8 of the stored line.
    EXPECT_NEAR(measure(c.get(), 0.6, 0.8), 1.6, 1e-12);
    // Across the joint: 0.75 of the first and 0.25 of the second.
    EXPECT_NEAR(measure(c.get(), 0.125, 0.625), 0.75 + 1.0, 1e-12);
    ent_ptr empty = composite({}, {});
    EXPECT_EQ(measure(empty.get(), 0, 1), 0.0);
}

TEST(EntLength, EntitiesWithoutLengthAndInfiniteLinesAnswer26AndZero) {
    ent_ptr op;
    make<sec_point>(SEC_ENT_POINT, op);
    int status = -1;
    EXPECT_EQ(measure(op.get(), 0, 1, &status), 0.0);
    EXPECT_EQ(status, K_FAILED);
    // An empty range is 0 even for a point.
    EXPECT_EQ(measure(op.get(), 0.5, 0.5, &status), 0.0);
    EXPECT_EQ(status, K_OK);

    ent_ptr l = line(0, 0, 0, 1, 0, 0);
    l->type = SEC_FLAG_CONSTRUCTION | SEC_ENT_LINE;
    EXPECT_EQ(measure(l.get(), 0, 1, &status), 1.0); // a finite construction line has a length
    EXPECT_EQ(status, K_OK);
    l->gen_info.attributes |= SEC_ATTR_INFINITE_LINE;
    EXPECT_EQ(measure(l.get(), 0, 1, &status), 0.0);
    EXPECT_EQ(status, K_FAILED);
    EXPECT_EQ(measure(l.get(), 0.5, 0.5, &status), 0.0);
    EXPECT_EQ(status, K_FAILED);
}

TEST(EntLength, RoughLengthMidSpeedAndListMidpoint) {
    ent_ptr l = line(0, 0, 0, 3, 4, 0);
    double len = 0;
    ent_length_rough(l.get(), &len);
    EXPECT_DOUBLE_EQ(len, 5.0);
    EXPECT_DOUBLE_EQ(ent_mid_speed(l.get()), 5.0);
    EXPECT_EQ(ent_mid_speed(nullptr), 0.0);

    // Lines of lengths 1 and 3 linked: the middle (2 from the start) is 1 into the second.
    ent_ptr a = line(0, 0, 0, 1, 0, 0);
    ent_ptr b = line(1, 0, 0, 1, 3, 0);
    a->next_line_ptr = b.get();
    double p[3] = {0, 0, 0};
    sec_entity* holder = nullptr;
    EXPECT_EQ(entity_list_midpoint(a.get(), p, &holder), 1);
    EXPECT_EQ(holder, b.get());
    EXPECT_NEAR(p[0], 1.0, 1e-12);
    EXPECT_NEAR(p[1], 1.0, 1e-12);
    a->next_line_ptr = nullptr;
    EXPECT_EQ(entity_list_midpoint(nullptr, p, &holder), 0);
}

// ---- The ellipse against its elliptic integrals, computed here on their own ----------------

// Complete integral of the second kind E(k) by the arithmetic-geometric mean.
double complete_e(double k) {
    double a = 1.0, b = std::sqrt(1.0 - k * k), c = k;
    double sum = 0.5 * c * c, pow2 = 0.5;
    while (std::fabs(c) > 1e-17) {
        const double an = 0.5 * (a + b);
        const double bn = std::sqrt(a * b);
        c = 0.5 * (a - b);
        a = an, b = bn;
        pow2 *= 2.0;
        sum += pow2 * c * c;
    }
    return kPi / (2.0 * a) * (1.0 - sum);
}

// Carlson's symmetric integrals R_F and R_D by duplication.
double carlson_rf(double x, double y, double z) {
    for (int i = 0; i < 60; ++i) {
        const double l = std::sqrt(x * y) + std::sqrt(y * z) + std::sqrt(z * x);
        x = 0.25 * (x + l), y = 0.25 * (y + l), z = 0.25 * (z + l);
    }
    const double m = (x + y + z) / 3.0;
    const double dx = 1 - x / m, dy = 1 - y / m, dz = 1 - z / m;
    const double e2 = dx * dy - dz * dz, e3 = dx * dy * dz;
    return (1 - e2 / 10 + e3 / 14 + e2 * e2 / 24 - 3 * e2 * e3 / 44) / std::sqrt(m);
}

double carlson_rd(double x, double y, double z) {
    double sum = 0.0, f = 1.0;
    for (int i = 0; i < 60; ++i) {
        const double l = std::sqrt(x * y) + std::sqrt(y * z) + std::sqrt(z * x);
        sum += f / (std::sqrt(z) * (z + l));
        f *= 0.25;
        x = 0.25 * (x + l), y = 0.25 * (y + l), z = 0.25 * (z + l);
    }
    const double m = (x + y + 3 * z) / 5.0;
    const double dx = 1 - x / m, dy = 1 - y / m, dz = 1 - z / m;
    const double ea = dx * dy, eb = dz * dz, ec = ea - eb, ed = ea - 6 * eb, ee = ed + ec + ec;
    return 3 * sum + f *
                         (1 + ed * (-3.0 / 14 + 9.0 / 88 * ed - 4.5 / 26 * dz * ee) +
                          dz * (ee / 6 + dz * (-9.0 / 22 * ec + 3.0 / 26 * dz * ea))) /
                         (m * std::sqrt(m));
}

// Incomplete integral of the second kind E(phi, k), 0 <= phi <= pi/2.
double incomplete_e(double phi, double k) {
    const double s = std::sin(phi), c = std::cos(phi), q = 1 - k * k * s * s;
    return s * carlson_rf(c * c, q, 1.0) - k * k * s * s * s * carlson_rd(c * c, q, 1.0) / 3.0;
}

ent_ptr ellipse(int32_t code, double a, double b, double t0, double t1) {
    ent_ptr o;
    sec_conic* e = make<sec_conic>(code, o);
    e->flip = 1;
    e->c1 = a, e->c2 = b, e->t0 = t0, e->t1 = t1;
    // A tilted frame: lengths do not depend on it.
    const double sys[4][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 2, 3}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            e->local_sys[i][k] = sys[i][k];
    return o;
}

// The point (a cos t, b sin t) runs at sqrt(a^2 sin^2 t + b^2 cos^2 t) = a sqrt(1 - k^2 cos^2 t)
// with k^2 = 1 - b^2 / a^2 (a >= b): from t0 to t1 in [0, pi/2] that is
// a (E(pi/2 - t0, k) - E(pi/2 - t1, k)); the whole ellipse is 4 a E(k).
TEST(EntLength, TheEllipseMeasuresItsEllipticIntegralsToTenDigits) {
    const double a = 5.0, b = 2.0, k = std::sqrt(1 - b * b / (a * a));
    ent_ptr full = ellipse(SEC_ENT_FULL_ELLIPSE, a, b, 0.0, 2 * kPi);
    double len = 0;
    ASSERT_EQ(ent_length_tol(full.get(), 1e-10, &len), K_OK);
    const double perimeter = 4 * a * complete_e(k);
    EXPECT_NEAR(len / perimeter, 1.0, 1e-10) << len << " " << perimeter;

    const double t0 = 0.3, t1 = 1.2;
    ent_ptr arc = ellipse(SEC_ENT_ELLIPSE, a, b, t0, t1);
    const double arc_len = a * (incomplete_e(kPi / 2 - t0, k) - incomplete_e(kPi / 2 - t1, k));
    ASSERT_EQ(ent_length_tol(arc.get(), 1e-10, &len), K_OK);
    EXPECT_NEAR(len / arc_len, 1.0, 1e-10) << len << " " << arc_len;
    // Half of the arc's parameter: t from 0.3 to 0.75.
    const double half = a * (incomplete_e(kPi / 2 - t0, k) - incomplete_e(kPi / 2 - 0.75, k));
    ASSERT_EQ(ent_length_tol_ab(arc.get(), 1e-10, 0.5, 0.0, &len), K_OK);
    EXPECT_NEAR(len / half, 1.0, 1e-10);
    // The same arc flipped measures the same stretch from the other end.
    arc->flip = -1;
    ASSERT_EQ(ent_length_tol_ab(arc.get(), 1e-10, 0.5, 1.0, &len), K_OK);
    EXPECT_NEAR(len / half, 1.0, 1e-10);
}

// A degree-1 B-spline through (0, 0), (3, 0) and (3, 4) with its corner at an uneven knot: the
// legs 3 and 4 long, 7 in all, at speeds that jump at the corner.
TEST(EntLength, ASegmentedCurveAddsItsSegmentsAcrossTheirCorners) {
    ent_ptr o;
    sec_b_spline* b = make<sec_b_spline>(SEC_ENT_B_SPLINE, o);
    b->flip = 1;
    b->degree = 1;
    const double knots[5] = {0, 0, 0.3, 1, 1};
    const double cp[3][3] = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}};
    ASSERT_NE(xar_alloc_or_resize(&b->params, 5, sizeof(double), 8), nullptr);
    ASSERT_NE(xar_alloc_or_resize(&b->c_pnts, 3, sizeof(sec_vec3), 8), nullptr);
    for (int i = 0; i < 5; ++i)
        b->params[i] = knots[i];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            b->c_pnts[i][k] = cp[i][k];
    double len = 0;
    ASSERT_EQ(ent_length_tol(o.get(), 1e-10, &len), K_OK);
    EXPECT_NEAR(len / 7.0, 1.0, 1e-10);
    // Across the corner: the last third of the first leg and half of the second.
    ASSERT_EQ(ent_length_tol_ab(o.get(), 1e-10, 0.2, 0.65, &len), K_OK);
    EXPECT_NEAR(len / 3.0, 1.0, 1e-10);
    // Flipped, the same stretch lies at the mirrored parameters.
    b->flip = -1;
    ASSERT_EQ(ent_length_tol_ab(o.get(), 1e-10, 0.35, 0.8, &len), K_OK);
    EXPECT_NEAR(len / 3.0, 1.0, 1e-10);
}

// A helix of radius r rising c per radian: its speed is sqrt(r^2 + c^2) per radian.
TEST(EntLength, AHelixGivenByEquationsHasItsClosedFormLength) {
    ent_ptr o;
    sec_crv_fr_eqn* q = make<sec_crv_fr_eqn>(SEC_ENT_CRV_FR_EQN, o);
    q->flip = 1;
    const char16_t* texts[3] = {u"r = 10", u"theta = 360*t", u"z = 5*t"};
    q->csys_type = CRV_EQN_CYLINDRICAL;
    q->t0 = 0.0, q->t1 = 2.0; // two turns
    ASSERT_EQ(
        prepare_crv_eqn_expression(texts, 3, &q->expr_handle, q->expr_vars, CRV_EQN_CYLINDRICAL, 1),
        0);
    const double r = 10.0, c = 5.0 / (2 * kPi); // 5 per turn
    const double exact = std::sqrt(r * r + c * c) * 4 * kPi;
    double len = 0;
    ASSERT_EQ(ent_length_tol(o.get(), 1e-10, &len), K_OK);
    EXPECT_NEAR(len / exact, 1.0, 1e-10);
    ASSERT_EQ(ent_length_tol_ab(o.get(), 1e-10, 0.125, 0.625, &len), K_OK);
    EXPECT_NEAR(len / (exact / 2), 1.0, 1e-10);
}

} // namespace
