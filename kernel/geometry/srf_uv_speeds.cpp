// Parameter speeds of surfaces.
#include <geometry/srf_uv_speeds.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <store/geom_records.h>

#include <cmath>

extern "C" int calc_srf_uv_speeds(const geom_record* srf, const double* uv, double speeds[2]) {
    if (srf == nullptr || speeds == nullptr) {
        dbg_err_crash("calc_srf_uv_speeds", "NULL pointer");
        return K_INVALID_INPUT;
    }
    double at[2];
    if (uv != nullptr) {
        at[0] = uv[0];
        at[1] = uv[1];
    } else {
        at[0] = 0.5 * (srf->envlp[0][0] + srf->envlp[1][0]);
        at[1] = 0.5 * (srf->envlp[0][1] + srf->envlp[1][1]);
    }
    const srf_prim* prim = srf->srf_prim_ptr;
    // The analytic kinds are asked on the kernel's hottest paths: no evaluation for them.
    if (prim != nullptr) {
        switch (srf->geom_type) {
        case PLANE:
            speeds[0] = 1.0;
            speeds[1] = 1.0;
            return K_OK;
        case CYLINDER:
            speeds[0] = std::fabs(prim->cylinder.radius);
            speeds[1] = 1.0;
            return K_OK;
        case CONE:
            speeds[0] = std::fabs(std::tan(prim->cone.half_angle) * at[1]);
            speeds[1] = std::fabs(1.0 / std::cos(prim->cone.half_angle));
            return K_OK;
        case TORUS:
            speeds[0] = std::fabs(prim->torus.radius1 + prim->torus.radius2 * std::cos(at[1]));
            speeds[1] = std::fabs(prim->torus.radius2);
            return K_OK;
        case OFFSET_CONE:
            speeds[0] = std::fabs(std::tan(prim->offset_cone.half_angle) *
                                  (at[1] - prim->offset_cone.pole_v));
            speeds[1] = std::fabs(1.0 / std::cos(prim->offset_cone.half_angle));
            return K_OK;
        default:
            break;
        }
    }
    double der1[6] = {0, 0, 0, 0, 0, 0};
    (void)eval_srf(srf, at, nullptr, der1, nullptr, nullptr);
    speeds[0] = std::sqrt(der1[0] * der1[0] + der1[1] * der1[1] + der1[2] * der1[2]);
    speeds[1] = std::sqrt(der1[3] * der1[3] + der1[4] * der1[4] + der1[5] * der1[5]);
    return K_OK;
}
