// Triangle, segment and box primitives of the mesh pre-intersection, and the two tests that
// classify a tangent contact of two surfaces.
#include <intersect/tri_contact.h>

#include <math.h>

#include <qb/vec.h>
#include <qb/xar.h>

#include <store/fix_bits.h>
#include <store/part_accuracy.h>

namespace {

// Barycentric pair of the vector d (from the corner) in the frame e1, e2, n, taken along n.
void tcp_bary(const double d[3], const double e1[3], const double e2[3], const double n[3],
              double n_sq, double* a, double* b) {
    double w[3];
    cross(d, e2, w);
    *a = dot(w, n) / n_sq;
    cross(e1, d, w);
    *b = dot(w, n) / n_sq;
}

// Strictly opposite sides in the sense of the crossing tests: one at most 0, the other above 0.
bool tcp_opposite(double sp, double sq) {
    return (sp <= 0.0 && sq > 0.0) || (sp > 0.0 && sq <= 0.0);
}

bool tcp_bary_strict(double a, double b) {
    return a >= 0.0 && a < 1.0 && b > 0.0 && b <= 1.0 && a + b <= 1.0;
}

} // namespace

int tri_frame(const double a[3], const double b[3], const double c[3], double e1[3], double e2[3],
              double n[3], double* n_sq) {
    double le1[3], le2[3], ln[3];
    vsub3(b, a, le1);
    vsub3(c, a, le2);
    cross(le1, le2, ln);
    const double sq = dot(ln, ln);
    if (e1)
        copy_vector(le1, e1);
    if (e2)
        copy_vector(le2, e2);
    if (n)
        copy_vector(ln, n);
    if (n_sq)
        *n_sq = sq;
    return sq < TRI_DEGENERATE_NORMAL_SQ ? TRI_FRAME_DEGENERATE : 0;
}

int bary_inside(double a, double b, int slack) {
    if (slack)
        return a > -1e-9 && a < 1.000000001 && b > -1e-9 && b < 1.000000001 && a + b < 1.000000001;
    return tcp_bary_strict(a, b) ? 1 : 0;
}

int seg_pnt_in_tri(const double p[3], const double q[3], double s, int k, const double corner[3],
                   const double e1[3], const double e2[3], const double n[3], double n_sq,
                   double ab[2]) {
    if (!p || !q || !corner || !e1 || !e2 || !n || !(n_sq > 0.0))
        return 0;
    double x[3], d[3];
    lincom(1.0 - s, p, s, q, x);
    vsub3(x, corner, d);
    double a, b;
    tcp_bary(d, e1, e2, n, n_sq, &a, &b);
    if (ab) {
        ab[0] = a;
        ab[1] = b;
    }
    return a >= 0.0 && a < 1.0 && b > 0.0 && b <= 1.0 && a + b <= 1.0 + k * 1e-13;
}

int seg_x_parallelogram(const double corner[3], const double end1[3], const double end2[3],
                        const double p[3], const double q[3], double* a, double* b, double* t) {
    if (!corner || !end1 || !end2 || !p || !q)
        return 0;
    double f1[3], f2[3], n[3];
    vsub3(end1, corner, f1);
    vsub3(end2, corner, f2);
    cross(f1, f2, n);
    const double n_sq = dot(n, n);
    if (n_sq < TRI_DEGENERATE_NORMAL_SQ)
        return 0;
    double dp[3], dq[3];
    vsub3(p, corner, dp);
    vsub3(q, corner, dq);
    const double sp = dot(dp, n);
    const double sq = dot(dq, n);
    if (!tcp_opposite(sp, sq))
        return 0;
    const double tt = sp / (sp - sq);
    double d[3];
    lincom(1.0 - tt, dp, tt, dq, d);
    double ca, cb;
    tcp_bary(d, f1, f2, n, n_sq, &ca, &cb);
    if (!(ca >= 0.0 && ca < 1.0 && cb > 0.0 && cb <= 1.0))
        return 0;
    if (a)
        *a = ca;
    if (b)
        *b = cb;
    if (t)
        *t = tt;
    return 1;
}

double seg_slab_crossing(const double n[3], const double e1[3], const double e2[3],
                         const double p[3], const double q[3], double n_sq) {
    double m[3][3], e12[3];
    cross(n, e1, m[0]);
    cross(n, e2, m[1]);
    vsub3(e1, e2, e12);
    cross(n, e12, m[2]);
    // The third plane passes through the end of e1, the others through the corner.
    double crossings[3];
    int found = 0;
    for (int i = 0; i < 3; ++i) {
        double dp[3], dq[3];
        if (i == 2) {
            vsub3(p, e1, dp);
            vsub3(q, e1, dq);
        } else {
            copy_vector(p, dp);
            copy_vector(q, dq);
        }
        const double sp = dot(dp, m[i]);
        const double sq = dot(dq, m[i]);
        if (tcp_opposite(sp, sq))
            crossings[found++] = sp / (sp - sq);
    }
    if (found == 2)
        return 0.5 * (crossings[0] + crossings[1]);
    if (!(n_sq > 0.0))
        return 1.0;
    double a, b;
    tcp_bary(p, e1, e2, n, n_sq, &a, &b);
    return tcp_bary_strict(a, b) ? 0.0 : 1.0;
}

int seg_x_thick_tri_sides(const double a[3], const double b[3], const double c[3],
                          const double p[3], const double q[3], const double (*offsets)[3],
                          double x, int want_bary, int* code, double* value, double ab[2]) {
    if (code)
        *code = 0;
    if (!a || !b || !c || !p || !q || !code || !value || (want_bary && !ab))
        return 0;
    double e1[3], e2[3], n[3], n_sq;
    tri_frame(a, b, c, e1, e2, n, &n_sq);
    double v[3][3];
    if (offsets) {
        for (int i = 0; i < 3; ++i)
            copy_vector(offsets[i], v[i]);
    } else {
        double un[3];
        if (!(n_sq > 0.0) || !isfinite(n_sq) || normalize_vector(n, un) != 0)
            return 0;
        for (int i = 0; i < 3; ++i)
            copy_vector(un, v[i]);
    }
    const double* corner[3] = {a, b, c};
    double ts[2];
    int found = 0;
    for (int side = 0; side < 3 && found < 2; ++side) {
        const int i = side;
        const int j = (side + 1) % 3;
        double base[3], end1[3], end2[3];
        lincom(1.0, corner[i], -x, v[i], base);
        lincom(1.0, corner[j], -x, v[j], end1);
        lincom(1.0, corner[i], x, v[i], end2);
        double t;
        if (seg_x_parallelogram(base, end1, end2, p, q, nullptr, nullptr, &t))
            ts[found++] = t;
    }
    if (found == 0)
        return 0;
    if (want_bary) {
        *code = 3;
        *value = ts[0];
        const double t = ts[0];
        double pt[3], d[3];
        if (cur_fix_is_on(FIX_THICK_TRI_CROSSING_FROM_P))
            lincom(1.0 - t, p, t, q, pt);
        else
            lincom(t, p, 1.0 - t, q, pt);
        vsub3(pt, a, d);
        if (n_sq > 0.0)
            tcp_bary(d, e1, e2, n, n_sq, &ab[0], &ab[1]);
        else
            ab[0] = ab[1] = 0.0;
        return 1;
    }
    if (found == 2) {
        *code = 4;
        *value = 0.5 * (ts[0] + ts[1]);
        return 1;
    }
    *code = 3;
    double d[3], pa = -1.0, pb = -1.0;
    vsub3(p, a, d);
    if (n_sq > 0.0)
        tcp_bary(d, e1, e2, n, n_sq, &pa, &pb);
    *value = bary_inside(pa, pb, 0) ? 0.0 : 1.0;
    return 1;
}

int seg_box_overlap(const double p[3], const double q[3], const double low[3], const double high[3],
                    double x) {
    for (int i = 0; i < 3; ++i) {
        const double lo = p[i] < q[i] ? p[i] : q[i];
        const double hi = p[i] < q[i] ? q[i] : p[i];
        if (!(hi >= low[i] - x && lo <= high[i] + x))
            return 0;
    }
    return 1;
}

int boxes_overlap_tol(const double low1[3], const double high1[3], const double low2[3],
                      const double high2[3], double tol) {
    for (int i = 0; i < 3; ++i)
        if (!(low1[i] <= high2[i] + tol && low2[i] <= high1[i] + tol))
            return 0;
    return 1;
}

int two_plane_params(const double v1[3], const double n1[3], const double n2[3], const double q[3],
                     const double p[3], const double n3[3], double* s, double* t) {
    *s = 0.0;
    *t = 0.0;
    const double den_s = dot(n3, n1);
    const double den_t = dot(v1, n2);
    if (!(fabs(den_s) > 1e-9) || !(fabs(den_t) > 1e-9))
        return 2;
    *s = (dot(n1, q) - dot(n1, p)) / den_s;
    *t = (dot(n2, p) - dot(n2, q)) / den_t;
    const bool s_in = *s >= 0.0 && *s <= 1.0;
    const bool t_in = *t >= 0.0 && *t <= 1.0;
    return s_in && t_in ? 0 : 1;
}

void box_of_two_pnts(const double p1[3], const double p2[3], double low[3], double high[3]) {
    for (int i = 0; i < 3; ++i) {
        if (p1[i] <= p2[i]) {
            low[i] = p1[i];
            high[i] = p2[i];
        } else {
            low[i] = p2[i];
            high[i] = p1[i];
        }
    }
}

int mesh_cell_point(const mesh_cell_axis axes[3], const int32_t idx[3], double a, double b,
                    double c, int mirror, int permute, double** out1, double** out2, int selector) {
    if (selector < 0)
        return 0;
    double** target = selector > 0 ? out2 : out1;
    if (!axes || !idx || !target)
        return 26;
    double t[3], o[3];
    for (int i = 0; i < 3; ++i) {
        if (axes[i].list) {
            t[i] = axes[i].list[idx[i]];
            o[i] = axes[i].list[idx[i] + 1] - t[i];
        } else {
            t[i] = idx[i] * axes[i].spacing + axes[i].start;
            o[i] = axes[i].spacing;
        }
    }
    const double x = t[0] + o[0] * (mirror ? 1.0 - a - b : a + b);
    const double y = t[1] + o[1] * (mirror ? 1.0 - a : b);
    const double z = t[2] + o[2] * c;
    double pt[3] = {x, y, z};
    if (permute) {
        pt[0] = z;
        pt[1] = x;
        pt[2] = y;
    }
    if (!*target)
        *target = static_cast<double*>(xar_alloc(0, sizeof(double), 48));
    if (!*target || !xar_append(target, 3, pt))
        return 26;
    return 0;
}

int better_param_srf(const double p1[3], const double p2[3], const double d1[2][3],
                     const double d2[2][3], const double n1[3], const double n2[3]) {
    if (!p1 || !p2 || !d1 || !d2 || !n1 || !n2)
        return -1;
    if (!(dist(p1, p2) <= 10.0 * get_new_part_eps()))
        return -1;
    if (!(fabs(dot(n1, n2)) >= 0.99966))
        return -1;
    double s[2];
    const double(*d[2])[3] = {d1, d2};
    for (int i = 0; i < 2; ++i) {
        double w[3];
        cross(d[i][0], d[i][1], w);
        const double w_sq = dot(w, w);
        if (!(w_sq >= 1e-9))
            return -1;
        s[i] = w_sq / (dot(d[i][0], d[i][0]) * dot(d[i][1], d[i][1]));
    }
    const double margin = cur_fix_is_on(FIX_BETTER_PARAM_MARGIN) ? 1e-9 : 0.0;
    return s[0] + margin < s[1] ? 1 : 0;
}

int contact_quad_class(const double m[2][2], const double lin[2], double a, double b, double c) {
    const double size = get_part_size();
    const double e = get_new_part_eps();
    const double q = 0.5 * (m[0][0] * a * a + 2.0 * m[0][1] * a * b + m[1][1] * b * b);
    double l = lin[0] * a + lin[1] * b;
    double cc = c;
    if (cur_fix_is_on(FIX_CONTACT_QUAD_NO_LINEAR)) {
        l = 0.0;
        cc = 0.0;
    }
    if (l < 10.0 * e / size)
        return fabs(q) * size * size < 10.0 * e ? 2 : 1;
    if (2.0 * e * fabs(q) <= l || e * fabs(q) <= fabs(cc * q - 0.25 * l * l))
        return fabs(c) < 0.1 * e ? 0 : -1;
    return 1;
}
