// Newton solvers on entity pairs against crossings, touching points and closest points known in
// closed form: lines, circles and an ellipse; far crossings of lines, tangent and barely missing
// circles, the window and damping rules of the step check, the transversal solve in space, the
// extreme of a coordinate and the crossing of two lines from their slopes.
#include <kernel/status.h>
#include <qb/newton.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_pair_newton.h>

#include <sectools_test/bspline_entities.h>
#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ent_test;

// The full ellipse x^2/a^2 + y^2/b^2 = 1 about (cx, cy) in the xy plane.
ent_ptr epn_ellipse(double a, double b, double cx = 0.0, double cy = 0.0) {
    ent_ptr o;
    auto* c = make<sec_conic>(SEC_ENT_FULL_ELLIPSE, o);
    c->t0 = 0, c->t1 = 2 * kPi, c->c1 = a, c->c2 = b;
    for (int i = 0; i < 3; ++i)
        set3(c->local_sys[i], i == 0, i == 1, i == 2);
    set3(c->local_sys[3], cx, cy, 0);
    set3(c->end1, cx + a, cy, 0);
    set3(c->end2, cx + a, cy, 0);
    c->flip = 1;
    return o;
}

ent_ptr line3(double x0, double y0, double z0, double x1, double y1, double z1) {
    ent_ptr o;
    auto* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end1, x0, y0, z0);
    set3(l->end2, x1, y1, z1);
    l->flip = 1;
    return o;
}

void point_at(const sec_entity* e, double t, double* p) {
    ASSERT_EQ(eval_section_entity(e, t, p, nullptr, nullptr), K_OK);
}

double circle_param(double cx, double cy, double x, double y) {
    double a = std::atan2(y - cy, x - cx);
    if (a < 0)
        a += 2 * kPi;
    return a / (2 * kPi);
}

// ---- Crossings in XY ---------------------------------------------------------------------------

struct xy_case {
    const char* name;
    ent_ptr (*a)();
    ent_ptr (*b)();
    double u0, v0; // start
    double x, y;   // the crossing, by hand
    double u, v;   // its parameters, by hand
};

const xy_case kXyCases[] = {
    // Two lines crossing a million lengths beyond the first one's end.
    {"far_lines", [] { return xy_line(0, 0, 1, 0); }, [] { return xy_line(1e6, -1, 1e6, 1); }, 0.5,
     0.5, 1e6, 0.0, 1e6, 0.5},
    // y = 1 against the circle of radius 2: x = sqrt(3), the circle at 30 degrees.
    {"line_circle", [] { return xy_line(-3, 1, 3, 1); }, [] { return xy_circle(0, 0, 2); }, 0.7,
     0.1, std::sqrt(3.0), 1.0, (std::sqrt(3.0) + 3) / 6, 1.0 / 12},
    {"line_circle_left", [] { return xy_line(-3, 1, 3, 1); }, [] { return xy_circle(0, 0, 2); },
     0.3, 0.4, -std::sqrt(3.0), 1.0, (3 - std::sqrt(3.0)) / 6, 5.0 / 12},
    // Circles of radius 5 about (0, 0) and (8, 0) cross at (4, 3) and (4, -3).
    {"circle_circle", [] { return xy_circle(0, 0, 5); }, [] { return xy_circle(8, 0, 5); }, 0.12,
     0.33, 4, 3, circle_param(0, 0, 4, 3), circle_param(8, 0, 4, 3)},
    {"circle_circle_low", [] { return xy_circle(0, 0, 5); }, [] { return xy_circle(8, 0, 5); },
     0.88, 0.63, 4, -3, circle_param(0, 0, 4, -3), circle_param(8, 0, 4, -3)},
    // x = 2 against x^2/16 + y^2/4 = 1: y = sqrt(3), the ellipse at the angle 60 degrees.
    {"line_ellipse", [] { return xy_line(2, -5, 2, 5); }, [] { return epn_ellipse(4, 2); }, 0.6,
     0.2, 2, std::sqrt(3.0), (5 + std::sqrt(3.0)) / 10, 1.0 / 6},
};

TEST(EntPairNewton, CrossingsInXyMatchClosedForms) {
    for (const auto& c : kXyCases) {
        SCOPED_TRACE(c.name);
        ent_ptr a = c.a(), b = c.b();
        ent_pair_newton pair{a.get(), b.get(), 0, {}};
        double u = c.u0, v = c.v0;
        ASSERT_EQ(ent_pair_xy_x(&pair, &u, &v), 0);
        EXPECT_NEAR(u, c.u, 1e-9 * std::max(1.0, std::fabs(c.u)));
        EXPECT_NEAR(v, c.v, 1e-9);
        double p[3], q[3];
        point_at(a.get(), u, p);
        point_at(b.get(), v, q);
        EXPECT_NEAR(p[0], c.x, 1e-8);
        EXPECT_NEAR(p[1], c.y, 1e-8);
        EXPECT_NEAR(q[0], c.x, 1e-8);
        EXPECT_NEAR(q[1], c.y, 1e-8);
    }
}

TEST(EntPairNewton, ClosedEntityParameterComesBackIntoItsPeriod) {
    // y = -1 against the circle of radius 2 at -30 degrees: started just below 0 on the circle,
    // the solve ends at -1/12 and hands back 11/12, inside the circle's period.
    ent_ptr line = xy_line(-3, -1, 3, -1), circle = xy_circle(0, 0, 2);
    ent_pair_newton pair{line.get(), circle.get(), 0, {}};
    double u = 0.75, v = -0.05;
    ASSERT_EQ(ent_pair_xy_x(&pair, &u, &v), 0);
    EXPECT_NEAR(v, 11.0 / 12, 1e-9);
    EXPECT_NEAR(u, (std::sqrt(3.0) + 3) / 6, 1e-9);
}

// ---- Touching and barely missing ---------------------------------------------------------------

TEST(EntPairNewton, TouchingCirclesFoundByTheTangencyFallback) {
    // Radii 1 and 2, centres 3 apart: they touch at (1, 0), parameters 0 and 1/2.
    ent_ptr a = xy_circle(0, 0, 1), b = xy_circle(3, 0, 2);
    ent_pair_newton pair{a.get(), b.get(), 0, {}};
    double u = 0.02, v = 0.47;
    const int crossing = newton_ent_pair(&pair, &u, &v, &ent_pair_xy_x_fcn, nullptr);
    EXPECT_TRUE(crossing == QB_SOLVE_LIMIT || crossing == QB_SOLVE_GAVE_UP) << crossing;
    u = 0.02, v = 0.47;
    ASSERT_EQ(ent_pair_xy_x(&pair, &u, &v), 0);
    double p[3];
    point_at(a.get(), u, p);
    EXPECT_NEAR(p[0], 1.0, 1e-7);
    EXPECT_NEAR(p[1], 0.0, 1e-7);
    EXPECT_NEAR(u - std::round(u), 0.0, 1e-7);
    EXPECT_NEAR(v, 0.5, 1e-7);
}

TEST(EntPairNewton, TangencySolverFindsTheCommonNormal) {
    // A line y = 1 touching the unit circle at its top (t = 1/4), and an ellipse x^2/16 +
    // y^2/4 = 1 touched by y = 2 at its top (angle 90 degrees, t = 1/4).
    struct touch {
        ent_ptr (*a)();
        ent_ptr (*b)();
        double u0, v0, u, v;
    };
    const touch cases[] = {
        {[] { return xy_line(-2, 1, 2, 1); }, [] { return xy_circle(0, 0, 1); }, 0.6, 0.2, 0.5,
         0.25},
        {[] { return xy_line(-6, 2, 6, 2); }, [] { return epn_ellipse(4, 2); }, 0.45, 0.3, 0.5,
         0.25},
    };
    for (const auto& c : cases) {
        ent_ptr a = c.a(), b = c.b();
        ent_pair_newton pair{a.get(), b.get(), 0, {}};
        double u = c.u0, v = c.v0;
        ASSERT_EQ(ent_pair_tangency(&pair, &u, &v), 0);
        EXPECT_NEAR(u, c.u, 1e-9);
        EXPECT_NEAR(v, c.v, 1e-9);
        // As a crossing the touching point is found through the fallback.
        u = c.u0, v = c.v0;
        EXPECT_EQ(ent_pair_xy_x(&pair, &u, &v), 0);
        EXPECT_NEAR(v, c.v, 1e-6);
    }
}

TEST(EntPairNewton, NearTangentCrossingsAreTwoDistinctPoints) {
    // y = 1 - 1e-6 cuts the unit circle at x = +-sqrt(2e-6 - 1e-12).
    const double h = 1e-6, x = std::sqrt(2 * h - h * h);
    ent_ptr line = xy_line(-2, 1 - h, 2, 1 - h), circle = xy_circle(0, 0, 1);
    ent_pair_newton pair{line.get(), circle.get(), 0, {}};
    for (int side : {1, -1}) {
        // Started within a polyline's reach of each: 0.002 along the line, 0.0003 round.
        double u = 0.5 + side * 0.0005, v = 0.25 - side * 0.0003;
        ASSERT_EQ(ent_pair_xy_x(&pair, &u, &v), 0);
        double p[3];
        point_at(line.get(), u, p);
        EXPECT_NEAR(p[0], side * x, 1e-9);
        EXPECT_NEAR(v, circle_param(0, 0, side * x, 1 - h), 1e-9);
    }
}

TEST(EntPairNewton, BadPairsEndWithAStatusWithinTheLimit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct bad {
        const char* name;
        ent_ptr (*a)();
        ent_ptr (*b)();
        double u0, v0;
        bool touching_allowed; // 0 is a correct answer
    };
    const bad cases[] = {
        // Centres 3.01 apart, radii 1 and 2: they miss by 0.01.
        {"barely_missing", [] { return xy_circle(0, 0, 1); }, [] { return xy_circle(3.01, 0, 2); },
         0.02, 0.47, false},
        {"parallel_lines", [] { return xy_line(0, 0, 1, 0); }, [] { return xy_line(0, 1, 1, 1); },
         0.5, 0.5, false},
        {"apart_circles", [] { return xy_circle(0, 0, 1); }, [] { return xy_circle(10, 0, 1); },
         0.1, 0.6, false},
        {"coincident_circles", [] { return xy_circle(0, 0, 1); }, [] { return xy_circle(0, 0, 1); },
         0.1, 0.3, true},
        {"overlapping_lines", [] { return xy_line(0, 0, 2, 0); },
         [] { return xy_line(1, 0, 3, 0); }, 0.2, 0.9, true},
        {"nan_start", [] { return xy_circle(0, 0, 1); }, [] { return xy_circle(1, 0, 1); }, nan,
         0.2, false},
        {"inf_start", [] { return xy_line(0, 0, 1, 0); }, [] { return xy_circle(1, 0, 1); }, inf,
         0.2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ent_ptr a = c.a(), b = c.b();
        ent_pair_newton pair{a.get(), b.get(), 0, {}};
        double u = c.u0, v = c.v0;
        const int st = ent_pair_xy_x(&pair, &u, &v);
        if (st == 0) {
            EXPECT_TRUE(c.touching_allowed);
            double p[3], q[3];
            point_at(a.get(), u, p);
            point_at(b.get(), v, q);
            EXPECT_LT(std::hypot(p[0] - q[0], p[1] - q[1]), 1e-6);
        }
        u = c.u0, v = c.v0;
        const int t = ent_pair_tangency(&pair, &u, &v);
        const int k = ent_pair_closest(&pair, &u, &v);
        // Every solve came back; none of them took more than its step limit.
        EXPECT_LE(pair.iter, 10);
        (void)t, (void)k;
    }
}

// ---- Windows and the step check ---------------------------------------------------------------

int g_epn_calls = 0;
int epn_counting_fcn(const double*, double* f, double* jac, int mode, void*) {
    ++g_epn_calls;
    if (mode != 0)
        return 1;
    f[0] = f[1] = 0;
    jac[0] = jac[3] = 1;
    jac[1] = jac[2] = 0;
    return 0;
}

TEST(EntPairNewton, StartOutsideTheWindowIsRefusedWithoutEvaluation) {
    bspl_test::b_spline_ent s(1, {0, 0, 1, 1}, {0, 0, 0, 1, 1, 0});
    ent_ptr circle = xy_circle(0, 0, 1), line = xy_line(0, 0, 1, 0);
    struct start {
        const sec_entity* a;
        const sec_entity* b;
        double u, v;
        int expected;
    };
    const start cases[] = {
        {s.ent(), circle.get(), 6.0, 0.5, ENT_PAIR_OUT_OF_WINDOW},
        {s.ent(), circle.get(), 0.5, -4.6, ENT_PAIR_OUT_OF_WINDOW},
        {circle.get(), s.ent(), 5.5, 5.5, 0}, // on the edge: inside
        {line.get(), circle.get(), 5e7, 0.5, 0},
        {line.get(), circle.get(), 5.1e7, 0.5, ENT_PAIR_OUT_OF_WINDOW},
    };
    for (const auto& c : cases) {
        g_epn_calls = 0;
        ent_pair_newton pair{c.a, c.b, 0, {}};
        double u = c.u, v = c.v;
        EXPECT_EQ(newton_ent_pair(&pair, &u, &v, &epn_counting_fcn, nullptr), c.expected);
        if (c.expected != 0)
            EXPECT_EQ(g_epn_calls, 0);
    }
    // A window of the caller's replaces the default of a curve, never that of a line.
    const double win[4] = {-100, 100, -0.1, 0.1};
    ent_pair_newton pair{line.get(), s.ent(), 0, {}};
    double u = 5e7, v = 0.5;
    EXPECT_EQ(newton_ent_pair(&pair, &u, &v, &epn_counting_fcn, win), ENT_PAIR_OUT_OF_WINDOW);
    u = 0.5, v = 0.05;
    EXPECT_EQ(newton_ent_pair(&pair, &u, &v, &epn_counting_fcn, win), 0);
    EXPECT_DOUBLE_EQ(pair.win[0][0], -49999999.5);
    EXPECT_DOUBLE_EQ(pair.win[1][1], 0.1);
}

TEST(EntPairNewton, StepCheckDampsCutsAndAccepts) {
    ent_pair_newton pair{nullptr, nullptr, 0, {{0, 1}, {0, 1}}};
    const double x[2] = {0.5, 0.5};
    struct step_case {
        int iter_before;
        double s0, s1;
        double out0, out1;
        int accepted;
    };
    const step_case cases[] = {
        {0, 0.3, -0.3, 0.1, -0.1, 0},       // first step: a third
        {1, 0.3, 0.2, 0.15, 0.1, 0},        // second: a half
        {2, 0.3, 0.2, 0.3, 0.2, 0},         // then whole
        {2, 0.9, 0.0, 0.5, 0.0, 0},         // x - step below 0: cut at the low edge
        {2, 0.0, -0.8, 0.0, -0.5, 0},       // above 1: cut at the high edge
        {2, 1e-10, -1e-9, 1e-10, -1e-9, 1}, // small: converged
        {0, 3e-9, 0.0, 1e-9, 0.0, 1},       // small once damped
        {2, 2e-9, 0.0, 2e-9, 0.0, 0},
    };
    for (const auto& c : cases) {
        pair.iter = c.iter_before;
        double step[2] = {c.s0, c.s1};
        EXPECT_EQ(ent_pair_step_check(&pair, x, step), c.accepted);
        EXPECT_NEAR(step[0], c.out0, 1e-15);
        EXPECT_NEAR(step[1], c.out1, 1e-15);
        EXPECT_EQ(pair.iter, c.iter_before + 1);
    }
}

// ---- Closest points and the transversal crossing in space ---------------------------------------

TEST(EntPairNewton, ClosestPointsInSpace) {
    struct closest {
        ent_ptr (*a)();
        ent_ptr (*b)();
        double u0, v0, u, v, gap;
    };
    const closest cases[] = {
        // Skew lines: the x axis and the line x = 0.3, z = 1 along y.
        {[] { return line3(0, 0, 0, 1, 0, 0); }, [] { return line3(0.3, -1, 1, 0.3, 1, 1); }, 0.9,
         0.1, 0.3, 0.5, 1.0},
        // The unit circle and the vertical line through (2, 0): (1, 0, 0) and (2, 0, 0).
        {[] { return xy_circle(0, 0, 1); }, [] { return line3(2, 0, -1, 2, 0, 1); }, 0.03, 0.4, 0.0,
         0.5, 1.0},
    };
    for (const auto& c : cases) {
        ent_ptr a = c.a(), b = c.b();
        ent_pair_newton pair{a.get(), b.get(), 0, {}};
        double u = c.u0, v = c.v0;
        ASSERT_EQ(ent_pair_closest(&pair, &u, &v), 0);
        EXPECT_NEAR(u, c.u, 1e-9);
        EXPECT_NEAR(v, c.v, 1e-9);
        double p[3], q[3];
        point_at(a.get(), u, p);
        point_at(b.get(), v, q);
        EXPECT_NEAR(std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                              (p[2] - q[2]) * (p[2] - q[2])),
                    c.gap, 1e-9);
    }
}

TEST(EntPairNewton, TransversalCrossingInSpace) {
    // Lines in the plane x + y + z = 1... simply: the diagonal of the unit cube's face y = 0
    // against the line through (0.5, -1, 0.5) along y.
    ent_ptr a = line3(0, 0, 0, 1, 0, 1), b = line3(0.5, -1, 0.5, 0.5, 1, 0.5);
    double u = 0.2, v = 0.9;
    ASSERT_EQ(ent_x_ent_3d_newton(a.get(), b.get(), &u, &v), 0);
    EXPECT_NEAR(u, 0.5, 1e-9);
    EXPECT_NEAR(v, 0.5, 1e-9);
    // The circle of radius 1 in z = 0 against the vertical line through (0.6, 0.8).
    ent_ptr c = xy_circle(0, 0, 1), l = line3(0.6, 0.8, -2, 0.6, 0.8, 2);
    u = 0.13, v = 0.4;
    ASSERT_EQ(ent_x_ent_3d_newton(c.get(), l.get(), &u, &v), 0);
    EXPECT_NEAR(u, circle_param(0, 0, 0.6, 0.8), 1e-9);
    EXPECT_NEAR(v, 0.5, 1e-9);

    // Parallel tangents: 13, nothing written.
    ent_ptr p = line3(0, 1, 0, 1, 1, 0);
    ent_ptr x = line3(0, 0, 0, 1, 0, 0);
    u = 0.3, v = 0.7;
    EXPECT_EQ(ent_x_ent_3d_newton(x.get(), p.get(), &u, &v), ENT_PAIR_PARALLEL);
    EXPECT_EQ(u, 0.3);
    // Skew lines 1 apart converge in the plane but are no common point: 33.
    ent_ptr s = line3(0.5, -1, 1, 0.5, 1, 1);
    u = 0.3, v = 0.7;
    EXPECT_EQ(ent_x_ent_3d_newton(x.get(), s.get(), &u, &v), ENT_PAIR_NOT_COMMON);
    EXPECT_EQ(u, 0.3);
    EXPECT_EQ(v, 0.7);
    // Not finite: refused.
    u = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ent_x_ent_3d_newton(x.get(), s.get(), &u, &v), K_INVALID_INPUT);
}

// ---- Extreme of a coordinate ------------------------------------------------------------------

TEST(EntPairNewton, CoordinateExtremeOfCircleAndEllipse) {
    ent_ptr c = xy_circle(1, 1, 2), e = epn_ellipse(4, 2, 1, -1);
    struct extreme {
        const sec_entity* ent;
        int k;
        double t0, t;
    };
    const extreme cases[] = {
        {c.get(), 1, 0.2, 0.25},  {c.get(), 0, 0.45, 0.5}, {c.get(), 0, 0.97, 1.0},
        {e.get(), 1, 0.71, 0.75}, {e.get(), 0, 0.55, 0.5},
    };
    for (const auto& x : cases) {
        double t = x.t0;
        ASSERT_EQ(ent_coord_extreme(x.ent, x.k, &t), 0);
        EXPECT_NEAR(t, x.t, 1e-9);
    }
    double t = 0.2;
    EXPECT_EQ(ent_coord_extreme(c.get(), 3, &t), K_INVALID_INPUT);
    // A line has no extreme: the derivative is constant, the solve gives up.
    ent_ptr l = xy_line(0, 0, 1, 2);
    t = 0.5;
    EXPECT_NE(ent_coord_extreme(l.get(), 1, &t), 0);
}

// ---- Lines from their slopes ------------------------------------------------------------------

TEST(EntPairNewton, LineCrossingFromSlopes) {
    struct slopes {
        double a[4], b[4];
        int status;
        double x, y;
    };
    const slopes cases[] = {
        {{0, 0, 2, 2}, {0, 2, 2, 0}, 0, 1, 1},
        {{1, -5, 1, 5}, {0, 0, 2, 4}, 0, 1, 2},      // the first vertical
        {{0, 1, 4, 3}, {3, -5, 3, 5}, 0, 3, 2.5},    // the second vertical
        {{0, 0, 1, 1}, {0, 1, 1, 2}, 18, 0, 0},      // parallel
        {{0, 0, 0, 1}, {2, 0, 2, 1}, 18, 0, 0},      // both vertical
        {{1, 1, 1, 1}, {0, 0, 1, 2}, 18, 0, 0},      // no length
        {{0, 0, 10, 0}, {0, 1, 10, 0.5}, 18, 20, 0}, // at 2.9 degrees: past the cosine limit
    };
    for (const auto& c : cases) {
        ent_ptr a = xy_line(c.a[0], c.a[1], c.a[2], c.a[3]);
        ent_ptr b = xy_line(c.b[0], c.b[1], c.b[2], c.b[3]);
        double out[3] = {7, 7, 7};
        EXPECT_EQ(line_x_line_slopes(a.get(), b.get(), out, 1e-9, 0.998), c.status);
        EXPECT_NEAR(out[0], c.x, 1e-12);
        EXPECT_NEAR(out[1], c.y, 1e-12);
        EXPECT_EQ(out[2], 0.0);
    }
    ent_ptr circle = xy_circle(0, 0, 1), line = xy_line(0, 0, 1, 1);
    double out[3];
    EXPECT_EQ(line_x_line_slopes(line.get(), circle.get(), out, 1e-9, 0.9), K_INVALID_INPUT);
}

} // namespace
