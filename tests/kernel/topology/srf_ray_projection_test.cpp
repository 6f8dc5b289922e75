// Points carried along rays (the nearest hit ahead, the behind-the-point flag, the direction
// sign against the normals, the up-to mode and its bound, the domain surface's preference, the
// nappe of a cone), sub-box corners of uv boxes, and bilinear maps between surfaces checked by
// evaluating both surfaces at mapped points.
#include <topology/srf_ray_projection.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>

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

} // namespace
