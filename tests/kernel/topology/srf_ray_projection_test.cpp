// Points carried along rays (the nearest hit ahead, the behind-the-point flag, the direction
// sign against the normals, the up-to mode and its bound, the domain surface's preference, the
// nappe of a cone), sub-box corners of uv boxes, and bilinear maps between surfaces checked by
// evaluating both surfaces at mapped points.
#include <topology/srf_ray_projection.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/srf_sing_lines.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry_test/analytic.h"
#include "qb_test/stderr_capture.h"
#include "topo_test/solids.h"

namespace {

namespace gt = geometry_test;
constexpr double PI = 3.14159265358979323846;

// The 3D point of the surface at uv.
void rp_at(const geom_record* srf, const double uv[2], double p[3]) {
    ASSERT_EQ(eval_srf(srf, uv, p, nullptr, nullptr, nullptr), K_OK);
}

void rp_expect_point(const geom_record* srf, const double uv[2], double x, double y, double z,
                     const char* what) {
    double p[3];
    rp_at(srf, uv, p);
    EXPECT_NEAR(p[0], x, 1e-9) << what;
    EXPECT_NEAR(p[1], y, 1e-9) << what;
    EXPECT_NEAR(p[2], z, 1e-9) << what;
}

TEST(ProjectPntAlongRayNew, HitChoiceOnACylinder) {
    // A cylinder of radius 2 about z; the line x = 1, z = 0.5 along -y meets it at y = +-sqrt 3.
    // Outward normals there: (1/2, +-sqrt 3 / 2, 0), so along -y the near hit faces against the
    // ray, the far one with it.
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 2.0, 0, 1);
    const double r3 = std::sqrt(3.0);
    const double ray[2][3] = {{1, 0, 0.5}, {0, -3, 0}};
    struct row {
        const char* what;
        double p[3];
        int flag, sign, mode;
        double y; // y of the chosen hit
    };
    const row rows[] = {
        {"nearest ahead", {1, 5, 0.5}, 0, 0, 0, r3},
        {"off the line: its foot counts", {4, 5, -3}, 0, 0, 0, r3},
        {"the near hit lies behind", {1, 0.5, 0.5}, 0, 0, 0, -r3},
        {"flag: behind counts, nearer", {1, 0.5, 0.5}, 1, 0, 0, r3},
        {"sign +1: normal along the ray", {1, 5, 0.5}, 0, 1, 0, -r3},
        {"sign -1: normal against it", {1, -5, 0.5}, 0, -1, 0, r3},
        {"up to: smallest |t|", {1, 0.5, 0.5}, 0, 0, RAY_PROJ_MODE_UP_TO, r3},
        {"up to with sign +1", {1, 0.5, 0.5}, 0, 1, RAY_PROJ_MODE_UP_TO, -r3},
    };
    for (const row& r : rows) {
        double uv[2] = {-7, -7};
        ASSERT_EQ(
            project_pnt_along_ray_new(r.p, cyl.get(), ray, uv, nullptr, r.flag, r.sign, r.mode),
            K_OK)
            << r.what;
        rp_expect_point(cyl.get(), uv, 1, r.y, 0.5, r.what);
    }
    // The box is restored.
    EXPECT_EQ(cyl->envlp[0][0], 0.0);
    EXPECT_EQ(cyl->envlp[0][1], 0.0);
    EXPECT_EQ(cyl->envlp[1][0], 2 * PI);
    EXPECT_EQ(cyl->envlp[1][1], 1.0);
    // Past both hits nothing lies ahead; a line beside the cylinder meets nothing.
    double uv[2];
    const double past[3] = {1, -5, 0.5};
    EXPECT_EQ(project_pnt_along_ray_new(past, cyl.get(), ray, uv, nullptr, 0, 0, 0),
              RAY_PROJ_NO_HIT);
    const double beside[2][3] = {{3, 0, 0.5}, {0, 1, 0}};
    EXPECT_EQ(project_pnt_along_ray_new(past, cyl.get(), beside, uv, nullptr, 0, 0, 0),
              RAY_PROJ_NO_HIT);
    // The older entry answers the same under the current behaviour.
    const double p[3] = {1, 5, 0.5};
    ASSERT_EQ(project_pnt_along_ray(p, cyl.get(), ray, uv, nullptr, 0), K_OK);
    rp_expect_point(cyl.get(), uv, 1, r3, 0.5, "project_pnt_along_ray");
}

TEST(ProjectPntAlongRayNew, DomainSurfacePrefersAHitInside) {
    gt::srf_handle cyl = gt::make_cylinder(gt::identity_frame(), 2.0, 0, 1);
    // The domain: the same cylinder over the half turn u in [pi, 2 pi] (y <= 0).
    gt::srf_handle lower = gt::make_cylinder(gt::identity_frame(), 2.0, 0, 1);
    lower->envlp[0][0] = PI;
    // ... and over u in [0, pi] (y >= 0).
    gt::srf_handle upper = gt::make_cylinder(gt::identity_frame(), 2.0, 0, 1);
    upper->envlp[1][0] = PI;
    const double r3 = std::sqrt(3.0);
    const double ray[2][3] = {{1, 0, 0.5}, {0, -1, 0}};
    const double p[3] = {1, 5, 0.5};
    double uv[2];
    ASSERT_EQ(project_pnt_along_ray_new(p, cyl.get(), ray, uv, lower.get(), 0, 0, 0), K_OK);
    rp_expect_point(cyl.get(), uv, 1, -r3, 0.5, "the far hit lies in the domain");
    ASSERT_EQ(project_pnt_along_ray_new(p, cyl.get(), ray, uv, upper.get(), 0, 0, 0), K_OK);
    rp_expect_point(cyl.get(), uv, 1, r3, 0.5, "the near hit lies in the domain");
    // Only a hit outside the domain: it is the fallback.
    const double q[3] = {1, 0, 0.5};
    ASSERT_EQ(project_pnt_along_ray_new(q, cyl.get(), ray, uv, upper.get(), 0, 0, 0), K_OK);
    rp_expect_point(cyl.get(), uv, 1, -r3, 0.5, "fallback");
    // A plane with contours as the domain: the box solid's top face over [0, 2] x [0, 3] at
    // z = 1; the plane searched is that face itself.
    topo_test::box_solid box(0, 0, 0, 2, 3, 1);
    geom_record* top = box.face[5];
    const double down[2][3] = {{0.5, 1, 9}, {0, 0, -1}};
    ASSERT_EQ(project_pnt_along_ray_new(down[0], top, down, uv, top, 0, 0, 0), K_OK);
    rp_expect_point(top, uv, 0.5, 1, 1, "plane inside its contour");
    // Outside the contour the hit is still the (only) fallback; behind the point it counts for
    // a plane.
    const double off[2][3] = {{5, 1, 0}, {0, 0, -1}};
    ASSERT_EQ(project_pnt_along_ray_new(off[0], top, off, uv, top, 0, 0, 0), K_OK);
    rp_expect_point(top, uv, 5, 1, 1, "plane outside its contour, behind the point");
}

TEST(ProjectPntAlongRayNew, UpToBoundAndBadInput) {
    gt::srf_handle pl = gt::make_plane(gt::identity_frame());
    const double size = get_part_size();
    ASSERT_GT(size, 0.0);
    const double ray[2][3] = {{0.25, 0.5, 0}, {0, 0, -1}};
    double uv[2];
    const double near_p[3] = {0.25, 0.5, 1.5 * size};
    const double far_p[3] = {0.25, 0.5, 2.5 * size};
    ASSERT_EQ(
        project_pnt_along_ray_new(near_p, pl.get(), ray, uv, nullptr, 0, 0, RAY_PROJ_MODE_UP_TO),
        K_OK);
    EXPECT_NEAR(uv[0], 0.25, 1e-12);
    EXPECT_NEAR(uv[1], 0.5, 1e-12);
    EXPECT_EQ(
        project_pnt_along_ray_new(far_p, pl.get(), ray, uv, nullptr, 0, 0, RAY_PROJ_MODE_UP_TO),
        RAY_PROJ_NO_HIT);
    // Outside the up-to mode there is no bound.
    ASSERT_EQ(project_pnt_along_ray_new(far_p, pl.get(), ray, uv, nullptr, 0, 0, 0), K_OK);
    EXPECT_NEAR(uv[0], 0.25, 1e-12);

    const double zero[2][3] = {{0, 0, 0}, {0, 0, 0}};
    const double nan_p[3] = {NAN, 0, 0};
    std::string said = qb_test::stderr_of([&] {
        EXPECT_EQ(project_pnt_along_ray_new(near_p, pl.get(), zero, uv, nullptr, 0, 0, 0),
                  K_INVALID_INPUT);
        EXPECT_EQ(project_pnt_along_ray_new(nan_p, pl.get(), ray, uv, nullptr, 0, 0, 0),
                  K_INVALID_INPUT);
        EXPECT_EQ(project_pnt_along_ray_new(near_p, nullptr, ray, uv, nullptr, 0, 0, 0),
                  K_INVALID_INPUT);
        EXPECT_EQ(project_pnt_along_ray_new(near_p, pl.get(), ray, nullptr, nullptr, 0, 0, 0),
                  K_INVALID_INPUT);
    });
    EXPECT_NE(said.find("zero length"), std::string::npos);
}

TEST(ProjectPntAlongRayNew, ConeNappeFollowsTheBoxSide) {
    // A cone of half angle pi/4 about z with its apex at the origin: points (|v| cos, |v| sin, v)
    // up to the side. The line through A = (1, 0, -1) (v = -1, u = pi) and B = (2, 0, 2) (v = 2,
    // u = 0) meets it there only; from (0, 0, -4) A is the nearer hit ahead.
    const double ray[2][3] = {{1, 0, -1}, {1, 0, 3}};
    const double p[3] = {0, 0, -4};
    struct row {
        double vmin, vmax;
        double x, z;
    };
    const row rows[] = {{0.5, 2.5, 2, 2}, {-2.5, -0.5, 1, -1}};
    for (const row& r : rows) {
        gt::srf_handle cone = gt::make_cone(gt::identity_frame(), PI / 4, r.vmin, r.vmax);
        double uv[2];
        ASSERT_EQ(project_pnt_along_ray_new(p, cone.get(), ray, uv, nullptr, 0, 0, 0), K_OK)
            << r.vmin;
        rp_expect_point(cone.get(), uv, r.x, 0, r.z, "nappe of the box");
    }
}

TEST(UvBoxCorners, FractionsOfTheBoxAndContourCorners) {
    gt::srf_handle pl = gt::make_plane(gt::identity_frame(), 0, 0, 4, 2);
    double c[8];
    ASSERT_EQ(uv_box_corners(c, pl.get(), 1, 1, 1, 1, 0), K_OK);
    const double full[8] = {0, 0, 4, 2, 0, 2, 4, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(c[i], full[i]) << i;
    // x = 0.9: u1 = 0.1 umax + 0.9 umin; a = 0.8: v1 = 0.2 vmax; b = 0.75: u2 = 0.75 umax;
    // c = 0.5: v2 = 0.5 vmax.
    ASSERT_EQ(uv_box_corners(c, pl.get(), 0.9, 0.8, 0.75, 0.5, 0), K_OK);
    const double part[8] = {0.4, 0.4, 3, 1, 0.4, 1, 3, 0.4};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(c[i], part[i], 1e-15) << i;

    // The box solid's top face [0, 2] x [0, 3] at z = 1: corners found along the contour are
    // the face's corners, whatever the fractions; the box reversed takes its contour box.
    topo_test::box_solid box(0, 0, 0, 2, 3, 1);
    geom_record* top = box.face[5];
    for (double f : {1.0, 0.9}) {
        ASSERT_EQ(uv_box_corners(c, top, f, f, f, f, 1), K_OK);
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
        for (int k = 0; k < 4; ++k) {
            double q[3];
            rp_at(top, c + 2 * k, q);
            EXPECT_NEAR(q[2], 1, 1e-12);
            for (int j = 0; j < 2; ++j) {
                lo[j] = std::fmin(lo[j], q[j]);
                hi[j] = std::fmax(hi[j], q[j]);
            }
        }
        EXPECT_NEAR(lo[0], 0, 1e-9) << f;
        EXPECT_NEAR(lo[1], 0, 1e-9) << f;
        EXPECT_NEAR(hi[0], 2, 1e-9) << f;
        EXPECT_NEAR(hi[1], 3, 1e-9) << f;
        double p1[3], p2[3], p3[3], p4[3];
        rp_at(top, c, p1);
        rp_at(top, c + 2, p2);
        rp_at(top, c + 4, p3);
        rp_at(top, c + 6, p4);
        // Corners 1 and 2 are opposite, 3 and 4 the other diagonal: both of length sqrt 13.
        EXPECT_NEAR(std::hypot(p1[0] - p2[0], p1[1] - p2[1]), std::sqrt(13.0), 1e-9);
        EXPECT_NEAR(std::hypot(p3[0] - p4[0], p3[1] - p4[1]), std::sqrt(13.0), 1e-9);
    }
    const double saved[4] = {top->envlp[0][0], top->envlp[0][1], top->envlp[1][0],
                             top->envlp[1][1]};
    top->envlp[0][0] -= 10;
    top->envlp[1][1] += 10;
    top->boundary_type = K_REVERSED;
    ASSERT_EQ(uv_box_corners(c, top, 1, 1, 1, 1, 0), K_OK);
    EXPECT_DOUBLE_EQ(c[0], saved[0]);
    EXPECT_DOUBLE_EQ(c[1], saved[1]);
    EXPECT_DOUBLE_EQ(c[2], saved[2]);
    EXPECT_DOUBLE_EQ(c[3], saved[3]);
    EXPECT_EQ(top->envlp[0][0], saved[0] - 10); // the box is given back as it was
    top->boundary_type = 0;

    std::string said = qb_test::stderr_of(
        [&] { EXPECT_EQ(uv_box_corners(nullptr, top, 1, 1, 1, 1, 0), K_INVALID_INPUT); });
    EXPECT_NE(said.find("NULL"), std::string::npos);
}

// u' = a0 u + a1 v + a2 u v + a3, v' = b0 u + b1 v + b2 u v + b3.
void rp_apply(const double m[8], const double uv[2], double out[2]) {
    out[0] = m[0] * uv[0] + m[1] * uv[1] + m[2] * uv[0] * uv[1] + m[3];
    out[1] = m[4] * uv[0] + m[5] * uv[1] + m[6] * uv[0] * uv[1] + m[7];
}

TEST(TransfSrfUvMidpar, PlanesByProjection) {
    // The new plane z = 0 over [0, 2] x [0, 1]; the old plane z = 1 turned a quarter about z and
    // moved: (x, y) lies at u' = y + 1, v' = 3 - x on it.
    gt::srf_handle n = gt::make_plane(gt::identity_frame(), 0, 0, 2, 1);
    const gt::frame turned = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {3, -1, 1}};
    gt::srf_handle o = gt::make_plane(turned, -50, -50, 50, 50);
    double map[8];
    ASSERT_EQ(transf_srf_uv_midpar(n.get(), o.get(), map), K_OK);
    const double want[8] = {0, 1, 0, 1, -1, 0, 0, 3};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(map[i], want[i], 1e-12) << i;
    // The old box is the box of the carried corners: u' in [1, 2], v' in [1, 3].
    EXPECT_NEAR(o->envlp[0][0], 1, 1e-12);
    EXPECT_NEAR(o->envlp[1][0], 2, 1e-12);
    EXPECT_NEAR(o->envlp[0][1], 1, 1e-12);
    EXPECT_NEAR(o->envlp[1][1], 3, 1e-12);
    // Evaluated: the old plane at the mapped uv is the new plane's point one unit up.
    const double samples[3][2] = {{0.3, 0.7}, {1.9, 0.1}, {1, 0.5}};
    for (const auto& uv : samples) {
        double m[2], p[3];
        rp_apply(map, uv, m);
        rp_at(o.get(), m, p);
        EXPECT_NEAR(p[0], uv[0], 1e-12);
        EXPECT_NEAR(p[1], uv[1], 1e-12);
        EXPECT_NEAR(p[2], 1, 1e-12);
    }
}

TEST(TransfSrfUvMidpar, CoaxialCylinders) {
    // New: radius 1 about z over u in [0.5, 2], v in [0, 1]. Old: radius 1.2, its frame turned by
    // phi about z and raised by 0.5: the radial projection gives u' = u - phi, v' = v - 0.5.
    const double phi = 0.3;
    const gt::frame turned = {{std::cos(phi), std::sin(phi), 0},
                              {-std::sin(phi), std::cos(phi), 0},
                              {0, 0, 1},
                              {0, 0, 0.5}};
    const double want[8] = {1, 0, 0, -phi, 0, 1, 0, -0.5};
    const double guess[2] = {1.25 - phi, 0};
    struct row {
        const char* what;
        const double* guess;
        int trace;
    };
    const row rows[] = {{"projected", nullptr, 0}, {"traced", nullptr, 1}, {"guess", guess, 0}};
    for (const row& r : rows) {
        gt::srf_handle n = gt::make_cylinder(gt::identity_frame(), 1.0, 0, 1);
        n->envlp[0][0] = 0.5;
        n->envlp[1][0] = 2;
        // The old face's box: around the new one's turn.
        gt::srf_handle o = gt::make_cylinder(turned, 1.2, -5, 5);
        o->envlp[1][0] = 2;
        double map[8];
        ASSERT_EQ(transf_srf_uv_midpar_n_ray(n.get(), o.get(), map, r.guess, r.trace, nullptr,
                                             nullptr, 0),
                  K_OK)
            << r.what;
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(map[i], want[i], 1e-9) << r.what << " " << i;
        EXPECT_NEAR(o->envlp[0][0], 0.5 - phi, 1e-9) << r.what;
        EXPECT_NEAR(o->envlp[1][0], 2 - phi, 1e-9) << r.what;
        EXPECT_NEAR(o->envlp[0][1], -0.5, 1e-9) << r.what;
        EXPECT_NEAR(o->envlp[1][1], 0.5, 1e-9) << r.what;
        // The mapped point of the old cylinder lies on the new one's radial line at 1.2.
        const double uv[2] = {1.7, 0.8};
        double m[2], p[3];
        rp_apply(map, uv, m);
        rp_at(o.get(), m, p);
        EXPECT_NEAR(p[0], 1.2 * std::cos(1.7), 1e-9) << r.what;
        EXPECT_NEAR(p[1], 1.2 * std::sin(1.7), 1e-9) << r.what;
        EXPECT_NEAR(p[2], 0.8, 1e-9) << r.what;
    }
    // Traced along the new normal, an old face whose normal faces inwards offers no hit facing
    // the same way (its box holds only the hit on the near side).
    gt::srf_handle n = gt::make_cylinder(gt::identity_frame(), 1.0, 0, 1);
    n->envlp[0][0] = 0.5;
    n->envlp[1][0] = 2;
    gt::srf_handle inward = gt::make_cylinder(turned, 1.2, -5, 5);
    inward->envlp[1][0] = 2;
    inward->orient = -1;
    double map[8];
    EXPECT_EQ(
        transf_srf_uv_midpar_n_ray(n.get(), inward.get(), map, nullptr, 1, nullptr, nullptr, 0),
        UV_MAP_NO_MID_HIT);
}

TEST(TransfSrfUvMidpar, PlanesAlongARayAndBadInput) {
    // New: z = 0 over [0, 2] x [0, 1]; old: the plane z = 1 + x / 2 with X = (2, 0, 1) / sqrt 5,
    // Y = (0, 1, 0) through (0, 0, 1). Carried straight up, (x, y) lands at u' = x sqrt 5 / 2,
    // v' = y.
    gt::srf_handle n = gt::make_plane(gt::identity_frame(), 0, 0, 2, 1);
    const double s5 = std::sqrt(5.0);
    const gt::frame slope = {{2 / s5, 0, 1 / s5}, {0, 1, 0}, {-1 / s5, 0, 2 / s5}, {0, 0, 1}};
    gt::srf_handle o = gt::make_plane(slope, -50, -50, 50, 50);
    const double ray[2][3] = {{0, 0, 0}, {0, 0, 1}};
    double map[8];
    ASSERT_EQ(transf_srf_uv_midpar_n_ray(n.get(), o.get(), map, nullptr, 0, ray, nullptr, 0), K_OK);
    const double want[8] = {s5 / 2, 0, 0, 0, 0, 1, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(map[i], want[i], 1e-12) << i;
    const double uv[2] = {1.5, 0.25};
    double m[2], p[3];
    rp_apply(map, uv, m);
    rp_at(o.get(), m, p);
    EXPECT_NEAR(p[0], 1.5, 1e-12);
    EXPECT_NEAR(p[1], 0.25, 1e-12);
    EXPECT_NEAR(p[2], 1.75, 1e-12);
    // A ray parallel to the old plane meets it nowhere.
    gt::srf_handle o2 = gt::make_plane(slope, -50, -50, 50, 50);
    const double along[2][3] = {{0, 0, 0}, {2, 0, 1}};
    EXPECT_EQ(transf_srf_uv_midpar_n_ray(n.get(), o2.get(), map, nullptr, 0, along, nullptr, 0),
              RAY_PROJ_NO_HIT);

    const double zero[2][3] = {{0, 0, 0}, {0, 0, 0}};
    std::string said = qb_test::stderr_of([&] {
        EXPECT_EQ(transf_srf_uv_midpar(nullptr, o.get(), map), K_INVALID_INPUT);
        EXPECT_EQ(transf_srf_uv_midpar(n.get(), nullptr, map), K_INVALID_INPUT);
        EXPECT_EQ(transf_srf_uv_midpar(n.get(), o.get(), nullptr), K_INVALID_INPUT);
        EXPECT_EQ(transf_srf_uv_midpar_n_ray(n.get(), o.get(), map, nullptr, 0, zero, nullptr, 0),
                  K_INVALID_INPUT);
    });
    EXPECT_NE(said.find("NULL"), std::string::npos);
}

// A stand-in for the singular-line search: the surface `rp_apex_srf` has its apex line v = 0.
const geom_record* rp_apex_srf = nullptr;
int rp_test_calc_sing(const geom_record* srf, const double*, srf_sing_lines* out) {
    if (srf != rp_apex_srf)
        return 0;
    out->param[0] = 0.0;
    out->tol[0] = 1e-3;
    out->dir[0] = 0;
    return 1;
}

TEST(TransfSrfUvMidpar, SideOnASingularLineIsPulledIn) {
    // New: a cone of half angle pi/4 over u in [0.5, 2], v in [0, 2], its apex line v = 0 the
    // box's lower side. Old: the same cone turned by phi: u' = u - phi, v' = v. The corners of
    // the lower side are taken at 0.9 of the way from vmax: v = 0.2.
    const double phi = 0.3;
    const gt::frame turned = {{std::cos(phi), std::sin(phi), 0},
                              {-std::sin(phi), std::cos(phi), 0},
                              {0, 0, 1},
                              {0, 0, 0}};
    gt::srf_handle n = gt::make_cone(gt::identity_frame(), PI / 4, 0, 2);
    n->envlp[0][0] = 0.5;
    n->envlp[1][0] = 2;
    gt::srf_handle o = gt::make_cone(turned, PI / 4, 0.1, 3);
    o->envlp[1][0] = 2;
    rp_apex_srf = n.get();
    const tal_func before = tal_call(CALC_SING_NAME);
    tal_bind(CALC_SING_NAME, reinterpret_cast<tal_func>(&rp_test_calc_sing));
    double map[8];
    const int st = transf_srf_uv_midpar(n.get(), o.get(), map);
    tal_bind(CALC_SING_NAME, before);
    rp_apex_srf = nullptr;
    ASSERT_EQ(st, K_OK);
    const double want[8] = {1, 0, 0, -phi, 0, 1, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(map[i], want[i], 1e-9) << i;
    EXPECT_NEAR(o->envlp[0][1], 0.2, 1e-9);
    EXPECT_NEAR(o->envlp[1][1], 2, 1e-9);
    EXPECT_NEAR(o->envlp[0][0], 0.5 - phi, 1e-9);
    EXPECT_NEAR(o->envlp[1][0], 2 - phi, 1e-9);
}

} // namespace
