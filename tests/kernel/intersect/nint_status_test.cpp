// The point status machine of the numeric intersection: points started near the known
// intersection curves of a plane and a cylinder, two cylinders, and a sphere and a torus are
// refined onto them (checked against the curves' closed forms); the callback's tangency
// thresholds, shortened first steps and late failure; the common-normal refinement of touching
// pairs; and pairs that do not meet, which end with a failure status and the point untouched.
#include <intersect/nint_status.h>

#include <intersect/nint_cn_eqs.h>
#include <intersect/nint_fcn.h>

#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/newton.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <store/part_accuracy.h>
#include <topology/srf_projection.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "geometry_test/analytic.h"
#include "intersect_test/unit_accuracy.h"
#include "store_test/id_context.h"

namespace {

namespace gt = geometry_test;
constexpr double PI = 3.14159265358979323846;

// Small accuracies for unit-sized geometry; the record, the accuracy and the names bound here
// are put back afterwards.
struct NintStatus : intersect_test::unit_accuracy_test {
    tal_func saved_sel = nullptr, saved_proj = nullptr;
    void SetUp() override {
        unit_accuracy_test::SetUp();
        saved_sel = tal_call(NINT_SRV_TANGENT_DIR_SEL);
        saved_proj = tal_call("xyz_to_uv_newton_low");
        nint_fcn_reset();
    }
    void TearDown() override {
        tal_bind(NINT_SRV_TANGENT_DIR_SEL, saved_sel);
        tal_bind("xyz_to_uv_newton_low", saved_proj);
        unit_accuracy_test::TearDown();
    }
};

double gap(const geom_record* a, const geom_record* b, const double x[4], double p[3]) {
    double q[3];
    EXPECT_EQ(eval_srf(a, x, p, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(eval_srf(b, x + 2, q, nullptr, nullptr, nullptr), 0);
    return std::sqrt(dist_sqr(p, q));
}

// One surface pair with the closed form of its intersection curve: `off` measures how far a
// point lies from the curve (zero on it, growing with the distance).
struct pair_case {
    const char* name;
    gt::srf_handle a, b;
    double (*off)(const double p[3]);
    double start[4]; // near the curve
};

// A plane z = 0.3 + 0.5 x and the unit cylinder along z meet in an ellipse.
double off_plane_cyl(const double p[3]) {
    return std::fabs(std::hypot(p[0], p[1]) - 1.0) + std::fabs(p[2] - 0.3 - 0.5 * p[0]);
}
// The unit cylinder along z and the cylinder of radius 0.8 along x.
double off_cyl_cyl(const double p[3]) {
    return std::fabs(std::hypot(p[0], p[1]) - 1.0) + std::fabs(std::hypot(p[1], p[2]) - 0.8);
}
// The sphere of radius 2 and the torus (2, 1) about z meet in the circles of radius 7/4 at
// heights +-sqrt(15)/4.
double off_sph_tor(const double p[3]) {
    return std::fabs(std::hypot(p[0], p[1]) - 1.75) +
           std::fabs(std::fabs(p[2]) - std::sqrt(15.0) / 4);
}

const double k_tilt = std::atan(0.5);
const gt::frame plane_frame = {{std::cos(k_tilt), 0, std::sin(k_tilt)},
                               {0, 1, 0},
                               {-std::sin(k_tilt), 0, std::cos(k_tilt)},
                               {0, 0, 0.3}};
const gt::frame x_axis_frame = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}};

pair_case plane_cylinder() {
    // On the ellipse at angle t: x = cos t, y = sin t, z = 0.3 + 0.5 cos t; the plane's u is
    // x / cos(tilt), v = y. The start is moved off by a few hundredths.
    const double t = 0.7, c = std::cos(t), s = std::sin(t);
    return {"plane/cylinder",
            gt::make_plane(plane_frame, -3, -3, 3, 3),
            gt::make_cylinder(gt::identity_frame(), 1.0, -3, 3),
            off_plane_cyl,
            {c / std::cos(k_tilt) + 0.03, s - 0.02, t + 0.02, 0.3 + 0.5 * c + 0.04}};
}
pair_case cylinder_cylinder() {
    // At y = cos s, z = 0.8 sin s ... with the second cylinder's u = s, v = x.
    const double s = 1.1, y = 0.8 * std::cos(s), z = 0.8 * std::sin(s);
    const double x = std::sqrt(1 - y * y);
    return {"cylinder/cylinder",
            gt::make_cylinder(gt::identity_frame(), 1.0, -3, 3),
            gt::make_cylinder(x_axis_frame, 0.8, -3, 3),
            off_cyl_cyl,
            {std::atan2(y, x) - 0.03, z + 0.02, s + 0.03, x - 0.02}};
}
pair_case sphere_torus() {
    const double rho = 1.75, z = std::sqrt(15.0) / 4, phi = 0.9;
    const double vs = std::asin(z / 2), vt = std::atan2(z, rho - 2);
    return {"sphere/torus",
            gt::make_torus(gt::identity_frame(), 0.0, 2.0, -PI / 2, PI / 2),
            gt::make_torus(gt::identity_frame(), 2.0, 1.0),
            off_sph_tor,
            {phi + 0.02, vs - 0.03, phi - 0.03, vt + 0.04}};
}

TEST_F(NintStatus, FreeRefinementLandsOnTheKnownCurves) {
    pair_case cases[] = {plane_cylinder(), cylinder_cylinder(), sphere_torus()};
    const double e = get_new_part_eps();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(set_nint_fcn_std(c.a.get(), c.b.get(), 1e-6), 0);
        double p0[3];
        const double before = gap(c.a.get(), c.b.get(), c.start, p0);
        ASSERT_GT(before, 0.01);
        ASSERT_GT(c.off(p0), 0.005);
        for (int s : {0, 6}) {
            SCOPED_TRACE(s);
            double x[4];
            std::memcpy(x, c.start, sizeof x);
            int status = s;
            ASSERT_EQ(nint_pnt_status_step(0, x, nullptr, &status), 0);
            double p[3];
            EXPECT_LT(gap(c.a.get(), c.b.get(), x, p), 5 * e);
            EXPECT_LT(c.off(p), 10 * e);
            // The point moves to the nearby stretch of the curve, not elsewhere.
            EXPECT_LT(std::sqrt(dist_sqr(p, p0)), 0.2);
        }
    }
}

TEST_F(NintStatus, NullStatusAndStatusSixWithoutDirectionAreStatusZero) {
    pair_case c = sphere_torus();
    ASSERT_EQ(set_nint_fcn_std(c.a.get(), c.b.get(), 1e-6), 0);
    double x0[4], x1[4], x6[4];
    std::memcpy(x0, c.start, sizeof x0);
    std::memcpy(x1, c.start, sizeof x1);
    std::memcpy(x6, c.start, sizeof x6);
    int zero = 0, six = 6;
    ASSERT_EQ(nint_pnt_status_step(0, x0, nullptr, &zero), 0);
    ASSERT_EQ(nint_pnt_status_step(0, x1, nullptr, nullptr), 0);
    ASSERT_EQ(nint_pnt_status_step(0, x6, nullptr, &six), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(x1[i], x0[i]) << i;
        EXPECT_EQ(x6[i], x0[i]) << i;
    }
    EXPECT_EQ(get_nint_fcn()->status, 0u);
}

// A march along the ellipse of the plane/cylinder pair: the uv directions of the curve at the
// start angle give the step's plane, and the point stays in it (the plane through the midpoint
// moves only a little while the step converges).
TEST_F(NintStatus, MarchingStepStaysInThePlaneNormalToTheDirection) {
    pair_case c = plane_cylinder();
    ASSERT_EQ(set_nint_fcn_std(c.a.get(), c.b.get(), 1e-6), 0);
    const double t = 0.7, s = std::sin(t), ct = std::cos(t);
    // d/dt of the plane's (u, v) = (cos t / cos(tilt), sin t) and of the cylinder's (t, z).
    const double uvdirs[4] = {-s / std::cos(k_tilt), ct, 1.0, -0.5 * s};
    // The direction is taken at the start: the unit sum of the two surfaces' unit vectors along
    // their uv directions (the plane's derivatives are its axes, the cylinder's at angle u are
    // (-sin u, cos u, 0) and (0, 0, 1)).
    double w1[3], w2[3], sum[3], unit_tan[3];
    for (int i = 0; i < 3; ++i)
        sum[i] = uvdirs[0] * plane_frame.x[i] + uvdirs[1] * plane_frame.y[i];
    normalize_vector(sum, w1);
    const double cu = c.start[2];
    const double v2[3] = {-std::sin(cu), std::cos(cu), uvdirs[3]};
    normalize_vector(v2, w2);
    vadd(w1, w2, sum);
    normalize_vector(sum, unit_tan);
    const double e = get_new_part_eps();
    for (int st : {2, 6}) {
        SCOPED_TRACE(st);
        double x[4];
        std::memcpy(x, c.start, sizeof x);
        double pa[3], pb[3], mid[3];
        eval_srf(c.a.get(), x, pa, nullptr, nullptr, nullptr);
        eval_srf(c.b.get(), x + 2, pb, nullptr, nullptr, nullptr);
        for (int i = 0; i < 3; ++i)
            mid[i] = 0.5 * (pa[i] + pb[i]);
        int status = st;
        ASSERT_EQ(nint_pnt_status_step(0, x, uvdirs, &status), 0);
        // The record's direction is the curve's unit tangent.
        const double* dir = get_nint_fcn()->dir;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(dir[i], unit_tan[i], 1e-14);
        double p[3], d[3];
        EXPECT_LT(gap(c.a.get(), c.b.get(), x, p), 5 * e);
        EXPECT_LT(c.off(p), 10 * e);
        vsub3(p, mid, d);
        EXPECT_LT(std::fabs(dot(d, dir)), 0.01);
    }
}

// Pairs that do not meet: the refinement fails and the point is left as it was.
TEST_F(NintStatus, PairsThatDoNotMeetFail) {
    gt::srf_handle high =
        gt::make_plane({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 3}}, -3, -3, 3, 3);
    gt::srf_handle beside =
        gt::make_plane({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {2, 0, 0}}, -3, -3, 3, 3);
    gt::srf_handle sph = gt::make_torus(gt::identity_frame(), 0.0, 1.0, -PI / 2, PI / 2);
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 1.0, -3, 3);
    struct {
        const geom_record *a, *b;
        double x[4];
    } rows[] = {
        {high.get(), sph.get(), {0.1, 0.2, 0.3, 0.4}},   // a plane above a sphere
        {beside.get(), cyl.get(), {0.1, 0.2, 0.1, 0.2}}, // a plane beside a cylinder's side
    };
    for (const auto& r : rows) {
        ASSERT_EQ(set_nint_fcn_std(r.a, r.b, 1e-6), 0);
        for (int st : {0, 2, 3, 6}) {
            SCOPED_TRACE(st);
            double x[4];
            std::memcpy(x, r.x, sizeof x);
            int status = st;
            const double dirs[4] = {1, 0, 1, 0};
            EXPECT_NE(nint_pnt_status_step(0, x, st == 0 ? nullptr : dirs, &status), 0);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(x[i], r.x[i]) << i;
        }
        double x[4];
        std::memcpy(x, r.x, sizeof x);
        EXPECT_EQ(nint_refine_pnt_newton(x, nullptr, nullptr), 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(x[i], r.x[i]) << i;
    }
}

TEST_F(NintStatus, ModeOneTakesOnlyStatusZeroOrSix) {
    pair_case c = plane_cylinder();
    ASSERT_EQ(set_nint_fcn_std(c.a.get(), c.b.get(), 1e-6), 0);
    get_nint_fcn()->status = 3;
    for (int st : {1, 2, 3, -2, 7}) {
        double x[4];
        std::memcpy(x, c.start, sizeof x);
        int status = st;
        EXPECT_EQ(nint_pnt_status_step(1, x, nullptr, &status), NINT_STATUS_BAD_MODE) << st;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(x[i], c.start[i]);
        EXPECT_EQ(status, st);
    }
    EXPECT_EQ(get_nint_fcn()->status, 3u); // nothing changed
}

// ---- The callback, phase by phase

// Two planes through the x axis whose normals make the cosine `cosine`.
struct plane_pair {
    gt::srf_handle a, b;
    explicit plane_pair(double cosine) {
        const double s = std::sqrt(1 - cosine * cosine);
        a = gt::make_plane(gt::identity_frame(), -3, -3, 3, 3);
        b = gt::make_plane({{1, 0, 0}, {0, cosine, s}, {0, -s, cosine}, {0, 0, 0}}, -3, -3, 3, 3);
    }
};

struct callback_run {
    double vec[4] = {0, 0, 0, 0};
    double jac[16] = {};
    double quad[16] = {};
    qb_newt_info info = {0, -1, -1};
    int32_t mode = NINT_MODE_STATUS;
    nint_newton_ctx ctx{get_nint_fcn(), &mode, nullptr, nullptr};
    int evaluate(const double x[4], int iteration) {
        return nint_status_fcn(x, &ctx, iteration, vec, jac, &info, quad, 1, nullptr, 0);
    }
    int check(const double x[4], int iteration, double step[4], const double* prev = nullptr) {
        return nint_status_fcn(x, &ctx, iteration, step, jac, &info, quad, 0, prev, 0);
    }
};

TEST_F(NintStatus, TangencyThresholdsPerStatus) {
    // |n1 . n2| = 0.999: transversal for 0 and 6 (below 0.99966), tangent for 2 (0.99864) and
    // 3 (0.9966000000000008); any other status is always tangent.
    plane_pair pp(0.999);
    ASSERT_EQ(set_nint_fcn_std(pp.a.get(), pp.b.get(), 1e-6), 0);
    const double x[4] = {0.5, 0.1, 0.5, 0.1 / 0.999};
    struct {
        uint32_t status;
        int tangent;
    } rows[] = {{0, 0}, {6, 0}, {2, 1}, {3, 1}, {7, 1}, {8, 1}};
    for (const auto& r : rows) {
        get_nint_fcn()->status = r.status;
        copy_vector(std::array<double, 3>{1, 0, 0}.data(), get_nint_fcn()->dir);
        callback_run run;
        ASSERT_GE(run.evaluate(x, 0), 0) << r.status;
        EXPECT_EQ(run.info.flag, r.tangent) << r.status;
        if (r.tangent) {
            EXPECT_EQ(run.info.row, 2) << r.status;
        }
    }
    // At cosine 0.9996 status 0 is still transversal (below 0.99966).
    plane_pair closer(0.9996);
    ASSERT_EQ(set_nint_fcn_std(closer.a.get(), closer.b.get(), 1e-6), 0);
    get_nint_fcn()->status = 0;
    callback_run run;
    ASSERT_GE(run.evaluate(x, 0), 0);
    EXPECT_EQ(run.info.flag, 0);
}

TEST_F(NintStatus, TransversalFourthEquationIsThePlaneNormalToTheCurve) {
    // Planes z = 0 and z = y (cosine 1/sqrt 2) meet in the x axis: at iteration 0 of status 0
    // the direction is n1 x n2, along x, and row 3 holds the second surface's derivatives
    // along it.
    plane_pair pp(std::sqrt(0.5));
    ASSERT_EQ(set_nint_fcn_std(pp.a.get(), pp.b.get(), 1e-6), 0);
    get_nint_fcn()->status = 0;
    const double x[4] = {0.25, 0.5, 0.75, -0.5};
    callback_run run;
    ASSERT_EQ(run.evaluate(x, 0), 0);
    const double* dir = get_nint_fcn()->dir;
    EXPECT_NEAR(std::fabs(dir[0]), 1.0, 1e-15);
    // Residual rows: P1 - P2 = (0.25, 0.5, 0) - (0.75, -0.5 / sqrt 2, -0.5 / sqrt 2).
    EXPECT_NEAR(run.vec[0], -0.5, 1e-15);
    EXPECT_NEAR(run.vec[1], 0.5 + 0.5 * std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(run.vec[2], 0.5 * std::sqrt(0.5), 1e-15);
    // Row 3: (P2 - M) . w with M the midpoint: (0.75 - 0.5) / 2 along x.
    EXPECT_NEAR(run.vec[3], dir[0] * 0.25, 1e-15);
    EXPECT_EQ(run.jac[12], 0.0);
    EXPECT_EQ(run.jac[13], 0.0);
    EXPECT_NEAR(run.jac[14], dir[0], 1e-15);
    EXPECT_NEAR(run.jac[15], 0.0, 1e-15);
    // Jacobian rows 0 to 2: +derivatives of the first plane, - those of the second.
    EXPECT_EQ(run.jac[0], 1.0);
    EXPECT_EQ(run.jac[2], -1.0);
    EXPECT_NEAR(run.jac[4 * 2 + 3], -std::sqrt(0.5), 1e-15);
}

TEST_F(NintStatus, CoincidingPointsReportOne) {
    plane_pair pp(std::sqrt(0.5));
    ASSERT_EQ(set_nint_fcn_std(pp.a.get(), pp.b.get(), 1e-6), 0);
    get_nint_fcn()->status = 0;
    // On the common line (y = 0) the points coincide; 1e-9 part size is 1e-8 here.
    const double on[4] = {0.4, 0.0, 0.4, 0.0};
    const double near[4] = {0.4, 0.0, 0.4 + 5e-9, 0.0};
    const double apart[4] = {0.4, 0.0, 0.4 + 2e-8, 0.0};
    callback_run run;
    EXPECT_EQ(run.evaluate(on, 0), 1);
    EXPECT_EQ(run.evaluate(near, 0), 1);
    EXPECT_EQ(run.evaluate(apart, 0), 0);
}

TEST_F(NintStatus, FirstStepsShortenedOnlyWhileFarApart) {
    // Unit-speed parameters throughout (planes), so the step comes back unscaled.
    plane_pair pp(std::sqrt(0.5));
    ASSERT_EQ(set_nint_fcn_std(pp.a.get(), pp.b.get(), 1e-6), 0);
    get_nint_fcn()->status = 0;
    const double far[4] = {0.25, 0.5, 0.75, -0.5};
    const double s0[4] = {0.01, 0.02, 0.03, 0.04};
    struct {
        const double* x;
        int iteration;
        double factor;
    } rows[] = {{far, 0, 0.35}, {far, 1, 0.65}, {far, 2, 1.0}};
    for (const auto& r : rows) {
        callback_run run;
        ASSERT_EQ(run.evaluate(r.x, 0), 0);
        double step[4];
        std::memcpy(step, s0, sizeof step);
        EXPECT_EQ(run.check(r.x, r.iteration, step), 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(step[i], r.factor * s0[i], 1e-15) << r.iteration;
    }
    // Within half the part accuracy (5e-6 here) of each other the steps stand.
    const double close[4] = {0.4, 1e-6, 0.4, 0.0};
    callback_run run;
    ASSERT_EQ(run.evaluate(close, 0), 0);
    double step[4];
    std::memcpy(step, s0, sizeof step);
    EXPECT_EQ(run.check(close, 0, step), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(step[i], s0[i], 1e-15);
}

TEST_F(NintStatus, LateChecksDecideByDistance) {
    plane_pair pp(std::sqrt(0.5));
    ASSERT_EQ(set_nint_fcn_std(pp.a.get(), pp.b.get(), 1e-6), 0);
    const double e = get_new_part_eps();
    // Points 1.5 e apart (L1): below 2 e, not a tiny step.
    const double x[4] = {0.4, 0.0, 0.4 + 1.5 * e, 0.0};
    const double big[4] = {1e-3, 1e-3, 1e-3, 1e-3};
    struct {
        uint32_t status;
        int iteration;
        int expect;
    } rows[] = {
        {0, 14, 0},  // before iteration 15: go on
        {0, 15, 1},  // then converged when 2 e exceeds the distance
        {3, 15, -1}, // status 3 with normals far from parallel fails
    };
    for (const auto& r : rows) {
        get_nint_fcn()->status = r.status;
        callback_run run;
        ASSERT_EQ(run.evaluate(x, 0), 0);
        double step[4];
        std::memcpy(step, big, sizeof step);
        EXPECT_EQ(run.check(x, r.iteration, step), r.expect) << r.status << " " << r.iteration;
    }
    // 3 e apart: too far at iteration 15 even for status 0.
    const double y[4] = {0.4, 0.0, 0.4 + 3 * e, 0.0};
    get_nint_fcn()->status = 0;
    callback_run run;
    ASSERT_EQ(run.evaluate(y, 0), 0);
    double step[4];
    std::memcpy(step, big, sizeof step);
    EXPECT_EQ(run.check(y, 15, step), -1);
    // A tiny step accepts up to 5 e at any iteration.
    double tiny[4] = {1e-12, 0, 0, 0};
    EXPECT_EQ(run.check(y, 2, tiny), 1);
}

// A cylinder's angle may step by 1 at most and never by more than 100 pi: a step beyond both
// stops the solve with 33; one beyond the first only goes on.
TEST_F(NintStatus, StepBeyondAHardLimitAnswers33) {
    gt::srf_handle pl = gt::make_plane(gt::identity_frame(), -3, -3, 3, 3);
    gt::srf_handle cyl = gt::make_cylinder(x_axis_frame, 1.0, -3, 3);
    ASSERT_EQ(set_nint_fcn_std(pl.get(), cyl.get(), 1e-6), 0);
    get_nint_fcn()->status = 0;
    const double x[4] = {0.2, 0.3, 0.5, 0.2};
    struct {
        double du2;
        int expect;
    } rows[] = {{400.0, NINT_STEP_PAST_LIMIT}, {300.0, 0}, {-400.0, NINT_STEP_PAST_LIMIT}};
    for (const auto& r : rows) {
        callback_run run;
        ASSERT_EQ(run.evaluate(x, 0), 0); // the limits are read at the first evaluation
        double step[4] = {0.0, 0.0, r.du2, 0.0};
        EXPECT_EQ(run.check(x, 2, step), r.expect) << r.du2;
    }
}

// A parameter on a singular line takes the corrected value of the singular correction, or, when
// that fails, stays put while its partner moves. The cone's angle is flagged by a band put on
// its v around the point.
double corrected_value = 0;
int correction_stub(const geom_record*, const double*, int b, double, double, double* param) {
    EXPECT_EQ(b, 1); // the regular partner, v, is held
    *param = corrected_value;
    return 0;
}

TEST_F(NintStatus, SingularParameterTakesTheCorrectedValue) {
    gt::srf_handle pl =
        gt::make_plane({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0.5}}, -3, -3, 3, 3);
    gt::srf_handle cone = gt::make_cone(gt::identity_frame(), PI / 4, 0.1, 2);
    ASSERT_EQ(set_nint_fcn_std(pl.get(), cone.get(), 1e-6), 0);
    nint_fcn* rec = get_nint_fcn();
    rec->status = 0;
    rec->n_sing[1] = 1;
    rec->sing_dir[1][0] = 0;
    rec->sing_band[1][0][0] = 0.4;
    rec->sing_band[1][0][1] = 0.6;
    const tal_func saved_solve = tal_call("solve_srf_param_newton");
    // On the circle of radius 0.5 at height 0.5, the cone's u = 0.3, v = 0.5, with the plane's
    // point a little off.
    const double x[4] = {0.5 * std::cos(0.3) + 0.01, 0.5 * std::sin(0.3), 0.3, 0.5};
    {
        tal_bind("solve_srf_param_newton", reinterpret_cast<tal_func>(&correction_stub));
        corrected_value = 0.25;
        callback_run run;
        ASSERT_EQ(run.evaluate(x, 0), 0);
        double step[4] = {0.001, 0.002, 0.003, 0.004};
        EXPECT_EQ(run.check(x, 2, step), 0);
        EXPECT_NEAR(step[2], 0.3 - 0.25, 1e-15); // the next point takes the corrected value
        EXPECT_NE(step[3], 0.0);
    }
    {
        tal_bind("solve_srf_param_newton", tal_call_get_default());
        callback_run run;
        ASSERT_EQ(run.evaluate(x, 0), 0);
        // The correction fails: a partner step longer than the tolerance holds the angle.
        double step[4] = {0.001, 0.002, 0.003, 0.004};
        EXPECT_EQ(run.check(x, 2, step), 0);
        EXPECT_EQ(step[2], 0.0);
        // A partner that stands still lets it move.
        double still[4] = {0.001, 0.002, 0.003, 0.0};
        EXPECT_EQ(run.check(x, 2, still), 0);
        EXPECT_NE(still[2], 0.0);
    }
    tal_bind("solve_srf_param_newton", saved_solve);
}

// Where the surfaces touch (two copies of the plane z = 0) the fourth equation's direction comes
// from the direction selector; without one and without a stored direction the fourth row is
// empty and the point stands when it is within the tolerance.
int dir_sel_calls = 0;
int along_u_sel(const geom_record*, const geom_record*, const double*, double* out4, int kind) {
    EXPECT_EQ(kind, 3);
    ++dir_sel_calls;
    const double d[4] = {1, 0, 1, 0};
    std::memcpy(out4, d, sizeof d);
    return 0;
}

TEST_F(NintStatus, TouchingPointDirectionFromTheSelectorOrNone) {
    plane_pair pp(1.0);
    ASSERT_EQ(set_nint_fcn_std(pp.a.get(), pp.b.get(), 1e-6), 0);
    nint_fcn* rec = get_nint_fcn();
    const double e = get_new_part_eps();
    const double near[4] = {0.2, 0.3, 0.2 + 0.5 * e, 0.3};
    const double apart[4] = {0.2, 0.3, 0.2 + 2 * e, 0.3};
    for (uint32_t status : {0u, 7u}) {
        SCOPED_TRACE(status);
        rec->status = status;
        tal_bind(NINT_SRV_TANGENT_DIR_SEL, tal_call_get_default());
        const double none[3] = {0, 0, 0};
        copy_vector(none, rec->dir);
        callback_run run;
        run.vec[3] = 9;
        run.jac[13] = 9;
        EXPECT_EQ(run.evaluate(near, 0), 1);
        EXPECT_EQ(run.vec[3], 0.0);
        EXPECT_EQ(run.jac[13], 0.0);
        EXPECT_EQ(run.evaluate(apart, 0), -1);
        // A stored direction is kept (and made a unit vector).
        const double stored[3] = {0, 2, 0};
        copy_vector(stored, rec->dir);
        EXPECT_EQ(run.evaluate(apart, 0), 0);
        EXPECT_EQ(rec->dir[1], 1.0);
        // The selector's uv directions, along both surfaces' u: x.
        tal_bind(NINT_SRV_TANGENT_DIR_SEL, reinterpret_cast<tal_func>(&along_u_sel));
        dir_sel_calls = 0;
        EXPECT_EQ(run.evaluate(apart, 0), 0);
        EXPECT_EQ(dir_sel_calls, 1);
        EXPECT_NEAR(rec->dir[0], 1.0, 1e-15);
        EXPECT_EQ(run.info.flag, 1);
        // The free parameter is the one most nearly normal to the direction: the first v.
        EXPECT_EQ(run.info.unknown, 1);
    }
}

TEST_F(NintStatus, PointOutsideTheBoxFailsTheEvaluation) {
    plane_pair pp(std::sqrt(0.5));
    ASSERT_EQ(set_nint_fcn_std(pp.a.get(), pp.b.get(), 1e-6), 0);
    get_nint_fcn()->status = 0;
    const double beyond = get_nint_fcn()->box_max[0] + 1.0;
    const double x[4] = {beyond, 0, 0, 0};
    callback_run run;
    EXPECT_EQ(run.evaluate(x, 0), -1);
    const double nan_x[4] = {NAN, 0, 0, 0};
    EXPECT_EQ(run.evaluate(nan_x, 0), -1);
}

// ---- The marching direction

TEST_F(NintStatus, MarchDirectionFromBothSurfaces) {
    gt::srf_handle pl = gt::make_plane(gt::identity_frame(), -3, -3, 3, 3);
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 2.0, -3, 3);
    geom_record* const pair[2] = {pl.get(), cyl.get()};
    // Plane (1, 0): x; cylinder at u = 0 along (0, 1): z. The sum of the unit vectors.
    const double x[4] = {0.3, 0.4, 0.0, 0.5};
    const double dirs[4] = {3.0, 0.0, 0.0, 0.5};
    ASSERT_EQ(nint_set_march_dir(pair, dirs, x), 0);
    const double* d = get_nint_fcn()->dir;
    EXPECT_NEAR(d[0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(d[1], 0.0, 1e-15);
    EXPECT_NEAR(d[2], std::sqrt(0.5), 1e-15);
    // Cylinder along u at u = 0 moves along +y (speed 2): with the plane's (0, 1), straight y.
    const double dirs2[4] = {0.0, 1.0, 1.0, 0.0};
    ASSERT_EQ(nint_set_march_dir(pair, dirs2, x), 0);
    EXPECT_NEAR(d[1], 1.0, 1e-15);
}

TEST_F(NintStatus, OppositeMarchDirectionsUnderFix3829) {
    gt::srf_handle a = gt::make_plane(gt::identity_frame(), -3, -3, 3, 3);
    gt::srf_handle b = gt::make_plane(gt::identity_frame(), -3, -3, 3, 3);
    geom_record* const pair[2] = {a.get(), b.get()};
    const double x[4] = {0, 0, 0, 0};
    const double dirs[4] = {1.0, 0.0, -1.0, 0.0};
    copy_vector(std::array<double, 3>{0, 0, 1}.data(), get_nint_fcn()->dir);
    ASSERT_EQ(nint_set_march_dir(pair, dirs, x), 0);
    EXPECT_NEAR(get_nint_fcn()->dir[0], 1.0, 1e-15);
    // Without the fix the two cancel: no direction, the old one stays.
    store_test::fixes_off_scope off({FIX_MARCH_DIR_OPPOSITE});
    copy_vector(std::array<double, 3>{0, 0, 1}.data(), get_nint_fcn()->dir);
    EXPECT_EQ(nint_set_march_dir(pair, dirs, x), K_FAILED);
    EXPECT_EQ(get_nint_fcn()->dir[2], 1.0);
    EXPECT_EQ(nint_set_march_dir(nullptr, dirs, x), K_INVALID_INPUT);
}

// ---- The common-normal refinement of a touching pair

// The plane z = 0 and the unit sphere on it, centred at (0, 0, 1) and turned so that the
// touching point is the sphere's (0, 0), away from its poles.
struct touching_pair {
    gt::srf_handle plane = gt::make_plane(gt::identity_frame(), -3, -3, 3, 3);
    gt::srf_handle sphere =
        gt::make_torus({{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, 0.0, 1.0, -PI / 2, PI / 2);
};

int sel_answer = 0;
int sel_stub(const geom_record*, const geom_record*, const double*, double* out4, int) {
    if (out4 != nullptr)
        for (int i = 0; i < 4; ++i)
            out4[i] = 0.0;
    return sel_answer;
}

TEST_F(NintStatus, CommonNormalRefinementFindsTheTouchingPoint) {
    touching_pair tp;
    ASSERT_EQ(set_nint_fcn_std(tp.plane.get(), tp.sphere.get(), 1e-6), 0);
    const double start[4] = {0.05, -0.04, 0.03, -0.02};
    double uv1[2] = {start[0], start[1]}, uv2[2] = {start[2], start[3]};
    const int st = nint_pair_newton_n(tp.plane.get(), tp.sphere.get(), uv1, uv2);
    ASSERT_TRUE(st == 0 || st == QB_SOLVE_LIMIT) << st;
    EXPECT_NEAR(uv1[0], 0.0, 1e-7);
    EXPECT_NEAR(uv1[1], 0.0, 1e-7);
    EXPECT_NEAR(uv2[0], 0.0, 1e-7);
    EXPECT_NEAR(uv2[1], 0.0, 1e-7);

    // Status 1 (mode 1 takes status 0 or 6) refines the same way and keeps it.
    double x[4];
    std::memcpy(x, start, sizeof x);
    int status = 0;
    ASSERT_EQ(nint_pnt_status_step(1, x, nullptr, &status), 0);
    double p[3];
    EXPECT_LT(gap(tp.plane.get(), tp.sphere.get(), x, p), 1e-7);
    EXPECT_LT(std::sqrt(dot(p, p)), 1e-6);
    EXPECT_EQ(get_nint_fcn()->status, 1u);

    // The valid check asks the direction selector too.
    tal_bind(NINT_SRV_TANGENT_DIR_SEL, reinterpret_cast<tal_func>(&sel_stub));
    sel_answer = 0;
    EXPECT_EQ(nint_pnt_valid_check(start, nullptr), 0);
    sel_answer = 26;
    EXPECT_EQ(nint_pnt_valid_check(start, nullptr), 1);
    // Limits: no parameter may move more than 0.01 from the start, the touching point is out
    // of reach.
    sel_answer = 0;
    const double limits[4] = {0.01, 0.01, 0.01, 0.01};
    EXPECT_EQ(nint_pnt_valid_check(start, limits), 1);
    EXPECT_EQ(cn_step_limits, nullptr);
    std::memcpy(x, start, sizeof x);
    EXPECT_EQ(nint_refine_pnt_newton(x, limits, nullptr), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(x[i], start[i]);
    EXPECT_EQ(cn_step_limits, nullptr);
}

// ---- Status 1 and -2 outside mode 1, the edge pair refinement

int near_answer = 0;
int near_stub(const double*, const geom_record*, const geom_record*, int which, double* ratio) {
    EXPECT_EQ(which, 0);
    if (ratio != nullptr)
        *ratio = 0;
    return near_answer;
}

int proj_calls = 0;
int proj_counting(const geom_record* srf, const double pnt[3], double uv[2], int held) {
    ++proj_calls;
    return xyz_to_uv_newton_low(srf, pnt, uv, held);
}

TEST_F(NintStatus, MayTouchStatusChoosesProjectionNearARegisteredPoint) {
    pair_case c = plane_cylinder();
    ASSERT_EQ(set_nint_fcn_std(c.a.get(), c.b.get(), 1e-6), 0);
    tal_bind("xyz_to_uv_newton_low", reinterpret_cast<tal_func>(&proj_counting));
    const tal_func saved_near = tal_call(NINT_SRV_NEAR_KNOWN_TANGENCY);
    tal_bind(NINT_SRV_NEAR_KNOWN_TANGENCY, reinterpret_cast<tal_func>(&near_stub));
    const double t = 0.7, s = std::sin(t), ct = std::cos(t);
    const double uvdirs[4] = {-s / std::cos(k_tilt), ct, 1.0, -0.5 * s};
    const double e = get_new_part_eps();

    // Not near: status 2 along the direction, written back.
    near_answer = 0;
    proj_calls = 0;
    double x[4];
    std::memcpy(x, c.start, sizeof x);
    int status = NINT_STATUS_MAY_TOUCH;
    ASSERT_EQ(nint_pnt_status_step(0, x, uvdirs, &status), 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(get_nint_fcn()->status, 2u);
    EXPECT_EQ(proj_calls, 0);
    double p[3];
    EXPECT_LT(gap(c.a.get(), c.b.get(), x, p), 5 * e);

    // Near: status 1, the midpoint projected onto both surfaces. From a point already on the
    // curve the projection keeps it there.
    near_answer = 1;
    int one = NINT_STATUS_MAY_TOUCH;
    double y[4];
    std::memcpy(y, x, sizeof y);
    ASSERT_EQ(nint_pnt_status_step(0, y, uvdirs, &one), 0);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(proj_calls, 2);
    EXPECT_LT(gap(c.a.get(), c.b.get(), y, p), 5 * e);
    tal_bind(NINT_SRV_NEAR_KNOWN_TANGENCY, saved_near);

    // Status 1 from a point far off the curve: the midpoint does not lie on both surfaces.
    double z[4];
    std::memcpy(z, c.start, sizeof z);
    int st1 = 1;
    EXPECT_NE(nint_pnt_status_step(0, z, nullptr, &st1), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(z[i], c.start[i]);
}

TEST_F(NintStatus, EdgePairRefinementWritesBackOnlyOnSuccess) {
    pair_case c = cylinder_cylinder();
    const double e = get_new_part_eps();
    double uv[4];
    std::memcpy(uv, c.start, sizeof uv);
    ASSERT_EQ(refine_uv_on_srf_pair(uv, c.a.get(), c.b.get(), 0.0, 0, nullptr), 0);
    double p[3];
    EXPECT_LT(gap(c.a.get(), c.b.get(), uv, p), 5 * e);
    EXPECT_LT(c.off(p), 10 * e);
    // The zero tolerance stands for 1e-9 part size.
    EXPECT_DOUBLE_EQ(get_nint_fcn()->eps, 1e-9 * get_part_size());
    EXPECT_EQ(get_nint_fcn()->srf1, c.a.get());
    // Without two surfaces: 26.
    EXPECT_EQ(refine_uv_on_srf_pair(uv, c.a.get(), nullptr, 0.0, 0, nullptr), K_FAILED);
    // A pair that does not meet leaves the uv alone.
    gt::srf_handle far =
        gt::make_cylinder({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 0}}, 1.0, -3, 3);
    double w[4];
    std::memcpy(w, c.start, sizeof w);
    EXPECT_NE(refine_uv_on_srf_pair(w, c.a.get(), far.get(), 0.0, 0, nullptr), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w[i], c.start[i]);
}

} // namespace

namespace {

// The plane z = 1 and the unit cylinder about the x axis touch along the line y = 0, z = 1 (the
// cylinder's u = pi/2). A march along that line (direction x) ends on it: both points within the
// tolerance, on the line. Status 3 averages every step with the one before, so it converges
// slowly and starts nearer the contact.
TEST_F(NintStatus, NearTangentMarchEndsOnTheContactLine) {
    gt::srf_handle plane =
        gt::make_plane({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}}, -3, -3, 3, 3);
    gt::srf_handle cyl = gt::make_cylinder(x_axis_frame, 1.0, -3, 3);
    ASSERT_EQ(set_nint_fcn_std(plane.get(), cyl.get(), 1e-6), 0);
    const double e = get_new_part_eps();
    const double dirs[4] = {1, 0, 0, 1};
    struct {
        int status;
        double x[4];
    } rows[] = {
        {2, {0.3, 0.001, PI / 2 + 0.002, 0.31}},
        {3, {0.3, 0.0002, PI / 2 + 0.0004, 0.3}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.status);
        double x[4];
        std::memcpy(x, r.x, sizeof x);
        int status = r.status;
        ASSERT_EQ(nint_pnt_status_step(0, x, dirs, &status), 0);
        double p[3];
        EXPECT_LT(gap(plane.get(), cyl.get(), x, p), 5 * e);
        EXPECT_LT(std::fabs(p[1]), 2e-3);
        EXPECT_NEAR(p[2], 1.0, 5 * e);
        // The march's plane through the start's midpoint, normal to x, holds the point.
        EXPECT_NEAR(p[0], 0.5 * (r.x[0] + r.x[3]), 0.01);
    }
}

} // namespace

namespace {

// Where the surfaces touch the normal row of the residual is quadratic in the step; the solver's
// quadratic model of it takes the point onto the contact line in a few steps (the damped first
// steps included), where a linear model halves the gap per step.
TEST_F(NintStatus, TangentialPointConvergesByTheQuadraticModel) {
    gt::srf_handle plane =
        gt::make_plane({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}}, -3, -3, 3, 3);
    gt::srf_handle cyl = gt::make_cylinder(x_axis_frame, 1.0, -3, 3);
    ASSERT_EQ(set_nint_fcn_std(plane.get(), cyl.get(), 1e-6), 0);
    nint_fcn* rec = get_nint_fcn();
    rec->status = 2;
    const double along_x[3] = {1, 0, 0};
    std::memcpy(rec->dir, along_x, sizeof along_x);
    int32_t mode = NINT_MODE_STATUS;
    nint_newton_ctx ctx{rec, &mode, nullptr, nullptr};
    const double start[4] = {0.3, 0.001, PI / 2 + 0.002, 0.31};
    double x[4];
    int iterations = 0;
    ASSERT_EQ(newt_type_quad(4, start, &ctx, nint_status_fcn, &iterations, x), 0);
    EXPECT_LE(iterations, 6);
    double p[3];
    EXPECT_LT(gap(plane.get(), cyl.get(), x, p), 5 * get_new_part_eps());
    EXPECT_NEAR(p[2], 1.0, 5 * get_new_part_eps());
}

} // namespace

namespace {

TEST_F(NintStatus, BadInputAnswersAStatus) {
    double x[4] = {0.1, 0.2, 0.3, 0.4};
    // No pair set up.
    int status = 0;
    EXPECT_EQ(nint_pnt_status_step(0, x, nullptr, &status), K_INVALID_INPUT);
    EXPECT_EQ(nint_refine_pnt_newton(x, nullptr, nullptr), 1);
    EXPECT_EQ(nint_pnt_valid_check(x, nullptr), 1);
    EXPECT_EQ(nint_set_status(0, 10, x, nullptr), -1);
    EXPECT_EQ(x[0], 0.1);
    // A pair, but no point.
    pair_case c = plane_cylinder();
    ASSERT_EQ(set_nint_fcn_std(c.a.get(), c.b.get(), 1e-6), 0);
    get_nint_fcn()->status = 3;
    EXPECT_EQ(nint_pnt_status_step(0, nullptr, nullptr, &status), K_INVALID_INPUT);
    EXPECT_EQ(nint_pnt_status_step(1, nullptr, nullptr, &status), K_INVALID_INPUT);
    EXPECT_EQ(nint_set_status(2, 10, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(get_nint_fcn()->status, 3u);
    double uv1[2] = {0, 0};
    EXPECT_EQ(nint_pair_newton_n(c.a.get(), nullptr, uv1, uv1), K_INVALID_INPUT);
    const double nan_uv[2] = {NAN, 0};
    double uv2[2] = {nan_uv[0], nan_uv[1]};
    EXPECT_EQ(nint_pair_newton_n(c.a.get(), c.b.get(), uv1, uv2), K_INVALID_INPUT);
    // The callback without its context.
    double vec[4], jac[16], quad[16];
    qb_newt_info info{0, -1, -1};
    EXPECT_EQ(nint_status_fcn(x, nullptr, 0, vec, jac, &info, quad, 1, nullptr, 0), -1);
    EXPECT_EQ(refine_uv_on_srf_pair(nullptr, c.a.get(), c.b.get(), 0.0, 0, nullptr), K_FAILED);
}

} // namespace
