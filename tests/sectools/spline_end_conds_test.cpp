// End conditions of interpolating splines and the grid, chunked-array, second-derivative and
// least-squares forms of the tangent computation, against curves whose derivatives are known in
// closed form: polynomials of low degree that a spline reproduces exactly, and circles.
#include <qb/har.h>
#include <qb/linalg.h>
#include <qb/xar.h>
#include <sectools/arc_3_points.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <sectools/spline_compute.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

using curve_fn = std::function<void(double, double*, double*)>;

// Points of a curve at parameters, and its derivatives there.
struct sampled {
    std::vector<double> p, d;
};
sampled sample(const curve_fn& f, const std::vector<double>& t) {
    sampled s{std::vector<double>(t.size() * 3), std::vector<double>(t.size() * 3)};
    for (size_t k = 0; k < t.size(); ++k)
        f(t[k], &s.p[k * 3], &s.d[k * 3]);
    return s;
}

// The parabola Q(u) = (1 + 2u - 3u^2, u^2, 4 - u).
void parabola(double u, double* p, double* d) {
    p[0] = 1 + 2 * u - 3 * u * u, p[1] = u * u, p[2] = 4 - u;
    if (d)
        d[0] = 2 - 6 * u, d[1] = 2 * u, d[2] = -1;
}
// The cubic C(u) = (u^3 - u, 2 - u^2 + 0.5 u^3, 3u), with C'' = (6u, -2 + 3u, 0).
void cubic(double u, double* p, double* d) {
    p[0] = u * u * u - u, p[1] = 2 - u * u + 0.5 * u * u * u, p[2] = 3 * u;
    if (d)
        d[0] = 3 * u * u - 1, d[1] = -2 * u + 1.5 * u * u, d[2] = 3;
}
void cubic_2nd(double u, double* a) {
    a[0] = 6 * u, a[1] = -2 + 3 * u, a[2] = 0;
}
// The circle of radius 2 about (1, -1, 3) in the plane z = 3, by arc length s.
constexpr double kR = 2.0;
void circle(double s, double* p, double* d) {
    const double a = s / kR;
    p[0] = 1 + kR * std::cos(a), p[1] = -1 + kR * std::sin(a), p[2] = 3;
    if (d)
        d[0] = -std::sin(a), d[1] = std::cos(a), d[2] = 0;
}

void expect_tangents(const std::vector<double>& got, const std::vector<double>& want, double tol,
                     const char* what) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << what << " knot " << i / 3 << " component " << i % 3;
}

const std::vector<double> kUneven = {0.0, 0.4, 0.7, 1.6, 2.0, 3.1, 3.3};

// ---- The circle through three points -------------------------------------------------------

TEST(Arc3Points, CircleThroughThreePointsOfAKnownCircle) {
    // Points of the circle of radius 2 about (1, -1, 3) at angles 0.3, 1.4 and 2.9 (counter-
    // clockwise about +z): the angle from the first to the third is 2.6.
    double p[3], q[3], r[3];
    circle(0.3 * kR, p, nullptr);
    circle(1.4 * kR, q, nullptr);
    circle(2.9 * kR, r, nullptr);
    double radius = 0, centre[3], x[3], y[3], angle = 0;
    ASSERT_EQ(arc_3_points(p, q, r, &radius, centre, x, y, &angle), ARC3_FOUND);
    EXPECT_NEAR(radius, 2.0, 1e-12);
    ent_test::expect_xyz(centre, 1, -1, 3, 1e-12);
    ent_test::expect_xyz(x, std::cos(0.3), std::sin(0.3), 0, 1e-12);
    ent_test::expect_xyz(y, -std::sin(0.3), std::cos(0.3), 0, 1e-12);
    EXPECT_NEAR(angle, 2.6, 1e-12);
    // Turning the other way round: q beyond r, so the arc from p through q to r is the long one.
    double q2[3];
    circle(4.0 * kR, q2, nullptr);
    ASSERT_EQ(arc_3_points(p, q2, r, &radius, centre, x, y, &angle), ARC3_FOUND);
    EXPECT_NEAR(angle, 2 * kPi - 2.6, 1e-12);
    ent_test::expect_xyz(y, std::sin(0.3), -std::cos(0.3), 0, 1e-12);
}

struct arc3_case {
    const char* what;
    double q[3], r[3];
    int status;
    double angle;
};

TEST(Arc3Points, TriplesWithoutACircle) {
    const double p[3] = {1, 1, 1};
    const arc3_case cases[] = {
        {"collinear, same side", {2, 1, 1}, {4, 1, 1}, ARC3_COLLINEAR, 3.0 / 1e11},
        {"collinear, p between", {2, 1, 1}, {-1, 1, 1}, ARC3_COLLINEAR, 2 * kPi - 2.0 / 1e11},
        {"r at p", {2, 1, 1}, {1, 1, 1}, ARC3_COLLINEAR, 2 * kPi},
        {"q at p", {1, 1, 1}, {3, 1, 1}, ARC3_COLLINEAR, 2.0 / 1e11},
    };
    for (const arc3_case& c : cases) {
        double radius = 0, angle = -1, centre[3] = {7, 7, 7};
        EXPECT_EQ(arc_3_points(p, c.q, c.r, &radius, centre, nullptr, nullptr, &angle), c.status)
            << c.what;
        EXPECT_EQ(radius, 1e11) << c.what;
        EXPECT_NEAR(angle, c.angle, 1e-15) << c.what;
        EXPECT_EQ(centre[0], 7.0) << c.what; // not written
    }
}

TEST(Arc3Points, ThirdPointWithinTheToleranceOfTheCentre) {
    // The unit circle through p = (1, 0), q = (-1, 0) and r at 135 degrees: with a tolerance of
    // 0.9 both coordinates of r about the centre (|x| = |y| = 0.707) lie within it, so r counts
    // as the centre; with tolerance 0 the circle is found.
    const double h = std::sqrt(0.5);
    const double p[3] = {1, 0, 0}, q[3] = {-1, 0, 0}, r[3] = {-h, h, 0};
    double radius = 0, angle = 0, centre[3];
    ASSERT_EQ(arc_3_points(p, q, r, &radius, centre, nullptr, nullptr, &angle), ARC3_FOUND);
    EXPECT_NEAR(radius, 1.0, 1e-14);
    EXPECT_NEAR(angle, 2 * kPi - 0.75 * kPi, 1e-14); // the way through q
    const double c = std::sqrt((1 + h) * (1 + h) + h * h);
    EXPECT_EQ(arc_3_points_tol(p, q, r, 0.9, &radius, centre, nullptr, nullptr, &angle),
              ARC3_AT_CENTRE);
    EXPECT_EQ(radius, 1e11);
    EXPECT_NEAR(angle, c / 1e11, 1e-25);
    ent_test::expect_xyz(centre, 0, 0, 0, 1e-14);
    // A point within the tolerance of p counts as p.
    const double near_p[3] = {1 + 1e-8, 0, 0};
    EXPECT_EQ(arc_3_points_tol(p, q, near_p, 1e-6, &radius, nullptr, nullptr, nullptr, &angle),
              ARC3_COLLINEAR);
    EXPECT_NEAR(angle, 2 * kPi, 1e-12);
}

// ---- End conditions -------------------------------------------------------------------------

TEST(ComputeSplineEnds, ParabolicEndsReproduceAParabola) {
    const sampled s = sample(parabola, kUneven);
    const int32_t n = int32_t(kUneven.size());
    std::vector<double> m(s.p.size(), 77.0);
    ASSERT_EQ(compute_spline(n, 1, 3, s.p.data(), 1, kUneven.data(),
                             SPL_COND_PARAB_START | SPL_COND_PARAB_END, m.data()),
              SPL_OK);
    expect_tangents(m, s.d, 1e-12, "parabolic");
    // Each end alone, the other not-a-knot: still the parabola.
    for (int32_t flags : {int32_t(SPL_COND_PARAB_START), int32_t(SPL_COND_PARAB_END)}) {
        std::vector<double> one(s.p.size(), 0.0);
        ASSERT_EQ(compute_spline(n, 1, 3, s.p.data(), 1, kUneven.data(), flags, one.data()),
                  SPL_OK);
        expect_tangents(one, s.d, 1e-12, flags == SPL_COND_PARAB_START ? "start" : "end");
    }
}

TEST(ComputeSplineEnds, ParabolicEndsBeatNaturalEndsOnAParabola) {
    // The natural end is wrong for a parabola (its second derivative is not zero): the end
    // tangent of the natural spline misses, the parabolic one does not.
    const sampled s = sample(parabola, kUneven);
    const int32_t n = int32_t(kUneven.size());
    std::vector<double> nat(s.p.size(), 0.0);
    ASSERT_EQ(compute_spline(n, 1, 3, s.p.data(), 1, kUneven.data(),
                             SPL_COND_NAT_START | SPL_COND_NAT_END, nat.data()),
              SPL_OK);
    EXPECT_GT(std::fabs(nat[0] - s.d[0]), 0.1);
}

TEST(ComputeSplineEnds, CircularEndsGiveTheCircleTangentAtBothEnds) {
    // Points of a circle at parameters equal to arc length: the circle's tangents are unit and
    // the end tangents come out exactly so; the inner ones stay close to the circle's.
    std::vector<double> t;
    for (double a : {0.0, 0.35, 0.9, 1.2, 1.8, 2.1, 2.7})
        t.push_back(a * kR);
    const sampled s = sample(circle, t);
    const int32_t n = int32_t(t.size());
    std::vector<double> m(s.p.size(), 0.0);
    ASSERT_EQ(compute_spline(n, 1, 3, s.p.data(), 1, t.data(),
                             SPL_COND_CIRC_START | SPL_COND_CIRC_END, m.data()),
              SPL_OK);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(m[c], s.d[c], 1e-12) << c;
        EXPECT_NEAR(m[(n - 1) * 3 + c], s.d[(n - 1) * 3 + c], 1e-12) << c;
    }
    for (int32_t k = 1; k + 1 < n; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[k * 3 + c], s.d[k * 3 + c], 5e-3) << k << " " << c;
}

TEST(ComputeSplineEnds, CircularStartOnTheArcLengthOfThreePoints) {
    // Unequal parameters: the start tangent is tangent to the circle and as long as the arc from
    // the first to the third point over the parameter span.
    const double t[3] = {0.0, 1.0, 5.0};
    double p[9];
    circle(0.2 * kR, p, nullptr);
    circle(0.7 * kR, p + 3, nullptr);
    circle(1.5 * kR, p + 6, nullptr);
    double m[9] = {};
    ASSERT_EQ(compute_spline(3, 1, 3, p, 1, t, SPL_COND_CIRC_START | SPL_COND_NAT_END, m), SPL_OK);
    const double len = kR * 1.3 / 5.0;
    ent_test::expect_xyz(m, -len * std::sin(0.2), len * std::cos(0.2), 0, 1e-12);
}

TEST(ComputeSplineEnds, CircularEndsOnCollinearPointsTakeTheChordSlope) {
    const double t[4] = {0.0, 1.0, 3.0, 4.0};
    const double p[12] = {0, 0, 0, 2, 1, 0, 6, 3, 0, 8, 4, 0};
    double m[12] = {};
    ASSERT_EQ(compute_spline(4, 1, 3, p, 1, t, SPL_COND_CIRC_START | SPL_COND_CIRC_END, m), SPL_OK);
    for (int k = 0; k < 4; ++k)
        ent_test::expect_xyz(m + 3 * k, 2, 1, 0, 1e-12);
}

struct two_point_case {
    const char* what;
    int32_t flags;
    double t0[3], t1[3]; // given on entry where the flags say so
    double w0[3], w1[3]; // expected
};

TEST(ComputeSplineEnds, TwoPointConditions) {
    // P0 = (1, 2, 3), P1 = (3, 2, 7) at parameters 1 and 3: chord slope (1, 0, 2).
    const double t[2] = {1.0, 3.0};
    const double p[6] = {1, 2, 3, 3, 2, 7};
    const two_point_case cases[] = {
        {"no condition: the chord", 0, {9, 9, 9}, {9, 9, 9}, {1, 0, 2}, {1, 0, 2}},
        {"start given: the parabola", 1, {0, 1, 0}, {9, 9, 9}, {0, 1, 0}, {2, -1, 4}},
        {"end given: the parabola", 2, {9, 9, 9}, {1, 1, 1}, {1, -1, 3}, {1, 1, 1}},
        {"natural both: the chord", 0x18, {9, 9, 9}, {9, 9, 9}, {1, 0, 2}, {1, 0, 2}},
        {"parabolic both, no third point: the chord",
         0xC0,
         {9, 9, 9},
         {9, 9, 9},
         {1, 0, 2},
         {1, 0, 2}},
        {"start given, end parabolic: the parabola",
         0x81,
         {0, 1, 0},
         {9, 9, 9},
         {0, 1, 0},
         {2, -1, 4}},
        {"both given", 3, {5, 0, 0}, {0, 0, 5}, {5, 0, 0}, {0, 0, 5}},
    };
    for (const two_point_case& c : cases) {
        double m[6] = {c.t0[0], c.t0[1], c.t0[2], c.t1[0], c.t1[1], c.t1[2]};
        ASSERT_EQ(compute_spline(2, 1, 3, p, 1, t, c.flags, m), SPL_OK) << c.what;
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(m[j], c.w0[j], 1e-14) << c.what;
            EXPECT_NEAR(m[3 + j], c.w1[j], 1e-14) << c.what;
        }
    }
}

TEST(ComputeSplineEnds, TwoPointRowsSolveToTheChordWhenNeitherEndHasARow) {
    // The rows alone, for a caller that solves them itself: two points with parabolic ends (no
    // third point) give the chord at both knots.
    const double t[2] = {1.0, 3.0};
    const double p[6] = {1, 2, 3, 3, 2, 7};
    double rhs[6] = {}, sub[2] = {}, diag[2] = {}, super[2] = {};
    set_spline_inner_rows(2, 1, 3, p, 1, t, rhs, sub, diag, super);
    set_spline_end_rows(2, 1, 3, p, 1, t, 0xC0, rhs, sub, diag, super);
    ASSERT_EQ(solve_3_diago_lin(2, 1, 3, sub, diag, super, 1, 1, rhs), 0);
    for (int k = 0; k < 2; ++k)
        ent_test::expect_xyz(rhs + 3 * k, 1, 0, 2, 1e-14);
}

TEST(ComputeSplineEnds, NonFiniteInputIsRefusedAndLeavesTheTangents) {
    const double nan = std::nan(""), inf = INFINITY;
    struct {
        const char* what;
        int knot, component; // where the bad value goes
        bool in_params, in_tangents;
        double value;
        int32_t flags;
    } const cases[] = {
        {"a point NaN", 2, 1, false, false, nan, 0},
        {"a point infinite", 0, 0, false, false, inf, SPL_COND_CLOSED},
        {"a parameter infinite", 3, 0, true, false, inf, 0},
        {"a parameter NaN", 1, 0, true, false, nan, SPL_COND_NAT_START | SPL_COND_NAT_END},
        {"a given start tangent NaN", 0, 2, false, true, nan, SPL_COND_TAN_START},
        {"a given end tangent infinite", 4, 0, false, true, -inf, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> t = {0, 1, 2, 3, 4};
        std::vector<double> p = {0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0, 4, 0, 0};
        std::vector<double> m(15, 5.0);
        if (c.in_params)
            t[c.knot] = c.value;
        else if (c.in_tangents)
            m[c.knot * 3 + c.component] = c.value;
        else
            p[c.knot * 3 + c.component] = c.value;
        const std::vector<double> before = m;
        EXPECT_EQ(compute_spline(5, 1, 3, p.data(), 1, t.data(), c.flags, m.data()), SPL_NONE);
        for (size_t i = 0; i < m.size(); ++i)
            if (!std::isnan(before[i]))
                EXPECT_EQ(m[i], before[i]) << i;
    }
    // A tangent that is not given may hold anything: it is not read.
    std::vector<double> t = {0, 1, 2, 3, 4};
    std::vector<double> p = {0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0, 4, 0, 0};
    std::vector<double> m(15, nan);
    EXPECT_EQ(compute_spline(5, 1, 3, p.data(), 1, t.data(), 0, m.data()), SPL_OK);
    for (double v : m)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(ComputeSplineEnds, NaturalEndsHaveNoSecondDerivative) {
    // The second derivative of the Hermite span at its start: 6 (P1 - P0) / D^2 - (4 T0 + 2 T1)
    // / D; at its end: -6 (P1 - P0) / D^2 + (2 T0 + 4 T1) / D.
    const sampled s = sample(cubic, kUneven);
    const int32_t n = int32_t(kUneven.size());
    std::vector<double> m(s.p.size(), 0.0);
    ASSERT_EQ(compute_spline(n, 1, 3, s.p.data(), 1, kUneven.data(), 0x18, m.data()), SPL_OK);
    const double d0 = kUneven[1] - kUneven[0], db = kUneven[n - 1] - kUneven[n - 2];
    for (int c = 0; c < 3; ++c) {
        const double start = 6 * (s.p[3 + c] - s.p[c]) / (d0 * d0) - (4 * m[c] + 2 * m[3 + c]) / d0;
        const double end = -6 * (s.p[(n - 1) * 3 + c] - s.p[(n - 2) * 3 + c]) / (db * db) +
                           (2 * m[(n - 2) * 3 + c] + 4 * m[(n - 1) * 3 + c]) / db;
        EXPECT_NEAR(start, 0.0, 1e-11) << c;
        EXPECT_NEAR(end, 0.0, 1e-11) << c;
    }
}

TEST(ComputeSplineEnds, ClosedSplineIsSmoothAcrossTheClosingPoint) {
    // A closed curve (cos a + 0.3 cos 2a, sin a, 0.2 sin 3a) sampled at uneven angles; the last
    // point repeats the first. The tangent at the closing point is one, and the second derivative
    // from the last span equals that of the first span there.
    const std::vector<double> a = {0.0, 0.8, 1.5, 2.6, 3.3, 4.4, 5.1, 2 * kPi};
    std::vector<double> p(a.size() * 3);
    for (size_t k = 0; k < a.size(); ++k) {
        p[k * 3] = std::cos(a[k]) + 0.3 * std::cos(2 * a[k]);
        p[k * 3 + 1] = std::sin(a[k]);
        p[k * 3 + 2] = 0.2 * std::sin(3 * a[k]);
    }
    p[(a.size() - 1) * 3] = p[0], p[(a.size() - 1) * 3 + 1] = p[1],
                       p[(a.size() - 1) * 3 + 2] = p[2];
    const int32_t n = int32_t(a.size());
    std::vector<double> m(p.size(), 0.0);
    ASSERT_EQ(compute_spline(n, 1, 3, p.data(), 1, a.data(), SPL_COND_CLOSED, m.data()), SPL_OK);
    const double d0 = a[1] - a[0], db = a[n - 1] - a[n - 2];
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(m[c], m[(n - 1) * 3 + c], 1e-12) << c;
        const double start = 6 * (p[3 + c] - p[c]) / (d0 * d0) - (4 * m[c] + 2 * m[3 + c]) / d0;
        const double end = -6 * (p[(n - 1) * 3 + c] - p[(n - 2) * 3 + c]) / (db * db) +
                           (2 * m[(n - 2) * 3 + c] + 4 * m[(n - 1) * 3 + c]) / db;
        EXPECT_NEAR(start, end, 1e-11) << c;
    }
    // Flags 5 are not closed: the start tangent given, the end not-a-knot.
    std::vector<double> open(p.size(), 0.0);
    open[0] = 0, open[1] = 1, open[2] = 0.6;
    ASSERT_EQ(compute_spline(n, 1, 3, p.data(), 1, a.data(), 5, open.data()), SPL_OK);
    EXPECT_EQ(open[1], 1.0);
    EXPECT_GT(std::fabs(open[(n - 1) * 3 + 1] - open[1]), 1e-3);
}

TEST(ComputeSplineEnds, GridByColumnsSolvesEachColumnAlone) {
    // A 4 x 3 grid with direction 0: four curves of three knots each; every column, computed
    // on its own, gives the same tangents. Parabolic start, natural end.
    const double t[3] = {0.0, 0.5, 2.0};
    std::vector<double> grid(4 * 3 * 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 3; ++c)
                grid[(j * 4 + i) * 3 + c] = std::sin(1.0 + i + 2.0 * c + t[j] * (i + 1));
    std::vector<double> m(grid.size(), 0.0);
    const int32_t flags = SPL_COND_PARAB_START | SPL_COND_NAT_END;
    ASSERT_EQ(compute_spline(4, 3, 3, grid.data(), 0, t, flags, m.data()), SPL_OK);
    for (int i = 0; i < 4; ++i) {
        double col[9], own[9] = {};
        for (int j = 0; j < 3; ++j)
            for (int c = 0; c < 3; ++c)
                col[j * 3 + c] = grid[(j * 4 + i) * 3 + c];
        ASSERT_EQ(compute_spline(3, 1, 3, col, 1, t, flags, own), SPL_OK);
        for (int j = 0; j < 3; ++j)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m[(j * 4 + i) * 3 + c], own[j * 3 + c], 1e-13) << i << " " << j;
    }
}

TEST(ComputeSplineEnds, HugeSplineGivesTheTangentsOfThePlainOne) {
    const sampled s = sample(cubic, kUneven);
    const int32_t n = int32_t(kUneven.size());
    // Blocks of three elements, so that the knots span several blocks.
    void* pts = har_alloc(sizeof(double[3]), 3);
    void* tans = har_alloc(sizeof(double[3]), 3);
    void* params = har_alloc(sizeof(double), 3);
    ASSERT_NE(har_append(pts, n, s.p.data()), nullptr);
    ASSERT_NE(har_append(tans, n, nullptr), nullptr);
    ASSERT_NE(har_append(params, n, kUneven.data()), nullptr);
    EXPECT_EQ(compute_huge_spline(n, 1, 3, pts, 1, params, 0, tans), SPL_OK);
    for (int32_t k = 0; k < n; ++k) {
        const double* got = static_cast<const double*>(har_access(tans, k));
        ent_test::expect_xyz(got, s.d[k * 3], s.d[k * 3 + 1], s.d[k * 3 + 2], 1e-11);
    }
    // Too few parameters: refused.
    void* short_params = har_alloc(sizeof(double), 3);
    har_append(short_params, n - 1, kUneven.data());
    EXPECT_EQ(compute_huge_spline(n, 1, 3, pts, 1, short_params, 0, tans), SPL_NONE);
    har_free(&short_params);
    har_free(&pts);
    har_free(&tans);
    har_free(&params);
}

TEST(ComputeSplineEnds, HugeGridByColumnsAndClosedMatchThePlainOnes) {
    // A 3 x 5 grid whose columns (direction 0) are closed curves: the chunked form gives what
    // the plain form gives, column by column.
    const double t[5] = {0.0, 0.7, 1.5, 2.2, 3.0};
    std::vector<double> grid(3 * 5 * 3);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 3; ++i) {
            const double a = 2 * kPi * t[j] / 3.0;
            double* p = &grid[(j * 3 + i) * 3];
            p[0] = (1 + i) * std::cos(a), p[1] = (2 - 0.5 * i) * std::sin(a), p[2] = i;
        }
    for (int i = 0; i < 3; ++i) // the last row closes on the first exactly
        for (int c = 0; c < 3; ++c)
            grid[(4 * 3 + i) * 3 + c] = grid[i * 3 + c];
    std::vector<double> plain(grid.size(), 0.0);
    ASSERT_EQ(compute_spline(3, 5, 3, grid.data(), 0, t, SPL_COND_CLOSED, plain.data()), SPL_OK);
    void* pts = har_alloc(sizeof(double[3]), 4);
    void* tans = har_alloc(sizeof(double[3]), 4);
    void* params = har_alloc(sizeof(double), 2);
    har_append(pts, 15, grid.data());
    har_append(tans, 15, nullptr);
    har_append(params, 5, t);
    ASSERT_EQ(compute_huge_spline(3, 5, 3, pts, 0, params, SPL_COND_CLOSED, tans), SPL_OK);
    for (int k = 0; k < 15; ++k) {
        const double* got = static_cast<const double*>(har_access(tans, k));
        ent_test::expect_xyz(got, plain[k * 3], plain[k * 3 + 1], plain[k * 3 + 2], 1e-13);
    }
    // Closed: the first and last tangents of every column agree.
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(plain[i * 3 + c], plain[(4 * 3 + i) * 3 + c], 1e-13);
    har_free(&pts);
    har_free(&tans);
    har_free(&params);
}

// ---- Second derivatives at the ends ------------------------------------------------------------

TEST(SplineSecondDerivatives, RowsWithEndSecondDerivativesReproduceACubic) {
    // The cubic's end tangents and end second derivatives, folded into rows 1 and n-2: the
    // solution is the cubic's derivative at every knot.
    const sampled s = sample(cubic, kUneven);
    const int32_t n = int32_t(kUneven.size());
    std::vector<double> rhs(s.p.size(), 0.0);
    for (int c = 0; c < 3; ++c) {
        rhs[c] = s.d[c];
        rhs[(n - 1) * 3 + c] = s.d[(n - 1) * 3 + c];
    }
    double a0[3], a1[3];
    cubic_2nd(kUneven.front(), a0);
    cubic_2nd(kUneven.back(), a1);
    std::vector<double> sub(n, 0.0), diag(n, 0.0), super(n, 0.0);
    set_spline_inner_rows(n, 1, 3, s.p.data(), 1, kUneven.data(), rhs.data(), sub.data(),
                          diag.data(), super.data());
    set_spline_end_rows(n, 1, 3, s.p.data(), 1, kUneven.data(), 3, rhs.data(), sub.data(),
                        diag.data(), super.data());
    EXPECT_EQ(add_spline_2der_rows(n, 1, 3, 1, 3, kUneven.data(), s.p.data(), rhs.data(), a0, a1,
                                   super.data(), diag.data(), sub.data()),
              0);
    EXPECT_EQ(sub[1], 0.0);
    EXPECT_EQ(super[n - 2], 0.0);
    ASSERT_EQ(solve_3_diago_lin(n, 1, 3, sub.data(), diag.data(), super.data(), 1, 1, rhs.data()),
              0);
    expect_tangents(rhs, s.d, 1e-11, "second derivatives");
}

TEST(SplineSecondDerivatives, AnInconsistentSecondDerivativeIsMetTogetherWithContinuity) {
    // A start second derivative off the cubic's by (1, 0, 0): row 1 then holds twice the
    // continuity equation at knot 1 plus the second-derivative equation of the first span,
    // so the solved tangents meet that sum (not each of them) and knot 1 moves.
    const sampled s = sample(cubic, kUneven);
    const int32_t n = int32_t(kUneven.size());
    std::vector<double> rhs(s.p.size(), 0.0);
    for (int c = 0; c < 3; ++c) {
        rhs[c] = s.d[c];
        rhs[(n - 1) * 3 + c] = s.d[(n - 1) * 3 + c];
    }
    double a0[3];
    cubic_2nd(kUneven.front(), a0);
    a0[0] += 1.0;
    std::vector<double> sub(n, 0.0), diag(n, 0.0), super(n, 0.0);
    set_spline_inner_rows(n, 1, 3, s.p.data(), 1, kUneven.data(), rhs.data(), sub.data(),
                          diag.data(), super.data());
    set_spline_end_rows(n, 1, 3, s.p.data(), 1, kUneven.data(), 3, rhs.data(), sub.data(),
                        diag.data(), super.data());
    add_spline_2der_rows(n, 1, 3, 1, 1, kUneven.data(), s.p.data(), rhs.data(), a0, nullptr,
                         super.data(), diag.data(), sub.data());
    ASSERT_EQ(solve_3_diago_lin(n, 1, 3, sub.data(), diag.data(), super.data(), 1, 1, rhs.data()),
              0);
    const double* p = s.p.data();
    const double* t = rhs.data();
    const double d0 = kUneven[1] - kUneven[0], d1 = kUneven[2] - kUneven[1];
    const double e = 1 / d0, h = 1 / d1;
    const double continuity = e * t[0] + 2 * (e + h) * t[3] + h * t[6] -
                              3 * (h * h * (p[6] - p[3]) + e * e * (p[3] - p[0]));
    const double second = (4 * t[0] + 2 * t[3]) / d0 - 6 * (p[3] - p[0]) / (d0 * d0) + a0[0];
    EXPECT_NEAR(2 * continuity + second, 0.0, 1e-10);
    EXPECT_GT(std::fabs(t[3] - s.d[3]), 1e-3);
    // The y and z components had consistent data: the cubic's tangents there.
    for (int32_t k = 0; k < n; ++k)
        EXPECT_NEAR(t[k * 3 + 1], s.d[k * 3 + 1], 1e-11) << k;
}

TEST(SplineSecondDerivatives, ThreePointsWithBothEndsGiven) {
    const double t[3] = {0.5, 1.1, 2.5};
    const sampled s = sample(cubic, std::vector<double>(t, t + 3));
    double a0[3], a2[3];
    cubic_2nd(t[0], a0);
    cubic_2nd(t[2], a2);
    std::vector<double> m(9, 0.0);
    for (int c = 0; c < 3; ++c)
        m[c] = s.d[c], m[6 + c] = s.d[6 + c];
    ASSERT_EQ(compute_3pnt_spline_w_2der(3, 1, 3, s.p.data(), 1, t, 3, 3, a0, a2, m.data()),
              SPL_OK);
    expect_tangents(m, s.d, 1e-12, "three points");
    // Four points: refused.
    EXPECT_EQ(compute_3pnt_spline_w_2der(4, 1, 3, s.p.data(), 1, t, 3, 3, a0, a2, m.data()),
              SPL_NONE);
}

TEST(SplineSecondDerivatives, ComputeWithSecondDerivativesReproducesACubic) {
    // Seven knots, the cubic's end tangents and end second derivatives: its derivative at every
    // knot. With one of the two alone
    // the cubic comes back too.
    const sampled s = sample(cubic, kUneven);
    const int32_t n = int32_t(kUneven.size());
    double a0[3], a1[3];
    cubic_2nd(kUneven.front(), a0);
    cubic_2nd(kUneven.back(), a1);
    for (int32_t cond2 : {1, 2, 3}) {
        std::vector<double> m(s.p.size(), 0.0);
        for (int c = 0; c < 3; ++c) {
            m[c] = s.d[c];
            m[(n - 1) * 3 + c] = s.d[(n - 1) * 3 + c];
        }
        ASSERT_EQ(
            compute_spline_2der(n, 1, 3, s.p.data(), 1, kUneven.data(), 3, cond2, a0, a1, m.data()),
            SPL_OK);
        expect_tangents(m, s.d, 1e-11, cond2 == 3 ? "both" : "one");
    }
    // Two knots with both second derivatives: the given tangents stand; without conditions, the
    // chord.
    double two[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(compute_spline_2der(2, 1, 3, s.p.data(), 1, kUneven.data(), 3, 3, a0, a1, two),
              SPL_OK);
    EXPECT_EQ(two[0], 1.0);
    EXPECT_EQ(two[5], 6.0);
    ASSERT_EQ(compute_spline_2der(2, 1, 3, s.p.data(), 1, kUneven.data(), 0, 3, a0, a1, two),
              SPL_OK);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(two[c], (s.p[3 + c] - s.p[c]) / (kUneven[1] - kUneven[0]), 1e-14);
}

// ---- Least squares and knot arithmetic ---------------------------------------------------------

TEST(SplineLeastSquares, GivenTangentsOfASplineComeBack) {
    // The given tangents are the cubic's own (which a C2 spline through its points has): the
    // least-squares fit has them as its exact minimiser, whatever the weights.
    const sampled s = sample(cubic, kUneven);
    const int32_t n = int32_t(kUneven.size());
    for (bool weighted : {false, true}) {
        std::vector<double> rhs(s.p.size(), 0.0);
        std::vector<double> sub(n, 0.0), diag(n, 0.0), super(n, 0.0), first(n), last(n);
        set_spline_inner_rows(n, 1, 3, s.p.data(), 1, kUneven.data(), rhs.data(), sub.data(),
                              diag.data(), super.data());
        std::vector<double> w(n);
        for (int32_t i = 0; i < n; ++i)
            w[i] = 1.0 + i;
        set_lsq_tangent_end_rows(n, 1, 3, 1, s.d.data(), weighted ? w.data() : nullptr, diag.data(),
                                 super.data(), sub.data(), rhs.data(), first.data(), last.data());
        ASSERT_EQ(solve_quasi_3_diag_lin(n, 1, 3, sub.data(), diag.data(), super.data(),
                                         first.data(), last.data(), 1, rhs.data()),
                  0);
        expect_tangents(rhs, s.d, 1e-9, weighted ? "weighted" : "unweighted");
    }
}

TEST(SplineLeastSquares, LincomKnotVectorOnEveryCurveOfAGrid) {
    // A 2 x 2 grid by rows: knot 1 of each row's output = 2 (row vector) - 0.5 (knot 0 of input).
    const double in[12] = {1, 2, 3, 0, 0, 0, 4, 6, 8, 0, 0, 0};
    const double fixed[6] = {1, 1, 1, 0, 0, 1};
    double out[12] = {};
    lincom_knot_vector(2, 2, 3, 1, 2.0, fixed, -0.5, in, 0, out, 1);
    ent_test::expect_xyz(out + 3, 1.5, 1.0, 0.5, 1e-15);
    ent_test::expect_xyz(out + 9, -2.0, -3.0, -2.0, 1e-15);
    EXPECT_EQ(out[0], 0.0);
}

// ---- A spline from samples of an entity --------------------------------------------------------

TEST(SplineFromSamples, LineAndCircle) {
    ent_test::ent_ptr line = ent_test::xy_line(1, 2, 7, -1);
    ent_test::ent_ptr target;
    auto* s = ent_test::make<sec_spline>(SEC_ENT_SPLINE, target);
    ASSERT_EQ(spline_from_entity_samples(line.get(), 5, target.get()), SPL_OK);
    ASSERT_EQ(xar_count(&s->i_pnts), 5);
    EXPECT_EQ(s->tan_cond, 3);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(s->params[i], i / 4.0);
        ent_test::expect_xyz(s->tangts[i], 6, -3, 0, 1e-12);
        ent_test::expect_xyz(s->i_pnts[i], 1 + 6 * i / 4.0, 2 - 3 * i / 4.0, 0, 1e-12);
    }
    ent_test::ent_ptr circ = ent_test::xy_circle(0, 0, 3);
    ASSERT_EQ(spline_from_entity_samples(circ.get(), 13, target.get()), SPL_OK);
    EXPECT_EQ(s->tan_cond, SPL_COND_CLOSED);
    // The circle's derivative by its unit parameter: 2 pi 3 (-sin, cos).
    for (int i = 0; i < 13; ++i) {
        const double a = 2 * kPi * i / 12.0;
        EXPECT_NEAR(s->tangts[i][0], -6 * kPi * std::sin(a), 0.05 * 6 * kPi) << i;
        EXPECT_NEAR(s->tangts[i][1], 6 * kPi * std::cos(a), 0.05 * 6 * kPi) << i;
    }
    EXPECT_EQ(spline_from_entity_samples(line.get(), 1, target.get()), SPL_NONE);
    EXPECT_EQ(spline_from_entity_samples(line.get(), 5, line.get()), SPL_NONE);
}

} // namespace
