// Frames composed with 4 x 4 matrices, weighted points and point arrays through a matrix, and
// the length scale of a frame, against hand-computed images.
#include <qb/vec.h>

#include <gtest/gtest.h>
#include <math_expect.h>

#include <cmath>

namespace {

// A quarter turn about z scaled by 2, then a move by (1, 2, 3), as a 4 x 4 matrix with the
// images of the axes as rows.
const double k_turn2[4][4] = {{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}};

TEST(VecMatrix4, FrameComposedWithAMatrixMapsAsBothInTurn) {
    double frame[4][3];
    const double x[3] = {0, 0, 1}, y[3] = {1, 0, 0}, z[3] = {0, 1, 0}, o[3] = {1, 1, 0};
    put_vectors(frame, x, y, z, o);
    double out[4][3];
    matrix_x_matrix4_to_matrix(frame, k_turn2, out);
    // The local point (1, 2, 0) is (1 + 2, 1, 0 + 1) = (3, 1, 1) by the frame, then
    // (1 - 2 * 1, 2 + 2 * 3, 3 + 2 * 1) = (-1, 8, 5) by the matrix.
    const double local[3] = {1, 2, 0}, want[3] = {-1, 8, 5};
    double got[3];
    trfxpnt(out, local, got);
    EXPECT_VEC3_NEAR(got, want, 1e-14);
    // In place, and a null matrix copies.
    matrix_x_matrix4_to_matrix(frame, k_turn2, frame);
    trfxpnt(frame, local, got);
    EXPECT_VEC3_NEAR(got, want, 1e-14);
    double copy[4][3];
    matrix_x_matrix4_to_matrix(frame, nullptr, copy);
    trfxpnt(copy, local, got);
    EXPECT_VEC3_NEAR(got, want, 0.0);
}

TEST(VecMatrix4, WeightedPointMovesByWeightTimesTheTranslation) {
    // w = 2 and the Cartesian point (1, 0, 0): stored (2, 0, 0). Its image (1, 4, 3) stored
    // as (2, 8, 6).
    const double p[3] = {2, 0, 0};
    double out[3];
    weighted_point_x_matrix4(p, 2.0, k_turn2, out);
    const double want[3] = {2, 8, 6};
    EXPECT_VEC3_NEAR(out, want, 1e-14);
    weighted_point_x_matrix4(p, 2.0, nullptr, out);
    EXPECT_VEC3_NEAR(out, p, 0.0);
}

TEST(VecMatrix4, PointArrayThroughTheMatrix) {
    double pts[2][3] = {{1, 0, 0}, {0, 0, 1}};
    point_array_x_matrix4(pts, 2, k_turn2, pts);
    const double w0[3] = {1, 4, 3}, w1[3] = {1, 2, 5};
    EXPECT_VEC3_NEAR(pts[0], w0, 1e-14);
    EXPECT_VEC3_NEAR(pts[1], w1, 1e-14);
}

TEST(VecMatrix4, LengthScaleOfAFrame) {
    double frame[4][3];
    const double x[3] = {0, 3, 0}, y[3] = {-3, 0, 0}, z[3] = {0, 0, -3}, o[3] = {5, 5, 5};
    put_vectors(frame, x, y, z, o);
    EXPECT_NEAR(get_transform_scale(frame), 3.0, 1e-14);
    EXPECT_EQ(get_transform_scale(nullptr), 1.0);
}

} // namespace
