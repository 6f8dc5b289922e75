// Common-normal and tangent point equations of two surfaces, against closed forms: the closest
// pair of two spheres lies on the line of their centres, of a sphere and a plane under the
// centre, of two parallel cylinders on the line joining their axes; a sphere touching a plane
// and a cylinder touching a plane along a line give a zero gap. The Jacobians are checked
// against central differences of the residuals, and every solve ends with a status on pairs
// that do not meet or on non-finite input.
#include <intersect/nint_cn_eqs.h>
#include <intersect/nint_fcn.h>

#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/newton.h>
#include <qb/registry.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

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

struct part_size_scope {
    double old;
    explicit part_size_scope(double size) : old(get_cur_part_size()) { set_cur_part_size(size); }
    ~part_size_scope() { set_cur_part_size(old); }
};

// A registry binding for the lifetime of the scope.
struct bind_scope {
    const char* name;
    tal_func before;
    bind_scope(const char* n, tal_func fn) : name(n), before(tal_call(n)) { tal_bind(n, fn); }
    ~bind_scope() { tal_bind(name, before); }
};

// The steps limits pointer is process-wide: a test that sets it clears it.
struct step_limits_scope {
    explicit step_limits_scope(const double* lim) { cn_step_limits = lim; }
    ~step_limits_scope() { cn_step_limits = nullptr; }
};

void sphere_uv(const double c[3], const double p[3], double uv[2]) {
    const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    uv[0] = std::atan2(d[1], d[0]);
    if (uv[0] < 0)
        uv[0] += 2 * PI;
    uv[1] = std::atan2(d[2], std::hypot(d[0], d[1]));
}

void eval_pnt(const geom_record* g, const double uv[2], double p[3]) {
    ASSERT_EQ(eval_srf(g, uv, p, nullptr, nullptr, nullptr), 0);
}

void expect_pnt(const double* got, const double* want, double tol) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "coordinate " << i;
}

// ---- The closest pair of two surfaces ----------------------------------------------------------

struct two_spheres_case {
    double c1[3], r1, c2[3], r2;
};

TEST(RefineCommonNormalPnt, TwoSpheresMeetTheLineOfTheirCentres) {
    part_size_scope ps(20.0);
    const two_spheres_case cases[] = {
        {{0, 0, 0}, 1.0, {3, 1, 0.5}, 0.5},    // apart
        {{1, -2, 0.5}, 2.0, {2, 0, 1.5}, 1.5}, // overlapping
        {{0, 0, 0}, 1.0, {0, 2, 0.2}, 1.0},    // nearly touching
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c2[0]);
        auto s1 = gt::make_sphere(c.c1, c.r1);
        auto s2 = gt::make_sphere(c.c2, c.r2);
        double u[3] = {c.c2[0] - c.c1[0], c.c2[1] - c.c1[1], c.c2[2] - c.c1[2]};
        const double d = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        double p1[3], p2[3];
        for (int i = 0; i < 3; ++i) {
            u[i] /= d;
            p1[i] = c.c1[i] + c.r1 * u[i];
            p2[i] = c.c2[i] - c.r2 * u[i];
        }
        double uv1[2], uv2[2], chk[3];
        sphere_uv(c.c1, p1, uv1);
        sphere_uv(c.c2, p2, uv2);
        eval_pnt(s1.get(), uv1, chk);
        expect_pnt(chk, p1, 1e-12); // the parametrisation is the one assumed above
        uv1[0] += 0.15;
        uv1[1] -= 0.1;
        uv2[0] -= 0.1;
        uv2[1] += 0.12;
        ASSERT_EQ(refine_common_normal_pnt(s1.get(), s2.get(), uv1, uv2), 0);
        double q1[3], q2[3];
        eval_pnt(s1.get(), uv1, q1);
        eval_pnt(s2.get(), uv2, q2);
        expect_pnt(q1, p1, 1e-8);
        expect_pnt(q2, p2, 1e-8);
    }
}

TEST(RefineCommonNormalPnt, SphereAndPlaneMeetUnderTheCentreAlsoWhenTouching) {
    part_size_scope ps(20.0);
    auto plane = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    struct {
        double c[3], r;
    } cases[] = {{{0.3, -0.2, 2.0}, 0.5}, {{-1.0, 0.5, 0.75}, 0.75}, {{0.5, 0.5, -1.5}, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c[2]);
        auto sph = gt::make_sphere(c.c, c.r);
        const double sgn = c.c[2] > 0 ? -1.0 : 1.0;
        const double p1[3] = {c.c[0], c.c[1], c.c[2] + sgn * c.r};
        const double p2[3] = {c.c[0], c.c[1], 0.0};
        double uv1[2];
        sphere_uv(c.c, p1, uv1);
        uv1[0] += 0.2; // at the pole the angle is free: any u goes
        uv1[1] += sgn * -0.2;
        double uv2[2] = {c.c[0] + 0.3, c.c[1] - 0.25};
        ASSERT_EQ(refine_common_normal_pnt(sph.get(), plane.get(), uv1, uv2), 0);
        double q1[3], q2[3];
        eval_pnt(sph.get(), uv1, q1);
        eval_pnt(plane.get(), uv2, q2);
        expect_pnt(q1, p1, 1e-7);
        expect_pnt(q2, p2, 1e-7);
        EXPECT_NEAR(std::fabs(q1[2] - q2[2]), std::fabs(c.c[2]) - c.r, 1e-9);
    }
}

TEST(RefineCommonNormalPnt, ParallelCylindersMeetTheLineJoiningTheirAxes) {
    part_size_scope ps(20.0);
    struct {
        double x, r1, r2, v1, v2;
    } cases[] = {{4.0, 1.0, 0.5, 0.3, 0.7}, {2.5, 1.0, 1.0, 0.5, 0.45}, {1.2, 1.0, 0.5, 0.2, 0.6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        auto a = gt::make_cylinder(gt::identity_frame(), c.r1, -2, 2);
        auto b = gt::make_cylinder(gt::moved_frame(c.x, 0, 0), c.r2, -2, 2);
        double uv1[2] = {0.2, c.v1}, uv2[2] = {PI - 0.15, c.v2};
        ASSERT_EQ(refine_common_normal_pnt(a.get(), b.get(), uv1, uv2), 0);
        double q1[3], q2[3];
        eval_pnt(a.get(), uv1, q1);
        eval_pnt(b.get(), uv2, q2);
        // Along the axes the pair is free; across them it is fixed.
        EXPECT_NEAR(q1[2], q2[2], 1e-9);
        EXPECT_NEAR(q1[0], c.r1, 1e-9);
        EXPECT_NEAR(q1[1], 0.0, 1e-9);
        EXPECT_NEAR(q2[0], c.x - c.r2, 1e-9);
        EXPECT_NEAR(q2[1], 0.0, 1e-9);
    }
}

TEST(RefineCommonNormalPnt, CylinderTouchingAPlaneAlongALineClosesTheGap) {
    part_size_scope ps(20.0);
    // Axis along X at height r: the cylinder rests on the plane z = 0 along the X axis.
    const double r = 0.8;
    const gt::frame f = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, r}};
    auto cyl = gt::make_cylinder(f, r, -2, 2);
    auto plane = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    double uv1[2] = {1.5 * PI - 0.2, 0.4}, uv2[2] = {0.6, 0.3};
    ASSERT_EQ(refine_common_normal_pnt(cyl.get(), plane.get(), uv1, uv2), 0);
    double q1[3], q2[3];
    eval_pnt(cyl.get(), uv1, q1);
    eval_pnt(plane.get(), uv2, q2);
    EXPECT_NEAR(uv1[0], 1.5 * PI, 1e-6);
    EXPECT_NEAR(q1[1], 0.0, 1e-9);
    EXPECT_NEAR(q1[2], 0.0, 1e-9);
    expect_pnt(q2, q1, 1e-9);
}

TEST(RefineCommonNormalPnt, ParallelPlanesKeepTheirGap) {
    part_size_scope ps(20.0);
    const double h = 0.7;
    auto p1 = gt::make_plane(gt::tilted_frame(), -5, -5, 5, 5);
    gt::frame f2 = gt::tilted_frame();
    for (int i = 0; i < 3; ++i)
        f2.o[i] += h * f2.z[i];
    auto p2 = gt::make_plane(f2, -5, -5, 5, 5);
    double uv1[2] = {0.5, -0.25}, uv2[2] = {-1.0, 2.0};
    ASSERT_EQ(refine_common_normal_pnt(p1.get(), p2.get(), uv1, uv2), 0);
    double q1[3], q2[3];
    eval_pnt(p1.get(), uv1, q1);
    eval_pnt(p2.get(), uv2, q2);
    const double d[3] = {q2[0] - q1[0], q2[1] - q1[1], q2[2] - q1[2]};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(d[i], h * f2.z[i], 1e-9);
}

// ---- Failures end with a status -----------------------------------------------------------------

TEST(RefineCommonNormalPnt, FailuresLeaveTheInputsAndEndWithAStatus) {
    part_size_scope ps(1.0);
    const double c1[3] = {0, 0, 0}, c2[3] = {10, 0, 0};
    auto s1 = gt::make_sphere(c1, 1.0);
    auto s2 = gt::make_sphere(c2, 1.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        const char* what;
        double uv1[2], uv2[2];
    } cases[] = {
        // The points stray more than a part size from their midpoint after the first step.
        {"drift", {0.3, 0.2}, {PI - 0.3, -0.2}},
        {"nan", {nan, 0.1}, {PI, 0.0}},
        {"inf", {0.1, 0.1}, {PI, inf}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double uv1[2] = {c.uv1[0], c.uv1[1]}, uv2[2] = {c.uv2[0], c.uv2[1]};
        EXPECT_EQ(refine_common_normal_pnt(s1.get(), s2.get(), uv1, uv2), NINT_EQS_FAILED);
        EXPECT_EQ(std::memcmp(uv1, c.uv1, sizeof uv1), 0);
        EXPECT_EQ(std::memcmp(uv2, c.uv2, sizeof uv2), 0);
    }
    double uv[2] = {0, 0};
    EXPECT_EQ(refine_common_normal_pnt(nullptr, s2.get(), uv, uv), K_INVALID_INPUT);
}

TEST(RefineCommonNormalPnt, ZeroStepLimitsFailEveryEvaluationAfterTheFirst) {
    part_size_scope ps(20.0);
    const double c1[3] = {0, 0, 0}, c2[3] = {3, 0, 0};
    auto s1 = gt::make_sphere(c1, 1.0);
    auto s2 = gt::make_sphere(c2, 1.0);
    const double zero[4] = {0, 0, 0, 0};
    double uv1[2] = {0.2, 0.1}, uv2[2] = {PI - 0.1, 0.05};
    {
        step_limits_scope lim(zero);
        EXPECT_EQ(refine_common_normal_pnt(s1.get(), s2.get(), uv1, uv2), NINT_EQS_FAILED);
    }
    EXPECT_EQ(uv1[0], 0.2);
    // Wide limits let it converge.
    const double wide[4] = {1, 1, 1, 1};
    step_limits_scope lim(wide);
    EXPECT_EQ(refine_common_normal_pnt(s1.get(), s2.get(), uv1, uv2), 0);
    EXPECT_NEAR(uv1[0], 0.0, 1e-8);
    EXPECT_NEAR(uv2[0], PI, 1e-8);
}

TEST(CommonNormalNFcn, NewtonNConvergesAndCountsItsSteps) {
    part_size_scope ps(20.0);
    const double c1[3] = {0, 0, 0}, c2[3] = {3, 0, 0};
    auto s1 = gt::make_sphere(c1, 1.0);
    auto s2 = gt::make_sphere(c2, 0.5);
    cn_ctx ctx{};
    ctx.srf1 = s1.get();
    ctx.srf2 = s2.get();
    double x[4] = {0.1, 0.1, PI + 0.1, -0.1};
    ASSERT_EQ(Newton_n(4, common_normal_n_fcn, &ctx, 40, x), 0);
    EXPECT_NEAR(x[0], 0.0, 1e-8);
    EXPECT_NEAR(x[1], 0.0, 1e-8);
    EXPECT_NEAR(x[2], PI, 1e-8);
    EXPECT_NEAR(x[3], 0.0, 1e-8);
    EXPECT_GT(ctx.count, 2); // the first steps are damped
    // Ten steps are not enough with the damping: the limit comes first, with a status.
    cn_ctx ctx2{};
    ctx2.srf1 = s1.get();
    ctx2.srf2 = s2.get();
    double y[4] = {0.8, 0.6, PI + 0.7, -0.5};
    const int st = Newton_n(4, common_normal_n_fcn, &ctx2, 2, y);
    EXPECT_EQ(st, QB_SOLVE_LIMIT);
}

// ---- The equations themselves -------------------------------------------------------------------

TEST(CommonNormalEqs, StepControlDampsTheFirstSecondAndTwentySixthSteps) {
    part_size_scope ps(20.0);
    auto p = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    cn_ctx ctx{};
    ctx.srf1 = p.get();
    ctx.srf2 = p.get();
    double f[4], jac[16];
    const double x[4] = {0.1, 0.2, 0.3, 0.4};
    ASSERT_EQ(common_normal_eqs(nullptr, x, 1, 0, f, jac, &ctx), 0);
    const struct {
        int iteration;
        double factor;
    } rows[] = {{0, 0.2}, {1, 0.5}, {2, 1.0}, {24, 1.0}, {25, 0.5}, {26, 1.0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.iteration);
        double step[4] = {1, -2, 3, -4};
        EXPECT_EQ(common_normal_eqs(step, x, 0, r.iteration, nullptr, nullptr, &ctx), 0);
        EXPECT_DOUBLE_EQ(step[0], r.factor);
        EXPECT_DOUBLE_EQ(step[3], -4 * r.factor);
    }
    // A step below 1e-9 part size on both surfaces has converged.
    double tiny[4] = {1e-9, 0, 0, 1e-9};
    EXPECT_EQ(common_normal_eqs(tiny, x, 0, 3, nullptr, nullptr, &ctx), 1);
    double one_big[4] = {1e-9, 0, 0, 1e-6};
    EXPECT_EQ(common_normal_eqs(one_big, x, 0, 3, nullptr, nullptr, &ctx), 0);
    // The newton_mn callback gives up after 30 steps.
    double step[4] = {0, 0, 0, 0};
    EXPECT_EQ(common_normal_mn_fcn(x, &ctx, 0, 31, step, f, jac), NINT_EQS_FAILED);
    EXPECT_EQ(common_normal_mn_fcn(x, &ctx, 0, 30, step, f, jac), 1);
}

// Central differences of the residual (each row) by each parameter.
template <typename Eval>
void numeric_jacobian(Eval eval, const double x[4], double h, double out[16]) {
    for (int j = 0; j < 4; ++j) {
        double xp[4], xm[4], fp[4], fm[4];
        std::memcpy(xp, x, sizeof xp);
        std::memcpy(xm, x, sizeof xm);
        xp[j] += h;
        xm[j] -= h;
        eval(xp, fp);
        eval(xm, fm);
        for (int i = 0; i < 4; ++i)
            out[i * 4 + j] = (fp[i] - fm[i]) / (2 * h);
    }
}

TEST(CommonNormalEqs, JacobianMatchesDifferencesForBothPlaneChoices) {
    part_size_scope ps(20.0);
    const double c[3] = {0.2, 0.1, -0.3};
    auto sph = gt::make_sphere(c, 1.3);
    auto tor = gt::make_torus(gt::tilted_frame(), 2.0, 0.5);
    auto cyl = gt::make_cylinder(gt::tilted_frame(), 0.9, -3, 3);
    // The sphere's, torus's and cylinder's derivatives are orthogonal; a skewed plane's are not,
    // and the distance rows go to the other surface's tangent plane.
    gt::frame sk = gt::identity_frame();
    sk.y[0] = 0.6;
    sk.y[1] = 0.8;
    auto skew = gt::make_plane(sk, -5, -5, 5, 5);
    struct {
        const geom_record *a, *b;
        double x[4];
        int choice;
    } cases[] = {
        {sph.get(), tor.get(), {0.4, 0.3, 1.1, 2.0}, -1}, // both orthogonal: either choice
        {sph.get(), skew.get(), {0.4, 0.3, 0.2, -0.1}, 1},
        {skew.get(), cyl.get(), {0.3, -0.2, 0.7, 0.4}, 0},
        {cyl.get(), skew.get(), {0.7, 0.4, 0.3, -0.2}, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.choice);
        cn_ctx ctx{};
        ctx.srf1 = k.a;
        ctx.srf2 = k.b;
        double f[4], jac[16];
        ASSERT_EQ(common_normal_eqs(nullptr, k.x, 1, 0, f, jac, &ctx), 0);
        if (k.choice >= 0)
            EXPECT_EQ(ctx.plane_choice, k.choice);
        const auto eval = [&](const double* y, double* out) {
            double jj[16];
            ASSERT_EQ(common_normal_eqs(nullptr, y, 1, 1, out, jj, &ctx), 0);
        };
        double num[16];
        numeric_jacobian(eval, k.x, 1e-6, num);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(jac[i], num[i], 1e-6 * (1 + std::fabs(num[i]))) << "entry " << i;
        // The residual: the normals' products and the distance rows, by hand.
        double p1[3], p2[3], d1[6], d2[6];
        ASSERT_EQ(eval_srf(k.a, k.x, p1, d1, nullptr, nullptr), 0);
        ASSERT_EQ(eval_srf(k.b, k.x + 2, p2, d2, nullptr, nullptr), 0);
        const double n[3] = {d1[1] * d1[5] - d1[2] * d1[4], d1[2] * d1[3] - d1[0] * d1[5],
                             d1[0] * d1[4] - d1[1] * d1[3]};
        const double w[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
        const double* t = ctx.plane_choice == 1 ? d1 : d2;
        const auto dot = [](const double* a, const double* b) {
            return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        };
        EXPECT_NEAR(f[0], dot(n, d2), 1e-12);
        EXPECT_NEAR(f[1], dot(n, d2 + 3), 1e-12);
        EXPECT_NEAR(f[2], dot(w, t), 1e-12);
        EXPECT_NEAR(f[3], dot(w, t + 3), 1e-12);
    }
}

// ---- Tangent point equations -------------------------------------------------------------------

// The branch direction of a contact along a line parallel to the X axis: the test pairs touch
// along such lines.
int x_axis_branch_dir(int, int32_t, int32_t, const double*, const double*, const double*,
                      double uv_dir[4], double dir3[3], int32_t* flag) {
    for (int i = 0; i < 4; ++i)
        uv_dir[i] = 0.0;
    dir3[0] = 1.0;
    dir3[1] = dir3[2] = 0.0;
    if (flag)
        *flag = 0;
    return 0;
}

int no_branch_dir(int, int32_t, int32_t, const double*, const double*, const double*, double*,
                  double*, int32_t*) {
    return 2;
}

TEST(TangentPntEqs, CylinderOnAPlaneConvergesToTheContactLine) {
    part_size_scope ps(20.0);
    store_test::fixes_off_scope fixes({1493}); // the older branch method
    bind_scope bind(NINT_TANGENT_CONTACT_BRANCH_DIR_NAME,
                    reinterpret_cast<tal_func>(&x_axis_branch_dir));
    const double r = 0.8;
    const gt::frame f = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, r}};
    auto cyl = gt::make_cylinder(f, r, -2, 2);
    auto plane = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    nint_fcn rec{};
    rec.srf1 = cyl.get();
    rec.srf2 = plane.get();
    struct {
        int fixed;
        double want_x; // where the contact point ends along the line
    } cases[] = {{-1, 0.5 * (0.4 + 0.6)}, {1, 0.4}, {2, 0.6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixed);
        tp_ctx ctx{};
        ctx.rec = &rec;
        ctx.fixed_param = c.fixed;
        // The plane's start point lies below the cylinder's start point but off the contact.
        const double x0[4] = {1.5 * PI - 0.15, 0.4, 0.6, 0.2};
        double x[4];
        int it = 0;
        ASSERT_EQ(newton_mn(4, 4, x0, &ctx, tangent_pnt_eqs, &it, x), 0);
        double q1[3], q2[3];
        eval_pnt(cyl.get(), x, q1);
        eval_pnt(plane.get(), x + 2, q2);
        const double want[3] = {c.want_x, 0.0, 0.0};
        expect_pnt(q1, want, 1e-8);
        expect_pnt(q2, want, 1e-8);
        EXPECT_LE(it, TP_MAX_ITERATIONS + 1);
    }
}

TEST(TangentPntEqs, JacobianMatchesDifferencesWithTheDirectionHeld) {
    part_size_scope ps(20.0);
    store_test::fixes_off_scope fixes({1493});
    bind_scope bind(NINT_TANGENT_CONTACT_BRANCH_DIR_NAME,
                    reinterpret_cast<tal_func>(&x_axis_branch_dir));
    auto tor = gt::make_torus(gt::tilted_frame(), 2.0, 0.5);
    const double c[3] = {0.5, -1.0, 2.0};
    auto sph = gt::make_sphere(c, 1.5);
    nint_fcn rec{};
    rec.srf1 = tor.get();
    rec.srf2 = sph.get();
    for (int fixed : {-1, 0, 3}) {
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(fixed * 10 + pass);
            // Pass 1 swaps the surfaces: the other surface's derivatives carry the coincidence.
            rec.srf1 = pass == 0 ? tor.get() : sph.get();
            rec.srf2 = pass == 0 ? sph.get() : tor.get();
            tp_ctx ctx{};
            ctx.rec = &rec;
            ctx.fixed_param = fixed;
            const double x[4] = {0.4, 0.9, 1.2, 0.3};
            double f[4], jac[16], step[4] = {0, 0, 0, 0};
            ASSERT_EQ(tangent_pnt_eqs(x, &ctx, 1, 0, step, f, jac), 0);
            const auto eval = [&](const double* y, double* out) {
                double jj[16], s[4] = {0, 0, 0, 0};
                ASSERT_EQ(tangent_pnt_eqs(y, &ctx, 1, 1, s, out, jj), 0);
            };
            double num[16];
            numeric_jacobian(eval, x, 1e-6, num);
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(jac[i], num[i], 1e-6 * (1 + std::fabs(num[i]))) << "entry " << i;
        }
    }
}

TEST(TangentPntEqs, FailsWithoutADirectionAfterTwentyStepsAndOnBadInput) {
    part_size_scope ps(20.0);
    store_test::fixes_off_scope fixes({1493});
    auto cyl = gt::make_cylinder(gt::identity_frame(), 1.0, -2, 2);
    auto plane = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    nint_fcn rec{};
    rec.srf1 = cyl.get();
    rec.srf2 = plane.get();
    tp_ctx ctx{};
    ctx.rec = &rec;
    ctx.fixed_param = -1;
    const double x[4] = {0.1, 0.2, 0.3, 0.4};
    double f[4], jac[16], step[4] = {0, 0, 0, 0};
    {
        bind_scope bind(NINT_TANGENT_CONTACT_BRANCH_DIR_NAME,
                        reinterpret_cast<tal_func>(&no_branch_dir));
        EXPECT_EQ(tangent_pnt_eqs(x, &ctx, 1, 0, step, f, jac), NINT_EQS_FAILED);
    }
    bind_scope bind(NINT_TANGENT_CONTACT_BRANCH_DIR_NAME,
                    reinterpret_cast<tal_func>(&x_axis_branch_dir));
    ASSERT_EQ(tangent_pnt_eqs(x, &ctx, 1, 0, step, f, jac), 0);
    EXPECT_EQ(tangent_pnt_eqs(x, &ctx, 1, 20, step, f, jac), 0);
    EXPECT_EQ(tangent_pnt_eqs(x, &ctx, 1, 21, step, f, jac), NINT_EQS_FAILED);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double xn[4] = {0.1, nan, 0.3, 0.4};
    EXPECT_EQ(tangent_pnt_eqs(xn, &ctx, 1, 1, step, f, jac), NINT_EQS_FAILED);
    // Step control: a long first step is cut to a fifth, the second halved, later ones kept.
    const struct {
        int iteration;
        double factor;
    } rows[] = {{0, 0.2}, {1, 0.5}, {2, 1.0}};
    for (const auto& r : rows) {
        double s[4] = {0.5, 0, 0, 0};
        EXPECT_EQ(tangent_pnt_eqs(x, &ctx, 0, r.iteration, s, f, jac), 0);
        EXPECT_DOUBLE_EQ(s[0], 0.5 * r.factor);
    }
    double s[4] = {1e-12, 0, 0, 1e-12};
    EXPECT_EQ(tangent_pnt_eqs(x, &ctx, 0, 3, s, f, jac), 1);
}

// ---- Second-order direction wrappers
// -------------------------------------------------------------

int g_solver_status2 = 0;
int fixed_solver(int kind, const double*, const double*, const double*, double dir[4],
                 int32_t* status2) {
    const double d[4] = {0.0, 1.0, 0.0, -1.0};
    for (int i = 0; i < 4; ++i)
        dir[i] = kind * d[i];
    if (status2)
        *status2 = g_solver_status2;
    return 0;
}

TEST(TangentPntDir, NoDirectionGivesThreeWithAZeroVector) {
    part_size_scope ps(20.0);
    auto cyl = gt::make_cylinder(gt::identity_frame(), 1.0, -2, 2);
    auto plane = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    const double uv4[4] = {0.1, 0.2, 0.3, 0.4};
    double out[4] = {7, 7, 7, 7};
    {
        bind_scope unbound(NINT_SOLVE_TANGENT_DIR_NAME, tal_call_get_default());
        EXPECT_EQ(tangent_pnt_dir(cyl.get(), plane.get(), uv4, out), NINT_EQS_NO_DIR);
        for (double v : out)
            EXPECT_EQ(v, 0.0);
    }
    bind_scope bind(NINT_SOLVE_TANGENT_DIR_NAME, reinterpret_cast<tal_func>(&fixed_solver));
    EXPECT_EQ(tangent_pnt_dir(cyl.get(), plane.get(), uv4, out), 0);
    EXPECT_EQ(out[1], 3.0);
    EXPECT_EQ(out[3], -3.0);
    // The flag is raised only for kind 3 and a second status of -2.
    int32_t flag = 5;
    g_solver_status2 = -2;
    EXPECT_EQ(srf_srf_tangent_dir(cyl.get(), plane.get(), uv4, nullptr, 3, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(srf_srf_tangent_dir(cyl.get(), plane.get(), uv4, out, 2, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(out[1], 2.0);
    g_solver_status2 = 0;
    EXPECT_EQ(srf_srf_tangent_dir(cyl.get(), plane.get(), uv4, nullptr, 3, &flag), 0);
    EXPECT_EQ(flag, 0);
}

// ---- Predicates -------------------------------------------------------------------------------

TEST(SrfSideCollapsedTest, AConeApexOnASideCollapsesAPlaneDoesNot) {
    part_size_scope ps(20.0);
    auto apex_cone = gt::make_cone(gt::identity_frame(), 0.4, 0.0, 2.0);
    auto cut_cone = gt::make_cone(gt::identity_frame(), 0.4, 1.0, 2.0);
    auto plane = gt::make_plane(gt::tilted_frame());
    auto cyl = gt::make_cylinder(gt::identity_frame(), 1.0);
    EXPECT_EQ(srf_side_collapsed_test(apex_cone.get()), 0);
    EXPECT_EQ(srf_side_collapsed_test(cut_cone.get()), 4);
    EXPECT_EQ(srf_side_collapsed_test(plane.get()), 4);
    EXPECT_EQ(srf_side_collapsed_test(cyl.get()), 4);
    EXPECT_EQ(srf_side_collapsed_test(nullptr), K_INVALID_INPUT);
}

TEST(Uv4StepTooLong, ComparesEachParameterMoveInSpace) {
    auto plane = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    auto cyl = gt::make_cylinder(gt::identity_frame(), 2.0, -2, 2);
    const double x[4] = {0.1, 0.2, 0.3, 0.4};
    struct {
        double y[4], tol2;
        int want;
    } rows[] = {
        {{0.2, 0.2, 0.3, 0.4}, 0.005, 1},  // plane u: 0.1^2 = 0.01
        {{0.2, 0.2, 0.3, 0.4}, 0.02, 0},   //
        {{0.1, 0.2, 0.4, 0.4}, 0.02, 1},   // cylinder u: (2 x 0.1)^2 = 0.04
        {{0.1, 0.2, 0.4, 0.4}, 0.05, 0},   //
        {{0.1, 0.2, 0.3, 0.55}, 0.02, 1},  // cylinder v: 0.15^2
        {{0.15, 0.25, 0.3, 0.4}, 0.003, 0} // 0.0025 per parameter, not their sum
    };
    for (const auto& r : rows)
        EXPECT_EQ(uv4_step_too_long(plane.get(), cyl.get(), x, r.y, r.tol2), r.want);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double yn[4] = {0.1, nan, 0.3, 0.4};
    EXPECT_EQ(uv4_step_too_long(plane.get(), cyl.get(), x, yn, 1.0), 1);
}

TEST(NintPntTol, TheWideToleranceNeedsItsFix) {
    const double e = get_new_part_eps();
    EXPECT_DOUBLE_EQ(nint_pnt_tol_sq(), (0.1 * e) * (0.1 * e));
    const double v[3] = {0.05 * e, 0.0, 0.0};
    EXPECT_EQ(vec_below_pnt_tol(v, 1.0), 1);
    EXPECT_EQ(vec_below_pnt_tol(v, 3.0), 0);
    store_test::fixes_off_scope fixes({4307});
    EXPECT_DOUBLE_EQ(nint_pnt_tol_sq(), (0.01 * e) * (0.01 * e));
    EXPECT_EQ(vec_below_pnt_tol(v, 1.0), 0);
    EXPECT_EQ(vec_below_pnt_tol(v, 0.1), 1);
}

// ---- The process-wide context of the edge search
// -------------------------------------------------

TEST(CommonNormalInit, SetsTheSharedContextAsIterationZero) {
    part_size_scope ps(20.0);
    const double c[3] = {0, 0, 0};
    auto s1 = gt::make_sphere(c, 1.0);
    auto s2 = gt::make_cylinder(gt::moved_frame(3, 0, 0), 1.0, -2, 2);
    edge_record edge{};
    edge.crv_hdr_geom_ptr[0] = s1.get();
    edge.crv_hdr_geom_ptr[1] = s2.get();
    const double x[4] = {0.1, 0.2, PI - 0.1, 0.3};
    double f[4], jac[16];
    ASSERT_EQ(common_normal_init(&edge, x, f, jac), 1);
    cn_ctx* ctx = common_normal_ctx();
    EXPECT_EQ(ctx->srf1, s1.get());
    EXPECT_DOUBLE_EQ(ctx->dist_limit, 20.0);
    EXPECT_DOUBLE_EQ(ctx->step_tol, 20e-9 * 20e-9);
    EXPECT_EQ(ctx->start[2], x[2]);
    cn_ctx own{};
    own.srf1 = s1.get();
    own.srf2 = s2.get();
    double f2[4], jac2[16];
    ASSERT_EQ(common_normal_eqs(nullptr, x, 1, 0, f2, jac2, &own), 0);
    EXPECT_EQ(std::memcmp(f, f2, sizeof f), 0);
    EXPECT_EQ(std::memcmp(jac, jac2, sizeof jac), 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double xn[4] = {nan, 0.2, 0.3, 0.3};
    EXPECT_EQ(common_normal_init(&edge, xn, f, jac), 0);
    edge.crv_hdr_geom_ptr[1] = nullptr;
    EXPECT_EQ(common_normal_init(&edge, x, f, jac), 0);
}

} // namespace

namespace {

// ---- Termination on awkward pairs ---------------------------------------------------------------

// Every pair and start ends with a status within the iteration limits of both systems: tangent,
// coincident, barely missing, degenerate (a family of solutions) and non-finite.
TEST(NintEqsTermination, EveryAwkwardPairEndsWithAStatusUnderTheLimit) {
    part_size_scope ps(20.0);
    store_test::fixes_off_scope fixes({1493});
    bind_scope bind(NINT_TANGENT_CONTACT_BRANCH_DIR_NAME,
                    reinterpret_cast<tal_func>(&x_axis_branch_dir));
    const double c0[3] = {0, 0, 0}, c1[3] = {0.2, 0.1, 1.0 + 1e-7};
    auto unit_sphere = gt::make_sphere(c0, 1.0);
    auto lifted = gt::make_sphere(c1, 1.0);
    auto plane = gt::make_plane(gt::identity_frame(), -5, -5, 5, 5);
    auto inner = gt::make_cylinder(gt::identity_frame(), 1.0, -2, 2);
    auto outer = gt::make_cylinder(gt::identity_frame(), 2.0, -2, 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        const char* what;
        const geom_record *a, *b;
        double x[4];
        bool must_converge; // the common-normal system has a solution next to the start
    } cases[] = {
        {"barely missing", lifted.get(), plane.get(), {0.3, -1.4, 0.1, 0.3}, true},
        {"coincident planes", plane.get(), plane.get(), {0.3, 0.2, 0.3, 0.2}, true},
        {"coincident spheres", unit_sphere.get(), unit_sphere.get(), {0.3, 0.2, 0.5, -0.1}, false},
        {"concentric cylinders", inner.get(), outer.get(), {0.3, 0.5, 0.4, 0.1}, true},
        {"nan", unit_sphere.get(), plane.get(), {nan, 0.2, 0.1, 0.1}, false},
        {"inf", plane.get(), outer.get(), {0.1, 0.2, inf, 0.1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cn_ctx ctx{};
        ctx.srf1 = c.a;
        ctx.srf2 = c.b;
        double x[4];
        int it = 0;
        const int st = newton_mn(4, 4, c.x, &ctx, common_normal_mn_fcn, &it, x);
        EXPECT_LE(it, CN_MAX_ITERATIONS + 1);
        if (c.must_converge) {
            EXPECT_EQ(st, 0);
            double p1[3], p2[3];
            eval_pnt(c.a, x, p1);
            eval_pnt(c.b, x + 2, p2);
            const double gap =
                std::sqrt((p1[0] - p2[0]) * (p1[0] - p2[0]) + (p1[1] - p2[1]) * (p1[1] - p2[1]) +
                          (p1[2] - p2[2]) * (p1[2] - p2[2]));
            const double want = c.a == lifted.get() ? 1e-7 : c.a == inner.get() ? 1.0 : 0.0;
            EXPECT_NEAR(gap, want, 1e-9);
        } else if (!std::isfinite(c.x[0]) || !std::isfinite(c.x[2])) {
            EXPECT_EQ(st, NINT_EQS_FAILED);
        }
        // The tangent point system on the same pair and start.
        nint_fcn rec{};
        rec.srf1 = const_cast<geom_record*>(c.a);
        rec.srf2 = const_cast<geom_record*>(c.b);
        tp_ctx tctx{};
        tctx.rec = &rec;
        tctx.fixed_param = -1;
        int tit = 0;
        const int tst = newton_mn(4, 4, c.x, &tctx, tangent_pnt_eqs, &tit, x);
        EXPECT_LE(tit, TP_MAX_ITERATIONS + 2);
        if (!std::isfinite(c.x[0]) || !std::isfinite(c.x[2]))
            EXPECT_EQ(tst, NINT_EQS_FAILED);
    }
}

} // namespace
