// Matrix and quaternion operations of the visualisation runtime: placements of components,
// markers and instances are 4 x 4 matrices in row order, used with row vectors (elements 0-2,
// 4-6, 8-10 the rotation and scale rows, 12-14 the translation, 3, 7, 11, 15 the projective
// column taken as 0, 0, 0, 1). Quaternions are (x, y, z, w).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// result = a b as affine matrices; result may be a or b.
void jpgMatrixMultiply(double result[16], const double a[16], const double b[16]);
// result = point times matrix, single precision; result may be point.
void jpgPointTransformFloat(float result[3], const float point[3], const float matrix[16]);
// Translation, rotation quaternion and scale of the matrix; each output may be null. 1 when the
// matrix is a rotation with scales (possibly one mirror), otherwise 0 with the identity rotation
// and unit scale.
int jpgMatrixDecompose(double translation[3], double rotation[4], double scale[3],
                       const double matrix[16]);
// result = a b, negated when its w is negative; result may be a or b.
void jpgQuatMultiply(double result[4], const double a[4], const double b[4]);
// The inverse of q; result may be q.
void jpgQuatInverse(double result[4], const double q[4]);

#ifdef __cplusplus
}
#endif
