// The common-normal refinements of a point of the current pair (status 1 of the point status
// machine), its validity check, and the marching direction from the uv directions of both
// surfaces.
#include <intersect/nint_status.h>

#include <intersect/nint_cn_eqs.h>
#include <intersect/nint_fcn.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_type_tests.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>

#include <cmath>
#include <cstring>

namespace {

bool npn_finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// The registered direction selector of a tangential pair; unbound: no direction.
int npn_tangent_dir_sel(const geom_record* s1, const geom_record* s2, const double x[4],
                        double* dirs, int kind) {
    const tal_func fn = tal_call(NINT_SRV_TANGENT_DIR_SEL);
    if (fn == nullptr || fn == tal_call_get_default())
        return K_FAILED;
    return reinterpret_cast<nint_tangent_dir_sel_fn>(fn)(s1, s2, x, dirs, kind);
}

// Installs optional parameter limits of the common-normal equations for one scope.
struct npn_limits_scope {
    const double* before;
    explicit npn_limits_scope(const double* limits) : before(cn_step_limits) {
        cn_step_limits = limits;
    }
    ~npn_limits_scope() { cn_step_limits = before; }
    npn_limits_scope(const npn_limits_scope&) = delete;
    npn_limits_scope& operator=(const npn_limits_scope&) = delete;
};

} // namespace

extern "C" int nint_set_march_dir(geom_record* const geoms[2], const double uvdirs[4],
                                  const double x[4]) {
    if (geoms == nullptr || geoms[0] == nullptr || geoms[1] == nullptr || uvdirs == nullptr ||
        x == nullptr)
        return K_INVALID_INPUT;
    double w[2][3];
    for (int s = 0; s < 2; ++s) {
        double der1[6];
        if (!npn_finite(x + 2 * s, 2) ||
            eval_srf(geoms[s], x + 2 * s, nullptr, der1, nullptr, nullptr) != 0)
            return K_FAILED;
        double v[3];
        lincom(uvdirs[2 * s], der1, uvdirs[2 * s + 1], der1 + 3, v);
        if (normalize_vector(v, w[s]) != 0)
            w[s][0] = w[s][1] = w[s][2] = 0.0;
    }
    double sum[3], out[3];
    if (dot(w[0], w[1]) < -0.99 && cur_fix_is_on(FIX_MARCH_DIR_OPPOSITE))
        vsub3(w[0], w[1], sum);
    else
        vadd(w[0], w[1], sum);
    if (!npn_finite(sum, 3) || normalize_vector(sum, out) != 0)
        return K_FAILED;
    copy_vector(out, get_nint_fcn()->dir);
    return 0;
}

extern "C" int nint_pair_newton_n(const geom_record* srf1, const geom_record* srf2, double uv1[2],
                                  double uv2[2]) {
    if (srf1 == nullptr || srf2 == nullptr || uv1 == nullptr || uv2 == nullptr ||
        !npn_finite(uv1, 2) || !npn_finite(uv2, 2))
        return K_INVALID_INPUT;
    cn_ctx ctx{};
    ctx.srf1 = srf1;
    ctx.srf2 = srf2;
    double x[4] = {uv1[0], uv1[1], uv2[0], uv2[1]};
    const int st = Newton_n(4, common_normal_n_fcn, &ctx, 10, x);
    if (st != 0 && st != QB_SOLVE_LIMIT)
        return st;
    if (!npn_finite(x, 4))
        return st == 0 ? NINT_EQS_FAILED : st;
    // At the iteration limit a surface with a collapsed side may have pulled the point onto
    // the collapse: keep the caller's point then.
    if (st == 0 || (srf_side_collapsed_test(srf1) != 0 && srf_side_collapsed_test(srf2) != 0)) {
        uv1[0] = x[0];
        uv1[1] = x[1];
        uv2[0] = x[2];
        uv2[1] = x[3];
    }
    return st;
}

extern "C" int nint_refine_pnt_newton(double x[4], const double* limits, void* scratch) {
    (void)scratch;
    nint_fcn* rec = get_nint_fcn();
    if (x == nullptr || rec->srf1 == nullptr || rec->srf2 == nullptr || !npn_finite(x, 4))
        return 1;
    double y[4];
    std::memcpy(y, x, sizeof y);
    int st;
    {
        npn_limits_scope scope(limits);
        st = nint_pair_newton_n(rec->srf1, rec->srf2, y, y + 2);
    }
    const bool strict = st == QB_SOLVE_LIMIT && cur_fix_is_on(FIX_PAIR_NEWTON_STRICT);
    if (st != 0 && !strict)
        return 1;
    double p1[3], p2[3], n1[3], n2[3];
    if (eval_srf(rec->srf1, y, p1, nullptr, nullptr, n1) != 0 ||
        eval_srf(rec->srf2, y + 2, p2, nullptr, nullptr, n2) != 0)
        return 1;
    if (!(dist(p1, p2) <= 0.1 * rec->eps))
        return 1;
    if (strict) {
        const double box1[4] = {rec->srf1->envlp[0][0], rec->srf1->envlp[0][1],
                                rec->srf1->envlp[1][0], rec->srf1->envlp[1][1]};
        const double box2[4] = {rec->srf2->envlp[0][0], rec->srf2->envlp[0][1],
                                rec->srf2->envlp[1][0], rec->srf2->envlp[1][1]};
        double dirs[4];
        if (pnt_out_of_envlp(box1, y) || pnt_out_of_envlp(box2, y + 2) || !isvecpar(n1, n2) ||
            npn_tangent_dir_sel(rec->srf1, rec->srf2, y, dirs, 2) != 0)
            return 1;
    }
    std::memcpy(x, y, sizeof y);
    return 0;
}

extern "C" int nint_pnt_valid_check(const double x[4], const double* limits) {
    nint_fcn* rec = get_nint_fcn();
    if (x == nullptr || rec->srf1 == nullptr || rec->srf2 == nullptr || !npn_finite(x, 4))
        return 1;
    double y[4];
    std::memcpy(y, x, sizeof y);
    int st;
    {
        npn_limits_scope scope(limits);
        st = refine_common_normal_pnt(rec->srf1, rec->srf2, y, y + 2);
    }
    if (st != 0)
        return 1;
    double p1[3], p2[3];
    if (eval_srf(rec->srf1, y, p1, nullptr, nullptr, nullptr) != 0 ||
        eval_srf(rec->srf2, y + 2, p2, nullptr, nullptr, nullptr) != 0)
        return 1;
    if (!(dist(p1, p2) <= 0.1 * rec->eps))
        return 1;
    return npn_tangent_dir_sel(rec->srf1, rec->srf2, y, nullptr, 0) == 0 ? 0 : 1;
}
