// Eigenvectors of symmetric 3 x 3 matrices, the stable angle window, the sweep test of plane
// vectors and equality of reals.
#include <qb/eigen3.h>
#include <qb/plane_angles.h>

#include <gtest/gtest.h>
#include <math_expect.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A v_k = w_k v_k for every pair, and the rows orthonormal.
void expect_eigen_pairs(const double a[3][3], const double w[3], const double v[3][3]) {
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 3; ++i) {
            double av = 0.0;
            for (int j = 0; j < 3; ++j)
                av += a[i][j] * v[k][j];
            EXPECT_NEAR(av, w[k] * v[k][i], 1e-12) << k << " " << i;
        }
        for (int l = 0; l < 3; ++l) {
            const double d = v[k][0] * v[l][0] + v[k][1] * v[l][1] + v[k][2] * v[l][2];
            EXPECT_NEAR(d, k == l ? 1.0 : 0.0, 1e-12);
        }
    }
}

TEST(Jacobi3, DiagonalisesASymmetricMatrix) {
    // Eigenvalues 1, 3 (vectors (1, -1, 0)/r2 and (1, 1, 0)/r2) and 5 (z): by hand.
    const double a[3][3] = {{2, 1, 0}, {1, 2, 0}, {0, 0, 5}};
    double w[3], v[3][3];
    jacobi3(a, w, v);
    expect_eigen_pairs(a, w, v);
    double sorted[3] = {w[0], w[1], w[2]};
    std::sort(sorted, sorted + 3);
    EXPECT_NEAR(sorted[0], 1.0, 1e-13);
    EXPECT_NEAR(sorted[1], 3.0, 1e-13);
    EXPECT_NEAR(sorted[2], 5.0, 1e-13);
}

TEST(SetDegenEigVects, PairGetsThePlaneOfTheSingleVector) {
    // Eigenvalues 4, 4, 1: the single one's vector is (1, 1, 1)/r3.
    const double a[3][3] = {{3, -1, -1}, {-1, 3, -1}, {-1, -1, 3}};
    double w[3], v[3][3];
    jacobi3(a, w, v);
    ASSERT_EQ(set_degen_eig_vects(w, v, 1e-10), 2);
    expect_eigen_pairs(a, w, v);
    int single = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(w[k] - 1.0) < std::fabs(w[single] - 1.0))
            single = k;
    const double r3 = 1.0 / std::sqrt(3.0);
    const double u[3] = {r3, r3, r3};
    EXPECT_AXIS_NEAR(v[single], u, 1e-12);
    // Right-handed in the cyclic order.
    const double* x = v[0];
    const double* y = v[1];
    const double* z = v[2];
    const double det = x[0] * (y[1] * z[2] - y[2] * z[1]) - x[1] * (y[0] * z[2] - y[2] * z[0]) +
                       x[2] * (y[0] * z[1] - y[1] * z[0]);
    EXPECT_NEAR(det, 1.0, 1e-12);
}

TEST(SetDegenEigVects, TripleGetsTheWorldAxesAndDistinctOnesStay) {
    double w[3] = {2, 2, 2};
    double v[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    EXPECT_EQ(set_degen_eig_vects(w, v, 1e-10), 1);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(v[k][i], k == i ? 1.0 : 0.0);
    double w3[3] = {1, 2, 3};
    double v3[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    EXPECT_EQ(set_degen_eig_vects(w3, v3, 1e-10), 3);
    EXPECT_EQ(v3[0][1], 1.0);
}

TEST(AdjustAngleStable, EdgeOfTheWindowStaysAndFarAnglesMove) {
    // adjust_angle's window is half open; the stable form keeps an angle on its upper edge.
    double a = kPi;
    adjust_angle_stable(0.0, &a);
    EXPECT_EQ(a, kPi);
    a = kPi + 1e-13;
    adjust_angle_stable(0.0, &a);
    EXPECT_EQ(a, kPi + 1e-13);
    a = 7.0;
    adjust_angle_stable(0.0, &a);
    EXPECT_NEAR(a, 7.0 - 2.0 * kPi, 1e-15);
    a = -10.0;
    adjust_angle_stable(1.0, &a);
    EXPECT_NEAR(a, -10.0 + 4.0 * kPi, 1e-14);
}

TEST(Between2Vect2d, CounterClockwiseSweepWithTolerance) {
    const double x[2] = {1, 0}, y[2] = {0, 1}, mx[2] = {-1, 0}, my[2] = {0, -1};
    const double diag[2] = {1, 1};
    EXPECT_EQ(between_2_vect2d(x, y, diag, 0.0), 1);
    EXPECT_EQ(between_2_vect2d(y, x, diag, 0.0), 0); // the long way round misses it
    EXPECT_EQ(between_2_vect2d(y, x, my, 0.0), 1);
    EXPECT_EQ(between_2_vect2d(x, y, mx, 0.0), 0);
    // Ends count; a vector just short of the sweep counts within the distance given.
    EXPECT_EQ(between_2_vect2d(x, y, y, 0.0), 1);
    const double below[2] = {2.0, -1e-4}; // 5e-5 rad below x at length 2: 1e-4 away
    EXPECT_EQ(between_2_vect2d(x, y, below, 0.0), 0);
    EXPECT_EQ(between_2_vect2d(x, y, below, 2e-4), 1);
    const double zero[2] = {0, 0};
    EXPECT_EQ(between_2_vect2d(x, y, zero, 1.0), 0);
}

TEST(FloatingEqual, RelativeWithAFloorForZero) {
    EXPECT_EQ(floating_equal(1.0, 1.0 + 1e-13), 1);
    EXPECT_EQ(floating_equal(1.0, 1.0 + 1e-10), 0);
    EXPECT_EQ(floating_equal(1e6, 1e6 + 1e-7), 1);
    EXPECT_EQ(floating_equal(1e-14, -1e-14), 1);
    EXPECT_EQ(floating_equal(0.0, 1e-9), 0);
    EXPECT_EQ(floating_equal(NAN, NAN), 0);
}

TEST(RotatePlus90, TurnsCounterClockwiseAboutZ) {
    const double v[3] = {3, 4, 5};
    double out[3];
    rotate_plus_90(v, out);
    EXPECT_EQ(out[0], -4);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(out[2], 5);
    // In place, and four turns come back.
    double w[3] = {1, -2, 0};
    for (int i = 0; i < 4; ++i)
        rotate_plus_90(w, w);
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[1], -2);
}

} // namespace
