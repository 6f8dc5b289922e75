// Local systems built from axes and normals, repaired, compared, and used to scale points: each
// against the axes and points worked out by hand.
#include <geometry/local_sys_ops.h>
#include <kernel/status.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>

#include "geometry_test/analytic.h"
#include "qb_test/stderr_capture.h"

using namespace geometry_test;

namespace {

double col_dot(const double m[4][3], int a, int b) {
    return m[0][a] * m[0][b] + m[1][a] * m[1][b] + m[2][a] * m[2][b];
}

TEST(MakeLocalSys, AxesBecomeColumnsAndOriginTheLastRow) {
    const double x[3] = {1, 2, 3}, y[3] = {4, 5, 6}, z[3] = {7, 8, 9}, o[3] = {10, 11, 12};
    double m[4][3];
    make_local_sys(x, y, z, o, m);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m[i][0], x[i]);
        EXPECT_EQ(m[i][1], y[i]);
        EXPECT_EQ(m[i][2], z[i]);
        EXPECT_EQ(m[3][i], o[i]);
    }
}

TEST(MakeSysFromNormal, UnitRightHandedSystemOnThePlane) {
    struct row {
        double n[3], w;
    };
    const row rows[] = {{{0, 0, 5}, 2}, {{3, 0, 4}, -1.5}, {{1, 1, 1}, 0.25}, {{0, -2, 0}, 0}};
    for (const row& r : rows) {
        double m[4][3];
        ASSERT_EQ(make_sys_from_normal(r.n[0], r.n[1], r.n[2], r.w, m), K_OK);
        const double len = std::sqrt(r.n[0] * r.n[0] + r.n[1] * r.n[1] + r.n[2] * r.n[2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(m[i][2], r.n[i] / len, 1e-15);
            EXPECT_NEAR(m[3][i], -r.w * r.n[i] / len, 1e-15); // origin -w Z
        }
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                EXPECT_NEAR(col_dot(m, a, b), a == b ? 1.0 : 0.0, 1e-15);
        // Y = Z x X: the determinant of the axes is +1.
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[2][0] * m[1][2]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[2][0] * m[1][1]);
        EXPECT_NEAR(det, 1.0, 1e-15);
    }
    double m[4][3] = {};
    qb_test::stderr_of([&] {
        EXPECT_EQ(make_sys_from_normal(0, 0, 0, 1, m), K_INVALID_INPUT);
        EXPECT_EQ(make_sys_from_normal(NAN, 0, 1, 1, m), K_INVALID_INPUT);
        EXPECT_EQ(make_sys_from_normal(0, 0, 1, INFINITY, m), K_INVALID_INPUT);
        EXPECT_EQ(make_sys_from_normal(0, 0, 1, 1, nullptr), K_INVALID_INPUT);
    });
    EXPECT_EQ(m[3][0], 0.0); // untouched
}

TEST(RenormaliseLocalSys, KeepsAGoodSystemAndRepairsADriftedOne) {
    srf_handle good = make_cylinder(tilted_frame(), 1.0);
    double before[4][3];
    std::memcpy(before, good->srf_prim_ptr->cylinder.local_sys, sizeof before);
    EXPECT_EQ(renormalise_local_sys(good.get()), K_OK);
    EXPECT_EQ(std::memcmp(before, good->srf_prim_ptr->cylinder.local_sys, sizeof before), 0);

    // Z of length 2, X leaning towards Z and too long, Y wrong: Z/|Z|, X's part normal to Z, Z x X.
    frame drift = {{2, 0, 1}, {0, 3, 0}, {0, 0, 2}, {4, 5, 6}};
    srf_handle bad = make_plane(drift);
    EXPECT_EQ(renormalise_local_sys(bad.get()), LOCAL_SYS_REPAIRED);
    const double(*m)[3] = bad->srf_prim_ptr->plane.local_sys;
    const double want[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 5, 6}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m[i][j], want[i][j], 1e-15) << i << "," << j;

    // X parallel to Z cannot be repaired; a coons patch has no placement.
    frame flat = {{0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    srf_handle par = make_plane(flat);
    srf_handle coons = new_surface(COONS, 0, 0, 1, 1);
    qb_test::stderr_of([&] {
        EXPECT_EQ(renormalise_local_sys(par.get()), K_INVALID_INPUT);
        EXPECT_EQ(renormalise_local_sys(coons.get()), K_INVALID_INPUT);
        EXPECT_EQ(renormalise_local_sys(nullptr), K_INVALID_INPUT);
    });
}

TEST(LocalSysEqualAndCompatible, TolerancesOfEachTest) {
    double a[4][3], b[4][3];
    tilted_frame().to(a);
    tilted_frame().to(b);
    EXPECT_EQ(local_sys_equal(a, b), 1);
    b[1][2] += 0.9e-9;
    EXPECT_EQ(local_sys_equal(a, b), 1);
    b[1][2] += 0.2e-9;
    EXPECT_EQ(local_sys_equal(a, b), 0);
    EXPECT_EQ(local_sys_equal(a, nullptr), 0);

    // Compatible: origins within the part tolerance, Z the same way; X may turn.
    const double eps = get_new_part_eps();
    frame f1 = identity_frame();
    frame f2 = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0.5 * eps, 0, 0}};
    f1.to(a);
    f2.to(b);
    EXPECT_EQ(local_sys_compatible(a, b), 1);
    b[3][0] = 2.0 * eps;
    EXPECT_EQ(local_sys_compatible(a, b), 0);
    frame f3 = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 0}};
    f3.to(b);
    EXPECT_EQ(local_sys_compatible(a, b), 0); // Z reversed
    EXPECT_EQ(local_sys_compatible(nullptr, b), 0);
}

TEST(ScalePntBySysAxes, ScalesAlongTheSystemsAxesAboutItsOrigin) {
    // Axes along the tilted frame's unit axes with lengths 2, 3 and 0.5, origin (1, -2, 3): a
    // point at local (a, b, c) goes to local (2a, 3b, 0.5c).
    const frame t = tilted_frame();
    frame s = t;
    for (int i = 0; i < 3; ++i) {
        s.x[i] *= 2.0;
        s.y[i] *= 3.0;
        s.z[i] *= 0.5;
    }
    double sys[4][3];
    s.to(sys);
    const double locals[][3] = {{1, 0, 0}, {0.5, -1, 2}, {0, 0, 0}, {-3, 4, 7}};
    for (const auto& l : locals) {
        double p[3], want[3];
        t.point(l[0], l[1], l[2], p);
        t.point(2 * l[0], 3 * l[1], 0.5 * l[2], want);
        ASSERT_EQ(scale_pnt_by_sys_axes(p, sys), K_OK);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], want[i], 1e-13);
    }
    double p[3] = {1, 2, 3};
    sys[3][1] = std::nan("");
    EXPECT_EQ(scale_pnt_by_sys_axes(p, sys), K_INVALID_INPUT);
    EXPECT_EQ(p[0], 1.0);
    sys[3][1] = 0.0;
    const double nan_pnt[3] = {std::nan(""), 0, 0};
    double q[3] = {nan_pnt[0], 0, 0};
    EXPECT_EQ(scale_pnt_by_sys_axes(q, sys), K_INVALID_INPUT);
    sys[0][0] = sys[1][0] = sys[2][0] = 0.0;
    EXPECT_EQ(scale_pnt_by_sys_axes(p, sys), K_INVALID_INPUT);
    EXPECT_EQ(p[0], 1.0);
}

} // namespace
