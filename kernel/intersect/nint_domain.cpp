// Grid sizing, the tolerance and scale of a surface pair, and the moves of points, boxes and
// envelopes within the parameter domains of the numeric intersection.
#include <intersect/nint_domain.h>

#include <intersect/nint_grid.h>

#include <geometry/frgnsrf.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_type_tests.h>
#include <geometry/srf_uv_speeds.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_direction.h>
#include <store/feat_access.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/srf_outline.h>
#include <topology/srf_projection.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

constexpr int32_t NDOM_FIX_CYL_SPLSRF_LINES = 458; // more than 40 lines across a CYL_SPLSRF
constexpr int32_t NDOM_FIX_COARSE_SCALE = 1926;    // the pair scale from the coarse outline
constexpr int32_t NDOM_FIX_BAD_PARAM = 4306;       // look for badly parametrised surfaces
constexpr int32_t NDOM_FIX_RULED_TWO = 3788;       // a ruled surface gets two intervals at least
constexpr int32_t NDOM_FIX_SPLSRF_TWO = 3855;      // a spline surface gets two intervals at least
constexpr int32_t NDOM_FIX_CYL_SPLSRF_UNCAPPED = 4084; // no cap of 20 x scale for a CYL_SPLSRF
constexpr int32_t NDOM_FIX_CHAMFER_ENVLP = 3049; // keep the envelope of an open chamfer boundary

constexpr double NDOM_ZERO = 1e-9;
constexpr double NDOM_HUGE = 999999999.9999999;
constexpr int32_t NDOM_ZONE_ROOM = 40;

nint_zone_ctx g_ndom_zone{};
int g_ndom_pair_tol_switch = 0;
bool g_ndom_has_ref_pnt = false;
double g_ndom_ref_pnt[3] = {0, 0, 0};
double g_ndom_ref_vec[3] = {0, 0, 0};

bool ndom_type_in(const geom_record* s, std::initializer_list<int32_t> types) {
    if (s == nullptr)
        return false;
    for (int32_t t : types)
        if (s->geom_type == t)
            return true;
    return false;
}

// Rounded to the nearest integer, held within [lo, hi] (NaN gives lo).
int32_t ndom_round_held(double x, int32_t lo, int32_t hi) {
    const double r = std::floor(x + 0.5);
    if (!(r >= lo))
        return lo;
    return r > hi ? hi : static_cast<int32_t>(r);
}

// Pulls a bound that moved outward from `old` (down for a low bound, up for a high one) back to
// the stops lying between it and `old` (slack 1e-9): the nearest to `old` wins.
void ndom_pull_to_stops(const double* stops, int32_t n, double old, double* bound) {
    const bool down = *bound<old, up = *bound> old;
    for (int32_t i = 0; stops != nullptr && i < n; ++i) {
        const double s = stops[i];
        if (!std::isfinite(s))
            continue;
        if ((down && s >= *bound - NDOM_ZERO && s <= old + NDOM_ZERO) ||
            (up && s <= *bound + NDOM_ZERO && s >= old - NDOM_ZERO))
            *bound = s;
    }
}

bool ndom_envlp_ok(const nint_envlp_item* item, const double envlp[4]) {
    if (item == nullptr || envlp == nullptr)
        return false;
    for (int k = 0; k < 2; ++k)
        if (item->n_stops[k] < 0 || (item->n_stops[k] > 0 && item->stops[k] == nullptr))
            return false;
    return true;
}

} // namespace

int grid_param_count(const geom_record* srf1, const geom_record* srf2, const double (*ranges)[2][2],
                     int a, int index, const double spacings[2], double range_out[2],
                     int32_t counts[2], double spacing_out[2], int32_t* kind_out,
                     int32_t* flag_out) {
    if (srf1 == nullptr || srf2 == nullptr || ranges == nullptr || spacings == nullptr ||
        range_out == nullptr || counts == nullptr || spacing_out == nullptr ||
        kind_out == nullptr || flag_out == nullptr || (index != 0 && index != 1) || a < 0)
        return K_INVALID_INPUT;
    const int k = 1 - index;
    const double sp = spacings[k];
    if (!(sp > 0.0) || !std::isfinite(sp))
        return K_INVALID_INPUT;
    const double x = ranges[a][k][0], y = ranges[a][k][1];
    if (!std::isfinite(x) || !std::isfinite(y) || counts[index] < 0)
        return K_INVALID_INPUT;
    double low = 1.00001 * x - 0.00001 * y;
    double high = 1.00001 * y - 0.00001 * x;
    // Lines far outside the surface's envelope would only cost time.
    const double env_lo = srf2->envlp[0][k], env_hi = srf2->envlp[1][k];
    if (env_lo - low > 0.49 * sp)
        low = env_lo - 0.49 * sp;
    if (high - env_hi > 0.49 * sp)
        high = env_hi + 0.49 * sp;
    int32_t count;
    if (index == 0 && ndom_type_in(srf2, {CYLINDER, CONE, RULED_SRF})) {
        count = 1;
    } else {
        const int32_t b = NINT_GRID_BYTES / ((counts[index] + 1) * NINT_GRID_CELL_BYTES);
        const int32_t cap = b < 122 ? b - 1 : 120;
        count = ndom_round_held((high - low) / sp + 1.0, 1, cap > 1 ? cap : 1);
        const bool many = index == 0 && srf2->geom_type == CYL_SPLSRF &&
                          cur_fix_is_on(NDOM_FIX_CYL_SPLSRF_LINES) != 0;
        if (!many && count > 40)
            count = 40;
        if (count < 1)
            count = 1;
    }
    range_out[0] = low;
    range_out[1] = high;
    counts[k] = count;
    spacing_out[k] = (high - low) / count;
    if (ndom_type_in(srf1, {CONE, CYLINDER}) && count == 1) {
        *kind_out = 2;
        const bool ruled_like =
            index == 0 && ndom_type_in(srf2, {CYLINDER, CONE, RULED_SRF, TAB_CYL});
        *flag_out = (srf2->geom_type == PLANE || ruled_like) ? 0 : 1;
    } else if (srf2->geom_type == FILLET_SRF && srf1->geom_type == PLANE && index == 1) {
        *kind_out = 1;
        *flag_out = 0;
    } else {
        *kind_out = 0;
        *flag_out = 1;
    }
    return K_OK;
}

// An integer count for a real one, held within [0, 2^30] (NaN gives 0).
int32_t ndom_trunc_count(double x) {
    if (!(x > 0.0))
        return 0;
    return x >= 1073741824.0 ? 1073741824 : static_cast<int32_t>(x);
}

int grid_uniform_lists(nint_grid* grid, int index, const double spacings[2], double scale,
                       const geom_record* srf, const double bounds[4], const geom_record* other) {
    if (grid == nullptr || spacings == nullptr || bounds == nullptr || (index != 0 && index != 1))
        return K_INVALID_INPUT;
    for (int j = 0; j < 2; ++j)
        if (!(spacings[j] > 0.0) || !std::isfinite(spacings[j]) || !std::isfinite(bounds[j]) ||
            !std::isfinite(bounds[j + 2]) || bounds[j + 2] < bounds[j])
            return K_INVALID_INPUT;
    bool at_least_two = false;
    if (srf != nullptr && ((srf->geom_type == RULED_SRF && cur_fix_is_on(NDOM_FIX_RULED_TWO)) ||
                           (srf->geom_type == SPLSRF && cur_fix_is_on(NDOM_FIX_SPLSRF_TWO)))) {
        const tal_func fn = tal_call(NINT_SRV_UNIFORM_EXCLUDED);
        at_least_two = fn == tal_call_get_default() ||
                       reinterpret_cast<nint_uniform_excluded_fn>(fn)(srf, other) == 0;
    }
    const bool capped = !(srf != nullptr && srf->geom_type == CYL_SPLSRF &&
                          cur_fix_is_on(NDOM_FIX_CYL_SPLSRF_UNCAPPED));
    int32_t count[2];
    double lo[2], hi[2];
    for (int j = 0; j < 2; ++j) {
        const int k = 2 * index + j;
        lo[j] = bounds[j];
        hi[j] = bounds[j + 2];
        const double w = hi[j] - lo[j];
        int32_t n = ndom_trunc_count(std::floor(w / spacings[j] + 1.5));
        if (at_least_two && n < 2)
            n = 2;
        if (capped && n > 20.0 * scale)
            n = ndom_trunc_count(20.0 * scale);
        if (grid->keep_flag[k] && grid->keep_spacing[k] > 0.0) {
            const double least = 5.0 * w / grid->keep_spacing[k];
            if (n < least)
                n = ndom_trunc_count(least);
        }
        if (n < 1)
            n = 1; // a list needs its two ends
        count[j] = n;
        grid->open_end[k][0] = grid->open_end[k][1] = 0;
        if (srf != nullptr) {
            // Ends within one interval of the envelope reach it; the others stop short.
            const double step = w / n, env_lo = srf->envlp[0][j], env_hi = srf->envlp[1][j];
            if (std::fabs(lo[j] - env_lo) < step)
                lo[j] = env_lo;
            else
                grid->open_end[k][0] = 1;
            if (std::fabs(hi[j] - env_hi) < step)
                hi[j] = env_hi;
            else
                grid->open_end[k][1] = 1;
        }
    }
    const double size =
        (static_cast<double>(count[0]) + 1.0) * (count[1] + 1.0) * NINT_GRID_CELL_BYTES;
    if (size > NINT_GRID_BYTES) {
        const double f = std::sqrt(NINT_GRID_BYTES / size);
        for (int j = 0; j < 2; ++j)
            count[j] = ndom_trunc_count(count[j] * f);
        for (int j = 0; j < 2; ++j)
            if (count[j] == 0) {
                count[j] = 1;
                count[1 - j] = 10921;
            }
    }
    for (int j = 0; j < 2; ++j) {
        std::vector<double> values(static_cast<size_t>(count[j]) + 1);
        for (int32_t i = 0; i <= count[j]; ++i)
            values[i] = i == count[j] ? hi[j] : lo[j] + (hi[j] - lo[j]) * i / count[j];
        if (grid_set_list(grid, 2 * index + j, count[j], values.data()) != K_OK)
            return K_FAILED;
    }
    return K_OK;
}

nint_zone_ctx* nint_zone_reset(void) {
    if (g_ndom_zone.items != nullptr)
        xar_resize(&g_ndom_zone.items, 0);
    else
        g_ndom_zone.items = static_cast<void**>(xar_alloc(0, sizeof(void*), NDOM_ZONE_ROOM));
    if (g_ndom_zone.zone != nullptr)
        empty_zone(g_ndom_zone.zone);
    else
        g_ndom_zone.zone = alloc_zone(nullptr, NINT_GRID_BYTES, 0);
    g_ndom_zone.in_use = 1;
    return &g_ndom_zone;
}

nint_zone_ctx* nint_zone_ctx_get(void) {
    return &g_ndom_zone;
}

void nint_zone_release(void) {
    xar_free(&g_ndom_zone.items);
    free_zone(g_ndom_zone.zone);
    g_ndom_zone.zone = nullptr;
    g_ndom_zone.in_use = 0;
}

double srf_pair_scale(const geom_record* srf1, const geom_record* srf2) {
    const double size = get_part_size();
    if (srf1 == nullptr || srf2 == nullptr)
        return size;
    double c[3], uv[2] = {0, 0};
    for (int j = 0; j < 3; ++j)
        c[j] = 0.5 * (srf2->outline[0][j] + srf2->outline[1][j]);
    if (xyz_to_uv(srf1, c, uv) != K_OK)
        return size;
    double p[3], d1[6], n[3];
    if (eval_srf(srf1, uv, p, d1, nullptr, n) != K_OK)
        return size;
    double x[3], y[3];
    if (normalize_vector(d1, x) != 0 || normalize_vector(n, n) != 0)
        return size;
    cross(n, x, y);
    // The outline of srf2 in the frame (x, y, n) at the foot: the transform takes world points
    // to that frame.
    double frame[4][3], to_frame[4][3];
    put_vectors(frame, x, y, n, p);
    if (invtranf(frame, to_frame) != 0)
        return size;
    double box[2][3];
    if (cur_fix_is_on(NDOM_FIX_COARSE_SCALE))
        surface_outline_coarse(srf2, nullptr, to_frame, box);
    else
        surface_outline(srf2, nullptr, to_frame, box);
    return 0.5 * (box[1][2] - box[0][2]);
}

int curvature_par_scale(const double outline[2][3], const geom_record* srf, const double ranges[2],
                        const int32_t flags[2], double values[2]) {
    if (outline == nullptr || srf == nullptr || ranges == nullptr || flags == nullptr ||
        values == nullptr)
        return K_INVALID_INPUT;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(outline[i][j]))
                return K_INVALID_INPUT;
    // The farthest the given box reaches from the surface: corner against corner.
    double r2 = 0.0;
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) {
            double d2 = 0.0;
            for (int j = 0; j < 3; ++j) {
                const double d = outline[(a >> j) & 1][j] - srf->outline[(b >> j) & 1][j];
                d2 += d * d;
            }
            r2 = std::fmax(r2, d2);
        }
    const double r = std::sqrt(r2);
    double speeds[2] = {0.0, 0.0};
    if (flags[0] || flags[1]) {
        const int st = calc_srf_uv_speeds(srf, nullptr, speeds);
        if (st != K_OK)
            return st;
    }
    for (int k = 0; k < 2; ++k) {
        if (!flags[k]) {
            if (k == 0)
                values[0] = 0.0;
            continue;
        }
        const double range = ranges[k], speed = speeds[k];
        // Twice the reach, in envelope widths of this parameter.
        if (range > NDOM_ZERO && speed >= NDOM_ZERO && std::isfinite(speed))
            values[k] *= 2.0 * r / speed / range;
        else
            values[k] *= NDOM_HUGE;
    }
    return K_OK;
}

int envlp_extend_by_factor(const nint_envlp_item* item, double envlp[4], const double factors[2]) {
    if (!ndom_envlp_ok(item, envlp) || factors == nullptr)
        return K_INVALID_INPUT;
    for (int k = 0; k < 2; ++k) {
        const double lo = envlp[k], hi = envlp[k + 2], w = hi - lo, f = factors[k];
        if (item->locked[k] || !(w >= NDOM_ZERO) || !(f >= NDOM_ZERO) || !std::isfinite(w))
            continue;
        double new_lo = lo - f * w, new_hi = hi + f * w;
        ndom_pull_to_stops(item->stops[k], item->n_stops[k], lo, &new_lo);
        ndom_pull_to_stops(item->stops[k], item->n_stops[k], hi, &new_hi);
        envlp[k] = new_lo;
        envlp[k + 2] = new_hi;
    }
    return K_OK;
}

int envlp_extend_periodic(const nint_envlp_item* item, double envlp[4]) {
    if (!ndom_envlp_ok(item, envlp))
        return K_INVALID_INPUT;
    for (int k = 0; k < 2; ++k) {
        const double lo = envlp[k], hi = envlp[k + 2], w = hi - lo, t = item->period[k];
        if (item->locked[k] || !item->periodic[k] || !(w >= NDOM_ZERO) || !std::isfinite(w) ||
            !(t > 0.0) || !std::isfinite(t))
            continue;
        const double mid = 0.5 * (lo + hi), d = 0.5 * (t - w);
        double new_lo = lo - d, new_hi = hi + d;
        for (int32_t i = 0; i < item->n_stops[k]; ++i) {
            double s = item->stops[k][i];
            if (!std::isfinite(s))
                continue;
            adjust_mod_period(mid, &s, t);
            ndom_pull_to_stops(&s, 1, lo, &new_lo);
            ndom_pull_to_stops(&s, 1, hi, &new_hi);
        }
        envlp[k] = new_lo;
        envlp[k + 2] = new_hi;
    }
    return K_OK;
}

int nint_set_pair_tol_switch(int on) {
    const int old = g_ndom_pair_tol_switch;
    g_ndom_pair_tol_switch = on;
    return old;
}

double nint_pair_tol(const geom_record* srf1, const geom_record* srf2) {
    if (!g_ndom_pair_tol_switch)
        return 4.0 * get_rel_part_eps_abs_acc();
    const double a = std::fmax(srf_pair_scale(srf1, srf2), NDOM_ZERO);
    if (0.4 * get_part_eps() > a)
        return a / get_part_size();
    return 0.4 * get_rel_part_eps_abs_acc();
}

int srf_badly_parametrised(const geom_record* srf) {
    if (srf == nullptr || is_analytic_or_linear_ruled(srf) || !cur_fix_is_on(NDOM_FIX_BAD_PARAM))
        return 0;
    const double centre[2] = {0.5 * (srf->envlp[0][0] + srf->envlp[1][0]),
                              0.5 * (srf->envlp[0][1] + srf->envlp[1][1])};
    double d1[6];
    if (eval_srf(srf, centre, nullptr, d1, nullptr, nullptr) != K_OK)
        return 0;
    for (int k = 0; k < 2; ++k) {
        const double at_centre = dot(d1 + 3 * k, d1 + 3 * k);
        if (at_centre < NDOM_ZERO)
            continue;
        const double lo = srf->envlp[0][k], hi = srf->envlp[1][k];
        const double step = 0.01 * (hi - lo);
        for (double value : {lo - step, hi + step}) {
            double uv[2] = {centre[0], centre[1]};
            uv[k] = value;
            double e1[6];
            if (eval_srf(srf, uv, nullptr, e1, nullptr, nullptr) != K_OK)
                continue;
            if (dot(e1 + 3 * k, e1 + 3 * k) > 99999.99999999999 * at_centre)
                return 1;
        }
    }
    return 0;
}

int in_tweak_context(void) {
    const td_feature_record* feat = get_cur_feat();
    if (feat == nullptr)
        return 1;
    const int32_t type = feat_form_type(feat);
    if (type == 913 || (type == 914 && cur_fix_is_on(NDOM_FIX_CHAMFER_ENVLP)))
        return 0;
    return is_feat_type_1241(feat) || is_feat_type_942_form_0x8000(feat) ? 0 : 1;
}

void pnts_push_apart(double p[3], double q[3], double a, double b) {
    if (p == nullptr || q == nullptr)
        return;
    const double p_old[3] = {p[0], p[1], p[2]};
    if (a != 0.0)
        for (int j = 0; j < 3; ++j)
            p[j] = (1.0 + a) * p[j] - a * q[j];
    if (b != 0.0)
        for (int j = 0; j < 3; ++j)
            q[j] = (1.0 + b) * q[j] - b * p_old[j];
}

void nint_set_side_ref(const double* pnt, const double vec[3]) {
    g_ndom_has_ref_pnt = pnt != nullptr;
    if (pnt != nullptr)
        copy_vector(pnt, g_ndom_ref_pnt);
    if (vec != nullptr)
        copy_vector(vec, g_ndom_ref_vec);
}

int pnt_side_of_srf(double* derivs, int32_t* side, const geom_record* srf, const double uv[2]) {
    if (side == nullptr || srf == nullptr || uv == nullptr)
        return K_INVALID_INPUT;
    double p[3], d1[6], n[3];
    const int st = eval_srf(srf, uv, p, d1, nullptr, n);
    if (st != K_OK)
        return st;
    if (derivs != nullptr)
        for (int i = 0; i < 6; ++i)
            derivs[i] = d1[i];
    double v[3];
    if (g_ndom_has_ref_pnt)
        vsub3(p, g_ndom_ref_pnt, v);
    else
        copy_vector(g_ndom_ref_vec, v);
    const double c = dot(v, n);
    if (c * c <= 1.96e-6)
        *side = 0;
    else if (c > 0.0014)
        *side = 1;
    else if (c < -0.0014)
        *side = -1;
    return K_OK;
}

void keep_clear_of_bands(int own, const double (*bands)[2], int n, double value, double* low,
                         double* high) {
    if (bands == nullptr || low == nullptr || high == nullptr)
        return;
    for (int i = 0; i < n; ++i) {
        if (i == own)
            continue;
        const double c = bands[i][0], h = 0.5 * bands[i][1];
        if (*low > c + h || *high < c - h)
            continue;
        if (value > c)
            *low = c + h;
        else
            *high = c - h;
    }
}

void widen_bounds(double box[4], const double uv[2], const geom_record* srf) {
    if (box == nullptr || uv == nullptr || srf == nullptr)
        return;
    for (int k = 0; k < 2; ++k) {
        const double env_lo = srf->envlp[0][k], env_hi = srf->envlp[1][k];
        if (uv[k] < box[k] - NDOM_ZERO) {
            box[k] = uv[k] - 0.001 * (box[k] - uv[k]);
            if (box[k] < env_lo - NDOM_ZERO)
                box[k] = env_lo + 4.9999999999999996e-6;
        }
        if (uv[k] > box[k + 2] + NDOM_ZERO) {
            box[k + 2] = uv[k] + 0.001 * (uv[k] - box[k + 2]);
            if (box[k + 2] > env_hi + NDOM_ZERO)
                box[k + 2] = env_hi - 7e-6;
        }
    }
}

int spline_u_limits(const geom_record* srf, double range[2]) {
    if (srf == nullptr || range == nullptr || srf->geom_type != RULED_SRF ||
        srf->srf_prim_ptr == nullptr)
        return K_INVALID_INPUT;
    const prim_ruled_srf& prim = srf->srf_prim_ptr->ruled_srf;
    double m = NDOM_HUGE;
    for (const sec_entity* curve : {prim.curve_1, prim.curve_2}) {
        double period = 0.0;
        if (curve != nullptr && get_entity_period(curve, &period) != 0)
            m = std::fmin(m, period);
    }
    const double lo = srf->envlp[0][0], hi = srf->envlp[1][0];
    const double h = 0.5 * (m - (hi - lo));
    range[0] = lo - h;
    range[1] = hi + h;
    return K_OK;
}

int fillet_cyl_smooth_edge(const geom_record* srf1, const edge_record* edge,
                           const geom_record* srf2) {
    if (edge == nullptr || !ndom_type_in(srf1, {FILLET_SRF, CYLINDER}) ||
        !ndom_type_in(srf2, {FILLET_SRF, CYLINDER}))
        return 0;
    return edge->type == NON_REFINABLE_EDGE || edge->type == ARTIFICIAL_EDGE ? 1 : 0;
}

int shift_pnt_by_period(int, double uv[4], const double box[4], const double periods[2],
                        const int32_t flags[2], int32_t* k_out) {
    if (uv == nullptr || box == nullptr || periods == nullptr || flags == nullptr)
        return 0;
    for (int pair = 0; pair < 2; ++pair)
        for (int k = 0; k < 2; ++k) {
            if (!flags[k])
                continue;
            const double x = uv[2 * pair + k];
            if (std::fabs(x - box[k]) > NDOM_ZERO && std::fabs(x - box[k + 2]) > NDOM_ZERO)
                continue;
            const double shift = pair == 0 ? -periods[k] : periods[k];
            uv[k] += shift;
            uv[2 + k] += shift;
            if (k_out != nullptr)
                *k_out = k;
            return 1;
        }
    return 0;
}

int ray_exit_uv_box(const double box[4], const double start[2], const double dir[2], double scale,
                    double exit[2]) {
    if (box == nullptr || start == nullptr || dir == nullptr)
        return -1;
    int side = -1;
    double best = HUGE_VAL;
    for (int k = 0; k < 2; ++k) {
        if (!(std::fabs(dir[k]) >= NDOM_ZERO))
            continue;
        for (double bound : {box[k], box[k + 2]}) {
            const double t = (bound - start[k]) / dir[k];
            if (t >= 0.0 && t < best - NDOM_ZERO) {
                best = t;
                side = k;
            }
        }
    }
    if (side >= 0 && exit != nullptr)
        for (int k = 0; k < 2; ++k)
            exit[k] = start[k] + best * scale * dir[k];
    return side;
}

int uv_diff_or_copy(double out[4], const double* first, const double* second, const double* step) {
    if (out == nullptr)
        return K_DEGENERATE;
    if (step != nullptr) {
        for (int i = 0; i < 4; ++i)
            out[i] = step[i];
        return K_OK;
    }
    if (first == nullptr || second == nullptr)
        return K_DEGENERATE;
    for (int i = 0; i < 4; ++i)
        out[i] = second[i] - first[i];
    return K_OK;
}

int uv_on_other_srf(double uv[2], const geom_record* srf1, const double uv1[2],
                    const geom_record* srf2, const int32_t flags[2], const double periods[2]) {
    if (uv == nullptr || srf1 == nullptr || uv1 == nullptr || srf2 == nullptr)
        return K_INVALID_INPUT;
    double p[3];
    int st = eval_srf(srf1, uv1, p, nullptr, nullptr, nullptr);
    if (st != K_OK)
        return st;
    const double start[2] = {uv[0], uv[1]};
    double found[2] = {uv[0], uv[1]};
    st = xyz_to_uv_newton(srf2, p, found);
    if (st != K_OK)
        return st;
    if (flags != nullptr && periods != nullptr)
        for (int k = 0; k < 2; ++k)
            if (flags[k] && periods[k] > 0.0)
                adjust_mod_period(start[k], &found[k], periods[k]);
    double q[3];
    st = eval_srf(srf2, found, q, nullptr, nullptr, nullptr);
    if (st != K_OK)
        return st;
    uv[0] = found[0];
    uv[1] = found[1];
    return dist(p, q) > get_part_eps() ? NINT_NOT_ON_OTHER_SRF : K_OK;
}

void pnt_on_bound_iso(const nint_iso_item items[2], const double uv[4], int32_t flags[2]) {
    if (flags == nullptr)
        return;
    flags[0] = flags[1] = 0;
    if (items == nullptr || uv == nullptr)
        return;
    const double e = get_part_eps();
    for (int i = 0; i < 2; ++i) {
        const nint_iso_item& it = items[i];
        if (it.srf == nullptr || it.index == nullptr || it.value == nullptr)
            continue;
        double p[3];
        if (eval_srf(it.srf, uv + 2 * i, p, nullptr, nullptr, nullptr) != K_OK)
            continue;
        for (int j = 0; j < it.n && !flags[i]; ++j) {
            const int k = it.index[j];
            if (k != 0 && k != 1)
                continue;
            double m[2];
            m[k] = it.value[j];
            m[1 - k] = 0.5 * (it.srf->envlp[0][1 - k] + it.srf->envlp[1][1 - k]);
            double q[3];
            if (eval_srf(it.srf, m, q, nullptr, nullptr, nullptr) == K_OK && dist(p, q) <= e)
                flags[i] = 1;
        }
    }
}

int srf_pair_envlps_valid(const geom_record* srf1, const geom_record* srf2) {
    if (srf1 == nullptr || srf2 == nullptr || srf1 == srf2)
        return K_DEGENERATE;
    for (const geom_record* s : {srf1, srf2}) {
        if (s->geom_type == FRGNSRF && is_pipe_or_sphere_frgnsrf(s))
            return K_DEGENERATE;
        for (int k = 0; k < 2; ++k)
            if (!(s->envlp[1][k] - s->envlp[0][k] >= NDOM_ZERO))
                return K_DEGENERATE;
    }
    return K_OK;
}
