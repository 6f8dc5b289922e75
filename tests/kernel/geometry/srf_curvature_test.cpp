// Curvature of surfaces against closed forms. With the normal of Su x Sv times `orient`, a
// curvature is positive where the surface bends toward its normal:
// - cylinder of radius r, outward: 0 along the axis, -1/r around it;
// - sphere of radius r, outward: -1/r in every direction;
// - torus (R, r), outward: -1/r around the tube, -cos v / (R + r cos v) around the axis, i.e.
//   -1/(R + r) on the outer equator and +1/(R - r) on the inner one;
// - cone of half angle a at height v, outward: 0 along the ruling, -cos a / (v tan a) around;
// - the graph z = x^2 y^2 (a B-spline surface), by the textbook forms of a graph.
#include <geometry/srf_curvature.h>

#include <geometry/curv_line_numerics.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/hermite.h"

namespace {

using namespace geometry_test;

constexpr double kPi = 3.14159265358979323846;

// The unit 3D direction of the uv direction (p, q) at uv.
void direction_of(const geom_record* g, const double uv[2], double p, double q, double out[3]) {
    double d1[6];
    ASSERT_EQ(eval_srf(g, uv, nullptr, d1, nullptr, nullptr), 0);
    double l = 0;
    for (int k = 0; k < 3; ++k) {
        out[k] = p * d1[k] + q * d1[3 + k];
        l += out[k] * out[k];
    }
    for (int k = 0; k < 3; ++k)
        out[k] /= std::sqrt(l);
}

// A principal direction is known up to its sense.
void expect_same_line(const double* got, const double* want, double tol, const std::string& what) {
    const double c = got[0] * want[0] + got[1] * want[1] + got[2] * want[2];
    EXPECT_NEAR(std::fabs(c), 1.0, tol) << what;
}

struct princ_case {
    std::string name;
    srf_handle srf;
    double uv[2];
    double k1, k2;
    // uv directions of k1 and k2 ((0, 0): not checked, an umbilic).
    double dir1[2], dir2[2];
};

std::vector<princ_case> princ_cases() {
    const frame f = tilted_frame();
    const double r = 1.25, R = 3.0, a = 0.4;
    std::vector<princ_case> out;
    out.push_back(
        {"cylinder", make_cylinder(f, r, -1, 3), {0.7, 1.0}, 0.0, -1 / r, {0, 1}, {1, 0}});
    srf_handle inward = make_cylinder(f, r, -1, 3);
    inward->orient = -1;
    out.push_back({"cylinder inward", std::move(inward), {2.0, 0.0}, 1 / r, 0.0, {1, 0}, {0, 1}});
    out.push_back({"sphere",
                   make_torus(f, 0.0, 2 * r, -kPi / 2, kPi / 2),
                   {1.0, 0.3},
                   -1 / (2 * r),
                   -1 / (2 * r),
                   {0, 0},
                   {0, 0}});
    srf_handle hollow = make_torus(f, 0.0, 2 * r, -kPi / 2, kPi / 2);
    hollow->orient = -1;
    out.push_back({"sphere inward",
                   std::move(hollow),
                   {4.0, -0.8},
                   1 / (2 * r),
                   1 / (2 * r),
                   {0, 0},
                   {0, 0}});
    out.push_back({"torus outer equator",
                   make_torus(f, R, r),
                   {0.5, 0.0},
                   -1 / (R + r),
                   -1 / r,
                   {1, 0},
                   {0, 1}});
    out.push_back({"torus inner equator",
                   make_torus(f, R, r),
                   {2.5, kPi},
                   1 / (R - r),
                   -1 / r,
                   {1, 0},
                   {0, 1}});
    const double v = 1.5;
    out.push_back({"cone along a ruling",
                   make_cone(f, a, 0.5, 3),
                   {1.0, v},
                   0.0,
                   -std::cos(a) / (v * std::tan(a)),
                   {0, 1},
                   {1, 0}});
    return out;
}

TEST(PrincipalCurvatures, AgainstClosedForms) {
    for (const princ_case& c : princ_cases()) {
        double curv[2] = {7, 7}, dirs[6], p[3];
        int32_t flag = -1;
        ASSERT_EQ(calc_srf_princ_curv(c.srf.get(), c.uv, 1e-9, curv, &flag, 0, dirs, p), 0)
            << c.name;
        EXPECT_NEAR(curv[0], c.k1, 1e-12) << c.name;
        EXPECT_NEAR(curv[1], c.k2, 1e-12) << c.name;
        double want_p[3];
        ASSERT_EQ(eval_srf(c.srf.get(), c.uv, want_p, nullptr, nullptr, nullptr), 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(p[k], want_p[k]) << c.name;
        if (c.dir1[0] != 0 || c.dir1[1] != 0) {
            EXPECT_EQ(flag, 1) << c.name;
            double w1[3], w2[3];
            direction_of(c.srf.get(), c.uv, c.dir1[0], c.dir1[1], w1);
            direction_of(c.srf.get(), c.uv, c.dir2[0], c.dir2[1], w2);
            expect_same_line(dirs, w1, 1e-12, c.name + " k1 direction");
            expect_same_line(dirs + 3, w2, 1e-12, c.name + " k2 direction");
        } else {
            EXPECT_EQ(flag, 0) << c.name << " umbilic";
        }
        double k1 = 7, k2 = 7, q[3];
        ASSERT_EQ(calc_principal_curvatures(c.srf.get(), c.uv, 0.0, &k1, &k2, q), 0);
        EXPECT_EQ(k1, curv[0]);
        EXPECT_EQ(k2, curv[1]);
    }
}

// z = x^2 y^2 as S(u, v) = (u, v, u^2 v^2): with the graph's derivatives fx, fy, fxx, fxy, fyy,
// W = sqrt(1 + fx^2 + fy^2), L, M, N = fxx, fxy, fyy over W, E = 1 + fx^2, F = fx fy,
// G = 1 + fy^2, the mean H and Gaussian K give k = H +- sqrt(H^2 - K).
TEST(PrincipalCurvatures, GraphOfABSplineSurface) {
    srf_handle g(make_bspline_srf(u2v2_surface()));
    for (const auto& at : {std::array<double, 2>{0.5, 0.5}, {1.5, 0.25}, {1.9, 0.9}, {1.0, 0.7}}) {
        const double x = at[0], y = at[1];
        const double fx = 2 * x * y * y, fy = 2 * x * x * y;
        const double fxx = 2 * y * y, fxy = 4 * x * y, fyy = 2 * x * x;
        const double W = std::sqrt(1 + fx * fx + fy * fy);
        const double L = fxx / W, M = fxy / W, N = fyy / W;
        const double E = 1 + fx * fx, F = fx * fy, G = 1 + fy * fy;
        const double det = E * G - F * F;
        const double K = (L * N - M * M) / det;
        const double H = (E * N + G * L - 2 * F * M) / (2 * det);
        const double root = std::sqrt(H * H - K);
        double k1, k2;
        ASSERT_EQ(calc_principal_curvatures(g.get(), at.data(), 0.0, &k1, &k2, nullptr), 0);
        EXPECT_NEAR(k1, H + root, 1e-12) << x << ", " << y;
        EXPECT_NEAR(k2, H - root, 1e-12) << x << ", " << y;
        const double root_k = std::copysign(std::sqrt(std::fabs(K)), K);
        EXPECT_NEAR(calc_gauss_curv_root(g.get(), at.data()), root_k, 1e-12);
    }
}

TEST(PrincipalCurvatures, DegeneratePointLeavesTheOutsAlone) {
    srf_handle cone = make_cone(identity_frame(), 0.4, 0.0, 2.0);
    const double apex[2] = {1.0, 0.0};
    double k1 = 7, k2 = 8;
    EXPECT_EQ(calc_principal_curvatures(cone.get(), apex, 0.0, &k1, &k2, nullptr), 153);
    EXPECT_EQ(k1, 7);
    EXPECT_EQ(k2, 8);
    const double nan_uv[2] = {std::nan(""), 0.5};
    EXPECT_EQ(calc_principal_curvatures(cone.get(), nan_uv, 0.0, &k1, &k2, nullptr),
              K_INVALID_INPUT);
    EXPECT_EQ(calc_principal_curvatures(nullptr, apex, 0.0, &k1, &k2, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(k1, 7);
}

// Euler: in the 3D direction at angle t from the first principal direction the normal curvature
// is k1 cos^2 t + k2 sin^2 t. On the torus Su and Sv are the principal directions.
TEST(NormalCurvature, EulersFormulaOnTheTorus) {
    const double R = 3.0, r = 1.0;
    srf_handle torus = make_torus(tilted_frame(), R, r);
    for (double v : {0.0, 1.0, kPi}) {
        const double uv[2] = {0.4, v};
        const double ku = -std::cos(v) / (R + r * std::cos(v)), kv = -1 / r;
        const double su = R + r * std::cos(v), sv = r;
        for (const auto& pq : {std::array<double, 2>{1, 0}, {0, 1}, {1, 1}, {-0.3, 2}}) {
            const double a = pq[0] * su, b = pq[1] * sv;
            const double want = (ku * a * a + kv * b * b) / (a * a + b * b);
            double got = 0;
            ASSERT_EQ(calc_srf_normal_curvature(torus.get(), uv, pq[0], pq[1], &got), 0);
            EXPECT_NEAR(got, want, 1e-12) << "v " << v << " (" << pq[0] << ", " << pq[1] << ")";
            // The direction need not be normalised.
            double scaled = 0;
            ASSERT_EQ(calc_srf_normal_curvature(torus.get(), uv, 3 * pq[0], 3 * pq[1], &scaled), 0);
            EXPECT_NEAR(scaled, want, 1e-12);
        }
    }
}

TEST(NormalCurvature, FromFormsOnACylinderAndAZeroDirection) {
    const double r = 2.0;
    srf_handle cyl = make_cylinder(identity_frame(), r, -1, 3);
    const double uv[2] = {0.3, 0.5};
    double d1[6], d2[9], n[3];
    ASSERT_EQ(eval_srf(cyl.get(), uv, nullptr, d1, d2, n), 0);
    double k = 7;
    ASSERT_EQ(calc_normal_curvature_from_forms(d1, d2, n, 1, 0, &k), 0);
    EXPECT_NEAR(k, -1 / r, 1e-15);
    ASSERT_EQ(calc_normal_curvature_from_forms(d1, d2, n, 0, 1, &k), 0);
    EXPECT_NEAR(k, 0.0, 1e-15);
    ASSERT_EQ(calc_normal_curvature_from_forms(d1, d2, n, 0, 0, &k), 0);
    EXPECT_EQ(k, 0.0);
    EXPECT_EQ(calc_normal_curvature_from_forms(d1, d2, nullptr, 1, 0, &k), K_INVALID_INPUT);
}

// On a sphere every tangent direction has the normal curvature vector -n / r; a direction off
// the tangent plane is refused.
TEST(NormalCurvature, VectorOnASphere) {
    const double r = 2.0;
    srf_handle sphere = make_torus(tilted_frame(), 0.0, r, -kPi / 2, kPi / 2);
    const double uv[2] = {0.8, 0.6};
    double d1[6], n[3];
    ASSERT_EQ(eval_srf(sphere.get(), uv, nullptr, d1, nullptr, n), 0);
    for (const auto& pq : {std::array<double, 2>{1, 0}, {0, 1}, {0.7, -2}}) {
        double dir[3], out[3];
        for (int k = 0; k < 3; ++k)
            dir[k] = pq[0] * d1[k] + pq[1] * d1[3 + k];
        ASSERT_EQ(srf_normal_curv_vect(sphere.get(), uv, dir, out), 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], -n[k] / r, 1e-12);
    }
    double out[3];
    EXPECT_EQ(srf_normal_curv_vect(sphere.get(), uv, n, out), K_FAILED);
}

TEST(GaussCurvRoot, ClosedForms) {
    const double R = 3.0, r = 1.0;
    srf_handle cyl = make_cylinder(tilted_frame(), 2.0);
    const double uv[2] = {0.3, 0.5};
    EXPECT_EQ(calc_gauss_curv_root(cyl.get(), uv), 0.0);
    srf_handle sphere = make_torus(tilted_frame(), 0.0, 2.0, -kPi / 2, kPi / 2);
    EXPECT_NEAR(calc_gauss_curv_root(sphere.get(), uv), 0.5, 1e-12);
    srf_handle torus = make_torus(tilted_frame(), R, r);
    const double outer[2] = {0.3, 0.0}, inner[2] = {0.3, kPi};
    EXPECT_NEAR(calc_gauss_curv_root(torus.get(), outer), std::sqrt(1 / (r * (R + r))), 1e-12);
    EXPECT_NEAR(calc_gauss_curv_root(torus.get(), inner), -std::sqrt(1 / (r * (R - r))), 1e-12);
    // Where the tube meets the axis (radius1 = radius2, v = pi) E G - F^2 vanishes.
    srf_handle horn = make_torus(identity_frame(), 2.0, 2.0);
    const double pinch[2] = {0.3, kPi};
    EXPECT_EQ(calc_gauss_curv_root(horn.get(), pinch), 1.0 / get_new_part_eps());
    EXPECT_EQ(calc_gauss_curv_root(nullptr, uv), 0.0);
}

TEST(UvBoxFor3dSize, HalfWidthsAreTheDistanceOverTheSpeeds) {
    srf_handle cyl = make_cylinder(identity_frame(), 2.0, -1, 3);
    const double uv[2] = {1.0, 0.5};
    double box[4];
    ASSERT_EQ(calc_uv_box_for_3d_size(uv, cyl.get(), 0.3, box), 0);
    EXPECT_NEAR(box[0], 1.0 - 0.15, 1e-15);
    EXPECT_NEAR(box[2], 1.0 + 0.15, 1e-15);
    EXPECT_NEAR(box[1], 0.5 - 0.3, 1e-15);
    EXPECT_NEAR(box[3], 0.5 + 0.3, 1e-15);
    // At the apex of a cone |Su| = 0: no u width can be had.
    srf_handle cone = make_cone(identity_frame(), 0.5, 0, 2);
    const double apex[2] = {1.0, 0.0};
    ASSERT_EQ(calc_uv_box_for_3d_size(apex, cone.get(), 0.3, box), 0);
    EXPECT_EQ(box[0], 1.0 - CURV_HUGE);
    EXPECT_EQ(box[2], 1.0 + CURV_HUGE);
    EXPECT_NEAR(box[3] - box[1], 2 * 0.3 * std::cos(0.5), 1e-15);
    EXPECT_EQ(calc_uv_box_for_3d_size(nullptr, cone.get(), 0.3, box), K_INVALID_INPUT);
}

// A cylindrical spline surface (radius, angle, height) whose angle is 2 pi u over u in [0, 1]
// runs over one full turn: two half turns; half its u range one.
TEST(CylSplsrfHalfTurns, AngleExtentInUnitsOfPi) {
    srf_local_sys sys = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    auto f = [](double u, double v) {
        geom_test::hermite_sample s{};
        s.p[0] = 2.0;
        s.p[1] = 2 * kPi * u;
        s.p[2] = v;
        s.su[1] = 2 * kPi;
        s.sv[2] = 1.0;
        return s;
    };
    auto spl = geom_test::make_cyl_splsrf(sys, {0.0, 0.5, 1.0}, {0.0, 1.0}, f);
    geom_record* g = spl->g;
    g->envlp[0][0] = 0.0;
    g->envlp[0][1] = 0.0;
    g->envlp[1][0] = 1.0;
    g->envlp[1][1] = 1.0;
    EXPECT_NEAR(get_num_pi_cyl_splsrf(g), 2.0, 1e-12);
    g->envlp[1][0] = 0.5;
    EXPECT_NEAR(get_num_pi_cyl_splsrf_low(g, 0), 1.0, 1e-12);
    EXPECT_NEAR(get_num_pi_cyl_splsrf_low(g, 1), 2.0, 1e-12); // widened to the knots
    srf_handle cyl = make_cylinder(identity_frame(), 1.0);
    EXPECT_EQ(get_num_pi_cyl_splsrf(cyl.get()), 0.0);
}

// ---- Numeric routines along lines ----

TEST(CurvLineNumerics, DegenerateStepByHand) {
    // Su = (1, 0, 0), Sv = (2, 0, 0), Suu = 0, Suv = (0, 1, 0), Svv = (0, 0, 1):
    // w0 = Su x Suv = (0, 0, 1), w1 = Svv x Su + Sv x Suv = (0, 1, 2); |w0|^2 = 1, |w1|^2 = 5;
    // h0 = 2 sqrt(1.96e-6 * 4), h1 = 2 sqrt(1.96e-6 * 4 / 5); |Sv|^2 h1^2 < |Su|^2 h0^2: v.
    const double d1[6] = {1, 0, 0, 2, 0, 0};
    const double d2[9] = {0, 0, 0, 0, 1, 0, 0, 0, 1};
    double h = 0;
    EXPECT_EQ(degenerate_step_dir(d1, d2, &h), 1);
    EXPECT_NEAR(h, 2 * std::sqrt(1.96e-6 * 4 / 5), 1e-18);
    // Turned round (Su and Sv swapped, Suu and Svv swapped) the step is in u.
    const double e1[6] = {2, 0, 0, 1, 0, 0};
    const double e2[9] = {0, 0, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(degenerate_step_dir(e1, e2, &h), 0);
    EXPECT_NEAR(h, 2 * std::sqrt(1.96e-6 * 4 / 5), 1e-18);
}

// At the apex of an outward cone the surface turns away from its normal: +1 (the minimum is
// unbounded), and -1 for the inward cone.
TEST(CurvLineNumerics, SideOfTheApex) {
    srf_handle cone = make_cone(tilted_frame(), 0.4, 0.0, 2.0);
    cone->envlp[0][0] = 0.0;
    cone->envlp[1][0] = 2.0;
    EXPECT_EQ(sing_line_curv_sign(cone.get(), 0, 0.0, 0.0, 2.0), 1);
    cone->orient = -1;
    EXPECT_EQ(sing_line_curv_sign(cone.get(), 0, 0.0, 0.0, 2.0), -1);
}

// Across the equator circle of a sphere (v = 0, u varies) the crossing curves are meridians of
// curvature -1/r everywhere; on a torus's outer equator, -1/r of the tube.
TEST(CurvLineNumerics, CrossCurvatureAlongAnIsoLine) {
    const double r = 2.0;
    srf_handle sphere = make_torus(tilted_frame(), 0.0, r, -kPi / 2, kPi / 2);
    cross_curv_ctx ctx = {sphere.get(), 0, 0.0, 1.0};
    double mx = -CURV_HUGE, mn = CURV_HUGE, t_min = -1, t_max = -1;
    sample_cross_curv_on_isoline(&ctx, &mx, &mn, &t_min, &t_max);
    EXPECT_NEAR(mx, -1 / r, 1e-12);
    EXPECT_NEAR(mn, -1 / r, 1e-12);
    EXPECT_GE(t_min, 0.0);
    double value = 0, step = 0;
    const double out = 20.0;
    EXPECT_EQ(cross_curv_powell_fn(&out, &ctx, 2, 0, &value, &step), 0);
    EXPECT_EQ(value, CURV_HUGE);
    EXPECT_NEAR(step, 2 * kPi / 10, 1e-15);
    srf_handle torus = make_torus(tilted_frame(), 3.0, 1.0);
    double kmax, kmin, tmax, tmin;
    ASSERT_EQ(isoline_cross_curv_extremes(torus.get(), 0, 0.0, &kmax, &kmin, &tmax, &tmin), 0);
    EXPECT_NEAR(kmax, -1.0, 1e-9);
    EXPECT_NEAR(kmin, -1.0, 1e-9);
    // Across the meridian u = 0.5 (v varies) the crossing circles about the axis have
    // -cos v / (R + r cos v): from -1/4 on the outer equator to +1/2 on the inner one.
    ASSERT_EQ(isoline_cross_curv_extremes(torus.get(), 1, 0.5, &kmax, &kmin, &tmax, &tmin), 0);
    EXPECT_NEAR(kmax, 0.5, 1e-6);
    EXPECT_NEAR(tmax, kPi, 1e-3);
    EXPECT_NEAR(kmin, -0.25, 1e-6);
}

// ---- Interference list ----

TEST(InterfGeomList, CollectsEachSurfaceOnce) {
    EXPECT_EQ(interf_geom_list_get(nullptr), nullptr);
    geom_record a{}, b{}, c{};
    interf_geom_list_add(nullptr); // no list: nothing happens
    geom_record** list = interf_geom_list_create();
    ASSERT_NE(list, nullptr);
    // Elements whose first word is a surface.
    void* e1[2] = {&a, nullptr};
    void* e2[2] = {&b, nullptr};
    void* e3[2] = {&a, nullptr};
    void** plain = static_cast<void**>(xar_alloc(0, sizeof(void*), 4));
    for (void* e : {static_cast<void*>(e1), static_cast<void*>(e2), static_cast<void*>(e3)})
        xar_append(&plain, 1, &e);
    interf_geom_list_add(plain);
    // A loop: two arrays of elements whose second word points to a record holding the surface.
    void* rec_c[1] = {&c};
    void* rec_b[1] = {&b};
    void* l1[2] = {nullptr, rec_c};
    void* l2[2] = {nullptr, rec_b};
    void** first = static_cast<void**>(xar_alloc(0, sizeof(void*), 4));
    void** second = static_cast<void**>(xar_alloc(0, sizeof(void*), 4));
    void* p1 = l1;
    void* p2 = l2;
    xar_append(&first, 1, &p1);
    xar_append(&second, 1, &p2);
    void** loop[2] = {first, second};
    interf_geom_list_add_loop(loop);
    geom_record** got = nullptr;
    geom_record** held = interf_geom_list_get(&got);
    ASSERT_EQ(got, held);
    ASSERT_EQ(xar_count(&got), 3);
    EXPECT_EQ(got[0], &a);
    EXPECT_EQ(got[1], &b);
    EXPECT_EQ(got[2], &c);
    interf_geom_list_free();
    EXPECT_EQ(interf_geom_list_get(nullptr), nullptr);
    interf_geom_list_add(plain); // freed: nothing happens
    xar_free(&plain);
    xar_free(&first);
    xar_free(&second);
}

} // namespace
