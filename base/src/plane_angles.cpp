// Eigenvectors of symmetric 3 x 3 matrices and the plane-angle helpers.
#include <qb/eigen3.h>
#include <qb/plane_angles.h>
#include <qb/report.h>
#include <qb/vec.h>

#include <math.h>

#include "vec_sym3.h"

namespace {

constexpr double k_two_pi_pa = 6.283185307179586476925286766559;
// Rounding of one turn: an angle this close outside the window counts as inside it.
constexpr double k_window_slack = 1e-12;

} // namespace

void jacobi3(const double a[3][3], double w[3], double v[3][3]) {
    if (!a || !w || !v) {
        dbg_err_crash("jacobi3", "NULL pointer");
        return;
    }
    double q[3][3];
    qb_detail::sym3_eigen(a, w, q);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            v[k][i] = q[i][k];
}

int set_degen_eig_vects(const double w[3], double v[3][3], double rel_tol) {
    if (!w || !v) {
        dbg_err_crash("set_degen_eig_vects", "NULL pointer");
        return 0;
    }
    double big = fmax(fabs(w[0]), fmax(fabs(w[1]), fabs(w[2])));
    double tol = fmax(rel_tol * big, 1e-300);
    const bool e01 = fabs(w[0] - w[1]) <= tol, e02 = fabs(w[0] - w[2]) <= tol,
               e12 = fabs(w[1] - w[2]) <= tol;
    if ((e01 && e02) || (e01 && e12) || (e02 && e12)) {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                v[k][i] = k == i ? 1.0 : 0.0;
        return 1;
    }
    int single = -1;
    if (e01)
        single = 2;
    else if (e02)
        single = 1;
    else if (e12)
        single = 0;
    if (single < 0)
        return 3;
    const int p = (single + 1) % 3, r = (single + 2) % 3;
    double u[3], x[3], y[3];
    if (normalize_vector(v[single], u) != VEC_OK)
        return 2;
    normal_vector(u, x);
    cross(u, x, y);
    // Keep the frame right-handed: (v[single], v[p], v[r]) in cyclic order.
    copy_vector(x, v[p]);
    copy_vector(y, v[r]);
    copy_vector(u, v[single]);
    return 2;
}

void adjust_angle_stable(double reference, double* angle) {
    if (!angle) {
        dbg_err_crash("adjust_angle_stable", "NULL pointer");
        return;
    }
    const double half = 0.5 * k_two_pi_pa + k_window_slack;
    if (!isfinite(*angle) || !isfinite(reference))
        return;
    if (*angle >= reference - half && *angle <= reference + half)
        return;
    const double turns = floor((*angle - reference) / k_two_pi_pa + 0.5);
    *angle -= turns * k_two_pi_pa;
}

int between_2_vect2d(const double a[2], const double b[2], const double d[2], double tol) {
    if (!a || !b || !d) {
        dbg_err_crash("between_2_vect2d", "NULL pointer");
        return 0;
    }
    const double la = hypot(a[0], a[1]), lb = hypot(b[0], b[1]), ld = hypot(d[0], d[1]);
    if (!(la > 0.0) || !(lb > 0.0) || !(ld > 0.0))
        return 0;
    // Counter-clockwise angles from a, in [0, 2 pi).
    auto ccw_from_a = [&](const double* x) {
        double ang = atan2(a[0] * x[1] - a[1] * x[0], a[0] * x[0] + a[1] * x[1]);
        return ang < 0.0 ? ang + k_two_pi_pa : ang;
    };
    const double sweep = ccw_from_a(b), at = ccw_from_a(d);
    const double slack = tol > 0.0 ? tol / ld : 0.0;
    return (at <= sweep + slack || at >= k_two_pi_pa - slack) ? 1 : 0;
}

int floating_equal(double a, double b) {
    return float_equal_eps_zero_eps(a, b, QB_FLOATING_EQUAL_EPS, QB_FLOATING_EQUAL_EPS);
}

void rotate_plus_90(const double v[3], double out[3]) {
    if (v == nullptr || out == nullptr) {
        dbg_err_crash("rotate_plus_90", "NULL pointer");
        return;
    }
    const double x = v[0];
    out[0] = -v[1];
    out[1] = x;
    out[2] = v[2];
}
