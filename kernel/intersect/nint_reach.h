// The functions of families above the numeric intersection (the projections of the topology and
// the second-order direction solvers) that its equations reach by name. Each answer says what an
// unbound name gives.
#pragma once
#include <stdint.h>

#include <intersect/nint_cn_eqs.h>
#include <kernel/status.h>
#include <qb/registry.h>

struct geom_record;

// Names the kernel library binds for the numeric intersection.
#define NINT_TROUBLE_TO_EVALUATE_NAME "trouble_to_evaluate"
#define NINT_XYZ_TO_UV_NEWTON_LOW_NAME "xyz_to_uv_newton_low"
#define NINT_SOLVE_SRF_PARAM_NEWTON_NAME "solve_srf_param_newton"

template <typename F>
inline F nint_reach_fn(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

// Non-zero when the uv lies absurdly far outside the surface's natural range; unbound: 0.
inline int nint_uv_far_out(const geom_record* srf, const double uv[2]) {
    typedef int (*fn_t)(const geom_record*, const double*, double);
    const fn_t fn = nint_reach_fn<fn_t>(NINT_TROUBLE_TO_EVALUATE_NAME);
    return fn != nullptr ? fn(srf, uv, 0.0) : 0;
}

// The foot of pnt on the surface from uv (in/out), holding parameter `held` (0 u, 1 v) or none
// (-1). 0 on convergence; unbound: K_NOT_IMPLEMENTED.
inline int nint_xyz_to_uv_newton_low(const geom_record* srf, const double pnt[3], double uv[2],
                                     int held) {
    typedef int (*fn_t)(const geom_record*, const double*, double*, int);
    const fn_t fn = nint_reach_fn<fn_t>(NINT_XYZ_TO_UV_NEWTON_LOW_NAME);
    return fn != nullptr ? fn(srf, pnt, uv, held) : K_NOT_IMPLEMENTED;
}

// Holding parameter b at `fixed`, the other parameter (in/out) where S_b . dir = 0; unbound:
// K_NOT_IMPLEMENTED.
inline int nint_solve_srf_param_newton(const geom_record* srf, const double dir[3], int b,
                                       double fixed, double size, double* param) {
    typedef int (*fn_t)(const geom_record*, const double*, int, double, double, double*);
    const fn_t fn = nint_reach_fn<fn_t>(NINT_SOLVE_SRF_PARAM_NEWTON_NAME);
    return fn != nullptr ? fn(srf, dir, b, fixed, size, param) : K_NOT_IMPLEMENTED;
}

// The second-order direction solver; unbound: K_NOT_IMPLEMENTED (no direction).
inline int nint_solve_tangent_dir(int kind, const double der1[12], const double der2[18],
                                  const double normals[6], double dir[4], int32_t* status2) {
    const auto fn = nint_reach_fn<solve_tangent_dir_fn>(NINT_SOLVE_TANGENT_DIR_NAME);
    return fn != nullptr ? fn(kind, der1, der2, normals, dir, status2) : K_NOT_IMPLEMENTED;
}

// The older branch-direction method; unbound: K_NOT_IMPLEMENTED (no direction).
inline int nint_tangent_contact_branch_dir(int kind, int32_t type1, int32_t type2,
                                           const double der1[12], const double der2[18],
                                           const double normals[6], double uv_dir[4],
                                           double dir3[3], int32_t* flag) {
    const auto fn =
        nint_reach_fn<tangent_contact_branch_dir_fn>(NINT_TANGENT_CONTACT_BRANCH_DIR_NAME);
    return fn != nullptr ? fn(kind, type1, type2, der1, der2, normals, uv_dir, dir3, flag)
                         : K_NOT_IMPLEMENTED;
}
