// Metrics and curvature of surfaces at a uv point.
#include <geometry/srf_curvature.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_eval_hermite.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_uv_speeds.h>
#include <intersect/uv_box_around.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <cmath>

namespace {

// Below this the first fundamental form of a direction counts as zero.
constexpr double SCV_MIN_FORM = 1e-9;
// Results of the Gaussian root below this are zero.
constexpr double SCV_ZERO_ROOT = 1e-9;
constexpr double SCV_PI = 3.141592653589793;
// Fixes of the half turns of cylindrical spline surfaces.
constexpr int32_t FIX_NUM_PI_CYL_SPLSRF = 3075;
constexpr int32_t FIX_CYL_SPLSRF_COILS = 3545;

bool scv_finite2(const double* uv) {
    return uv != nullptr && std::isfinite(uv[0]) && std::isfinite(uv[1]);
}

// The fundamental forms E, F, G and L, M, N of the derivatives and normal.
void scv_forms(const double der1[6], const double der2[9], const double normal[3], double f1[3],
               double f2[3]) {
    f1[0] = dot(der1, der1);
    f1[1] = dot(der1, der1 + 3);
    f1[2] = dot(der1 + 3, der1 + 3);
    f2[0] = dot(der2, normal);
    f2[1] = dot(der2 + 3, normal);
    f2[2] = dot(der2 + 6, normal);
}

} // namespace

int calc_uv_box_for_3d_size(const double uv[2], const geom_record* srf, double r, double box[4]) {
    if (uv == nullptr || srf == nullptr || box == nullptr) {
        dbg_err_crash("calc_uv_box_for_3d_size", "NULL pointer");
        return K_INVALID_INPUT;
    }
    double speeds[2];
    (void)calc_srf_uv_speeds(srf, uv, speeds);
    return uv_box_around_pnt(srf, uv, r, box, speeds);
}

double get_num_pi_cyl_splsrf_low(const geom_record* srf, int full) {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr || srf->geom_type != CYL_SPLSRF) {
        dbg_err_crash("get_num_pi_cyl_splsrf_low", "not a cylindrical spline surface");
        return 0.0;
    }
    const prim_splsrf& spl = srf->srf_prim_ptr->cyl_splsrf.splsrf;
    double box[4] = {srf->envlp[0][0], srf->envlp[0][1], srf->envlp[1][0], srf->envlp[1][1]};
    if (full) {
        const int nu = xar_count(&spl.u_params), nv = xar_count(&spl.v_params);
        if (nu > 0) {
            box[0] = std::fmin(box[0], spl.u_params[0]);
            box[2] = std::fmax(box[2], spl.u_params[nu - 1]);
        }
        if (nv > 0) {
            box[1] = std::fmin(box[1], spl.v_params[0]);
            box[3] = std::fmax(box[3], spl.v_params[nv - 1]);
        }
    }
    // The spline's second component is the angle.
    const double corners[4][2] = {
        {box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
    double lo = 0.0, hi = 0.0;
    for (int c = 0; c < 4; ++c) {
        double p[3] = {0.0, 0.0, 0.0};
        (void)eval_splsrf(&spl, srf->orient, corners[c], p, nullptr, nullptr, nullptr);
        if (c == 0 || p[1] < lo)
            lo = p[1];
        if (c == 0 || p[1] > hi)
            hi = p[1];
    }
    return std::fabs(hi - lo) / SCV_PI;
}

double get_num_pi_cyl_splsrf(const geom_record* srf) {
    const int full = cur_fix_is_on(FIX_NUM_PI_CYL_SPLSRF) && !cur_fix_is_on(FIX_CYL_SPLSRF_COILS);
    return get_num_pi_cyl_splsrf_low(srf, full ? 1 : 0);
}

int calc_normal_curvature_from_forms(const double der1[6], const double der2[9],
                                     const double normal[3], double p, double q, double* out) {
    if (der1 == nullptr || der2 == nullptr || normal == nullptr || out == nullptr) {
        dbg_err_crash("calc_normal_curvature_from_forms", "NULL pointer");
        return K_INVALID_INPUT;
    }
    double f1[3], f2[3];
    scv_forms(der1, der2, normal, f1, f2);
    double den = f1[0] * p * p + 2.0 * f1[1] * p * q + f1[2] * q * q;
    const double num = f2[0] * p * p + 2.0 * f2[1] * p * q + f2[2] * q * q;
    // A direction without length (or none at all) has no curvature to speak of: 0 / 1e-9.
    if (den < SCV_MIN_FORM)
        den = SCV_MIN_FORM;
    *out = num / den;
    return K_OK;
}

int calc_srf_normal_curvature(const geom_record* srf, const double uv[2], double p, double q,
                              double* out) {
    if (srf == nullptr || out == nullptr || !scv_finite2(uv)) {
        dbg_err_crash("calc_srf_normal_curvature", "bad input");
        return K_INVALID_INPUT;
    }
    double d1[6], d2[9], normal[3];
    (void)eval_srf(srf, uv, nullptr, d1, d2, normal);
    return calc_normal_curvature_from_forms(d1, d2, normal, p, q, out);
}

int calc_srf_princ_curv(const geom_record* srf, const double uv[2], double tol,
                        double curvatures[2], int32_t* flag, int reserved, double* directions,
                        double* point) {
    (void)reserved;
    if (srf == nullptr || curvatures == nullptr || !scv_finite2(uv)) {
        dbg_err_crash("calc_srf_princ_curv", "bad input");
        return K_INVALID_INPUT;
    }
    double d1[2][3], d2[3][3], normal[3];
    const int status = eval_srf(srf, uv, point, &d1[0][0], &d2[0][0], normal);
    if (status == K_INVALID_INPUT)
        return status;
    // The parameter tolerances: the length tolerance over the box's extents (a box without
    // extent gives the length tolerance itself).
    const double eps = get_new_part_eps();
    const double du = srf->envlp[1][0] - srf->envlp[0][0];
    const double dv = srf->envlp[1][1] - srf->envlp[0][1];
    const double utol = du > 0.0 ? eps / du : eps;
    const double vtol = dv > 0.0 ? eps / dv : eps;
    return calc_princ_curv(d1, d2, normal, tol, utol, vtol, curvatures, flag,
                           reinterpret_cast<double(*)[3]>(directions));
}

int calc_principal_curvatures(const geom_record* srf, const double uv[2], double tol, double* k1,
                              double* k2, double* point) {
    double curv[2];
    const int status = calc_srf_princ_curv(srf, uv, tol, curv, nullptr, 0, nullptr, point);
    if (status != K_OK)
        return status;
    if (k1 != nullptr)
        *k1 = curv[0];
    if (k2 != nullptr)
        *k2 = curv[1];
    return K_OK;
}

double calc_gauss_curv_root(const geom_record* srf, const double uv[2]) {
    if (srf == nullptr || uv == nullptr) {
        dbg_err_crash("calc_gauss_curv_root", "NULL pointer");
        return 0.0;
    }
    switch (srf->geom_type) {
    case PLANE:
    case CYLINDER:
    case CONE:
    case OFFSET_CONE:
        return 0.0; // developable: K = 0 everywhere
    default:
        break;
    }
    if (!scv_finite2(uv)) {
        dbg_err_crash("calc_gauss_curv_root", "parameter not finite");
        return 0.0;
    }
    double d1[6], d2[9], normal[3];
    (void)eval_srf(srf, uv, nullptr, d1, d2, normal);
    double f1[3], f2[3];
    scv_forms(d1, d2, normal, f1, f2);
    const double w = f2[0] * f2[2] - f2[1] * f2[1];
    const double f = f1[0] * f1[2] - f1[1] * f1[1];
    const double eps = get_new_part_eps();
    // No metric to divide by (also f = 0): as curved as the tolerance can tell.
    if (f / eps <= std::fabs(w))
        return 1.0 / eps;
    const double k = w / f;
    const double root = std::copysign(std::sqrt(std::fabs(k)), k);
    return std::fabs(root) < SCV_ZERO_ROOT ? 0.0 : root;
}

int srf_normal_curv_vect(const geom_record* srf, const double uv[2], const double dir[3],
                         double out[3]) {
    if (srf == nullptr || dir == nullptr || out == nullptr || !scv_finite2(uv)) {
        dbg_err_crash("srf_normal_curv_vect", "bad input");
        return K_INVALID_INPUT;
    }
    double d1[2][3], d2[3][3], normal[3];
    (void)eval_srf(srf, uv, nullptr, &d1[0][0], &d2[0][0], normal);
    if (!isvecnor(dir, normal))
        return K_FAILED;
    // The surface curve with velocity dir and constant uv rate: C' = a Su + b Sv,
    // C'' = a^2 Suu + 2 a b Suv + b^2 Svv.
    double ab[2];
    (void)pullback(d1, dir, ab);
    double c1[3], c2[3];
    lincom(ab[0], d1[0], ab[1], d1[1], c1);
    for (int i = 0; i < 3; ++i)
        c2[i] =
            ab[0] * ab[0] * d2[0][i] + 2.0 * ab[0] * ab[1] * d2[1][i] + ab[1] * ab[1] * d2[2][i];
    double cv[3];
    const int status = calc_curvature_vect(c1, c2, cv);
    scvec(dot(cv, normal), normal, out);
    return status;
}
