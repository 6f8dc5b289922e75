// Derivatives of the unit normal.
#include <geometry/unit_norm_ders.h>

#include <geometry/frgnsrf.h>
#include <geometry/srf_curvature.h>
#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <store/geom_records.h>
#include <topology/srf_projection.h>
#include <topology/srf_sing_lines.h>

#include <cmath>

namespace {

// Below this |Su x Sv| there is no normal whose turning could be measured.
constexpr double NO_NORMAL = 1e-9;
// Below this squared |N| the offset of a point has no direction; above this |N| no scale.
constexpr double OFFSET_NO_NORMAL_SQR = 1e-9;
constexpr double OFFSET_HUGE_NORMAL = 999999999.9999999;
// The step of the numeric second block.
constexpr double NORM_DER2_STEP = 1e-9;

double unrm_sign(int orient) {
    return orient < 0 ? -1.0 : 1.0;
}

// The derivatives of N = Su x Sv by the product rule: Nu' = Suu x Sv + Su x Suv and
// Nv' = Su x Svv + Suv x Sv.
void unrm_n_ders(const double der1[6], const double der2[9], double nu[3], double nv[3]) {
    const double* su = der1;
    const double* sv = der1 + 3;
    const double* suu = der2;
    const double* suv = der2 + 3;
    const double* svv = der2 + 6;
    double t[3];
    cross(suu, sv, nu);
    cross(su, suv, t);
    vadd(nu, t, nu);
    cross(su, svv, nv);
    cross(suv, sv, t);
    vadd(nv, t, nv);
}

// d(N/L) = (N' - (m . N') m) / L: only the part of N' across m turns the unit vector.
void unrm_first_block(const double m[3], double length, double sigma, const double nu[3],
                      const double nv[3], double nder[6]) {
    const double scale = sigma / length;
    const double mu = dot(m, nu), mv = dot(m, nv);
    for (int k = 0; k < 3; ++k) {
        nder[k] = scale * (nu[k] - mu * m[k]);
        nder[3 + k] = scale * (nv[k] - mv * m[k]);
    }
}

void unrm_zero(double* v, int n) {
    for (int k = 0; k < n; ++k)
        v[k] = 0.0;
}

bool unrm_finite2(const double uv[2]) {
    return std::isfinite(uv[0]) && std::isfinite(uv[1]);
}

} // namespace

void unit_norm_ders(const double der1[6], const double der2[9], int orient, double nder[6]) {
    unit_norm_ders_w_normal(der1, der2, orient, nullptr, nder);
}

void unit_norm_ders_w_normal(const double der1[6], const double der2[9], int orient,
                             const double* unit_normal, double nder[6]) {
    if (nder == nullptr)
        return;
    if (der1 == nullptr || der2 == nullptr) {
        dbg_err_crash("unit_norm_ders", "NULL pointer");
        unrm_zero(nder, 6);
        return;
    }
    double n[3];
    cross(der1, der1 + 3, n);
    const double length = vector_length(n);
    if (!(length >= NO_NORMAL)) {
        unrm_zero(nder, 6);
        return;
    }
    double m[3];
    double sigma = unrm_sign(orient);
    if (unit_normal != nullptr) {
        copy_vector(unit_normal, m);
        // The derivatives of the caller's normal: a normal against the oriented one turns the
        // other way.
        if (sigma * dot(m, n) < 0.0)
            sigma = -sigma;
    } else {
        scvec(1.0 / length, n, m);
    }
    double nu[3], nv[3];
    unrm_n_ders(der1, der2, nu, nv);
    unrm_first_block(m, length, sigma, nu, nv, nder);
}

int unit_norm_all_ders(const double der1[6], const double der2[9], const double* der3, int orient,
                       double nder[6], double* nder2) {
    if (der1 == nullptr || der2 == nullptr || nder == nullptr) {
        dbg_err_crash("unit_norm_all_ders", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (nder2 != nullptr && der3 == nullptr) {
        dbg_err_crash("unit_norm_all_ders", "Missing input der3 data!");
        return K_INVALID_INPUT;
    }
    double n[3];
    cross(der1, der1 + 3, n);
    const double length = vector_length(n);
    if (!(length >= NO_NORMAL)) {
        unrm_zero(nder, 6);
        if (nder2 != nullptr)
            unrm_zero(nder2, 9);
        return UNIT_NORM_NO_NORMAL;
    }
    const double sigma = unrm_sign(orient);
    double m[3];
    scvec(1.0 / length, n, m);
    double nd[2][3];
    unrm_n_ders(der1, der2, nd[0], nd[1]);
    unrm_first_block(m, length, sigma, nd[0], nd[1], nder);
    if (nder2 == nullptr)
        return K_OK;

    const double* su = der1;
    const double* sv = der1 + 3;
    const double* suu = der2;
    const double* suv = der2 + 3;
    const double* svv = der2 + 6;
    const double* suuu = der3;
    const double* suuv = der3 + 3;
    const double* suvv = der3 + 6;
    const double* svvv = der3 + 9;
    // Second derivatives of N by the product rule: Nuu', Nuv', Nvv'.
    double ndd[3][3], t[3];
    cross(suuu, sv, ndd[0]);
    cross(suu, suv, t);
    lincom(1.0, ndd[0], 2.0, t, ndd[0]);
    cross(su, suuv, t);
    vadd(ndd[0], t, ndd[0]);

    cross(suuv, sv, ndd[1]);
    cross(suu, svv, t);
    vadd(ndd[1], t, ndd[1]);
    cross(su, suvv, t);
    vadd(ndd[1], t, ndd[1]);

    cross(suvv, sv, ndd[2]);
    cross(suv, svv, t);
    lincom(1.0, ndd[2], 2.0, t, ndd[2]);
    cross(su, svvv, t);
    vadd(ndd[2], t, ndd[2]);

    // n_i of the unoriented unit normal N / L.
    double ni[2][3];
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            ni[i][k] = nder[3 * i + k] / sigma;
    // (i, j) = (u, u), (u, v), (v, v).
    static const int pairs[3][2] = {{0, 0}, {0, 1}, {1, 1}};
    for (int p = 0; p < 3; ++p) {
        const int i = pairs[p][0], j = pairs[p][1];
        const double a = dot(m, ndd[p]) + dot(ni[j], nd[i]);
        const double mi = dot(m, nd[i]), mj = dot(m, nd[j]);
        for (int k = 0; k < 3; ++k)
            nder2[3 * p + k] =
                sigma * (ndd[p][k] - a * m[k] - mi * ni[j][k] - mj * ni[i][k]) / length;
    }
    return K_OK;
}

int eval_srf_w_norm_ders(const geom_record* srf, const double uv[2], double* point, double* der1,
                         double* der2, double* normal, double nder[6]) {
    if (srf == nullptr || uv == nullptr || nder == nullptr) {
        dbg_err_crash("eval_srf_w_norm_ders", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (!unrm_finite2(uv)) {
        dbg_err_crash("eval_srf_w_norm_ders", "parameter not finite");
        return K_INVALID_INPUT;
    }
    double local1[6], local2[9];
    double* d1 = der1 != nullptr ? der1 : local1;
    double* d2 = der2 != nullptr ? der2 : local2;
    const int status = eval_srf_low(srf, uv, point, d1, d2, nullptr, normal);
    if (status == K_INVALID_INPUT)
        return status;
    // The pipe and the sphere keep the turning of their normal in closed form of their own.
    if (is_pipe_or_sphere_frgnsrf(srf)) {
        double nd[2][3];
        if (frgnsrf_norm_ders(srf, uv, nd) == K_OK) {
            for (int k = 0; k < 3; ++k) {
                nder[k] = nd[0][k];
                nder[3 + k] = nd[1][k];
            }
            return K_OK;
        }
    }
    unit_norm_ders(d1, d2, srf->orient, nder);
    return K_OK;
}

int unit_norm_ders2_num(const geom_record* srf, const double uv[2], double hu, double hv,
                        double nder2[9]) {
    if (nder2 == nullptr)
        return K_COUNT_MISMATCH;
    if (srf == nullptr || uv == nullptr || !(hu > 0.0) || !(hv > 0.0) || !std::isfinite(hu) ||
        !std::isfinite(hv)) {
        dbg_err_crash("unit_norm_ders2_num", "bad input");
        return K_INVALID_INPUT;
    }
    // Nu and Nv at (u + hu, v), (u - hu, v), (u, v + hv), (u, v - hv).
    const double at[4][2] = {
        {uv[0] + hu, uv[1]}, {uv[0] - hu, uv[1]}, {uv[0], uv[1] + hv}, {uv[0], uv[1] - hv}};
    double nd[4][6];
    for (int s = 0; s < 4; ++s) {
        const int status =
            eval_srf_w_norm_ders(srf, at[s], nullptr, nullptr, nullptr, nullptr, nd[s]);
        if (status != K_OK)
            return status;
    }
    for (int k = 0; k < 3; ++k) {
        nder2[k] = (nd[0][k] - nd[1][k]) / (2.0 * hu);
        nder2[6 + k] = (nd[2][3 + k] - nd[3][3 + k]) / (2.0 * hv);
        const double nuv_a = (nd[0][3 + k] - nd[1][3 + k]) / (2.0 * hu);
        const double nuv_b = (nd[2][k] - nd[3][k]) / (2.0 * hv);
        nder2[3 + k] = 0.5 * (nuv_a + nuv_b);
    }
    return K_OK;
}

int unit_norm_ders2_num_std(const geom_record* srf, const double uv[2], double nder2[9]) {
    return unit_norm_ders2_num(srf, uv, NORM_DER2_STEP, NORM_DER2_STEP, nder2);
}

int eval_srf_w_norm_ders_step(const geom_record* srf, double x, const double uv[2], double* point,
                              double* der1, double* der2) {
    if (srf == nullptr || uv == nullptr || !std::isfinite(x)) {
        dbg_err_crash("eval_srf_w_norm_ders_step", "bad input");
        return K_INVALID_INPUT;
    }
    double p[3], d1[6], d2[9], normal[3], nder[6];
    const int status = eval_srf_w_norm_ders(srf, uv, p, d1, d2, normal, nder);
    if (status != K_OK)
        return status;
    if (point != nullptr)
        lincom(1.0, p, x, normal, point);
    if (der1 != nullptr)
        for (int k = 0; k < 6; ++k)
            der1[k] = d1[k] + x * nder[k];
    if (der2 != nullptr) {
        double nder2[9];
        const int s2 = unit_norm_ders2_num_std(srf, uv, nder2);
        if (s2 != K_OK)
            return s2;
        for (int k = 0; k < 9; ++k)
            der2[k] = d2[k] + x * nder2[k];
    }
    return K_OK;
}

int offset_srf_pnt_ders(const double point[3], const double der1[6], const double der2[9], double x,
                        double* out_point, double* out_der1) {
    if (point == nullptr || der1 == nullptr || (out_der1 != nullptr && der2 == nullptr)) {
        dbg_err_crash("offset_srf_pnt_ders", "NULL pointer");
        return K_INVALID_INPUT;
    }
    double n[3];
    cross(der1, der1 + 3, n);
    const double l2 = dot(n, n);
    if (!(l2 >= OFFSET_NO_NORMAL_SQR))
        return 1;
    const double l = std::sqrt(l2);
    if (l > OFFSET_HUGE_NORMAL)
        return -1;
    if (out_point != nullptr)
        lincom(1.0, point, x / l, n, out_point);
    if (out_der1 != nullptr) {
        double nd[2][3];
        unrm_n_ders(der1, der2, nd[0], nd[1]);
        const double l3 = l2 * l;
        for (int i = 0; i < 2; ++i) {
            const double a = dot(nd[i], n);
            for (int k = 0; k < 3; ++k)
                out_der1[3 * i + k] = der1[3 * i + k] + x * (nd[i][k] * l2 - a * n[k]) / l3;
        }
    }
    return 0;
}

int srf_dir_der2nd_at_xyz(const geom_record* srf, const double xyz[3], const double a[3],
                          double out[3]) {
    if (srf == nullptr || xyz == nullptr || a == nullptr || out == nullptr) {
        dbg_err_crash("srf_dir_der2nd_at_xyz", "NULL pointer");
        return K_INVALID_INPUT;
    }
    double uv[2];
    const int status = xyz_to_uv(srf, xyz, uv);
    if (status != K_OK)
        return status;
    double d1[2][3], d2[3][3];
    const int es = eval_srf(srf, uv, nullptr, &d1[0][0], &d2[0][0], nullptr);
    if (es == K_INVALID_INPUT)
        return es;
    return get_dir_der2nd(d1, d2, a, out);
}

int srf_unit_norm_ders_at(const geom_record* srf, const double uv[2], double nder[6]) {
    if (srf == nullptr || uv == nullptr || nder == nullptr) {
        dbg_err_crash("srf_unit_norm_ders_at", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (!unrm_finite2(uv)) {
        dbg_err_crash("srf_unit_norm_ders_at", "parameter not finite");
        return K_INVALID_INPUT;
    }
    srf_sing_lines lines;
    if (calc_sing_bound(srf, &srf->envlp[0][0], &lines) > 0) {
        // A line u = const fixes coordinate 0, a line v = const coordinate 1.
        if (pnt_near_sing_line(0, uv[0], &lines, nullptr, nullptr))
            return unit_norm_ders_on_sing(srf, uv, 0, nder);
        if (pnt_near_sing_line(1, uv[1], &lines, nullptr, nullptr))
            return unit_norm_ders_on_sing(srf, uv, 1, nder);
    }
    double d1[6], d2[9];
    const int status = eval_srf_low(srf, uv, nullptr, d1, d2, nullptr, nullptr);
    if (status == K_INVALID_INPUT)
        return status;
    if (isvecpar(d1, d1 + 3) != 0)
        return K_FAILED;
    unit_norm_ders(d1, d2, srf->orient, nder);
    return K_OK;
}

int unit_norm_ders_on_sing(const geom_record* srf, const double uv[2], int a, double nder[6]) {
    if (srf == nullptr || uv == nullptr || nder == nullptr || (a != 0 && a != 1)) {
        dbg_err_crash("unit_norm_ders_on_sing", "bad input");
        return K_INVALID_INPUT;
    }
    double d1[6], d2[9], mixed[6];
    const int status = eval_srf_low(srf, uv, nullptr, d1, d2, nullptr, nullptr);
    if (status == K_INVALID_INPUT)
        return status;
    const int ms = srf_mixed_der3(srf, uv, mixed);
    if (ms != K_OK)
        return ms;
    const double* q = a == 0 ? d1 : d1 + 3; // the derivative that stays
    const double* suu = d2;
    const double* suv = d2 + 3;
    const double* svv = d2 + 6;
    // Near the line the vanishing derivative is (parameter - its value there) Suv, so Su x Sv
    // tends to the direction of Q x Suv.
    double b[3];
    cross(q, suv, b);
    const double lb = vector_length(b);
    if (!(lb >= NO_NORMAL))
        return UNIT_NORM_NO_LIMIT;
    double nb[3];
    scvec(1.0 / lb, b, nb);
    // Which side of the line the surface lies on: the parameter grows into the surface from a
    // line at the low end of the range and falls into it from one at the high end.
    const double mid = 0.5 * (srf->envlp[0][a] + srf->envlp[1][a]);
    const double side = uv[a] > mid ? -1.0 : 1.0;
    const double sigma = (1 - 2 * a) * side * unrm_sign(srf->orient);
    for (int i = 0; i < 2; ++i) {
        double r[3];
        cross(q, mixed + 3 * i, r);
        if (i == a) {
            double t[3];
            cross(a == 0 ? suu : svv, suv, t);
            lincom(0.5, r, 1.0, t, r);
        }
        const double along = dot(nb, r);
        for (int k = 0; k < 3; ++k)
            nder[3 * i + k] = sigma * (r[k] - along * nb[k]) / lb;
    }
    return K_OK;
}
