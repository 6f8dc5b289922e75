// Normals where the surface derivatives degenerate: nearly parallel Su and Sv (blended towards
// the derivative of Su x Sv), a vanishing Su or Sv (the next order of Su x Sv, or its one-sided
// limit), and the mixed third derivatives those repairs read.
//
// Notation: der1 = (Su, Sv), der2 = (Suu, Suv, Svv), mixed third derivatives W = (Suuv, Suvv).
// "index" is the degenerate direction: 1 when Su vanishes along a line v = const (the v
// parameter is the one that leaves it), 0 when Sv vanishes along u = const.
#include <geometry/srf_eval.h>

#include <geometry/srf_eval_bspline.h>
#include <geometry/srf_eval_fillet.h>
#include <geometry/srf_eval_hermite.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/minimize.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <sectools/ent_eval.h>
#include <sectools/fcn_spline_approx.h>
#include <sectools/spline.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/srf_domain.h>

#include <cmath>
#include <complex>
#include <string.h>

namespace {

// 1 - cos of the angle below which Su and Sv count as parallel (the dispatcher's 0.99999902).
constexpr double REPAIR_PAR_DERS_COS = 0.99999902;
constexpr double SRF_PAR_DERS_GAP = 9.800000000392828e-7;
// A mixed third derivative shorter than this (squared) is no direction.
constexpr double SRF_DER3_MIN_SQR = 1e-9;
// The normal's limit has converged when two estimates differ by less than this (squared).
constexpr double SRF_NORMAL_LIMIT_TOL_SQR = 1e-18;
// The limit starts this fraction of the definition domain away from the point.
constexpr double SRF_NORMAL_LIMIT_START = 1e-3;
// Below this a range or a part size is zero.
constexpr double SRF_SMALL = 1e-9;

inline void repair_zero3(double* v) {
    v[0] = v[1] = v[2] = 0.0;
}

// out = a X + b Y + c Z for the local system's axes.
inline void repair_rot(const srf_local_sys ls, double a, double b, double c, double* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = ls[i][0] * a + ls[i][1] * b + ls[i][2] * c;
}

// The middle of the definition domain of direction `index` at the surface's own parameter.
double domain_middle(const geom_record* srf, const double uv[2], int index, int side) {
    double range[2];
    if (get_definition_domain(srf, uv[index], side, index, range) != K_OK)
        return uv[index];
    return 0.5 * (range[0] + range[1]);
}

struct normal_limit_data {
    const geom_record* srf;
    double uv[2];
    int index;
    double dir;
    int u_side, v_side;
};

// The unit normal at the offset h from the point along the degenerate direction (mode 1), and
// the convergence test of the limit (mode 0).
int srf_normal_limit_fcn(double h, void* data, int mode, int, double* values) {
    const normal_limit_data& d = *static_cast<const normal_limit_data*>(data);
    if (mode == 0)
        return dot(values, values) > SRF_NORMAL_LIMIT_TOL_SQR ? 33 : 0;
    double uv[2] = {d.uv[0], d.uv[1]};
    uv[d.index] += d.dir * h;
    double der1[6];
    int status = eval_srf_limit(d.srf, uv, d.u_side, d.v_side, nullptr, der1, nullptr, nullptr);
    if (status != K_OK && status != SRF_DER3_NONE && status != SRF_DER3_NO_UUU &&
        status != SRF_DER3_NO_VVV)
        return status;
    double n[3];
    cross(der1, der1 + 3, n);
    if (normalize_vector(n, values) != 0)
        repair_zero3(values);
    else if (d.srf->orient < 0)
        scvec(-1.0, values, values);
    return 0;
}

// Cylindrical coordinates: the mixed third derivatives of (r cos t, r sin t, z) from those of the
// inner surface (r, t, z), whose derivatives up to the second order come from its evaluation.
// With q = r e^{it} as a complex number, q's derivatives follow by Leibniz's rule.
void cyl_mixed_der3(const srf_local_sys ls, const double in[3], const double d1[6],
                    const double d2[9], const double w[6], double* out) {
    using cd = std::complex<double>;
    const cd i(0.0, 1.0);
    const double r = in[0];
    const double ru = d1[0], tu = d1[1], rv = d1[3], tv = d1[4];
    const double ruu = d2[0], tuu = d2[1], ruv = d2[3], tuv = d2[4], rvv = d2[6], tvv = d2[7];
    const double ruuv = w[0], tuuv = w[1], zuuv = w[2], ruvv = w[3], tuvv = w[4], zuvv = w[5];
    const cd e = std::exp(i * in[1]);
    const cd eu = i * tu * e, ev = i * tv * e;
    const cd euu = (i * tuu - tu * tu) * e, euv = (i * tuv - tu * tv) * e;
    const cd evv = (i * tvv - tv * tv) * e;
    const cd euuv = (i * tuuv - 2.0 * tu * tuv) * e + (i * tuu - tu * tu) * (i * tv) * e;
    const cd euvv = (i * tuvv - tuv * tv - tu * tvv) * e + (i * tuv - tu * tv) * (i * tv) * e;
    const cd quuv = ruuv * e + ruu * ev + 2.0 * ruv * eu + 2.0 * ru * euv + rv * euu + r * euuv;
    const cd quvv = ruvv * e + rvv * eu + 2.0 * ruv * ev + 2.0 * rv * euv + ru * evv + r * euvv;
    repair_rot(ls, quuv.real(), quuv.imag(), zuuv, out);
    repair_rot(ls, quvv.real(), quvv.imag(), zuvv, out + 3);
}

// Hermite grids: the iso-line splines come straight from the grid. Pass 0 runs along v at the
// point's u (Su, so the spline's second derivative is Suvv), pass 1 along u (Sv, giving Suuv).
int iso_der3_from_grid(const geom_record* srf, const double uv[2], double* out, double* out2) {
    double w[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, w2[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int status = K_OK;
    for (int pass = 0; pass < 2 && status == K_OK; ++pass) {
        sec_entity* spline = alloc_spline();
        if (!spline)
            return K_FAILED;
        const int index = pass; // 0: Su along the v line; 1: Sv along the u line
        status = splsrf_iso_spline(srf, index, uv[index], spline);
        if (status == K_OK) {
            double d2[3], d3[3];
            const int s = eval_spline_ent(spline, uv[1 - index], 0, nullptr, nullptr, d2, d3);
            if (s != K_OK && s != SPL_THIRD_AT_KNOT)
                status = s;
            // Suvv from the v line, Suuv from the u line.
            copy_vector(d2, w + (index == 0 ? 3 : 0));
            copy_vector(d3, w2 + (index == 0 ? 3 : 0));
        }
        release_spline(spline);
    }
    if (status != K_OK)
        return status;
    if (srf->geom_type == CYL_SPLSRF) {
        const prim_cyl_splsrf& p = srf->srf_prim_ptr->cyl_splsrf;
        double in[3], d1[6], d2[9];
        status = eval_splsrf_low(&p.splsrf, 1, uv, in, d1, d2, nullptr, nullptr);
        if (status != K_OK && status != SRF_DER3_NONE && status != SRF_DER3_NO_UUU &&
            status != SRF_DER3_NO_VVV)
            return status;
        double mapped[6];
        cyl_mixed_der3(p.local_sys, in, d1, d2, w, mapped);
        memcpy(w, mapped, sizeof(mapped));
    }
    if (out)
        memcpy(out, w, sizeof(w));
    if (out2)
        memcpy(out2, w2, sizeof(w2));
    return K_OK;
}

struct iso_der_data {
    const geom_record* srf;
    double fixed; // the parameter held fixed
    int running;  // 0: u runs (Sv wanted), 1: v runs (Su wanted)
};

} // namespace

extern "C" {
// The first derivative across an iso line at the running parameter t (value, and with der its
// derivative along the line), for the spline approximation of the other surface types.
int srf_iso_der_fcn(double t, void* data, double* value, double* der) {
    const iso_der_data& d = *static_cast<const iso_der_data*>(data);
    double uv[2];
    uv[d.running] = t;
    uv[1 - d.running] = d.fixed;
    double der1[6], der2[9];
    int status = eval_srf_low(d.srf, uv, nullptr, der1, der ? der2 : nullptr, nullptr, nullptr);
    if (value)
        copy_vector(der1 + (d.running == 1 ? 0 : 3), value);
    if (der)
        copy_vector(der2 + 3, der); // Suv: the derivative of Su along v, and of Sv along u
    return status == SRF_DER3_NONE || status == SRF_DER3_NO_UUU || status == SRF_DER3_NO_VVV
               ? K_OK
               : status;
}
}

namespace {

// srf_iso_der_fcn in the evaluator form of the spline approximation (no second derivative is
// ever asked for).
int iso_der_approx_eval(double t, void* data, double* pnt, double* der1, double* /*der2*/) {
    return srf_iso_der_fcn(t, data, pnt, der1);
}

// The spline approximation of the derivative across the iso line (end conditions 3 at both
// ends, started from the two ends of [t0, t1], within tol, passes without limit) fills `spline`.
int iso_der_spline_approx(sec_entity* spline, double t0, double t1, iso_der_data* data,
                          double tol) {
    const double params[2] = {t0, t1};
    return approx_fcn_with_spline_std_place(spline, SEC_TAN_START | SEC_TAN_END, 2, params,
                                            &iso_der_approx_eval, data, tol, -1);
}

// Other types: the splines approximate the derivative along the iso lines over the envelope.
int iso_der3_by_approx(const geom_record* srf, const double uv[2], double* out) {
    double e = get_new_part_eps();
    const double size = get_part_size();
    if (size > SRF_SMALL) {
        const double* lo = srf->outline[0];
        const double* hi = srf->outline[1];
        e *= dist(lo, hi) / size;
    }
    double w[6];
    for (int pass = 0; pass < 2; ++pass) {
        const int running = pass == 0 ? 1 : 0; // v runs first
        const int fixed = 1 - running;
        const double q = 0.25 * (srf->envlp[1][fixed] - srf->envlp[0][fixed]);
        const double tol = q > SRF_SMALL ? e / q : e;
        iso_der_data data{srf, uv[fixed], running};
        sec_entity* spline = alloc_spline();
        if (!spline)
            return K_FAILED;
        int status = iso_der_spline_approx(spline, srf->envlp[0][running], srf->envlp[1][running],
                                           &data, tol);
        if (status == K_OK) {
            double d2[3];
            status = eval_spline_ent(spline, uv[running], 0, nullptr, nullptr, d2, nullptr);
            if (status == SPL_THIRD_AT_KNOT)
                status = K_OK;
            copy_vector(d2, w + (running == 1 ? 3 : 0));
        }
        release_spline(spline);
        if (status != K_OK)
            return status;
    }
    if (out)
        memcpy(out, w, sizeof(w));
    return K_OK;
}

} // namespace

int srf_iso_der3_by_spline(const geom_record* srf, const double uv[2], double* out, double* out2) {
    if (!srf || !uv || !srf->srf_prim_ptr) {
        dbg_err_crash("srf_iso_der3_by_spline", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (out2 && srf->geom_type != SPLSRF)
        return K_NOT_IMPLEMENTED;
    if (srf->geom_type == SPLSRF || srf->geom_type == CYL_SPLSRF)
        return iso_der3_from_grid(srf, uv, out, out2);
    return iso_der3_by_approx(srf, uv, out);
}

int srf_mixed_der3(const geom_record* srf, const double uv[2], double* out) {
    if (!srf || !uv || !out || !srf->srf_prim_ptr) {
        dbg_err_crash("srf_mixed_der3", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const srf_prim* prim = srf->srf_prim_ptr;
    const double c = std::cos(uv[0]), s = std::sin(uv[0]);
    memset(out, 0, 6 * sizeof(double));
    switch (srf->geom_type) {
    case PLANE:
    case CYLINDER:
    case TAB_CYL:
        return K_OK;
    case CONE:
        // The direction of the true Suuv, -w tan(half_angle) (c X + s Y) / w: it stays one where
        // the apex makes Suuv vanish.
        repair_rot(prim->cone.local_sys, -c, -s, 0.0, out);
        return K_OK;
    case OFFSET_CONE:
        repair_rot(prim->offset_cone.local_sys, -c, -s, 0.0, out);
        return K_OK;
    case TORUS: {
        const prim_torus& p = prim->torus;
        const double cb = std::cos(uv[1]), sb = std::sin(uv[1]), r2 = p.radius2;
        repair_rot(p.local_sys, r2 * sb * c, r2 * sb * s, 0.0, out);
        repair_rot(p.local_sys, r2 * cb * s, -r2 * cb * c, 0.0, out + 3);
        return K_OK;
    }
    case RULED_SRF: {
        const prim_ruled_srf& p = prim->ruled_srf;
        double g1[3], g2[3];
        if (eval_section_entity_limit(p.curve_1, uv[0], 0, nullptr, nullptr, g1) != K_OK ||
            eval_section_entity_limit(p.curve_2, uv[0], 0, nullptr, nullptr, g2) != K_OK)
            return K_FAILED;
        repair_rot(p.local_sys, g2[0] - g1[0], g2[1] - g1[1], g2[2] - g1[2], out);
        return K_OK;
    }
    case SRF_REV: {
        // Point R Rz(u) G(v) + O: Suuv = R Rz''(u) G'(v), whose z part is zero, and
        // Suvv = R Rz'(u) G''(v).
        const prim_srf_rev& p = prim->srf_rev;
        double g1[3], g2[3];
        if (eval_section_entity_limit(p.curve, uv[1], 0, nullptr, g1, g2) != K_OK)
            return K_FAILED;
        repair_rot(p.local_sys, -(c * g1[0] - s * g1[1]), -(s * g1[0] + c * g1[1]), 0.0, out);
        repair_rot(p.local_sys, -s * g2[0] - c * g2[1], c * g2[0] - s * g2[1], 0.0, out + 3);
        return K_OK;
    }
    case FILLET_SRF: {
        // Su = -s R + c (T x R), R = P - Cn, differentiated along v.
        double P[3], Cn[3], T[3], P1[3], Cn1[3], T1[3], P2[3], Cn2[3], T2[3];
        int status = eval_filsrf(&prim->fillet_srf, uv[1], P, Cn, T, P1, Cn1, T1, P2, Cn2, T2);
        if (status != K_OK && status != SRF_DER3_NO_VVV)
            return K_FAILED;
        double r[3], r1[3], r2[3], a[3], b[3], tr1[3], tr2[3];
        vsub3(P, Cn, r);
        vsub3(P1, Cn1, r1);
        vsub3(P2, Cn2, r2);
        cross(T1, r, a); // (T x R)' = T' x R + T x R'
        cross(T, r1, b);
        vadd(a, b, tr1);
        cross(T2, r, a); // (T x R)'' = T'' x R + 2 T' x R' + T x R''
        cross(T1, r1, b);
        lincom(1.0, a, 2.0, b, tr2);
        cross(T, r2, a);
        vadd(tr2, a, tr2);
        lincom(-c, r1, -s, tr1, out);
        lincom(-s, r2, c, tr2, out + 3);
        return K_OK;
    }
    case B_SPLSRF:
        return bsrf_der3_mixed(&prim->b_splsrf, uv, out) == K_OK ? K_OK : K_FAILED;
    case HUGE_B_SPLSRF: // its net lies in chunked arrays
        return bsrf_der3_mixed_huge(&prim->b_splsrf, uv, out) == K_OK ? K_OK : K_FAILED;
    case SPLSRF2DER: {
        int status = eval_splsrf2der_mixed(&prim->splsrf2der, srf->orient, uv, nullptr, nullptr,
                                           nullptr, out, nullptr, nullptr);
        return status == K_OK || status == SRF_DER3_NONE || status == SRF_DER3_NO_UUU ||
                       status == SRF_DER3_NO_VVV
                   ? K_OK
                   : K_FAILED;
    }
    default:
        return srf_iso_der3_by_spline(srf, uv, out, nullptr) == K_OK ? K_OK : K_FAILED;
    }
}

int blend_srf_normal_par_ders(const geom_record* srf, const double uv[2], const double* der1,
                              const double* der2, double a, double b, double k, double* normal) {
    if (!srf || !uv || !der1 || !normal) {
        dbg_err_crash("blend_srf_normal_par_ders", "NULL pointer");
        return K_INVALID_INPUT;
    }
    double local_der2[9];
    if (!der2) {
        int status = eval_srf_low(srf, uv, nullptr, nullptr, local_der2, nullptr, nullptr);
        if (status != K_OK && status != SRF_DER3_NONE && status != SRF_DER3_NO_UUU &&
            status != SRF_DER3_NO_VVV)
            return status;
        der2 = local_der2;
    }
    const double *su = der1, *sv = der1 + 3;
    const double *suu = der2, *suv = der2 + 3, *svv = der2 + 6;
    double nu[3], nv[3], t[3];
    // The derivatives of Su x Sv, each turned towards the middle of its direction's domain.
    cross(suu, sv, nu);
    cross(su, suv, t);
    vadd(nu, t, nu);
    if ((uv[0] - domain_middle(srf, uv, 0, 0)) * srf->orient > 0.0)
        scvec(-1.0, nu, nu);
    cross(suv, sv, nv);
    cross(su, svv, t);
    vadd(nv, t, nv);
    if ((uv[1] - domain_middle(srf, uv, 1, 0)) * srf->orient > 0.0)
        scvec(-1.0, nv, nv);
    double n[3];
    vadd(nu, nv, n);
    // w runs from 0 (Su parallel to Sv) to 1 (at the parallel threshold).
    const double w = (1.0 - std::fabs(k) * REPAIR_PAR_DERS_COS / (std::sqrt(a) * std::sqrt(b))) /
                     SRF_PAR_DERS_GAP;
    double blend[3];
    lincom(1.0 - w, n, w, normal, blend);
    double unit[3];
    if (normalize_vector(blend, unit) == 0)
        copy_vector(unit, normal);
    return K_OK;
}

int srf_normal_limit(const geom_record* srf, const double uv[2], int index, const double range[2],
                     int u_side, int v_side, double* normal) {
    if (!srf || !uv || !range || !normal || (index != 0 && index != 1)) {
        dbg_err_crash("srf_normal_limit", "NULL pointer");
        return K_INVALID_INPUT;
    }
    // Approach from the inside of the domain.
    const double x = uv[index];
    normal_limit_data data{
        srf, {uv[0], uv[1]}, index, range[0] + range[1] >= 2.0 * x ? 1.0 : -1.0, u_side, v_side};
    const double h0 = (range[1] - range[0]) * SRF_NORMAL_LIMIT_START;
    int status = limit(3, srf_normal_limit_fcn, &data, h0, normal);
    if (status != K_OK)
        repair_zero3(normal);
    return status;
}

int fix_zero_srf_normal(const geom_record* srf, const double uv[2], const double* der1,
                        const double* der2, double* normal, int u_side, int v_side) {
    if (!srf || !uv || !normal) {
        dbg_err_crash("fix_zero_srf_normal", "NULL pointer");
        return K_INVALID_INPUT;
    }
    double d1[6], d2[9];
    if (!der1 || !der2) {
        int status = eval_srf_limit(srf, uv, u_side, v_side, nullptr, d1, d2, nullptr);
        if (status != K_OK && status != SRF_DER3_NONE && status != SRF_DER3_NO_UUU &&
            status != SRF_DER3_NO_VVV)
            return status;
        der1 = d1;
        der2 = d2;
    }
    const double *su = der1, *sv = der1 + 3, *suv = der2 + 3;
    const int index = dot(sv, sv) > dot(su, su) ? 1 : 0;
    // The leading term of Su x Sv as the parameter leaves the degenerate line.
    double n[3], unit[3];
    if (index == 1)
        cross(suv, sv, n);
    else
        cross(su, suv, n);
    bool found = normalize_vector(n, unit) == 0;
    if (!found) {
        double w[6];
        const double* third = w + (index == 1 ? 3 : 0);
        int status = srf_mixed_der3(srf, uv, w);
        if (status != K_OK || dot(third, third) < SRF_DER3_MIN_SQR)
            status = srf_iso_der3_by_spline(srf, uv, w, nullptr);
        if (status == K_OK) {
            if (index == 1)
                cross(third, sv, n);
            else
                cross(su, third, n);
            found = normalize_vector(n, unit) == 0;
        }
    }
    double range[2];
    const int side = index == 1 ? v_side : u_side;
    if (get_definition_domain(srf, uv[index], side, index, range) != K_OK) {
        range[0] = srf->envlp[0][index];
        range[1] = srf->envlp[1][index];
    }
    if (!found)
        return srf_normal_limit(srf, uv, index, range, u_side, v_side, normal);
    if ((uv[index] - 0.5 * (range[0] + range[1])) * srf->orient > 0.0)
        scvec(-1.0, unit, unit);
    copy_vector(unit, normal);
    return K_OK;
}
