// Fillet surfaces against closed forms: a straight fillet that is a cylinder piece, a vertex
// blend that is a cone, a planar fan, and a torus fillet whose splines are sampled off the known
// rolling circle; the splines' parameter range, their periodic wrap, the statuses of missing
// third derivatives, the search for a normal where the surface degenerates, and bad splines.
#include <geometry/srf_eval.h>
#include <geometry/srf_eval_fillet.h>
#include <geometry_test/procedural.h>
#include <kernel/status.h>
#include <math_expect.h>
#include <qb/geom_small.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace proc_test;

constexpr double PI = 3.14159265358979323846;
constexpr double TOL = 1e-12;

vec3 add(const vec3& a, const vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
vec3 mul(double s, const vec3& a) {
    return {s * a[0], s * a[1], s * a[2]};
}
double len(const double* a) {
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}
const vec3 ZERO{0, 0, 0};

struct outs {
    double p[3], d1[6], d2[9], d3[12], n[3];
    int st;
};

outs fillet(const srf_holder& s, double u, double v) {
    outs o{};
    const double uv[2] = {u, v};
    o.st = eval_fillet_srf(s.g, uv, o.p, o.d1, o.d2, o.d3, o.n, 0.0);
    return o;
}

srf_fn fillet_fn(const srf_holder& s) {
    return [&s](const double* uv, double* p, double* d1, double* d2, double* d3) {
        return eval_fillet_srf(s.g, uv, p, d1, d2, d3, nullptr, 0.0);
    };
}

// Samples of a fillet whose centre, point and tangent are linear in w (exact for the splines).
std::vector<fillet_sample> linear_samples(const std::vector<double>& ws, const vec3& c0,
                                          const vec3& dc, const vec3& p0, const vec3& dp,
                                          const vec3& t) {
    std::vector<fillet_sample> out;
    for (double w : ws)
        out.push_back({w, add(p0, mul(w, dp)), dp, add(c0, mul(w, dc)), dc, t, ZERO});
    return out;
}

// The rolling circle of radius r about the centre circle of radius rc in the xy plane, the
// boundary on its inner side: Cn = rc e(th), T = e'(th), P = (rc - r) e(th), th the spline
// parameter. The surface is the torus (rc - r cos u) e(th) + r sin u Z.
std::vector<fillet_sample> torus_samples(double rc, double r, double th0, double th1, int n) {
    std::vector<fillet_sample> out;
    for (int i = 0; i < n; ++i) {
        const double th = th0 + (th1 - th0) * i / (n - 1);
        const vec3 e{std::cos(th), std::sin(th), 0}, de{-std::sin(th), std::cos(th), 0};
        out.push_back(
            {th, mul(rc - r, e), mul(rc - r, de), mul(rc, e), mul(rc, de), de, mul(-1, e)});
    }
    return out;
}

// ---- Closed forms -----------------------------------------------------------------------------

// Centre line along x, boundary at radius r below it: the cylinder (4v, -r cos u, -r sin u).
TEST(FilletSrf, StraightFilletIsACylinderPiece) {
    const double r = 1.5;
    srf_holder s(FILLET_SRF);
    make_fillet(s, linear_samples({0, 0.5, 1}, ZERO, {4, 0, 0}, {0, -r, 0}, {4, 0, 0}, {1, 0, 0}),
                0, 1, 0, PI / 2);
    const double table[][2] = {{0, 0}, {0.3, 0.3}, {1.2, 0.7}, {PI / 2, 1}, {-0.4, 0.9}};
    for (const auto& uv : table) {
        const double u = uv[0], v = uv[1], c = std::cos(u), sn = std::sin(u);
        SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
        const outs o = fillet(s, u, v);
        EXPECT_EQ(o.st, K_OK);
        const double p[3] = {4 * v, -r * c, -r * sn}, su[3] = {0, r * sn, -r * c},
                     sv[3] = {4, 0, 0}, suu[3] = {0, r * c, r * sn}, suuu[3] = {0, -r * sn, r * c},
                     n[3] = {0, -c, -sn};
        EXPECT_VEC3_NEAR(o.p, p, TOL);
        EXPECT_VEC3_NEAR(o.d1, su, TOL);
        EXPECT_VEC3_NEAR(o.d1 + 3, sv, TOL);
        EXPECT_VEC3_NEAR(o.d2, suu, TOL);
        EXPECT_VEC3_NEAR(o.d2 + 3, ZERO.data(), TOL);
        EXPECT_VEC3_NEAR(o.d2 + 6, ZERO.data(), TOL);
        EXPECT_VEC3_NEAR(o.d3, suuu, TOL);
        for (int i = 3; i < 12; ++i)
            EXPECT_NEAR(o.d3[i], 0.0, TOL) << i;
        EXPECT_VEC3_NEAR(o.n, n, TOL);
    }
    // At u = 0 the surface runs along the boundary spline.
    EXPECT_VEC3_NEAR(fillet(s, 0.0, 0.25).p, vec3({1, -r, 0}).data(), TOL);
    s.g->orient = -1;
    EXPECT_VEC3_NEAR(fillet(s, 0.0, 0.25).n, vec3({0, 1, 0}).data(), TOL);
}

// v = 0 and v = 1 map to the spline parameters 2 and 4: v = 0.5 is w = 3, and derivatives by v
// are twice those by w.
TEST(FilletSrf, ParameterRangeMapsVOntoThePartOfTheSplines) {
    const double r = 1.5;
    srf_holder s(FILLET_SRF);
    make_fillet(s, linear_samples({0, 2, 4, 6}, ZERO, {1, 0, 0}, {0, -r, 0}, {1, 0, 0}, {1, 0, 0}),
                2, 4, 0, PI / 2);
    const outs o = fillet(s, 0.0, 0.5);
    EXPECT_VEC3_NEAR(o.p, vec3({3, -r, 0}).data(), TOL);
    EXPECT_VEC3_NEAR(o.d1 + 3, vec3({2, 0, 0}).data(), TOL);
    EXPECT_DOUBLE_EQ(fillet_v_to_spline_fraction(&s.prim()->fillet_srf, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(fillet_v_to_spline_fraction(&s.prim()->fillet_srf, 0.0), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(fillet_v_to_spline_fraction(nullptr, 0.5), 0.0);
}

TEST(FilletSrf, TorusFilletFromSampledSplines) {
    const double rc = 10, r = 2;
    srf_holder s(FILLET_SRF);
    make_fillet(s, torus_samples(rc, r, 0, PI / 2, 33), 0, PI / 2, 0, PI);
    auto exact = [&](double u, double th) {
        return vec3{(rc - r * std::cos(u)) * std::cos(th), (rc - r * std::cos(u)) * std::sin(th),
                    r * std::sin(u)};
    };
    // Between the samples: on the torus within the splines' interpolation error, at distance r
    // from the centre circle.
    for (double v : {0.05, 0.3, 0.47, 0.71, 0.93}) {
        for (double u : {0.0, 0.6, 1.5, 2.8}) {
            SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
            const outs o = fillet(s, u, v);
            EXPECT_EQ(o.st, K_OK);
            const double th = PI / 2 * v;
            EXPECT_VEC3_NEAR(o.p, exact(u, th).data(), 1e-6);
            const double ring = std::hypot(o.p[0], o.p[1]) - rc;
            EXPECT_NEAR(std::hypot(ring, o.p[2]), r, 1e-6);
            // The normal points away from the rolling centre.
            const vec3 n{-std::cos(u) * std::cos(th), -std::cos(u) * std::sin(th), std::sin(u)};
            EXPECT_VEC3_NEAR(o.n, n.data(), 1e-6);
            expect_central_differences(fillet_fn(s), u, v, 50.0);
        }
    }
    // At the samples the splines hold the circle's points and derivatives exactly.
    for (int k : {0, 7, 20, 32}) {
        const double v = k / 32.0, th = PI / 2 * v, u = 0.9;
        SCOPED_TRACE(k);
        double p[3], d1[6], n[3];
        const double uv[2] = {u, v};
        EXPECT_EQ(eval_fillet_srf_step(s.g, uv, p, d1, nullptr, n, 0.0), K_OK);
        const double rho = rc - r * std::cos(u);
        const double su[3] = {r * std::sin(u) * std::cos(th), r * std::sin(u) * std::sin(th),
                              r * std::cos(u)};
        const double sv[3] = {-PI / 2 * rho * std::sin(th), PI / 2 * rho * std::cos(th), 0};
        EXPECT_VEC3_NEAR(p, exact(u, th).data(), 1e-12);
        EXPECT_VEC3_NEAR(d1, su, 1e-12);
        EXPECT_VEC3_NEAR(d1 + 3, sv, 1e-12);
    }
}

// ---- Third derivatives and the periodic wrap --------------------------------------------------

TEST(FilletSrf, ThirdDerivativeIsLeftOutAtInteriorKnotsAndTheSeam) {
    srf_holder open(FILLET_SRF);
    make_fillet(open, torus_samples(10, 2, 0, PI / 2, 5), 0, PI / 2, 0, PI);
    // A closed ring: the last sample repeats the first.
    srf_holder ring(FILLET_SRF);
    make_fillet(ring, torus_samples(10, 2, 0, 2 * PI, 9), 0, 2 * PI, 0, PI, SEC_TAN_PERIODIC);
    struct row {
        const srf_holder* s;
        double v;
        int status;
    };
    const row rows[] = {
        {&open, 0.0, K_OK},
        {&open, 0.1, K_OK},
        {&open, 0.25, SRF_DER3_NO_VVV},
        {&open, 0.5, SRF_DER3_NO_VVV},
        {&open, 1.0, K_OK},
        {&ring, 0.0, SRF_DER3_NO_VVV},
        {&ring, 1.0, SRF_DER3_NO_VVV},
        {&ring, 0.3, K_OK},
        {&ring, 0.375, SRF_DER3_NO_VVV},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.s == &open ? "open" : "ring") << " v " << r.v);
        const outs o = fillet(*r.s, 0.7, r.v);
        EXPECT_EQ(o.st, r.status);
        const double svvv = len(o.d3 + 9);
        if (r.status == SRF_DER3_NO_VVV)
            EXPECT_EQ(svvv, 0.0);
        else
            EXPECT_GT(svvv, 0.0);
        // The other third derivatives stay.
        EXPECT_GT(len(o.d3), 0.0);
        // Nothing is missing without third derivatives.
        const double uv[2] = {0.7, r.v};
        double p[3];
        EXPECT_EQ(eval_fillet_srf(r.s->g, uv, p, nullptr, nullptr, nullptr, nullptr, 0.0), K_OK);
    }
}

TEST(FilletSrf, PeriodicSplinesWrapTheParameter) {
    srf_holder ring(FILLET_SRF);
    make_fillet(ring, torus_samples(10, 2, 0, 2 * PI, 17), 0, 2 * PI, 0, PI, SEC_TAN_PERIODIC);
    for (const auto& pair : {std::pair{1.25, 0.25}, std::pair{-0.25, 0.75}, std::pair{2.6, 0.6}}) {
        SCOPED_TRACE(pair.first);
        const outs a = fillet(ring, 0.4, pair.first), b = fillet(ring, 0.4, pair.second);
        EXPECT_VEC3_NEAR(a.p, b.p, 1e-9);
        EXPECT_VEC3_NEAR(a.d1 + 3, b.d1 + 3, 1e-8);
    }
}

// ---- Degenerate points ------------------------------------------------------------------------

// The radius grows from zero at v = 0: a cone with its apex there, whose normal along a generator
// does not change; at the apex the normal is taken from a nearby point of the same generator.
TEST(FilletSrf, VertexBlendGetsItsNormalFromANearbyPoint) {
    srf_holder start(FILLET_SRF); // S = (4w, -2w cos u, -2w sin u)
    make_fillet(start, linear_samples({0, 0.5, 1}, ZERO, {4, 0, 0}, ZERO, {4, -2, 0}, {1, 0, 0}), 0,
                1, 0, PI / 2);
    srf_holder end(FILLET_SRF); // S = (4w, -2(1 - w) cos u, -2(1 - w) sin u)
    make_fillet(end, linear_samples({0, 0.5, 1}, ZERO, {4, 0, 0}, {0, -2, 0}, {4, 2, 0}, {1, 0, 0}),
                0, 1, 0, PI / 2);
    for (double u : {0.0, 0.5, 1.3}) {
        SCOPED_TRACE(u);
        const double c = std::cos(u), sn = std::sin(u), k = 1 / std::sqrt(5.0);
        const outs a = fillet(start, u, 0.0);
        EXPECT_EQ(a.st, K_OK);
        EXPECT_VEC3_NEAR(a.d1, ZERO.data(), TOL);
        EXPECT_VEC3_NEAR(a.n, vec3({-k, -2 * k * c, -2 * k * sn}).data(), 1e-12);
        // Inside, the same normal from the derivatives themselves.
        EXPECT_VEC3_NEAR(fillet(start, u, 0.4).n, a.n, 1e-12);
        const outs b = fillet(end, u, 1.0);
        EXPECT_EQ(b.st, K_OK);
        EXPECT_VEC3_NEAR(b.n, vec3({k, -2 * k * c, -2 * k * sn}).data(), 1e-12);
    }
}

// A fan in the xy plane whose boundary point stands still: at u = 0 the surface does not move
// along v, and the normal comes from a point a little further round.
TEST(FilletSrf, PointThatDoesNotMoveAlongVGetsItsNormalFromANearbyAngle) {
    srf_holder s(FILLET_SRF); // Cn = (4w, 0, 0), P = (0, -2, 0), T = Z
    make_fillet(s, linear_samples({0, 0.5, 1}, ZERO, {4, 0, 0}, {0, -2, 0}, ZERO, {0, 0, 1}), 0, 1,
                0, PI / 2);
    for (double v : {0.2, 0.7, 0.9}) {
        SCOPED_TRACE(v);
        const outs o = fillet(s, 0.0, v);
        EXPECT_EQ(o.st, K_OK);
        EXPECT_VEC3_NEAR(o.d1 + 3, ZERO.data(), TOL);
        EXPECT_VEC3_NEAR(o.n, vec3({0, 0, -1}).data(), TOL);
        EXPECT_VEC3_NEAR(fillet(s, 1.0, v).n, vec3({0, 0, -1}).data(), TOL);
    }
}

// Boundary and centre coincide everywhere: no point nearby has a normal, and the search gives up
// after half the v range.
TEST(FilletSrf, SearchForANormalGivesUpOnAFilletOfNoRadius) {
    srf_holder s(FILLET_SRF);
    make_fillet(s, linear_samples({0, 0.5, 1}, ZERO, {4, 0, 0}, ZERO, {4, 0, 0}, {1, 0, 0}), 0, 1,
                0, PI / 2);
    const outs o = fillet(s, 0.3, 0.4);
    EXPECT_EQ(o.st, FILLET_NO_NORMAL);
    EXPECT_VEC3_NEAR(o.n, ZERO.data(), 0.0);
    EXPECT_VEC3_NEAR(o.p, vec3({1.6, 0, 0}).data(), TOL);
    // A uv box that is not a number ends the search at once.
    const double nan = std::nan("");
    s.set_envlp(nan, nan, nan, nan);
    EXPECT_EQ(fillet(s, 0.3, 0.4).st, FILLET_NO_NORMAL);
}

// ---- The splines ------------------------------------------------------------------------------

// f(w) = w^2 on the segment [1, 3]: its Hermite cubic reproduces it; with a scale of 3 (a v range
// three times the parameter's) the derivatives are 3 f' and 9 f''.
TEST(FilletSplines, PieceValueOfOneComponent) {
    ensure_ent_types();
    sec_entity* spl = spline_ent({{7, 1, 0}, {7, 9, 0}}, {{0, 2, 0}, {0, 6, 0}}, {1, 3});
    double h[4], d1[4], d2[4], d3[4];
    hermite3_low(0.5, h, d1, d2, d3); // w = 2
    double value[3] = {-1, -1, -1}, first[3] = {-1, -1, -1}, second[3] = {-1, -1, -1},
           third[3] = {-1, -1, -1};
    filsrp_piece_value(0, h, 1, value, spl, 2.0, 1.5, first, second, third, d1, d2, d3);
    EXPECT_NEAR(value[1], 4.0, TOL);
    EXPECT_NEAR(first[1], 3.0 * 4.0, TOL);
    EXPECT_NEAR(second[1], 9.0 * 2.0, TOL);
    EXPECT_NEAR(third[1], 0.0, TOL);
    // Only the component asked for is written.
    EXPECT_EQ(value[0], -1.0);
    EXPECT_EQ(first[2], -1.0);
    release_sec_entity(spl);
}

TEST(FilletSplines, ThreeSplinesAndTheirDerivativesByV) {
    srf_holder s(FILLET_SRF);
    make_fillet(s, torus_samples(10, 2, 0, PI / 2, 9), 0, PI / 2, 0, PI);
    const prim_fillet_srf* f = &s.prim()->fillet_srf;
    double P[3], C[3], T[3], P1[3], C1[3], T1[3], P2[3], C2[3], T2[3];
    double q[12][3];
    // At a sample (v = 0.25 is th = pi / 8) values and first derivatives are the circle's.
    ASSERT_EQ(eval_filsrf(f, 0.25, P, C, T, P1, C1, T1, P2, C2, T2), K_OK);
    const double th = PI / 8, k = PI / 2;
    const vec3 e{std::cos(th), std::sin(th), 0}, de{-std::sin(th), std::cos(th), 0};
    EXPECT_VEC3_NEAR(P, mul(8, e).data(), TOL);
    EXPECT_VEC3_NEAR(C, mul(10, e).data(), TOL);
    EXPECT_VEC3_NEAR(T, de.data(), TOL);
    EXPECT_VEC3_NEAR(P1, mul(8 * k, de).data(), TOL);
    EXPECT_VEC3_NEAR(C1, mul(10 * k, de).data(), TOL);
    EXPECT_VEC3_NEAR(T1, mul(-k, e).data(), TOL);
    // eval_filsrf is eval_filsrp without the third derivatives.
    ASSERT_EQ(eval_filsrp(f, 0.3, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8], q[9], q[10],
                          q[11]),
              K_OK);
    ASSERT_EQ(eval_filsrf(f, 0.3, P, C, T, P1, C1, T1, P2, C2, T2), K_OK);
    EXPECT_VEC3_NEAR(P2, q[6], 0.0);
    EXPECT_VEC3_NEAR(T1, q[5], 0.0);
    // Third derivatives of the splines by v against differences of their second derivatives.
    double a[3][3], b[3][3];
    const double h = 1e-6;
    eval_filsrf(f, 0.3 + h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, a[0], a[1], a[2]);
    eval_filsrf(f, 0.3 - h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, b[0], b[1], b[2]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(q[9 + i][j], (a[i][j] - b[i][j]) / (2 * h), 1e-4) << i << j;
}

TEST(FilletSplines, PointSplineWithFewerThanTwoPointsComputesNothing) {
    srf_holder s(FILLET_SRF); // the store's splines start empty
    double P[3] = {7, 7, 7}, T1[3] = {7, 7, 7};
    EXPECT_EQ(eval_filsrf(&s.prim()->fillet_srf, 0.5, P, nullptr, nullptr, nullptr, nullptr, T1,
                          nullptr, nullptr, nullptr),
              K_OK);
    EXPECT_VEC3_NEAR(P, vec3({7, 7, 7}).data(), 0.0);
    EXPECT_VEC3_NEAR(T1, vec3({7, 7, 7}).data(), 0.0);
}

TEST(FilletSplines, SplinesThatDoNotShareTheirParametersAreRefused) {
    srf_holder s(FILLET_SRF);
    make_fillet(s, torus_samples(10, 2, 0, PI / 2, 5), 0, PI / 2, 0, PI);
    prim_fillet_srf* f = &s.prim()->fillet_srf;
    auto* ctr = reinterpret_cast<sec_spline*>(f->ctr_spline);
    ctr->params[2] += 1e-6;
    double P[3], C[3];
    // The point spline alone is still fine; the centre spline's second segment is not.
    EXPECT_EQ(eval_filsrf(f, 0.6, P, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr),
              K_OK);
    EXPECT_EQ(
        eval_filsrf(f, 0.6, P, C, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        K_INVALID_INPUT);
    EXPECT_EQ(fillet(s, 0.2, 0.6).st, K_INVALID_INPUT);
    // A tangent spline shorter than the point spline.
    ctr->params[2] -= 1e-6;
    resize_spline(f->tan_spline, 3);
    EXPECT_EQ(fillet(s, 0.2, 0.1).st, K_INVALID_INPUT);
    // Bad records.
    srf_holder plane(PLANE);
    const double uv[2] = {0, 0};
    EXPECT_EQ(eval_fillet_srf(nullptr, uv, P, nullptr, nullptr, nullptr, nullptr, 0.0),
              K_INVALID_INPUT);
    EXPECT_EQ(eval_fillet_srf_step(plane.g, uv, P, nullptr, nullptr, nullptr, 0.0),
              K_INVALID_INPUT);
    EXPECT_EQ(eval_filsrp(nullptr, 0, P, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr),
              K_INVALID_INPUT);
}

} // namespace
