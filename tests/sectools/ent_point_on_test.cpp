// Whether a point lies on an entity and at which parameter, against hand-computed parameters: a
// segment's fraction, a circle's angle over its span, a B-spline's foot with the parameter
// tolerance from its speed; the overlap of two entities; the 2D parameter of every entity kind;
// and the angle operations used with entity frames.
#include <sectools/ent_point_on.h>

#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>

#include <sectools_test/bspline_entities.h>
#include <sectools_test/ent_registry_env.h>
#include <sectools_test/simple_entities.h>

#include "ent_owned.h"
#include "qb_test/stderr_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using ent_test::ent_ptr;
using ent_test::kPi;

ent_ptr owned(sec_entity* e) {
    return ent_ptr(e);
}

ent_ptr xy_arc(double cx, double cy, double r, double a0, double a1, int flip = 1) {
    ent_ptr o;
    auto* a = ent_test::make<sec_arc>(SEC_ENT_ARC, o);
    ent_test::set3(a->center, cx, cy, 0);
    a->radius = r;
    a->t0 = a0;
    a->t1 = a1;
    a->flip = flip;
    ent_test::set3(a->end1, cx + r * std::cos(a0), cy + r * std::sin(a0), 0);
    ent_test::set3(a->end2, cx + r * std::cos(a1), cy + r * std::sin(a1), 0);
    return o;
}

// An arc_z about the x axis through the centre (0, 0, 0), radius 2, angle 0 at (0, 0, 2), over
// [0, a1]; the angle runs toward (0, -2, 0).
ent_ptr x_axis_arc_z(double a1) {
    ent_ptr o;
    auto* a = ent_test::make<sec_arc_z>(SEC_ENT_ARC_Z, o);
    a->flip = 1;
    a->radius = 2;
    ent_test::set3(a->center, 0, 0, 0);
    ent_test::set3(a->end1, 0, 0, 2);
    ent_test::set3(a->end2, 0, -2 * std::sin(a1), 2 * std::cos(a1));
    ent_test::set3(a->z_vec, 1, 0, 0);
    a->t0 = 0;
    a->t1 = a1;
    return o;
}

// ---- Segments and lines -------------------------------------------------------------------

TEST(point_on_segment_par, fraction_and_parameter_tolerance) {
    const double a[3] = {1, 0, 0}, b[3] = {5, 0, 0};
    struct {
        double q[3];
        int on;
        double t;
    } const cases[] = {
        {{2, 0.0005, 0}, 1, 0.25}, // within eps of the line
        {{3, 0, -0.001}, 1, 0.5},  // on the eps boundary
        {{3, 0, 0.0011}, 0, 0},    // just off
        {{7, 0.0002, 0}, 1, 1.5},  // beyond the end, on the line's extension
        {{-1, 0, 0}, 1, -0.5},     // before the start
    };
    for (const auto& c : cases) {
        double t = -9, tau = -9;
        ASSERT_EQ(point_on_segment_par(a, b, c.q, 0.001, &t, &tau), c.on);
        if (c.on) {
            EXPECT_NEAR(t, c.t, 1e-12);
            EXPECT_NEAR(tau, 0.001 / 4, 1e-15);
        } else {
            EXPECT_EQ(t, -9); // nothing written on failure
        }
    }
    // A segment without length: its length is raised to 1e-9.
    double t = -1, tau = -1;
    ASSERT_EQ(point_on_segment_par(a, a, a, 0.001, &t, &tau), 1);
    EXPECT_NEAR(tau, 0.001 / 1e-9, 1e-3);
}

TEST(point_on_entity, line_range_and_inside_variants) {
    ent_ptr line = owned(sectools_test::line_entity(0, 0, 0, 10, 0, 0));
    const double eps = 0.01; // tau = 0.001
    struct {
        double x;
        int on, in_range, inside;
    } const cases[] = {
        {5.0, 1, 1, 1},   {10.005, 1, 1, 0},                   // past the end by half eps
        {10.02, 1, 0, 0}, {-0.005, 1, 1, 0}, {0.005, 1, 1, 0}, // tau > t
        {0.02, 1, 1, 1},  {9.98, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const double q[3] = {c.x, 0.002, 0};
        double t = -1, tau = -1;
        EXPECT_EQ(point_on_entity(line.get(), q, eps, &t, &tau), c.on);
        EXPECT_NEAR(t, c.x / 10, 1e-12);
        EXPECT_NEAR(tau, 0.001, 1e-15);
        EXPECT_EQ(point_on_entity_in_range(line.get(), q, eps, nullptr, nullptr), c.in_range);
        EXPECT_EQ(point_inside_entity(line.get(), q, eps, nullptr, nullptr), c.inside);
    }
    // The flip reverses the parameter.
    line->flip = -1;
    const double q[3] = {2.5, 0, 0};
    double t = -1;
    ASSERT_EQ(point_on_entity(line.get(), q, eps, &t, nullptr), 1);
    EXPECT_NEAR(t, 0.75, 1e-12);
    const double off[3] = {2.5, 0.02, 0};
    EXPECT_EQ(point_on_entity(line.get(), off, eps, &t, nullptr), 0);
}

// ---- Circular entities --------------------------------------------------------------------

TEST(point_on_circular_entity, angles_over_the_span) {
    const double eps = 1e-6;
    struct {
        const char* what;
        double a0, a1;
        int flip;
        double angle; // of the point
        double t;
    } const cases[] = {
        {"arc", 0.5, 2.5, 1, 1.0, 0.25},
        {"arc reversed", 0.5, 2.5, -1, 1.0, 0.75},
        {"arc across the seam", 3.0, 4.0, 1, -2.5, (2 * kPi - 2.5 - 3.0) / 1.0},
        {"arc, angle past its end", 0.0, 1.0, 1, 1.5, 1.5},
        {"arc, angle before its start", 1.0, 2.0, 1, 0.5, -0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ent_ptr a = xy_arc(1, 2, 3, c.a0, c.a1, c.flip);
        const double q[3] = {1 + 3 * std::cos(c.angle), 2 + 3 * std::sin(c.angle), 0};
        double t = -9, tau = -9;
        ASSERT_EQ(point_on_entity(a.get(), q, eps, &t, &tau), 1);
        EXPECT_NEAR(t, c.t, 1e-9);
        EXPECT_NEAR(tau, eps / (3 * (c.a1 - c.a0)), 1e-15);
    }
    // A full circle wraps a negative angle: always in [0, 1).
    ent_ptr c = ent_test::xy_circle(0, 0, 2);
    const double q[3] = {0, -2, 0};
    double t = -1, tau = -1;
    ASSERT_EQ(point_on_entity(c.get(), q, eps, &t, &tau), 1);
    EXPECT_NEAR(t, 0.75, 1e-12);
    EXPECT_NEAR(tau, eps / (2 * 2 * kPi), 1e-15);
    // Radial distance within eps, not beyond it; the centre is never on the circle.
    const double near[3] = {2 + 0.9 * eps, 0, 0}, far[3] = {2 + 1.1 * eps, 0, 0};
    EXPECT_EQ(point_on_entity(c.get(), near, eps, nullptr, nullptr), 1);
    EXPECT_EQ(point_on_entity(c.get(), far, eps, nullptr, nullptr), 0);
    ent_ptr dot = ent_test::xy_circle(0, 0, 0);
    const double centre[3] = {0, 0, 0};
    EXPECT_EQ(point_on_entity(dot.get(), centre, eps, nullptr, nullptr), 0);
}

TEST(point_on_circular_entity, own_axis_arc_checks_the_plane_and_half_the_tolerance) {
    ent_ptr a = x_axis_arc_z(kPi);
    const double eps = 1e-3;
    const double th = 1.2;
    auto at = [&](double r, double off) {
        return std::array<double, 3>{off, -r * std::sin(th), r * std::cos(th)};
    };
    double t = -1;
    auto q = at(2, 0);
    ASSERT_EQ(point_on_entity(a.get(), q.data(), eps, &t, nullptr), 1);
    EXPECT_NEAR(t, th / kPi, 1e-12);
    // Off the plane by more than eps: rejected before any angle.
    q = at(2, 1.1 * eps);
    EXPECT_EQ(point_on_entity(a.get(), q.data(), eps, nullptr, nullptr), 0);
    q = at(2, 0.9 * eps);
    EXPECT_EQ(point_on_entity(a.get(), q.data(), eps, nullptr, nullptr), 1);
    // In the plane the radial tolerance is half of eps.
    q = at(2 + 0.6 * eps, 0);
    EXPECT_EQ(point_on_entity(a.get(), q.data(), eps, nullptr, nullptr), 0);
    q = at(2 + 0.4 * eps, 0);
    EXPECT_EQ(point_on_entity(a.get(), q.data(), eps, nullptr, nullptr), 1);
}

TEST(point_on_circular_entity, tilted_trf_arc_angle_is_absolute) {
    // x axis (1, 0, 0), y axis (0, 0, 1): the arc's plane is XZ, angles [0.5, 2].
    ent_ptr o;
    auto* a = ent_test::make<sec_trf_arc>(SEC_ENT_TRF_ARC, o);
    a->flip = 1;
    a->radius = 2;
    ent_test::set3(a->center, 1, 1, 1);
    ent_test::set3(a->x_vec, 1, 0, 0);
    ent_test::set3(a->y_vec, 0, 0, 1);
    ent_test::set3(a->z_vec, 0, -1, 0);
    a->t0 = 0.5;
    a->t1 = 2.0;
    const double q[3] = {1 + 2 * std::cos(1.2), 1, 1 + 2 * std::sin(1.2)};
    double t = -1, tau = -1;
    ASSERT_EQ(point_on_entity(o.get(), q, 1e-6, &t, &tau), 1);
    EXPECT_NEAR(t, 0.7 / 1.5, 1e-9);
    EXPECT_NEAR(tau, 1e-6 / (2 * 1.5), 1e-15);
}

// ---- Other kinds --------------------------------------------------------------------------

TEST(point_on_entity, points_compare_and_freeform_goes_through_the_foot) {
    ent_ptr p = owned(sectools_test::point_entity(1, 2, 3));
    const double same[3] = {1, 2, 3 + 1e-7}, other[3] = {1, 2, 3.1};
    double t = -1, tau = -1;
    ASSERT_EQ(point_on_entity(p.get(), same, 1e-6, &t, &tau), 1);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(tau, 0.0);
    EXPECT_EQ(point_on_entity(p.get(), other, 1e-6, nullptr, nullptr), 0);

    // The quadratic Bezier y = x^2, x = 2t - 1: speed |(2, 4 (2t - 1))|.
    bspl_test::b_spline_ent b(2, {0, 0, 0, 1, 1, 1}, {-1, 1, 0, 0, -1, 0, 1, 1, 0});
    const double x = 0.5, on[3] = {x, x * x, 0};
    ASSERT_EQ(point_on_entity(b.ent(), on, 1e-6, &t, &tau), 1);
    EXPECT_NEAR(t, 0.75, 1e-9);
    EXPECT_NEAR(tau, 1e-6 / std::hypot(2.0, 4 * x), 1e-15);
    const double off[3] = {x, x * x + 1e-5, 0};
    EXPECT_EQ(point_on_entity(b.ent(), off, 1e-6, nullptr, nullptr), 0);
    EXPECT_EQ(point_on_entity(b.ent(), off, 1e-4, nullptr, nullptr), 1);
    // From a start.
    const double start = 0.7;
    ASSERT_EQ(point_on_entity_by_normal(b.ent(), on, 1e-6, &start, &t, nullptr), 1);
    EXPECT_NEAR(t, 0.75, 1e-9);
    // Bad input is never on an entity.
    const double nan_q[3] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    EXPECT_EQ(point_on_entity(b.ent(), nan_q, 1e-6, nullptr, nullptr), 0);
    EXPECT_EQ(point_on_entity(nullptr, on, 1e-6, nullptr, nullptr), 0);
}

// ---- Pairs --------------------------------------------------------------------------------

TEST(unwrap_periodic_par_pair, moves_one_end_by_a_turn) {
    ent_ptr a = xy_arc(0, 0, 1, 0, kPi / 2); // one turn is 4 unit parameters
    struct {
        int dir;
        double in[2], out[2];
    } const cases[] = {
        {1, {0.5, 0.25}, {0.5, 4.25}},  // order against the direction: the end moves on
        {1, {1.5, 0.25}, {-2.5, 0.25}}, // the start beyond 1 moves back
        {1, {0.25, 0.5}, {0.25, 0.5}},  // already in order
        {-1, {0.25, 0.5}, {4.25, 0.5}}, {-1, {0.25, 1.5}, {0.25, -2.5}},
        {-1, {0.5, 0.25}, {0.5, 0.25}},
    };
    for (const auto& c : cases) {
        double p[2] = {c.in[0], c.in[1]};
        unwrap_periodic_par_pair(a.get(), c.dir, p);
        EXPECT_NEAR(p[0], c.out[0], 1e-12);
        EXPECT_NEAR(p[1], c.out[1], 1e-12);
    }
}

TEST(entity_overlap_params, collinear_lines_and_concentric_arcs) {
    double p[2], q[2], tp[2], tq[2];
    ent_ptr e = owned(sectools_test::line_entity(0, 0, 0, 2, 0, 0));
    ent_ptr f = owned(sectools_test::line_entity(1, 0, 0, 3, 0, 0));
    ASSERT_EQ(entity_overlap_params_tol(e.get(), f.get(), 1e-6, p, q, tp, tq), 1);
    EXPECT_NEAR(p[0], -0.5, 1e-12); // e's ends on f
    EXPECT_NEAR(p[1], 0.5, 1e-12);
    EXPECT_NEAR(q[0], 0.5, 1e-12); // f's ends on e
    EXPECT_NEAR(q[1], 1.5, 1e-12);
    EXPECT_NEAR(tp[0], 1e-6 / 2, 1e-18);
    EXPECT_NEAR(tq[1], 1e-6 / 2, 1e-18);
    // Apart on one line: both ends of e before f's start.
    ent_ptr g = owned(sectools_test::line_entity(5, 0, 0, 7, 0, 0));
    EXPECT_EQ(entity_overlap_params_tol(e.get(), g.get(), 1e-6, p, q, tp, tq), 0);
    // ... unless one of them is a construction line (the type words compare without that bit).
    g->type |= SEC_FLAG_CONSTRUCTION;
    ASSERT_EQ(entity_overlap_params_tol(e.get(), g.get(), 1e-6, p, q, tp, tq), 1);
    EXPECT_NEAR(p[0], -2.5, 1e-12);
    EXPECT_NEAR(q[1], 3.5, 1e-12);
    // Parallel lines and different kinds do not overlap.
    ent_ptr h = owned(sectools_test::line_entity(0, 1, 0, 2, 1, 0));
    ent_ptr plain = owned(sectools_test::line_entity(0, 0, 0, 2, 0, 0));
    EXPECT_EQ(entity_overlap_params_tol(plain.get(), h.get(), 1e-6, p, q, tp, tq), 0);
    ent_ptr arc = xy_arc(0, 0, 1, 0, 1);
    EXPECT_EQ(entity_overlap_params_tol(plain.get(), arc.get(), 1e-6, p, q, tp, tq), 0);

    // Two arcs of one circle: [0.2, pi] and [pi/2, 3pi/2].
    ent_ptr a = xy_arc(0, 0, 2, 0.2, kPi), b = xy_arc(0, 0, 2, kPi / 2, 1.5 * kPi);
    ASSERT_EQ(entity_overlap_params_tol(a.get(), b.get(), 1e-6, p, q, tp, tq), 1);
    EXPECT_NEAR(p[0], (0.2 - kPi / 2) / kPi, 1e-9);
    EXPECT_NEAR(p[1], 0.5, 1e-9);
    EXPECT_NEAR(q[0], (kPi / 2 - 0.2) / (kPi - 0.2), 1e-9);
    EXPECT_NEAR(q[1], (1.5 * kPi - 0.2) / (kPi - 0.2), 1e-9);
    EXPECT_NEAR(tp[0], 1e-6 / (2 * kPi), 1e-15);
    // A smaller concentric arc is not on the circle.
    ent_ptr c = xy_arc(0, 0, 1.5, kPi / 2, 1.5 * kPi);
    EXPECT_EQ(entity_overlap_params_tol(a.get(), c.get(), 1e-6, p, q, tp, tq), 0);
}

// ---- Selected points ----------------------------------------------------------------------

TEST(entity_point_by_selector, ends_foot_and_point_kinds) {
    ent_ptr line = owned(sectools_test::line_entity(1, 1, 0, 3, 1, 0));
    const double q[3] = {2.5, 4, 0};
    double p[3], d[3], v[3];
    ASSERT_EQ(entity_point_by_selector(line.get(), q, ENT_SEL_START, 1e-6, p, d, v), K_OK);
    ent_test::expect_xyz(p, 1, 1, 0);
    ent_test::expect_xyz(d, 2, 0, 0);
    ent_test::expect_xyz(v, -1.5, -3, 0);
    ASSERT_EQ(entity_point_by_selector(line.get(), q, ENT_SEL_END, 1e-6, p, d, nullptr), K_OK);
    ent_test::expect_xyz(p, 3, 1, 0);
    // The foot of a point on the line, and of one off it.
    const double on[3] = {2.5, 1, 0};
    ASSERT_EQ(entity_point_by_selector(line.get(), on, ENT_SEL_FOOT, 1e-6, p, d, v), K_OK);
    ent_test::expect_xyz(p, 2.5, 1, 0);
    ent_test::expect_xyz(v, 0, 0, 0);
    EXPECT_EQ(entity_point_by_selector(line.get(), q, ENT_SEL_FOOT, 1e-6, p, d, v),
              ENT_POINT_NO_FOOT);
    // Another selector is a point kind with a zero derivative: the centre of a circle.
    ent_ptr c = ent_test::xy_circle(4, 5, 1);
    d[0] = d[1] = d[2] = 7;
    ASSERT_EQ(entity_point_by_selector(c.get(), q, 3, 1e-6, p, d, nullptr), K_OK);
    ent_test::expect_xyz(p, 4, 5, 0);
    ent_test::expect_xyz(d, 0, 0, 0);
}

// ---- 2D parameter -------------------------------------------------------------------------

TEST(sec_ent_param, closed_forms_by_type) {
    double t = -1;
    ent_ptr pnt = owned(sectools_test::point_entity(4, 4, 0));
    const double q[3] = {2, 3, 0};
    ASSERT_EQ(sec_ent_param(pnt.get(), q, &t), K_OK);
    EXPECT_EQ(t, 0.0);

    // Lines in XY: z is not read.
    ent_ptr line = owned(sectools_test::line_entity(0, 1, 5, 4, 1, -5));
    const double ql[3] = {3, 7, 100};
    ASSERT_EQ(sec_ent_param(line.get(), ql, &t), K_OK);
    EXPECT_NEAR(t, 0.75, 1e-15);
    line->flip = -1;
    ASSERT_EQ(sec_ent_param(line.get(), ql, &t), K_OK);
    EXPECT_NEAR(t, 0.25, 1e-15);
    ent_ptr vertical = owned(sectools_test::line_entity(1, 1, 0, 1, 1, 9));
    EXPECT_EQ(sec_ent_param(vertical.get(), ql, &t), ENT_PARAM_DEGENERATE);
    EXPECT_EQ(t, 0.0);

    // Arcs and circles: the angle about the centre over the span.
    ent_ptr arc = xy_arc(1, 1, 2, 0.5, 2.5);
    const double qa[2] = {1 + 5 * std::cos(2.0), 1 + 5 * std::sin(2.0)};
    ASSERT_EQ(sec_ent_param(arc.get(), qa, &t), K_OK);
    EXPECT_NEAR(t, 0.75, 1e-12);
    const double centre[2] = {1, 1};
    EXPECT_EQ(sec_ent_param(arc.get(), centre, &t), ENT_POINT_NO_FOOT);
    EXPECT_EQ(t, 0.0);
    ent_ptr circle = ent_test::xy_circle(0, 0, 1);
    const double qc[2] = {0, -3};
    ASSERT_EQ(sec_ent_param(circle.get(), qc, &t), K_OK);
    EXPECT_NEAR(t, 0.75, 1e-12);

    // An ellipse: the eccentric angle of its point.
    ent_ptr o;
    auto* e = ent_test::make<sec_conic>(SEC_ENT_ELLIPSE, o);
    e->flip = 1;
    e->c1 = 3;
    e->c2 = 1;
    e->t0 = 0;
    e->t1 = kPi;
    const double qe[2] = {3 * std::cos(1.0), std::sin(1.0)};
    ASSERT_EQ(sec_ent_param(o.get(), qe, &t), K_OK);
    EXPECT_NEAR(t, 1.0 / kPi, 1e-9);

    // Anything else through the foot in XY: the Bezier y = x^2 at x = 0.5.
    bspl_test::b_spline_ent b(2, {0, 0, 0, 1, 1, 1}, {-1, 1, 0, 0, -1, 0, 1, 1, 0});
    const double qb[2] = {0.5, 0.25};
    ASSERT_EQ(sec_ent_param(b.ent(), qb, &t), K_OK);
    EXPECT_NEAR(t, 0.75, 1e-9);

    // Text has no curve parameter: the middle, with one report.
    sec_entity* text = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_TEXT, &text), K_OK);
    ent_ptr text_owner(text);
    int status = -1;
    const std::string report = qb_test::stderr_of([&] { status = sec_ent_param(text, q, &t); });
    EXPECT_EQ(status, K_OK);
    EXPECT_EQ(t, 0.5);
    EXPECT_NE(report.find("illegal type 6."), std::string::npos) << report;

    const double bad[2] = {std::numeric_limits<double>::quiet_NaN(), 0};
    EXPECT_EQ(sec_ent_param(line.get(), bad, &t), K_INVALID_INPUT);
}

// ---- Angles -------------------------------------------------------------------------------

TEST(angle_operations, closing_and_signed_angles) {
    struct {
        std::vector<double> angles;
        double closing;
    } const cases[] = {
        {{kPi / 2}, 1.5 * kPi},
        {{-kPi / 2}, -1.5 * kPi},
        {{}, 0.0},
        {{kPi, kPi / 2}, kPi / 2},
        {{2 * kPi, kPi / 2}, 1.5 * kPi},
        {{-kPi / 4, -kPi / 4}, -1.5 * kPi},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(closing_angle_of_sum(static_cast<int32_t>(c.angles.size()), c.angles.data()),
                    c.closing, 1e-12);

    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, mz[3] = {0, 0, -1};
    EXPECT_NEAR(signed_angle_about(x, y, z), kPi / 2, 1e-12);
    EXPECT_NEAR(signed_angle_about(x, y, mz), -kPi / 2, 1e-12);
    const double d45[3] = {std::sqrt(0.5), std::sqrt(0.5), 0};
    EXPECT_NEAR(signed_angle_about(d45, x, z), -kPi / 4, 1e-12);

    // Frames whose z axes are z and x: a quarter turn, positive about y (z x x = y).
    double a[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    double b[4][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {5, 5, 5}};
    const double seg_plus[6] = {1, 1, 1, 1, 2, 1}, seg_minus[6] = {1, 1, 1, 1, 0, 1};
    EXPECT_NEAR(angle_between_frame_axes(a, b, seg_plus), kPi / 2, 1e-12);
    EXPECT_NEAR(angle_between_frame_axes(a, b, seg_minus), -kPi / 2, 1e-12);

    // Polar angles: a translated frame; on the axis the fallback direction decides.
    const double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, -1, 0}};
    const double p[3] = {2, 2, 7};
    EXPECT_NEAR(polar_angle_in_frame(m, p, x, 0), kPi / 4, 1e-12);
    const double axis_p[3] = {1, 1, 3};
    EXPECT_NEAR(polar_angle_in_frame(m, axis_p, y, 0), kPi / 2, 1e-12);
    EXPECT_NEAR(polar_angle_in_frame(m, axis_p, y, 1), -kPi / 2, 1e-12);

    double seg[6] = {1, 2, 3, 2, 4, 6};
    double angles[2] = {0.5, -1.5};
    reverse_ray_and_angles(seg, angles, 2);
    EXPECT_EQ(seg[0], 1);
    EXPECT_EQ(seg[3], 0);
    EXPECT_EQ(seg[4], 0);
    EXPECT_EQ(seg[5], 0);
    EXPECT_EQ(angles[0], -0.5);
    EXPECT_EQ(angles[1], 1.5);

    // A frame turned a quarter about z and moved to (1, 2, 3): its x axis is world y.
    const double f[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    const double w[3] = {4, 7, 0};
    EXPECT_NEAR(x_in_frame(w, f), 5.0, 1e-12);
}

} // namespace
