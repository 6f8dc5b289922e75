// B-spline and rational B-spline surfaces against shapes known by hand: planes a polynomial net
// reproduces, a rational quarter cylinder and cone, a polynomial with known third derivatives,
// a surface with a double knot, a periodic tube; and derivatives against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <geometry/srf_eval_bspline.h>
#include <geometry/srf_prim.h>
#include <geometry_test/bspline.h>
#include <kernel/status.h>
#include <math_expect.h>
#include <qb/xar.h>
#include <qb_test/alloc_counter.h>
#include <sectools/bspline_eval.h>
#include <sectools/bspline_record.h>
#include <sectools/sec_entity.h>

using namespace geometry_test;

namespace {

class sec_ent_types : public testing::Environment {
    void SetUp() override { ensure_sec_ent_types(); }
};
[[maybe_unused]] testing::Environment* const env =
    testing::AddGlobalTestEnvironment(new sec_ent_types);

// Everything one evaluation gives.
struct evaluation {
    int status;
    double P[3], D1[6], D2[9], D3[12], N[3], w;
};

evaluation eval_prim(const prim_b_splsrf* prim, double u, double v, int u_side = 0, int v_side = 0,
                     int conic = 1, int no_fast = 0) {
    evaluation e;
    const double uv[2] = {u, v};
    e.status = eval_b_splsrf_and_weight(prim, uv, u_side, v_side, e.P, e.D1, e.D2, e.D3, e.N, &e.w,
                                        conic, no_fast);
    return e;
}

evaluation eval_record(const geom_record* g, double u, double v, int u_side = 0, int v_side = 0) {
    evaluation e;
    const double uv[2] = {u, v};
    e.status = eval_b_splsrf_srf(g, uv, u_side, v_side, e.P, e.D1, e.D2, e.D3, e.N);
    e.w = 0.0;
    return e;
}

const double ZERO3[3] = {0, 0, 0};

void expect_all_zero(const evaluation& e) {
    for (double x : e.P)
        EXPECT_EQ(x, 0.0);
    for (double x : e.D1)
        EXPECT_EQ(x, 0.0);
    for (double x : e.D2)
        EXPECT_EQ(x, 0.0);
    for (double x : e.D3)
        EXPECT_EQ(x, 0.0);
    for (double x : e.N)
        EXPECT_EQ(x, 0.0);
}

void unit_cross(const double* a, const double* b, double* n) {
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]};
    const double l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    for (int e = 0; e < 3; ++e)
        n[e] = c[e] / l;
}

// ---- Polynomial nets reproduce their plane -------------------------------------------------

bspline_data high_degree_plane() {
    // Degree 16 in u: above the fixed basis tables.
    std::vector<double> uk(17, 0.0);
    uk.resize(34, 1.0);
    return plane_net(16, uk, 1, {0, 0, 2, 2});
}

bspline_data fast_plane() {
    bspline_data d = bspline_plane();
    d.max_deg_fast_eval = 3;
    return d;
}

struct plane_case {
    const char* name;
    bspline_data (*make)();
    double umax, vmax;
    double scale; // of the tolerances
};

TEST(BsplineSrfPlane, PolynomialNetReproducesItsPlaneWithDerivatives) {
    // Above the fixed basis tables the segment evaluator forms the basis, about eleven digits
    // exact at degree 16.
    const plane_case cases[] = {{"bilinear", bilinear_plane, 1, 2, 1},
                                {"biquadratic uneven knots", bspline_plane, 3, 2, 1},
                                {"biquadratic on the fast path", fast_plane, 3, 2, 1},
                                {"degree 16", high_degree_plane, 1, 2, 1e3}};
    const plane_form L;
    double n[3];
    unit_cross(L.a.data(), L.b.data(), n);
    for (const plane_case& c : cases) {
        SCOPED_TRACE(c.name);
        bspline_srf s(c.make());
        for (double fu : {0.0, 0.2, 1.0 / 3.0, 0.77, 1.0}) {
            for (double fv : {0.0, 0.45, 1.0}) {
                const double u = fu * c.umax, v = fv * c.vmax;
                const evaluation e = eval_prim(s.prim(), u, v);
                ASSERT_EQ(e.status, K_OK);
                EXPECT_VEC3_NEAR(e.P, L.at(u, v).data(), 1e-12 * c.scale);
                EXPECT_VEC3_NEAR(e.D1, L.a.data(), 1e-11 * c.scale);
                EXPECT_VEC3_NEAR(e.D1 + 3, L.b.data(), 1e-11 * c.scale);
                for (int k = 0; k < 9; ++k)
                    EXPECT_NEAR(e.D2[k], 0.0, 1e-9 * c.scale);
                for (int k = 0; k < 12; ++k)
                    EXPECT_NEAR(e.D3[k], 0.0, 1e-7 * c.scale);
                EXPECT_VEC3_NEAR(e.N, n, 1e-12 * c.scale);
                EXPECT_EQ(e.w, 1.0);
            }
        }
    }
}

TEST(BsplineSrfPlane, OutsideTheKnotsTheEndSpansExtend) {
    // The fast path refuses parameters outside the knots; the general path answers the end
    // spans' polynomials, here still the plane.
    const plane_form L;
    for (auto make : {bspline_plane, fast_plane}) {
        bspline_srf s(make());
        const double outside[2][2] = {{-0.5, 1.0}, {3.5, 2.4}};
        for (const double* uv : outside) {
            const evaluation e = eval_prim(s.prim(), uv[0], uv[1]);
            ASSERT_EQ(e.status, K_OK);
            EXPECT_VEC3_NEAR(e.P, L.at(uv[0], uv[1]).data(), 1e-12);
        }
    }
}

TEST(BsplineSrfPlane, ParamsOutsideByAnAbsoluteMarginPerNonPeriodicDirection) {
    bspline_srf s(bspline_plane()); // u in [0, 3], v in [0, 2]; 7 u knots, 6 v knots
    struct row {
        double u, v;
        int up, vp, outside;
    } rows[] = {
        {0.0, 0.0, 0, 0, 0},        {3.0 + 5e-10, 2.0, 0, 0, 0}, {-5e-10, 1.0, 0, 0, 0},
        {3.0 + 2e-9, 1.0, 0, 0, 1}, {1.0, -2e-9, 0, 0, 1},       {3.5, 1.0, 1, 0, 0},
        {1.0, 2.5, 1, 0, 1},        {1.0, 2.5, 0, 1, 0},         {-1.0, -1.0, 1, 1, 0},
    };
    for (const row& r : rows) {
        const double uv[2] = {r.u, r.v};
        EXPECT_EQ(bsrf_params_outside(s.prim(), uv, r.up, r.vp, 6, 7), r.outside)
            << r.u << " " << r.v << " periodic " << r.up << r.vp;
    }
}

// ---- The rational quarter cylinder ----------------------------------------------------------

constexpr double RADIUS = 3.0;

TEST(BsplineSrfRational, QuarterCylinderLiesOnItsRadiusWithClosedFormDerivatives) {
    bspline_srf s(quarter_cylinder(RADIUS));
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0}) {
        for (double v : {0.0, 0.7, 2.0}) {
            SCOPED_TRACE(testing::Message() << "u " << t << " v " << v);
            const quarter_angle a(t);
            const double c = std::cos(a.theta), sn = std::sin(a.theta);
            const evaluation e = eval_record(s.g, t, v);
            ASSERT_EQ(e.status, K_OK);
            EXPECT_NEAR(std::hypot(e.P[0], e.P[1]), RADIUS, 1e-12);
            const double P[3] = {RADIUS * c, RADIUS * sn, v};
            EXPECT_VEC3_NEAR(e.P, P, 1e-12);
            const double Su[3] = {-RADIUS * a.d1 * sn, RADIUS * a.d1 * c, 0};
            const double Sv[3] = {0, 0, 1};
            EXPECT_VEC3_NEAR(e.D1, Su, 1e-11);
            EXPECT_VEC3_NEAR(e.D1 + 3, Sv, 1e-12);
            const double Suu[3] = {RADIUS * (-a.d2 * sn - a.d1 * a.d1 * c),
                                   RADIUS * (a.d2 * c - a.d1 * a.d1 * sn), 0};
            EXPECT_VEC3_NEAR(e.D2, Suu, 1e-10);
            EXPECT_VEC3_NEAR(e.D2 + 3, ZERO3, 1e-12);
            EXPECT_VEC3_NEAR(e.D2 + 6, ZERO3, 1e-12);
            const double N[3] = {c, sn, 0}; // outward: Su x Sv
            EXPECT_VEC3_NEAR(e.N, N, 1e-12);
        }
    }
}

TEST(BsplineSrfRational, OrientMinusOneTurnsOnlyTheNormal) {
    bspline_srf up(quarter_cylinder(RADIUS), B_SPLSRF, 1);
    bspline_srf down(quarter_cylinder(RADIUS), B_SPLSRF, -1);
    const evaluation a = eval_record(up.g, 0.3, 1.1);
    const evaluation b = eval_record(down.g, 0.3, 1.1);
    ASSERT_EQ(b.status, K_OK);
    EXPECT_EQ(std::memcmp(a.P, b.P, sizeof(a.P)), 0);
    EXPECT_EQ(std::memcmp(a.D1, b.D1, sizeof(a.D1)), 0);
    EXPECT_EQ(std::memcmp(a.D3, b.D3, sizeof(a.D3)), 0);
    const double flipped[3] = {-a.N[0], -a.N[1], -a.N[2]};
    EXPECT_VEC3_NEAR(b.N, flipped, 0.0);
    const double outward[3] = {a.P[0] / RADIUS, a.P[1] / RADIUS, 0};
    EXPECT_VEC3_NEAR(a.N, outward, 1e-12);
}

TEST(BsplineSrfRational, AllWeightsOneIsThePolynomialSurface) {
    bspline_data poly = u2v2_surface();
    bspline_data rat = poly;
    rat.weights.assign(rat.points.size(), 1.0);
    bspline_srf p(poly), r(rat);
    for (double u : {0.0, 0.6, 1.3, 2.0})
        for (double v : {0.0, 0.35, 1.0}) {
            const evaluation a = eval_prim(p.prim(), u, v), b = eval_prim(r.prim(), u, v);
            ASSERT_EQ(b.status, K_OK);
            EXPECT_VEC3_NEAR(a.P, b.P, 1e-13);
            EXPECT_TRUE(qbtest::vec_near(a.D1, b.D1, 6, 1e-12));
            EXPECT_TRUE(qbtest::vec_near(a.D2, b.D2, 9, 1e-12));
            EXPECT_TRUE(qbtest::vec_near(a.D3, b.D3, 12, 1e-11));
            EXPECT_NEAR(b.w, 1.0, 1e-15);
        }
}

// ---- The conic map of the fast path ---------------------------------------------------------

// With the map, the outer parameter p of a symmetric quarter arc is the projection of the
// point onto the chord from (R, 0) to (0, R): p = (1 - cos theta + sin theta) / 2, so
// theta = pi/4 + asin((2p - 1) / sqrt 2).
struct chord_angle {
    double theta, d1, d2;
    explicit chord_angle(double p) {
        const double a = std::asin((2.0 * p - 1.0) / std::sqrt(2.0));
        theta = M_PI / 4.0 + a;
        d1 = std::sqrt(2.0) / std::cos(a);
        d2 = std::sqrt(2.0) * std::sin(a) / (std::cos(a) * std::cos(a)) * d1;
    }
};

TEST(BsplineSrfConic, FastPathRunsTheArcByItsChordAndOtherwiseByItsWeights) {
    bspline_data d = quarter_cylinder(RADIUS);
    d.max_deg_fast_eval = 2;
    bspline_srf fast(d);
    bspline_srf huge(d, HUGE_B_SPLSRF);
    for (double p : {0.0, 0.15, 0.5, 0.9, 1.0}) {
        SCOPED_TRACE(p);
        const chord_angle ca(p);
        const double c = std::cos(ca.theta), sn = std::sin(ca.theta);
        const evaluation e = eval_record(fast.g, p, 0.5);
        ASSERT_EQ(e.status, K_OK);
        const double P[3] = {RADIUS * c, RADIUS * sn, 0.5};
        EXPECT_VEC3_NEAR(e.P, P, 1e-12);
        const double Su[3] = {-RADIUS * ca.d1 * sn, RADIUS * ca.d1 * c, 0};
        EXPECT_VEC3_NEAR(e.D1, Su, 1e-10);
        const double Suu[3] = {RADIUS * (-ca.d2 * sn - ca.d1 * ca.d1 * c),
                               RADIUS * (ca.d2 * c - ca.d1 * ca.d1 * sn), 0};
        EXPECT_VEC3_NEAR(e.D2, Suu, 1e-8);

        // Without the conic flag, or with the fast path barred (the second code, or the flag),
        // the weights' own parameterisation holds.
        const quarter_angle qa(p);
        const double Q[3] = {RADIUS * std::cos(qa.theta), RADIUS * std::sin(qa.theta), 0.5};
        EXPECT_VEC3_NEAR(eval_prim(fast.prim(), p, 0.5, 0, 0, 0, 0).P, Q, 1e-12);
        EXPECT_VEC3_NEAR(eval_prim(fast.prim(), p, 0.5, 0, 0, 1, 1).P, Q, 1e-12);
        EXPECT_VEC3_NEAR(eval_record(huge.g, p, 0.5).P, Q, 1e-12);
    }
}

TEST(BsplineSrfConic, DefaultFastDegreeNeverTakesTheFastPath) {
    bspline_data d = quarter_cylinder(RADIUS);
    ASSERT_EQ(d.max_deg_fast_eval, -1);
    bspline_srf s(d);
    const quarter_angle qa(0.2);
    const double Q[3] = {RADIUS * std::cos(qa.theta), RADIUS * std::sin(qa.theta), 1.0};
    EXPECT_VEC3_NEAR(eval_record(s.g, 0.2, 1.0).P, Q, 1e-12);
}

TEST(BsplineSrfConic, RationalQuadraticCircleNeedsWeightsDegreeTwoAndSixKnots) {
    bspline_data cyl = quarter_cylinder(1.0);
    bspline_data in_v = transposed(cyl);
    bspline_data poly = cyl;
    poly.weights.clear();
    bspline_data seven = cyl; // degree 2 with seven knots: two segments
    seven.u_knots = {0, 0, 0, 0.5, 1, 1, 1};
    seven.points.insert(seven.points.end(), {{0, 0, 0}, {0, 0, 2}});
    seven.weights.insert(seven.weights.end(), {1.0, 1.0});
    bspline_data cubic = u2v2_surface();
    cubic.weights.assign(cubic.points.size(), 1.0);
    cubic.degree[0] = cubic.degree[1] = 3; // counts do not matter to the test
    const struct {
        const char* name;
        const bspline_data* d;
        int expect;
    } rows[] = {{"arc in u", &cyl, 1},
                {"arc in v", &in_v, 1},
                {"no weights", &poly, 0},
                {"seven knots", &seven, 0},
                {"degree three", &cubic, 0}};
    for (const auto& r : rows) {
        bspline_srf s(*r.d);
        EXPECT_EQ(bsrf_is_rational_quadratic_circle(s.prim()), r.expect) << r.name;
    }
    EXPECT_EQ(bsrf_is_rational_quadratic_circle(nullptr), 0);
}

// ---- Third derivatives ----------------------------------------------------------------------

TEST(BsplineSrfThird, PolynomialDerivativesToTheThirdOrderMatchTheirClosedForm) {
    bspline_srf s(u2v2_surface()); // (u, v, u^2 v^2)
    for (double u : {0.0, 0.4, 1.5, 2.0})
        for (double v : {0.0, 0.3, 1.0}) {
            const evaluation e = eval_prim(s.prim(), u, v);
            ASSERT_EQ(e.status, K_OK);
            const double P[3] = {u, v, u * u * v * v};
            const double D1[6] = {1, 0, 2 * u * v * v, 0, 1, 2 * u * u * v};
            const double D2[9] = {0, 0, 2 * v * v, 0, 0, 4 * u * v, 0, 0, 2 * u * u};
            const double D3[12] = {0, 0, 0, 0, 0, 4 * v, 0, 0, 4 * u, 0, 0, 0};
            EXPECT_VEC3_NEAR(e.P, P, 1e-12);
            EXPECT_TRUE(qbtest::vec_near(e.D1, D1, 6, 1e-12));
            EXPECT_TRUE(qbtest::vec_near(e.D2, D2, 9, 1e-12));
            EXPECT_TRUE(qbtest::vec_near(e.D3, D3, 12, 1e-12));

            double mixed[6];
            const double uv[2] = {u, v};
            ASSERT_EQ(bsrf_der3_mixed(s.prim(), uv, mixed), K_OK);
            EXPECT_TRUE(qbtest::vec_near(mixed, D3 + 3, 6, 1e-12));
        }
}

TEST(BsplineSrfThird, MixedDerivativesOfTheRationalConeAtAndAwayFromItsApex) {
    // S = v C(u) with C = (R cos theta, R sin theta, 1): Suuv = C''(u), Suvv = 0, also at the
    // apex v = 0 where Su vanishes and the normal has no direction.
    bspline_srf s(quarter_cone(RADIUS));
    for (double u : {0.0, 0.3, 0.5, 0.85})
        for (double v : {0.0, 0.4, 1.0}) {
            SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
            const quarter_angle a(u);
            const double c = std::cos(a.theta), sn = std::sin(a.theta);
            const double Cuu[3] = {RADIUS * (-a.d2 * sn - a.d1 * a.d1 * c),
                                   RADIUS * (a.d2 * c - a.d1 * a.d1 * sn), 0};
            double mixed[6];
            const double uv[2] = {u, v};
            ASSERT_EQ(bsrf_der3_mixed(s.prim(), uv, mixed), K_OK);
            EXPECT_VEC3_NEAR(mixed, Cuu, 1e-10);
            EXPECT_VEC3_NEAR(mixed + 3, ZERO3, 1e-11);

            const evaluation e = eval_prim(s.prim(), u, v);
            ASSERT_EQ(e.status, K_OK);
            EXPECT_VEC3_NEAR(e.D3 + 3, Cuu, 1e-10);
            EXPECT_VEC3_NEAR(e.D3 + 6, ZERO3, 1e-11);
            if (v == 0.0) {
                EXPECT_VEC3_NEAR(e.D1, ZERO3, 1e-15);
                EXPECT_VEC3_NEAR(e.N, ZERO3, 0.0);
            }
        }
}

TEST(BsplineSrfThird, VanishingWeightFailsTheMixedDerivativesAndZeroesTheEvaluation) {
    bspline_srf s(vanishing_weight_surface()); // w(u) = (1 - 2u)^2
    double mixed[6] = {1, 1, 1, 1, 1, 1};
    const double at_zero[2] = {0.5, 0.5};
    EXPECT_EQ(bsrf_der3_mixed(s.prim(), at_zero, mixed), K_FAILED);
    for (double x : mixed)
        EXPECT_EQ(x, 0.0);
    const evaluation e = eval_prim(s.prim(), 0.5, 0.5);
    EXPECT_EQ(e.status, K_COUNT_MISMATCH);
    expect_all_zero(e);
    EXPECT_EQ(e.w, 0.0);

    // Away from the zero the surface is fine: w(0.1) = 0.64.
    const double away[2] = {0.1, 0.5};
    EXPECT_EQ(bsrf_der3_mixed(s.prim(), away, mixed), K_OK);
    const evaluation f = eval_prim(s.prim(), 0.1, 0.5);
    EXPECT_EQ(f.status, K_OK);
    EXPECT_NEAR(f.w, 0.64, 1e-15);
}

// ---- Central differences --------------------------------------------------------------------

struct cd_case {
    const char* name;
    bspline_data data;
    double size; // scale of the surface, for the tolerance
    std::vector<std::array<double, 2>> uv;
};

std::vector<cd_case> cd_cases() {
    bspline_data fast_cyl = quarter_cylinder(RADIUS);
    fast_cyl.max_deg_fast_eval = 2;
    bspline_data wavy = u2v2_surface();
    wavy.weights = {1, 2, 1, 0.5, 1, 3, 1, 1.5, 0.7};
    bspline_data tilted = periodic_tube();
    tilted.points[5][2] += 0.6;
    tilted.points[8][0] -= 0.4;
    return {
        {"rational cylinder", quarter_cylinder(RADIUS), RADIUS, {{0.13, 0.4}, {0.61, 1.7}}},
        {"cylinder through the conic map", fast_cyl, RADIUS, {{0.2, 0.3}, {0.77, 1.2}}},
        {"rational cone", quarter_cone(RADIUS), RADIUS, {{0.33, 0.5}, {0.9, 0.8}}},
        {"rational with uneven weights", wavy, 4.0, {{0.3, 0.2}, {1.4, 0.7}}},
        {"double knot", c0_surface(), 3.0, {{0.4, 0.3}, {1.6, 0.9}}},
        {"double knot in v", transposed(c0_surface()), 3.0, {{0.3, 0.4}, {0.9, 1.6}}},
        {"periodic tube", tilted, 2.0, {{0.5, 0.5}, {5.7, 0.2}, {-0.4, 0.6}, {8.3, 0.1}}},
    };
}

TEST(BsplineSrfDifferences, DerivativesAgreeWithCentralDifferencesOfTheLowerOrder) {
    const double h = 1e-5;
    for (const cd_case& c : cd_cases()) {
        SCOPED_TRACE(c.name);
        bspline_srf s(c.data);
        const double tol = 1e-6 * c.size;
        for (const auto& uv : c.uv) {
            SCOPED_TRACE(testing::Message() << "u " << uv[0] << " v " << uv[1]);
            const evaluation e = eval_record(s.g, uv[0], uv[1]);
            const evaluation up = eval_record(s.g, uv[0] + h, uv[1]);
            const evaluation um = eval_record(s.g, uv[0] - h, uv[1]);
            const evaluation vp = eval_record(s.g, uv[0], uv[1] + h);
            const evaluation vm = eval_record(s.g, uv[0], uv[1] - h);
            ASSERT_EQ(e.status, K_OK);
            // Each row: the derivative, and the difference quotient of the lower order that
            // gives it (source array, offset, direction).
            const struct {
                const double* got;
                const double* plus;
                const double* minus;
            } rows[] = {
                {e.D1, up.P, um.P},
                {e.D1 + 3, vp.P, vm.P},
                {e.D2, up.D1, um.D1},
                {e.D2 + 3, vp.D1, vm.D1},
                {e.D2 + 6, vp.D1 + 3, vm.D1 + 3},
                {e.D3, up.D2, um.D2},
                {e.D3 + 3, vp.D2, vm.D2},
                {e.D3 + 6, up.D2 + 6, um.D2 + 6},
                {e.D3 + 9, vp.D2 + 6, vm.D2 + 6},
            };
            int k = 0;
            for (const auto& r : rows) {
                double fd[3];
                for (int i = 0; i < 3; ++i)
                    fd[i] = (r.plus[i] - r.minus[i]) / (2.0 * h);
                EXPECT_VEC3_NEAR(r.got, fd, tol) << "row " << k++;
            }
            double n[3];
            unit_cross(e.D1, e.D1 + 3, n);
            EXPECT_VEC3_NEAR(e.N, n, 1e-12);
        }
    }
}

// ---- One-sided limits at a knot -------------------------------------------------------------

TEST(BsplineSrfSides, AtADoubleKnotEachSideGivesItsOwnSpan) {
    // Q(u) is one quadratic Bezier segment on [0, 1] and another on [1, 2]: at u = 1 the left
    // segment ends with Q' = 2 (Q2 - Q1), Q'' = 2 (Q0 - 2 Q1 + Q2), the right one starts with
    // Q' = 2 (Q3 - Q2), Q'' = 2 (Q2 - 2 Q3 + Q4). Both pass through Q2.
    const pnt3* Q = C0_ROW;
    double left1[3], left2[3], right1[3], right2[3];
    for (int e = 0; e < 3; ++e) {
        left1[e] = 2.0 * (Q[2][e] - Q[1][e]);
        left2[e] = 2.0 * (Q[0][e] - 2.0 * Q[1][e] + Q[2][e]);
        right1[e] = 2.0 * (Q[3][e] - Q[2][e]);
        right2[e] = 2.0 * (Q[2][e] - 2.0 * Q[3][e] + Q[4][e]);
    }
    const double v = 0.25;
    const double P[3] = {Q[2][0] + v * C0_SHIFT[0], Q[2][1] + v * C0_SHIFT[1],
                         Q[2][2] + v * C0_SHIFT[2]};
    bspline_srf s(c0_surface());
    bspline_srf t(transposed(c0_surface()));
    const struct {
        int side;
        const double* d1;
        const double* d2;
    } sides[] = {{-1, left1, left2}, {1, right1, right2}, {0, right1, right2}};
    for (const auto& sd : sides) {
        SCOPED_TRACE(sd.side);
        const evaluation a = eval_record(s.g, 1.0, v, sd.side, 0);
        ASSERT_EQ(a.status, K_OK);
        EXPECT_VEC3_NEAR(a.P, P, 1e-14);
        EXPECT_VEC3_NEAR(a.D1, sd.d1, 1e-13);
        EXPECT_VEC3_NEAR(a.D2, sd.d2, 1e-12);
        EXPECT_VEC3_NEAR(a.D1 + 3, C0_SHIFT.data(), 1e-13);
        // The same knot in v, with the v side.
        const evaluation b = eval_record(t.g, v, 1.0, 0, sd.side);
        ASSERT_EQ(b.status, K_OK);
        EXPECT_VEC3_NEAR(b.P, P, 1e-14);
        EXPECT_VEC3_NEAR(b.D1 + 3, sd.d1, 1e-13);
        EXPECT_VEC3_NEAR(b.D2 + 6, sd.d2, 1e-12);
        // A side just off the knot changes nothing: inside a span both sides agree.
        const evaluation l = eval_record(s.g, 0.5, v, -1, 0), r = eval_record(s.g, 0.5, v, 1, 0);
        EXPECT_VEC3_NEAR(l.D1, r.D1, 0.0);
    }
}

// ---- Periodic direction ---------------------------------------------------------------------

TEST(BsplineSrfPeriodic, UniformCubicClosesOnItselfWithTheKnownKnotValues) {
    bspline_srf s(periodic_tube());
    auto hex = [](int i) {
        i = ((i % 6) + 6) % 6;
        return pnt3{2.0 * std::cos(i * M_PI / 3.0), 2.0 * std::sin(i * M_PI / 3.0), 0.0};
    };
    // A uniform cubic at a knot: (P[k-1] + 4 P[k] + P[k+1]) / 6, derivative (P[k+1] - P[k-1]) / 2,
    // second derivative P[k-1] - 2 P[k] + P[k+1]; knot t starts the span of points t-3 .. t.
    for (int t = 0; t <= 6; ++t) {
        SCOPED_TRACE(t);
        const pnt3 a = hex(t - 3), b = hex(t - 2), c = hex(t - 1);
        const double P[3] = {(a[0] + 4 * b[0] + c[0]) / 6, (a[1] + 4 * b[1] + c[1]) / 6, 0.0};
        const double D[3] = {(c[0] - a[0]) / 2, (c[1] - a[1]) / 2, 0.0};
        const double DD[3] = {a[0] - 2 * b[0] + c[0], a[1] - 2 * b[1] + c[1], 0.0};
        for (int side : {-1, 1}) {
            const evaluation e = eval_record(s.g, t, 0.0, side, 0);
            ASSERT_EQ(e.status, K_OK);
            EXPECT_VEC3_NEAR(e.P, P, 1e-14);
            EXPECT_VEC3_NEAR(e.D1, D, 1e-13);
            EXPECT_VEC3_NEAR(e.D2, DD, 1e-13);
        }
    }
    // Whole periods away the surface repeats.
    for (double u : {0.3, 2.5, 5.9}) {
        const evaluation e = eval_record(s.g, u, 0.6);
        for (double shift : {-12.0, -6.0, 6.0, 18.0}) {
            const evaluation f = eval_record(s.g, u + shift, 0.6);
            ASSERT_EQ(f.status, K_OK);
            EXPECT_VEC3_NEAR(f.P, e.P, 1e-12);
            EXPECT_TRUE(qbtest::vec_near(f.D1, e.D1, 6, 1e-11));
            EXPECT_TRUE(qbtest::vec_near(f.D2, e.D2, 9, 1e-10));
        }
    }
    // A periodic parameter is not outside whatever its value.
    const double far[2] = {40.0, 0.5};
    EXPECT_EQ(bsrf_params_outside(s.prim(), far, 1, 0, 4, 7), 0);
}

// ---- The second code ------------------------------------------------------------------------

TEST(BsplineSrfSecondCode, ChunkedNetGivesTheSameResultsAsTheFirstCode) {
    bspline_data wavy = u2v2_surface();
    wavy.weights = {1, 2, 1, 0.5, 1, 3, 1, 1.5, 0.7};
    const bspline_data datas[] = {quarter_cylinder(RADIUS), wavy, periodic_tube(), c0_surface()};
    for (const bspline_data& d : datas) {
        bspline_srf a(d, B_SPLSRF), b(d, HUGE_B_SPLSRF);
        for (double fu : {0.0, 0.37, 0.5, 1.0})
            for (double fv : {0.1, 0.9}) {
                const double u = fu * d.u_knots.back(), v = fv * d.v_knots.back();
                const evaluation x0 = eval_record(a.g, u, v);
                for (int side : {-1, 1}) {
                    const evaluation x = eval_record(a.g, u, v, side, side);
                    const evaluation y = eval_record(b.g, u, v, side, side);
                    ASSERT_EQ(y.status, K_OK);
                    EXPECT_EQ(std::memcmp(x.P, y.P, sizeof(x.P)), 0);
                    EXPECT_EQ(std::memcmp(x.D1, y.D1, sizeof(x.D1)), 0);
                    EXPECT_EQ(std::memcmp(x.D2, y.D2, sizeof(x.D2)), 0);
                    EXPECT_EQ(std::memcmp(x.D3, y.D3, sizeof(x.D3)), 0);
                    EXPECT_EQ(std::memcmp(x.N, y.N, sizeof(x.N)), 0);
                }
                double mx[6], my[6];
                const double uv[2] = {u, v};
                ASSERT_EQ(bsrf_der3_mixed(a.prim(), uv, mx), K_OK);
                ASSERT_EQ(bsrf_der3_mixed_huge(b.prim(), uv, my), K_OK);
                EXPECT_EQ(std::memcmp(mx, my, sizeof(mx)), 0);
                EXPECT_TRUE(qbtest::vec_near(mx, x0.D3 + 3, 6, 1e-9));
            }
    }
}

// ---- Bad input ------------------------------------------------------------------------------

TEST(BsplineSrfBadInput, CountsThatDoNotFitGive25WithZeroOutputs) {
    bspline_data extra = bspline_plane();
    extra.points.push_back({0, 0, 0});
    bspline_data weights = quarter_cylinder(1.0);
    weights.weights.pop_back();
    bspline_data periodic = periodic_tube();
    periodic.points.pop_back(); // neither the periodic nor the open count
    periodic.points.pop_back();
    bspline_data few = bilinear_plane();
    few.u_knots = {0, 1}; // degree 1 needs four knots
    bspline_data flat = bilinear_plane();
    flat.v_knots = {1, 1, 1, 1}; // no knot range
    const struct {
        const char* name;
        const bspline_data* d;
    } rows[] = {{"one control point too many", &extra},
                {"one weight short", &weights},
                {"periodic net short", &periodic},
                {"too few knots", &few},
                {"empty knot range", &flat}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        for (int32_t type : {B_SPLSRF, HUGE_B_SPLSRF}) {
            bspline_srf s(*r.d, type);
            evaluation e;
            std::memset(&e, 0x7f, sizeof(e));
            const double uv[2] = {0.5, 0.5};
            e.status = type == B_SPLSRF ? eval_b_splsrf_and_weight(s.prim(), uv, 0, 0, e.P, e.D1,
                                                                   e.D2, e.D3, e.N, &e.w, 1, 0)
                                        : eval_huge_b_splsrf_and_weight(
                                              s.prim(), uv, 0, 0, e.P, e.D1, e.D2, e.D3, e.N, &e.w);
            EXPECT_EQ(e.status, K_COUNT_MISMATCH);
            expect_all_zero(e);
            EXPECT_EQ(e.w, 0.0);
        }
    }
}

TEST(BsplineSrfBadInput, NullOrForeignRecordsAreRefused) {
    const double uv[2] = {0.5, 0.5};
    double P[3] = {7, 7, 7};
    EXPECT_EQ(eval_b_splsrf_srf(nullptr, uv, 0, 0, P, nullptr, nullptr, nullptr, nullptr),
              K_INVALID_INPUT);
    bspline_srf s(bilinear_plane());
    s.g->geom_type = PLANE; // the primitive is still the B-spline's; only the code lies
    EXPECT_EQ(eval_b_splsrf_srf(s.g, uv, 0, 0, P, nullptr, nullptr, nullptr, nullptr),
              K_INVALID_INPUT);
    s.g->geom_type = B_SPLSRF;
    EXPECT_EQ(P[0], 7.0);
    double out[6];
    EXPECT_EQ(bsrf_der3_mixed(nullptr, uv, out), K_FAILED);
    EXPECT_EQ(eval_b_splsrf(nullptr, uv, 0, 0, P, nullptr, nullptr, nullptr, nullptr, 1, 0),
              K_COUNT_MISMATCH);
    EXPECT_EQ(P[0], 0.0);
}

TEST(BsplineSrfBadInput, OnlyTheRequestedOutputsAreWritten) {
    bspline_srf s(quarter_cylinder(RADIUS));
    const double uv[2] = {0.4, 1.0};
    double P[3], N[3];
    ASSERT_EQ(eval_b_splsrf_and_weight(s.prim(), uv, 0, 0, P, nullptr, nullptr, nullptr, N, nullptr,
                                       1, 0),
              K_OK);
    const double out[3] = {P[0] / RADIUS, P[1] / RADIUS, 0.0};
    EXPECT_VEC3_NEAR(N, out, 1e-12);
}

// ---- Iso-lines -------------------------------------------------------------------------------

struct entity {
    sec_entity* e = alloc_b_spline();
    ~entity() { release_b_spline(e); }
};

TEST(BsplineSrfIso, IsoLinesOfThePlaneAndTheirCrossDerivatives) {
    const plane_form L;
    bspline_srf s(bspline_plane()); // u in [0, 3], v in [0, 2]
    for (int dir : {0, 1}) {
        SCOPED_TRACE(dir);
        const double across = dir == 0 ? 1.3 : 2.2;
        entity line, slope;
        ASSERT_EQ(bsrf_iso_curve(s.prim(), dir, across, line.e, nullptr, 0), K_OK);
        ASSERT_EQ(bsrf_iso_curve(s.prim(), dir, across, slope.e, nullptr, 1), K_OK);
        const auto* b = reinterpret_cast<const sec_b_spline*>(line.e);
        EXPECT_EQ(b->degree, 2);
        EXPECT_EQ(xar_count(&b->params), dir == 0 ? 7 : 6);
        EXPECT_EQ(b->weights, nullptr);
        for (double t : {0.0, 0.5, 1.7}) {
            double P[3], D[3], X[3];
            ASSERT_EQ(eval_b_spline_limit(line.e, t, 0, 0, P, D, nullptr, nullptr, nullptr), K_OK);
            ASSERT_EQ(eval_b_spline_limit(slope.e, t, 0, 0, X, nullptr, nullptr, nullptr, nullptr),
                      K_OK);
            const pnt3 want = dir == 0 ? L.at(t, across) : L.at(across, t);
            EXPECT_VEC3_NEAR(P, want.data(), 1e-12);
            EXPECT_VEC3_NEAR(D, (dir == 0 ? L.a : L.b).data(), 1e-12);
            EXPECT_VEC3_NEAR(X, (dir == 0 ? L.b : L.a).data(), 1e-12);
        }
    }
}

TEST(BsplineSrfIso, RationalIsoLineIsTheArcAndItsWeightCurveTheWeights) {
    bspline_srf s(quarter_cylinder(RADIUS));
    entity arc, weights;
    ASSERT_EQ(bsrf_iso_curve(s.prim(), 0, 0.8, arc.e, weights.e, 0), K_OK);
    const auto* b = reinterpret_cast<const sec_b_spline*>(arc.e);
    ASSERT_NE(b->weights, nullptr);
    for (double t : {0.0, 0.3, 1.0}) {
        const quarter_angle a(t);
        double P[3], W[3];
        ASSERT_EQ(eval_b_spline_limit(arc.e, t, 0, 0, P, nullptr, nullptr, nullptr, nullptr), K_OK);
        const double want[3] = {RADIUS * std::cos(a.theta), RADIUS * std::sin(a.theta), 0.8};
        EXPECT_VEC3_NEAR(P, want, 1e-12);
        ASSERT_EQ(eval_b_spline_limit(weights.e, t, 0, 0, W, nullptr, nullptr, nullptr, nullptr),
                  K_OK);
        const double w = (1 - t) * (1 - t) + 2 * t * (1 - t) * QUARTER_W + t * t;
        EXPECT_NEAR(W[0], w, 1e-15);
    }
    // Bad arguments.
    EXPECT_EQ(bsrf_iso_curve(s.prim(), 2, 0.5, arc.e, nullptr, 0), K_INVALID_INPUT);
    EXPECT_EQ(bsrf_iso_curve(s.prim(), 0, 0.5, arc.e, nullptr, 4), K_INVALID_INPUT);
    EXPECT_EQ(bsrf_iso_curve(nullptr, 0, 0.5, arc.e, nullptr, 0), K_INVALID_INPUT);
}

TEST(BsplineSrfIso, CopyKnotsTakesDegreeAndKnotsFromAB_Spline) {
    bspline_srf s(periodic_tube());
    entity src, dst;
    ASSERT_EQ(bsrf_iso_curve(s.prim(), 0, 0.5, src.e, nullptr, 0), K_OK);
    EXPECT_EQ(bsrf_copy_knots(src.e, dst.e), 1);
    const auto* a = reinterpret_cast<const sec_b_spline*>(src.e);
    const auto* b = reinterpret_cast<const sec_b_spline*>(dst.e);
    EXPECT_EQ(b->degree, 3);
    EXPECT_EQ(b->tan_cond, 4);
    ASSERT_EQ(xar_count(&b->params), 7);
    EXPECT_EQ(std::memcmp(a->params, b->params, 7 * sizeof(double)), 0);
    EXPECT_EQ(bsrf_copy_knots(nullptr, dst.e), 0);
}

// ---- Cost -----------------------------------------------------------------------------------

TEST(BsplineSrfCost, EvaluationAllocatesNothing) {
    bspline_data fast_cyl = quarter_cylinder(RADIUS);
    fast_cyl.max_deg_fast_eval = 2;
    bspline_srf a(quarter_cylinder(RADIUS)), b(fast_cyl), c(u2v2_surface()), d(periodic_tube());
    bspline_srf e(quarter_cylinder(RADIUS), HUGE_B_SPLSRF);
    const geom_record* all[] = {a.g, b.g, c.g, d.g, e.g};
    for (const geom_record* g : all) // the conic map's curve is set up once
        eval_record(g, 0.5, 0.5);
    long count;
    {
        qb_test::alloc_window w;
        for (int k = 0; k < 20; ++k)
            for (const geom_record* g : all)
                eval_record(g, 0.05 * k, 0.3);
        count = w.count();
    }
    EXPECT_EQ(count, 0);
}

} // namespace
