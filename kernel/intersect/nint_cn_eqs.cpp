// Common-normal and tangent point equations of two surfaces, their driver, and the small
// predicates used around them.
#include <intersect/nint_cn_eqs.h>

#include <intersect/nint_fcn.h>

#include <geometry/srf_eval.h>
#include <geometry/unit_norm_ders.h>
#include <kernel/status.h>
#include <qb/newton.h>
#include <qb/vec.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <cmath>
#include <cstring>

#include "nint_reach.h"

extern "C" {
const double* cn_step_limits = nullptr;
}

namespace {

// Fix that selects the newer second-order direction solver for the touching curve.
constexpr int32_t fix_tp_solver_dir = 1493;
// Fix that widens the point tolerance from 0.01 to 0.1 model epsilon.
constexpr int32_t fix_pnt_tol_wide = 4307;

// Stand-in length of a vanishing derivative when a cosine is formed.
constexpr double cn_zero_len = 1e-9;

cn_ctx cn_global_ctx{};

double cneq_cos(const double* a, const double* b) {
    double la = std::sqrt(dot(a, a)), lb = std::sqrt(dot(b, b));
    if (la == 0.0)
        la = cn_zero_len;
    if (lb == 0.0)
        lb = cn_zero_len;
    return dot(a, b) / (la * lb);
}

bool cneq_finite(const double* x, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

// |a Su + b Sv|^2.
double cneq_move_sq(double a, double b, const double* su, const double* sv) {
    double m[3];
    for (int i = 0; i < 3; ++i)
        m[i] = a * su[i] + b * sv[i];
    return dot(m, m);
}

// Whether a point strays farther than `limit` from the midpoint in any coordinate.
bool cneq_drifted(const double* p, const double* mid, double limit) {
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(p[i] - mid[i]) <= limit))
            return true;
    return false;
}

} // namespace

extern "C" int common_normal_eqs(double step[4], const double x[4], int evaluate, int iteration,
                                 double f[4], double jac[16], cn_ctx* ctx) {
    if (ctx == nullptr || x == nullptr || ctx->srf1 == nullptr || ctx->srf2 == nullptr)
        return NINT_EQS_FAILED;
    if (!evaluate) {
        if (step == nullptr)
            return NINT_EQS_FAILED;
        // The first step is shortened to a fifth, the second and the 26th are halved: the start
        // of a common-normal search is often far from the pair, and the halving at 25 breaks a
        // slow cycle.
        double damp = 1.0;
        if (iteration == 0)
            damp = 0.2;
        else if (iteration == 1 || iteration == 25)
            damp = 0.5;
        if (damp != 1.0)
            for (int i = 0; i < 4; ++i)
                step[i] *= damp;
        if (!(cneq_move_sq(step[0], step[1], ctx->der1[0], ctx->der1[1]) <= ctx->step_tol))
            return 0;
        if (!(cneq_move_sq(step[2], step[3], ctx->der2[0], ctx->der2[1]) <= ctx->step_tol))
            return 0;
        return 1;
    }
    if (f == nullptr || jac == nullptr || !cneq_finite(x, 4))
        return NINT_EQS_FAILED;
    if (iteration == 0) {
        const double size = get_part_size();
        ctx->dist_limit = size;
        ctx->step_tol = (1e-9 * size) * (1e-9 * size);
    } else if (cn_step_limits != nullptr) {
        for (int i = 0; i < 4; ++i)
            if (std::fabs(x[i] - ctx->start[i]) > cn_step_limits[i])
                return NINT_EQS_FAILED;
    }
    if (nint_uv_far_out(ctx->srf1, x) || nint_uv_far_out(ctx->srf2, x + 2))
        return NINT_EQS_FAILED;
    double p1[3], p2[3], d1[6], d2[6], dd1[9], dd2[9];
    if (eval_srf(ctx->srf1, x, p1, d1, dd1, nullptr) != 0 ||
        eval_srf(ctx->srf2, x + 2, p2, d2, dd2, nullptr) != 0)
        return NINT_EQS_FAILED;
    std::memcpy(ctx->der1, d1, sizeof d1);
    std::memcpy(ctx->der2, d2, sizeof d2);
    if (iteration > 0) {
        if (cneq_drifted(p1, ctx->midpoint, ctx->dist_limit) ||
            cneq_drifted(p2, ctx->midpoint, ctx->dist_limit))
            return NINT_EQS_FAILED;
    } else {
        for (int i = 0; i < 3; ++i)
            ctx->midpoint[i] = 0.5 * (p1[i] + p2[i]);
        for (int i = 0; i < 4; ++i)
            ctx->start[i] = x[i];
        // The distance rows use the tangent plane of the surface whose derivatives are nearer
        // to orthogonal.
        const double c1 = std::fabs(cneq_cos(d1, d1 + 3)), c2 = std::fabs(cneq_cos(d2, d2 + 3));
        ctx->plane_choice = c2 > c1 ? 1 : 0;
    }
    const double *s1u = d1, *s1v = d1 + 3, *s2u = d2, *s2v = d2 + 3;
    const double *s1uu = dd1, *s1uv = dd1 + 3, *s1vv = dd1 + 6;
    const double *s2uu = dd2, *s2uv = dd2 + 3, *s2vv = dd2 + 6;
    double c[3], cu[3], cv[3], a[3], b[3], w[3];
    cross(s1u, s1v, c);
    cross(s1uu, s1v, a);
    cross(s1u, s1uv, b);
    vadd(a, b, cu);
    cross(s1uv, s1v, a);
    cross(s1u, s1vv, b);
    vadd(a, b, cv);
    vsub3(p1, p2, w);

    f[0] = dot(c, s2u);
    f[1] = dot(c, s2v);
    double* j0 = jac;
    double* j1 = jac + 4;
    double* j2 = jac + 8;
    double* j3 = jac + 12;
    j0[0] = dot(cu, s2u);
    j0[1] = dot(cv, s2u);
    j0[2] = dot(c, s2uu);
    j0[3] = dot(c, s2uv);
    j1[0] = dot(cu, s2v);
    j1[1] = dot(cv, s2v);
    j1[2] = dot(c, s2uv);
    j1[3] = dot(c, s2vv);
    if (ctx->plane_choice == 1) {
        f[2] = dot(w, s1u);
        f[3] = dot(w, s1v);
        j2[0] = dot(s1u, s1u) + dot(w, s1uu);
        j2[1] = dot(s1v, s1u) + dot(w, s1uv);
        j2[2] = -dot(s2u, s1u);
        j2[3] = -dot(s2v, s1u);
        j3[0] = dot(s1u, s1v) + dot(w, s1uv);
        j3[1] = dot(s1v, s1v) + dot(w, s1vv);
        j3[2] = -dot(s2u, s1v);
        j3[3] = -dot(s2v, s1v);
    } else {
        f[2] = dot(w, s2u);
        f[3] = dot(w, s2v);
        j2[0] = dot(s1u, s2u);
        j2[1] = dot(s1v, s2u);
        j2[2] = dot(w, s2uu) - dot(s2u, s2u);
        j2[3] = dot(w, s2uv) - dot(s2v, s2u);
        j3[0] = dot(s1u, s2v);
        j3[1] = dot(s1v, s2v);
        j3[2] = dot(w, s2uv) - dot(s2u, s2v);
        j3[3] = dot(w, s2vv) - dot(s2v, s2v);
    }
    return 0;
}

extern "C" int common_normal_mn_fcn(const double* x, void* data, int mode, int iteration,
                                    double* step, double* f, double* jac) {
    if (mode == 0 && iteration > CN_MAX_ITERATIONS)
        return NINT_EQS_FAILED;
    return common_normal_eqs(step, x, mode, iteration, f, jac, static_cast<cn_ctx*>(data));
}

extern "C" int common_normal_n_fcn(const double* x, double* f, double* jac, int mode, void* data) {
    cn_ctx* ctx = static_cast<cn_ctx*>(data);
    if (ctx == nullptr)
        return NINT_EQS_FAILED;
    if (mode == 0)
        return common_normal_eqs(nullptr, x, 1, ctx->count, f, jac, ctx);
    // Step control: the solver hands the proposed step in f.
    const int st = common_normal_eqs(f, x, 0, ctx->count, nullptr, jac, ctx);
    ++ctx->count;
    return st;
}

extern "C" int refine_common_normal_pnt(const geom_record* srf1, const geom_record* srf2,
                                        double uv1[2], double uv2[2]) {
    if (srf1 == nullptr || srf2 == nullptr || uv1 == nullptr || uv2 == nullptr)
        return K_INVALID_INPUT;
    cn_ctx ctx{};
    ctx.srf1 = srf1;
    ctx.srf2 = srf2;
    const double x0[4] = {uv1[0], uv1[1], uv2[0], uv2[1]};
    double x[4];
    int iterations = 0;
    const int st = newton_mn(4, 4, x0, &ctx, common_normal_mn_fcn, &iterations, x);
    if (st != 0 && st != QB_SOLVE_LIMIT)
        return st;
    if (!cneq_finite(x, 4))
        return NINT_EQS_FAILED;
    uv1[0] = x[0];
    uv1[1] = x[1];
    uv2[0] = x[2];
    uv2[1] = x[3];
    return 0;
}

extern "C" cn_ctx* common_normal_ctx(void) {
    return &cn_global_ctx;
}

extern "C" int common_normal_init(const edge_record* edge, const double x[4], double f[4],
                                  double jac[16]) {
    if (edge == nullptr || x == nullptr || f == nullptr || jac == nullptr)
        return 0;
    cn_ctx& ctx = cn_global_ctx;
    ctx = cn_ctx{};
    ctx.srf1 = edge->crv_hdr_geom_ptr[0];
    ctx.srf2 = edge->crv_hdr_geom_ptr[1];
    if (ctx.srf1 == nullptr || ctx.srf2 == nullptr)
        return 0;
    return common_normal_eqs(nullptr, x, 1, 0, f, jac, &ctx) == 0 ? 1 : 0;
}

// ---- Tangent point equations -----------------------------------------------------------------

namespace {

// Whether a derivative has a direction (can be normalised).
bool tpeq_has_dir(const double* v) {
    return std::sqrt(dot(v, v)) >= cn_zero_len;
}

// Evaluates both surfaces with second derivatives and normals into the solver's arrays.
int tpeq_eval_pair(const geom_record* srf1, const geom_record* srf2, const double uv4[4],
                   double pnts[6], double der1[12], double der2[18], double normals[6]) {
    int st = eval_srf(srf1, uv4, pnts, der1, der2, normals);
    if (st == 0)
        st = eval_srf(srf2, uv4 + 2, pnts + 3, der1 + 6, der2 + 9, normals + 3);
    return st;
}

// The 3D direction of a uv direction (du1, dv1, du2, dv2): along surface 1, or surface 2 when
// that is too short. False when neither has a length.
bool tpeq_dir3(const double e[4], const double der1[12], double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = e[0] * der1[i] + e[1] * der1[3 + i];
    if (vector_length(out) < cn_zero_len)
        for (int i = 0; i < 3; ++i)
            out[i] = e[2] * der1[6 + i] + e[3] * der1[9 + i];
    const double len = vector_length(out);
    if (!(len >= cn_zero_len))
        return false;
    scvec(1.0 / len, out, out);
    return true;
}

} // namespace

extern "C" int tangent_pnt_eqs(const double* x, void* data, int mode, int iteration, double* step,
                               double* f, double* jac) {
    tp_ctx* ctx = static_cast<tp_ctx*>(data);
    if (ctx == nullptr || ctx->rec == nullptr || x == nullptr)
        return NINT_EQS_FAILED;
    nint_fcn* rec = ctx->rec;
    if (rec->srf1 == nullptr || rec->srf2 == nullptr)
        return NINT_EQS_FAILED;
    if (mode == 0) {
        if (step == nullptr || !(ctx->part_size > 0.0))
            return NINT_EQS_FAILED;
        const double s = (cneq_move_sq(step[0], step[1], rec->tan1u, rec->tan1v) +
                          cneq_move_sq(step[2], step[3], rec->tan2u, rec->tan2v)) /
                         (ctx->part_size * ctx->part_size);
        if (s > 1e-6 && (iteration == 0 || iteration == 1)) {
            const double damp = iteration == 0 ? 0.2 : 0.5;
            for (int i = 0; i < 4; ++i)
                step[i] *= damp;
        }
        return s < 1e-18 ? 1 : 0;
    }
    if (f == nullptr || jac == nullptr || !cneq_finite(x, 4))
        return NINT_EQS_FAILED;
    if (iteration == 0) {
        ctx->part_size = get_part_size();
        ctx->srf_types[0] = rec->srf1->geom_type;
        ctx->srf_types[1] = rec->srf2->geom_type;
    }
    if (nint_uv_far_out(rec->srf1, x) || nint_uv_far_out(rec->srf2, x + 2))
        return NINT_EQS_FAILED;
    double pnts[6], der1[12], der2[18], normals[6];
    if (tpeq_eval_pair(rec->srf1, rec->srf2, x, pnts, der1, der2, normals) != 0)
        return NINT_EQS_FAILED;
    std::memcpy(rec->pnt1, pnts, sizeof rec->pnt1);
    std::memcpy(rec->pnt2, pnts + 3, sizeof rec->pnt2);
    std::memcpy(rec->tan1u, der1, sizeof rec->tan1u);
    std::memcpy(rec->tan1v, der1 + 3, sizeof rec->tan1v);
    std::memcpy(rec->tan2u, der1 + 6, sizeof rec->tan2u);
    std::memcpy(rec->tan2v, der1 + 9, sizeof rec->tan2v);
    std::memcpy(rec->norm1, normals, sizeof rec->norm1);
    std::memcpy(rec->norm2, normals + 3, sizeof rec->norm2);
    if (iteration > TP_MAX_ITERATIONS)
        return NINT_EQS_FAILED;
    if (iteration > 0) {
        if (cneq_drifted(rec->pnt1, ctx->midpoint, ctx->part_size) ||
            cneq_drifted(rec->pnt2, ctx->midpoint, ctx->part_size))
            return NINT_EQS_FAILED;
    } else {
        for (int i = 0; i < 3; ++i)
            ctx->midpoint[i] = 0.5 * (rec->pnt1[i] + rec->pnt2[i]);
        for (int i = 0; i < 4; ++i)
            ctx->start[i] = x[i];
        const bool first_ok = tpeq_has_dir(der1) && tpeq_has_dir(der1 + 3);
        const bool second_ok = tpeq_has_dir(der1 + 6) && tpeq_has_dir(der1 + 9);
        const bool second_skewer =
            std::fabs(cneq_cos(der1 + 6, der1 + 9)) > std::fabs(cneq_cos(der1, der1 + 3));
        ctx->plane_choice = first_ok && (!second_ok || second_skewer) ? 0 : 2;
    }
    double n1d[6], n2d[6];
    unit_norm_ders(der1, der2, rec->srf1->orient, n1d);
    unit_norm_ders(der1 + 6, der2 + 9, rec->srf2->orient, n2d);
    if (iteration % 4 == 0) {
        double dir3[3];
        if (cur_fix_is_on(fix_tp_solver_dir)) {
            double e[4] = {0, 0, 0, 0};
            if (nint_solve_tangent_dir(3, der1, der2, normals, e, nullptr) != 0 ||
                !tpeq_dir3(e, der1, dir3))
                return NINT_EQS_FAILED;
        } else {
            double e[4] = {0, 0, 0, 0};
            if (nint_tangent_contact_branch_dir(3, ctx->srf_types[0], ctx->srf_types[1], der1, der2,
                                                normals, e, dir3, nullptr) != 0)
                return NINT_EQS_FAILED;
            const double len = vector_length(dir3);
            if (!(len >= cn_zero_len))
                return NINT_EQS_FAILED;
            scvec(1.0 / len, dir3, dir3);
        }
        copy_vector(dir3, rec->dir);
    }
    const double* d = rec->dir;
    const double *n1 = rec->norm1, *n2 = rec->norm2;
    double w[3], t[3];
    vsub3(rec->pnt1, rec->pnt2, w);
    // The chosen surface's derivatives and second derivatives.
    const double* ts = ctx->plane_choice == 0 ? der1 : der1 + 6;
    const double* tss = ctx->plane_choice == 0 ? der2 : der2 + 9;
    const int first_col = ctx->plane_choice == 0 ? 0 : 2;

    cross(n1, n2, t);
    f[0] = dot(d, t);
    cross(n1d, n2, t);
    jac[0] = dot(d, t);
    cross(n1d + 3, n2, t);
    jac[1] = dot(d, t);
    cross(n1, n2d, t);
    jac[2] = dot(d, t);
    cross(n1, n2d + 3, t);
    jac[3] = dot(d, t);
    // Rows 1 and 2: w . T for T = Su, then Sv of the chosen surface.
    for (int r = 0; r < 2; ++r) {
        const double* tr = ts + 3 * r;
        double* row = jac + 4 * (1 + r);
        f[1 + r] = dot(w, tr);
        row[0] = dot(der1, tr);
        row[1] = dot(der1 + 3, tr);
        row[2] = -dot(der1 + 6, tr);
        row[3] = -dot(der1 + 9, tr);
        // d(T)/du and d(T)/dv: (Suu, Suv) for T = Su, (Suv, Svv) for T = Sv.
        row[first_col] += dot(w, tss + 3 * r);
        row[first_col + 1] += dot(w, tss + 3 * (r + 1));
    }
    double* j3 = jac + 12;
    if (ctx->fixed_param < 0 || ctx->fixed_param > 3) {
        double m[3];
        vsub3(rec->pnt1, ctx->midpoint, m);
        f[3] = dot(d, m);
        j3[0] = dot(d, der1);
        j3[1] = dot(d, der1 + 3);
        j3[2] = 0.0;
        j3[3] = 0.0;
    } else {
        const int k = ctx->fixed_param;
        f[3] = x[k] - ctx->start[k];
        for (int j = 0; j < 4; ++j)
            j3[j] = j == k ? 1.0 : 0.0;
    }
    return 0;
}

extern "C" int srf_srf_tangent_dir(const geom_record* srf1, const geom_record* srf2,
                                   const double uv4[4], double* out4, int kind, int32_t* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (srf1 == nullptr || srf2 == nullptr || uv4 == nullptr || kind < 1 || kind > 3)
        return K_INVALID_INPUT;
    double pnts[6], der1[12], der2[18], normals[6];
    const int est = tpeq_eval_pair(srf1, srf2, uv4, pnts, der1, der2, normals);
    if (est != 0)
        return est;
    double e[4] = {0, 0, 0, 0};
    int32_t status2 = 0;
    const int st = nint_solve_tangent_dir(kind, der1, der2, normals, e, &status2);
    if (st == 0 && out4 != nullptr)
        std::memcpy(out4, e, sizeof e);
    if (st == 0 && kind == 3 && flag != nullptr && status2 == -2)
        *flag = 1;
    return st;
}

extern "C" int tangent_pnt_dir(const geom_record* srf1, const geom_record* srf2,
                               const double uv4[4], double out4[4]) {
    if (out4 == nullptr)
        return K_INVALID_INPUT;
    if (srf_srf_tangent_dir(srf1, srf2, uv4, out4, 3, nullptr) != 0)
        for (int i = 0; i < 4; ++i)
            out4[i] = 0.0;
    const double len2 =
        out4[0] * out4[0] + out4[1] * out4[1] + out4[2] * out4[2] + out4[3] * out4[3];
    return std::sqrt(len2) < 1e-9 || !std::isfinite(len2) ? NINT_EQS_NO_DIR : 0;
}

// ---- Predicates ------------------------------------------------------------------------------

extern "C" int srf_side_collapsed_test(const geom_record* srf) {
    if (srf == nullptr)
        return K_INVALID_INPUT;
    const double t = 0.01 * get_new_part_eps();
    for (int k = 0; k < 2; ++k) {
        const int o = 1 - k;
        const double range = srf->envlp[1][k] - srf->envlp[0][k];
        for (int side = 0; side < 2; ++side) {
            double uv[2];
            uv[k] = 0.5 * (srf->envlp[0][k] + srf->envlp[1][k]);
            uv[o] = srf->envlp[side][o];
            double der1[6];
            if (eval_srf(srf, uv, nullptr, der1, nullptr, nullptr) != 0)
                continue;
            const double* sk = der1 + 3 * k;
            if (dot(sk, sk) * range * range <= t * t)
                return 0;
        }
    }
    return 4;
}

extern "C" int uv4_step_too_long(const geom_record* srf1, const geom_record* srf2,
                                 const double x[4], const double y[4], double tol2) {
    if (srf1 == nullptr || srf2 == nullptr || x == nullptr || y == nullptr || !cneq_finite(y, 4))
        return 1;
    double d[12];
    if (eval_srf(srf1, x, nullptr, d, nullptr, nullptr) != 0 ||
        eval_srf(srf2, x + 2, nullptr, d + 6, nullptr, nullptr) != 0)
        return 1; // a step from a point that cannot be evaluated cannot be judged short
    for (int k = 0; k < 4; ++k) {
        const double h = y[k] - x[k];
        if (dot(d + 3 * k, d + 3 * k) * h * h > tol2)
            return 1;
    }
    return 0;
}

extern "C" double nint_pnt_tol_sq(void) {
    const double tol = get_new_part_eps() * (cur_fix_is_on(fix_pnt_tol_wide) ? 0.1 : 0.01);
    return tol * tol;
}

extern "C" int vec_below_pnt_tol(const double v[3], double t) {
    if (v == nullptr)
        return 0;
    return dot(v, v) * t * t < nint_pnt_tol_sq() ? 1 : 0;
}
