// Conic arcs as rational quadratic B-spline segments.
//
// A rational quadratic with end weights 1 and middle weight w over the control triangle P0, P1,
// P2 passes through the point with barycentric coordinates (a, b, c) exactly when
// w = b / (2 sqrt(a c)): the barycentric coordinates of its point at s are proportional to
// (1-s)^2, 2 s (1-s) w, s^2.
#include <sectools/conic_bspline.h>

#include <cmath>

#include "bspline_access.h"
#include <kernel/status.h>
#include <qb/vec.h>

namespace {

// Least-squares coefficients (x, y) of v = x e + y f: the 2 x 2 normal equations. False when e
// and f are (nearly) parallel.
bool conic_solve2(const double e[3], const double f[3], const double v[3], double* x, double* y) {
    const double ee = dot(e, e), ff = dot(f, f), ef = dot(e, f);
    const double det = ee * ff - ef * ef;
    if (!(det > 1e-12 * ee * ff))
        return false;
    const double ev = dot(e, v), fv = dot(f, v);
    *x = (ev * ff - fv * ef) / det;
    *y = (fv * ee - ev * ef) / det;
    return true;
}

} // namespace

int is_conic_b_spline_ent(const sec_entity* entity, double* shape) {
    bsp_ref r;
    if (!bsp_ref_of(const_cast<sec_entity*>(entity), &r))
        return 0;
    if (*r.degree != 2 || !bsp_rational(r) || bsp_nknots(r) != 6 || bsp_npnts(r) != 3 ||
        bsp_nwts(r) != 3)
        return 0;
    constexpr double END_TOL = 1e-5;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(*bsp_knot(r, i)) > END_TOL || std::fabs(*bsp_knot(r, 3 + i) - 1.0) > END_TOL)
            return 0;
    if (shape) {
        const double w0 = *bsp_wt(r, 0), w1 = *bsp_wt(r, 1), w2 = *bsp_wt(r, 2);
        *shape = w0 * w2 > 0.0 ? w1 / std::sqrt(w0 * w2) : 0.0;
    }
    return 1;
}

int conic_b_spline_from_points(const double start[3], const double end[3],
                               const double start_tan[3], const double end_tan[3],
                               const double middle[3], double* shape, sec_entity* out) {
    bsp_ref r;
    if (!start || !end || !start_tan || !end_tan || !middle || !bsp_ref_of(out, &r))
        return K_DEGENERATE;
    // Apex: start + s T0 = end + t T1 with s, t > 0.
    double chord[3], neg_t1[3];
    vsub3(end, start, chord);
    scvec(-1.0, end_tan, neg_t1);
    double s = 0.0, t = 0.0;
    if (!conic_solve2(start_tan, neg_t1, chord, &s, &t) || !(s > 0.0) || !(t > 0.0))
        return K_DEGENERATE;
    double apex[3];
    lincom(1.0, start, s, start_tan, apex);
    // middle - apex = a (start - apex) + c (end - apex), b = 1 - a - c.
    double e[3], f[3], v[3];
    vsub3(start, apex, e);
    vsub3(end, apex, f);
    vsub3(middle, apex, v);
    double a = 0.0, c = 0.0;
    if (!conic_solve2(e, f, v, &a, &c))
        return K_DEGENERATE;
    const double b = 1.0 - a - c;
    if (!(a > 0.0) || !(c > 0.0) || !(b > 0.0))
        return K_DEGENERATE;
    const double w = b / (2.0 * std::sqrt(a * c));
    *r.degree = 2;
    *r.tan_cond = 0;
    if (!bsp_resize_knots(r, 6) || !bsp_resize_pnts(r, 3) || !bsp_resize_wts(r, 3))
        return K_DEGENERATE;
    for (int i = 0; i < 3; ++i) {
        *bsp_knot(r, i) = 0.0;
        *bsp_knot(r, 3 + i) = 1.0;
    }
    copy_vector(start, bsp_pnt(r, 0));
    scvec(w, apex, bsp_pnt(r, 1));
    copy_vector(end, bsp_pnt(r, 2));
    *bsp_wt(r, 0) = 1.0;
    *bsp_wt(r, 1) = w;
    *bsp_wt(r, 2) = 1.0;
    if (shape)
        *shape = w;
    return K_OK;
}
