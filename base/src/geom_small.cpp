// Boxes, segments, polylines, polygons, pullback, curvature, the Hermite basis, rays and
// parameter lists. Small fixed-size problems solved inline on the stack; no static state
// (re-entrant) and no allocation, except that merge_params_to_first grows the caller's array.
#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <string.h>

#include <math.h>

#include "math_internal.h"

#include "vec_sym3.h"

using qb_math::k_pi;
using qb_math::null_args;

namespace {

double small_dot3(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double small_len3(const double* v) {
    return sqrt(small_dot3(v, v));
}
void cross3(const double* a, const double* b, double* out) {
    double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

void empty_box(double* box, int dim) {
    for (int i = 0; i < dim; ++i) {
        box[i] = QB_EMPTY_BOX_BOUND;
        box[dim + i] = -QB_EMPTY_BOX_BOUND;
    }
}

bool box_is_empty(const double* box, int dim) {
    for (int i = 0; i < dim; ++i)
        if (box[i] > box[dim + i])
            return true;
    return false;
}

// Liang-Barsky clipping of p0 + s (p1 - p0), s in [0, 1], against the box: true when some part
// of the segment lies in the box (boundary included).
bool segment_meets_box(const double* p0, const double* p1, const double* box) {
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < 2; ++k) {
        double d = p1[k] - p0[k];
        double a = box[k] - p0[k], b = box[k + 2] - p0[k];
        if (d == 0.0) {
            if (a > 0.0 || b < 0.0)
                return false;
            continue;
        }
        double s0 = a / d, s1 = b / d;
        if (s0 > s1) {
            double t = s0;
            s0 = s1, s1 = t;
        }
        if (s0 > lo)
            lo = s0;
        if (s1 < hi)
            hi = s1;
        if (lo > hi)
            return false;
    }
    return true;
}

// ---- Polygons (test_poly). Notation: P the polygon's points, c its count, edge k runs from
// P[k] to P[(k + 1) % c]; only x and y are read.

double poly_size(const qb_polygon& p) {
    double lo[2] = {p.points[0][0], p.points[0][1]}, hi[2] = {lo[0], lo[1]};
    for (int32_t k = 1; k < p.count; ++k)
        for (int d = 0; d < 2; ++d) {
            lo[d] = fmin(lo[d], p.points[k][d]);
            hi[d] = fmax(hi[d], p.points[k][d]);
        }
    return fmax(hi[0] - lo[0], hi[1] - lo[1]);
}

// Twice the signed area (positive counter-clockwise), summed about P[0] to keep the terms small.
double poly_area2(const qb_polygon& p) {
    const double* o = p.points[0];
    double sum = 0.0;
    for (int32_t k = 1; k + 1 < p.count; ++k) {
        const double* a = p.points[k];
        const double* b = p.points[k + 1];
        sum += (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    }
    return sum;
}

// Squared 2D distance from q to the segment a-b.
double seg_dist2_2d(const double* q, const double* a, const double* b) {
    double ex = b[0] - a[0], ey = b[1] - a[1];
    double qx = q[0] - a[0], qy = q[1] - a[1];
    double len2 = ex * ex + ey * ey;
    double t = len2 > 0.0 ? (qx * ex + qy * ey) / len2 : 0.0;
    t = fmin(1.0, fmax(0.0, t));
    double dx = qx - t * ex, dy = qy - t * ey;
    return dx * dx + dy * dy;
}

// 1 inside, 0 outside (even-odd rule), -1 within eps of the boundary.
int pnt_side_of_poly(const double* q, const qb_polygon& p, double eps) {
    bool inside = false;
    for (int32_t k = 0; k < p.count; ++k) {
        const double* a = p.points[k];
        const double* b = p.points[(k + 1) % p.count];
        if (seg_dist2_2d(q, a, b) <= eps * eps)
            return -1;
        if ((a[1] > q[1]) != (b[1] > q[1])) {
            double x = a[0] + (q[1] - a[1]) / (b[1] - a[1]) * (b[0] - a[0]);
            if (q[0] < x)
                inside = !inside;
        }
    }
    return inside ? 1 : 0;
}

// Whether loop j lies inside loop i: decided by the first point of j off i's boundary; when
// every point of j is on it the loops coincide and the lower index is the outer one.
bool poly_contains(const qb_polygon* polys, int32_t i, int32_t j, double eps_i) {
    for (int32_t k = 0; k < polys[j].count; ++k) {
        int side = pnt_side_of_poly(polys[j].points[k], polys[i], eps_i);
        if (side >= 0)
            return side == 1;
    }
    return i < j;
}

} // namespace

extern "C" {

// ---- Boxes ----

void update_box(double box[6], const double point[3], int init) {
    if (null_args("update_box", box, point))
        return;
    for (int i = 0; i < 3; ++i) {
        if (init) {
            box[i] = box[i + 3] = point[i];
            continue;
        }
        if (point[i] < box[i])
            box[i] = point[i];
        if (point[i] > box[i + 3])
            box[i + 3] = point[i];
    }
}

void update_outline(double box[6], const double other[6], int init) {
    if (null_args("update_outline", box, other))
        return;
    for (int i = 0; i < 6; ++i) {
        if (init) {
            box[i] = other[i];
            continue;
        }
        if (i < 3 ? other[i] < box[i] : other[i] > box[i])
            box[i] = other[i];
    }
}

void copy_envlp(const double* source, double destination[4]) {
    if (null_args("copy_envlp", destination))
        return;
    if (!source)
        return empty_box(destination, 2);
    for (int i = 0; i < 4; ++i)
        destination[i] = source[i];
}

void copy_outline(const double* source, double destination[6]) {
    if (null_args("copy_outline", destination))
        return;
    if (!source)
        return empty_box(destination, 3);
    for (int i = 0; i < 6; ++i)
        destination[i] = source[i];
}

int outline_x_outline_epsilon(const double a[6], const double b[6], double eps) {
    if (null_args("outline_x_outline_epsilon", a, b))
        return 0;
    if (box_is_empty(a, 3) || box_is_empty(b, 3))
        return 0;
    for (int i = 0; i < 3; ++i) {
        double hi = a[i + 3] < b[i + 3] ? a[i + 3] : b[i + 3];
        double lo = a[i] > b[i] ? a[i] : b[i];
        if (hi - lo < -eps)
            return 0;
    }
    return 1;
}

void transform_outline(const double frame[4][3], const double in[6], double out[6]) {
    if (null_args("transform_outline", in, out))
        return;
    if (!frame || box_is_empty(in, 3))
        return copy_outline(in, out);
    double r[6];
    for (int c = 0; c < 8; ++c) {
        double p[3] = {(c & 1) ? in[3] : in[0], (c & 2) ? in[4] : in[1], (c & 4) ? in[5] : in[2]};
        trfxpnt(frame, p, p);
        update_box(r, p, c == 0);
    }
    copy_outline(r, out);
}

void outline_x_matrix4(const double in[6], const double m4[4][4], double out[6]) {
    if (null_args("outline_x_matrix4", in, out))
        return;
    if (!m4 || box_is_empty(in, 3))
        return copy_outline(in, out);
    double r[6];
    for (int c = 0; c < 8; ++c) {
        double p[3] = {(c & 1) ? in[3] : in[0], (c & 2) ? in[4] : in[1], (c & 4) ? in[5] : in[2]};
        point_x_matrix4(p, m4, p);
        update_box(r, p, c == 0);
    }
    copy_outline(r, out);
}

int far_away_point(int32_t n, const double* point, const double* box, double factor) {
    if (null_args("far_away_point", point, box))
        return 0;
    if (n < 1) {
        dbg_err_crash("far_away_point", "bad dimension %d", (int)n);
        return 0;
    }
    if (box_is_empty(box, n))
        return 1;
    double d2 = 0.0;
    for (int32_t i = 0; i < n; ++i)
        d2 += (box[n + i] - box[i]) * (box[n + i] - box[i]);
    double size = sqrt(d2);
    if (size < QB_FAR_BOX_MIN_SIZE)
        size = QB_FAR_BOX_MIN_SIZE;
    double margin = fabs(factor) * size;
    for (int32_t i = 0; i < n; ++i)
        if (point[i] < box[i] - margin || point[i] > box[n + i] + margin)
            return 1;
    return 0;
}

// ---- uv boundary maps ----

void xform_bnd_pnt(const double xform[6], const double* uv, double* out) {
    if (null_args("xform_bnd_pnt", xform, uv, out))
        return;
    double u = xform[0] * uv[0] + xform[1] * uv[1] + xform[4];
    double v = xform[2] * uv[0] + xform[3] * uv[1] + xform[5];
    out[0] = u, out[1] = v;
}

void xform_bnd_pnt_deriv(const double xform[6], const double* duv, double* out) {
    if (null_args("xform_bnd_pnt_deriv", xform, duv, out))
        return;
    double u = xform[0] * duv[0] + xform[1] * duv[1];
    double v = xform[2] * duv[0] + xform[3] * duv[1];
    out[0] = u, out[1] = v;
}

// ---- Segments and polylines ----

int seg_x_seg(const double a0[3], const double a1[3], const double b0[3], const double b1[3],
              double tol, double point[3], double fractions[2]) {
    if (null_args("seg_x_seg", a0, a1, b0, b1))
        return GEOM_BAD_DATA;
    double da[3] = {a1[0] - a0[0], a1[1] - a0[1], a1[2] - a0[2]};
    double db[3] = {b1[0] - b0[0], b1[1] - b0[1], b1[2] - b0[2]};
    double la = small_len3(da), lb = small_len3(db);
    if (!(la >= QB_SEG_MIN_LENGTH) || !(lb >= QB_SEG_MIN_LENGTH))
        return GEOM_BAD_DATA;
    for (int i = 0; i < 3; ++i)
        da[i] /= la, db[i] /= lb;
    double s, t;
    if (ray_x_ray(a0, da, b0, db, &s, &t) != GEOM_OK)
        return GEOM_BAD_DATA;
    if (point)
        for (int i = 0; i < 3; ++i)
            point[i] = a0[i] + s * da[i];
    if (fractions)
        fractions[0] = s / la, fractions[1] = t / lb;
    return (s > -tol && s < la + tol && t > -tol && t < lb + tol) ? GEOM_OK : GEOM_CROSS_OUTSIDE;
}

int seg_x_rect(const double p0[2], const double p1[2], const double box[4]) {
    if (null_args("seg_x_rect", p0, p1, box))
        return 0;
    return segment_meets_box(p0, p1, box) ? 1 : 0;
}

int seg_x_rect_new(const double p0[2], const double p1[2], const double box[4]) {
    if (null_args("seg_x_rect_new", p0, p1, box))
        return 0;
    return segment_meets_box(p0, p1, box) ? 1 : 0;
}

int proj_pnt_to_segment(const double point[3], const double a[3], const double b[3], double tol,
                        double* t, double* distance) {
    if (null_args("proj_pnt_to_segment", point, a, b))
        return 0;
    double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double w[3] = {point[0] - a[0], point[1] - a[1], point[2] - a[2]};
    double l2 = small_dot3(d, d);
    double l = sqrt(l2);
    if (!(l > QB_ZERO_VECTOR_LENGTH)) {
        if (t)
            *t = 0.0;
        if (distance)
            *distance = small_len3(w);
        return 0;
    }
    double s = small_dot3(w, d) / l2;
    if (t)
        *t = s;
    if (distance) {
        double r[3] = {w[0] - s * d[0], w[1] - s * d[1], w[2] - s * d[2]};
        *distance = small_len3(r);
    }
    double along = s * l;
    return (along >= -tol && along <= l + tol) ? 1 : 0;
}

double dist_pnt3d_polyline_sqr_w_par(const double point[3], int32_t n, const double points[][3],
                                     int32_t mode, int32_t* segment, double* fraction) {
    if (null_args("dist_pnt3d_polyline_sqr_w_par", point, points))
        return -1.0;
    if (n < 1) {
        dbg_err_crash("dist_pnt3d_polyline_sqr_w_par", "bad point count %d", (int)n);
        return -1.0;
    }
    int32_t best_seg = 0;
    double best_frac = 0.0;
    double best = dist_sqr(point, points[0]); // a single point: that point
    for (int32_t i = 0; i + 1 < n; ++i) {
        const double* p = points[i];
        const double* q = points[i + 1];
        double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        double w[3] = {point[0] - p[0], point[1] - p[1], point[2] - p[2]};
        double l2 = small_dot3(d, d);
        double s = l2 > 0.0 ? small_dot3(w, d) / l2 : 0.0;
        // Mode 1 lets the open ends run on, so a point beyond an end gets a parameter beyond it.
        bool open_lo = mode == 1 && i == 0;
        bool open_hi = mode == 1 && i + 2 == n;
        if (s < 0.0 && !open_lo)
            s = 0.0;
        if (s > 1.0 && !open_hi)
            s = 1.0;
        double r[3] = {w[0] - s * d[0], w[1] - s * d[1], w[2] - s * d[2]};
        double e = small_dot3(r, r);
        if (i == 0 || e < best)
            best = e, best_seg = i, best_frac = s;
    }
    if (segment)
        *segment = best_seg;
    if (fraction)
        *fraction = best_frac;
    return best;
}

// ---- Vectors in derivatives ----

int pullback(const double der1[2][3], const double vec[3], double out[2]) {
    if (null_args("pullback", der1, vec, out)) {
        if (out)
            out[0] = out[1] = 0.0;
        return GEOM_BAD_DATA;
    }
    const double* su = der1[0];
    const double* sv = der1[1];
    double e = small_dot3(su, su), f = small_dot3(su, sv), g = small_dot3(sv, sv);
    double det = e * g - f * f;
    // det = |Su x Sv|^2; compare its root with the sine tolerance times |Su| |Sv|.
    if (!(e > 0.0 && g > 0.0) || !(det > QB_DEGENERATE_SINE * QB_DEGENERATE_SINE * e * g)) {
        out[0] = out[1] = 0.0;
        return GEOM_BAD_DATA;
    }
    double pu = small_dot3(vec, su), pv = small_dot3(vec, sv);
    double a = (g * pu - f * pv) / det;
    double b = (e * pv - f * pu) / det;
    out[0] = a, out[1] = b;
    return GEOM_OK;
}

int pullback_nm(int32_t n, const double vecs[][3], const double target[3], double* coef,
                double* magnitude) {
    if (null_args("pullback_nm", vecs, target, coef))
        return GEOM_BAD_DATA;
    if (n < 1) {
        dbg_err_crash("pullback_nm", "bad count %d", (int)n);
        return GEOM_BAD_DATA;
    }
    // c = V^T (V V^T)^+ target with V the 3 x n matrix of the vectors: only a 3 x 3 Gram
    // matrix is inverted, so n costs nothing but the two passes over the vectors.
    double g[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int32_t k = 0; k < n; ++k)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                g[i][j] += vecs[k][i] * vecs[k][j];
    double w[3], q[3][3];
    qb_detail::sym3_eigen(g, w, q);
    double wmax = fmax(fabs(w[0]), fmax(fabs(w[1]), fabs(w[2])));
    if (!(wmax > 0.0)) {
        for (int32_t k = 0; k < n; ++k)
            coef[k] = 0.0;
        if (magnitude)
            *magnitude = 0.0;
        return GEOM_BAD_DATA;
    }
    // Pseudo-inverse: eigenvalues below the degeneracy level (squared, as g holds squares)
    // belong to directions the vectors do not reach.
    double cut = QB_DEGENERATE_SINE * QB_DEGENERATE_SINE * wmax;
    double y[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        if (!(w[k] > cut))
            continue;
        double proj = (q[0][k] * target[0] + q[1][k] * target[1] + q[2][k] * target[2]) / w[k];
        for (int i = 0; i < 3; ++i)
            y[i] += proj * q[i][k];
    }
    double m2 = 0.0;
    for (int32_t k = 0; k < n; ++k) {
        coef[k] = small_dot3(vecs[k], y);
        m2 += coef[k] * coef[k];
    }
    if (magnitude)
        *magnitude = sqrt(m2);
    return GEOM_OK;
}

// ---- Curvature ----

int calc_princ_curv(const double der1[2][3], const double der2[3][3], const double normal[3],
                    double tol, double utol, double vtol, double curvatures[2], int32_t* flag,
                    double directions[2][3]) {
    (void)utol, (void)vtol;
    if (null_args("calc_princ_curv", der1, der2, normal, curvatures))
        return GEOM_BAD_DATA;
    const double* su = der1[0];
    const double* sv = der1[1];
    double n[3];
    if (normalize_vector(normal, n) != 0)
        return GEOM_DEGENERATE_POINT;
    double e = small_dot3(su, su), f = small_dot3(su, sv), g = small_dot3(sv, sv);
    double det = e * g - f * f;
    if (!(sqrt(e) > QB_ZERO_VECTOR_LENGTH && sqrt(g) > QB_ZERO_VECTOR_LENGTH) ||
        !(det > QB_DEGENERATE_SINE * QB_DEGENERATE_SINE * e * g))
        return GEOM_DEGENERATE_POINT;
    double l = small_dot3(der2[0], n), m = small_dot3(der2[1], n), nn = small_dot3(der2[2], n);
    // Eigenvalues of the shape operator S = I^-1 II: k^2 - 2 H k + K = 0. H^2 - K is formed as
    // ((s11 - s22) / 2)^2 + s12 s21 of S itself: at an umbilic both terms vanish with the data,
    // where H^2 and K would cancel down to their rounding.
    double h = (e * nn + g * l - 2.0 * f * m) / (2.0 * det);
    double half_gap = (g * l - e * nn) / (2.0 * det);
    double off = (g * m - f * nn) * (e * m - f * l) / (det * det);
    double disc = half_gap * half_gap + off;
    double root = disc > 0.0 ? sqrt(disc) : 0.0;
    double k1 = h + root, k2 = h - root;
    double scale = fmax(fabs(k1), fabs(k2));
    double gap = tol > 0.0 ? tol : QB_UMBILIC_RELATIVE * scale;
    int32_t distinct = (k1 - k2 > gap) ? 1 : 0;
    curvatures[0] = k1, curvatures[1] = k2;
    if (flag)
        *flag = distinct;
    if (!directions)
        return GEOM_OK;
    double d1[3];
    if (distinct) {
        // (du, dv) spans the null space of II - k1 I; take the better conditioned row.
        double r0a = l - k1 * e, r0b = m - k1 * f;
        double r1a = m - k1 * f, r1b = nn - k1 * g;
        double du, dv;
        if (r0a * r0a + r0b * r0b >= r1a * r1a + r1b * r1b)
            du = -r0b, dv = r0a;
        else
            du = -r1b, dv = r1a;
        for (int i = 0; i < 3; ++i)
            d1[i] = du * su[i] + dv * sv[i];
        if (normalize_vector(d1, d1) != 0)
            normalize_vector(su, d1);
    } else {
        normalize_vector(su, d1);
    }
    double d2[3];
    cross3(n, d1, d2);
    normalize_vector(d2, d2);
    for (int i = 0; i < 3; ++i)
        directions[0][i] = d1[i], directions[1][i] = d2[i];
    return GEOM_OK;
}

int calc_curvature(const double d1[3], const double d2[3], const double* normal, double* k) {
    if (null_args("calc_curvature", d1, d2, k))
        return GEOM_BAD_DATA;
    *k = 0.0;
    double l = small_len3(d1);
    if (!(l > QB_ZERO_VECTOR_LENGTH))
        return GEOM_BAD_DATA;
    double c[3];
    cross3(d1, d2, c);
    if (!normal) {
        *k = small_len3(c) / (l * l * l);
        return GEOM_OK;
    }
    double n[3];
    if (normalize_vector(normal, n) != 0)
        return GEOM_BAD_DATA;
    *k = small_dot3(c, n) / (l * l * l);
    return GEOM_OK;
}

int calc_curvature_vect(const double d1[3], const double d2[3], double out[3]) {
    if (null_args("calc_curvature_vect", d1, d2, out))
        return GEOM_BAD_DATA;
    double l2 = small_dot3(d1, d1);
    if (!(sqrt(l2) > QB_ZERO_VECTOR_LENGTH)) {
        out[0] = out[1] = out[2] = 0.0;
        return GEOM_BAD_DATA;
    }
    double td = small_dot3(d1, d2);
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = d2[i] / l2 - (td / (l2 * l2)) * d1[i];
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
    return GEOM_OK;
}

int get_dir_der2nd(const double der1[2][3], const double der2[3][3], const double a[3],
                   double out[3]) {
    if (null_args("get_dir_der2nd", der1, der2, a, out)) {
        if (out)
            out[0] = out[1] = out[2] = 0.0;
        return GEOM_BAD_DATA;
    }
    double pq[2];
    if (pullback(der1, a, pq) != GEOM_OK) {
        out[0] = out[1] = out[2] = 0.0;
        return GEOM_BAD_DATA;
    }
    const double p = pq[0], q = pq[1];
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = p * p * der2[0][i] + 2.0 * p * q * der2[1][i] + q * q * der2[2][i];
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
    return GEOM_OK;
}

// ---- Hermite basis ----

void hermite3_low(double t, double h[4], double d1[4], double d2[4], double d3[4]) {
    double t2 = t * t, t3 = t2 * t;
    if (h) {
        h[0] = 2.0 * t3 - 3.0 * t2 + 1.0;
        h[1] = -2.0 * t3 + 3.0 * t2;
        h[2] = t3 - 2.0 * t2 + t;
        h[3] = t3 - t2;
    }
    if (d1) {
        d1[0] = 6.0 * t2 - 6.0 * t;
        d1[1] = -6.0 * t2 + 6.0 * t;
        d1[2] = 3.0 * t2 - 4.0 * t + 1.0;
        d1[3] = 3.0 * t2 - 2.0 * t;
    }
    if (d2) {
        d2[0] = 12.0 * t - 6.0;
        d2[1] = -12.0 * t + 6.0;
        d2[2] = 6.0 * t - 4.0;
        d2[3] = 6.0 * t - 2.0;
    }
    if (d3) {
        d3[0] = 12.0;
        d3[1] = -12.0;
        d3[2] = 6.0;
        d3[3] = 6.0;
    }
}

void hermite3(double t, double h[4], double d1[4], double d2[4]) {
    hermite3_low(t, h, d1, d2, nullptr);
}

// ---- Rays and angles ----

int ray_x_ray(const double p1[3], const double d1[3], const double p2[3], const double d2[3],
              double* s, double* t) {
    if (null_args("ray_x_ray", p1, d1, p2, d2))
        return GEOM_BAD_DATA;
    double a = small_dot3(d1, d1), b = small_dot3(d1, d2), c = small_dot3(d2, d2);
    double det = a * c - b * b; // |d1 x d2|^2
    if (!(sqrt(a) > QB_ZERO_VECTOR_LENGTH && sqrt(c) > QB_ZERO_VECTOR_LENGTH) ||
        !(det > QB_DEGENERATE_SINE * QB_DEGENERATE_SINE * a * c))
        return GEOM_BAD_DATA;
    double w[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    double e = small_dot3(w, d1), f = small_dot3(w, d2);
    // Closest approach: (p1 + s d1 - p2 - t d2) normal to d1 and to d2.
    double ss = (c * e - b * f) / det;
    double tt = (b * e - a * f) / det;
    if (s)
        *s = ss;
    if (t)
        *t = tt;
    return GEOM_OK;
}

int solve_for_theta(double a, double b, double c, double theta[2]) {
    if (null_args("solve_for_theta", theta))
        return 0;
    double r = hypot(a, b);
    if (!(r > 0.0) || !isfinite(r) || !isfinite(c))
        return 0;
    // a cos x + b sin x = r cos(x - phi) = -c.
    double phi = atan2(b, a);
    double q = -c / r;
    if (fabs(q) > 1.0 + QB_DOUBLE_ROOT_GAP)
        return 0;
    if (fabs(q) >= 1.0 - QB_DOUBLE_ROOT_GAP) {
        double x = q > 0.0 ? phi : phi + k_pi;
        adjust_angle(0.0, &x);
        if (x <= -k_pi)
            x += 2.0 * k_pi;
        theta[0] = x;
        return 1;
    }
    double w = acos(q);
    double x0 = phi - w, x1 = phi + w;
    adjust_angle(0.0, &x0);
    adjust_angle(0.0, &x1);
    // The window of adjust_angle is [-pi, pi); the roots are reported in (-pi, pi].
    if (x0 <= -k_pi)
        x0 += 2.0 * k_pi;
    if (x1 <= -k_pi)
        x1 += 2.0 * k_pi;
    theta[0] = fmin(x0, x1);
    theta[1] = fmax(x0, x1);
    return 2;
}

int32_t num_dif_vals(const double* values, int32_t n, double tol) {
    if (n <= 0)
        return 0;
    if (null_args("num_dif_vals", values))
        return 0;
    int32_t count = 1;
    double last = values[0];
    for (int32_t i = 1; i < n; ++i)
        if (values[i] - last > tol) {
            ++count;
            last = values[i];
        }
    return count;
}

int test_poly(qb_polygon* polygons, int32_t n, int32_t nested, int32_t sense) {
    if (n < 0 || (sense != 1 && sense != -1)) {
        dbg_err_crash("test_poly", "bad argument: %d polygons, sense %d", n, sense);
        return GEOM_BAD_DATA;
    }
    if (n > 0 && null_args("test_poly", polygons))
        return GEOM_BAD_DATA;
    for (int32_t i = 0; i < n; ++i)
        if (polygons[i].flag == nullptr || polygons[i].count < 0 ||
            (polygons[i].count > 0 && polygons[i].points == nullptr)) {
            dbg_err_crash("test_poly", "polygon %d: no flag word or no points", i);
            return GEOM_BAD_DATA;
        }
    for (int32_t i = 0; i < n; ++i) {
        const qb_polygon& p = polygons[i];
        *p.flag &= ~1;
        if (p.count < 3)
            continue;
        double size = poly_size(p);
        double area2 = poly_area2(p);
        if (!(fabs(area2) > QB_POLY_RELATIVE_EPS * size * size))
            continue;
        int32_t depth = 0;
        if (nested) {
            for (int32_t j = 0; j < n; ++j) {
                const qb_polygon& q = polygons[j];
                if (j == i || q.count < 3)
                    continue;
                double q_size = poly_size(q);
                if (!(fabs(poly_area2(q)) > QB_POLY_RELATIVE_EPS * q_size * q_size))
                    continue;
                if (poly_contains(polygons, j, i, QB_POLY_RELATIVE_EPS * q_size))
                    ++depth;
            }
        }
        int required = (depth % 2 == 0) ? sense : -sense;
        int actual = area2 > 0.0 ? 1 : -1;
        if (actual != required)
            *p.flag |= 1;
    }
    return GEOM_OK;
}

int merge_params_to_first(void* first, const void* second, double tol) {
    if (null_args("merge_params_to_first", first, second))
        return GEOM_BAD_DATA;
    double** first_array = static_cast<double**>(first);
    double* const* second_array = static_cast<double* const*>(second);
    int32_t size = 0;
    int32_t n = 0, m = 0;
    if (*first_array != nullptr) {
        xar_params(first, &size, &n, nullptr, nullptr);
        if (size != static_cast<int32_t>(sizeof(double))) {
            dbg_err_crash("merge_params_to_first", "first array: elements of %d bytes", size);
            return GEOM_BAD_DATA;
        }
    }
    if (*second_array != nullptr) {
        xar_params(second, &size, &m, nullptr, nullptr);
        if (size != static_cast<int32_t>(sizeof(double))) {
            dbg_err_crash("merge_params_to_first", "second array: elements of %d bytes", size);
            return GEOM_BAD_DATA;
        }
    }
    // Not (a <= b) so that a NaN counts as out of order too.
    for (int32_t k = 1; k < n; ++k)
        if (!((*first_array)[k - 1] <= (*first_array)[k])) {
            dbg_err_crash("merge_params_to_first", "first list out of order at %d", k);
            return GEOM_BAD_DATA;
        }
    for (int32_t k = 1; k < m; ++k)
        if (!((*second_array)[k - 1] <= (*second_array)[k])) {
            dbg_err_crash("merge_params_to_first", "second list out of order at %d", k);
            return GEOM_BAD_DATA;
        }
    if (m == 0 || *first_array == *second_array)
        return GEOM_OK;
    if (!(tol >= 0.0))
        tol = 0.0;
    if (*first_array == nullptr) {
        *first_array = static_cast<double*>(xar_alloc(0, sizeof(double), m));
        if (*first_array == nullptr)
            return GEOM_BAD_DATA;
    }
    if (xar_resize(first, n + m) != XAR_OK)
        return GEOM_BAD_DATA;
    // Merged from the top down into the room just made, so that no first value is overwritten
    // before it is read: the write position never falls below the next first value to read.
    double* f = *first_array;
    const double* g = *second_array;
    int32_t i = n - 1, j = m - 1, w = n + m;
    while (j >= 0) {
        if (i >= 0 && f[i] >= g[j]) {
            f[--w] = f[i--];
            continue;
        }
        double v = g[j--];
        bool near_below = i >= 0 && v - f[i] <= tol;
        bool near_above = w < n + m && f[w] - v <= tol;
        if (!near_below && !near_above)
            f[--w] = v;
    }
    // The first values below every second value are already in place (w == i + 1 then).
    int32_t kept = n + m - w + (i + 1);
    if (w > i + 1)
        memmove(f + i + 1, f + w, static_cast<size_t>(n + m - w) * sizeof(double));
    return xar_resize(first, kept) == XAR_OK ? GEOM_OK : GEOM_BAD_DATA;
}

int point_within_outline(const double point[3], const double box[6], double tol) {
    if (point == nullptr || box == nullptr)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (!(point[i] >= box[i] - tol && point[i] <= box[i + 3] + tol))
            return 0;
    return 1;
}

int pnt_in_poly(const double point[3], const double (*polygon)[3], int32_t n) {
    if (point == nullptr || polygon == nullptr || n < 3)
        return 0;
    // Count the edges that a ray from the point towards +x crosses.
    int inside = 0;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        const double* a = polygon[i];
        const double* b = polygon[j];
        if ((a[1] > point[1]) != (b[1] > point[1])) {
            const double x = a[0] + (point[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
            if (point[0] < x)
                inside = !inside;
        }
    }
    return inside;
}

} // extern "C"
