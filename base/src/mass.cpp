// Mass-property helpers: frame changes of second moments, principal axes, rotation angles.
// Fixed 3 x 3 work on the stack; no allocation, no state.
#include <qb/mass.h>
#include <qb/math_tol.h>
#include <qb/report.h>
#include <qb/vec.h>

#include <math.h>

#include "math_internal.h"

#include "vec_sym3.h"

using qb_math::null_args;

namespace {

constexpr int k_bad_data = 26;

// r = a b for 3 x 3 matrices.
void mul33(const double a[3][3], const double b[3][3], double r[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

} // namespace

extern "C" {

void mom_new_syst(double mass, const double centre[3], const double tensor[3][3],
                  const double frame[4][3], double cg_out[3], double tensor_out[3][3]) {
    if (null_args("mom_new_syst", centre, tensor, tensor_out))
        return;
    double f[4][3];
    copy_matrix(frame, f);
    // R[i][j] = component i of axis j: exactly the frame's rows 0..2.
    double r[3][3], rt[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = f[i][j], rt[j][i] = f[i][j];
    double tmp[3][3], out[3][3];
    mul33(r, tensor, tmp);
    mul33(tmp, rt, out);
    double rc[3];
    matrix_x_vector(f, centre, rc);
    const double* t = f[3];
    // (R x + t)(R x + t)^T integrated: R T R^T + m (Rc t^T + t (Rc)^T + t t^T).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] += mass * (rc[i] * t[j] + t[i] * rc[j] + t[i] * t[j]);
    if (cg_out)
        for (int i = 0; i < 3; ++i)
            cg_out[i] = rc[i] + t[i];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            tensor_out[i][j] = out[i][j];
}

int mom_principal_axes(const double tensor[3][3], double axes[3][3], double moments[3]) {
    if (null_args("mom_principal_axes", tensor, axes, moments))
        return k_bad_data;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!isfinite(tensor[i][j])) {
                dbg_err_crash("mom_principal_axes", "tensor is not finite");
                return k_bad_data;
            }
    double w[3], q[3][3];
    qb_detail::sym3_eigen(tensor, w, q);
    // Descending order; a swap of two columns is paired with a sign change to stay right-handed.
    int idx[3] = {0, 1, 2};
    for (int a = 0; a < 2; ++a)
        for (int b = a + 1; b < 3; ++b)
            if (w[idx[b]] > w[idx[a]]) {
                int s = idx[a];
                idx[a] = idx[b], idx[b] = s;
            }
    for (int k = 0; k < 3; ++k) {
        moments[k] = w[idx[k]];
        for (int i = 0; i < 3; ++i)
            axes[k][i] = q[i][idx[k]];
    }
    if (vol(axes[0], axes[1], axes[2]) < 0.0)
        for (int i = 0; i < 3; ++i)
            axes[2][i] = -axes[2][i];
    return 0;
}

void euler_angles(const double axes[3][3], double angles[3]) {
    if (null_args("euler_angles", axes, angles))
        return;
    const double(*m)[3] = axes;
    // Row 0 of Rx Ry Rz is (cos a1 cos a2, -cos a1 sin a2, sin a1); column 2 below it is
    // (-sin a0 cos a1, cos a0 cos a1).
    double s1 = m[0][2];
    if (s1 > 1.0)
        s1 = 1.0;
    if (s1 < -1.0)
        s1 = -1.0;
    double a1 = asin(s1);
    double c1 = cos(a1);
    double a0, a2;
    if (c1 > 1e-12) {
        a2 = atan2(-m[0][1], m[0][0]);
        a0 = atan2(-m[1][2], m[2][2]);
    } else {
        // Gimbal lock: only a0 + a2 (or a0 - a2) is defined; a2 = 0 puts it all in a0, whose
        // row 1 is then (sin a0 sin a1, cos a0, 0).
        a2 = 0.0;
        a0 = atan2(m[1][0] * (s1 > 0.0 ? 1.0 : -1.0), m[1][1]);
    }
    angles[0] = a0, angles[1] = a1, angles[2] = a2;
}

void euler_angles_to_rot_matrix(const double angles[3], double axes[3][3]) {
    if (null_args("euler_angles_to_rot_matrix", angles, axes))
        return;
    double c0 = cos(angles[0]), s0 = sin(angles[0]);
    double c1 = cos(angles[1]), s1 = sin(angles[1]);
    double c2 = cos(angles[2]), s2 = sin(angles[2]);
    const double rx[3][3] = {{1, 0, 0}, {0, c0, -s0}, {0, s0, c0}};
    const double ry[3][3] = {{c1, 0, s1}, {0, 1, 0}, {-s1, 0, c1}};
    const double rz[3][3] = {{c2, -s2, 0}, {s2, c2, 0}, {0, 0, 1}};
    double t[3][3];
    mul33(rx, ry, t);
    mul33(t, rz, axes);
}

int normalize_matrix(double frame[4][3]) {
    if (null_args("normalize_matrix", frame))
        return k_bad_data;
    int status = 0;
    for (int j = 0; j < 3; ++j) {
        double l =
            sqrt(frame[0][j] * frame[0][j] + frame[1][j] * frame[1][j] + frame[2][j] * frame[2][j]);
        if (!(l > QB_ZERO_VECTOR_LENGTH)) {
            status = k_bad_data;
            continue;
        }
        for (int i = 0; i < 3; ++i)
            frame[i][j] /= l;
    }
    return status;
}

void scale_orient(double frame[4][3], double factor) {
    if (null_args("scale_orient", frame))
        return;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            frame[i][j] *= factor;
}

double make_nonzero(double value, double eps) {
    eps = fabs(eps);
    if (fabs(value) >= eps)
        return value;
    return value < 0.0 ? -eps : eps;
}

} // extern "C"
