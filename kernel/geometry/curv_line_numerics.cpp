// Numeric routines of the curvature analysis along iso-lines.
#include <geometry/curv_line_numerics.h>

#include <geometry/envlp_near_sides.h>
#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <store/geom_records.h>

#include <cmath>

namespace {

// The value of a point outside the line's range, and the margin of that range.
constexpr double CCL_OUTSIDE = 999999999.9999999;
constexpr double CCL_RANGE_MARGIN = 1e-9;
// A dot product of a derivative with a normal below this tells no side.
constexpr double CCL_SIDE_EPS = 1e-9;
// The squared sine of the angle the step off a degenerate point turns the normal by.
constexpr double CCL_STEP_TURN_SQR = 1.96e-6;
constexpr double CCL_NO_TURN_SQR = 1e-9;

} // namespace

int cross_curv_powell_fn(const double* point, void* data, int mode, int iteration, double* value,
                         double* step) {
    (void)iteration;
    const cross_curv_ctx* ctx = static_cast<const cross_curv_ctx*>(data);
    if (ctx == nullptr || ctx->srf == nullptr || point == nullptr || (ctx->k != 0 && ctx->k != 1))
        return K_INVALID_INPUT;
    const geom_record* srf = ctx->srf;
    const int k = ctx->k;
    const double lo = srf->envlp[0][k], hi = srf->envlp[1][k];
    if (mode == 2 && step != nullptr)
        step[0] = (hi - lo) / 10.0;
    if (value == nullptr)
        return K_OK;
    const double t = point[0];
    if (!(t >= lo - CCL_RANGE_MARGIN && t <= hi + CCL_RANGE_MARGIN)) {
        *value = CCL_OUTSIDE;
        return K_OK;
    }
    double uv[2];
    uv[k] = t;
    uv[1 - k] = ctx->x;
    double d1[6], d2[9], normal[3];
    (void)eval_srf(srf, uv, nullptr, d1, d2, normal);
    // The iso-curve across the line runs in the other parameter.
    const double* c1 = k == 0 ? d1 + 3 : d1;
    const double* c2 = k == 0 ? d2 + 6 : d2;
    double cv[3];
    const int status = calc_curvature_vect(c1, c2, cv);
    *value = status == K_OK ? ctx->s * dot(cv, normal) : CCL_OUTSIDE;
    return status;
}

void sample_cross_curv_on_isoline(cross_curv_ctx* ctx, double* max, double* min, double* t_min,
                                  double* t_max) {
    if (ctx == nullptr || ctx->srf == nullptr || max == nullptr || min == nullptr ||
        (ctx->k != 0 && ctx->k != 1))
        return;
    const double lo = ctx->srf->envlp[0][ctx->k], hi = ctx->srf->envlp[1][ctx->k];
    for (int i = 0; i < 9; ++i) {
        const double t = lo + (hi - lo) * i / 9.0;
        double value = 0.0;
        if (cross_curv_powell_fn(&t, ctx, 0, 0, &value, nullptr) != K_OK)
            continue;
        if (value > *max) {
            *max = value;
            if (t_max != nullptr)
                *t_max = t;
        }
        if (value < *min) {
            *min = value;
            if (t_min != nullptr)
                *t_min = t;
        }
    }
}

int sing_line_curv_sign(const geom_record* srf, int k, double x, double lo, double hi) {
    if (srf == nullptr || (k != 0 && k != 1))
        return 0;
    double uv[2];
    uv[1 - k] = x;
    uv[k] = lo;
    int near[2];
    envlp_near_sides(&srf->envlp[0][0], uv, &near[0], &near[1]);
    double prev_n[3], d1[6];
    (void)eval_srf(srf, uv, nullptr, nullptr, nullptr, prev_n);
    // The derivative off the line, at each sample, against the normal of the sample before: on
    // the side the surface turns to, the sign of that product stays.
    double q = 0.0;
    int candidate = 0;
    for (int i = 1; i <= 8; ++i) {
        uv[k] = lo + (hi - lo) * i / 9.0;
        double n[3];
        (void)eval_srf(srf, uv, nullptr, d1, nullptr, n);
        const double d = dot(k == 0 ? d1 + 3 : d1, prev_n);
        copy_vector(n, prev_n);
        if (candidate == 0) {
            if (std::fabs(d) > CCL_SIDE_EPS) {
                q = d;
                candidate = (q > 0.0 ? -1 : 1) * near[1 - k];
            }
            continue;
        }
        // A later sample that turns the other way leaves the side undecided.
        if (d * q < -CCL_SIDE_EPS)
            return 0;
    }
    return candidate;
}

int degenerate_step_dir(const double der1[6], const double der2[9], double* h) {
    if (der1 == nullptr || der2 == nullptr || h == nullptr) {
        dbg_err_crash("degenerate_step_dir", "NULL pointer");
        if (h != nullptr)
            *h = 0.0;
        return 0;
    }
    const double* su = der1;
    const double* sv = der1 + 3;
    const double* suu = der2;
    const double* suv = der2 + 3;
    const double* svv = der2 + 6;
    // w0 and w1: the derivatives of Su x Sv in u and in v (up to sign).
    double w[2][3], t[3];
    cross(suu, sv, w[0]);
    cross(su, suv, t);
    vadd(w[0], t, w[0]);
    cross(svv, su, w[1]);
    cross(sv, suv, t);
    vadd(w[1], t, w[1]);
    const double su2 = dot(su, su), sv2 = dot(sv, sv);
    double step[2];
    for (int i = 0; i < 2; ++i) {
        const double w2 = dot(w[i], w[i]);
        step[i] = w2 < CCL_NO_TURN_SQR ? 2.0 * std::sqrt(CCL_OUTSIDE)
                                       : 2.0 * std::sqrt(CCL_STEP_TURN_SQR * su2 * sv2 / w2);
    }
    if (sv2 * step[1] * step[1] > su2 * step[0] * step[0]) {
        *h = step[0];
        return 0;
    }
    *h = step[1];
    return 1;
}
