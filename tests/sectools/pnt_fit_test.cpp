// Fitting planes, lines and circles to point sets: exact configurations worked out by hand, and
// noisy synthetic data recovered within the noise.
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/pnt_fit.h>
#include <sectools/pnt_stats.h>

#include <gtest/gtest.h>
#include <math_expect.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A growable point array, freed with the test object.
struct point_set {
    sec_vec3* pts = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 16));
    point_set() = default;
    point_set(std::initializer_list<std::array<double, 3>> list) {
        for (const auto& p : list)
            add(p[0], p[1], p[2]);
    }
    ~point_set() { xar_free(&pts); }
    point_set(const point_set&) = delete;
    point_set& operator=(const point_set&) = delete;
    void add(double x, double y, double z) {
        const double p[3] = {x, y, z};
        xar_append(&pts, 1, p);
    }
};

TEST(BestPlane, SquareInAPlane) {
    point_set s{{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}};
    for (int stable : {0, 1}) {
        sec_sys43 plane;
        int32_t status = -9;
        EXPECT_NEAR(best_plane_of_points(&s.pts, plane, 1e-6, &status, stable), 0.0, 1e-14);
        EXPECT_EQ(status, PNT_FIT_PLANAR);
        double x[3], y[3], z[3], o[3];
        get_vectors(plane, x, y, z, o);
        const double up[3] = {0, 0, 1}, centre[3] = {1, 1, 1};
        EXPECT_AXIS_NEAR(z, up, 1e-12);
        EXPECT_VEC3_NEAR(o, centre, 1e-14);
        EXPECT_NEAR(dot(x, z), 0.0, 1e-12);
        EXPECT_NEAR(dot(y, z), 0.0, 1e-12);
    }
}

TEST(BestPlane, DegenerateSets) {
    int32_t status = -9;
    sec_sys43 plane;
    point_set line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    best_plane_of_points(&line.pts, plane, 1e-6, &status, 1);
    EXPECT_EQ(status, PNT_FIT_ON_LINE);
    point_set same{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
    best_plane_of_points(&same.pts, plane, 1e-6, &status, 1);
    EXPECT_EQ(status, PNT_FIT_ON_POINT);
    point_set none;
    best_plane_of_points(&none.pts, plane, 1e-6, &status, 1);
    EXPECT_EQ(status, PNT_FIT_NO_POINTS);
    // A tetrahedron is not planar: its deviation is its height over the best plane.
    point_set tet{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double dev = best_plane_of_points(&tet.pts, plane, 1e-6, &status, 1);
    EXPECT_EQ(status, PNT_FIT_NOT_PLANAR);
    EXPECT_GT(dev, 0.1);
}

TEST(BestPlane, NoisyPlaneRecoveredWithinTheNoise) {
    // The plane z = 0.5 x - 0.25 y + 2 with noise of at most 1e-4 along z.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-5, 5), noise(-1e-4, 1e-4);
    point_set s;
    for (int i = 0; i < 200; ++i) {
        const double x = u(rng), y = u(rng);
        s.add(x, y, 0.5 * x - 0.25 * y + 2 + noise(rng));
    }
    sec_sys43 plane;
    int32_t status = -9;
    const double dev = best_plane_of_points(&s.pts, plane, 1e-3, &status, 1);
    EXPECT_EQ(status, PNT_FIT_PLANAR);
    EXPECT_LT(dev, 1e-4);
    double z[3];
    get_vectors(plane, nullptr, nullptr, z, nullptr);
    double n[3] = {0.5, -0.25, -1}, un[3];
    normalize_vector(n, un);
    EXPECT_AXIS_NEAR(z, un, 1e-4);
}

TEST(BestPlane, WeightsPullTheMean) {
    point_set s{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    double* w = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    const double ws[3] = {2, 1, 1};
    xar_append(&w, 3, ws);
    sec_sys43 plane;
    best_plane_of_points_low(&s.pts, &w, plane, 1e-6, nullptr, 1);
    double o[3];
    get_vectors(plane, nullptr, nullptr, nullptr, o);
    const double mean[3] = {1, 1, 0}; // (2 (0,0) + (4,0) + (0,4)) / 4
    EXPECT_VEC3_NEAR(o, mean, 1e-15);
    xar_free(&w);
}

TEST(BestLine, DirectionOfSpreadAndDeviation) {
    point_set s{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 1}};
    double mean[3], dir[3];
    const double dev = best_line_of_points(&s.pts, mean, dir, 1);
    const double m[3] = {1.5, 1.5, 0.25};
    EXPECT_VEC3_NEAR(mean, m, 1e-15);
    EXPECT_NEAR(vector_length(dir), 1.0, 1e-15);
    EXPECT_NEAR(dev, max_dist_from_line(&s.pts, mean, dir), 0.0);
    // The largest distance from the diagonal x = y through the origin: the point (3, 3, 1).
    const double r2 = std::sqrt(0.5);
    const double diag[3] = {r2, r2, 0}, origin[3] = {0, 0, 0};
    EXPECT_NEAR(max_dist_from_line(&s.pts, origin, diag), 1.0, 1e-15);
}

TEST(Circle3Pnts2d, CentresAndCollinearPoints) {
    const double a[2] = {0, 0}, b[2] = {1, 1}, c[2] = {2, 2}, d[2] = {2, 0};
    double centre[2] = {7, 7};
    EXPECT_EQ(circle_3pnts_2d(a, b, c, centre), 0);
    EXPECT_EQ(centre[0], 7.0);
    ASSERT_EQ(circle_3pnts_2d(a, b, d, centre), 1);
    EXPECT_NEAR(centre[0], 1.0, 1e-15);
    EXPECT_NEAR(centre[1], 0.0, 1e-15);
    // The first chord horizontal.
    const double p[2] = {-1, 0}, q[2] = {1, 0}, r[2] = {0, 1};
    ASSERT_EQ(circle_3pnts_2d(p, q, r, centre), 1);
    EXPECT_NEAR(centre[0], 0.0, 1e-15);
    EXPECT_NEAR(centre[1], 0.0, 1e-15);
    // The older ordinate: m2 = (0.5, 0.5), k2 = 1; cy = (0 - 0.5) 1 + 0.5 (m2x) = 0 as well, so
    // take points where m2x and m2y differ: (-1, 0), (1, 0), (0, 3) -> m2 = (0.5, 1.5), k2 = 1/3.
    const double r3[2] = {0, 3};
    ASSERT_EQ(circle_3pnts_2d(p, q, r3, centre), 1);
    EXPECT_NEAR(centre[1], (0 - 0.5) / 3.0 + 1.5, 1e-15); // the true centre: y = 4/3
    set_run_mode(5729);
    ASSERT_EQ(circle_3pnts_2d(p, q, r3, centre), 1);
    set_run_mode(0);
    EXPECT_NEAR(centre[1], (0 - 0.5) / 3.0 + 0.5, 1e-15);
}

TEST(CircleLsq2d, AllEqualPointsAreSingular) {
    const double pts[4][2] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    double centre[2] = {5, 5}, r = 5;
    EXPECT_EQ(circle_lsq_2d(4, pts, centre, &r), K_NONE_FOUND);
    EXPECT_EQ(centre[0], 5.0);
}

// Ten points of a unit quarter circle about (1, 2, 3) in the plane z = 3.
void quarter_circle(point_set& s) {
    for (int i = 0; i < 10; ++i) {
        const double a = (kPi / 2) * i / 9;
        s.add(1 + std::cos(a), 2 + std::sin(a), 3);
    }
}

TEST(CircleFits, QuarterCircleExactly) {
    point_set s;
    quarter_circle(s);
    for (int lsq : {0, 1}) {
        SCOPED_TRACE(lsq);
        double dev = -1, r = -1, c[3], n[3];
        arc_fit_request req{&s.pts, 1e-6, &dev, &r, c, n};
        ASSERT_EQ(lsq ? fit_circle_lsq(&req) : best_average_arc(&req), 1);
        EXPECT_NEAR(r, 1.0, 1e-9);
        const double want[3] = {1, 2, 3}, up[3] = {0, 0, 1};
        EXPECT_VEC3_NEAR(c, want, 1e-9);
        EXPECT_AXIS_NEAR(n, up, 1e-12);
        EXPECT_LT(dev, 1e-9);
    }
}

TEST(CircleFits, ThreePointsGiveTheThreePointCircle) {
    point_set s{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    double r = -1, c[3];
    arc_fit_request req{&s.pts, 1e-6, nullptr, &r, c, nullptr};
    ASSERT_EQ(best_average_arc(&req), 1);
    EXPECT_NEAR(r, 1.0, 1e-15);
    const double origin[3] = {0, 0, 0};
    EXPECT_VEC3_NEAR(c, origin, 1e-15);
}

TEST(CircleFits, NoisyArcInATiltedPlaneRecoveredWithinTheNoise) {
    // Radius 5 about (2, -1, 4) in the plane spanned by (1, 0, 1)/r2 and (0, 1, 0), points
    // moved radially by at most 1e-3.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> noise(-1e-3, 1e-3);
    const double r2 = std::sqrt(0.5);
    const double ex[3] = {r2, 0, r2}, ey[3] = {0, 1, 0}, C[3] = {2, -1, 4};
    point_set s;
    for (int i = 0; i < 60; ++i) {
        const double a = 0.2 + 2.5 * i / 59;
        const double rr = 5 + noise(rng);
        s.add(C[0] + rr * (std::cos(a) * ex[0] + std::sin(a) * ey[0]),
              C[1] + rr * (std::cos(a) * ex[1] + std::sin(a) * ey[1]),
              C[2] + rr * (std::cos(a) * ex[2] + std::sin(a) * ey[2]));
    }
    for (int lsq : {0, 1}) {
        SCOPED_TRACE(lsq);
        double dev = -1, r = -1, c[3];
        arc_fit_request req{&s.pts, 1e-2, &dev, &r, c, nullptr};
        ASSERT_EQ(lsq ? fit_circle_lsq(&req) : best_average_arc(&req), 1);
        // The geometric fit stays within the noise; the linear one solves chord equations in
        // which the short chords between neighbours carry the noise at full weight, and may
        // stray up to twice as far.
        const double within = lsq ? 2e-3 : 1e-3;
        EXPECT_NEAR(r, 5.0, within);
        EXPECT_VEC3_NEAR(c, C, 2 * within);
        EXPECT_LE(dev, 2 * within);
    }
}

TEST(CircleFits, TooFewOrNotPlanarPointsAreRefused) {
    point_set two{{0, 0, 0}, {1, 0, 0}};
    double r = -1;
    arc_fit_request req{&two.pts, 1e-6, nullptr, &r, nullptr, nullptr};
    EXPECT_EQ(best_average_arc(&req), 0);
    EXPECT_EQ(fit_circle_lsq(&req), 0);
    EXPECT_EQ(r, -1.0);
    point_set tet{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    arc_fit_request req2{&tet.pts, 1e-6, nullptr, &r, nullptr, nullptr};
    EXPECT_EQ(best_average_arc(&req2), 0);
    EXPECT_EQ(fit_circle_lsq(&req2), 0);
    // A non-positive tolerance skips the planarity test of the linear fit.
    req2.tol = 0.0;
    EXPECT_EQ(fit_circle_lsq(&req2), 1);
    point_set line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    arc_fit_request req3{&line.pts, 1e-6, nullptr, &r, nullptr, nullptr};
    EXPECT_EQ(best_average_arc(&req3), 0); // collinear: no starting circle
}

TEST(RemoveClosePnts2d, KeepsPointsApartFromTheLastKept) {
    double pts[5][2] = {{0, 0}, {0, 1e-10}, {1, 0}, {1, 5e-10}, {2, 0}};
    EXPECT_EQ(remove_close_pnts2d(pts, 5, 1e-9), 3);
    EXPECT_EQ(pts[1][0], 1.0);
    EXPECT_EQ(pts[2][0], 2.0);
}

} // namespace
