// Type-wise comparison of the data of two surface records.
#include <geometry/srf_compare.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/sort.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_equal.h>
#include <sectools/ent_eval.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>

#include <cmath>
#include <initializer_list>

namespace {

// Compatibility fixes of the comparison.
constexpr int32_t fix_cmp_curves_placed = 1378;    // ruled, revolved, extruded: curves placed
constexpr int32_t fix_cmp_signed_axis = 422;       // revolved: the axes' signed cosine
constexpr int32_t fix_cmp_tab_axes_parallel = 275; // extruded: parallel axes suffice
constexpr int32_t fix_cmp_new_float = 1789;        // spline tangents: the newer comparisons
constexpr int32_t fix_cmp_zero_both = 4602;        // two small values equal whatever their sign
constexpr int32_t fix_cmp_spline_tol = 3742;       // the spline tolerance handed in is used

constexpr double cmp_frame_tol = 1e-9;      // local systems and spline knots and points
constexpr double cmp_axis_cos = 0.99999902; // parallel axes of surfaces of revolution
constexpr double cmp_spline_tol_min = 1e-15;

int cmp_orients(const geom_record* g1, const geom_record* g2) {
    return (g1->orient < 0 ? -1 : 1) * (g2->orient < 0 ? -1 : 1);
}

bool cmp_same_frames(const double a[4][3], const double b[4][3]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(a[i][j] - b[i][j]) <= cmp_frame_tol))
                return false;
    return true;
}

// The oldest tangent comparison: an absolute difference within tol, or both values below the
// zero threshold.
int cmp_float_equal_abs(double a, double b, double tol, double zero_eps) {
    if (std::fabs(a) < zero_eps && std::fabs(b) < zero_eps)
        return 1;
    return std::fabs(a - b) <= tol ? 1 : 0;
}

int cmp_tangent_equal(double a, double b, double tol) {
    if (!cur_fix_is_on(fix_cmp_new_float))
        return cmp_float_equal_abs(a, b, tol, cmp_frame_tol);
    return float_equal_by_fix(a, b, cmp_frame_tol, tol);
}

bool cmp_vectors_equal(const double (*a)[3], const double (*b)[3], int32_t n, double tol,
                       int (*eq)(double, double, double)) {
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            if (!eq(a[i][k], b[i][k], tol))
                return false;
    return true;
}

int cmp_fix_float(double a, double b, double tol) {
    return float_equal_by_fix(a, b, cmp_frame_tol, tol);
}

// The placement that lifts along local z by h.
void cmp_lift(double h, double out[4][3]) {
    copy_matrix(nullptr, out);
    out[3][2] = h;
}

// p composed with a lift of the first curve by h1 and the inverse lift of the second by h2.
void cmp_lifted(const double p[4][3], double h1, double h2, double out[4][3]) {
    double l1[4][3], l2[4][3], t[4][3];
    cmp_lift(h1, l1);
    cmp_lift(-h2, l2);
    trfxtrf(p, l1, t);
    trfxtrf(l2, t, out);
}

// The placement of g1's local system seen in g2's; false when g2's cannot be inverted.
bool cmp_relative(const double l1[4][3], const double l2[4][3], double out[4][3]) {
    double inv[4][3];
    if (invtranf(l2, inv) != 0)
        return false;
    trfxtrf(inv, l1, out);
    return true;
}

const srf_prim* cmp_prim(const geom_record* g, int32_t type) {
    if (!g || g->geom_type != type || !g->srf_prim_ptr)
        return nullptr;
    return g->srf_prim_ptr;
}

int cmp_ruled_placed(const prim_ruled_srf& a, const prim_ruled_srf& b, double tol) {
    double p[4][3], q[4][3];
    if (!cmp_relative(a.local_sys, b.local_sys, p))
        return 0;
    int c = 1;
    int r = equal_ent_trf(a.curve_1, b.curve_1, p, 0, tol);
    if (r != 1 && r != -1) {
        cmp_lifted(p, a.height, 0.0, q);
        r = equal_ent_trf(a.curve_2, b.curve_1, q, 0, tol);
        c = -1;
        if (r != 1 && r != -1)
            return 0;
    }
    // The remaining pair, each second curve lifted by its own surface's height.
    if (c == 1) {
        cmp_lifted(p, a.height, b.height, q);
        if (equal_ent_trf(a.curve_2, b.curve_2, q, 0, tol) != r)
            return 0;
    } else {
        cmp_lifted(p, 0.0, b.height, q);
        if (equal_ent_trf(a.curve_1, b.curve_2, q, 0, tol) != r)
            return 0;
    }
    return r * c;
}

// The start of a curve, or its point at 0.5 when the start cannot be had.
bool cmp_curve_point(const sec_entity* e, double t, double out[3]) {
    return e && eval_section_entity(e, t, out, nullptr, nullptr) == K_OK;
}

} // namespace

extern "C" {

double spline_same_tol(double t) {
    return cur_fix_is_on(fix_cmp_spline_tol) ? t : cmp_spline_tol_min;
}

int float_equal_by_fix(double a, double b, double zero_eps, double tol) {
    if (cur_fix_is_on(fix_cmp_zero_both))
        return float_equal_eps_zero_eps(a, b, tol, zero_eps);
    return float_equal_eps_zero_eps_2(a, b, tol, zero_eps);
}

int same_splsrf_data(const prim_splsrf* d1, const prim_splsrf* d2, double tol) {
    if (!d1 || !d2)
        return 0;
    const int32_t nu = xar_count(&d1->u_params), nv = xar_count(&d1->v_params);
    if (nu != xar_count(&d2->u_params) || nv != xar_count(&d2->v_params))
        return 0;
    const int32_t n = nu * nv;
    if (n == 0)
        return nu == 0 && nv == 0 ? 1 : 0;
    if (!same_array(d1->u_params, d2->u_params, nu, cmp_frame_tol) ||
        !same_array(d1->v_params, d2->v_params, nv, cmp_frame_tol))
        return 0;
    if (!same_array_3d(d1->i_points, d2->i_points, n, cmp_frame_tol))
        return 0;
    const double(*a[3])[3] = {d1->u_tangts, d1->v_tangts, d1->uv_deriv};
    const double(*b[3])[3] = {d2->u_tangts, d2->v_tangts, d2->uv_deriv};
    for (int k = 0; k < 3; ++k) {
        if (!a[k] || !b[k])
            return 0;
        if (!cmp_vectors_equal(a[k], b[k], n, tol, cmp_tangent_equal))
            return 0;
    }
    return 1;
}

int same_splsrf2der_data(const prim_splsrf2der* d1, const prim_splsrf2der* d2, double tol) {
    if (!d1 || !d2)
        return 0;
    // The head of the record is a Hermite net's.
    prim_splsrf h1{}, h2{};
    const prim_splsrf2der* d[2] = {d1, d2};
    prim_splsrf* h[2] = {&h1, &h2};
    for (int i = 0; i < 2; ++i) {
        h[i]->i_points = d[i]->i_points;
        h[i]->u_tangts = d[i]->u_tangts;
        h[i]->v_tangts = d[i]->v_tangts;
        h[i]->uv_deriv = d[i]->uv_deriv;
        h[i]->u_params = d[i]->u_params;
        h[i]->v_params = d[i]->v_params;
    }
    if (!same_splsrf_data(&h1, &h2, tol))
        return 0;
    const double(*a[4])[3] = {d1->u_der2[0], d1->u_der2[1], d1->v_der2[0], d1->v_der2[1]};
    const double(*b[4])[3] = {d2->u_der2[0], d2->u_der2[1], d2->v_der2[0], d2->v_der2[1]};
    for (int k = 0; k < 4; ++k) {
        const int32_t n = xar_count(&a[k]);
        if (n != xar_count(&b[k]))
            return 0;
        if (n > 0 && !cmp_vectors_equal(a[k], b[k], n, tol, cmp_fix_float))
            return 0;
    }
    for (int k = 0; k < 4; ++k) {
        const double* x = d1->der4[k];
        const double* y = d2->der4[k];
        if (!x && !y)
            continue;
        if (!x || !y)
            return 0;
        for (int c = 0; c < 3; ++c)
            if (!float_equal_by_fix(x[c], y[c], cmp_frame_tol, tol))
                return 0;
    }
    return 1;
}

int same_b_splsrf_data(const prim_b_splsrf* p1, const prim_b_splsrf* p2,
                       const double placement[4][3], double tol) {
    if (!p1 || !p2)
        return 0;
    if (p1->degree[0] != p2->degree[0] || p1->degree[1] != p2->degree[1])
        return 0;
    if ((p1->weights == nullptr) != (p2->weights == nullptr))
        return 0;
    const int32_t nu = xar_count(&p1->u_params), nv = xar_count(&p1->v_params);
    const int32_t nw = xar_count(&p1->weights), nc = xar_count(&p1->c_pnts);
    if (nu != xar_count(&p2->u_params) || nv != xar_count(&p2->v_params) ||
        nw != xar_count(&p2->weights) || nc != xar_count(&p2->c_pnts))
        return 0;
    if ((nu > 0 && !same_array(p1->u_params, p2->u_params, nu, tol)) ||
        (nv > 0 && !same_array(p1->v_params, p2->v_params, nv, tol)) ||
        (nw > 0 && !same_array(p1->weights, p2->weights, nw, tol)))
        return 0;
    if (p1->weights && placement) {
        // Homogeneous points: the weight carries the translation.
        if (nw != nc)
            return 0;
        double m4[4][4];
        matrix_to_matrix4(placement, m4);
        for (int32_t i = 0; i < nc; ++i) {
            double q[3];
            weighted_point_x_matrix4(p1->c_pnts[i], p1->weights[i], m4, q);
            for (int c = 0; c < 3; ++c)
                if (!(std::fabs(q[c] - p2->c_pnts[i][c]) <= tol))
                    return 0;
        }
        return 1;
    }
    return same_array_3d_trf(p1->c_pnts, p2->c_pnts, nc, placement, tol);
}

int same_srf_by_sampling(const geom_record* g1, const double placement1[4][3],
                         const geom_record* g2, const double placement2[4][3], double tol) {
    if (!g1 || !g2 || !g1->srf_prim_ptr || !g2->srf_prim_ptr)
        return 0;
    // fmin and fmax pass over a NaN: every bound is checked first.
    for (const geom_record* g : {g1, g2})
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 2; ++k)
                if (!std::isfinite(g->envlp[i][k]))
                    return 0;
    double lo[2], hi[2];
    for (int k = 0; k < 2; ++k) {
        lo[k] = std::fmin(g1->envlp[0][k], g2->envlp[0][k]);
        hi[k] = std::fmax(g1->envlp[1][k], g2->envlp[1][k]);
        if (!std::isfinite(lo[k]) || !std::isfinite(hi[k]) || !(hi[k] > lo[k]))
            return 0;
    }
    const double du = 0.1 * (hi[0] - lo[0]), dv = 0.1 * (hi[1] - lo[1]);
    const double t2 = tol * tol;
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            const double uv[2] = {lo[0] + i * du, lo[1] + j * dv};
            double p[3], q[3], pw[3], qw[3];
            if (eval_srf(g1, uv, p, nullptr, nullptr, nullptr) != K_OK ||
                eval_srf(g2, uv, q, nullptr, nullptr, nullptr) != K_OK)
                return 0;
            trfxpnt(placement1, p, pw);
            trfxpnt(placement2, q, qw);
            if (!(dist_sqr(pw, qw) <= t2))
                return 0;
        }
    }
    return cmp_orients(g1, g2);
}

int same_coons_srf(const geom_record* g1, const geom_record* g2, double tol) {
    const srf_prim* a = cmp_prim(g1, COONS);
    const srf_prim* b = cmp_prim(g2, COONS);
    if (!a || !b)
        return 0;
    const prim_coons& x = a->coons;
    const prim_coons& y = b->coons;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (!(dist(x.point_matrix[i][j], y.point_matrix[i][j]) <= tol))
                return 0;
    if (equal_ent(x.p_le_ent, y.p_le_ent, tol) != 1 ||
        equal_ent(x.p_ri_ent, y.p_ri_ent, tol) != 1 ||
        equal_ent(x.p_dn_ent, y.p_dn_ent, tol) != 1 || equal_ent(x.p_up_ent, y.p_up_ent, tol) != 1)
        return 0;
    return cmp_orients(g1, g2);
}

int same_splsrf(const geom_record* g1, const geom_record* g2, double tol, double spline_tol) {
    (void)tol;
    const srf_prim* a = cmp_prim(g1, SPLSRF);
    const srf_prim* b = cmp_prim(g2, SPLSRF);
    if (!a || !b)
        return 0;
    return same_splsrf_data(&a->splsrf, &b->splsrf, spline_same_tol(spline_tol))
               ? cmp_orients(g1, g2)
               : 0;
}

int same_fillet_srf(const geom_record* g1, const geom_record* g2, double tol, double spline_tol) {
    const srf_prim* a = cmp_prim(g1, FILLET_SRF);
    const srf_prim* b = cmp_prim(g2, FILLET_SRF);
    if (!a || !b)
        return 0;
    const prim_fillet_srf& x = a->fillet_srf;
    const prim_fillet_srf& y = b->fillet_srf;
    if (!equal_spline_ent(x.pnt_spline, y.pnt_spline, tol, tol, tol, spline_tol) ||
        !equal_spline_ent(x.tan_spline, y.tan_spline, tol, tol, tol, spline_tol) ||
        !equal_spline_ent(x.ctr_spline, y.ctr_spline, tol, tol, tol, spline_tol))
        return 0;
    return cmp_orients(g1, g2);
}

int same_ruled_srf(const geom_record* g1, const geom_record* g2, double tol) {
    const srf_prim* a = cmp_prim(g1, RULED_SRF);
    const srf_prim* b = cmp_prim(g2, RULED_SRF);
    if (!a || !b)
        return 0;
    const prim_ruled_srf& x = a->ruled_srf;
    const prim_ruled_srf& y = b->ruled_srf;
    if (cur_fix_is_on(fix_cmp_curves_placed)) {
        const int r = cmp_ruled_placed(x, y, tol);
        return r * cmp_orients(g1, g2);
    }
    if (!(std::fabs(x.height - y.height) <= tol) || !cmp_same_frames(x.local_sys, y.local_sys))
        return 0;
    if (equal_ent(x.curve_1, y.curve_1, tol) != 1 || equal_ent(x.curve_2, y.curve_2, tol) != 1)
        return 0;
    return cmp_orients(g1, g2);
}

int same_srf_rev(const geom_record* g1, const geom_record* g2, double tol) {
    const srf_prim* a = cmp_prim(g1, SRF_REV);
    const srf_prim* b = cmp_prim(g2, SRF_REV);
    if (!a || !b)
        return 0;
    const prim_srf_rev& x = a->srf_rev;
    const prim_srf_rev& y = b->srf_rev;
    double z1[3], o1[3], z2[3], o2[3];
    unpack_sys(x.local_sys, nullptr, nullptr, z1, o1);
    unpack_sys(y.local_sys, nullptr, nullptr, z2, o2);
    if (!cur_fix_is_on(fix_cmp_curves_placed)) {
        const double c = dot(z1, z2);
        const double cs = cur_fix_is_on(fix_cmp_signed_axis) ? c : std::fabs(c);
        if (!(cs >= cmp_axis_cos) || !(dist(o1, o2) <= tol))
            return 0;
        return equal_ent(x.curve, y.curve, tol) == 1 ? cmp_orients(g1, g2) : 0;
    }
    const int e = isvecpar(z1, z2);
    if (e == 0)
        return 0;
    double s[3];
    vsub3(o1, o2, s);
    if (vector_length(s) > tol && isvecpar(s, z2) == 0)
        return 0;
    // g1's profile in g2's frame: z to e z, moved along the axis by the axial distance.
    double m[4][3];
    copy_matrix(nullptr, m);
    m[1][1] = e;
    m[2][2] = e;
    m[3][2] = dot(z2, s);
    const int r = equal_ent_trf(x.curve, y.curve, m, 0, tol);
    if (r != 1 && r != -1)
        return 0;
    return cmp_orients(g1, g2) * r * e;
}

int same_tab_cyl(const geom_record* g1, const geom_record* g2, double tol) {
    const srf_prim* a = cmp_prim(g1, TAB_CYL);
    const srf_prim* b = cmp_prim(g2, TAB_CYL);
    if (!a || !b)
        return 0;
    const prim_tab_cyl& x = a->tab_cyl;
    const prim_tab_cyl& y = b->tab_cyl;
    double x1[3], y1[3], z1[3], o1[3], x2[3], y2[3], z2[3], o2[3];
    unpack_sys(x.local_sys, x1, y1, z1, o1);
    unpack_sys(y.local_sys, x2, y2, z2, o2);
    if (cur_fix_is_on(fix_cmp_curves_placed)) {
        if (isvecpar(z1, z2) == 0)
            return 0;
        double p[4][3];
        if (!cmp_relative(x.local_sys, y.local_sys, p))
            return 0;
        double pa[3], pb[3];
        if (!cmp_curve_point(x.curve, 0.0, pa) || !cmp_curve_point(y.curve, 0.0, pb)) {
            if (!cmp_curve_point(x.curve, 0.5, pa) || !cmp_curve_point(y.curve, 0.5, pb))
                return 0;
        }
        double q[3];
        trfxpnt(p, pa, q);
        // Along the extrusion the curves may sit at any height.
        p[3][2] -= q[2] - pb[2];
        if (equal_ent_trf(x.curve, y.curve, p, 0, tol) != 1)
            return 0;
        return cmp_orients(g1, g2) * (p[2][2] < 0.0 ? -1 : 1);
    }
    if (cur_fix_is_on(fix_cmp_tab_axes_parallel)) {
        if (isvecpar(x1, x2) == 0 || isvecpar(y1, y2) == 0 || isvecpar(z1, z2) == 0)
            return 0;
        double s[3];
        vsub3(o1, o2, s);
        if (!(vector_length(s) <= 0.5 * tol) && isvecpar(s, z2) == 0)
            return 0;
    } else if (!cmp_same_frames(x.local_sys, y.local_sys)) {
        return 0;
    }
    return equal_ent(x.curve, y.curve, tol) == 1 ? cmp_orients(g1, g2) : 0;
}

int same_b_splsrf(const geom_record* g1, const geom_record* g2, double tol) {
    const srf_prim* a = cmp_prim(g1, B_SPLSRF);
    const srf_prim* b = cmp_prim(g2, B_SPLSRF);
    if (!a || !b)
        return 0;
    return same_b_splsrf_data(&a->b_splsrf, &b->b_splsrf, nullptr, tol) ? cmp_orients(g1, g2) : 0;
}

int same_cyl_splsrf(const geom_record* g1, const geom_record* g2, double tol, double spline_tol) {
    (void)tol;
    const srf_prim* a = cmp_prim(g1, CYL_SPLSRF);
    const srf_prim* b = cmp_prim(g2, CYL_SPLSRF);
    if (!a || !b)
        return 0;
    if (!cmp_same_frames(a->cyl_splsrf.local_sys, b->cyl_splsrf.local_sys))
        return 0;
    return same_splsrf_data(&a->cyl_splsrf.splsrf, &b->cyl_splsrf.splsrf,
                            spline_same_tol(spline_tol))
               ? cmp_orients(g1, g2)
               : 0;
}

int same_splsrf2der(const geom_record* g1, const geom_record* g2, double tol, double spline_tol) {
    (void)tol;
    const srf_prim* a = cmp_prim(g1, SPLSRF2DER);
    const srf_prim* b = cmp_prim(g2, SPLSRF2DER);
    if (!a || !b)
        return 0;
    return same_splsrf2der_data(&a->splsrf2der, &b->splsrf2der, spline_same_tol(spline_tol))
               ? cmp_orients(g1, g2)
               : 0;
}

int is_same_srf_by_type(const geom_record* g1, const geom_record* g2, double tol,
                        double spline_tol) {
    if (g1 == g2)
        return g1 ? 1 : 0;
    if (!g1 || !g2 || g1->geom_type != g2->geom_type || !g1->srf_prim_ptr || !g2->srf_prim_ptr)
        return 0;
    switch (g1->geom_type) {
    case COONS:
        return same_coons_srf(g1, g2, tol);
    case SPLSRF:
        return same_splsrf(g1, g2, tol, spline_tol);
    case FILLET_SRF:
        return same_fillet_srf(g1, g2, tol, spline_tol);
    case RULED_SRF:
        return same_ruled_srf(g1, g2, tol);
    case SRF_REV:
        return same_srf_rev(g1, g2, tol);
    case TAB_CYL:
        return same_tab_cyl(g1, g2, tol);
    case B_SPLSRF:
        return same_b_splsrf(g1, g2, tol);
    case CYL_SPLSRF:
        return same_cyl_splsrf(g1, g2, tol, spline_tol);
    case SPLSRF2DER:
        return same_splsrf2der(g1, g2, tol, spline_tol);
    default:
        // Surfaces whose data belong to the interface side are not compared here.
        if (is_reparm_split_srf(g1) || is_reparm_split_srf(g2) || is_intf_fillet_srf(g1) ||
            is_intf_fillet_srf(g2))
            return 0;
        return same_srf_by_sampling(g1, nullptr, g2, nullptr, tol);
    }
}

int is_same_srf_by_type_tol(const geom_record* g1, const geom_record* g2, double tol) {
    return is_same_srf_by_type(g1, g2, tol, cmp_spline_tol_min);
}

} // extern "C"
