// Measures of edges.
#include <topology/edge_measures.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/pnt_in_contour.h>

#include <qb/newton.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>

namespace {

bool emz_finite3(const double p[3]) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

int emz_count(const edge_record* edge) {
    return edge->crv_pnt_arr != nullptr ? xar_count(&edge->crv_pnt_arr) : 0;
}

// The point array with the diagnostics of edge_points (a missing array, the same surface on both
// sides of a ringed edge); the count goes to *n.
void emz_check_points(const edge_record* edge, int32_t* n) {
    const geom_record* srf = edge->crv_hdr_geom_ptr[0] != nullptr ? edge->crv_hdr_geom_ptr[0]
                                                                  : edge->crv_hdr_geom_ptr[1];
    edge_points(edge, srf, n, nullptr, nullptr);
}

// The last iteration before uv_extremum_cb gives up.
constexpr int UV_EXTREMUM_LAST_ITERATION = 34;
// Status with which uv_extremum_cb gives up.
constexpr int UV_EXTREMUM_GIVE_UP = 33;

} // namespace

extern "C" {

double edge_mid_deriv_length(const edge_record* edge) {
    if (edge == nullptr) {
        dbg_err_crash("edge_mid_deriv_length", "NULL pointer");
        return 0.0;
    }
    double d1[3] = {0.0, 0.0, 0.0};
    eval_xyz_edge(edge, 0.5, nullptr, d1, nullptr, nullptr);
    return std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
}

int edge_is_point(const edge_record* edge, double pnt[3]) {
    if (edge == nullptr)
        return 0;
    if (!(edge_mid_deriv_length(edge) < get_new_part_eps() / 10.0))
        return 0;
    if (pnt != nullptr)
        eval_xyz_edge(edge, 0.5, pnt, nullptr, nullptr, nullptr);
    return 1;
}

int edge_samples_within(const edge_record* edge, double pnt[3], double tol) {
    if (edge == nullptr || emz_count(edge) < 2)
        return 0;
    double p0[3] = {0, 0, 0}, pm[3] = {0, 0, 0}, p1[3] = {0, 0, 0};
    eval_xyz_edge(edge, 0.0, p0, nullptr, nullptr, nullptr);
    eval_xyz_edge(edge, 0.5, pm, nullptr, nullptr, nullptr);
    eval_xyz_edge(edge, 1.0, p1, nullptr, nullptr, nullptr);
    if (!(::dist(p0, pm) <= tol) || !(::dist(p0, p1) <= tol) || !(::dist(pm, p1) <= tol))
        return 0;
    if (pnt != nullptr)
        for (int i = 0; i < 3; ++i)
            pnt[i] = p0[i];
    return 1;
}

int edge_polyline_length_side(const edge_record* edge, int side, double* length) {
    if (edge == nullptr || length == nullptr || (side != 0 && side != 1) ||
        edge->crv_hdr_geom_ptr[side] == nullptr || edge->crv_pnt_arr == nullptr)
        return EDGE_POLYLINE_BAD_INPUT;
    const geom_record* srf = edge->crv_hdr_geom_ptr[side];
    const int n = emz_count(edge);
    double sum = 0.0, prev[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        double p[3] = {0, 0, 0};
        eval_srf(srf, &edge->crv_pnt_arr[i][2 * side], p, nullptr, nullptr, nullptr);
        if (i > 0)
            sum += ::dist(prev, p);
        for (int k = 0; k < 3; ++k)
            prev[k] = p[k];
    }
    *length = sum;
    return 0;
}

double edge_polyline_length(const edge_record* edge) {
    if (edge == nullptr)
        return 0.0;
    double length = 0.0;
    return edge_polyline_length_side(edge, edge_eval_side(edge), &length) == 0 ? length : 0.0;
}

int edge_speed_cb(double t, void* ctx, double* value) {
    const auto* c = static_cast<const edge_speed_ctx*>(ctx);
    if (c == nullptr || value == nullptr || c->edge == nullptr || (c->side != 0 && c->side != 1))
        return K_FAILED;
    const geom_record* srf = c->edge->crv_hdr_geom_ptr[c->side];
    if (srf == nullptr)
        return K_FAILED;
    double uv[4] = {0, 0, 0, 0}, duv[4] = {0, 0, 0, 0};
    eval_uv_edge(c->edge, t, uv, duv, nullptr);
    double d1[6] = {0, 0, 0, 0, 0, 0};
    if (eval_srf(srf, uv + 2 * c->side, nullptr, d1, nullptr, nullptr) != 0)
        return K_FAILED;
    const double du = duv[2 * c->side], dv = duv[2 * c->side + 1];
    const double d[3] = {du * d1[0] + dv * d1[3], du * d1[1] + dv * d1[4], du * d1[2] + dv * d1[5]};
    *value = std::sqrt(dot(d, d));
    return 0;
}

double edge_pnt_dist(const edge_record* edge, double t, const double pnt[3]) {
    if (edge == nullptr || pnt == nullptr)
        return -1.0;
    double p[3] = {0, 0, 0};
    eval_xyz_edge(edge, t, p, nullptr, nullptr, nullptr);
    return ::dist(p, pnt);
}

int edge_pnt_param_guess(const edge_record* edge, const double pnt[3], double* t, double* dist,
                         int mode) {
    if (edge == nullptr || pnt == nullptr || t == nullptr) {
        dbg_err_crash("edge_pnt_param_guess", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (!emz_finite3(pnt))
        return K_INVALID_INPUT;
    const double eps = mode == 1 ? EDGE_ALMOST_ZERO : get_new_part_eps();
    const bool interpolate = mode == 1 || cur_fix_is_on(FIX_EDGE_GUESS_INTERPOLATES) != 0;
    if (!(edge_mid_deriv_length(edge) >= eps))
        return EDGE_GUESS_DEGENERATE;
    int32_t n = 0;
    emz_check_points(edge, &n);
    if (n < 2)
        return EDGE_GUESS_DEGENERATE;

    double prev[3] = {0, 0, 0};
    eval_xyz_edge(edge, 0.0, prev, nullptr, nullptr, nullptr);
    double best_t = 0.0, best = ::dist(pnt, prev);
    double prev_end_dot = 0.0; // (P_{i-1} - Q) . d of the previous segment
    const double step = 1.0 / (n - 1);
    for (int i = 1; i < n; ++i) {
        const double ti = i == n - 1 ? 1.0 : i * step, tp = (i - 1) * step;
        double cur[3] = {0, 0, 0};
        eval_xyz_edge(edge, ti, cur, nullptr, nullptr, nullptr);
        const double d[3] = {cur[0] - prev[0], cur[1] - prev[1], cur[2] - prev[2]};
        const double qa[3] = {pnt[0] - prev[0], pnt[1] - prev[1], pnt[2] - prev[2]};
        const double qb[3] = {cur[0] - pnt[0], cur[1] - pnt[1], cur[2] - pnt[2]};
        const double start_dot = dot(qa, d), end_dot = dot(qb, d);
        const double dd = dot(d, d);
        if (start_dot > -EDGE_ALMOST_ZERO && end_dot > -EDGE_ALMOST_ZERO && dd > 0.0) {
            const double frac = start_dot / dd;
            const double foot[3] = {prev[0] + frac * d[0], prev[1] + frac * d[1],
                                    prev[2] + frac * d[2]};
            const double h = ::dist(pnt, foot);
            if (h < best) {
                best = h;
                best_t = interpolate ? tp + frac * step : (frac < 0.5 ? tp : ti);
            }
        }
        // Behind the end of the previous segment and before the start of this one: the common
        // sample is the nearest point around it.
        if (i >= 2 && prev_end_dot < -EDGE_ALMOST_ZERO && start_dot < -EDGE_ALMOST_ZERO) {
            const double h = ::dist(pnt, prev);
            if (h < best) {
                best = h;
                best_t = tp;
            }
        }
        prev_end_dot = end_dot;
        for (int k = 0; k < 3; ++k)
            prev[k] = cur[k];
    }
    const double h_end = ::dist(pnt, prev);
    if (h_end < best) {
        best = h_end;
        best_t = 1.0;
    }
    *t = best_t;
    if (dist != nullptr)
        *dist = best;
    return 0;
}

void edge_param_step(double* t, double h, int dir, const double a[3], const double b[3],
                     const double c[3]) {
    if (t == nullptr || a == nullptr || b == nullptr || c == nullptr)
        return;
    const double sgn = dir < 0 ? -1.0 : 1.0;
    const double bb = dot(b, b), ab = dot(a, b), ac = dot(a, c), aa = dot(a, a);
    bool first_three = false;
    double s = 0.0;
    if (std::fabs(bb) > EDGE_ALMOST_ZERO) {
        s = -ab / bb;
        first_three = s * sgn > 0.0 && std::fabs(s) >= EDGE_ALMOST_ZERO && std::fabs(s) <= 5.0 * h;
    }
    if (first_three) {
        // The prediction runs with the step's magnitude: a backward step is judged as if it went
        // forward, so that it usually takes the bounded fall-back below.
        const double m = std::fabs(s);
        const double p[3] = {a[0] + m * b[0] + s * s * c[0] / 2.0,
                             a[1] + m * b[1] + s * s * c[1] / 2.0,
                             a[2] + m * b[2] + s * s * c[2] / 2.0};
        if (dot(p, p) < 0.5 * aa) {
            *t += s;
            *t = *t < 0.0 ? 0.0 : (*t > 1.0 ? 1.0 : *t);
            return;
        }
    }
    const double bound = first_three ? std::fabs(s) : 5.0 * h;
    double size = bound;
    if (std::fabs(ac) > EDGE_ALMOST_ZERO) {
        const double m = 0.5 * bb / std::fabs(ac);
        if (m < bound)
            size = m;
    }
    if (size < 0.1 * h)
        size = 0.1 * h;
    *t += sgn * size;
    *t = *t < 0.0 ? 0.0 : (*t > 1.0 ? 1.0 : *t);
}

int edge_uv_closest_cb(const double* x, void* ctx, int mode, int iteration, double* f, double* df) {
    const auto* c = static_cast<const edge_uv_target_ctx*>(ctx);
    if (x == nullptr || c == nullptr || c->edge == nullptr || f == nullptr)
        return K_FAILED;
    const double t = x[0];
    if (mode != 0) {
        if (iteration > 10 || !(t >= -1.0 && t <= 2.0))
            return 2;
        double uv[2] = {0, 0}, d1[2] = {0, 0}, d2[2] = {0, 0};
        eval_uv_edge_side(c->edge, t, uv, d1, d2, c->side);
        const double w[2] = {uv[0] - c->target[0], uv[1] - c->target[1]};
        f[0] = w[0] * d1[0] + w[1] * d1[1];
        if (df != nullptr)
            df[0] = w[0] * d2[0] + w[1] * d2[1] + d1[0] * d1[0] + d1[1] * d1[1];
        return 0;
    }
    // The check: accept once the residual of the step's start is small enough.
    double uv[2] = {0, 0}, d1[2] = {0, 0};
    eval_uv_edge_side(c->edge, t, uv, d1, nullptr, c->side);
    const double r = (uv[0] - c->target[0]) * d1[0] + (uv[1] - c->target[1]) * d1[1];
    return std::fabs(r) < 1e-4 ? 1 : 0;
}

int uv_extremum_cb(double t, void* ctx, int iteration, double* f, double* df, double* xtol) {
    const auto* c = static_cast<const edge_uv_coord_ctx*>(ctx);
    if (c == nullptr || c->edge == nullptr || f == nullptr || df == nullptr)
        return K_FAILED;
    if (iteration >= UV_EXTREMUM_LAST_ITERATION)
        return UV_EXTREMUM_GIVE_UP;
    double uv[2] = {0, 0}, d1[2] = {0, 0}, d2[2] = {0, 0};
    eval_uv_edge_side(c->edge, t, uv, d1, d2, c->side);
    *f = d1[c->coord];
    *df = d2[c->coord];
    if (xtol != nullptr)
        *xtol = EDGE_ALMOST_ZERO;
    return std::fabs(*df) < EDGE_ALMOST_ZERO ? 1 : 0;
}

int edge_uv_extremum(const edge_record* edge, int side, int coord, double* t) {
    if (edge == nullptr || t == nullptr || (side != 0 && side != 1) || (coord != 0 && coord != 1)) {
        dbg_err_crash("edge_uv_extremum", "invalid input");
        return K_INVALID_INPUT;
    }
    if (!std::isfinite(*t))
        return K_INVALID_INPUT;
    edge_uv_coord_ctx ctx{edge, side, coord};
    const geom_record* srf = edge->crv_hdr_geom_ptr[side];
    const int level = (srf != nullptr ? geom_fix_is_on(srf, FIX_BRACKETED_NEWTON_BISECTION)
                                      : cur_fix_is_on(FIX_BRACKETED_NEWTON_BISECTION)) != 0
                          ? 3
                          : 0;
    double x = *t;
    const int status = bracketed_newton(&uv_extremum_cb, &ctx, *t, &x, level);
    if (status == 0)
        *t = x;
    return status;
}

} // extern "C"
