// Compositions of frames with 4 x 4 matrices and the transforms of weighted points and point
// arrays, beside the plain 4 x 4 operations of vec.cpp.
#include <qb/report.h>
#include <qb/vec.h>

#include <math.h>

#include "math_internal.h"

using qb_math::null_args;

void matrix_x_matrix4_to_matrix(const double frame[4][3], const double m4[4][4], double out[4][3]) {
    if (null_args("matrix_x_matrix4_to_matrix", frame, out))
        return;
    if (!m4) {
        copy_matrix(frame, out);
        return;
    }
    double f4[4][4], r4[4][4];
    matrix_to_matrix4(frame, f4);
    matrix4_x_matrix4(f4, m4, r4);
    matrix4_to_matrix(r4, out);
}

void weighted_point_x_matrix4(const double* point, double weight, const double m4[4][4],
                              double* out) {
    if (null_args("weighted_point_x_matrix4", point, out))
        return;
    if (!m4) {
        copy_vector(point, out);
        return;
    }
    double r[3];
    for (int k = 0; k < 3; ++k)
        r[k] = point[0] * m4[0][k] + point[1] * m4[1][k] + point[2] * m4[2][k] + weight * m4[3][k];
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

void point_array_x_matrix4(const double (*points)[3], int32_t n, const double m4[4][4],
                           double (*out)[3]) {
    if (n <= 0)
        return;
    if (null_args("point_array_x_matrix4", points, out))
        return;
    for (int32_t i = 0; i < n; ++i)
        point_x_matrix4(points[i], m4, out[i]);
}

double get_transform_scale(const double frame[4][3]) {
    if (!frame)
        return 1.0;
    double x[3], y[3], z[3];
    get_vectors(frame, x, y, z, nullptr);
    return cbrt(fabs(vol(x, y, z)));
}
