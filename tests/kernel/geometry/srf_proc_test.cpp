// Procedural surfaces against closed forms: Coons patches that are bilinear patches, cylinder
// pieces and translational surfaces; ruled surfaces between lines; revolved lines and arcs that
// are cylinders, cones, spheres and tori; extruded arcs and lines. Derivatives also against
// central differences of the evaluators' own points, one-sided limits at the corner of a
// composite curve, and the statuses of missing third derivatives.
#include <geometry/srf_eval.h>
#include <geometry/srf_eval_proc.h>
#include <geometry_test/procedural.h>
#include <kernel/status.h>
#include <math_expect.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace proc_test;

constexpr double PI = 3.14159265358979323846;
constexpr double TOL = 1e-12;

// A proper rotation that permutes the axes, with an origin off zero: local (x, y, z) lies at
// world (1 + z, 2 + x, 3 + y).
const frame ROT({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {1, 2, 3});

vec3 sub(const vec3& a, const vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
vec3 add(const vec3& a, const vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
vec3 mul(double s, const vec3& a) {
    return {s * a[0], s * a[1], s * a[2]};
}
vec3 cross3(const vec3& a, const vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
vec3 unit(const vec3& a) {
    return mul(1.0 / std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), a);
}
const vec3 ZERO{0, 0, 0};

// Every output of one evaluation.
struct outs {
    double p[3], d1[6], d2[9], d3[12], n[3];
    int st;
};

// Expected values of one evaluation; third derivatives in the order Suuu, Suuv, Suvv, Svvv.
struct expected {
    vec3 p, su, sv, suu, suv, svv, suuu, suuv, suvv, svvv, n;
};

void expect_outs(const outs& o, const expected& e, double tol = TOL) {
    EXPECT_VEC3_NEAR(o.p, e.p.data(), tol);
    EXPECT_VEC3_NEAR(o.d1, e.su.data(), tol);
    EXPECT_VEC3_NEAR(o.d1 + 3, e.sv.data(), tol);
    EXPECT_VEC3_NEAR(o.d2, e.suu.data(), tol);
    EXPECT_VEC3_NEAR(o.d2 + 3, e.suv.data(), tol);
    EXPECT_VEC3_NEAR(o.d2 + 6, e.svv.data(), tol);
    EXPECT_VEC3_NEAR(o.d3, e.suuu.data(), tol);
    EXPECT_VEC3_NEAR(o.d3 + 3, e.suuv.data(), tol);
    EXPECT_VEC3_NEAR(o.d3 + 6, e.suvv.data(), tol);
    EXPECT_VEC3_NEAR(o.d3 + 9, e.svvv.data(), tol);
    EXPECT_VEC3_NEAR(o.n, e.n.data(), tol);
}

// The expected values of a local closed form seen through a frame.
expected through(const frame& f, const expected& local) {
    return {f.map(local.p),     f.turn(local.su),   f.turn(local.sv),   f.turn(local.suu),
            f.turn(local.suv),  f.turn(local.svv),  f.turn(local.suuu), f.turn(local.suuv),
            f.turn(local.suvv), f.turn(local.svvv), f.turn(local.n)};
}

outs coons(const srf_holder& s, double u, double v) {
    outs o{};
    const double uv[2] = {u, v};
    o.st = eval_coons_srf(s.g, uv, o.p, o.d1, o.d2, o.d3, o.n);
    return o;
}
outs ruled(const srf_holder& s, double u, double v, int side = 0) {
    outs o{};
    const double uv[2] = {u, v};
    o.st = eval_ruled_srf(s.g, uv, side, o.p, o.d1, o.d2, o.d3, o.n);
    return o;
}
outs rev(const srf_holder& s, double u, double v, int side = 0) {
    outs o{};
    const double uv[2] = {u, v};
    o.st = eval_srf_rev(s.g, uv, side, o.p, o.d1, o.d2, o.d3, o.n);
    return o;
}
outs tab(const srf_holder& s, double u, double v, int side = 0) {
    outs o{};
    const double uv[2] = {u, v};
    o.st = eval_tab_cyl(s.g, uv, side, o.p, o.d1, o.d2, o.d3, o.n);
    return o;
}

srf_fn coons_fn(const srf_holder& s) {
    return [&s](const double* uv, double* p, double* d1, double* d2, double* d3) {
        return eval_coons_srf(s.g, uv, p, d1, d2, d3, nullptr);
    };
}
srf_fn ruled_fn(const srf_holder& s) {
    return [&s](const double* uv, double* p, double* d1, double* d2, double* d3) {
        return eval_ruled_srf(s.g, uv, 0, p, d1, d2, d3, nullptr);
    };
}
srf_fn rev_fn(const srf_holder& s) {
    return [&s](const double* uv, double* p, double* d1, double* d2, double* d3) {
        return eval_srf_rev(s.g, uv, 0, p, d1, d2, d3, nullptr);
    };
}
srf_fn tab_fn(const srf_holder& s) {
    return [&s](const double* uv, double* p, double* d1, double* d2, double* d3) {
        return eval_tab_cyl(s.g, uv, 0, p, d1, d2, d3, nullptr);
    };
}

const double UV_TABLE[][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0},  {1.0, 1.0},
                              {0.3, 0.7}, {0.5, 0.5}, {0.9, 0.15}, {0.05, 0.6}};

// A spline through three points with a knot at its middle, whose pieces have different third
// derivatives: the one place where a third derivative is not defined is t = 0.5.
sec_entity* kinked_spline(const vec3& base) {
    return spline_ent({base, add(base, {1, 0.5, 0}), add(base, {2, 0, 0})},
                      {{2, 3, 0}, {2, -1, 1}, {2, 2, 0}}, {0.0, 0.5, 1.0});
}

// ---- COONS ------------------------------------------------------------------------------------

TEST(CoonsSrf, FourLinesGiveTheBilinearPatch) {
    const corner_data p = {{{vec3{0, 0, 0}, vec3{0, 3, 0}}, {vec3{2, 0, 1}, vec3{2, 3, 4}}}};
    srf_holder s(COONS);
    make_bilinear_coons(s, p);
    const vec3 twist = add(sub(sub(p[1][1], p[1][0]), p[0][1]), p[0][0]);
    for (const auto& uv : UV_TABLE) {
        const double u = uv[0], v = uv[1];
        SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
        expected e{};
        e.p = add(add(mul((1 - u) * (1 - v), p[0][0]), mul(u * (1 - v), p[1][0])),
                  add(mul((1 - u) * v, p[0][1]), mul(u * v, p[1][1])));
        e.su = add(mul(1 - v, sub(p[1][0], p[0][0])), mul(v, sub(p[1][1], p[0][1])));
        e.sv = add(mul(1 - u, sub(p[0][1], p[0][0])), mul(u, sub(p[1][1], p[1][0])));
        e.suv = twist;
        e.n = unit(cross3(e.su, e.sv));
        const outs o = coons(s, u, v);
        EXPECT_EQ(o.st, K_OK);
        expect_outs(o, e);
    }
}

// The corner points and the boundaries are reproduced whatever the corner twists are.
TEST(CoonsSrf, BoundariesAndCornersAreReproducedWithAnyTwists) {
    // Two arcs and two lines that meet at four corners.
    const vec3 d0{2, 0, 0}, d1{0, 2, 0}, u0{2.5, 0, 3}, u1{0, 2.5, 3};
    srf_holder s(COONS);
    const corner_data twists = {
        {{vec3{0.3, -0.2, 0.5}, vec3{1, 2, -1}}, {vec3{-2, 0.5, 0}, vec3{0.1, 0.1, 0.1}}}};
    make_coons(s, line_ent(d0, u0), line_ent(d1, u1),
               arc_ent({0, 0, 0}, 2, {1, 0, 0}, {0, 1, 0}, 0, PI / 2),
               arc_ent({0, 0, 3}, 2.5, {1, 0, 0}, {0, 1, 0}, 0, PI / 2), {{{d0, u0}, {d1, u1}}},
               twists);
    for (double t : {0.0, 0.2, 0.5, 0.75, 1.0}) {
        SCOPED_TRACE(t);
        const double c = std::cos(t * PI / 2), sn = std::sin(t * PI / 2);
        const vec3 lt = add(d0, mul(t, sub(u0, d0))), rt = add(d1, mul(t, sub(u1, d1)));
        const vec3 dn{2 * c, 2 * sn, 0}, up{2.5 * c, 2.5 * sn, 3};
        EXPECT_VEC3_NEAR(coons(s, 0.0, t).p, lt.data(), TOL);
        EXPECT_VEC3_NEAR(coons(s, 1.0, t).p, rt.data(), TOL);
        EXPECT_VEC3_NEAR(coons(s, t, 0.0).p, dn.data(), TOL);
        EXPECT_VEC3_NEAR(coons(s, t, 1.0).p, up.data(), TOL);
    }
    // The mixed derivative at each corner is the corner's twist.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_VEC3_NEAR(coons(s, i, j).d2 + 3, twists[i][j].data(), TOL) << i << j;
    for (const auto& uv : UV_TABLE)
        if (uv[0] > 0.0 && uv[0] < 1.0 && uv[1] > 0.0 && uv[1] < 1.0)
            expect_central_differences(coons_fn(s), uv[0], uv[1], 10.0);
}

// Two arcs and two lines on one cylinder: the patch is the cylinder piece between them.
TEST(CoonsSrf, ArcsAndLinesOnACylinderGiveTheCylinderPiece) {
    const double r = 2, h = 3, th0 = PI / 6, span = PI / 3;
    auto circ = [&](double th, double z) { return vec3{r * std::cos(th), r * std::sin(th), z}; };
    const vec3 p00 = circ(th0, 0), p10 = circ(th0 + span, 0), p01 = circ(th0, h),
               p11 = circ(th0 + span, h);
    srf_holder s(COONS);
    make_coons(s, line_ent(p00, p01), line_ent(p10, p11),
               arc_ent({0, 0, 0}, r, {1, 0, 0}, {0, 1, 0}, th0, th0 + span),
               arc_ent({0, 0, h}, r, {1, 0, 0}, {0, 1, 0}, th0, th0 + span),
               {{{p00, p01}, {p10, p11}}}, {{{ZERO, ZERO}, {ZERO, ZERO}}});
    for (const auto& uv : UV_TABLE) {
        const double u = uv[0], v = uv[1], th = th0 + span * u;
        const double c = std::cos(th), sn = std::sin(th), w = span;
        SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
        expected e{};
        e.p = circ(th, h * v);
        e.su = {-w * r * sn, w * r * c, 0};
        e.sv = {0, 0, h};
        e.suu = {-w * w * r * c, -w * w * r * sn, 0};
        e.suuu = {w * w * w * r * sn, -w * w * w * r * c, 0};
        e.n = {c, sn, 0};
        const outs o = coons(s, u, v);
        EXPECT_EQ(o.st, K_OK);
        expect_outs(o, e);
    }
    s.g->orient = -1;
    const outs o = coons(s, 0.5, 0.5);
    const vec3 inward{-std::cos(th0 + span / 2), -std::sin(th0 + span / 2), 0};
    EXPECT_VEC3_NEAR(o.n, inward.data(), TOL);
}

// Boundaries that are translates of two arcs, without twists: the translational surface
// D(u) + L(v) - P00.
TEST(CoonsSrf, TwoArcsGiveTheirTranslationalSurface) {
    const double a = PI / 2, b = PI / 3; // angular spans of D and L
    auto D = [&](double u, int k) {      // k-th derivative of D(u) = 2 (cos, sin, 0)
        const double th = a * u, f = std::pow(a, k) * 2;
        const double c = std::cos(th + k * PI / 2), s = std::sin(th + k * PI / 2);
        return vec3{f * c, f * s, 0};
    };
    auto L = [&](double v, int k) { // L(v) = (-1, 0, 0) + 3 (cos, 0, sin)
        const double ph = b * v, f = std::pow(b, k) * 3;
        const vec3 x{f * std::cos(ph + k * PI / 2), 0, f * std::sin(ph + k * PI / 2)};
        return k == 0 ? add(x, vec3{-1, 0, 0}) : x;
    };
    const vec3 p00 = D(0, 0), p10 = D(1, 0), p01 = L(1, 0);
    const vec3 p11 = sub(add(p10, p01), p00);
    srf_holder s(COONS);
    make_coons(s, arc_ent({-1, 0, 0}, 3, {1, 0, 0}, {0, 0, 1}, 0, b),
               arc_ent(sub(add(vec3{-1, 0, 0}, p10), p00), 3, {1, 0, 0}, {0, 0, 1}, 0, b),
               arc_ent({0, 0, 0}, 2, {1, 0, 0}, {0, 1, 0}, 0, a),
               arc_ent(sub(p01, p00), 2, {1, 0, 0}, {0, 1, 0}, 0, a), {{{p00, p01}, {p10, p11}}},
               {{{ZERO, ZERO}, {ZERO, ZERO}}});
    for (const auto& uv : UV_TABLE) {
        const double u = uv[0], v = uv[1];
        SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
        expected e{};
        e.p = sub(add(D(u, 0), L(v, 0)), p00);
        e.su = D(u, 1);
        e.sv = L(v, 1);
        e.suu = D(u, 2);
        e.svv = L(v, 2);
        e.suuu = D(u, 3);
        e.svvv = L(v, 3);
        e.n = unit(cross3(e.su, e.sv));
        const outs o = coons(s, u, v);
        EXPECT_EQ(o.st, K_OK);
        expect_outs(o, e, 1e-11);
        expect_central_differences(coons_fn(s), u, v, 10.0);
    }
}

TEST(CoonsSrf, ThirdDerivativeStatusNamesTheBoundaryThatCannotGiveIt) {
    // u = 0 boundary kinked at v = 0.5; v = 0 boundary kinked at u = 0.5.
    srf_holder s(COONS);
    const vec3 o{0, 0, 0};
    make_coons(s, kinked_spline(o), line_ent({0, 0, 1}, {2, 0, 1}), kinked_spline({0, 1, 0}),
               line_ent({0, 2, 2}, {2, 2, 2}), {{{o, o}, {o, o}}}, {{{o, o}, {o, o}}});
    struct row {
        double u, v;
        int status;
        bool uuu_zero, vvv_zero;
    };
    const row rows[] = {
        {0.25, 0.25, K_OK, false, false},
        {0.25, 0.5, SRF_DER3_NO_VVV, false, true},
        {0.5, 0.25, SRF_DER3_NO_UUU, true, false},
        {0.5, 0.5, SRF_DER3_NONE, true, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "u " << r.u << " v " << r.v);
        const outs out = coons(s, r.u, r.v);
        EXPECT_EQ(out.st, r.status);
        const double uuu = std::fabs(out.d3[0]) + std::fabs(out.d3[1]) + std::fabs(out.d3[2]);
        const double vvv = std::fabs(out.d3[9]) + std::fabs(out.d3[10]) + std::fabs(out.d3[11]);
        EXPECT_EQ(uuu == 0.0, r.uuu_zero);
        EXPECT_EQ(vvv == 0.0, r.vvv_zero);
        // Without third derivatives there is nothing to report.
        const double uv[2] = {r.u, r.v};
        double p[3], d1[6], d2[9], n[3];
        EXPECT_EQ(eval_coons_srf(s.g, uv, p, d1, d2, nullptr, n), K_OK);
        EXPECT_EQ(eval_coons_srf_pnt(s.g, uv, p, d1, d2, n), K_OK);
        EXPECT_VEC3_NEAR(p, out.p, 0.0);
        EXPECT_VEC3_NEAR(d2 + 3, out.d2 + 3, 0.0);
    }
}

// ---- RULED_SRF --------------------------------------------------------------------------------

TEST(RuledSrf, TwoLinesWithALiftGiveTheBilinearRule) {
    srf_holder s(RULED_SRF);
    const double lift = 1.5;
    make_ruled(s, ROT, lift, line_ent({0, 0, 0}, {4, 0, 0}), line_ent({0, 2, 0}, {4, 3, 1}));
    for (const auto& uv : UV_TABLE) {
        const double u = uv[0], v = uv[1];
        SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
        const vec3 g1{4 * u, 0, 0}, h{4 * u, 2 + u, u + lift};
        expected e{};
        e.p = add(g1, mul(v, sub(h, g1)));
        e.su = {4, v, v};
        e.sv = sub(h, g1);
        e.suv = {0, 1, 1};
        e.n = unit(cross3(e.su, e.sv));
        const outs o = ruled(s, u, v);
        EXPECT_EQ(o.st, K_OK);
        expect_outs(o, through(ROT, e));
    }
    // v = 1 lies on the second curve raised by the lift.
    const vec3 top = ROT.map({4 * 0.3, 2.3, 0.3 + lift});
    EXPECT_VEC3_NEAR(ruled(s, 0.3, 1.0).p, top.data(), TOL);
    s.g->orient = -1;
    const vec3 n = ROT.turn(mul(-1, unit(cross3({4, 0.5, 0.5}, {0, 2.5, 0.5 + lift}))));
    EXPECT_VEC3_NEAR(ruled(s, 0.5, 0.5).n, n.data(), TOL);
}

TEST(RuledSrf, TwoArcsGiveTheirRuleWithDerivativesOfEveryOrder) {
    srf_holder s(RULED_SRF);
    const double lift = 0.5;
    make_ruled(s, ROT, lift, arc_ent({0, 0, 0}, 2, {1, 0, 0}, {0, 1, 0}, 0, PI),
               arc_ent({0, 0, 2}, 1, {1, 0, 0}, {0, 1, 0}, 0, PI));
    for (const auto& uv : UV_TABLE) {
        const double u = uv[0], v = uv[1], th = PI * u, c = std::cos(th), sn = std::sin(th);
        SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
        // G1 = 2 (c, s, 0), H = (c, s, 2 + lift); S = G1 + v (H - G1) = (2 - v) (c, s, 0) + ...
        const double rad = 2 - v, w = PI;
        expected e{};
        e.p = {rad * c, rad * sn, v * (2 + lift)};
        e.su = {-w * rad * sn, w * rad * c, 0};
        e.sv = {-c, -sn, 2 + lift};
        e.suu = {-w * w * rad * c, -w * w * rad * sn, 0};
        e.suv = {w * sn, -w * c, 0};
        e.suuu = {w * w * w * rad * sn, -w * w * w * rad * c, 0};
        e.suuv = {w * w * c, w * w * sn, 0};
        e.n = unit(cross3(e.su, e.sv));
        const outs o = ruled(s, u, v);
        EXPECT_EQ(o.st, K_OK);
        expect_outs(o, through(ROT, e), 1e-11);
        expect_central_differences(ruled_fn(s), u, v, 10.0);
    }
}

// curve_1 turns a corner at t = 0.5, where the composite curve passes from one line to the next.
TEST(RuledSrf, OneSidedLimitsAtACornerOfTheFirstCurve) {
    srf_holder s(RULED_SRF);
    const vec3 a{0, 0, 0}, b{1, 0, 0}, c{1, 2, 0};
    make_ruled(s, frame::identity(), 0.0, composite_ent({line_ent(a, b), line_ent(b, c)}),
               line_ent({0, 0, 3}, {2, 2, 3}));
    const double uv[2] = {0.5, 0.25};
    const vec3 below{2, 0.5, 0}, above{0.5, 3.5, 0}, sv{0, 1, 3}, pnt{1, 0.25, 0.75};
    for (int side : {-1, 1}) {
        SCOPED_TRACE(side);
        const vec3& su = side < 0 ? below : above;
        double p[3], d1[6], d2[9], n[3];
        EXPECT_EQ(eval_ruled_srf_limit(s.g, uv, side, p, d1, d2, n), K_OK);
        EXPECT_VEC3_NEAR(p, pnt.data(), TOL);
        EXPECT_VEC3_NEAR(d1, su.data(), TOL);
        EXPECT_VEC3_NEAR(d1 + 3, sv.data(), TOL);
        EXPECT_VEC3_NEAR(n, unit(cross3(su, sv)).data(), TOL);
        // The corner has no third derivative along the curves.
        const outs o = ruled(s, uv[0], uv[1], side);
        EXPECT_EQ(o.st, SRF_DER3_NO_UUU);
        EXPECT_VEC3_NEAR(o.d3, ZERO.data(), 0.0);
        EXPECT_VEC3_NEAR(o.d1, su.data(), TOL);
    }
}

// Surfaces over composite curves, evaluated away from the curves' breaks: the composites'
// derivatives there are right, and nothing is reported (no report on every call).
TEST(ProcSrf, OverCompositeCurvesEvaluatesWithoutReports) {
    struct row {
        const char* name;
        int32_t type;
        std::function<void(srf_holder&)> make;
        double u, v;
        vec3 p, su, sv, suu, suv, svv;
    };
    const row rows[] = {
        // (1 - v) C1 + v C2; C1 turns at (1, 0, 0), C1(0.25) = (0.5, 0, 0), C1' = (2, 0, 0),
        // C2(0.25) = (0.5, 0.5, 3), C2' = (2, 2, 0).
        {"ruled",
         RULED_SRF,
         [](srf_holder& s) {
             make_ruled(
                 s, frame::identity(), 0.0,
                 composite_ent({line_ent({0, 0, 0}, {1, 0, 0}), line_ent({1, 0, 0}, {1, 2, 0})}),
                 line_ent({0, 0, 3}, {2, 2, 3}));
         },
         0.25,
         0.5,
         {0.5, 0.25, 1.5},
         {2, 1, 0},
         {0, 0.5, 3},
         ZERO,
         {0, 2, 0},
         ZERO},
        // The profile K(0.75) = (3, 0, 1), K' = (0, 0, 4) turned by u = pi / 2 about z.
        {"revolved",
         SRF_REV,
         [](srf_holder& s) {
             make_srf_rev(
                 s, frame::identity(),
                 composite_ent({line_ent({1, 0, 0}, {3, 0, 0}), line_ent({3, 0, 0}, {3, 0, 2})}));
         },
         PI / 2,
         0.75,
         {0, 3, 1},
         {-3, 0, 0},
         {0, 0, 4},
         {0, -3, 0},
         ZERO,
         ZERO},
        // K(0.75) = (2, 1, 0), K' = (0, 4, 0), moved by v along z.
        {"extruded",
         TAB_CYL,
         [](srf_holder& s) {
             make_tab_cyl(
                 s, frame::identity(),
                 composite_ent({line_ent({0, 0, 0}, {2, 0, 0}), line_ent({2, 0, 0}, {2, 2, 0})}), 0,
                 3);
         },
         0.75,
         1.5,
         {2, 1, 1.5},
         {0, 4, 0},
         {0, 0, 1},
         ZERO,
         ZERO,
         ZERO},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        srf_holder s(r.type);
        r.make(s);
        const double uv[2] = {r.u, r.v};
        double p[3], d1[6], d2[9], n[3];
        int status = -1;
        testing::internal::CaptureStderr();
        status = eval_srf(s.g, uv, p, d1, d2, n);
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, K_OK);
        EXPECT_EQ(report, "");
        EXPECT_VEC3_NEAR(p, r.p.data(), 1e-14);
        EXPECT_VEC3_NEAR(d1, r.su.data(), 1e-14);
        EXPECT_VEC3_NEAR(d1 + 3, r.sv.data(), 1e-14);
        EXPECT_VEC3_NEAR(d2, r.suu.data(), 1e-14);
        EXPECT_VEC3_NEAR(d2 + 3, r.suv.data(), 1e-14);
        EXPECT_VEC3_NEAR(d2 + 6, r.svv.data(), 1e-14);
    }
}

// ---- SRF_REV ----------------------------------------------------------------------------------

const double REV_UV[][2] = {{0.0, 0.5}, {1.0, 0.2}, {2.5, 0.9}, {-0.7, 0.0}, {4.0, 1.0}};

TEST(SrfRev, LineParallelToTheAxisGivesACylinder) {
    srf_holder s(SRF_REV);
    make_srf_rev(s, ROT, line_ent({2, 0, -1}, {2, 0, 3}));
    for (const auto& uv : REV_UV) {
        const double u = uv[0], v = uv[1], c = std::cos(u), sn = std::sin(u);
        SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
        expected e{};
        e.p = {2 * c, 2 * sn, -1 + 4 * v};
        e.su = {-2 * sn, 2 * c, 0};
        e.sv = {0, 0, 4};
        e.suu = {-2 * c, -2 * sn, 0};
        e.suuu = {2 * sn, -2 * c, 0};
        e.n = {c, sn, 0};
        const outs o = rev(s, u, v);
        EXPECT_EQ(o.st, K_OK);
        expect_outs(o, through(ROT, e));
    }
    s.g->orient = -1;
    EXPECT_VEC3_NEAR(rev(s, 0.0, 0.5).n, ROT.turn({-1, 0, 0}).data(), TOL);
}

// The profile starts on the axis: the apex gets the normal of the generator it is approached on.
TEST(SrfRev, LineFromTheAxisGivesAConeWithANormalAtTheApex) {
    srf_holder s(SRF_REV);
    make_srf_rev(s, ROT, line_ent({0, 0, 0}, {3, 0, 4}));
    for (const auto& uv : REV_UV) {
        const double u = uv[0], v = uv[1], c = std::cos(u), sn = std::sin(u);
        SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
        expected e{};
        e.p = {3 * v * c, 3 * v * sn, 4 * v};
        e.su = {-3 * v * sn, 3 * v * c, 0};
        e.sv = {3 * c, 3 * sn, 4};
        e.suu = {-3 * v * c, -3 * v * sn, 0};
        e.suv = {-3 * sn, 3 * c, 0};
        e.suuu = {3 * v * sn, -3 * v * c, 0};
        e.suuv = {-3 * c, -3 * sn, 0};
        e.n = {0.8 * c, 0.8 * sn, -0.6};
        const outs o = rev(s, u, v);
        EXPECT_EQ(o.st, K_OK);
        expect_outs(o, through(ROT, e));
    }
}

TEST(SrfRev, ArcGivesASphereWithNormalsAlongTheAxisAtItsPoles) {
    const double r = 2;
    srf_holder s(SRF_REV);
    // From the south pole over the equator to the north pole, in the local xz plane.
    make_srf_rev(s, ROT, arc_ent({0, 0, 0}, r, {0, 0, -1}, {1, 0, 0}, 0, PI));
    const double table[][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.4, 0.3},
                               {2.0, 0.5}, {5.0, 0.8}, {3.0, 1.0}};
    for (const auto& uv : table) {
        const double u = uv[0], v = uv[1], ph = PI * v;
        const vec3 n{std::sin(ph) * std::cos(u), std::sin(ph) * std::sin(u), -std::cos(ph)};
        SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
        const outs o = rev(s, u, v);
        EXPECT_EQ(o.st, K_OK);
        EXPECT_VEC3_NEAR(o.p, ROT.map(mul(r, n)).data(), TOL);
        EXPECT_VEC3_NEAR(o.n, ROT.turn(n).data(), 1e-12);
        if (v > 0.0 && v < 1.0)
            expect_central_differences(rev_fn(s), u, v, 20.0);
    }
    // At the poles the normal runs along the axis, outwards.
    EXPECT_VEC3_NEAR(rev(s, 0.7, 0.0).n, ROT.turn({0, 0, -1}).data(), TOL);
    EXPECT_VEC3_NEAR(rev(s, 0.7, 1.0).n, ROT.turn({0, 0, 1}).data(), TOL);
}

TEST(SrfRev, CircleOffTheAxisGivesATorus) {
    const double R = 5, r = 1.5;
    srf_holder s(SRF_REV);
    make_srf_rev(s, ROT, arc_ent({R, 0, 0}, r, {1, 0, 0}, {0, 0, 1}, 0, 2 * PI));
    for (const auto& uv : REV_UV) {
        const double u = uv[0], v = uv[1], th = 2 * PI * v;
        const double c = std::cos(u), sn = std::sin(u), rho = R + r * std::cos(th);
        SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
        const outs o = rev(s, u, v);
        EXPECT_EQ(o.st, K_OK);
        EXPECT_VEC3_NEAR(o.p, ROT.map({rho * c, rho * sn, r * std::sin(th)}).data(), TOL);
        const vec3 n{std::cos(th) * c, std::cos(th) * sn, std::sin(th)};
        EXPECT_VEC3_NEAR(o.n, ROT.turn(n).data(), TOL);
        expect_central_differences(rev_fn(s), u, v, 100.0);
    }
}

// Profiles that reach the axis without crossing it at an angle: their normals there come from the
// turning of the profile, or, for a profile along the axis, from the angle alone.
TEST(SrfRev, NormalsOnTheAxisWhereTheProfileRunsAlongIt) {
    // The parabola (t^2, 0, t) touches the axis at t = 0 with its tangent along it; the revolved
    // surface's normals tend to the radial direction there.
    srf_holder touch(SRF_REV);
    make_srf_rev(touch, ROT, spline_ent({{0, 0, 0}, {1, 0, 1}}, {{0, 0, 1}, {2, 0, 1}}, {0, 1}));
    // A line on the axis: the normal is radial, inwards on the lower half of the v range and
    // outwards on the upper half.
    srf_holder on_axis(SRF_REV);
    make_srf_rev(on_axis, ROT, line_ent({0, 0, 0}, {0, 0, 2}));
    for (double u : {0.0, 0.8, 2.0, 4.5}) {
        SCOPED_TRACE(u);
        const vec3 radial{std::cos(u), std::sin(u), 0};
        EXPECT_VEC3_NEAR(rev(touch, u, 0.0).n, ROT.turn(radial).data(), TOL);
        EXPECT_VEC3_NEAR(rev(on_axis, u, 0.2).n, ROT.turn(mul(-1, radial)).data(), TOL);
        EXPECT_VEC3_NEAR(rev(on_axis, u, 0.7).n, ROT.turn(radial).data(), TOL);
    }
}

TEST(SrfRev, ProfileKnotLeavesSvvvOut) {
    srf_holder s(SRF_REV);
    make_srf_rev(s, frame::identity(), kinked_spline({1, 0, 0}));
    EXPECT_EQ(rev(s, 0.3, 0.3).st, K_OK);
    const outs o = rev(s, 0.3, 0.5);
    EXPECT_EQ(o.st, SRF_DER3_NO_VVV);
    EXPECT_VEC3_NEAR(o.d3 + 9, ZERO.data(), 0.0);
    const double uv[2] = {0.3, 0.5};
    double p[3];
    EXPECT_EQ(eval_srf_rev_limit(s.g, uv, 0, p, nullptr, nullptr, nullptr), K_OK);
    EXPECT_VEC3_NEAR(p, o.p, 0.0);
}

TEST(SrfRev, OneSidedLimitsAtACornerOfTheProfile) {
    srf_holder s(SRF_REV);
    const vec3 a{2, 0, 0}, b{2, 0, 1}, c{3, 0, 2};
    make_srf_rev(s, frame::identity(), composite_ent({line_ent(a, b), line_ent(b, c)}));
    const double uv[2] = {0.0, 0.5};
    struct row {
        int side;
        vec3 sv, n;
    };
    const row rows[] = {{-1, {0, 0, 2}, {1, 0, 0}},
                        {1, {2, 0, 2}, {1 / std::sqrt(2.0), 0, -1 / std::sqrt(2.0)}}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.side);
        double p[3], d1[6], n[3];
        EXPECT_EQ(eval_srf_rev_limit(s.g, uv, r.side, p, d1, nullptr, n), K_OK);
        EXPECT_VEC3_NEAR(p, b.data(), TOL);
        EXPECT_VEC3_NEAR(d1, vec3({0, 2, 0}).data(), TOL);
        EXPECT_VEC3_NEAR(d1 + 3, r.sv.data(), TOL);
        EXPECT_VEC3_NEAR(n, r.n.data(), TOL);
        EXPECT_EQ(rev(s, uv[0], uv[1], r.side).st, SRF_DER3_NO_VVV);
    }
}

// ---- TAB_CYL ----------------------------------------------------------------------------------

TEST(TabCyl, ArcGivesACylinder) {
    srf_holder s(TAB_CYL);
    const double r = 3, t0 = 0.5, w = 2.0;
    make_tab_cyl(s, ROT, plane_arc_ent(1, 1, r, t0, t0 + w), -1, 4);
    const double table[][2] = {{0.0, 0.0}, {1.0, 2.0}, {0.4, -1.0}, {0.75, 3.5}};
    for (const auto& uv : table) {
        const double u = uv[0], v = uv[1], th = t0 + w * u, c = std::cos(th), sn = std::sin(th);
        SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
        expected e{};
        e.p = {1 + r * c, 1 + r * sn, v};
        e.su = {-w * r * sn, w * r * c, 0};
        e.sv = {0, 0, 1};
        e.suu = {-w * w * r * c, -w * w * r * sn, 0};
        e.suuu = {w * w * w * r * sn, -w * w * w * r * c, 0};
        e.n = {c, sn, 0};
        const outs o = tab(s, u, v);
        EXPECT_EQ(o.st, K_OK);
        expect_outs(o, through(ROT, e), 1e-11);
        expect_central_differences(tab_fn(s), u, v, 30.0);
    }
}

TEST(TabCyl, StraightProfileIsAPlaneWithOneNormal) {
    srf_holder s(TAB_CYL);
    make_tab_cyl(s, ROT, line_ent({0, 0, 0}, {2, 1, 0}), 0, 5);
    const vec3 n = ROT.turn(unit({1, -2, 0}));
    for (const auto& uv : UV_TABLE) {
        const outs o = tab(s, uv[0], uv[1] * 5);
        EXPECT_EQ(o.st, K_OK);
        EXPECT_VEC3_NEAR(o.n, n.data(), TOL);
        EXPECT_VEC3_NEAR(o.p, ROT.map({2 * uv[0], uv[0], 5 * uv[1]}).data(), TOL);
    }
}

TEST(TabCyl, ProfileKnotLeavesSuuuOut) {
    srf_holder s(TAB_CYL);
    make_tab_cyl(s, frame::identity(), kinked_spline({0, 0, 0}), 0, 1);
    const outs away = tab(s, 0.3, 0.2);
    EXPECT_EQ(away.st, K_OK);
    EXPECT_GT(std::fabs(away.d3[0]) + std::fabs(away.d3[1]) + std::fabs(away.d3[2]), 0.0);
    const outs o = tab(s, 0.5, 0.2);
    EXPECT_EQ(o.st, SRF_DER3_NO_UUU);
    EXPECT_VEC3_NEAR(o.d3, ZERO.data(), 0.0);
}

TEST(TabCyl, OneSidedLimitsAtACornerOfTheProfile) {
    srf_holder s(TAB_CYL);
    const vec3 a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0};
    make_tab_cyl(s, frame::identity(), composite_ent({line_ent(a, b), line_ent(b, c)}), 0, 1);
    const double uv[2] = {0.5, 0.7};
    struct row {
        int side;
        vec3 su, n;
    };
    const row rows[] = {{-1, {2, 0, 0}, {0, -1, 0}}, {1, {0, 2, 0}, {1, 0, 0}}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.side);
        double p[3], d1[6], d2[9], n[3];
        EXPECT_EQ(eval_tab_cyl_limit(s.g, uv, r.side, p, d1, d2, n), K_OK);
        EXPECT_VEC3_NEAR(p, vec3({1, 0, 0.7}).data(), TOL);
        EXPECT_VEC3_NEAR(d1, r.su.data(), TOL);
        EXPECT_VEC3_NEAR(n, r.n.data(), TOL);
    }
}

// ---- Bad input ----------------------------------------------------------------------------------

TEST(ProceduralSrf, BadRecordsAreRefused) {
    srf_holder plane(PLANE);
    srf_holder no_curve(RULED_SRF);
    srf_holder no_profile(SRF_REV);
    srf_holder no_tab(TAB_CYL);
    srf_holder no_bnd(COONS);
    const double uv[2] = {0.5, 0.5};
    double p[3];
    struct row {
        const char* what;
        int status;
    };
    const row rows[] = {
        {"null coons", eval_coons_srf(nullptr, uv, p, nullptr, nullptr, nullptr, nullptr)},
        {"plane as coons", eval_coons_srf(plane.g, uv, p, nullptr, nullptr, nullptr, nullptr)},
        {"coons without curves",
         eval_coons_srf(no_bnd.g, uv, p, nullptr, nullptr, nullptr, nullptr)},
        {"null ruled", eval_ruled_srf(nullptr, uv, 0, p, nullptr, nullptr, nullptr, nullptr)},
        {"plane as ruled", eval_ruled_srf(plane.g, uv, 0, p, nullptr, nullptr, nullptr, nullptr)},
        {"ruled without curves",
         eval_ruled_srf_limit(no_curve.g, uv, 1, p, nullptr, nullptr, nullptr)},
        {"null rev", eval_srf_rev(nullptr, uv, 0, p, nullptr, nullptr, nullptr, nullptr)},
        {"rev without profile",
         eval_srf_rev(no_profile.g, uv, 0, p, nullptr, nullptr, nullptr, nullptr)},
        {"ruled as rev", eval_srf_rev_limit(no_curve.g, uv, 0, p, nullptr, nullptr, nullptr)},
        {"null tab", eval_tab_cyl(nullptr, uv, 0, p, nullptr, nullptr, nullptr, nullptr)},
        {"tab without profile", eval_tab_cyl_limit(no_tab.g, uv, 0, p, nullptr, nullptr, nullptr)},
    };
    for (const row& r : rows)
        EXPECT_EQ(r.status, K_INVALID_INPUT) << r.what;
}

} // namespace
