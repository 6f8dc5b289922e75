// Checks of a surface's primitive (geometry/srf_prim_checks.h).
#include <geometry/srf_prim_checks.h>

#include <geometry/srf_prim.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <cmath>

namespace {

// Orthonormal within this bound: squared lengths from 1, dot products from 0.
constexpr double k_loc_sys_tol = 1e-13;

// The local system of a primitive that carries one (it heads the primitive's data), else null.
double (*placed_loc_sys(geom_record* srf))[3] {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr)
        return nullptr;
    switch (srf->geom_type) {
    case PLANE:
    case CYLINDER:
    case CONE:
    case TORUS:
    case OFFSET_CONE:
    case RULED_SRF:
    case SRF_REV:
    case TAB_CYL:
    case FRGNSRF:
    case CYL_SPLSRF:
        return srf->srf_prim_ptr->plane.local_sys;
    default:
        return nullptr;
    }
}

double loc_sys_dot(const double (*m)[3], int a, int b) {
    return m[0][a] * m[0][b] + m[1][a] * m[1][b] + m[2][a] * m[2][b];
}

} // namespace

extern "C" {

int srf_prim_is_degenerate(sld_part* part, const geom_record* srf, double tol) {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr)
        return 0;
    cur_part_guard guard(part);
    const double limit = 0.5 * tol;
    switch (srf->geom_type) {
    case CYLINDER:
        return std::fabs(srf->srf_prim_ptr->cylinder.radius) < limit ? 1 : 0;
    case CONE: {
        const double slope = std::tan(srf->srf_prim_ptr->cone.half_angle);
        const double r0 = std::fabs(srf->envlp[0][1] * slope);
        const double r1 = std::fabs(srf->envlp[1][1] * slope);
        return r0 < limit && r1 < limit ? 1 : 0;
    }
    default:
        return 0;
    }
}

int fix_srf_loc_sys(geom_record* srf) {
    double(*m)[3] = placed_loc_sys(srf);
    if (m == nullptr)
        return 0;
    bool orthonormal = true;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(loc_sys_dot(m, a, a) - 1.0) > k_loc_sys_tol)
            orthonormal = false;
        for (int b = a + 1; b < 3; ++b)
            if (std::fabs(loc_sys_dot(m, a, b)) >= k_loc_sys_tol)
                orthonormal = false;
    }
    if (orthonormal)
        return 0;
    const double z_len = std::sqrt(loc_sys_dot(m, 2, 2));
    if (!(z_len > 0.0))
        return 0;
    double z[3], x[3];
    for (int i = 0; i < 3; ++i)
        z[i] = m[i][2] / z_len;
    const double along = m[0][0] * z[0] + m[1][0] * z[1] + m[2][0] * z[2];
    for (int i = 0; i < 3; ++i)
        x[i] = m[i][0] - along * z[i];
    const double x_len = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    if (!(x_len > 0.0))
        return 0;
    for (int i = 0; i < 3; ++i)
        x[i] /= x_len;
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                         z[0] * x[1] - z[1] * x[0]};
    for (int i = 0; i < 3; ++i) {
        m[i][0] = x[i];
        m[i][1] = y[i];
        m[i][2] = z[i];
    }
    return SRF_LOC_SYS_FIXED;
}

} // extern "C"
