// Matrix and quaternion operations: products, point transformation and the decomposition of a
// placement into translation, rotation and scale.
#include "jm/jpg_matrix.h"

#include "jm/jm.h"

#include <math.h>
#include <string.h>

extern "C" {

void jpgMatrixMultiply(double result[16], const double a[16], const double b[16]) {
    double r[16];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j];
        r[i * 4 + 3] = 0;
    }
    for (int j = 0; j < 3; ++j)
        r[12 + j] = a[12] * b[j] + a[13] * b[4 + j] + a[14] * b[8 + j] + b[12 + j];
    r[15] = 1;
    memcpy(result, r, sizeof r);
}

void jpgPointTransformFloat(float result[3], const float point[3], const float matrix[16]) {
    const float* m = matrix;
    float x = point[0], y = point[1], z = point[2];
    result[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    result[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    result[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

int jpgMatrixDecompose(double translation[3], double rotation[4], double scale[3],
                       const double matrix[16]) {
    const double tiny = ldexp(1.0, -50);
    if (translation) {
        translation[0] = matrix[12];
        translation[1] = matrix[13];
        translation[2] = matrix[14];
    }
    if (!rotation && !scale)
        return 1;
    double row[3][3];
    double s[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            row[i][j] = matrix[i * 4 + j];
        s[i] = sqrt(row[i][0] * row[i][0] + row[i][1] * row[i][1] + row[i][2] * row[i][2]);
    }
    bool ok = false;
    if (s[0] != 0 && s[1] != 0 && s[2] != 0) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                row[i][j] /= s[i];
        double c[3] = {row[0][1] * row[1][2] - row[0][2] * row[1][1],
                       row[0][2] * row[1][0] - row[0][0] * row[1][2],
                       row[0][0] * row[1][1] - row[0][1] * row[1][0]};
        auto gap = [&]() {
            double dx = c[0] - row[2][0], dy = c[1] - row[2][1], dz = c[2] - row[2][2];
            return dx * dx + dy * dy + dz * dz;
        };
        double e = gap();
        if (e <= 0.01) {
            ok = true;
        } else {
            // A mirrored matrix has its third row against the cross product of the first two;
            // judge by the first clearly non-zero component.
            for (int k = 0; k < 3; ++k) {
                if (fabs(c[k]) > tiny) {
                    if ((c[k] > 0) != (row[2][k] > 0) && row[2][k] != 0) {
                        s[2] = -s[2];
                        for (int j = 0; j < 3; ++j)
                            row[2][j] = -row[2][j];
                        e = gap();
                        ok = e <= 0.01;
                    }
                    break;
                }
            }
        }
        if (ok) {
            double m[16] = {row[0][0], row[0][1], row[0][2], 0, row[1][0], row[1][1], row[1][2], 0,
                            row[2][0], row[2][1], row[2][2], 0, 0,         0,         0,         1};
            if (e > tiny)
                jmdMatrixOrthonormalise(m, m);
            if (rotation)
                jmdMatrixToQuat(rotation, m);
            if (scale) {
                scale[0] = s[0];
                scale[1] = s[1];
                scale[2] = s[2];
            }
            return 1;
        }
    }
    if (scale) {
        scale[0] = scale[1] = scale[2] = 1;
    }
    if (rotation) {
        rotation[0] = rotation[1] = rotation[2] = 0;
        rotation[3] = 1;
    }
    return 0;
}

void jpgQuatMultiply(double result[4], const double a[4], const double b[4]) {
    double ax = a[0], ay = a[1], az = a[2], aw = a[3];
    double bx = b[0], by = b[1], bz = b[2], bw = b[3];
    double x = aw * bx + ax * bw + ay * bz - az * by;
    double y = aw * by + ay * bw + az * bx - ax * bz;
    double z = aw * bz + az * bw + ax * by - ay * bx;
    double w = aw * bw - ax * bx - ay * by - az * bz;
    if (w < 0) {
        x = -x;
        y = -y;
        z = -z;
        w = -w;
    }
    result[0] = x;
    result[1] = y;
    result[2] = z;
    result[3] = w;
}

void jpgQuatInverse(double result[4], const double q[4]) {
    double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    double x = q[0], y = q[1], z = q[2], w = q[3];
    result[0] = -x / n;
    result[1] = -y / n;
    result[2] = -z / n;
    result[3] = w / n;
}

} // extern "C"
