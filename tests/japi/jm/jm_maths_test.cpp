// Maths helpers and matrix/quaternion operations, checked against products and rotations worked
// out by hand from their definitions (row vectors, translation in the last row).
#include "jm/jm.h"
#include "jm/jpg_matrix.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

namespace {

// Row-vector rotations about x, y and z, as 4 x 4 matrices.
void rot_x(double m[16], double t) {
    double c = cos(t), s = sin(t);
    double r[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    memcpy(m, r, sizeof r);
}
void rot_y(double m[16], double t) {
    double c = cos(t), s = sin(t);
    double r[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    memcpy(m, r, sizeof r);
}
void rot_z(double m[16], double t) {
    double c = cos(t), s = sin(t);
    double r[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(m, r, sizeof r);
}

// Plain 4 x 4 product for the tests (full matrices).
void mul4(double c[16], const double a[16], const double b[16]) {
    double r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            r[i * 4 + j] = 0;
            for (int k = 0; k < 4; ++k)
                r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
        }
    memcpy(c, r, sizeof r);
}

// The row-vector matrix of a quaternion, written out for the test.
void quat_matrix(double m[16], const double q[4]) {
    double x = q[0], y = q[1], z = q[2], w = q[3];
    double r[16] = {1 - 2 * (y * y + z * z),
                    2 * (x * y + w * z),
                    2 * (x * z - w * y),
                    0,
                    2 * (x * y - w * z),
                    1 - 2 * (x * x + z * z),
                    2 * (y * z + w * x),
                    0,
                    2 * (x * z + w * y),
                    2 * (y * z - w * x),
                    1 - 2 * (x * x + y * y),
                    0,
                    0,
                    0,
                    0,
                    1};
    memcpy(m, r, sizeof r);
}

void expect_near16(const double* a, const double* b, double tol) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

TEST(JmMatrix, MultiplyMatchesHandProduct) {
    // a: rotation rows with a translation; b: a scale with a translation.
    double a[16] = {0, 1, 0, 9, -1, 0, 0, 9, 0, 0, 1, 9, 1, 2, 3, 9};
    double b[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1};
    double r[16];
    jpgMatrixMultiply(r, a, b);
    // Rows: (0,1,0)*diag(2,3,4) = (0,3,0); (-1,0,0) -> (-2,0,0); (0,0,1) -> (0,0,4);
    // translation (1,2,3)*diag + (10,20,30) = (12, 26, 42). Projective column ignored.
    double want[16] = {0, 3, 0, 0, -2, 0, 0, 0, 0, 0, 4, 0, 12, 26, 42, 1};
    expect_near16(r, want, 0);
    // The result may be one of the operands.
    jpgMatrixMultiply(a, a, b);
    expect_near16(a, want, 0);
}

TEST(JmMatrix, PointTransformFloat) {
    float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
    float p[3] = {1, 2, 3};
    jpgPointTransformFloat(p, p, m);
    // x' = 0*1 + -1*2 + 0*3 + 5 = 3; y' = 1*1 + 0 + 0 + 6 = 7; z' = 2*3 + 7 = 13.
    EXPECT_EQ(p[0], 3.0f);
    EXPECT_EQ(p[1], 7.0f);
    EXPECT_EQ(p[2], 13.0f);
}

TEST(JmMatrix, DirectionUsesRotationOnly) {
    float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    float v[3] = {1, 0, 0};
    jmVec3TransformDirection(v, v, m);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_EQ(v[2], 0.0f);
}

TEST(JmMatrix, DecomposeIdentity) {
    double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double t[3], q[4], s[3];
    EXPECT_EQ(jpgMatrixDecompose(t, q, s, id), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t[i], 0.0);
        EXPECT_EQ(s[i], 1.0);
    }
    EXPECT_EQ(q[0], 0.0);
    EXPECT_EQ(q[1], 0.0);
    EXPECT_EQ(q[2], 0.0);
    EXPECT_EQ(q[3], 1.0);
}

TEST(JmMatrix, DecomposeScaledRotationWithTranslation) {
    // 90 degrees about z, scales 2, 3, 4, translation (1, 2, 3).
    double m[16] = {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};
    double t[3], q[4], s[3];
    EXPECT_EQ(jpgMatrixDecompose(t, q, s, m), 1);
    EXPECT_EQ(t[0], 1.0);
    EXPECT_EQ(t[1], 2.0);
    EXPECT_EQ(t[2], 3.0);
    EXPECT_NEAR(s[0], 2, 1e-15);
    EXPECT_NEAR(s[1], 3, 1e-15);
    EXPECT_NEAR(s[2], 4, 1e-15);
    // Half-angle quaternion about z: (0, 0, sin 45, cos 45).
    EXPECT_NEAR(q[0], 0, 1e-15);
    EXPECT_NEAR(q[1], 0, 1e-15);
    EXPECT_NEAR(q[2], sqrt(0.5), 1e-15);
    EXPECT_NEAR(q[3], sqrt(0.5), 1e-15);
}

TEST(JmMatrix, DecomposeMirrorNegatesThirdScale) {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    double q[4], s[3];
    EXPECT_EQ(jpgMatrixDecompose(nullptr, q, s, m), 1);
    EXPECT_EQ(s[0], 1.0);
    EXPECT_EQ(s[1], 1.0);
    EXPECT_EQ(s[2], -1.0);
    EXPECT_NEAR(q[3], 1, 1e-15);
}

TEST(JmMatrix, DecomposeSingularAndShearedGiveIdentity) {
    double zero_row[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1};
    double sheared[16] = {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const double* m : {zero_row, sheared}) {
        double t[3], q[4] = {9, 9, 9, 9}, s[3] = {9, 9, 9};
        EXPECT_EQ(jpgMatrixDecompose(t, q, s, m), 0);
        EXPECT_EQ(q[0], 0.0);
        EXPECT_EQ(q[1], 0.0);
        EXPECT_EQ(q[2], 0.0);
        EXPECT_EQ(q[3], 1.0);
        EXPECT_EQ(s[0], 1.0);
        EXPECT_EQ(s[1], 1.0);
        EXPECT_EQ(s[2], 1.0);
    }
    // Only the translation asked: answered without looking at the rows.
    double t[3];
    EXPECT_EQ(jpgMatrixDecompose(t, nullptr, nullptr, zero_row), 1);
    EXPECT_EQ(t[0], 5.0);
}

TEST(JmQuat, MultiplyByHand) {
    // i * j = k for the unit quaternions (1,0,0,0) and (0,1,0,0).
    double i[4] = {1, 0, 0, 0}, j[4] = {0, 1, 0, 0}, r[4];
    jpgQuatMultiply(r, i, j);
    EXPECT_EQ(r[0], 0.0);
    EXPECT_EQ(r[1], 0.0);
    EXPECT_EQ(r[2], 1.0);
    EXPECT_EQ(r[3], 0.0);
    // (1,2,3,4)(5,6,7,8): x = 4*5+1*8+2*7-3*6 = 24, y = 4*6+2*8+3*5-1*7 = 48,
    // z = 4*7+3*8+1*6-2*5 = 48, w = 32-5-12-21 = -6 -> negated.
    double a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
    jpgQuatMultiply(r, a, b);
    EXPECT_EQ(r[0], -24.0);
    EXPECT_EQ(r[1], -48.0);
    EXPECT_EQ(r[2], -48.0);
    EXPECT_EQ(r[3], 6.0);
    // i * i = -1 comes back as +1.
    jpgQuatMultiply(r, i, i);
    EXPECT_EQ(r[3], 1.0);
    EXPECT_EQ(r[0], 0.0);
}

TEST(JmQuat, InverseTimesQuatIsIdentity) {
    double q[4] = {1, 2, 3, 4}, inv[4], r[4];
    jpgQuatInverse(inv, q);
    EXPECT_DOUBLE_EQ(inv[0], -1.0 / 30);
    EXPECT_DOUBLE_EQ(inv[3], 4.0 / 30);
    jpgQuatMultiply(r, q, inv);
    EXPECT_NEAR(r[0], 0, 1e-15);
    EXPECT_NEAR(r[1], 0, 1e-15);
    EXPECT_NEAR(r[2], 0, 1e-15);
    EXPECT_NEAR(r[3], 1, 1e-15);
}

TEST(JmdQuat, MatrixToQuatIdentityAndHalfTurns) {
    double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double q[4];
    jmdMatrixToQuat(q, id);
    EXPECT_EQ(q[0], 0.0);
    EXPECT_EQ(q[1], 0.0);
    EXPECT_EQ(q[2], 0.0);
    EXPECT_EQ(q[3], 1.0);
    double half_z[16] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    jmdMatrixToQuat(q, half_z);
    EXPECT_EQ(q[0], 0.0);
    EXPECT_EQ(q[1], 0.0);
    EXPECT_EQ(q[2], 1.0);
    EXPECT_EQ(q[3], 0.0);
    double half_x[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    jmdMatrixToQuat(q, half_x);
    EXPECT_EQ(q[0], 1.0);
    EXPECT_EQ(q[3], 0.0);
}

TEST(JmdQuat, MatrixToQuatInvertsQuatMatrix) {
    // Rotations of every branch (trace positive, each largest diagonal element).
    const double qs[][4] = {
        {0.1, 0.2, 0.3, 0.9}, {0.9, 0.2, 0.1, 0.1}, {0.2, 0.9, 0.1, 0.2}, {0.1, 0.3, 0.9, 0.05}};
    for (const auto& raw : qs) {
        double n = sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2] + raw[3] * raw[3]);
        double q[4] = {raw[0] / n, raw[1] / n, raw[2] / n, raw[3] / n};
        double m[16], back[4];
        quat_matrix(m, q);
        jmdMatrixToQuat(back, m);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(back[i], q[i], 1e-12);
    }
}

TEST(JmdEuler, XYZRoundTripAndMatrix) {
    const double angles[][3] = {{0.3, -0.7, 1.1}, {-2.0, 0.4, 2.9}, {1.0, 1.5, -0.2}};
    for (const auto& a : angles) {
        double q[4], m[16], want[16], rx[16], ry[16], rz[16], back[3];
        jmdEulerXYZToQuat(q, a);
        EXPECT_GE(q[3], 0);
        quat_matrix(m, q);
        rot_x(rx, a[0]);
        rot_y(ry, a[1]);
        rot_z(rz, a[2]);
        mul4(want, rx, ry);
        mul4(want, want, rz);
        expect_near16(m, want, 1e-12);
        jmdMatrixToEulerXYZ(back, m);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], a[i], 1e-9);
    }
}

TEST(JmdEuler, XYZGimbalLock) {
    // m02 = -1: ay = pi/2, ax = 0 and az from rows 1.
    double ry[16], rz[16], m[16], back[3];
    rot_y(ry, M_PI / 2);
    rot_z(rz, 0.25);
    mul4(m, ry, rz);
    ASSERT_NEAR(m[2], -1, 1e-15);
    jmdMatrixToEulerXYZ(back, m);
    EXPECT_DOUBLE_EQ(back[1], M_PI / 2);
    EXPECT_EQ(back[0], 0.0);
    EXPECT_NEAR(back[2], 0.25, 1e-12);
}

TEST(JmdEuler, ZXYFromProduct) {
    const double angles[][3] = {{0.3, -0.7, 1.1}, {-1.2, 2.4, -2.9}};
    for (const auto& a : angles) {
        double rx[16], ry[16], rz[16], m[16], back[3];
        rot_x(rx, a[0]);
        rot_y(ry, a[1]);
        rot_z(rz, a[2]);
        mul4(m, rz, rx);
        mul4(m, m, ry);
        jmdMatrixToEulerZXY(back, m);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], a[i], 1e-9);
    }
}

TEST(JmdOrthonormalise, KeepsRotationAndUndoesUniformScale) {
    double rx[16], rz[16], r[16];
    rot_x(rx, 0.4);
    rot_z(rz, -1.3);
    mul4(r, rx, rz);
    r[12] = 7;
    r[13] = 8;
    r[14] = 9;
    double out[16];
    jmdMatrixOrthonormalise(out, r);
    expect_near16(out, r, 1e-15);
    double scaled[16];
    memcpy(scaled, r, sizeof r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            scaled[i * 4 + j] *= 1.01;
    jmdMatrixOrthonormalise(out, scaled);
    // The truncated series leaves an error of the order of the tenth power of 0.0201.
    expect_near16(out, r, 1e-12);
}

TEST(JmdQuat, AxisAngle) {
    double axis[3], angle;
    double id[4] = {0, 0, 0, 1};
    jmdQuatToAxisAngle(axis, &angle, id);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(axis[0], 1.0);
    EXPECT_EQ(axis[1], 0.0);
    EXPECT_EQ(axis[2], 0.0);
    // 120 degrees about (1, 1, 1)/sqrt 3: w = cos 60 = 0.5, xyz = sin 60 / sqrt 3 each = 0.5.
    double q[4] = {0.5, 0.5, 0.5, 0.5};
    jmdQuatToAxisAngle(axis, &angle, q);
    EXPECT_NEAR(angle, 2 * M_PI / 3, 1e-15);
    for (double c : axis)
        EXPECT_NEAR(c, 1 / sqrt(3.0), 1e-15);
}

} // namespace
