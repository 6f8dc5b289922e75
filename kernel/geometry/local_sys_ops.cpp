// Local systems built, repaired, compared and used to scale a point.
#include <geometry/local_sys_ops.h>

#include <geometry/srf_prim.h>
#include <geometry/srf_type_tests.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <cmath>

namespace {
// Axes closer than this to unit length and orthogonality need no repair.
constexpr double LSYS_UNIT_EPS = 1e-13;
// Two placements agree when each of their numbers does within this.
constexpr double LSYS_EQUAL_EPS = 1e-9;

bool lsys_all_finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}
} // namespace

void make_local_sys(const double x[3], const double y[3], const double z[3], const double o[3],
                    double out[4][3]) {
    if (!x || !y || !z || !o || !out)
        return;
    for (int i = 0; i < 3; ++i) {
        out[i][0] = x[i];
        out[i][1] = y[i];
        out[i][2] = z[i];
        out[3][i] = o[i];
    }
}

int make_sys_from_normal(double nx, double ny, double nz, double w, double out[4][3]) {
    const double n[3] = {nx, ny, nz};
    if (!out || !lsys_all_finite(n, 3) || !std::isfinite(w)) {
        dbg_err_crash("make_sys_from_normal", "bad input");
        return K_INVALID_INPUT;
    }
    double x[3], y[3], z[3], yr[3], o[3];
    if (normalize_vector(n, z) != 0 || normal_vector(z, x) != 0) {
        dbg_err_crash("make_sys_from_normal", "zero normal");
        return K_INVALID_INPUT;
    }
    cross(z, x, yr);
    normalize_vector(yr, y);
    scvec(-w, z, o);
    put_vectors(out, x, y, z, o);
    return K_OK;
}

int renormalise_local_sys(geom_record* srf) {
    void* prim = nullptr;
    if (srf)
        get_srf_prim(srf, &prim);
    if (!prim) {
        dbg_err_crash("renormalise_local_sys", "no placed surface");
        return K_INVALID_INPUT;
    }
    auto& ls = *static_cast<srf_local_sys*>(prim);
    double x[3], y[3], z[3], o[3];
    get_vectors(ls, x, y, z, o);
    if (std::fabs(dot(x, x) - 1.0) <= LSYS_UNIT_EPS &&
        std::fabs(dot(y, y) - 1.0) <= LSYS_UNIT_EPS &&
        std::fabs(dot(z, z) - 1.0) <= LSYS_UNIT_EPS && std::fabs(dot(x, y)) <= LSYS_UNIT_EPS &&
        std::fabs(dot(y, z)) <= LSYS_UNIT_EPS && std::fabs(dot(z, x)) <= LSYS_UNIT_EPS)
        return K_OK;
    double zn[3], xp[3], xn[3], yn[3];
    if (!lsys_all_finite(&ls[0][0], 12) || normalize_vector(z, zn) != 0) {
        dbg_err_crash("renormalise_local_sys", "degenerate placement of surface %d", srf->geom_id);
        return K_INVALID_INPUT;
    }
    lincom(1.0, x, -dot(x, zn), zn, xp);
    if (normalize_vector(xp, xn) != 0) {
        dbg_err_crash("renormalise_local_sys", "degenerate placement of surface %d", srf->geom_id);
        return K_INVALID_INPUT;
    }
    cross(zn, xn, yn);
    put_vectors(ls, xn, yn, zn, o);
    return LOCAL_SYS_REPAIRED;
}

int local_sys_equal(const double a[4][3], const double b[4][3]) {
    if (!a || !b)
        return 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(a[i][j] - b[i][j]) <= LSYS_EQUAL_EPS))
                return 0;
    return 1;
}

int local_sys_compatible(const double a[4][3], const double b[4][3]) {
    if (!a || !b)
        return 0;
    if (!(dist(a[3], b[3]) <= get_new_part_eps()))
        return 0;
    const double za[3] = {a[0][2], a[1][2], a[2][2]}, zb[3] = {b[0][2], b[1][2], b[2][2]};
    return isvecpar(za, zb) == 1 ? 1 : 0;
}

int scale_pnt_by_sys_axes(double pnt[3], const double sys[4][3]) {
    if (!pnt || !sys || !lsys_all_finite(pnt, 3) || !lsys_all_finite(&sys[0][0], 12))
        return K_INVALID_INPUT;
    double axes[3][3], unit[3][3], len[3], o[3];
    get_vectors(sys, axes[0], axes[1], axes[2], o);
    for (int k = 0; k < 3; ++k) {
        len[k] = vector_length(axes[k]);
        if (normalize_vector(axes[k], unit[k]) != 0)
            return K_INVALID_INPUT;
    }
    double frame[4][3], inv[4][3], local[3];
    put_vectors(frame, unit[0], unit[1], unit[2], o);
    if (invtranf(frame, inv) != 0)
        return K_INVALID_INPUT;
    trfxpnt(inv, pnt, local);
    for (int k = 0; k < 3; ++k)
        local[k] *= len[k];
    trfxpnt(frame, local, pnt);
    return K_OK;
}
