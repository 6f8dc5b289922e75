// The foot of the perpendicular from a point to a section entity, against closed forms: on a line
// the orthogonal projection, on a circle or arc the point on the ray from the centre, on conics
// and free-form curves the root of the normal condition computed independently (bisection on the
// closed form), and parameters past the ends where the curve extends.
#include <sectools/ent_foot.h>

#include <kernel/status.h>
#include <qb/vec.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>

#include <sectools_test/bspline_entities.h>
#include <sectools_test/ent_registry_env.h>
#include <sectools_test/simple_entities.h>

#include "ent_owned.h"
#include "geometry_test/procedural.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using ent_test::ent_ptr;
using ent_test::kPi;

ent_ptr owned(sec_entity* e) {
    return ent_ptr(e);
}

// An arc of the section plane (code 3) about (cx, cy) from angle a0 to a1.
ent_ptr xy_arc(double cx, double cy, double r, double a0, double a1) {
    return owned(proc_test::plane_arc_ent(cx, cy, r, a0, a1));
}

// A conic of code `code` in the XY plane, moved by (ox, oy, 0).
ent_ptr conic(int32_t code, double c1, double c2, double t0, double t1, double ox, double oy) {
    ent_ptr o;
    auto* c = ent_test::make<sec_conic>(code, o);
    c->flip = 1;
    c->c1 = c1;
    c->c2 = c2;
    c->t0 = t0;
    c->t1 = t1;
    c->local_sys[3][0] = ox;
    c->local_sys[3][1] = oy;
    return o;
}

// The root of f in [a, b] (f(a), f(b) of opposite signs) by bisection.
double bisect(const std::function<double(double)>& f, double a, double b) {
    double fa = f(a);
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (a + b), fm = f(m);
        if ((fm < 0) == (fa < 0)) {
            a = m;
            fa = fm;
        } else {
            b = m;
        }
    }
    return 0.5 * (a + b);
}

double dist3(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// ---- Closed forms -------------------------------------------------------------------------

struct foot_case {
    const char* what;
    std::function<ent_ptr()> make;
    double q[3];
    double t;    // the foot's parameter
    double dist; // its distance
};

TEST(normal_to_entity, feet_on_lines_and_circular_entities_match_closed_forms) {
    const double s = std::sqrt(0.5);
    const foot_case cases[] = {
        {"line",
         [] { return owned(sectools_test::line_entity(0, 0, 0, 4, 0, 0)); },
         {1, 2, -1},
         0.25,
         std::sqrt(5.0)},
        // Lines extend freely: the foot of a point past the end lies at t = 1.5.
        {"line past its end",
         [] { return owned(sectools_test::line_entity(0, 0, 0, 4, 0, 0)); },
         {6, 0, 3},
         1.5,
         3.0},
        {"line before its start",
         [] { return owned(sectools_test::line_entity(1, 1, 1, 1, 1, 3)); },
         {0, 1, -1},
         -1.0,
         1.0},
        // Arc of radius 2 about (1, 1) over [0, pi]: the ray at angle 1 through a point at 3.
        {"arc",
         [] { return xy_arc(1, 1, 2, 0, kPi); },
         {1 + 3 * std::cos(1.0), 1 + 3 * std::sin(1.0), 0},
         1.0 / kPi,
         1.0},
        // The nearest circle point lies before the arc's start angle: the arc extends along its
        // circle and the foot's parameter is negative.
        {"arc, foot before its range",
         [] { return xy_arc(0, 0, 1, 0, kPi / 2); },
         {2 * std::cos(-0.3), 2 * std::sin(-0.3), 0},
         -0.3 / (kPi / 2),
         1.0},
        {"circle",
         [] { return ent_test::xy_circle(1, -1, 2); },
         {1 + 5 * std::cos(4.0), -1 + 5 * std::sin(4.0), 0},
         4.0 / (2 * kPi),
         3.0},
        // A point above the circle's plane: the foot is on the ray of its projection.
        {"circle, point above the plane",
         [] { return ent_test::xy_circle(0, 0, 1); },
         {0, 3, 4},
         0.25,
         std::sqrt(4.0 + 16.0)},
        // A trf_arc in the XZ plane: x axis (1, 0, 0), y axis (0, 0, 1), angles [0.5, 2].
        {"trf_arc",
         [] {
             return owned(proc_test::arc_ent({0, 0, 0}, 2, {1, 0, 0}, {0, 0, 1}, 0.5, 2.0));
         },
         {3 * std::cos(1.2), 0.5, 3 * std::sin(1.2)},
         0.7 / 1.5,
         std::sqrt(1.0 + 0.25)},
        {"trf_arc, tilted 45 degrees",
         [s] {
             return owned(proc_test::arc_ent({1, 2, 3}, 1, {s, s, 0}, {-s, s, 0}, 0.0, kPi));
         },
         {1 + 4 * s * std::cos(2.0) - 4 * s * std::sin(2.0),
          2 + 4 * s * std::cos(2.0) + 4 * s * std::sin(2.0), 3},
         2.0 / kPi,
         3.0},
    };
    for (const foot_case& c : cases) {
        SCOPED_TRACE(c.what);
        ent_ptr e = c.make();
        double t = -99, d = -99;
        ASSERT_EQ(normal_to_entity(e.get(), c.q, nullptr, &t, &d), K_OK);
        EXPECT_NEAR(t, c.t, 1e-9);
        EXPECT_NEAR(d, c.dist, 1e-9);
        // From a given start the Newton path finds the same foot.
        double t2 = -99, d2 = -99;
        const double start = c.t + 0.02;
        ASSERT_EQ(normal_to_entity(e.get(), c.q, &start, &t2, &d2), K_OK);
        EXPECT_NEAR(t2, c.t, 1e-9);
        EXPECT_NEAR(d2, c.dist, 1e-9);
    }
}

TEST(normal_to_entity, arc_z_foot_is_on_the_ray_of_the_projected_point) {
    ent_ptr o;
    auto* a = ent_test::make<sec_arc_z>(SEC_ENT_ARC_Z, o);
    a->flip = 1;
    ent_test::set3(a->center, 1, 1, 1);
    a->radius = 2;
    ent_test::set3(a->end1, 1, 1, 3); // angle 0 along +z
    ent_test::set3(a->z_vec, 1, 0, 0);
    a->t0 = 0;
    a->t1 = kPi;
    const double th = 1.1;
    // The point 3 away from the centre on the ray at th, and 0.5 along the axis.
    const double q[3] = {1.5, 1 - 3 * std::sin(th), 1 + 3 * std::cos(th)};
    double t = -1, d = -1;
    ASSERT_EQ(normal_to_entity(o.get(), q, nullptr, &t, &d), K_OK);
    EXPECT_NEAR(t, th / kPi, 1e-9);
    EXPECT_NEAR(d, std::sqrt(1.0 + 0.25), 1e-9);
}

// Conics: the foot satisfies the normal condition and is the nearest point of the conic, found
// independently by bisection of the normal condition on the closed form.
TEST(normal_to_entity, conic_feet_satisfy_the_normal_condition) {
    struct conic_case {
        const char* what;
        int32_t code;
        double c1, c2, t0, t1;
        double q[2];
        // The closed form (x, y) and its derivative by the local parameter.
        std::function<void(double, double*, double*)> form;
        double lo, hi; // a bracket of the foot's local parameter
    };
    const conic_case cases[] = {
        {"ellipse",
         SEC_ENT_ELLIPSE,
         3.0,
         1.5,
         0.3,
         2.5,
         {1.0, 2.5},
         [](double th, double* p, double* d) {
             p[0] = 3 * std::cos(th), p[1] = 1.5 * std::sin(th);
             d[0] = -3 * std::sin(th), d[1] = 1.5 * std::cos(th);
         },
         0.5,
         1.5},
        {"full ellipse",
         SEC_ENT_FULL_ELLIPSE,
         2.0,
         1.0,
         0.0,
         2 * kPi,
         {-2.5, -0.4},
         [](double th, double* p, double* d) {
             p[0] = 2 * std::cos(th), p[1] = std::sin(th);
             d[0] = -2 * std::sin(th), d[1] = std::cos(th);
         },
         kPi,
         1.5 * kPi},
        {"parabola",
         SEC_ENT_PARABOLA,
         0.5,
         0.0,
         -2.0,
         3.0,
         {0.4, 2.0},
         [](double x, double* p, double* d) {
             p[0] = x, p[1] = 0.5 * x * x;
             d[0] = 1, d[1] = x;
         },
         1.0,
         3.0},
        {"hyperbola",
         SEC_ENT_HYPERBOLA,
         1.0,
         2.0,
         -1.0,
         1.0,
         {3.0, 0.5},
         [](double th, double* p, double* d) {
             p[0] = 1 / std::cos(th), p[1] = 2 * std::tan(th);
             d[0] = std::sin(th) / (std::cos(th) * std::cos(th));
             d[1] = 2 / (std::cos(th) * std::cos(th));
         },
         -0.5,
         1.0},
    };
    const double ox = 0.75, oy = -1.25; // the conic's frame origin
    for (const conic_case& c : cases) {
        SCOPED_TRACE(c.what);
        ent_ptr e = conic(c.code, c.c1, c.c2, c.t0, c.t1, ox, oy);
        const double q[3] = {c.q[0] + ox, c.q[1] + oy, 0.0};
        const double th = bisect(
            [&](double x) {
                double p[2], d[2];
                c.form(x, p, d);
                return (p[0] - c.q[0]) * d[0] + (p[1] - c.q[1]) * d[1];
            },
            c.lo, c.hi);
        double expected[2], tan[2];
        c.form(th, expected, tan);
        double t = -1, d = -1;
        ASSERT_EQ(normal_to_entity(e.get(), q, nullptr, &t, &d), K_OK);
        EXPECT_NEAR(t, (th - c.t0) / (c.t1 - c.t0), 1e-8);
        double p[3], d1[3];
        ASSERT_EQ(eval_section_entity(e.get(), t, p, d1, nullptr), K_OK);
        EXPECT_NEAR(p[0], expected[0] + ox, 1e-8);
        EXPECT_NEAR(p[1], expected[1] + oy, 1e-8);
        EXPECT_NEAR(d, std::hypot(expected[0] - c.q[0], expected[1] - c.q[1]), 1e-9);
        const double r[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
        EXPECT_NEAR(dot(r, d1) / vector_length(d1), 0.0, 1e-8);
    }
}

// Free-form curves whose points are known: a cubic Hermite spline through points of y = x^2
// with the tangents (1, 2x) reproduces the parabola exactly; a quadratic Bezier with control
// points (-1, 1), (0, -1), (1, 1) is y = x^2 with x = 2t - 1; a rational quadratic with the middle
// weight sqrt(1/2) is a quarter of the unit circle.
TEST(normal_to_entity, freeform_feet_match_known_curves) {
    const double qx = 0.3, qy = 2.0;
    // The foot on y = x^2: x - qx + 2x (x^2 - qy) = 0, the root beyond 1.
    const double x = bisect([&](double v) { return v - qx + 2 * v * (v * v - qy); }, 1.0, 2.0);
    const double dist = std::hypot(x - qx, x * x - qy);
    const double q[3] = {qx, qy, 0.0};
    {
        SCOPED_TRACE("spline");
        ent_ptr sp = owned(proc_test::spline_ent({{-1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {2, 4, 0}},
                                                 {{1, -2, 0}, {1, 0, 0}, {1, 2, 0}, {1, 4, 0}},
                                                 {-1, 0, 1, 2}));
        double t = -1, d = -1;
        ASSERT_EQ(normal_to_entity(sp.get(), q, nullptr, &t, &d), K_OK);
        EXPECT_NEAR(t, (x + 1) / 3, 1e-9);
        EXPECT_NEAR(d, dist, 1e-9);
    }
    {
        SCOPED_TRACE("b-spline");
        bspl_test::b_spline_ent b(2, {0, 0, 0, 1, 1, 1}, {-1, 1, 0, 0, -1, 0, 1, 1, 0});
        double t = -1, d = -1;
        ASSERT_EQ(normal_to_entity(b.ent(), q, nullptr, &t, &d), K_OK);
        EXPECT_NEAR(t, (x + 1) / 2, 1e-9);
        EXPECT_NEAR(d, dist, 1e-9);
    }
    {
        SCOPED_TRACE("rational quarter circle");
        const double w = std::sqrt(0.5);
        bspl_test::b_spline_ent b(2, {0, 0, 0, 1, 1, 1}, {1, 0, 0, w, w, 0, 0, 1, 0}, {1, w, 1});
        // On the bisector the foot is the middle of the quarter (t = 1/2 by symmetry); off it,
        // the point on the ray from the centre.
        const double qb[3] = {3, 3, 0};
        double t = -1, d = -1;
        ASSERT_EQ(normal_to_entity(b.ent(), qb, nullptr, &t, &d), K_OK);
        EXPECT_NEAR(t, 0.5, 1e-9);
        EXPECT_NEAR(d, 3 * std::sqrt(2.0) - 1, 1e-9);
        const double qc[3] = {2 * std::cos(0.4), 2 * std::sin(0.4), 0.5};
        ASSERT_EQ(normal_to_entity(b.ent(), qc, nullptr, &t, &d), K_OK);
        double p[3];
        ASSERT_EQ(eval_section_entity(b.ent(), t, p, nullptr, nullptr), K_OK);
        EXPECT_NEAR(p[0], std::cos(0.4), 1e-9);
        EXPECT_NEAR(p[1], std::sin(0.4), 1e-9);
        EXPECT_NEAR(d, std::sqrt(1.0 + 0.25), 1e-9);
    }
}

TEST(normal_to_entity, composite_curve_foot_lies_on_the_nearest_component) {
    ent_ptr c = owned(proc_test::composite_ent({sectools_test::line_entity(0, 0, 0, 1, 0, 0),
                                                sectools_test::line_entity(1, 0, 0, 1, 1, 0)}));
    const double q[3] = {1.5, 0.5, 0};
    double t = -1, d = -1;
    ASSERT_EQ(normal_to_entity(c.get(), q, nullptr, &t, &d), K_OK);
    EXPECT_NEAR(t, 0.75, 1e-9); // the second of two components, at its middle
    EXPECT_NEAR(d, 0.5, 1e-9);
    // Through project_pnt_on_entity too, with and without a guess in the wrong component.
    double pt = -1, pd = -1;
    EXPECT_NEAR(project_pnt_on_entity(q, c.get(), nullptr, &pt, &pd), 0.5, 1e-9);
    EXPECT_NEAR(pt, 0.75, 1e-9);
    const double guess = 0.1;
    EXPECT_NEAR(project_pnt_on_entity(q, c.get(), &guess, &pt, &pd), 0.5, 1e-9);
    EXPECT_NEAR(pt, 0.75, 1e-9);
}

// ---- Failures, bad input and the free-form window ---------------------------------------------

TEST(normal_to_entity, freeform_parameter_leaving_the_window_fails_where_a_line_extends) {
    // A degree-1 B-spline and a line over the same segment; the point's foot is at t = 10.
    bspl_test::b_spline_ent b(1, {0, 0, 1, 1}, {0, 0, 0, 1, 0, 0});
    ent_ptr line = owned(sectools_test::line_entity(0, 0, 0, 1, 0, 0));
    const double q[3] = {10, 1, 0};
    double t = -1, d = -1;
    ASSERT_EQ(normal_to_entity(line.get(), q, nullptr, &t, &d), K_OK);
    EXPECT_NEAR(t, 10.0, 1e-9);
    d = -7;
    EXPECT_EQ(normal_to_entity(b.ent(), q, nullptr, &t, &d), FOOT_OUT_OF_WINDOW);
    EXPECT_EQ(d, -7); // no distance on failure
    // Inside the window the B-spline extends like the line.
    const double q2[3] = {5, 1, 0};
    ASSERT_EQ(normal_to_entity(b.ent(), q2, nullptr, &t, &d), K_OK);
    EXPECT_NEAR(t, 5.0, 1e-9);
}

TEST(normal_to_entity, bad_and_degenerate_input_get_a_status) {
    ent_ptr line = owned(sectools_test::line_entity(0, 0, 0, 1, 0, 0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double good[3] = {0.5, 1, 0};
    double t = -1, d = -1;
    const double bad_points[][3] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}};
    for (const auto& p : bad_points)
        EXPECT_EQ(normal_to_entity(line.get(), p, nullptr, &t, &d), K_INVALID_INPUT);
    const double bad_start = nan;
    EXPECT_EQ(normal_to_entity(line.get(), good, &bad_start, &t, &d), K_INVALID_INPUT);
    EXPECT_EQ(normal_to_entity(nullptr, good, nullptr, &t, &d), K_INVALID_INPUT);
    EXPECT_EQ(normal_to_entity(line.get(), good, nullptr, nullptr, &d), K_INVALID_INPUT);
    EXPECT_EQ(normal_to_entity(line.get(), nullptr, nullptr, &t, &d), K_INVALID_INPUT);
    EXPECT_EQ(project_pnt_on_entity(good, nullptr, nullptr, &t, &d), -1.0);
    EXPECT_EQ(project_pnt_on_entity(bad_points[0], line.get(), nullptr, &t, &d), -1.0);

    // A line without length and a circle without radius have no tangent: every parameter
    // is a foot, and the one found is at the entity's single point.
    ent_ptr dot_line = owned(sectools_test::line_entity(1, 1, 1, 1, 1, 1));
    ASSERT_EQ(normal_to_entity(dot_line.get(), good, nullptr, &t, &d), K_OK);
    EXPECT_NEAR(d, std::sqrt(0.25 + 1), 1e-12);
    ent_ptr dot_circle = ent_test::xy_circle(0, 0, 0);
    ASSERT_EQ(normal_to_entity(dot_circle.get(), good, nullptr, &t, &d), K_OK);
    EXPECT_NEAR(d, std::sqrt(0.25 + 1), 1e-12);
    // The nearest point of a line without length is still its point.
    EXPECT_NEAR(project_pnt_on_entity(good, dot_line.get(), nullptr, &t, &d), std::sqrt(0.25 + 1),
                1e-12);
}

TEST(normal_to_entity, point_on_the_axis_of_a_circle_takes_the_newton_path) {
    ent_ptr c = ent_test::xy_circle(2, 3, 1.5);
    const double q[3] = {2, 3, 2};
    double t = -1;
    EXPECT_EQ(norm_to_circle_analytic(c.get(), q, &t), FOOT_NO_CLOSED_FORM);
    // Every circle point is a foot 2.5 away: the normal condition's derivative vanishes, so the
    // solver either accepts its start or gives up with its status.
    double d = -1;
    const int st = normal_to_entity(c.get(), q, nullptr, &t, &d);
    if (st == K_OK)
        EXPECT_NEAR(d, 2.5, 1e-12);
    else
        EXPECT_EQ(st, FOOT_NO_CONVERGENCE);
    // The closed form refuses a nearest circle point outside an arc's range.
    ent_ptr arc = xy_arc(0, 0, 1, 0, kPi / 2);
    const double below[3] = {2, -1, 0};
    EXPECT_EQ(norm_to_circle_analytic(arc.get(), below, &t), FOOT_NO_CLOSED_FORM);
    const double inside[3] = {2, 1, 0};
    ASSERT_EQ(norm_to_circle_analytic(arc.get(), inside, &t), K_OK);
    EXPECT_NEAR(t, std::atan2(1.0, 2.0) / (kPi / 2), 1e-12);
}

// ---- Variants -----------------------------------------------------------------------------

TEST(normal_to_entity, walk_past_an_end_follows_the_extension) {
    ent_ptr line = owned(sectools_test::line_entity(0, 0, 0, 1, 0, 0));
    const double q[3] = {3, 1, 0};
    double t = 2.0; // a guess beyond the end
    norm_to_ent_walk_beyond_range(line.get(), 0.0, 1.0, q, 0, &t);
    EXPECT_NEAR(t, 3.0, 1e-12);
    const double qlow[3] = {-0.5, 2, 0};
    t = -3.0;
    norm_to_ent_walk_beyond_range(line.get(), 0.0, 1.0, qlow, 0, &t);
    EXPECT_NEAR(t, -0.5, 1e-12);
    // The coarse guess of a point past the end walks there as well.
    double g = -1;
    norm_to_ent_start_guess(line.get(), q, 0, 0.0, 1.0, &g);
    EXPECT_NEAR(g, 3.0, 1e-12);
    // flat: the curve's z is ignored when measuring (the point's is not).
    ent_ptr raised = owned(sectools_test::line_entity(0, 0, 5, 1, 0, 5));
    const double q0[3] = {0.25, 1, 0};
    norm_to_ent_start_guess(raised.get(), q0, 1, 0.0, 1.0, &g);
    EXPECT_NEAR(g, 0.25, 1e-12);
}

TEST(normal_to_entity, signed_distance_is_positive_on_the_left) {
    ent_ptr line = owned(sectools_test::line_entity(0, 0, 0, 2, 0, 0));
    struct {
        double q[3];
        double dist;
    } const cases[] = {{{0.5, 2, 0}, 2.0}, {{1.5, -3, 0}, -3.0}, {{3.0, 0.5, 0}, 0.5}};
    for (const auto& c : cases) {
        double t = -1, d = 0;
        ASSERT_EQ(signed_normal_to_entity_xy(line.get(), c.q, nullptr, &t, &d), K_OK);
        EXPECT_NEAR(d, c.dist, 1e-12);
    }
    // On the curve: zero with a negative sign.
    const double on[3] = {1, 0, 0};
    double t = -1, d = 1;
    ASSERT_EQ(signed_normal_to_entity_xy(line.get(), on, nullptr, &t, &d), K_OK);
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(std::signbit(d));
    // A circle run counter-clockwise has its centre on the left.
    ent_ptr c = ent_test::xy_circle(0, 0, 1);
    const double inner[3] = {0.25, 0, 0};
    ASSERT_EQ(signed_normal_to_entity_xy(c.get(), inner, nullptr, &t, &d), K_OK);
    EXPECT_NEAR(d, 0.75, 1e-12);
    // The plain XY variant projects (x, y, 0).
    const double xy[2] = {0.5, 7};
    ASSERT_EQ(normal_to_entity_xy(line.get(), xy, &t), K_OK);
    EXPECT_NEAR(t, 0.25, 1e-12);
}

TEST(normal_to_entity, own_parameters_follow_the_knot_range) {
    // The quadratic Bezier of y = x^2 on knots [0, 2]: own parameter s = 2 t, x = s - 1.
    bspl_test::b_spline_ent b(2, {0, 0, 0, 2, 2, 2}, {-1, 1, 0, 0, -1, 0, 1, 1, 0});
    const double x = bisect([](double v) { return v - 0.3 + 2 * v * (v * v - 2.0); }, 1.0, 2.0);
    const double q[3] = {0.3, 2.0, 0};
    double s = -1, d = -1;
    ASSERT_EQ(normal_to_entity_own_par(b.ent(), q, 0, nullptr, &s, &d), K_OK);
    EXPECT_NEAR(s, x + 1, 1e-9);
    const double start = 1.9; // own scale
    ASSERT_EQ(normal_to_entity_own_par(b.ent(), q, 0, &start, &s, &d), K_OK);
    EXPECT_NEAR(s, x + 1, 1e-9);
    double u = -1;
    ASSERT_EQ(normal_to_entity_own_par(b.ent(), q, 1, nullptr, &u, &d), K_OK);
    EXPECT_NEAR(u, (x + 1) / 2, 1e-9);
    // The conversions, and the flip reverses the unit parameter.
    EXPECT_NEAR(ent_par_to_unit(b.ent(), 0.5), 0.25, 1e-15);
    EXPECT_NEAR(unit_par_to_ent(b.ent(), 0.25), 0.5, 1e-15);
    b.b->flip = -1;
    EXPECT_NEAR(ent_par_to_unit(b.ent(), 0.5), 0.75, 1e-15);
    EXPECT_NEAR(unit_par_to_ent(b.ent(), 0.75), 0.5, 1e-15);
    ASSERT_EQ(normal_to_entity_own_par(b.ent(), q, 0, nullptr, &s, &d), K_OK);
    EXPECT_NEAR(s, x + 1, 1e-9); // the same point of the curve in its own scale
    ent_ptr line = owned(sectools_test::line_entity(0, 0, 0, 1, 0, 0));
    EXPECT_EQ(normal_to_entity_own_par(line.get(), q, 0, nullptr, &s, &d), K_INVALID_INPUT);
}

TEST(normal_to_entity, guess_cache_gives_the_same_feet) {
    ent_ptr c = ent_test::xy_circle(0, 0, 1);
    norm_guess_cache* cache = reinterpret_cast<norm_guess_cache*>(1);
    alloc_norm_guess_cache(c.get(), &cache);
    EXPECT_EQ(cache, nullptr); // circles take the closed form
    bspl_test::b_spline_ent b(3, {0, 0, 0, 0, 0.5, 1, 1, 1, 1},
                              {0, 0, 0, 1, 2, 0, 2, -1, 1, 3, 1, 0, 4, 0, 0});
    alloc_norm_guess_cache(b.ent(), &cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->kind, NORM_GUESS_POLYLINE);
    const double pts[][3] = {{1, 1, 0}, {2.5, 0, 2}, {-1, 0, 0}, {3.5, 1, -1}};
    for (const auto& q : pts) {
        double t1 = -1, d1 = -1, t2 = -2, d2 = -2;
        ASSERT_EQ(normal_to_entity(b.ent(), q, nullptr, &t1, &d1), K_OK);
        ASSERT_EQ(normal_to_entity_w_cache(b.ent(), cache, q, &t2, &d2), K_OK);
        EXPECT_NEAR(t1, t2, 1e-9);
        EXPECT_NEAR(d1, d2, 1e-9);
        // The foot is nearer than any of a dense set of curve points.
        for (int i = 0; i <= 400; ++i) {
            double p[3];
            eval_section_entity(b.ent(), i / 400.0, p, nullptr, nullptr);
            EXPECT_LE(d2, dist3(p, q) + 1e-12);
        }
    }
    free_norm_guess_cache(cache);
    free_norm_guess_cache(nullptr);
}

TEST(project_pnt_on_entity, clamps_to_the_entity) {
    ent_ptr line = owned(sectools_test::line_entity(0, 0, 0, 2, 0, 0));
    struct {
        double q[3];
        double t, d;
    } const cases[] = {{{1, 1, 0}, 0.5, 1.0}, {{5, 4, 0}, 1.0, 5.0}, {{-3, 0, 4}, 0.0, 5.0}};
    for (const auto& c : cases) {
        double t = -1, d = -1;
        EXPECT_NEAR(project_pnt_on_entity(c.q, line.get(), nullptr, &t, &d), c.d, 1e-12);
        EXPECT_NEAR(t, c.t, 1e-12);
        EXPECT_NEAR(d, c.d, 1e-12);
    }
    // A full circle brings a foot found past a turn back into [0, 1).
    ent_ptr circle = ent_test::xy_circle(0, 0, 1);
    const double q[3] = {0, -2, 0};
    const double guess = 1.7;
    double t = -1, d = -1;
    EXPECT_NEAR(project_pnt_on_entity(q, circle.get(), &guess, &t, &d), 1.0, 1e-12);
    EXPECT_NEAR(t, 0.75, 1e-12);
}

} // namespace
