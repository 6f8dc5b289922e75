// The search for the extreme principal curvatures of a face, from which callers derive its
// minimum radius of curvature.
#include <geometry/curv_line_numerics.h>
#include <geometry/srf_curvature.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/minimize.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <tessellation/srf_mesh_step.h>
#include <topology/brep_model.h>
#include <topology/pnt_in_contour.h>
#include <topology/srf_sing_lines.h>

#include <cmath>

namespace {

// Fix 1344: the closed forms for the simple types and the tight curvature tolerance.
constexpr int32_t FIX_MIN_RAD_ALMOST_ZERO = 1344;
// Fix 406: at least three sampling cells per direction.
constexpr int32_t FIX_MIN_RAD_SAMPLING = 406;
// Below this a radius is no radius.
constexpr double MRS_ZERO_RADIUS = 1e-9;
// The chord heights of the sampling grid and of the search's first steps.
constexpr double MRS_SAMPLE_CHORD = 0.005;
constexpr double MRS_SEARCH_CHORD = 0.00125;
// The fractional tolerance of the refinements.
constexpr double MRS_POWELL_TOL = 0.001;
// The margin of the search's domain test and the value step that stops it.
constexpr double MRS_DOMAIN_MARGIN = 1e-9;
constexpr double MRS_VALUE_STEP = 1e-9;
// A value at least this large is no curvature the search may stop on.
constexpr double MRS_STOP_LIMIT = 49999999.99999999;
// A line tolerance of 1 or more is no width: the line's own neighbourhood is this.
constexpr double MRS_LINE_NEAR = 0.0001;
// The most sampling cells per direction, so that a surface with a tiny mesh step cannot make
// the search run for ever.
constexpr int MRS_MAX_CELLS = 512;

typedef int (*mrs_mesh_step_fn)(const geom_record* srf, double chord_height, double steps[2]);

// The tessellation steps of the surface: the tessellation's own function when it is bound, else
// its rule for surfaces of no known kind. Steps that cannot be had are -1.
void mrs_mesh_step(const geom_record* srf, double chord, double steps[2]) {
    steps[0] = steps[1] = SRF_MESH_NO_STEP;
    const tal_func fn = tal_call("srf_mesh_step");
    if (fn != tal_call_get_default())
        (void)reinterpret_cast<mrs_mesh_step_fn>(fn)(srf, chord, steps);
    else
        (void)srf_mesh_step_generic(srf, chord, steps);
}

double mrs_envlp(const geom_record* srf, int i) {
    return i < 2 ? srf->envlp[0][i] : srf->envlp[1][i - 2];
}

bool mrs_in_domain(const double uv[2], const geom_record* srf) {
    return pnt_in_srf_domain(uv, srf, get_new_part_eps()) != 0;
}

// The uv where the first edge of the first contour that is not a hole starts on the surface.
int mrs_uv_at_vertex(const geom_record* srf, double uv_max[2], double uv_min[2]) {
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        if (c->trv == -1)
            continue;
        const edge_record* e = c->frst_cntr_crv_hdr_ptr;
        int32_t count = 0, side = 0, dir = 1;
        const edge_pnt4* pts = edge_points(e, srf, &count, &side, &dir);
        if (pts == nullptr || count < 1)
            return MIN_RAD_NO_CONTOUR;
        const int i = dir == 1 ? 0 : count - 1;
        uv_max[0] = uv_min[0] = pts[i][2 * side];
        uv_max[1] = uv_min[1] = pts[i][2 * side + 1];
        return K_OK;
    }
    return MIN_RAD_NO_CONTOUR;
}

// Closed forms where fix 1344 is on: 1 when the surface is one of the simple types (the result
// in *status), else 0.
int mrs_closed_form(const geom_record* srf, double* max, double* min, double uv_max[2],
                    double uv_min[2], int* status) {
    const srf_prim* prim = srf->srf_prim_ptr;
    if (prim == nullptr)
        return 0;
    switch (srf->geom_type) {
    case PLANE:
        *max = *min = 0.0;
        break;
    case CYLINDER: {
        const double r = std::fabs(prim->cylinder.radius);
        if (r < MRS_ZERO_RADIUS) {
            *min = 0.0;
            *max = CURV_HUGE;
        } else if (srf->orient < 0) {
            *min = 0.0;
            *max = 1.0 / r;
        } else {
            *min = -1.0 / r;
            *max = 0.0;
        }
        break;
    }
    case TORUS: {
        // Only the sphere (no distance from the axis to the tube's centre) has a closed form.
        if (!(prim->torus.radius1 < MRS_ZERO_RADIUS))
            return 0;
        const double r = std::fabs(prim->torus.radius2);
        if (r < MRS_ZERO_RADIUS)
            *max = *min = CURV_HUGE;
        else
            *max = *min = srf->orient < 0 ? 1.0 / r : -1.0 / r;
        break;
    }
    default:
        return 0;
    }
    *status = mrs_uv_at_vertex(srf, uv_max, uv_min);
    return 1;
}

void mrs_copy2(const double* from, double* to) {
    to[0] = from[0];
    to[1] = from[1];
}

} // namespace

double curv_rad_tol(void) {
    return cur_fix_is_on(FIX_MIN_RAD_ALMOST_ZERO) ? CURV_RAD_TOL_NEW : CURV_RAD_TOL_OLD;
}

int pnt_near_sing_line(int k, double c, const srf_sing_lines* lines, double* tol_out,
                       double* value_out) {
    if (lines == nullptr)
        return 0;
    const int n = lines->count < SRF_SING_LINES_MAX ? lines->count : SRF_SING_LINES_MAX;
    for (int i = 0; i < n; ++i) {
        if (lines->dir[i] != 1 - k)
            continue;
        const double t = lines->tol[i] < 1.0 ? lines->tol[i] : MRS_LINE_NEAR;
        if (std::fabs(c - lines->param[i]) < t) {
            if (tol_out != nullptr)
                *tol_out = t;
            if (value_out != nullptr)
                *value_out = lines->param[i];
            return 1;
        }
    }
    return 0;
}

int pnt_near_sing_line_tol(int k, double c, const srf_sing_lines* lines, double* tol_out) {
    return pnt_near_sing_line(k, c, lines, tol_out, nullptr);
}

int isoline_cross_curv_extremes(const geom_record* srf, int k, double x, double* max, double* min,
                                double* t_max, double* t_min) {
    if (srf == nullptr || max == nullptr || min == nullptr || t_max == nullptr ||
        t_min == nullptr || (k != 0 && k != 1)) {
        dbg_err_crash("isoline_cross_curv_extremes", "bad input");
        return K_INVALID_INPUT;
    }
    const double lo = mrs_envlp(srf, k), hi = mrs_envlp(srf, k + 2);
    cross_curv_ctx ctx = {srf, k, x, 1.0};
    double smax = -CURV_HUGE, smin = CURV_HUGE, ts_max = lo, ts_min = lo;
    sample_cross_curv_on_isoline(&ctx, &smax, &smin, &ts_min, &ts_max);

    double t = ts_min, value = 0.0;
    int status = powell(1, &ts_min, &ctx, cross_curv_powell_fn, nullptr, MRS_POWELL_TOL, nullptr,
                        &t, &value);
    if (status == K_OK && t >= lo && t <= hi) {
        *min = value;
        *t_min = t;
    } else {
        *min = smin;
        *t_min = ts_min;
    }
    ctx.s = -1.0;
    status = powell(1, &ts_max, &ctx, cross_curv_powell_fn, nullptr, MRS_POWELL_TOL, nullptr, &t,
                    &value);
    if (status == K_OK && t >= lo && t <= hi) {
        *max = -value;
        *t_max = t;
    } else {
        *max = smax;
        *t_max = ts_max;
    }
    return K_OK;
}

int sing_line_curv_extremes(const geom_record* srf, int k, double x, double* max, double* min,
                            double* uv_max, double* uv_min, double* point) {
    if (srf == nullptr || max == nullptr || min == nullptr || (k != 0 && k != 1)) {
        dbg_err_crash("sing_line_curv_extremes", "bad input");
        return K_INVALID_INPUT;
    }
    *max = -CURV_HUGE;
    *min = CURV_HUGE;
    double scratch_max[2], scratch_min[2];
    double* at_max = uv_max != nullptr ? uv_max : scratch_max;
    double* at_min = uv_min != nullptr ? uv_min : scratch_min;
    at_max[1 - k] = at_min[1 - k] = x;
    const double lo = mrs_envlp(srf, k), hi = mrs_envlp(srf, k + 2);
    if (isoline_normal_is_const(srf, k, x, lo, hi)) {
        // A pole of a smooth surface: the curvature across the line is that of the iso-curves
        // running into it.
        double t_max = lo, t_min = lo;
        (void)isoline_cross_curv_extremes(srf, k, x, max, min, &t_max, &t_min);
        at_max[k] = t_max;
        at_min[k] = t_min;
    } else {
        // An apex: unbounded curvature, of the sign the surface turns by.
        const int r = sing_line_curv_sign(srf, k, x, lo, hi);
        if (r <= 0)
            *max = CURV_HUGE;
        if (r >= 0)
            *min = -CURV_HUGE;
        at_max[k] = at_min[k] = 0.5 * (lo + hi);
    }
    if (point != nullptr) {
        double uv[2];
        uv[k] = 0.5 * (lo + hi);
        uv[1 - k] = x;
        (void)eval_srf(srf, uv, point, nullptr, nullptr, nullptr);
    }
    return K_OK;
}

int update_curv_extremes_at_uv(const double uv[2], const geom_record* srf, double* max, double* min,
                               double uv_max[2], double uv_min[2], int check_domain) {
    if (uv == nullptr || srf == nullptr || max == nullptr || min == nullptr || uv_max == nullptr ||
        uv_min == nullptr) {
        dbg_err_crash("update_curv_extremes_at_uv", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const double tol = curv_rad_tol();
    double at[2] = {uv[0], uv[1]};
    double curv[2];
    int status = calc_srf_princ_curv(srf, at, tol, curv, nullptr, 0, nullptr, nullptr);
    if (status == GEOM_DEGENERATE_POINT) {
        // No tangent plane here: step off the point toward the middle of the box, in the
        // parameter that moves the point most.
        double d1[6], d2[9];
        (void)eval_srf(srf, at, nullptr, d1, d2, nullptr);
        double h = 0.0;
        const int c = degenerate_step_dir(d1, d2, &h);
        if (2.0 * at[c] > mrs_envlp(srf, c) + mrs_envlp(srf, c + 2))
            at[c] -= h;
        else
            at[c] += h;
        status = calc_srf_princ_curv(srf, at, tol, curv, nullptr, 0, nullptr, nullptr);
    }
    if (status != K_OK)
        return status;
    int tested = 0, inside = 1;
    if (curv[0] > *max) {
        if (check_domain) {
            inside = mrs_in_domain(at, srf) ? 1 : 0;
            tested = 1;
        }
        if (inside) {
            *max = curv[0];
            mrs_copy2(at, uv_max);
        }
    }
    if (curv[1] < *min) {
        if (check_domain && !tested)
            inside = mrs_in_domain(at, srf) ? 1 : 0;
        if (!check_domain || inside) {
            *min = curv[1];
            mrs_copy2(at, uv_min);
        }
    }
    return K_OK;
}

int sample_curv_extremes(const geom_record* srf, double* max, double* min, double uv_max[2],
                         double uv_min[2]) {
    if (srf == nullptr || max == nullptr || min == nullptr || uv_max == nullptr ||
        uv_min == nullptr) {
        dbg_err_crash("sample_curv_extremes", "NULL pointer");
        return K_INVALID_INPUT;
    }
    *max = -CURV_HUGE;
    *min = CURV_HUGE;
    double steps[2];
    mrs_mesh_step(srf, MRS_SAMPLE_CHORD, steps);
    const double du = srf->envlp[1][0] - srf->envlp[0][0];
    const double dv = srf->envlp[1][1] - srf->envlp[0][1];
    const double eps = get_new_part_eps();
    const bool at_least_three = cur_fix_is_on(FIX_MIN_RAD_SAMPLING) != 0;
    // The number of cells along a range for a step; negative (no samples) when the step or the
    // range gives none.
    auto cells = [&](double range, double step) {
        const double h = std::fmin(step, at_least_three ? range / 3.0 : range);
        const double q = range / h;
        if (!std::isfinite(q))
            return -1;
        const double n = at_least_three ? std::trunc(q) + 1.0 : std::trunc(q + 1.0 - eps);
        if (n < 0.0)
            return -1;
        return n > MRS_MAX_CELLS ? MRS_MAX_CELLS : static_cast<int>(n);
    };
    const int nu = cells(du, steps[0]);
    const int nv = cells(dv, steps[1]);
    if (nu >= 0) {
        double uv[2];
        uv[0] = srf->envlp[0][0];
        for (int i = 0; i <= nu; ++i) {
            if (nv >= 0) {
                uv[1] = srf->envlp[0][1];
                for (int j = 0; j <= nv; ++j) {
                    (void)update_curv_extremes_at_uv(uv, srf, max, min, uv_max, uv_min, 1);
                    if (nv > 0)
                        uv[1] += dv / nv;
                }
            }
            if (nu > 0)
                uv[0] += du / nu;
        }
    }
    // The vertices, where the trimmed domain's extremes often lie.
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        const edge_record* e = c->frst_cntr_crv_hdr_ptr;
        const int n = cntr_edge_count(c, srf);
        for (int i = 0; i < n && e != nullptr; ++i, e = ring_next_edge(e, srf)) {
            int32_t count = 0, side = 0, dir = 1;
            const edge_pnt4* pts = edge_points(e, srf, &count, &side, &dir);
            if (pts == nullptr || count < 1)
                continue;
            const int p = dir == 1 ? 0 : count - 1;
            const double uv[2] = {pts[p][2 * side], pts[p][2 * side + 1]};
            (void)update_curv_extremes_at_uv(uv, srf, max, min, uv_max, uv_min, 0);
        }
    }
    return K_OK;
}

int curv_extreme_powell_fn(const double* uv, void* data, int mode, int iteration, double* value,
                           double* steps) {
    curv_extreme_ctx* ctx = static_cast<curv_extreme_ctx*>(data);
    if (ctx == nullptr || ctx->srf == nullptr || uv == nullptr || value == nullptr)
        return K_INVALID_INPUT;
    const geom_record* srf = ctx->srf;
    const double umin = srf->envlp[0][0], vmin = srf->envlp[0][1];
    const double umax = srf->envlp[1][0], vmax = srf->envlp[1][1];
    const bool inside = umin - MRS_DOMAIN_MARGIN < uv[0] && uv[0] < umax + MRS_DOMAIN_MARGIN &&
                        vmin - MRS_DOMAIN_MARGIN < uv[1] && uv[1] < vmax + MRS_DOMAIN_MARGIN;
    if (mode == 2 && steps != nullptr)
        mrs_mesh_step(srf, MRS_SEARCH_CHORD, steps);
    double pnt[3] = {0.0, 0.0, 0.0};
    if (inside) {
        double kmax = 0.0, kmin = 0.0, c = 0.0;
        if (pnt_near_sing_line(0, uv[0], ctx->sing, nullptr, &c)) {
            (void)sing_line_curv_extremes(srf, 1, c, &kmax, &kmin, nullptr, nullptr, nullptr);
            const double at[2] = {c, 0.5 * (vmin + vmax)};
            (void)eval_srf(srf, at, pnt, nullptr, nullptr, nullptr);
        } else if (pnt_near_sing_line(1, uv[1], ctx->sing, nullptr, &c)) {
            (void)sing_line_curv_extremes(srf, 0, c, &kmax, &kmin, nullptr, nullptr, nullptr);
            const double at[2] = {0.5 * (umin + umax), c};
            (void)eval_srf(srf, at, pnt, nullptr, nullptr, nullptr);
        } else {
            const int status =
                calc_principal_curvatures(srf, uv, curv_rad_tol(), &kmax, &kmin, pnt);
            if (status != K_OK)
                return status;
        }
        *value = ctx->sign > 0.0 ? kmin : -kmax;
    } else {
        *value = CURV_HUGE;
        (void)eval_srf(srf, uv, pnt, nullptr, nullptr, nullptr);
    }
    int result = 0;
    if (iteration > 1 &&
        (dist(pnt, ctx->prev_pnt) < get_new_part_eps() ||
         std::fabs(*value - ctx->prev_value) < MRS_VALUE_STEP) &&
        std::fabs(*value) < MRS_STOP_LIMIT)
        result = 1;
    ctx->prev_value = *value;
    copy_vector(pnt, ctx->prev_pnt);
    return result;
}

int calc_min_rad_uv(const geom_record* srf, double* max, double* min, double uv_max[2],
                    double uv_min[2]) {
    if (srf == nullptr || max == nullptr || min == nullptr || uv_max == nullptr ||
        uv_min == nullptr) {
        dbg_err_crash("calc_min_rad_uv", "NULL pointer");
        return K_INVALID_INPUT;
    }
    *max = -CURV_HUGE;
    *min = CURV_HUGE;
    if (cur_fix_is_on(FIX_MIN_RAD_ALMOST_ZERO)) {
        int status = K_OK;
        if (mrs_closed_form(srf, max, min, uv_max, uv_min, &status))
            return status;
    }
    srf_sing_lines lines;
    const int n = calc_sing_bound(srf, &srf->envlp[0][0], &lines);
    for (int i = 0; i < n; ++i) {
        double lmax, lmin, at_max[2], at_min[2];
        if (sing_line_curv_extremes(srf, lines.dir[i], lines.param[i], &lmax, &lmin, at_max, at_min,
                                    nullptr) != K_OK)
            continue;
        if (lmax > *max) {
            *max = lmax;
            mrs_copy2(at_max, uv_max);
        }
        if (lmin < *min) {
            *min = lmin;
            mrs_copy2(at_min, uv_min);
        }
    }
    double smax, smin, s_uv_max[2] = {0.0, 0.0}, s_uv_min[2] = {0.0, 0.0};
    (void)sample_curv_extremes(srf, &smax, &smin, s_uv_max, s_uv_min);
    const double eps = get_new_part_eps();
    curv_extreme_ctx ctx = {1.0, srf, CURV_HUGE, {CURV_HUGE, CURV_HUGE, CURV_HUGE}, &lines};
    if (smin < *min) {
        const int status = powell(2, s_uv_min, &ctx, curv_extreme_powell_fn, nullptr,
                                  MRS_POWELL_TOL, nullptr, uv_min, min);
        if (!(status == K_OK && pnt_in_srf_domain(uv_min, srf, eps) != 0)) {
            *min = smin;
            mrs_copy2(s_uv_min, uv_min);
        }
    }
    if (smax > *max) {
        ctx.sign = -1.0;
        ctx.prev_value = CURV_HUGE;
        ctx.prev_pnt[0] = ctx.prev_pnt[1] = ctx.prev_pnt[2] = CURV_HUGE;
        const int status = powell(2, s_uv_max, &ctx, curv_extreme_powell_fn, nullptr,
                                  MRS_POWELL_TOL, nullptr, uv_max, max);
        if (status == K_OK && pnt_in_srf_domain(uv_max, srf, eps) != 0) {
            *max = -*max;
        } else {
            *max = smax;
            mrs_copy2(s_uv_max, uv_max);
        }
    }
    return K_OK;
}
