// Distance checks of surface points and the damped restart of the foot-point Newton.
#include <geometry/uv_foot_checks.h>

#include <geometry/srf_eval.h>
#include <store/geom_records.h>
#include <topology/srf_periodic.h>
#include <topology/srf_projection.h>

#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/vec.h>

#include <cmath>

namespace {

double foot_check_dist2(const double* a, const double* b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

} // namespace

int uv_within_dist(const geom_record* srf, const double uv[2], const double pnt[3], double tol) {
    if (srf == nullptr || uv == nullptr || pnt == nullptr)
        return K_INVALID_INPUT;
    if (!(tol > 0.0))
        return K_OK;
    double s[3];
    if (eval_srf(srf, uv, s, nullptr, nullptr, nullptr) != K_OK)
        return K_FAILED;
    return foot_check_dist2(s, pnt) > tol * tol ? K_FAILED : K_OK;
}

int xyz_to_uv_within_tol(const geom_record* srf, const double pnt[3], double* uv, double tol) {
    double scratch[2] = {0.0, 0.0};
    double* out = uv ? uv : scratch;
    const int status = xyz_to_uv(srf, pnt, out);
    if (status != K_OK)
        return status;
    return uv_within_dist(srf, out, pnt, tol);
}

int uv_half_step_refine(const geom_record* srf, const double uv[2], const double target[3],
                        int periodic, double out[2]) {
    if (srf == nullptr || uv == nullptr || target == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    double p[3], der1[2][3];
    if (eval_srf(srf, uv, p, &der1[0][0], nullptr, nullptr) != K_OK)
        return K_FAILED;
    const double vec[3] = {target[0] - p[0], target[1] - p[1], target[2] - p[2]};
    double step[2];
    if (pullback(der1, vec, step) != 0)
        return K_FAILED;
    double half[2] = {uv[0] + step[0] / 2, uv[1] + step[1] / 2};
    double q[3];
    if (eval_srf(srf, half, q, nullptr, nullptr, nullptr) != K_OK ||
        !(foot_check_dist2(q, target) < foot_check_dist2(p, target)))
        return K_FAILED;
    const int status = xyz_to_uv_newton(srf, target, half);
    if (periodic) {
        int32_t flags[2];
        double periods[2];
        if (periodic_srf(srf, flags, periods))
            for (int d = 0; d < 2; ++d)
                if (flags[d])
                    adjust_mod_period(0.500000001 * srf->envlp[0][d] +
                                          0.499999999 * srf->envlp[1][d],
                                      &half[d], periods[d]);
    }
    out[0] = half[0];
    out[1] = half[1];
    return status;
}
