// Building blocks of the marching equations and the second-order direction at tangential
// points, against closed forms: the scale factors of planes, cylinders and spheres are their
// radii and cosines of latitude, the unit normals are their radial directions, a sphere's
// derivative near its pole is caught by the second-order test, the step control averages
// opposite steps and damps oscillating ones, the correction on a cone's apex finds the generator
// of the step direction, and two equal cylinders crossing at right angles give the tangents of
// their two ellipses next to their tangent point.
#include <intersect/nint_fcn.h>
#include <intersect/nint_march.h>
#include <intersect/nint_second_order.h>

#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/srf_projection.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "geometry_test/analytic.h"
#include "geometry_test/spheres.h"
#include "store_test/id_context.h"

namespace {

namespace gt = geometry_test;
constexpr double PI = 3.14159265358979323846;

struct bind_scope {
    const char* name;
    tal_func before;
    bind_scope(const char* n, tal_func fn) : name(n), before(tal_call(n)) { tal_bind(n, fn); }
    ~bind_scope() { tal_bind(name, before); }
};

struct part_size_scope {
    double old;
    explicit part_size_scope(double size) : old(get_cur_part_size()) { set_cur_part_size(size); }
    ~part_size_scope() { set_cur_part_size(old); }
};

struct march_mode_scope {
    int32_t old;
    explicit march_mode_scope(int32_t m) : old(nint_march_mode()) { nint_set_march_mode(m); }
    ~march_mode_scope() { nint_set_march_mode(old); }
};

double dot3(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double len3(const double* a) {
    return std::sqrt(dot3(a, a));
}

void expect_vec(const double* got, const double* want, double tol) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

// First and second derivatives of both surfaces at x.
struct pair_eval {
    double p[2][3];
    double raw[4][3];
    double der2[2][3][3];
    void run(const geom_record* a, const geom_record* b, const double x[4]) {
        double d1[6], d2[9];
        ASSERT_EQ(eval_srf(a, x, p[0], d1, d2, nullptr), 0);
        std::memcpy(raw[0], d1, sizeof d1);
        std::memcpy(der2[0], d2, sizeof d2);
        ASSERT_EQ(eval_srf(b, x + 2, p[1], d1, d2, nullptr), 0);
        std::memcpy(raw[2], d1, sizeof d1);
        std::memcpy(der2[1], d2, sizeof d2);
    }
};

// ---- Unit frame ------------------------------------------------------------------------------

TEST(NintUnitDerivs, ScaleFactorsAreRadiiAndLatitudeCosines) {
    const double r = 2.0, rs = 1.5, c[3] = {0.5, -1.0, 2.0};
    auto cyl = gt::make_cylinder(gt::tilted_frame(), r, -3, 3);
    auto sph = gt::make_sphere(c, rs);
    auto pl = gt::make_plane(gt::tilted_frame(), -5, -5, 5, 5);
    struct {
        const geom_record *a, *b;
        double x[4];
        double speed[4];
    } cases[] = {
        {pl.get(), cyl.get(), {0.3, 0.4, 0.7, 1.1}, {1, 1, r, 1}},
        {cyl.get(), sph.get(), {0.7, 1.1, 0.2, 0.9}, {r, 1, rs * std::cos(0.9), rs}},
        {sph.get(), pl.get(), {2.5, -0.4, 0.1, 0.1}, {rs * std::cos(-0.4), rs, 1, 1}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.speed[0]);
        pair_eval e;
        e.run(k.a, k.b, k.x);
        double unit[4][3], speed[4] = {0, 0, 0, 0};
        int32_t flags[4] = {0, 0, 0, 0};
        ASSERT_EQ(nint_unit_derivs(e.raw, unit, speed, k.a, k.b, 0, 0, 0.0, 1.0, flags), 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(speed[i], k.speed[i], 1e-12) << i;
            EXPECT_NEAR(len3(unit[i]), 1.0, 1e-12) << i;
            EXPECT_NEAR(dot3(unit[i], e.raw[i]), len3(e.raw[i]), 1e-12) << i;
            EXPECT_EQ(flags[i], 0);
        }
        double lengths[2] = {0, 0}, normals[2][3];
        ASSERT_EQ(nint_unit_normals(k.a, k.b, 0, 0, unit, 0.0, 1.0, flags, lengths, normals), 0);
        // The normals: a plane's Z axis, a cylinder's and a sphere's radial direction.
        const geom_record* srfs[2] = {k.a, k.b};
        for (int s = 0; s < 2; ++s) {
            double want[3];
            const geom_record* g = srfs[s];
            const gt::frame f = gt::tilted_frame();
            if (g == pl.get()) {
                std::memcpy(want, f.z, sizeof want);
            } else if (g == cyl.get()) {
                const double u = k.x[2 * s];
                f.vector(std::cos(u), std::sin(u), 0.0, want);
            } else {
                for (int i = 0; i < 3; ++i)
                    want[i] = (e.p[s][i] - c[i]) / rs;
            }
            expect_vec(normals[s], want, 1e-12);
            EXPECT_NEAR(lengths[s], 1.0, 1e-12);
        }
    }
}

TEST(NintUnitDerivs, ACollapsedCylinderFlagsItsAngleAndATooLongDerivativeStops) {
    auto thin = gt::make_cylinder(gt::identity_frame(), 0.0, -1, 1);
    auto pl = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    const double x[4] = {0.3, 0.2, 0.1, 0.1};
    pair_eval e;
    e.run(thin.get(), pl.get(), x);
    for (int zero_flag : {0, 1}) {
        SCOPED_TRACE(zero_flag);
        double raw[4][3], unit[4][3], speed[4] = {0, 0, 0, 0};
        std::memcpy(raw, e.raw, sizeof raw);
        raw[0][0] = 1e-12; // what is left of the angle's derivative
        int32_t flags[4] = {0, 0, 0, 0};
        ASSERT_EQ(
            nint_unit_derivs(raw, unit, speed, thin.get(), pl.get(), 0, zero_flag, 0, 1, flags), 0);
        EXPECT_EQ(flags[0], NINT_PAR_SING_BAND);
        EXPECT_EQ(flags[1], 0);
        EXPECT_EQ(speed[0], NINT_MIN_SPEED);
        EXPECT_EQ(speed[1], 1.0);
        EXPECT_EQ(raw[0][0], zero_flag ? 0.0 : 1e-12);
    }
    // A sphere of radius 2e9 has |Su| above the limit at its equator: this and the following
    // unit derivatives stay as they were.
    const double c[3] = {0, 0, 0};
    auto huge = gt::make_sphere(c, 2e9);
    const double y[4] = {0.1, 0.2, 0.3, 0.4};
    pair_eval h;
    h.run(pl.get(), huge.get(), y);
    double unit[4][3], speed[4] = {0, 0, 0, 0};
    for (auto& u : unit)
        u[0] = u[1] = u[2] = 7.0;
    int32_t flags[4] = {0, 0, 0, 0};
    EXPECT_EQ(nint_unit_derivs(h.raw, unit, speed, pl.get(), huge.get(), 0, 0, 0, 1, flags),
              NINT_SPEED_TOO_LONG);
    EXPECT_EQ(unit[0][0], 1.0); // the plane was done first
    EXPECT_EQ(unit[2][0], 7.0);
    EXPECT_EQ(unit[3][0], 7.0);
}

TEST(NintUnitDerivs, FactorsSettleAfterFiveIterationsUnlessTheResidualGrows) {
    const double c[3] = {0, 0, 0};
    auto sph = gt::make_sphere(c, 2.0);
    auto pl = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    const double x[4] = {0.2, 0.3, 0.1, 0.1};
    pair_eval e;
    e.run(sph.get(), pl.get(), x);
    struct {
        int iteration;
        double resid, half_acc;
        int32_t flag;
        bool recomputed;
    } rows[] = {
        {4, 0.0, 1.0, 0, true}, {5, 0.0, 1.0, 0, false}, {9, 0.5, 1.0, 0, false},
        {9, 2.0, 1.0, 0, true}, {9, 0.0, 1.0, 2, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.iteration * 10 + r.flag);
        double raw[4][3], unit[4][3], speed[4] = {7, 7, 1, 1};
        std::memcpy(raw, e.raw, sizeof raw);
        int32_t flags[4] = {r.flag, 0, 0, 0};
        ASSERT_EQ(nint_unit_derivs(raw, unit, speed, sph.get(), pl.get(), r.iteration, 0, r.resid,
                                   r.half_acc, flags),
                  0);
        const double want = r.recomputed ? 2.0 * std::cos(0.3) : 7.0;
        EXPECT_NEAR(speed[0], want, 1e-12);
        EXPECT_NEAR(len3(unit[0]), len3(raw[0]) / want, 1e-12);
    }
}

TEST(NintUnitNormals, OrientationLengthsKeptAndParallelDerivatives) {
    auto tor = gt::make_torus(gt::identity_frame(), 2.0, 0.5);
    auto pl = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    // Unit derivatives 60 degrees apart on the torus record: n = Tu x Tv has length sin 60.
    const double s60 = std::sqrt(3.0) / 2;
    double unit[4][3] = {{1, 0, 0}, {0.5, s60, 0}, {1, 0, 0}, {0, 1, 0}};
    int32_t flags[4] = {0, 0, 0, 0};
    double lengths[2] = {0, 0}, normals[2][3];
    ASSERT_EQ(nint_unit_normals(tor.get(), pl.get(), 0, 0, unit, 0, 1, flags, lengths, normals), 0);
    EXPECT_NEAR(lengths[0], s60, 1e-15);
    const double z[3] = {0, 0, 1}, mz[3] = {0, 0, -1};
    expect_vec(normals[0], z, 1e-15);
    // Settled: the kept length divides.
    lengths[0] = 0.5;
    ASSERT_EQ(nint_unit_normals(tor.get(), pl.get(), 5, 0, unit, 0, 1, flags, lengths, normals), 0);
    const double z2[3] = {0, 0, s60 / 0.5};
    expect_vec(normals[0], z2, 1e-15);
    // A reversed surface turns its normal.
    tor->orient = -1;
    pl->orient = -1;
    ASSERT_EQ(nint_unit_normals(tor.get(), pl.get(), 0, 0, unit, 0, 1, flags, lengths, normals), 0);
    expect_vec(normals[0], mz, 1e-15);
    expect_vec(normals[1], mz, 1e-15);
    tor->orient = 1;
    // Parallel derivatives of a flagged parameter: the length becomes 1e-9, and under the zero
    // flag the normal is zero.
    double par[4][3] = {{1, 0, 0}, {1, 1e-12, 0}, {1, 0, 0}, {0, 1, 0}};
    int32_t flagged[4] = {1, 0, 0, 0};
    for (int zero_flag : {0, 1}) {
        ASSERT_EQ(nint_unit_normals(tor.get(), pl.get(), 0, zero_flag, par, 0, 1, flagged, lengths,
                                    normals),
                  0);
        EXPECT_EQ(lengths[0], NINT_MIN_SPEED);
        EXPECT_NEAR(normals[0][2], zero_flag ? 0.0 : 1e-3, 1e-12);
    }
}

// ---- Singular parameters ---------------------------------------------------------------------

TEST(NintMarkSingular, BandsAndTheSecondOrderTestNearASpherePole) {
    const double c[3] = {0, 0, 0};
    auto sph = gt::make_sphere(c, 1.0);
    auto pl = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    nint_fcn rec{};
    rec.srf1 = sph.get();
    rec.srf2 = pl.get();
    rec.n_sing[0] = 1;
    rec.sing_dir[0][0] = 0; // Su vanishes along the pole line v = pi / 2
    rec.sing_band[0][0][0] = PI / 2 - 0.01;
    rec.sing_band[0][0][1] = PI / 2 + 0.01;
    const double eps = 0.01;
    struct {
        double v;
        int iteration;
        int32_t want;
    } rows[] = {
        {PI / 2 - 0.005, 0, NINT_PAR_SING_BAND}, // in the band
        {PI / 2 - 0.011, 0, 0},                  // outside, and not iteration 5
        {PI / 2 - 0.011, 5, 0},                  // cos v = 0.011 > eps: not degenerate
        {PI / 2 - 0.02, 5, 0},                   //
        {PI / 2 - 0.011, 4, 0},                  //
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.v);
        const double x[4] = {0.4, r.v, 0.1, 0.1};
        pair_eval e;
        e.run(sph.get(), pl.get(), x);
        const double speed[4] = {std::cos(r.v), 1, 1, 1};
        int32_t flags[4] = {0, 0, 0, 0};
        ASSERT_EQ(nint_mark_singular(e.raw, &rec, r.iteration, x, e.der2, speed, eps, flags), 0);
        EXPECT_EQ(flags[0], r.want);
        EXPECT_EQ(flags[1], 0);
        EXPECT_EQ(flags[2], 0); // the plane has no singular lines
    }
    // Without the band the second-order test flags u at iteration 5 once cos v < eps: Su and
    // Suv are parallel there, so only the first condition decides.
    rec.n_sing[0] = 1;
    rec.sing_band[0][0][0] = 5.0;
    rec.sing_band[0][0][1] = 6.0;
    for (double cv : {0.009, 0.0011, 0.02}) {
        const double v = std::acos(cv);
        const double x[4] = {0.4, v, 0.1, 0.1};
        pair_eval e;
        e.run(sph.get(), pl.get(), x);
        const double speed[4] = {cv, 1, 1, 1};
        int32_t flags[4] = {0, 0, 0, 0};
        ASSERT_EQ(nint_mark_singular(e.raw, &rec, 5, x, e.der2, speed, eps, flags), 0);
        EXPECT_EQ(flags[0], cv < eps ? NINT_PAR_SECOND_ORDER : 0) << cv;
        // Already flagged at iteration 5 or later: left alone.
        int32_t kept[4] = {1, 0, 0, 0};
        ASSERT_EQ(nint_mark_singular(e.raw, &rec, 6, x, e.der2, speed, eps, kept), 0);
        EXPECT_EQ(kept[0], 1);
    }
}

TEST(NintFlaggedInRange, FlaggedParametersMayLeaveTheirEnvelopeByTwiceItsRange) {
    auto a = gt::make_plane(gt::identity_frame(), 0, 0, 1, 2);
    auto b = gt::make_plane(gt::identity_frame(), -1, -1, 1, 1);
    struct {
        double x[4];
        int32_t flags[4];
        int want;
    } rows[] = {
        {{-1.9, 0.5, 0, 0}, {1, 0, 0, 0}, 0}, {{-2.1, 0.5, 0, 0}, {1, 0, 0, 0}, 1},
        {{2.9, 0.5, 0, 0}, {2, 0, 0, 0}, 0},  {{3.1, 0.5, 0, 0}, {2, 0, 0, 0}, 1},
        {{-5, 0.5, 0, 0}, {0, 0, 0, 0}, 0},   {{0.5, 6.1, 0, 0}, {0, 1, 0, 0}, 1},
        {{0, 0, 0, -4.9}, {0, 0, 0, 1}, 0},   {{0, 0, 0, -5.1}, {0, 0, 0, 1}, 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(nint_flagged_in_range(a.get(), r.x, r.flags, b.get()), r.want) << r.x[0];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double xn[4] = {nan, 0, 0, 0};
    const int32_t f1[4] = {1, 0, 0, 0};
    EXPECT_EQ(nint_flagged_in_range(a.get(), xn, f1, b.get()), 1);
}

// ---- Coincidence rows ------------------------------------------------------------------------

TEST(NintCoincidenceRows, TransversalRowsAreTheUnitTangents) {
    const double p1[3] = {1, 2, 3}, p2[3] = {1.5, 2, 2};
    const double t1[2][3] = {{1, 0, 0}, {0, 1, 0}}, t2[2][3] = {{0, 0, 1}, {0.6, 0.8, 0}};
    double resid[3], jac[3 * 6], sum = 0;
    for (double& v : jac)
        v = 9.0;
    int32_t tan[2] = {0, 0};
    // A row stride of 6 with surface 2 in columns 4 and 5.
    EXPECT_EQ(nint_coincidence_rows(p1, p2, t1, t2, nullptr, nullptr, nullptr, nullptr, resid, jac,
                                    tan, nullptr, nullptr, &sum, 2.0, 6, 0, 4),
              1);
    EXPECT_DOUBLE_EQ(sum, 1.5);
    const double want_res[3] = {-0.5, 0, 1};
    expect_vec(resid, want_res, 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(jac[c * 6 + 0], t1[0][c]);
        EXPECT_EQ(jac[c * 6 + 1], t1[1][c]);
        EXPECT_EQ(jac[c * 6 + 2], 0.0);
        EXPECT_EQ(jac[c * 6 + 3], 0.0);
        EXPECT_EQ(jac[c * 6 + 4], -t2[0][c]);
        EXPECT_EQ(jac[c * 6 + 5], -t2[1][c]);
    }
    EXPECT_EQ(tan[1], 0);
    EXPECT_EQ(nint_coincidence_rows(p1, p2, t1, t2, nullptr, nullptr, nullptr, nullptr, resid, jac,
                                    tan, nullptr, nullptr, &sum, 1.5, 6, 0, 4),
              0);
}

TEST(NintCoincidenceRows, TangentialRowsTurnIntoTheTangentFrameWithCurvatureTerms) {
    // A cylinder of radius r along X resting on the plane z = 0, at a scaled offset d = r theta
    // from the contact line: the normal row measures the height r (1 - cos theta).
    const double r = 0.8;
    const gt::frame f = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, r}};
    auto cyl = gt::make_cylinder(f, r, -2, 2);
    auto pl = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    const double x[4] = {1.5 * PI, 0.3, 0.3, 0.0};
    pair_eval e;
    e.run(cyl.get(), pl.get(), x);
    double unit[4][3], speed[4];
    int32_t flags[4] = {0, 0, 0, 0};
    ASSERT_EQ(nint_unit_derivs(e.raw, unit, speed, cyl.get(), pl.get(), 0, 0, 0, 1, flags), 0);
    const double n[3] = {0, 0, -1}; // the cylinder's outward normal at the contact
    double resid[3], jac[12], second[16], sum;
    int32_t tan[2] = {NINT_TANGENTIAL, 0};
    nint_coincidence_rows(e.p[0], e.p[1], unit, unit + 2, e.der2[0], e.der2[1], speed, speed + 2,
                          resid, jac, tan, n, second, &sum, 1e-9, 4, 0, 2);
    EXPECT_EQ(tan[1], NINT_ROWS_ROTATED);
    // The third row is the normal component: zero across the contact.
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(jac[8 + j], 0.0, 1e-12) << j;
    EXPECT_NEAR(resid[2], 0.0, 1e-12);
    // e1 = T1u = (0, 1, 0) at the contact, e2 = N x e1 = (1, 0, 0).
    const double row0[4] = {1, 0, 0, -1}, row1[4] = {0, 1, -1, 0};
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(jac[j], row0[j], 1e-12) << j;
        EXPECT_NEAR(jac[4 + j], row1[j], 1e-12) << j;
    }
    // The second-order matrix: only the cylinder's angle bends, 1 / (2 r) in scaled units.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(second[i], i == 0 ? 0.5 / r : 0.0, 1e-12) << i;
    // The quadratic model n . d - r3 + d.H d of the normal row predicts the height at a scaled
    // step d = -r theta along the angle (the solver moves to x - d).
    const double theta = 1e-3;
    const double model = second[0] * (r * theta) * (r * theta);
    EXPECT_NEAR(model, r * (1 - std::cos(theta)), 1e-12);
}

// ---- Step control ----------------------------------------------------------------------------

TEST(NintStepCheck, AveragesOppositeStepsDampsOscillationAndUnscales) {
    march_mode_scope mode(0);
    const double t1[2][3] = {{1, 0, 0}, {0, 1, 0}}, t2[2][3] = {{1, 0, 0}, {0, 0, 1}};
    const double sp1[2] = {2, 1}, sp2[2] = {1, 4};
    const double a = 1e-3, eps = 0.1;
    struct {
        const char* what;
        int32_t mode;
        int status;
        double resid;
        double s[4];
        bool has_prev;
        double p[4];
        double want[4]; // before the division by the scale factors
        int conv;
    } rows[] = {
        {"first step", 0, 0, 0, {0.1, 0, 0, -0.2}, false, {}, {0.1, 0, 0, -0.2}, 0},
        {"first small", 0, 0, 0, {1e-4, 0, 0, -2e-4}, false, {}, {1e-4, 0, 0, -2e-4}, 1},
        {"opposite", 0, 0, 0, {-0.1, 0.05, 0, 0}, true, {0.1, -0.05, 0, 0}, {0, 0, 0, 0}, 1},
        {"repeated", 1, 0, 0, {0.1, 0, 0, 0}, true, {0.1004, 0, 0, 0}, {0.1002, 0, 0, 0}, 0},
        {"tangent edge", 1, 3, 0, {0.1, 0, 0, 0}, true, {0.3, 0, 0, 0}, {0.2, 0, 0, 0}, 0},
        {"longer: retake", 0, 0, 0, {0.3, 0, 0, 0}, true, {0.1, 0, 0, 0}, {0.1, 0, 0, 0}, 0},
        {"stalled", 0, 0, 0, {0.09, 0, 0, 0}, true, {0.1, 0, 0, 0}, {0.0585, 0, 0, 0}, 0},
        {"oscillating", 1, 0, 0, {-0.1, 0, 0, 0}, true, {0.1, 0, 0, 0}, {-0.04, 0, 0, 0}, 0},
        {"big residual", 0, 0, 1.0, {-0.1, 0, 0, 0}, true, {0.1, 0, 0, 0}, {-0.04, 0, 0, 0}, 0},
        {"mode 2", 2, 0, 0, {-0.1, 0, 0, 0}, true, {0.1, 0, 0, 0}, {0, 0, 0, 0}, 1},
        {"mode 2 status 4", 2, 4, 0, {-0.1, 0, 0, 0}, true, {0.1, 0, 0, 0}, {-0.04, 0, 0, 0}, 0},
        {"bracketed", 0, 0, 0, {-0.06, 0, 0, 0}, true, {0.1, 0, 0, 0}, {0.02, 0, 0, 0}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        nint_set_march_mode(r.mode);
        double s[4];
        std::memcpy(s, r.s, sizeof s);
        const int conv = nint_step_check(s, r.has_prev ? r.p : nullptr, t1, t2, sp1, sp2, r.resid,
                                         4, 0, 2, a, eps, r.status);
        EXPECT_EQ(conv, r.conv);
        const double sp[4] = {sp1[0], sp1[1], sp2[0], sp2[1]};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(s[i], r.want[i] / sp[i], 1e-15) << i;
    }
}

// ---- Correction on a singular line and projection
// ------------------------------------------------

TEST(NintSingularCorrection, TheConeApexTakesTheGeneratorOfTheStep) {
    bind_scope bind("solve_srf_param_newton", reinterpret_cast<tal_func>(&solve_srf_param_newton));
    part_size_scope ps(10.0);
    // Half angle 45 degrees: Sv = (cos u, sin u, 1), Suv = (-sin u, cos u, 0).
    auto cone = gt::make_cone(gt::identity_frame(), PI / 4, 0, 2);
    const double uv[2] = {0.0, 1.0};
    const double s2 = std::sqrt(2.0);
    const double t[3] = {1 / s2, 0, 1 / s2}, mixed[3] = {0, 1, 0};
    for (double target : {0.8, -0.5, 2.0}) {
        SCOPED_TRACE(target);
        const double dir[3] = {std::cos(target), std::sin(target), 1.0};
        double out = 99;
        ASSERT_EQ(nint_singular_correction(cone.get(), uv, t, s2, mixed, 1, dir, &out), 0);
        // The one-dimensional Newton stops once |S_v . B| < 1e-4.
        EXPECT_NEAR(out, target, 1e-4);
    }
    // A step along the generator itself leaves the angle.
    double out = 99;
    EXPECT_EQ(nint_singular_correction(cone.get(), uv, t, s2, mixed, 1, t, &out), 0);
    EXPECT_EQ(out, 0.0);
    // No turning to go by.
    const double flat[3] = {0, 1e-5, 0}, dir[3] = {std::cos(0.8), std::sin(0.8), 1.0};
    EXPECT_EQ(nint_singular_correction(cone.get(), uv, t, s2, flat, 1, dir, &out), -1);
}

TEST(NintProjectPnt, MidpointFeetHeldParametersAndTheMasterSurface) {
    bind_scope bind("xyz_to_uv_newton_low", reinterpret_cast<tal_func>(&xyz_to_uv_newton_low));
    part_size_scope ps(10.0);
    const double t = get_cur_part_eps();
    // Plane z = 0 and plane x = 0 (its u along Y, v along Z): they meet along the Y axis.
    auto a = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    const gt::frame fb = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}};
    auto b = gt::make_plane(fb, -5, -5, 5, 5);
    nint_fcn rec{};
    rec.srf1 = a.get();
    rec.srf2 = b.get();
    const double d = 0.4 * t;
    // P1 = (d, 0.5, 0), P2 = (0, 0.5 + d, d): midpoint M = (d/2, 0.5 + d/2, d/2).
    const double x0[4] = {d, 0.5, 0.5 + d, d};
    struct {
        int mode;
        double want[4];
    } rows[] = {
        {0, {d / 2, 0.5 + d / 2, 0.5 + d / 2, d / 2}}, // both feet of M
        {5, {d / 2, 0.5, 0.5 + d, d / 2}},             // surface 1 holds v, surface 2 u
        {3, {d, 0.5 + d / 2, 0.5 + d, d / 2}},         // both hold u
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        rec.proj_mode = r.mode;
        double x[4];
        std::memcpy(x, x0, sizeof x);
        ASSERT_EQ(nint_project_pnt(&rec, x), 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(x[i], r.want[i], 1e-10) << i;
    }
    // Points farther apart than twice the accuracy: a foot lies beyond it.
    rec.proj_mode = 0;
    double far[4] = {5 * t, 0.5, 0.5, 0};
    EXPECT_EQ(nint_project_pnt(&rec, far), -1);
    // The master surface keeps its parameters; its point goes onto the other.
    rec.proj_mode = 2;
    double x[4] = {0.3 * t, 0.5, 0.7, 0.2 * t};
    ASSERT_EQ(nint_project_pnt(&rec, x), 0);
    EXPECT_NEAR(x[0], 0.0, 1e-12);
    EXPECT_NEAR(x[1], 0.7, 1e-12);
    EXPECT_EQ(x[2], 0.7);
    double x2[4] = {0.3, 0.5, 0.7, 3 * t};
    EXPECT_EQ(nint_project_pnt(&rec, x2), -1);
    {
        // Without fix 2327 mode 2 projects the midpoint like mode 0.
        store_test::fixes_off_scope fixes({2327});
        double x3[4];
        std::memcpy(x3, x0, sizeof x3);
        ASSERT_EQ(nint_project_pnt(&rec, x3), 0);
        EXPECT_NEAR(x3[0], d / 2, 1e-12);
    }
}

TEST(NintProjectPnt, APairAlreadyTogetherIsKeptWhenTheProjectionFails) {
    // No projection is bound: every projection fails.
    bind_scope unbound("xyz_to_uv_newton_low", tal_call_get_default());
    auto a = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    auto c = gt::make_plane(gt::moved_frame(1.0, -2.0, 0.0), -5, -5, 5, 5);
    nint_fcn rec{};
    rec.srf1 = a.get();
    rec.srf2 = c.get();
    // Both points are (1, -2, 0).
    double y[4] = {1.0, -2.0, 0.0, 0.0};
    EXPECT_EQ(nint_project_pnt(&rec, y), 0);
    EXPECT_EQ(y[0], 1.0);
    EXPECT_EQ(y[1], -2.0);
    EXPECT_EQ(y[2], 0.0);
    // Apart, the failure is reported.
    double z[4] = {1.0, -2.0, 0.5, 0.0};
    EXPECT_EQ(nint_project_pnt(&rec, z), K_NOT_IMPLEMENTED);
    store_test::fixes_off_scope fixes({4437});
    EXPECT_EQ(nint_project_pnt(&rec, y), K_NOT_IMPLEMENTED);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double n[4] = {nan, 0, 0, 0};
    EXPECT_NE(nint_project_pnt(&rec, n), 0);
    EXPECT_EQ(nint_project_pnt(nullptr, y), K_INVALID_INPUT);
}

// ---- Second-order direction ------------------------------------------------------------------

TEST(ConicRayRoot, RootsNearestTheOriginAndMisses) {
    const double circle[3] = {1, 0, 1}, no_quad[3] = {0, 0, 0};
    const double h = std::sqrt(0.5);
    struct {
        const double* quad;
        double lin[2];
        double a, b, c;
        int hit;
        double s, t;
    } rows[] = {
        {circle, {0, 0}, 1, 0, -1, 1, 1, 0},
        {circle, {0, 0}, 1, 1, -1, 1, h, h},
        {circle, {0, 0}, 0, 1, 1, 0, 0, 0},                       // no real points
        {circle, {2, 0}, 1, 0, -0.25, 1, std::sqrt(1.25) - 1, 0}, // s^2 + 2 s = 1/4
        {no_quad, {2, 1}, 1, 1, -3, 1, 1, 1},                     // a line: 3 s = 3
        {no_quad, {1, -1}, 1, 1, -3, 0, 0, 0},                    // the ray runs along the line
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.c);
        double s = 9, t = 9;
        ASSERT_EQ(conic_ray_root(r.quad, r.lin, r.a, r.b, r.c, &s, &t), r.hit);
        if (r.hit) {
            EXPECT_NEAR(s, r.s, 1e-14);
            EXPECT_NEAR(t, r.t, 1e-14);
        }
    }
}

TEST(ConicLevelDir, GradientOnceARayMeetsTheConic) {
    double k1 = 9, k2 = 9;
    // c > 0 with a positive definite quadratic part and no linear terms: no real points.
    const double pos[3] = {1, 0, 1}, zero[2] = {0, 0};
    EXPECT_EQ(conic_level_dir(pos, zero, 1.0, &k1, &k2, 1e-9), -1);
    // Only rays of slope near 1/3 meet (k - 1/3)^2 - 0.01 < 0: a ray of the first fan finds it.
    const double narrow[3] = {1.0 / 9 - 0.01, -2.0 / 3, 1.0}, small[2] = {0.01, 0.01};
    ASSERT_EQ(conic_level_dir(narrow, small, 1.0, &k1, &k2, 1e-3), 0);
    EXPECT_EQ(k1, 0.01);
    EXPECT_EQ(k2, 0.01);
    // (k - 1/3)^2 + 0.01 > 0 everywhere: no ray of any fan meets it.
    const double none[3] = {1.0 / 9 + 0.01, -2.0 / 3, 1.0};
    EXPECT_EQ(conic_level_dir(none, small, 1.0, &k1, &k2, 1e-3), -1);
    // A gradient below the tolerance gives no direction.
    const double lin[2] = {1e-5, 0};
    EXPECT_EQ(conic_level_dir(pos, lin, -1.0, &k1, &k2, 1e-3), -1);
}

TEST(TangentRowsPivot, PivotsOnTheLargestEntryAndEliminates) {
    double rows[3][4] = {{1, 4, 0, 2}, {2, 2, 1, 0}, {5, 5, 5, 5}};
    double rhs[3] = {8, 3, 7};
    int32_t piv[2] = {-1, -1};
    ASSERT_EQ(tangent_rows_pivot(piv, rhs, rows, 0), 0);
    EXPECT_EQ(piv[0], 1);
    const double r0[4] = {0.25, 1, 0, 0.5};
    for (int j = 0; j < 4; ++j)
        EXPECT_DOUBLE_EQ(rows[0][j], r0[j]);
    EXPECT_DOUBLE_EQ(rhs[0], 2.0);
    // Row 1 loses column 1: (2, 2, 1, 0) - 2 (0.25, 1, 0, 0.5), rhs 3 - 2 x 2.
    const double r1[4] = {1.5, 0, 1, -1};
    for (int j = 0; j < 4; ++j)
        EXPECT_DOUBLE_EQ(rows[1][j], r1[j]);
    EXPECT_DOUBLE_EQ(rhs[1], -1.0);
    ASSERT_EQ(tangent_rows_pivot(piv, rhs, rows, 1), 0);
    EXPECT_EQ(piv[1], 0);
    EXPECT_DOUBLE_EQ(rows[0][0], 0.0);
    EXPECT_DOUBLE_EQ(rows[0][1], 1.0);
    EXPECT_DOUBLE_EQ(rhs[0], 2.0 - 0.25 * (-1.0 / 1.5));
    // The normal row is not touched.
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(rows[2][j], 5.0);
    // Ties keep the earlier column; a row without an entry above 1e-9 has no pivot.
    double tie[3][4] = {{0, -3, 3, 0}, {1e-10, 0, -1e-10, 0}, {0, 0, 0, 0}};
    double trhs[3] = {0, 0, 0};
    int32_t tpiv[2] = {-1, -1};
    ASSERT_EQ(tangent_rows_pivot(tpiv, trhs, tie, 0), 0);
    EXPECT_EQ(tpiv[0], 1);
    EXPECT_EQ(tangent_rows_pivot(tpiv, trhs, tie, 1), -1);
}

// Direction of the intersection curve near the tangent point of two surfaces, through the
// coincidence rows of the pair at a point of the curve.
void second_order_dir(const geom_record* a, const geom_record* b, const double x[4],
                      const double normal[3], double dir3[3], int* status) {
    pair_eval e;
    e.run(a, b, x);
    double unit[4][3], speed[4];
    int32_t flags[4] = {0, 0, 0, 0};
    ASSERT_EQ(nint_unit_derivs(e.raw, unit, speed, a, b, 0, 0, 0, 1, flags), 0);
    double resid[3], jac[3][4], second[16], sum;
    int32_t tan[2] = {NINT_TANGENTIAL, 0};
    nint_coincidence_rows(e.p[0], e.p[1], unit, unit + 2, e.der2[0], e.der2[1], speed, speed + 2,
                          resid, &jac[0][0], tan, normal, second, &sum, 1e-9, 4, 0, 2);
    double d[4];
    *status = nint_second_order_step(resid, jac, tan, second, d, 1e-12);
    if (*status != 0)
        return;
    // The scaled direction moves surface 1 along its unit derivatives.
    for (int i = 0; i < 3; ++i)
        dir3[i] = d[0] * unit[0][i] + d[1] * unit[1][i];
    const double l = len3(dir3);
    for (int i = 0; i < 3; ++i)
        dir3[i] /= l;
    // Surface 2 moves the same way.
    double w[3];
    for (int i = 0; i < 3; ++i)
        w[i] = d[2] * unit[2][i] + d[3] * unit[3][i];
    EXPECT_NEAR(std::fabs(dot3(w, dir3)), len3(w), 1e-9 * (1 + len3(w)));
}

TEST(NintSecondOrderStep, CrossingCylindersFollowTheirTwoEllipses) {
    // x^2 + y^2 = R^2 and y^2 + z^2 = R^2 touch at (0, R, 0); they meet along the ellipses in
    // the planes x = z and x = -z: at angle phi the points (R sin phi, R cos phi, +-R sin phi)
    // with tangents (cos phi, -sin phi, +-cos phi).
    const double R = 1.5;
    auto a = gt::make_cylinder(gt::identity_frame(), R, -3, 3);
    const gt::frame fb = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}};
    auto b = gt::make_cylinder(fb, R, -3, 3);
    for (double sgn : {1.0, -1.0}) {
        for (double phi : {0.01, 0.05, -0.03}) {
            SCOPED_TRACE(sgn * 100 + phi);
            const double sp = std::sin(phi), cp = std::cos(phi);
            // On a: u = pi/2 - phi, v = +-R sin phi; on b: (cos u', sin u') = (cos phi,
            // +-sin phi), v' = R sin phi.
            const double x[4] = {PI / 2 - phi, sgn * R * sp, std::atan2(sgn * sp, cp), R * sp};
            double p[3];
            ASSERT_EQ(eval_srf(a.get(), x, p, nullptr, nullptr, nullptr), 0);
            const double want_p[3] = {R * sp, R * cp, sgn * R * sp};
            expect_vec(p, want_p, 1e-12);
            double n[3] = {sp, cp, 0}; // a's outward normal
            double dir[3];
            int st = -9;
            second_order_dir(a.get(), b.get(), x, n, dir, &st);
            ASSERT_EQ(st, 0);
            double tgt[3] = {cp, -sp, sgn * cp};
            const double l = len3(tgt);
            for (double& c : tgt)
                c /= l;
            EXPECT_NEAR(std::fabs(dot3(dir, tgt)), 1.0, 1e-9);
        }
    }
    // At the tangent point itself the normal row has no first-order terms: no direction.
    const double x0[4] = {PI / 2, 0, 0, 0};
    const double n0[3] = {0, 1, 0};
    double dir[3];
    int st = -9;
    second_order_dir(a.get(), b.get(), x0, n0, dir, &st);
    EXPECT_EQ(st, -1);
}

TEST(NintSecondOrderStep, ASphereJustWiderThanACylinderFollowsItsCircle) {
    // A sphere of radius rs about the origin and the cylinder of radius rc < rs about Z meet in
    // the circles z = +-h, h^2 = rs^2 - rc^2, nearly tangentially.
    const double rc = 1.0, rs = 1.001;
    const double h = std::sqrt(rs * rs - rc * rc);
    const double c[3] = {0, 0, 0};
    auto sph = gt::make_sphere(c, rs);
    auto cyl = gt::make_cylinder(gt::identity_frame(), rc, -3, 3);
    for (double u : {0.3, 2.0, 4.0}) {
        SCOPED_TRACE(u);
        const double v = std::asin(h / rs);
        const double x[4] = {u, v, u, h};
        const double n[3] = {std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)};
        double dir[3];
        int st = -9;
        second_order_dir(sph.get(), cyl.get(), x, n, dir, &st);
        ASSERT_EQ(st, 0);
        const double tgt[3] = {-std::sin(u), std::cos(u), 0};
        EXPECT_NEAR(std::fabs(dot3(dir, tgt)), 1.0, 1e-9);
    }
    // Rows that were not turned into the tangent frame give no direction.
    const double resid[3] = {0, 0, 0}, rows[3][4] = {{1, 0, -1, 0}, {0, 1, 0, -1}, {0, 0, 0, 0}};
    const double second[16] = {};
    const int32_t plain[2] = {NINT_TANGENTIAL, 0};
    double d[4];
    EXPECT_EQ(nint_second_order_step(resid, rows, plain, second, d, 1e-9), -1);
}

TEST(NintSecondOrderStep, AGradientAlongTheSecondFreeParameterGivesTheFirst) {
    // Tangent rows fix columns 0 and 1; the normal row's linear terms are (0, 1) in the free
    // columns 2 and 3, so the level curve runs along e1.
    const double resid[3] = {0, 0, -1};
    const double rows[3][4] = {{1, 0, -1, 0}, {0, 1, 0, -1}, {0, 0, 0, 1}};
    const double second[16] = {};
    const int32_t tan[2] = {NINT_TANGENTIAL, NINT_ROWS_ROTATED};
    double d[4];
    ASSERT_EQ(nint_second_order_step(resid, rows, tan, second, d, 1e-9), 0);
    const double e1[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(d[i], e1[i]) << i;
}

} // namespace
