// The point status machine of the numeric intersection and the Newton refinements it chooses
// between: the quadratic Newton over the coincidence rows with a fourth equation, and the
// common-normal Newton of a point where the surfaces meet smoothly.
#include <intersect/nint_status.h>

#include <intersect/nint_cn_eqs.h>
#include <intersect/nint_fcn.h>
#include <intersect/nint_march.h>
#include <intersect/nint_second_order.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_type_tests.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/param_range.h>

#include <cmath>
#include <cstring>

namespace {

// Cosines of the angle between the normals below which a status treats the point as
// transversal.
constexpr double NST_COS_FREE = 0.99966;                    // statuses 0 and 6
constexpr double NST_COS_MARCH = 0.99864;                   // status 2
constexpr double NST_COS_NEAR_TANGENT = 0.9966000000000008; // status 3
// Normals this parallel make a tangential point.
constexpr double NST_COS_PARALLEL = 0.99999902;
// Fix that zeroes the derivative of a singular parameter.
constexpr int32_t NST_FIX_ZERO_SINGULAR = 1551;

// What one solve of nint_status_fcn keeps from call to call; refilled at the first evaluation.
struct nst_scratch {
    double tiny;     // 1e-9 part size
    double half_acc; // half the current part accuracy
    double epsn;     // the kernel's length tolerance
    double max_step[4];
    double hard_limit[4];
    int32_t limit_flag[4];
    int32_t par_singular[4];
    double par_speed[4];
    double nrm_len[2];
    double dist_l1;     // |P1 - P2| summed over the coordinates, at the last evaluation
    double midpoint[3]; // the fourth equation's plane passes through it
    int tangent;        // the last evaluation's tangent flag
    double proposal[4]; // the solver's last proposed step, scaled
    bool have_proposal;
};

nst_scratch g_nst{};

bool nst_finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

const geom_record* nst_srf(const nint_fcn* rec, int side) {
    return side == 0 ? rec->srf1 : rec->srf2;
}

// The registered direction selector of a tangential pair; unbound: no direction.
int nst_tangent_dir_sel(const geom_record* s1, const geom_record* s2, const double x[4],
                        double* dirs, int kind) {
    const tal_func fn = tal_call(NINT_SRV_TANGENT_DIR_SEL);
    if (fn == nullptr || fn == tal_call_get_default())
        return K_FAILED;
    return reinterpret_cast<nint_tangent_dir_sel_fn>(fn)(s1, s2, x, dirs, kind);
}

// The tweak code's test of a registered tangency point; unbound: not near.
int nst_near_known_tangency(const double x[4], const geom_record* s1, const geom_record* s2) {
    const tal_func fn = tal_call(NINT_SRV_NEAR_KNOWN_TANGENCY);
    if (fn == nullptr || fn == tal_call_get_default())
        return 0;
    return reinterpret_cast<nint_near_known_tangency_fn>(fn)(x, s1, s2, 0, nullptr);
}

// The tangent flag of a status for |n1 . n2| = l: 0 transversal, 1 tangent.
int nst_tangent_flag(uint32_t status, double l) {
    switch (status) {
    case 0:
    case 6:
        return l < NST_COS_FREE ? 0 : 1;
    case 2:
        return l < NST_COS_MARCH ? 0 : 1;
    case 3:
        return l < NST_COS_NEAR_TANGENT ? 0 : 1;
    default:
        return 1;
    }
}

// The index (0 to 3) of the unit derivative most nearly normal to w; -1 when none is below
// 0.999. A later candidate wins only when smaller by more than 1e-9.
int nst_free_param(const double unit[4][3], const double w[3]) {
    int best = -1;
    double best_v = 0.0;
    for (int k = 0; k < 4; ++k) {
        const double v = std::fabs(dot(unit[k], w));
        if (best < 0 || v < best_v - 1e-9) {
            best = k;
            best_v = v;
        }
    }
    return best_v > 0.999 ? -1 : best;
}

// ---- Evaluation phase

int nst_evaluate(const double* x, nint_newton_ctx* ctx, int iteration, double* vec, double* jac,
                 qb_newt_info* info, double* quad) {
    nint_fcn* rec = ctx->rec;
    const int32_t mode = ctx->mode != nullptr ? *ctx->mode : NINT_MODE_STATUS;
    const uint32_t status = rec->status;
    if (rec->srf1 == nullptr || rec->srf2 == nullptr || !nst_finite(x, 4))
        return -1;
    if (iteration == 0) {
        g_nst = nst_scratch{};
        g_nst.tiny = 1e-9 * get_part_size();
        g_nst.half_acc = 0.5 * get_cur_part_eps();
        g_nst.epsn = get_new_part_eps();
        for (int side = 0; side < 2; ++side) {
            double scale[2] = {0, 0}, limit[2] = {0, 0};
            int32_t flag[2] = {0, 0};
            srf_param_limits(nst_srf(rec, side), scale, limit, flag);
            for (int k = 0; k < 2; ++k) {
                g_nst.max_step[2 * side + k] = scale[k];
                g_nst.hard_limit[2 * side + k] = limit[k];
                g_nst.limit_flag[2 * side + k] = flag[k];
            }
        }
    }
    const bool want_d2 = status == 2 || status == 3 || iteration == 5;
    if (iteration >= 1 && nint_flagged_in_range(rec->srf1, x, g_nst.par_singular, rec->srf2))
        return -1;

    double raw[4][3], d2[2][3][3];
    std::memset(d2, 0, sizeof d2);
    double der1[2][6];
    if (eval_srf(rec->srf1, x, rec->pnt1, der1[0], want_d2 ? &d2[0][0][0] : nullptr, nullptr) !=
            0 ||
        eval_srf(rec->srf2, x + 2, rec->pnt2, der1[1], want_d2 ? &d2[1][0][0] : nullptr, nullptr) !=
            0)
        return -1;
    for (int i = 0; i < 3; ++i) {
        if (rec->pnt1[i] < rec->box_min[i] || rec->pnt1[i] > rec->box_max[i] ||
            rec->pnt2[i] < rec->box_min[i] || rec->pnt2[i] > rec->box_max[i])
            return -1;
    }
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 2; ++k)
            std::memcpy(raw[2 * s + k], der1[s] + 3 * k, sizeof raw[0]);

    const int zero_flag = cur_fix_is_on(NST_FIX_ZERO_SINGULAR);
    if (iteration < 6) {
        for (int k = 0; k < 4; ++k)
            g_nst.par_singular[k] = 0;
        nint_mark_singular(raw, rec, iteration, x, d2, g_nst.par_speed, g_nst.epsn,
                           g_nst.par_singular);
    }
    double unit[4][3];
    std::memcpy(unit[0], rec->tan1u, sizeof unit[0]);
    std::memcpy(unit[1], rec->tan1v, sizeof unit[0]);
    std::memcpy(unit[2], rec->tan2u, sizeof unit[0]);
    std::memcpy(unit[3], rec->tan2v, sizeof unit[0]);
    nint_unit_derivs(raw, unit, g_nst.par_speed, rec->srf1, rec->srf2, iteration, zero_flag,
                     g_nst.dist_l1, g_nst.half_acc, g_nst.par_singular);
    double normals[2][3];
    nint_unit_normals(rec->srf1, rec->srf2, iteration, zero_flag, unit, g_nst.dist_l1,
                      g_nst.half_acc, g_nst.par_singular, g_nst.nrm_len, normals);
    std::memcpy(rec->tan1u, unit[0], sizeof unit[0]);
    std::memcpy(rec->tan1v, unit[1], sizeof unit[0]);
    std::memcpy(rec->tan2u, unit[2], sizeof unit[0]);
    std::memcpy(rec->tan2v, unit[3], sizeof unit[0]);
    std::memcpy(rec->norm1, normals[0], sizeof normals[0]);
    std::memcpy(rec->norm2, normals[1], sizeof normals[1]);

    const double l = std::fabs(dot(rec->norm1, rec->norm2));
    const int tangent = nst_tangent_flag(status, l);
    g_nst.tangent = tangent;
    if (tangent && status != 2 && status != 3 && !want_d2) {
        if (eval_srf(rec->srf1, x, nullptr, nullptr, &d2[0][0][0], nullptr) != 0 ||
            eval_srf(rec->srf2, x + 2, nullptr, nullptr, &d2[1][0][0], nullptr) != 0)
            return -1;
    }

    // Rows 0 to 2: P1 - P2, turned into the tangent frame at a tangential point.
    int32_t tangency[2] = {tangent, 0};
    double sum = 0.0;
    const int rows = nint_coincidence_rows(
        rec->pnt1, rec->pnt2, unit, unit + 2, d2[0], d2[1], g_nst.par_speed, g_nst.par_speed + 2,
        vec, jac, tangency, rec->norm1, tangent ? quad : nullptr, &sum, g_nst.tiny, 4, 0, 2);
    info->flag = tangency[0];
    info->row = tangency[1];
    info->unknown = -1;
    g_nst.dist_l1 = sum;
    if (rows < 0)
        return -1;
    if (ctx->scales != nullptr)
        std::memcpy(ctx->scales, g_nst.par_speed, sizeof g_nst.par_speed);
    if (mode == NINT_MODE_BOUNDARY || (mode == NINT_MODE_NO_FOURTH && status == 1)) {
        info->unknown = -1;
        return rows;
    }

    // The direction of the fourth equation: the march's own for statuses 2, 3 and 6, else found
    // at the first iteration.
    double w[3];
    copy_vector(rec->dir, w);
    if (status != 2 && status != 3 && status != 6 && iteration == 0) {
        if (!tangent) {
            double c[3];
            cross(rec->norm1, rec->norm2, c);
            if (normalize_vector(c, w) != 0)
                copy_vector(rec->dir, w);
        } else {
            double lp = l;
            if (!is_analytic_or_linear_ruled(rec->srf1) || !is_analytic_or_linear_ruled(rec->srf2))
                lp = 0.25 * l + 0.75;
            bool found = false;
            double d4[4];
            if (lp < NST_COS_PARALLEL) {
                double res3[3], rows3[3][4];
                for (int i = 0; i < 3; ++i) {
                    res3[i] = vec[i];
                    for (int j = 0; j < 4; ++j)
                        rows3[i][j] = jac[4 * i + j];
                }
                if (nint_second_order_step(res3, rows3, tangency, quad, d4, g_nst.tiny) == 0) {
                    for (int i = 0; i < 3; ++i)
                        w[i] = d4[0] * unit[0][i] + d4[1] * unit[1][i] + d4[2] * unit[2][i] +
                               d4[3] * unit[3][i];
                    found = true;
                }
            }
            if (!found) {
                if (nst_tangent_dir_sel(rec->srf1, rec->srf2, x, d4, 3) == 0) {
                    for (int i = 0; i < 3; ++i)
                        w[i] = d4[0] * raw[0][i] + d4[1] * raw[1][i] + d4[2] * raw[2][i] +
                               d4[3] * raw[3][i];
                    found = true;
                } else if (dot(w, w) < 1e-9) {
                    // No direction at all: the point stands as it is when it is close enough.
                    vec[3] = 0.0;
                    for (int j = 0; j < 4; ++j)
                        jac[12 + j] = 0.0;
                    return g_nst.epsn > g_nst.dist_l1 ? 1 : -1;
                }
            }
            if (found) {
                const double along = dot(rec->norm1, w);
                for (int i = 0; i < 3; ++i)
                    w[i] -= along * rec->norm1[i];
            }
            double u[3];
            if (normalize_vector(w, u) == 0)
                copy_vector(u, w);
        }
        copy_vector(w, rec->dir);
    }

    if (mode != NINT_MODE_NO_FOURTH) {
        if (mode == NINT_MODE_STATUS) {
            if (iteration == 0 || iteration == 3 || iteration == 7)
                for (int i = 0; i < 3; ++i)
                    g_nst.midpoint[i] = 0.5 * (rec->pnt1[i] + rec->pnt2[i]);
            double d[3];
            vsub3(rec->pnt2, g_nst.midpoint, d);
            vec[3] = dot(d, w);
        }
        jac[12] = 0.0;
        jac[13] = 0.0;
        jac[14] = dot(unit[2], w);
        jac[15] = dot(unit[3], w);
    }
    if (tangent)
        info->unknown = nst_free_param(unit, w);
    return rows;
}

// ---- Check phase

int nst_check(const double* x, nint_newton_ctx* ctx, int iteration, double* step,
              const double* prev) {
    nint_fcn* rec = ctx->rec;
    const int32_t mode = ctx->mode != nullptr ? *ctx->mode : NINT_MODE_STATUS;
    const uint32_t status = rec->status;
    double unit[4][3];
    std::memcpy(unit[0], rec->tan1u, sizeof unit[0]);
    std::memcpy(unit[1], rec->tan1v, sizeof unit[0]);
    std::memcpy(unit[2], rec->tan2u, sizeof unit[0]);
    std::memcpy(unit[3], rec->tan2v, sizeof unit[0]);
    // The step control compares the solver's proposals, in scaled units: the previous one is
    // kept here as it came, before it was shaped.
    double proposed[4];
    std::memcpy(proposed, step, sizeof proposed);
    const bool have_prev = prev != nullptr && iteration > 0 && g_nst.have_proposal;
    const int tiny_step =
        nint_step_check(step, have_prev ? g_nst.proposal : nullptr, unit, unit + 2, g_nst.par_speed,
                        g_nst.par_speed + 2, g_nst.dist_l1, 4, 0, 2, g_nst.tiny, g_nst.epsn,
                        static_cast<int>(status));
    std::memcpy(g_nst.proposal, proposed, sizeof proposed);
    g_nst.have_proposal = true;

    // A parameter on a singular line takes the value that keeps the march's plane.
    for (int k = mode == NINT_MODE_BOUNDARY ? 2 : 0; k < 4; ++k) {
        if (!g_nst.par_singular[k])
            continue;
        const int side = k / 2;
        const int j = k ^ 1; // the regular partner on the same surface
        double der1[6], d2[9];
        if (!nst_finite(x + 2 * side, 2) ||
            eval_srf(nst_srf(rec, side), x + 2 * side, nullptr, der1, d2, nullptr) != 0)
            continue;
        double f[3];
        if (mode == NINT_MODE_BOUNDARY && !cur_fix_is_on(FIX_BOUNDARY_SING_DIR)) {
            for (int i = 0; i < 3; ++i)
                f[i] = rec->dir[0] * rec->tan1u[i] + rec->dir[1] * rec->tan1v[i];
        } else {
            copy_vector(rec->dir, f);
        }
        if (dot(f, f) < 0.0081)
            continue;
        double corrected = x[k];
        const int st = nint_singular_correction(nst_srf(rec, side), x + 2 * side, unit[j],
                                                g_nst.par_speed[j], d2 + 3, j % 2, f, &corrected);
        if (st == 0) {
            step[k] = x[k] - corrected;
        } else {
            // The partner's own step on the same surface decides whether this one may move.
            if (g_nst.epsn < std::fabs(step[j]) * g_nst.par_speed[j])
                step[k] = 0.0;
        }
    }

    if (iteration <= 1 && g_nst.half_acc < g_nst.dist_l1) {
        const double damp = iteration == 0 ? 0.35 : 0.65;
        for (int k = 0; k < 4; ++k)
            step[k] *= damp;
    }
    for (int k = 0; k < 4; ++k) {
        if (g_nst.limit_flag[k] && std::fabs(step[k]) > g_nst.max_step[k] &&
            std::fabs(step[k]) > g_nst.hard_limit[k])
            return NINT_STEP_PAST_LIMIT;
    }
    double t;
    if (tiny_step) {
        t = 5.0 * g_nst.epsn;
    } else {
        if (iteration < 15)
            return 0;
        if (status == 3 && std::fabs(dot(rec->norm1, rec->norm2)) < NST_COS_PARALLEL)
            return -1;
        t = 2.0 * g_nst.epsn;
    }
    return t > g_nst.dist_l1 ? 1 : -1;
}

} // namespace

extern "C" int nint_status_fcn(const double* x, void* context, int iteration, double* vec,
                               double* jac, qb_newt_info* info, double* quad, int phase,
                               const double* prev, int reserved) {
    (void)reserved;
    nint_newton_ctx* ctx = static_cast<nint_newton_ctx*>(context);
    if (ctx == nullptr || ctx->rec == nullptr || x == nullptr || vec == nullptr || jac == nullptr ||
        info == nullptr)
        return -1;
    if (phase != 0) {
        const int answer = nst_evaluate(x, ctx, iteration, vec, jac, info, quad);
        // The coincidence rows give the normal row's second-order matrix as -1/2 of its second
        // derivatives (the form the second-order direction reads); the solver's quadratic model
        // f - J d + d'Q d / 2 wants the second derivatives themselves.
        if (info->flag != 0 && quad != nullptr)
            for (int k = 0; k < 16; ++k)
                quad[k] *= -2.0;
        return answer;
    }
    return nst_check(x, ctx, iteration, vec, prev);
}

extern "C" int nint_set_status(int status, int spare1, double x[4], void* spare2) {
    (void)spare1;
    (void)spare2;
    nint_fcn* rec = get_nint_fcn();
    if (x == nullptr)
        return K_INVALID_INPUT;
    rec->status = static_cast<uint32_t>(status);
    if (status == 1)
        return nint_refine_pnt_newton(x, nullptr, nullptr);
    int32_t mode = NINT_MODE_STATUS;
    nint_newton_ctx ctx{rec, &mode, nullptr, nullptr};
    const double start[4] = {x[0], x[1], x[2], x[3]};
    double result[4];
    int st = newt_type_quad(4, start, &ctx, nint_status_fcn, nullptr, result);
    if (st == QB_SOLVE_LIMIT)
        st = 0;
    if (st == 0) {
        if (!nst_finite(result, 4))
            return -1;
        std::memcpy(x, result, sizeof result);
    }
    return st;
}

extern "C" int nint_pnt_status_step(int mode, double x[4], const double* uvdirs, int* status) {
    nint_fcn* rec = get_nint_fcn();
    int b = status != nullptr ? *status : 0;
    if (mode == 1) {
        if (b != 0 && b != 6)
            return NINT_STATUS_BAD_MODE;
        return nint_set_status(1, 10, x, nullptr);
    }
    if (x == nullptr || rec->srf1 == nullptr || rec->srf2 == nullptr)
        return K_INVALID_INPUT;
    geom_record* const geoms[2] = {rec->srf1, rec->srf2};
    if (b == NINT_STATUS_MAY_TOUCH) {
        b = nst_near_known_tangency(x, rec->srf1, rec->srf2) ? 1 : 2;
        if (status != nullptr)
            *status = b;
        if (b == 2) {
            if (uvdirs != nullptr)
                nint_set_march_dir(geoms, uvdirs, x);
            return nint_set_status(2, 10, x, nullptr);
        }
    }
    switch (b) {
    case 1: {
        // The projection stops at its first failure: only a whole success moves the point.
        double y[4] = {x[0], x[1], x[2], x[3]};
        const int st = nint_project_pnt(rec, y);
        if (st == 0)
            std::memcpy(x, y, sizeof y);
        return st;
    }
    case 6:
        if (uvdirs == nullptr)
            return nint_set_status(0, 10, x, nullptr);
        nint_set_march_dir(geoms, uvdirs, x);
        return nint_set_status(6, 10, x, nullptr);
    case 2:
    case 3:
        if (uvdirs != nullptr)
            nint_set_march_dir(geoms, uvdirs, x);
        return nint_set_status(b, 10, x, nullptr);
    default:
        return nint_set_status(b, 10, x, nullptr);
    }
}

extern "C" int refine_uv_on_srf_pair(double uv[4], const geom_record* a, const geom_record* b,
                                     double tol, int mode, const double* dir) {
    if (uv == nullptr || a == nullptr || b == nullptr)
        return K_FAILED;
    if (tol == 0.0)
        tol = 1e-9 * get_part_size();
    if (const int st = set_nint_fcn_std(a, b, tol); st != 0)
        return st;
    double work[4] = {uv[0], uv[1], uv[2], uv[3]};
    int status = mode;
    const int st = nint_pnt_status_step(0, work, dir, &status);
    if (st == 0)
        std::memcpy(uv, work, sizeof work);
    return st;
}
