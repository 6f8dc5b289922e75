#include <qb/geom_small.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <gtest/gtest.h>
#include <math_expect.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(GeomBoxes, UpdateBoxAndOutlineStartOrWiden) {
    double box[6];
    const double p[3] = {1, 2, 3}, q[3] = {-1, 5, 0};
    update_box(box, p, 1);
    update_box(box, q, 0);
    const double e[6] = {-1, 2, 0, 1, 5, 3};
    EXPECT_TRUE(qbtest::vec_near(box, e, 6, 0));
    double empty[6];
    copy_outline(nullptr, empty);
    const double other[6] = {0, 0, -4, 0.5, 9, 1};
    update_outline(empty, other, 0); // the empty outline is replaced by the first widening
    EXPECT_TRUE(qbtest::vec_near(empty, other, 6, 0));
    update_outline(box, other, 0);
    const double u[6] = {-1, 0, -4, 1, 9, 3};
    EXPECT_TRUE(qbtest::vec_near(box, u, 6, 0));
    double env[4];
    copy_envlp(nullptr, env);
    EXPECT_GT(env[0], env[2]);
    EXPECT_GT(env[1], env[3]);
}

TEST(GeomBoxes, OutlinesOverlapWithinEpsilon) {
    const double a[6] = {0, 0, 0, 1, 1, 1};
    const double b[6] = {1.05, 0, 0, 2, 1, 1};
    EXPECT_EQ(outline_x_outline_epsilon(a, b, 0.1), 1);
    EXPECT_EQ(outline_x_outline_epsilon(a, b, 0.01), 0);
    double empty[6];
    copy_outline(nullptr, empty);
    EXPECT_EQ(outline_x_outline_epsilon(a, empty, 1e6), 0);
}

TEST(GeomBoxes, TransformedOutlineHoldsTheTurnedCorners) {
    // Unit cube turned 45 degrees about z and moved by (10, 0, 0).
    const double c = std::sqrt(0.5);
    const double turn[4][3] = {{c, -c, 0}, {c, c, 0}, {0, 0, 1}, {10, 0, 0}};
    const double cube[6] = {0, 0, 0, 1, 1, 1};
    double out[6];
    transform_outline(turn, cube, out);
    const double e[6] = {10 - c, 0, 0, 10 + c, 2 * c, 1};
    EXPECT_TRUE(qbtest::vec_near(out, e, 6, 1e-15));
    double m4[4][4], out4[6];
    matrix_to_matrix4(turn, m4);
    outline_x_matrix4(cube, m4, out4);
    EXPECT_TRUE(qbtest::vec_near(out4, e, 6, 1e-15));
    double empty[6], moved[6];
    copy_outline(nullptr, empty);
    transform_outline(turn, empty, moved);
    EXPECT_TRUE(qbtest::vec_near(moved, empty, 6, 0));
}

TEST(GeomBoxes, FarAwayPointMeasuresByTheBoxDiagonalTimesTheFactor) {
    const double box[4] = {0, 0, 1, 1}; // diagonal sqrt 2
    const double near_pt[2] = {2.4, 0.5}, far_pt[2] = {2.5, 0.5}, below[2] = {0.5, -3.0};
    EXPECT_EQ(far_away_point(2, near_pt, box, 1.0), 0);
    EXPECT_EQ(far_away_point(2, far_pt, box, 1.0), 1);
    EXPECT_EQ(far_away_point(2, below, box, 2.0), 1);
    EXPECT_EQ(far_away_point(2, below, box, 3.0), 0);
    const double unit[2] = {0, 1}, w[1] = {-0.9};
    EXPECT_EQ(far_away_point(1, w, unit, 1.0), 0);
}

TEST(GeomBoxes, BoundaryMapsKeepTheThirdComponent) {
    const double xf[6] = {2, 1, 0, -1, 5, 7}; // u' = 2u + v + 5, v' = -v + 7
    double p[3] = {1, 3, 42};
    xform_bnd_pnt(xf, p, p);
    const double e[3] = {10, 4, 42};
    EXPECT_VEC3_NEAR(p, e, 0);
    double d[2] = {1, 1};
    xform_bnd_pnt_deriv(xf, d, d);
    const double ed[2] = {3, -1};
    EXPECT_VEC2_NEAR(d, ed, 0);
}

TEST(GeomSegments, SegXSegStatusesAndFractions) {
    struct Case {
        double a0[3], a1[3], b0[3], b1[3];
        double tol;
        int status;
        double fa, fb;
    };
    const Case cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 3, 0}, 1e-9, GEOM_OK, 0.5, 0.25},
        {{0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {3, 1, 0}, 1e-9, GEOM_CROSS_OUTSIDE, 1.5, 0.5},
        {{0, 0, 0}, {2, 0, 0}, {2.05, -1, 0}, {2.05, 1, 0}, 0.1, GEOM_OK, 1.025, 0.5},
        {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, 1e-9, GEOM_BAD_DATA, 0, 0},
        {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {2, 1, 0}, 1e-9, GEOM_BAD_DATA, 0, 0},
    };
    for (const Case& c : cases) {
        double pt[3], fr[2];
        ASSERT_EQ(seg_x_seg(c.a0, c.a1, c.b0, c.b1, c.tol, pt, fr), c.status);
        if (c.status == GEOM_BAD_DATA)
            continue;
        EXPECT_NEAR(fr[0], c.fa, 1e-15);
        EXPECT_NEAR(fr[1], c.fb, 1e-15);
        const double e[3] = {c.a0[0] + c.fa * (c.a1[0] - c.a0[0]), 0, 0};
        EXPECT_VEC3_NEAR(pt, e, 1e-15);
    }
}

TEST(GeomSegments, SegmentAgainstBox) {
    const double box[4] = {0, 0, 1, 1};
    struct Case {
        double p0[2], p1[2];
        int meets;
    };
    const Case cases[] = {
        {{0.2, 0.2}, {0.4, 0.5}, 1}, // inside
        {{-1, 0.5}, {2, 0.5}, 1},    // through, both ends outside
        {{-0.5, -0.5}, {0.5, 2}, 1}, // slanted, both ends outside, clips the lower left
        {{-1, -0.5}, {0.5, 2}, 0},   // slanted, passes the lower left corner outside
        {{1, 1}, {2, 3}, 1},         // touches the corner
        {{0.5, 1.5}, {0.5, 3}, 0},   // vertical, above
        {{0.5, -1}, {0.5, 3}, 1},    // vertical, through
        {{0.5, 0.5}, {0.5, 0.5}, 1}, // a point inside
        {{1.5, 0.5}, {1.5, 0.5}, 0}, // a point outside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seg_x_rect(c.p0, c.p1, box), c.meets) << c.p0[0] << "," << c.p0[1];
        EXPECT_EQ(seg_x_rect_new(c.p1, c.p0, box), c.meets);
    }
}

TEST(GeomSegments, ProjectionOnASegmentWithALengthTolerance) {
    const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
    struct Case {
        double p[3];
        double tol;
        int inside;
        double t, d;
    };
    const Case cases[] = {
        {{1, 3, 0}, 1e-9, 1, 0.25, 3},
        {{5, 0, 2}, 1e-9, 0, 1.25, 2},
        {{4.1, 1, 0}, 0.2, 1, 1.025, 1},
        {{-0.1, 0, 0}, 0.05, 0, -0.025, 0},
    };
    for (const Case& c : cases) {
        double t, d;
        EXPECT_EQ(proj_pnt_to_segment(c.p, a, b, c.tol, &t, &d), c.inside);
        EXPECT_NEAR(t, c.t, 1e-15);
        EXPECT_NEAR(d, c.d, 1e-15);
    }
    double t = 9, d = 0;
    const double p[3] = {0, 3, 4};
    EXPECT_EQ(proj_pnt_to_segment(p, a, a, 1.0, &t, &d), 0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(d, 5.0);
}

TEST(GeomSegments, NearestPointOfAPolyline) {
    const double pts[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {2, 2, 0}};
    int32_t seg = -1;
    double frac = -1;
    const double q[3] = {3, 1.5, 1};
    EXPECT_DOUBLE_EQ(dist_pnt3d_polyline_sqr_w_par(q, 3, pts, 0, &seg, &frac), 2.0);
    EXPECT_EQ(seg, 1);
    EXPECT_DOUBLE_EQ(frac, 0.75);
    // Beyond the start: mode 0 stops at the end point, mode 1 runs on.
    const double before[3] = {-1, 1, 0};
    EXPECT_DOUBLE_EQ(dist_pnt3d_polyline_sqr_w_par(before, 3, pts, 0, &seg, &frac), 2.0);
    EXPECT_EQ(seg, 0);
    EXPECT_EQ(frac, 0.0);
    EXPECT_DOUBLE_EQ(dist_pnt3d_polyline_sqr_w_par(before, 3, pts, 1, &seg, &frac), 1.0);
    EXPECT_DOUBLE_EQ(frac, -0.5);
    // Equally near two segments (at the corner's bisector): the earlier wins.
    const double corner[3] = {3, -1, 0};
    dist_pnt3d_polyline_sqr_w_par(corner, 3, pts, 0, &seg, &frac);
    EXPECT_EQ(seg, 0);
    // A repeated last point (zero-length segment) is harmless; one point is a distance.
    EXPECT_DOUBLE_EQ(dist_pnt3d_polyline_sqr_w_par(q, 4, pts, 1, &seg, &frac), 2.0);
    EXPECT_DOUBLE_EQ(dist_pnt3d_polyline_sqr_w_par(q, 1, pts, 0, &seg, &frac), 9 + 2.25 + 1);
    EXPECT_EQ(dist_pnt3d_polyline_sqr_w_par(q, 0, pts, 0, &seg, &frac), -1.0);
}

TEST(GeomPullback, CoefficientsOnTwoDerivatives) {
    const double der[2][3] = {{1, 0, 0}, {1, 1, 0}};
    const double v[3] = {5, 3, 0}; // 2 Su + 3 Sv
    double ab[2];
    ASSERT_EQ(pullback(der, v, ab), GEOM_OK);
    const double e[2] = {2, 3};
    EXPECT_VEC2_NEAR(ab, e, 1e-15);
    const double off[3] = {5, 3, 7}; // the normal part is dropped (least squares)
    ASSERT_EQ(pullback(der, off, ab), GEOM_OK);
    EXPECT_VEC2_NEAR(ab, e, 1e-15);
    const double par[2][3] = {{1, 2, 3}, {-2, -4, -6}};
    EXPECT_EQ(pullback(par, v, ab), GEOM_BAD_DATA);
}

TEST(GeomPullback, MinimumNormCoefficients) {
    const double vecs[3][3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const double target[3] = {1, 1, 0};
    double c[3], mag;
    ASSERT_EQ(pullback_nm(3, vecs, target, c, &mag), GEOM_OK);
    // V^T (V V^T)^+ t by hand: (1/3, 1/3, 2/3).
    const double e[3] = {1.0 / 3, 1.0 / 3, 2.0 / 3};
    EXPECT_VEC3_NEAR(c, e, 1e-14);
    EXPECT_NEAR(mag, std::sqrt(6.0) / 3, 1e-14);
    const double zeros[2][3] = {{0, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(pullback_nm(2, zeros, target, c, &mag), GEOM_BAD_DATA);
}

// Derivatives of the sphere of radius r, S = r (cos v cos u, cos v sin u, sin v).
void sphere(double r, double u, double v, double d1[2][3], double d2[3][3], double n[3]) {
    double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    const double a[2][3] = {{-r * cv * su, r * cv * cu, 0}, {-r * sv * cu, -r * sv * su, r * cv}};
    const double b[3][3] = {{-r * cv * cu, -r * cv * su, 0},
                            {r * sv * su, -r * sv * cu, 0},
                            {-r * cv * cu, -r * cv * su, -r * sv}};
    for (int i = 0; i < 3; ++i) {
        d1[0][i] = a[0][i], d1[1][i] = a[1][i];
        d2[0][i] = b[0][i], d2[1][i] = b[1][i], d2[2][i] = b[2][i];
    }
    n[0] = cv * cu, n[1] = cv * su, n[2] = sv;
}

TEST(GeomCurvature, PrincipalCurvaturesOfASphereAreEqual) {
    double d1[2][3], d2[3][3], n[3], k[2], dirs[2][3];
    int32_t flag = -1;
    sphere(2.5, 0.3, 0.4, d1, d2, n);
    ASSERT_EQ(calc_princ_curv(d1, d2, n, 0.0, 1e-9, 1e-9, k, &flag, dirs), GEOM_OK);
    EXPECT_NEAR(k[0], -0.4, 1e-14);
    EXPECT_NEAR(k[1], -0.4, 1e-14);
    EXPECT_EQ(flag, 0); // umbilic
    EXPECT_NEAR(dot(dirs[0], n), 0.0, 1e-14);
    const double inward[3] = {-n[0], -n[1], -n[2]};
    ASSERT_EQ(calc_princ_curv(d1, d2, inward, 0.0, 1e-9, 1e-9, k, &flag, nullptr), GEOM_OK);
    EXPECT_NEAR(k[0], 0.4, 1e-14);
}

// At an umbilic H^2 - K vanishes: formed as the difference of two nearly equal squares it keeps
// only the rounding of each, whose root splits the two curvatures by about 1e-8 relative. Over
// points and radii of a sphere the curvatures stay -1/r to rounding, and a tight umbilic
// tolerance still sees the umbilic.
TEST(GeomCurvature, UmbilicCurvaturesStayEqualToRounding) {
    for (double r : {0.01, 1.25, 2.5, 300.0})
        for (double u : {0.0, 1.0, 4.0})
            for (double v : {-1.3, -0.2, 0.3, 0.6, 1.5}) {
                double d1[2][3], d2[3][3], n[3], k[2];
                int32_t flag = -1;
                sphere(r, u, v, d1, d2, n);
                ASSERT_EQ(calc_princ_curv(d1, d2, n, 1e-9 / r, 1e-9, 1e-9, k, &flag, nullptr),
                          GEOM_OK);
                EXPECT_NEAR(k[0] * r, -1.0, 1e-13) << r << " " << u << " " << v;
                EXPECT_NEAR(k[1] * r, -1.0, 1e-13) << r << " " << u << " " << v;
                EXPECT_EQ(flag, 0) << r << " " << u << " " << v;
            }
}

TEST(GeomCurvature, PrincipalCurvaturesOfACylinderAndTheirDirections) {
    const double r = 3.0, u = 1.1;
    const double d1[2][3] = {{-r * std::sin(u), r * std::cos(u), 0}, {0, 0, 1}};
    const double d2[3][3] = {{-r * std::cos(u), -r * std::sin(u), 0}, {0, 0, 0}, {0, 0, 0}};
    const double n[3] = {std::cos(u), std::sin(u), 0};
    double k[2], dirs[2][3];
    int32_t flag = -1;
    ASSERT_EQ(calc_princ_curv(d1, d2, n, 1e-9, 1e-9, 1e-9, k, &flag, dirs), GEOM_OK);
    EXPECT_NEAR(k[0], 0.0, 1e-15);
    EXPECT_NEAR(k[1], -1.0 / r, 1e-15);
    EXPECT_EQ(flag, 1);
    const double axis[3] = {0, 0, 1}, around[3] = {-std::sin(u), std::cos(u), 0};
    EXPECT_AXIS_NEAR(dirs[0], axis, 1e-14);
    EXPECT_AXIS_NEAR(dirs[1], around, 1e-14);
    EXPECT_GT(vol(dirs[0], dirs[1], n), 0.0);
}

TEST(GeomCurvature, PrincipalCurvaturesOfSaddles) {
    // z = (x^2 - y^2) / 2 and z = x y at the origin: curvatures +1 and -1.
    const double d1[2][3] = {{1, 0, 0}, {0, 1, 0}};
    const double n[3] = {0, 0, 1};
    const double quad[3][3] = {{0, 0, 1}, {0, 0, 0}, {0, 0, -1}};
    const double twist[3][3] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    double k[2], dirs[2][3];
    ASSERT_EQ(calc_princ_curv(d1, quad, n, 0.0, 0.0, 0.0, k, nullptr, dirs), GEOM_OK);
    EXPECT_NEAR(k[0], 1.0, 1e-15);
    EXPECT_NEAR(k[1], -1.0, 1e-15);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    EXPECT_AXIS_NEAR(dirs[0], x, 1e-15);
    EXPECT_AXIS_NEAR(dirs[1], y, 1e-15);
    ASSERT_EQ(calc_princ_curv(d1, twist, n, 0.0, 0.0, 0.0, k, nullptr, dirs), GEOM_OK);
    EXPECT_NEAR(k[0], 1.0, 1e-15);
    EXPECT_NEAR(k[1], -1.0, 1e-15);
    const double diag[3] = {std::sqrt(0.5), std::sqrt(0.5), 0};
    EXPECT_AXIS_NEAR(dirs[0], diag, 1e-15);
}

TEST(GeomCurvature, DegeneratePointsAnswer153) {
    const double d2[3][3] = {{0, 0, 1}, {0, 0, 0}, {0, 0, -1}};
    const double n[3] = {0, 0, 1}, zero[3] = {0, 0, 0};
    const double no_su[2][3] = {{0, 0, 0}, {0, 1, 0}};
    const double parallel[2][3] = {{1, 1, 0}, {2, 2, 0}};
    const double fine[2][3] = {{1, 0, 0}, {0, 1, 0}};
    double k[2] = {7, 7};
    EXPECT_EQ(calc_princ_curv(no_su, d2, n, 0, 0, 0, k, nullptr, nullptr), GEOM_DEGENERATE_POINT);
    EXPECT_EQ(calc_princ_curv(parallel, d2, n, 0, 0, 0, k, nullptr, nullptr),
              GEOM_DEGENERATE_POINT);
    EXPECT_EQ(calc_princ_curv(fine, d2, zero, 0, 0, 0, k, nullptr, nullptr), GEOM_DEGENERATE_POINT);
    EXPECT_EQ(k[0], 7.0); // outputs untouched
}

TEST(GeomCurvature, CurveCurvatureAndCurvatureVector) {
    const double r = 4.0, t = 0.7;
    const double c1[3] = {-r * std::sin(t), r * std::cos(t), 0};
    const double c2[3] = {-r * std::cos(t), -r * std::sin(t), 0};
    const double up[3] = {0, 0, 2}, down[3] = {0, 0, -1};
    double k;
    ASSERT_EQ(calc_curvature(c1, c2, nullptr, &k), GEOM_OK);
    EXPECT_NEAR(k, 0.25, 1e-15);
    ASSERT_EQ(calc_curvature(c1, c2, up, &k), GEOM_OK);
    EXPECT_NEAR(k, 0.25, 1e-15);
    ASSERT_EQ(calc_curvature(c1, c2, down, &k), GEOM_OK);
    EXPECT_NEAR(k, -0.25, 1e-15);
    double kv[3];
    ASSERT_EQ(calc_curvature_vect(c1, c2, kv), GEOM_OK);
    const double to_centre[3] = {-0.25 * std::cos(t), -0.25 * std::sin(t), 0};
    EXPECT_VEC3_NEAR(kv, to_centre, 1e-15);
    // Parabola y = x^2 with a non-unit speed, at x = 1: k = 2 / 5^(3/2).
    const double p1[3] = {1, 2, 0}, p2[3] = {0, 2, 0};
    ASSERT_EQ(calc_curvature(p1, p2, nullptr, &k), GEOM_OK);
    EXPECT_NEAR(k, 2.0 / std::pow(5.0, 1.5), 1e-15);
    ASSERT_EQ(calc_curvature_vect(p1, p2, kv), GEOM_OK);
    EXPECT_NEAR(vector_length(kv), 2.0 / std::pow(5.0, 1.5), 1e-15);
    EXPECT_NEAR(dot(kv, p1), 0.0, 1e-15);
    const double zero[3] = {0, 0, 0};
    EXPECT_EQ(calc_curvature(zero, c2, nullptr, &k), GEOM_BAD_DATA);
    EXPECT_EQ(calc_curvature_vect(zero, c2, kv), GEOM_BAD_DATA);
}

TEST(GeomHermite, BasisAndDerivativesAtZeroHalfAndOne) {
    struct Case {
        double t, h[4], d1[4], d2[4];
    };
    const Case cases[] = {
        {0.0, {1, 0, 0, 0}, {0, 0, 1, 0}, {-6, 6, -4, -2}},
        {0.5, {0.5, 0.5, 0.125, -0.125}, {-1.5, 1.5, -0.25, -0.25}, {0, 0, -1, 1}},
        {1.0, {0, 1, 0, 0}, {0, 0, 0, 1}, {6, -6, 2, 4}},
    };
    for (const Case& c : cases) {
        double h[4], d1[4], d2[4], d3[4];
        hermite3_low(c.t, h, d1, d2, d3);
        EXPECT_TRUE(qbtest::vec_near(h, c.h, 4, 1e-15)) << c.t;
        EXPECT_TRUE(qbtest::vec_near(d1, c.d1, 4, 1e-15)) << c.t;
        EXPECT_TRUE(qbtest::vec_near(d2, c.d2, 4, 1e-15)) << c.t;
        const double d3e[4] = {12, -12, 6, 6};
        EXPECT_TRUE(qbtest::vec_near(d3, d3e, 4, 0));
        double g[4], g1[4];
        hermite3(c.t, g, g1, nullptr);
        EXPECT_TRUE(qbtest::vec_near(g, c.h, 4, 1e-15));
        EXPECT_TRUE(qbtest::vec_near(g1, c.d1, 4, 1e-15));
    }
    // The basis reproduces the cubic x^3 from its end values and tangents.
    double h[4];
    hermite3(0.3, h, nullptr, nullptr);
    EXPECT_NEAR(h[0] * 0 + h[1] * 1 + h[2] * 0 + h[3] * 3, 0.027, 1e-15);
}

TEST(GeomRays, CrossingSkewAndParallelRays) {
    const double p1[3] = {0, 0, 0}, d1[3] = {1, 0, 0};
    const double p2[3] = {3, -2, 0}, d2[3] = {0, 2, 0};
    double s, t;
    ASSERT_EQ(ray_x_ray(p1, d1, p2, d2, &s, &t), GEOM_OK);
    EXPECT_NEAR(s, 3.0, 1e-15);
    EXPECT_NEAR(t, 1.0, 1e-15);
    const double p3[3] = {3, -2, 5}; // the same line lifted: closest approach, same parameters
    ASSERT_EQ(ray_x_ray(p1, d1, p3, d2, &s, &t), GEOM_OK);
    EXPECT_NEAR(s, 3.0, 1e-15);
    EXPECT_NEAR(t, 1.0, 1e-15);
    const double d3[3] = {-2, 0, 0};
    EXPECT_EQ(ray_x_ray(p1, d1, p2, d3, &s, &t), GEOM_BAD_DATA);
}

TEST(GeomAngles, SolveForTheta) {
    double th[2];
    ASSERT_EQ(solve_for_theta(1, 0, 0, th), 2); // cos = 0
    EXPECT_NEAR(th[0], -kPi / 2, 1e-15);
    EXPECT_NEAR(th[1], kPi / 2, 1e-15);
    ASSERT_EQ(solve_for_theta(0, 1, -1, th), 1); // sin = 1
    EXPECT_NEAR(th[0], kPi / 2, 1e-15);
    ASSERT_EQ(solve_for_theta(1, 0, 1, th), 1); // cos = -1: reported as +pi
    EXPECT_NEAR(th[0], kPi, 1e-15);
    EXPECT_EQ(solve_for_theta(1, 1, 2, th), 0);
    EXPECT_EQ(solve_for_theta(0, 0, 0, th), 0);
    ASSERT_EQ(solve_for_theta(3, 4, -2, th), 2);
    for (double x : {th[0], th[1]}) {
        EXPECT_NEAR(3 * std::cos(x) + 4 * std::sin(x) - 2, 0.0, 1e-14);
        EXPECT_GT(x, -kPi);
        EXPECT_LE(x, kPi);
    }
    EXPECT_LT(th[0], th[1]);
}

TEST(GeomValues, DistinctValuesWithinATolerance) {
    const double v[] = {0, 0, 1e-12, 0.5, 0.5 + 5e-10, 1, 1};
    EXPECT_EQ(num_dif_vals(v, 7, 1e-9), 3);
    EXPECT_EQ(num_dif_vals(v, 7, 0.0), 5);
    EXPECT_EQ(num_dif_vals(v, 0, 1e-9), 0);
}

} // namespace

namespace {

// ---- test_poly ----
// Axis-aligned squares [x0, x0 + w] x [y0, y0 + w], counter-clockwise or clockwise; each keeps a
// closing copy of its first point behind the last, as loop builders leave it.
struct square {
    double pts[5][3];
    int32_t flag = 0;
    square(double x0, double y0, double w, bool ccw) {
        const double cx[4] = {0, 1, 1, 0}, cy[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) {
            int c = ccw ? k : (4 - k) % 4;
            pts[k][0] = x0 + w * cx[c];
            pts[k][1] = y0 + w * cy[c];
            pts[k][2] = 7.0; // z is not read
        }
        pts[4][0] = pts[0][0], pts[4][1] = pts[0][1], pts[4][2] = 7.0;
    }
};

struct poly_case {
    const char* name;
    std::vector<square> loops;
    int32_t nested, sense;
    std::vector<int32_t> reversed; // expected bit 0 per loop
};

std::vector<int32_t> run_test_poly(std::vector<square>& loops, int32_t nested, int32_t sense) {
    std::vector<qb_polygon> polys;
    for (auto& l : loops)
        polys.push_back({4, &l.flag, l.pts});
    EXPECT_EQ(test_poly(polys.data(), static_cast<int32_t>(polys.size()), nested, sense), GEOM_OK);
    std::vector<int32_t> bits;
    for (auto& l : loops)
        bits.push_back(l.flag & 1);
    return bits;
}

TEST(GeomPolygons, LoopsAreFlaggedForReversalByNestingAndSense) {
    const poly_case cases[] = {
        {"outer ccw, hole cw: as wanted", {{0, 0, 10, true}, {2, 2, 3, false}}, 1, 1, {0, 0}},
        {"outer cw, hole ccw: both turn", {{0, 0, 10, false}, {2, 2, 3, true}}, 1, 1, {1, 1}},
        {"hole listed first", {{2, 2, 3, true}, {0, 0, 10, true}}, 1, 1, {1, 0}},
        {"island in a hole",
         {{0, 0, 10, false}, {1, 1, 8, false}, {2, 2, 1, true}, {4, 4, 1, true}},
         1,
         1,
         {1, 0, 0, 0}},
        {"disjoint loops are all outer", {{0, 0, 1, false}, {5, 0, 1, false}}, 1, 1, {1, 1}},
        {"not nested: every loop ccw", {{0, 0, 10, true}, {2, 2, 3, false}}, 0, 1, {0, 1}},
        {"sense -1: outer cw", {{0, 0, 10, true}, {2, 2, 3, true}}, 1, -1, {1, 0}},
        // The hole shares the outer loop's corner (0, 0) and its first point lies on it.
        {"hole touching the outer loop", {{0, 0, 10, true}, {0, 0, 4, true}}, 1, 1, {0, 1}},
        {"coincident loops: lower index outer", {{0, 0, 2, false}, {0, 0, 2, false}}, 1, 1, {1, 0}},
        {"far from the origin",
         {{1e6, 1e6, 1e-3, true}, {1e6 + 2e-4, 1e6 + 2e-4, 1e-4, true}},
         1,
         1,
         {0, 1}},
    };
    for (auto c : cases)
        EXPECT_EQ(run_test_poly(c.loops, c.nested, c.sense), c.reversed) << c.name;
}

TEST(GeomPolygons, DegenerateLoopsAreLeftAndOtherFlagBitsKept) {
    square outer(0, 0, 10, false);
    outer.flag = 0x6;
    // A loop that folds back on itself (no area) and one of two points: never reversed, and they
    // contain nothing (the inner square crosses the folded loop's line).
    double flat[4][3] = {{1, 1, 0}, {9, 1, 0}, {1, 1, 0}, {9, 1, 0}};
    double two[2][3] = {{0, 0, 0}, {1, 1, 0}};
    int32_t flat_flag = 1, two_flag = 1;
    square inner(4, 0.5, 1, false);
    std::vector<qb_polygon> polys = {{4, &outer.flag, outer.pts},
                                     {4, &flat_flag, flat},
                                     {2, &two_flag, two},
                                     {4, &inner.flag, inner.pts}};
    ASSERT_EQ(test_poly(polys.data(), 4, 1, 1), GEOM_OK);
    EXPECT_EQ(outer.flag, 0x7);
    EXPECT_EQ(flat_flag, 0);
    EXPECT_EQ(two_flag, 0);
    EXPECT_EQ(inner.flag, 0) << "a cw hole of the outer loop only";
    EXPECT_EQ(test_poly(nullptr, 0, 1, 1), GEOM_OK);
}

TEST(GeomPolygons, BadArgumentsChangeNoFlag) {
    square a(0, 0, 1, false);
    square b(0, 0, 1, false);
    std::vector<qb_polygon> polys = {{4, &a.flag, a.pts}, {4, nullptr, b.pts}};
    EXPECT_EQ(test_poly(polys.data(), 2, 1, 1), GEOM_BAD_DATA);
    EXPECT_EQ(a.flag, 0);
    polys[1] = {4, &b.flag, nullptr};
    EXPECT_EQ(test_poly(polys.data(), 2, 1, 1), GEOM_BAD_DATA);
    EXPECT_EQ(test_poly(polys.data(), 1, 1, 0), GEOM_BAD_DATA);
    EXPECT_EQ(test_poly(polys.data(), -1, 1, 1), GEOM_BAD_DATA);
    EXPECT_EQ(test_poly(nullptr, 1, 1, 1), GEOM_BAD_DATA);
    EXPECT_EQ(a.flag, 0);
}

// ---- merge_params_to_first ----
double* make_params(const std::vector<double>& v) {
    auto* a = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    xar_append(&a, static_cast<int32_t>(v.size()), v.data());
    return a;
}

std::vector<double> params_of(double* const* holder) {
    return std::vector<double>(*holder, *holder + xar_count(holder));
}

struct merge_case {
    const char* name;
    std::vector<double> first, second;
    double tol;
    std::vector<double> want;
};

TEST(GeomParams, MergeKeepsTheFirstAndAddsWhatIsNew) {
    const merge_case cases[] = {
        {"near values of the second dropped",
         {0, 0.5, 1},
         {0, 0.25, 0.5 + 5e-10, 0.75, 1 - 5e-10},
         1e-9,
         {0, 0.25, 0.5, 0.75, 1}},
        {"second around the first", {0.2, 0.4}, {0, 0.3, 1}, 1e-9, {0, 0.2, 0.3, 0.4, 1}},
        {"second all below", {5, 6}, {1, 2}, 1e-9, {1, 2, 5, 6}},
        {"second all above", {1, 2}, {5, 6}, 1e-9, {1, 2, 5, 6}},
        {"empty first takes the second", {}, {1, 2, 3}, 1e-9, {1, 2, 3}},
        {"empty second adds nothing", {1, 2}, {}, 1e-9, {1, 2}},
        {"tolerance 0 still merges equal values", {0, 1}, {0, 0.5, 1}, 0.0, {0, 0.5, 1}},
        {"negative tolerance counts as 0", {0, 1}, {0, 1, 2}, -1.0, {0, 1, 2}},
        // Two values of the second within tol of each other: the upper one is kept.
        {"close pair of the second", {0, 1}, {0.5 - 3e-10, 0.5 + 3e-10}, 1e-9, {0, 0.5 + 3e-10, 1}},
        {"wide tolerance", {0, 10}, {0.5, 4, 9.9}, 1.0, {0, 4, 10}},
    };
    for (const auto& c : cases) {
        double* first = make_params(c.first);
        double* second = make_params(c.second);
        EXPECT_EQ(merge_params_to_first(&first, &second, c.tol), GEOM_OK) << c.name;
        EXPECT_EQ(params_of(&first), c.want) << c.name;
        EXPECT_EQ(params_of(&second), c.second) << c.name << ": second unchanged";
        xar_free(&first);
        xar_free(&second);
    }
}

TEST(GeomParams, MergeWithAbsentOrSameArrays) {
    double* first = nullptr;
    double* second = make_params({0.5, 1.5});
    ASSERT_EQ(merge_params_to_first(&first, &second, 1e-9), GEOM_OK);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(params_of(&first), (std::vector<double>{0.5, 1.5}));
    double* absent = nullptr;
    EXPECT_EQ(merge_params_to_first(&first, &absent, 1e-9), GEOM_OK);
    EXPECT_EQ(merge_params_to_first(&first, &first, 1e-9), GEOM_OK);
    EXPECT_EQ(params_of(&first), (std::vector<double>{0.5, 1.5}));
    xar_free(&first);
    xar_free(&second);
}

TEST(GeomParams, MergeRefusesBadListsAndChangesNothing) {
    double* first = make_params({0, 1});
    double* unordered = make_params({0.5, 0.2});
    double* with_nan = make_params({0.1, NAN});
    auto* ints = static_cast<int32_t*>(xar_alloc(2, sizeof(int32_t), 2));
    EXPECT_EQ(merge_params_to_first(&first, &unordered, 1e-9), GEOM_BAD_DATA);
    EXPECT_EQ(merge_params_to_first(&unordered, &first, 1e-9), GEOM_BAD_DATA);
    EXPECT_EQ(merge_params_to_first(&first, &with_nan, 1e-9), GEOM_BAD_DATA);
    EXPECT_EQ(merge_params_to_first(&first, &ints, 1e-9), GEOM_BAD_DATA);
    EXPECT_EQ(merge_params_to_first(nullptr, &first, 1e-9), GEOM_BAD_DATA);
    EXPECT_EQ(merge_params_to_first(&first, nullptr, 1e-9), GEOM_BAD_DATA);
    EXPECT_EQ(params_of(&first), (std::vector<double>{0, 1}));
    xar_free(&first);
    xar_free(&unordered);
    xar_free(&with_nan);
    xar_free(&ints);
}

} // namespace

namespace {

TEST(GeomSmallPolygon, PointsInsideAnLShapedPolygon) {
    // The L of the unit squares (0..2) x (0..1) and (0..1) x (1..2).
    const double poly[6][3] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    struct row {
        double x, y;
        int inside;
    };
    for (const row r : {row{0.5, 0.5, 1}, row{1.5, 0.5, 1}, row{0.5, 1.5, 1}, row{1.5, 1.5, 0},
                        row{-0.1, 0.5, 0}, row{2.5, 0.5, 0}, row{0.5, 2.5, 0}}) {
        const double p[3] = {r.x, r.y, 7};
        EXPECT_EQ(pnt_in_poly(p, poly, 6), r.inside) << r.x << " " << r.y;
    }
    const double p[3] = {0.5, 0.5, 0};
    EXPECT_EQ(pnt_in_poly(p, poly, 2), 0);
    EXPECT_EQ(pnt_in_poly(nullptr, poly, 6), 0);
}

TEST(GeomSmallPolygon, PointWithinAWidenedOutline) {
    const double box[6] = {0, 0, 0, 1, 2, 3};
    const double in[3] = {1.05, 2, 0}, out[3] = {1.2, 2, 0};
    EXPECT_EQ(point_within_outline(in, box, 0.1), 1);
    EXPECT_EQ(point_within_outline(in, box, 0.0), 0);
    EXPECT_EQ(point_within_outline(out, box, 0.1), 0);
    EXPECT_EQ(point_within_outline(nullptr, box, 0.1), 0);
}

} // namespace
