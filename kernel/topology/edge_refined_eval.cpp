// Refined evaluation of an edge on both of its surfaces.
#include <topology/edge_refined_eval.h>

#include <topology/brep_model.h>
#include <topology/edge_types.h>
#include <topology/srf_projection.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_simplicity.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double ERE_T_EPS = 1e-9;
constexpr double ERE_T_INNER_HI = 0.999999999;
constexpr double ERE_T_OUTER_HI = 1.000000001;
constexpr double ERE_TANGENT_COS = 0.999999999;    // a tangent edge whose normals turn is refined
constexpr double ERE_NEAR_TANGENT_COS = 0.9998;    // signed, for the low-level refinement
constexpr double ERE_SAME_NORMAL_COS = 0.99999902; // taken as tangent, not refined
constexpr double ERE_XYZ_NEAR_TANGENT_COS = 0.99966;
constexpr double ERE_PAIR_TOL_FACTOR = 1e-9; // of the part size

const geom_record* ere_side_srf(const edge_record* edge, int side) {
    return edge->crv_hdr_geom_ptr[side] != nullptr ? edge->crv_hdr_geom_ptr[side]
                                                   : edge->ref_geom[side];
}

bool ere_eval(const geom_record* srf, const double* uv, double pnt[3], double nrm[3]) {
    return eval_srf(srf, uv, pnt, nullptr, nullptr, nrm) == 0;
}

int ere_set_fcn(const geom_record* a, const geom_record* b, double tol) {
    const tal_func fn = tal_call(NINT_SRV_SET_FCN_STD);
    if (fn == tal_call_get_default())
        return K_FAILED;
    return reinterpret_cast<nint_set_fcn_std_fn>(fn)(a, b, tol);
}

int ere_step(double uv[4], const double* dir) {
    const tal_func fn = tal_call(NINT_SRV_PNT_STATUS_STEP);
    if (fn == tal_call_get_default())
        return K_FAILED; // no intersection step: nothing was moved
    int status = 0;
    return reinterpret_cast<nint_pnt_status_step_fn>(fn)(0, uv, dir, &status);
}

int ere_refine_pair(double uv[4], const geom_record* a, const geom_record* b, double tol, int mode,
                    const double* dir) {
    const tal_func fn = tal_call(NINT_SRV_REFINE_PAIR);
    if (fn == tal_call_get_default())
        return K_FAILED;
    return reinterpret_cast<nint_refine_pair_fn>(fn)(uv, a, b, tol, mode, dir);
}

} // namespace

int refined_evuv_edge_low(edge_record* edge, double t, double uv[4], const double duv[4],
                          int force) {
    if (edge == nullptr || uv == nullptr || !std::isfinite(t))
        return K_INVALID_INPUT;
    const double e = get_new_part_eps();
    double tol = e / 2;
    if ((t > ERE_T_EPS && t < ERE_T_INNER_HI) || t < -ERE_T_EPS || t > ERE_T_OUTER_HI)
        tol = e / 10;
    const geom_record* srf[2] = {ere_side_srf(edge, 0), ere_side_srf(edge, 1)};
    if (srf[0] == nullptr || srf[1] == nullptr)
        return 0;
    double P[2][3], N[2][3];
    if (!ere_eval(srf[0], uv, P[0], N[0]) || !ere_eval(srf[1], uv + 2, P[1], N[1]))
        return K_INVALID_INPUT;
    const double q0 = dist_sqr(P[0], P[1]);
    const double cos_n = dot(N[0], N[1]);
    if (!force && q0 < tol * tol &&
        !(edge->type == TANGENT_EDGE && std::fabs(cos_n) <= ERE_TANGENT_COS))
        return 0;
    if (std::fabs(t) < ERE_T_EPS || (t > ERE_T_INNER_HI && t < ERE_T_OUTER_HI))
        tol *= 0.2;
    // The simpler surface's point projects onto the other surface.
    const int m = srf_simplicity_rank(srf[1]) > srf_simplicity_rank(srf[0]) ? 1 : 0;
    const int other = 1 - m;
    double work[4];
    std::memcpy(work, uv, sizeof work);
    if (xyz_to_uv_newton(srf[other], P[m], work + 2 * other) != 0)
        return EDGE_REFINE_NO_PROJECTION;
    int mode = EDGE_REFINE_ORDINARY;
    if (!edge_is_refinable(edge))
        mode = EDGE_REFINE_ARTIFICIAL;
    else if (edge->type == TANGENT_EDGE)
        mode = EDGE_REFINE_TANGENT;
    else if (cos_n > ERE_NEAR_TANGENT_COS)
        mode = EDGE_REFINE_NEAR_TANGENT;
    const double* dir = mode != EDGE_REFINE_ORDINARY ? duv : nullptr;
    if (const int st = ere_set_fcn(srf[0], srf[1], tol); st != 0)
        return st;
    if (const int st = ere_step(work, dir); st != 0)
        return st;
    double Pm[3], Nm[3];
    if (!ere_eval(srf[m], work + 2 * m, Pm, Nm))
        return K_INVALID_INPUT;
    const double c = mode == EDGE_REFINE_TANGENT ? 10 * tol : get_cur_part_eps() / 2;
    if (c * c + 5 * q0 > dist_sqr(P[0], Pm)) {
        std::memcpy(uv, work, sizeof work);
        return 0;
    }
    return EDGE_REFINE_TOO_FAR;
}

int eval_uv_edge_refined(edge_record* edge, double t, double uv[4]) {
    if (edge == nullptr || uv == nullptr)
        return K_INVALID_INPUT;
    double d1[4];
    eval_uv_edge(edge, t, uv, d1, nullptr);
    const int st = refined_evuv_edge_low(edge, t, uv, d1, 0);
    return st == EDGE_REFINE_TOO_FAR ? 0 : st;
}

int eval_xyz_edge_refined_low(edge_record* edge, double t, double pnt[3], double* uv_out) {
    if (edge == nullptr || pnt == nullptr)
        return K_INVALID_INPUT;
    double uv[4], duv[4], d1[3];
    eval_uv_edge(edge, t, uv, duv, nullptr);
    eval_xyz_edge(edge, t, pnt, d1, nullptr, nullptr);
    if (uv_out != nullptr)
        std::memcpy(uv_out, uv, sizeof uv);
    const geom_record* srf[2] = {ere_side_srf(edge, 0), ere_side_srf(edge, 1)};
    if (srf[0] == nullptr || srf[1] == nullptr)
        return K_FAILED;
    int mode = EDGE_REFINE_ORDINARY;
    if (edge->type == ARTIFICIAL_EDGE || edge->type == NON_REFINABLE_EDGE) {
        mode = EDGE_REFINE_ARTIFICIAL;
    } else if (edge->type == TANGENT_EDGE) {
        mode = EDGE_REFINE_TANGENT;
    } else {
        double P[2][3], N[2][3];
        if (!ere_eval(srf[0], uv, P[0], N[0]) || !ere_eval(srf[1], uv + 2, P[1], N[1]))
            return K_INVALID_INPUT;
        const double c = std::fabs(dot(N[0], N[1]));
        if (c > ERE_SAME_NORMAL_COS)
            return 0; // tangent surfaces: the interpolated point
        if (c > ERE_XYZ_NEAR_TANGENT_COS)
            mode = EDGE_REFINE_NEAR_TANGENT;
    }
    const double e = get_new_part_eps();
    if ((mode == EDGE_REFINE_TANGENT || mode == EDGE_REFINE_ORDINARY) && dot(d1, d1) < e * e)
        mode = EDGE_REFINE_ORDINARY;
    double refined[4];
    std::memcpy(refined, uv, sizeof refined);
    const int st =
        ere_refine_pair(refined, srf[0], srf[1], ERE_PAIR_TOL_FACTOR * get_part_size(), mode, duv);
    if (st != 0)
        return st;
    double N0[3];
    if (!ere_eval(srf[0], refined, pnt, N0))
        return K_INVALID_INPUT;
    if (uv_out != nullptr)
        std::memcpy(uv_out, refined, sizeof refined);
    return 0;
}

int eval_xyz_edge_refined(edge_record* edge, double t, double pnt[3]) {
    return eval_xyz_edge_refined_low(edge, t, pnt, nullptr);
}
