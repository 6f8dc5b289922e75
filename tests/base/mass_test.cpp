#include <qb/mass.h>
#include <qb/vec.h>

#include <gtest/gtest.h>
#include <math_expect.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Second moments about the origin of point masses: sum m p p^T.
void point_tensor(int n, const double m[], const double p[][3], double t[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            t[i][j] = 0.0;
            for (int k = 0; k < n; ++k)
                t[i][j] += m[k] * p[k][i] * p[k][j];
        }
}

void expect_tensor_near(const double a[3][3], const double b[3][3], double tol) {
    for (int i = 0; i < 3; ++i)
        EXPECT_VEC3_NEAR(a[i], b[i], tol);
}

TEST(MassNewSyst, MovesPointMassesLikeTheirMappedPoints) {
    const double m[3] = {1.0, 2.0, 0.5};
    const double local[3][3] = {{1, 0, 0}, {-0.5, 0, 0.5}, {0, 2, -1}};
    // Quarter turn about z, then a move by (0, 0, 5): (x, y, z) -> (-y, x, z + 5), by hand.
    const double frame[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 5}};
    double mapped[3][3];
    for (int k = 0; k < 3; ++k) {
        mapped[k][0] = -local[k][1];
        mapped[k][1] = local[k][0];
        mapped[k][2] = local[k][2] + 5;
    }
    double t_local[3][3], t_expected[3][3];
    point_tensor(3, m, local, t_local);
    point_tensor(3, m, mapped, t_expected);
    double centre[3] = {0, 0, 0}, c_expected[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            centre[i] += m[k] * local[k][i] / 3.5, c_expected[i] += m[k] * mapped[k][i] / 3.5;

    double cg[3], t[3][3];
    mom_new_syst(3.5, centre, t_local, frame, cg, t);
    EXPECT_VEC3_NEAR(cg, c_expected, 1e-14);
    expect_tensor_near(t, t_expected, 1e-13);

    // Moving the origin to the centre of gravity is the parallel-axis rule: T - m c c^T.
    const double to_cg[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-cg[0], -cg[1], -cg[2]}};
    double about_cg[3][3];
    mom_new_syst(3.5, cg, t, to_cg, nullptr, about_cg);
    double rel[3][3];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            rel[k][i] = mapped[k][i] - c_expected[i];
    double t_cg[3][3];
    point_tensor(3, m, rel, t_cg);
    expect_tensor_near(about_cg, t_cg, 1e-12);
}

TEST(MassPrincipalAxes, RecoversAHandMadeTensor) {
    // R diag(3, 2, 1) R^T with R the axes below (a 30 degree turn about z) as rows.
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    const double axes_in[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    const double lam[3] = {3, 2, 1};
    double t[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            t[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                t[i][j] += lam[k] * axes_in[k][i] * axes_in[k][j];
        }
    double axes[3][3], moments[3];
    ASSERT_EQ(mom_principal_axes(t, axes, moments), 0);
    const double e[3] = {3, 2, 1};
    EXPECT_VEC3_NEAR(moments, e, 1e-14);
    for (int k = 0; k < 3; ++k)
        EXPECT_AXIS_NEAR(axes[k], axes_in[k], 1e-14);
    EXPECT_NEAR(vol(axes[0], axes[1], axes[2]), 1.0, 1e-14);

    // A full tensor: every axis must satisfy T a = lambda a.
    const double full[3][3] = {{4, 1, -2}, {1, 3, 0.5}, {-2, 0.5, 6}};
    ASSERT_EQ(mom_principal_axes(full, axes, moments), 0);
    EXPECT_GE(moments[0], moments[1]);
    EXPECT_GE(moments[1], moments[2]);
    EXPECT_NEAR(moments[0] + moments[1] + moments[2], 13.0, 1e-13); // the trace
    for (int k = 0; k < 3; ++k) {
        double ta[3];
        for (int i = 0; i < 3; ++i)
            ta[i] = full[i][0] * axes[k][0] + full[i][1] * axes[k][1] + full[i][2] * axes[k][2];
        const double la[3] = {moments[k] * axes[k][0], moments[k] * axes[k][1],
                              moments[k] * axes[k][2]};
        EXPECT_VEC3_NEAR(ta, la, 1e-13);
    }
    EXPECT_NEAR(vol(axes[0], axes[1], axes[2]), 1.0, 1e-14);

    const double bad[3][3] = {{NAN, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(mom_principal_axes(bad, axes, moments), 26);
}

TEST(MassEuler, XComponentsForAnglesZeroPhiTheta) {
    for (double phi : {0.0, 0.4, -1.2, 2.5})
        for (double theta : {0.0, 0.3, -0.9, 1.4}) {
            const double ang[3] = {0.0, phi, theta};
            double axes[3][3];
            euler_angles_to_rot_matrix(ang, axes);
            EXPECT_NEAR(axes[0][0], std::cos(phi) * std::cos(theta), 1e-15);
            EXPECT_NEAR(axes[1][0], std::sin(theta), 1e-15);
            EXPECT_NEAR(axes[2][0], -std::sin(phi) * std::cos(theta), 1e-15);
        }
}

TEST(MassEuler, AnglesAndMatrixAreInverse) {
    const double cases[][3] = {{0.1, 0.2, 0.3}, {-2.0, 1.0, 3.0}, {3.0, -1.5, -0.2}, {0, 0, 0}};
    for (const auto& a : cases) {
        double axes[3][3], back[3];
        euler_angles_to_rot_matrix(a, axes);
        EXPECT_NEAR(vol(axes[0], axes[1], axes[2]), 1.0, 1e-14);
        euler_angles(axes, back);
        EXPECT_VEC3_NEAR(back, a, 1e-13);
    }
    // Gimbal lock: the angles differ but must rebuild the same axes.
    const double lock[3] = {0.7, kPi / 2, 0.4};
    double axes[3][3], back[3], again[3][3];
    euler_angles_to_rot_matrix(lock, axes);
    euler_angles(axes, back);
    euler_angles_to_rot_matrix(back, again);
    for (int k = 0; k < 3; ++k)
        EXPECT_VEC3_NEAR(again[k], axes[k], 1e-12);
}

TEST(MassFrames, NormalizeScaleAndNonZero) {
    double f[4][3] = {{2, 0, 0}, {0, 0, -3}, {0, 5, 0}, {1, 2, 3}};
    ASSERT_EQ(normalize_matrix(f), 0);
    const double e[4][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 2, 3}};
    for (int i = 0; i < 4; ++i)
        EXPECT_VEC3_NEAR(f[i], e[i], 0);
    scale_orient(f, 0.5);
    EXPECT_EQ(f[0][0], 0.5);
    EXPECT_EQ(f[3][2], 3.0);
    double flat[4][3] = {{1, 0, 0}, {0, 0, 0}, {0, 0, 2}, {0, 0, 0}};
    EXPECT_EQ(normalize_matrix(flat), 26);
    EXPECT_EQ(flat[2][2], 1.0); // the other axes are still made unit

    EXPECT_EQ(make_nonzero(0.0, 1e-9), 1e-9);
    EXPECT_EQ(make_nonzero(-1e-12, 1e-9), -1e-9);
    EXPECT_EQ(make_nonzero(3.0, 1e-9), 3.0);
}

} // namespace
