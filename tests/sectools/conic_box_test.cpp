// Conic boxes, the conic outline, the smallest sampling step, the classification of
// second-degree equations and the tilt test, against hand-worked values.
#include <kernel/status.h>
#include <qb/vec.h>
#include <sectools/conic_box.h>
#include <sectools/ent_alloc.h>
#include <store/part_accuracy.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>
#include <math_expect.h>

#include <cmath>
#include <memory>

namespace {

using namespace ent_test;

sec_conic* conic(ent_ptr& o, int32_t code, double c1, double c2, double t0, double t1) {
    sec_conic* c = make<sec_conic>(code, o);
    c->c1 = c1;
    c->c2 = c2;
    c->t0 = t0;
    c->t1 = t1;
    return c;
}

void expect_box(const double box[6], double x0, double y0, double z0, double x1, double y1,
                double z1, double tol) {
    const double lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    EXPECT_VEC3_NEAR(box, lo, tol);
    EXPECT_VEC3_NEAR(box + 3, hi, tol);
}

TEST(ConicOutline, FullEllipseWithoutItsEnds) {
    ent_ptr o;
    conic(o, SEC_ENT_FULL_ELLIPSE, 2, 1, 0, 2 * kPi);
    double box[6];
    ASSERT_EQ(conic_2d_outline(o.get(), box), 0);
    expect_box(box, -2, -1, 0, 2, 1, 0, 1e-15);
}

TEST(ConicBoxBetween, HalfEllipseReachesItsAxisPoints) {
    ent_ptr o;
    conic(o, SEC_ENT_ELLIPSE, 2, 1, 0, 2 * kPi);
    double box[6];
    conic_box_between(o.get(), 0.5, 0.0, nullptr, box, 1); // either order
    expect_box(box, -2, 0, 0, 2, 1, 0, 1e-15);
    // The flip mirrors the range: the other half.
    reinterpret_cast<sec_conic*>(o.get())->flip = -1;
    conic_box_between(o.get(), 0.0, 0.5, nullptr, box, 1);
    expect_box(box, -2, -1, 0, 2, 0, 0, 1e-15);
}

TEST(ConicBoxBetween, WidensWithoutInit) {
    ent_ptr o;
    conic(o, SEC_ENT_ELLIPSE, 2, 1, 0, 2 * kPi);
    double box[6] = {5, 5, 5, 6, 6, 6};
    conic_box_between(o.get(), 0.0, 0.25, nullptr, box, 0);
    expect_box(box, 0, 0, 0, 6, 6, 6, 1e-15);
}

TEST(ConicBoxBetween, PlacedByAMatrix) {
    ent_ptr o;
    conic(o, SEC_ENT_FULL_ELLIPSE, 2, 1, 0, 2 * kPi);
    // x goes to y, y to -x, then a shift of (10, 0, 5).
    const double m4[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 5, 1}};
    double box[6];
    conic_box_between(o.get(), 0.0, 1.0, m4, box, 1);
    expect_box(box, 9, -2, 5, 11, 2, 5, 1e-14);
}

TEST(ConicBoxBetween, TiltedEllipseExtremes) {
    ent_ptr o;
    sec_conic* c = conic(o, SEC_ENT_FULL_ELLIPSE, 2, 1, 0, 2 * kPi);
    // Local x along (1, 0, 1)/r2: x(theta) = 2 cos/r2, z the same; y = sin.
    const double r2 = std::sqrt(0.5);
    const double X[3] = {r2, 0, r2}, Y[3] = {0, 1, 0}, Z[3] = {-r2, 0, r2}, O[3] = {0, 0, 0};
    put_vectors(c->local_sys, X, Y, Z, O);
    double box[6];
    conic_box_between(o.get(), 0.0, 1.0, nullptr, box, 1);
    const double a = 2 * r2;
    expect_box(box, -a, -1, -a, a, 1, a, 1e-14);
}

TEST(ConicBoxBetween, CandidateSlackAroundTheRangeEnd) {
    // Parabola over x in [-1, 1]: the vertex (y = 0) sits at u = 0.5.
    ent_ptr o;
    conic(o, SEC_ENT_PARABOLA, 1, 0, -1, 1);
    double box[6];
    conic_box_between(o.get(), 0.0, 0.5 - 5e-10, nullptr, box, 1);
    EXPECT_EQ(box[1], 0.0); // the vertex just past the end is taken
    conic_box_between(o.get(), 0.0, 0.5 - 2e-9, nullptr, box, 1);
    EXPECT_NEAR(box[1], 16e-18, 1e-22); // only the end point x = -4e-9: y = 1.6e-17
    EXPECT_EQ(box[4], 1.0);
}

TEST(ConicBoxBetween, ParabolaAxisWithoutComponentGivesNoCandidate) {
    // Local y along world z: world x and y get no vertex candidate, z does.
    ent_ptr o;
    sec_conic* c = conic(o, SEC_ENT_PARABOLA, 1, 0, -2, 1);
    const double X[3] = {1, 0, 0}, Y[3] = {0, 0, 1}, Z[3] = {0, -1, 0}, O[3] = {0, 0, 0};
    put_vectors(c->local_sys, X, Y, Z, O);
    double box[6];
    conic_box_between(o.get(), 0.0, 1.0, nullptr, box, 1);
    expect_box(box, -2, 0, 0, 1, 0, 4, 1e-15);
}

TEST(ConicBoxBetween, HyperbolaBranchVertex) {
    // (sec, tan) over theta in [-1, 1]: x is least (1) at the vertex theta = 0.
    ent_ptr o;
    conic(o, SEC_ENT_HYPERBOLA, 1, 1, -1, 1);
    double box[6];
    conic_box_between(o.get(), 0.0, 1.0, nullptr, box, 1);
    expect_box(box, 1, -std::tan(1.0), 0, 1 / std::cos(1.0), std::tan(1.0), 0, 1e-14);
}

double step_of(double c1, double c2, double span, double th) {
    const double d1[3] = {-span * c1 * std::sin(th), span * c2 * std::cos(th), 0};
    const double d2[3] = {-span * span * c1 * std::cos(th), -span * span * c2 * std::sin(th), 0};
    return calc_deriv_step(d1, d2);
}

TEST(ConicMinDerivStep, EllipseAxisPoints) {
    ent_ptr o;
    conic(o, SEC_ENT_FULL_ELLIPSE, 1, 3, 0, 2 * kPi);
    const double s = 2 * kPi;
    const double want = std::fmin(step_of(1, 3, s, 0), step_of(1, 3, s, kPi / 2));
    EXPECT_NEAR(conic_min_deriv_step(o.get()), want, 1e-12 * want);
    // An arc from 1 to 2: its ends and the axis point pi/2 between them.
    ent_ptr a;
    conic(a, SEC_ENT_ELLIPSE, 1, 3, 1, 2);
    const double want_a =
        std::fmin(std::fmin(step_of(1, 3, 1, 1), step_of(1, 3, 1, 2)), step_of(1, 3, 1, kPi / 2));
    EXPECT_NEAR(conic_min_deriv_step(a.get()), want_a, 1e-12 * want_a);
}

TEST(ConicMinDerivStep, ParabolaVertexReplacesTheEnds) {
    ent_ptr o;
    conic(o, SEC_ENT_PARABOLA, 0.5, 0, -1, 3);
    // Vertex x = 0 at u = 0.25: derivatives by u are (4, 0) and (0, 2 c1 16).
    const double d1[3] = {4, 0, 0}, d2[3] = {0, 16, 0};
    const double want = calc_deriv_step(d1, d2);
    EXPECT_NEAR(conic_min_deriv_step(o.get()), want, 1e-12 * want);
}

struct coeff_case {
    double c[6];
    int type;
};

class ConicTypeFromCoeffs : public testing::TestWithParam<coeff_case> {};

TEST_P(ConicTypeFromCoeffs, PlainAndNormalised) {
    coeff_case k = GetParam();
    EXPECT_EQ(conic_type_from_coeffs(k.c), k.type);
    EXPECT_EQ(conic_type_from_coeffs_norm(k.c), k.type);
}

INSTANTIATE_TEST_SUITE_P(Table, ConicTypeFromCoeffs,
                         testing::Values(coeff_case{{1, 0, 1, 0, 0, -1}, SEC_ENT_ELLIPSE},
                                         coeff_case{{1, 0, -1, 0, 0, -1}, SEC_ENT_HYPERBOLA},
                                         coeff_case{{-1, 0, 0, 0, 1, 0}, SEC_ENT_PARABOLA},
                                         coeff_case{{1, 0, 1, 0, 0, 1}, -1},
                                         coeff_case{{0, 1, 0, 0, 0, 0}, -1},
                                         coeff_case{{4, 0, 1, -8, 0, 0}, SEC_ENT_ELLIPSE}));

TEST(ConicTypeFromCoeffsNorm, ScaleDoesNotMatterAfterNormalising) {
    // A unit circle scaled by 1e-10: its determinants fall under the plain bounds.
    double c[6] = {1e-10, 0, 1e-10, 0, 0, -1e-10};
    EXPECT_EQ(conic_type_from_coeffs(c), SEC_ENT_PARABOLA);
    EXPECT_EQ(conic_type_from_coeffs_norm(c), SEC_ENT_ELLIPSE);
    const double n = 1e-10 * std::sqrt(3.0);
    EXPECT_NEAR(c[0], 1e-10 / n, 1e-15);
    double zero[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(conic_type_from_coeffs_norm(zero), -1);
}

TEST(EllipseIsTilted, WithinAboutThreeDegrees) {
    for (double deg : {2.0, 5.0}) {
        ent_ptr o;
        sec_conic* c = conic(o, SEC_ENT_ELLIPSE, 2, 1, 0, 1);
        const double a = deg * kPi / 180;
        const double X[3] = {std::cos(a), std::sin(a), 0}, Y[3] = {-std::sin(a), std::cos(a), 0};
        const double Z[3] = {0, 0, 1}, O[3] = {0, 0, 0};
        put_vectors(c->local_sys, X, Y, Z, O);
        EXPECT_EQ(ellipse_is_tilted(o.get()), deg > 3 ? 1 : 0) << deg;
    }
    ent_ptr p;
    conic(p, SEC_ENT_PARABOLA, 1, 0, 0, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ellipse_is_tilted(p.get()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("invalid input entity"),
              std::string::npos);
    EXPECT_EQ(is_ellipse_entity(p.get()), 0);
    EXPECT_EQ(is_ellipse_entity(nullptr), 0);
}

} // namespace
