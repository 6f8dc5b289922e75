// Ellipse normal forms against ellipses whose principal axes are known in closed form.
#include <sectools/ellipse_forms.h>

#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ent_test;

// The curve O + cos t X + sin t Y (c1 = c2 = 1) over [t0, t1], its ends set from the curve.
ent_ptr conjugate_ellipse(const double* X, const double* Y, const double* O, double t0, double t1) {
    ent_ptr o;
    auto* e = make<sec_conic>(SEC_ENT_ELLIPSE, o);
    e->flip = 1;
    e->c1 = 1;
    e->c2 = 1;
    e->t0 = t0;
    e->t1 = t1;
    double Z[3];
    cross(X, Y, Z);
    normalize_vector(Z, Z);
    put_vectors(e->local_sys, X, Y, Z, O);
    for (int k = 0; k < 3; ++k) {
        e->end1[k] = O[k] + std::cos(t0) * X[k] + std::sin(t0) * Y[k];
        e->end2[k] = O[k] + std::cos(t1) * X[k] + std::sin(t1) * Y[k];
    }
    return o;
}

// For X = (2, 0, 0), Y = (1, s, 0) (s = +-1): the point at parameter t is
// (2 cos t + sin t, s sin t), so t = atan2(s y, (x - s y) / 2) recovers it.
double conjugate_param(const double* p, const double* O, double s) {
    const double x = p[0] - O[0], y = p[1] - O[1];
    return std::atan2(s * y, (x - s * y) / 2);
}

void expect_on_conjugate(const double* p, const double* O, double s) {
    const double x = p[0] - O[0], y = p[1] - O[1];
    EXPECT_NEAR((x - s * y) * (x - s * y) / 4 + y * y, 1.0, 1e-9);
    EXPECT_NEAR(p[2], O[2], 1e-12);
}

void check_normal_form(sec_entity* ent, const double* O, double s, const double* end1,
                       const double* end2) {
    const auto* e = reinterpret_cast<const sec_conic*>(ent);
    // M M^T = [[5, s], [s, 1]]: principal values 3 +- sqrt 5.
    EXPECT_NEAR(e->c1, std::sqrt(3 + std::sqrt(5.0)), 1e-9);
    EXPECT_NEAR(e->c2, std::sqrt(3 - std::sqrt(5.0)), 1e-9);
    double x[3], y[3], z[3], o[3];
    get_vectors(e->local_sys, x, y, z, o);
    EXPECT_NEAR(dot(x, x), 1.0, 1e-12);
    EXPECT_NEAR(dot(y, y), 1.0, 1e-12);
    EXPECT_NEAR(dot(x, y), 0.0, 1e-12);
    EXPECT_NEAR(z[2], s, 1e-12); // the old sense of the axis is kept
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(o[k], O[k], 1e-12);
    EXPECT_LT(e->t0, e->t1);
    // The curve runs from the old start to the old end through the old arc.
    double p[3];
    eval_section_entity(ent, 0.0, p, nullptr, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p[k], end1[k], 1e-9);
    eval_section_entity(ent, 1.0, p, nullptr, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p[k], end2[k], 1e-9);
    for (double t = 0.0; t <= 1.0; t += 0.125) {
        eval_section_entity(ent, t, p, nullptr, nullptr);
        expect_on_conjugate(p, O, s);
        const double a = conjugate_param(p, O, s);
        EXPECT_GE(a, 0.3 - 1e-9);
        EXPECT_LE(a, 2.0 + 1e-9);
    }
}

TEST(EllipseForms, ConjugateDiametersBecomePrincipalAxes) {
    const double X[3] = {2, 0, 0}, Y[3] = {1, 1, 0}, O[3] = {1, 2, 3};
    ent_ptr e = conjugate_ellipse(X, Y, O, 0.3, 2.0);
    const auto* c = reinterpret_cast<const sec_conic*>(e.get());
    double end1[3], end2[3];
    for (int k = 0; k < 3; ++k)
        end1[k] = c->end1[k], end2[k] = c->end2[k];
    ASSERT_EQ(ellipse_to_principal_axis(e.get(), nullptr, nullptr), K_OK);
    check_normal_form(e.get(), O, 1.0, end1, end2);
}

TEST(EllipseForms, ClockwiseDiametersKeepTheAxisSense) {
    // X x Y points down: the rebuilt ellipse is mirrored so that its axis still points down.
    const double X[3] = {2, 0, 0}, Y[3] = {1, -1, 0}, O[3] = {0, 0, 0};
    ent_ptr e = conjugate_ellipse(X, Y, O, 0.3, 2.0);
    const auto* c = reinterpret_cast<const sec_conic*>(e.get());
    double end1[3], end2[3];
    for (int k = 0; k < 3; ++k)
        end1[k] = c->end1[k], end2[k] = c->end2[k];
    ASSERT_EQ(ellipse_to_principal_axis(e.get(), nullptr, nullptr), K_OK);
    EXPECT_EQ(c->flip, 1);
    check_normal_form(e.get(), O, -1.0, end1, end2);
}

TEST(EllipseForms, ParallelDiametersAreRefused) {
    const double X[3] = {1, 0, 0}, Y[3] = {2, 1e-10, 0}, O[3] = {0, 0, 0};
    ent_ptr e = conjugate_ellipse(X, Y, O, 0.0, 1.0);
    auto* c = reinterpret_cast<sec_conic*>(e.get());
    const double before = c->local_sys[0][1];
    EXPECT_EQ(ellipse_to_principal_axis(e.get(), nullptr, nullptr), ELLIPSE_PARALLEL_DIAMETERS);
    EXPECT_EQ(c->local_sys[0][1], before);
    EXPECT_EQ(c->c1, 1.0);
    EXPECT_EQ(ellipse_to_principal_axis(nullptr, nullptr, nullptr), K_INVALID_INPUT);
}

TEST(EllipseForms, ConjugateDiametersInATiltedFrame) {
    // The frame's axes (columns): x' = (0, 1, 0), y' = (0, 0, 1), z' = (1, 0, 0); origin (5, 0, 0).
    double frame[4][3];
    const double fx[3] = {0, 1, 0}, fy[3] = {0, 0, 1}, fz[3] = {1, 0, 0}, fo[3] = {5, 0, 0};
    put_vectors(frame, fx, fy, fz, fo);
    // In frame coordinates the ellipse is that of the first test about (1, 2, 0).
    const double X[3] = {0, 2, 0}, Y[3] = {0, 1, 1}, O[3] = {5, 1, 2};
    ent_ptr src = conjugate_ellipse(X, Y, O, 0.3, 2.0);
    ent_ptr out;
    auto* dst = make<sec_conic>(SEC_ENT_ELLIPSE, out);
    ASSERT_EQ(ellipse_to_principal_axis_in_frame(src.get(), frame, out.get()), K_OK);
    EXPECT_NEAR(dst->c1, std::sqrt(3 + std::sqrt(5.0)), 1e-9);
    EXPECT_NEAR(dst->c2, std::sqrt(3 - std::sqrt(5.0)), 1e-9);
    const auto* s = reinterpret_cast<const sec_conic*>(src.get());
    double p[3];
    eval_section_entity(out.get(), 0.0, p, nullptr, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p[k], s->end1[k], 1e-9);
    eval_section_entity(out.get(), 1.0, p, nullptr, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p[k], s->end2[k], 1e-9);
    for (double t = 0.0; t <= 1.0; t += 0.25) {
        eval_section_entity(out.get(), t, p, nullptr, nullptr);
        EXPECT_NEAR(p[0], 5.0, 1e-9);
        const double local[3] = {p[1], p[2], 0.0}, lo[3] = {1, 2, 0};
        expect_on_conjugate(local, lo, 1.0);
    }
}

// Three points of the unit circle at the given angles (degrees).
void circle_points(sec_vec3 pts[3], double a0, double a1, double a2) {
    const double a[3] = {a0, a1, a2};
    for (int i = 0; i < 3; ++i)
        set3(pts[i], std::cos(a[i] * kPi / 180), std::sin(a[i] * kPi / 180), 0);
}

TEST(EllipseForms, FillFromThreePointsAcrossTheZeroAngle) {
    const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    sec_vec3 pts[3];
    circle_points(pts, 350, 10, 30);
    ent_ptr e;
    auto* c = make<sec_conic>(SEC_ENT_ELLIPSE, e);
    fill_ellipse_from_data(pts, o, x, 1, y, 1, e.get(), 0);
    EXPECT_NEAR(c->t0, -10 * kPi / 180, 1e-12);
    EXPECT_NEAR(c->t1, 30 * kPi / 180, 1e-12);
    EXPECT_EQ(c->flip, 1);

    circle_points(pts, 30, 10, 350);
    fill_ellipse_from_data(pts, o, x, 1, y, 1, e.get(), 0);
    EXPECT_NEAR(c->t0, -10 * kPi / 180, 1e-12);
    EXPECT_NEAR(c->t1, 30 * kPi / 180, 1e-12);
    EXPECT_EQ(c->flip, -1);
    EXPECT_NEAR(c->end1[0], std::cos(10 * kPi / 180), 1e-12);
    EXPECT_NEAR(c->end1[1], -std::sin(10 * kPi / 180), 1e-12);

    circle_points(pts, 170, 180, 190);
    fill_ellipse_from_data(pts, o, x, 1, y, 1, e.get(), 0);
    EXPECT_NEAR(c->t0, 170 * kPi / 180, 1e-12);
    EXPECT_NEAR(c->t1, 190 * kPi / 180, 1e-12);
    EXPECT_EQ(c->flip, 1);
}

TEST(EllipseForms, FillByParameterDividesBySemiAxes) {
    // Points of the ellipse 4 cos t, sin t at t = 20, 60, 100 degrees: their polar angles differ
    // from t, their parameters do not.
    const double o[3] = {1, 1, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    sec_vec3 pts[3];
    const double t[3] = {20, 60, 100};
    for (int i = 0; i < 3; ++i)
        set3(pts[i], 1 + 4 * std::cos(t[i] * kPi / 180), 1 + std::sin(t[i] * kPi / 180), 0);
    ent_ptr e;
    auto* c = make<sec_conic>(SEC_ENT_ELLIPSE, e);
    fill_ellipse_from_data(pts, o, x, 4, y, 1, e.get(), ELLIPSE_FILL_BY_PARAMETER);
    EXPECT_NEAR(c->t0, 20 * kPi / 180, 1e-12);
    EXPECT_NEAR(c->t1, 100 * kPi / 180, 1e-12);
    EXPECT_EQ(c->c1, 4.0);
    EXPECT_EQ(c->local_sys[3][0], 1.0);
    double p[3];
    eval_section_entity(e.get(), 1.0, p, nullptr, nullptr);
    EXPECT_NEAR(p[0], pts[2][0], 1e-12);
    EXPECT_NEAR(p[1], pts[2][1], 1e-12);
}

TEST(EllipseForms, RangeFromEnds) {
    ent_ptr e;
    auto* c = make<sec_conic>(SEC_ENT_ELLIPSE, e);
    c->c1 = 3;
    c->c2 = 2;
    const double x[3] = {0, 1, 0}, y[3] = {-1, 0, 0}, z[3] = {0, 0, 1}, o[3] = {1, 0, 0};
    put_vectors(c->local_sys, x, y, z, o);
    // Local (3 cos t, 2 sin t) at t = 0.5 and 2.5, placed by the system.
    const double ta = 0.5, tb = 2.5;
    set3(c->end1, 1 - 2 * std::sin(ta), 3 * std::cos(ta), 0);
    set3(c->end2, 1 - 2 * std::sin(tb), 3 * std::cos(tb), 0);
    ellipse_range_from_ends(e.get());
    EXPECT_NEAR(c->t0, ta, 1e-12);
    EXPECT_NEAR(c->t1, tb, 1e-12);
    // Coinciding ends: a full turn.
    set3(c->end2, c->end1[0], c->end1[1], 0);
    ellipse_range_from_ends(e.get());
    EXPECT_NEAR(c->t1 - c->t0, 2 * kPi, 1e-12);
}

TEST(EllipseForms, NearlyStraightArcs) {
    ent_ptr e;
    auto* c = make<sec_conic>(SEC_ENT_ELLIPSE, e);
    c->flip = 1;
    c->c1 = 2;
    c->c2 = 1;
    set_ellipse_axis_angle(e.get(), 0.0);
    c->t0 = 0.5;
    c->t1 = 0.501;
    // The chords from the middle turn by about curvature x length / 2 = 6e-4.
    const int mode = get_run_mode();
    set_run_mode(99);
    EXPECT_EQ(is_elliptical_arc_linear(e.get()), 1);
    set_run_mode(0); // a user run never reports it
    EXPECT_EQ(is_elliptical_arc_linear(e.get()), 0);
    set_run_mode(99);
    c->t1 = 0.51; // wider than the range limit
    EXPECT_EQ(is_elliptical_arc_linear(e.get()), 0);
    // Across the sharp end of a flat ellipse (1000 cos t, sin t), t in [-5e-4, 5e-4], the
    // chords from the middle are (-1.25e-4, -+5e-4): far from straight.
    c->c1 = 1000;
    c->c2 = 1;
    c->t0 = -5e-4;
    c->t1 = 5e-4;
    EXPECT_EQ(is_elliptical_arc_linear(e.get()), 0);
    c->c1 = 1; // a circle over the same range is straight enough
    EXPECT_EQ(is_elliptical_arc_linear(e.get()), 1);
    set_run_mode(mode);
}

TEST(EllipseForms, Accessors) {
    ent_ptr e;
    make<sec_conic>(SEC_ENT_ELLIPSE, e);
    double a = 0.0, c1 = 0.0, c2 = 0.0;
    set_ellipse_axis_angle(e.get(), 0.7);
    get_ellipse_axis_angle(e.get(), &a);
    // atan2 of the x components of the y axis (-sin) and of the x axis (cos).
    EXPECT_NEAR(a, std::atan2(-std::sin(0.7), std::cos(0.7)), 1e-12);
    set_conic_c1c2(e.get(), 5, 3);
    get_conic_c1c2(e.get(), &c1, &c2);
    EXPECT_EQ(c1, 5.0);
    EXPECT_EQ(c2, 3.0);
    EXPECT_EQ(is_ellipse_code(30), 1);
    EXPECT_EQ(is_ellipse_code(58), 1);
    EXPECT_EQ(is_ellipse_code(31), 0);
}

} // namespace
