// Start values from sampled grids (topology/grid_guess.h).
#include <topology/grid_guess.h>

#include <cmath>
#include <cstring>
#include <optional>

#include <geometry/frgnsrf.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

namespace {

constexpr double ggs_tiny = 1e-9;
constexpr double ggs_tie = 1e-13;
constexpr int ggs_max_depth = 4;
constexpr int32_t ggs_base_count = 10;
constexpr int32_t ggs_frgn_base_count = 30;
constexpr double ggs_chord = 0.01;
constexpr double ggs_frgn_chord = 0.005;
constexpr int32_t ggs_stack_samples = 1024;
constexpr int32_t ggs_zoom_stack_samples = 25;
constexpr int32_t ggs_max_zoom_count = 101;
constexpr int ggs_walk_rounds = 5;
constexpr double ggs_walk_damping = 0.2;

constexpr int32_t ggs_fix_line_to_srf = 4352;
constexpr int32_t ggs_fix_row_steps = 2218;
constexpr int32_t ggs_fix_window_end = 1981;
constexpr int32_t ggs_fix_walk = 793;
constexpr int32_t ggs_fix_ref_at_guess = 3924;

// The step counts of a chord height over a uv box, and the tessellation steps of a surface,
// belong to the tessellation family and are reached by name. Unbound: the base counts, and no
// mesh step (the window's own steps serve).
typedef int (*ggs_limited_steps_fn)(const geom_record* srf, const double first[2],
                                    const double last[2], double chord, int extra, double factor,
                                    const int32_t max_counts[2], int32_t counts[2], void* unused,
                                    double steps[2]);
typedef int (*ggs_mesh_step_fn)(const geom_record* srf, double chord, double steps[2]);

template <typename F>
F ggs_bound(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

// Shared scratch for the samples of a call without cache beyond the stack buffer.
double (*ggs_scratch)[3] = nullptr;

struct ggs_envlp_saver {
    geom_record* srf;
    double saved[2][2];
    explicit ggs_envlp_saver(const geom_record* s) : srf(const_cast<geom_record*>(s)) {
        std::memcpy(saved, srf->envlp, sizeof saved);
    }
    ~ggs_envlp_saver() { std::memcpy(srf->envlp, saved, sizeof saved); }
};

double ggs_dist_sqr(const geom_record* srf, const double uv[2], const double pnt[3]) {
    double p[3];
    if (eval_srf(srf, uv, p, nullptr, nullptr, nullptr) != K_OK)
        return HUGE_VAL;
    const double d[3] = {p[0] - pnt[0], p[1] - pnt[1], p[2] - pnt[2]};
    return dot(d, d);
}

int ggs_eval_grid(const geom_record* srf, int32_t nu, int32_t nv, double u0, double v0, double su,
                  double sv, double (*out)[3]) {
    for (int32_t i = 0; i < nu; ++i)
        for (int32_t j = 0; j < nv; ++j) {
            const double uv[2] = {i == nu - 1 && nu > 1 ? u0 + su * (nu - 1) : u0 + su * i,
                                  v0 + sv * j};
            const int status = eval_srf(srf, uv, out[i * nv + j], nullptr, nullptr, nullptr);
            if (status != K_OK)
                return status;
        }
    return K_OK;
}

// The step of a direction over its range for n samples.
double ggs_step(double range, int32_t n) {
    return n < 2 ? ggs_tiny * range : range / (n - 1);
}

// A damped Newton step of the guess towards pnt inside the current envlp.
void ggs_newton_step(const geom_record* srf, double uv[2], const double pnt[3]) {
    double p[3], d1[6], d2[9], n[3];
    if (eval_srf(srf, uv, p, d1, d2, n) != K_OK)
        return;
    const double r[3] = {pnt[0] - p[0], pnt[1] - p[1], pnt[2] - p[2]};
    const double der1[2][3] = {{d1[0], d1[1], d1[2]}, {d1[3], d1[4], d1[5]}};
    double duv[2];
    if (pullback(der1, r, duv) != 0)
        return;
    const double f =
        1.0 / (1.0 + std::fabs(dot(n, d2) * duv[0]) + std::fabs(dot(n, d2 + 6) * duv[1]));
    for (int k = 0; k < 2; ++k) {
        const double lo = srf->envlp[0][k] + ggs_tiny, hi = srf->envlp[1][k] - ggs_tiny;
        const double w = uv[k] + f * duv[k];
        const bool across = (uv[k] < lo && w > hi) || (uv[k] > hi && w < lo);
        if (!across)
            uv[k] = w;
    }
}

} // namespace

extern "C" {

int zoom_guess_window(int c, int, double* lo, double* hi, double q, double s, int fine) {
    if (fine && q <= *lo + s + ggs_tiny && q >= *lo - s - ggs_tiny && c != 1) {
        const double l = *lo;
        *hi = q < l + s / 2 ? q + s / 2 : l + s;
        if (c != 0 && l + 0.3 * s > q)
            *lo = (q < l - ggs_tiny ? q : l) - s / 2;
        return -1;
    }
    if (fine && q >= *hi - s - ggs_tiny && q <= *hi + s + ggs_tiny && c != -1) {
        const double h = *hi;
        *lo = q > h - s / 2 ? q - s / 2 : h - s;
        if (c != 0 && h - 0.3 * s < q)
            *hi = (q > h + ggs_tiny ? q : h) + s / 2;
        return 1;
    }
    const double l = *lo, h = *hi;
    if (h - ggs_tiny < q + s / 2) {
        *lo = h - s;
        *hi = h;
    } else if (q - s / 2 < l + ggs_tiny) {
        *lo = l;
        *hi = l + s;
    } else {
        *lo = q - s / 2;
        *hi = q + s / 2;
    }
    return 0;
}

int find_closest_point_on_grid(const geom_record* srf, const double pnt[3],
                               const double (*samples)[3], int32_t nu, int32_t nv, double umin,
                               double vmin, double ustep, double vstep, double uv[2]) {
    if (samples == nullptr || nu < 1 || nv < 1)
        return K_INVALID_INPUT;
    const bool to_srf = cur_fix_is_on(ggs_fix_line_to_srf) != 0;
    auto line_dist = [&](double u, double v, double d_poly) {
        if (!to_srf)
            return d_poly;
        const double at[2] = {u, v};
        return ggs_dist_sqr(srf, at, pnt);
    };
    // Rows of constant u index.
    int32_t best_row = -1, row_seg = 0;
    double row_d = HUGE_VAL, row_frac = 0.0, row_par = 0.0;
    for (int32_t i = 0; i < nu; ++i) {
        int32_t seg = 0;
        double frac = 0.0;
        const double dp = dist_pnt3d_polyline_sqr_w_par(pnt, nv, samples + i * nv, 0, &seg, &frac);
        const double d = line_dist(umin + ustep * i, vmin + vstep * (seg + frac), dp);
        if (best_row < 0 || d < row_d - ggs_tie) {
            best_row = i;
            row_d = d;
            row_seg = seg;
            row_frac = frac;
            row_par = seg + frac;
        }
    }
    // Columns of constant v index.
    auto* column = static_cast<double(*)[3]>(getmem(sizeof(double[3]) * static_cast<size_t>(nu)));
    int32_t best_col = -1, col_seg = 0;
    double col_d = HUGE_VAL, col_frac = 0.0, col_par = 0.0;
    for (int32_t j = 0; j < nv; ++j) {
        for (int32_t i = 0; i < nu; ++i)
            std::memcpy(column[i], samples[i * nv + j], sizeof(double[3]));
        int32_t seg = 0;
        double frac = 0.0;
        const double dp = dist_pnt3d_polyline_sqr_w_par(pnt, nu, column, 0, &seg, &frac);
        const double d = line_dist(umin + ustep * (seg + frac), vmin + vstep * j, dp);
        if (best_col < 0 || d < col_d - ggs_tie) {
            best_col = j;
            col_d = d;
            col_seg = seg;
            col_frac = frac;
            col_par = seg + frac;
        }
    }
    rlsmem(column);
    if (row_d - ggs_tie > col_d) {
        uv[0] = umin + ustep * col_par;
        uv[1] = vmin + vstep * best_col;
    } else {
        uv[0] = umin + ustep * best_row;
        uv[1] = vmin + vstep * row_par;
    }
    // Where the two best lines cross inside both their segments, the crossing may be closer.
    const bool rows_cross = best_row == col_seg || best_row == col_seg + 1;
    const bool cols_cross = best_col == row_seg || best_col == row_seg + 1;
    const bool inside = row_frac > ggs_tiny && row_frac < 0.999999999 && col_frac > ggs_tiny &&
                        col_frac < 0.999999999;
    if (rows_cross && cols_cross && inside) {
        const double x[2] = {umin + ustep * col_par, vmin + vstep * row_par};
        if (ggs_dist_sqr(srf, x, pnt) < ggs_dist_sqr(srf, uv, pnt)) {
            uv[0] = x[0];
            uv[1] = x[1];
        }
    }
    return K_OK;
}

int improve_srf_parm_guess(const geom_record* srf, double uv[2], const double pnt[3], double a,
                           double b, int c_u, int c_v, int depth, const double* steps) {
    const double ru = srf->envlp[1][0] - srf->envlp[0][0];
    const double rv = srf->envlp[1][1] - srf->envlp[0][1];
    const bool fu = a < ru / 2 - ggs_tiny, fv = b < rv / 2 - ggs_tiny;
    auto near_border = [&](int k, double s) {
        return std::fabs(uv[k] - srf->envlp[0][k]) <= s + ggs_tiny ||
               std::fabs(uv[k] - srf->envlp[1][k]) <= s + ggs_tiny;
    };
    if (depth > ggs_max_depth || !((fu && near_border(0, a)) || (fv && near_border(1, b)))) {
        ggs_newton_step(srf, uv, pnt);
        return K_OK;
    }
    const double d0 = ggs_dist_sqr(srf, uv, pnt);
    const bool top = c_u == 0 && c_v == 0;
    std::optional<ggs_envlp_saver> saver;
    if (top)
        saver.emplace(srf);
    auto* g = const_cast<geom_record*>(srf);
    double lo[2] = {g->envlp[0][0], g->envlp[0][1]}, hi[2] = {g->envlp[1][0], g->envlp[1][1]};
    const int nc_u = zoom_guess_window(c_u, 0, &lo[0], &hi[0], uv[0], a, fu);
    const int nc_v = zoom_guess_window(c_v, 1, &lo[1], &hi[1], uv[1], b, fv);
    for (int k = 0; k < 2; ++k) {
        g->envlp[0][k] = lo[k];
        g->envlp[1][k] = hi[k];
    }
    double na = a, nb = b;
    if (nc_u != 0 || nc_v != 0) {
        int32_t cnt[2];
        double st[2];
        const double old[2] = {a, b};
        const int state[2] = {nc_u, nc_v};
        double mesh[2] = {-1, -1};
        if (!top) {
            if (steps != nullptr) {
                mesh[0] = steps[0];
                mesh[1] = steps[1];
            } else if (const auto ms = ggs_bound<ggs_mesh_step_fn>("srf_mesh_step")) {
                ms(srf, ggs_chord, mesh);
            }
        }
        for (int k = 0; k < 2; ++k) {
            const double range = hi[k] - lo[k];
            if (top) {
                cnt[k] = state[k] != 0 ? 5 : 2;
                st[k] = state[k] != 0 ? old[k] / 4 : old[k];
            } else {
                st[k] = mesh[k] > 0 ? std::fmin(old[k] / 4, mesh[k]) : old[k] / 4;
                cnt[k] = st[k] > ggs_tiny ? static_cast<int32_t>(std::floor(range / st[k] + 1)) : 0;
                if (cnt[k] < 2) {
                    cnt[k] = 2;
                    st[k] = range;
                } else if (cnt[k] > ggs_max_zoom_count) {
                    cnt[k] = ggs_max_zoom_count;
                    st[k] = range * 0.01;
                }
            }
            if (cur_fix_is_on(ggs_fix_row_steps))
                st[k] = range / (cnt[k] - 1);
            else if (cur_fix_is_on(ggs_fix_window_end))
                g->envlp[1][k] = g->envlp[0][k] + st[k] * (cnt[k] - 1);
        }
        const int32_t n = cnt[0] * cnt[1];
        double stack_pts[ggs_zoom_stack_samples][3];
        double(*pts)[3] = n <= ggs_zoom_stack_samples
                              ? stack_pts
                              : static_cast<double(*)[3]>(getmem(sizeof(double[3]) * n));
        double cand[2] = {uv[0], uv[1]};
        if (ggs_eval_grid(srf, cnt[0], cnt[1], g->envlp[0][0], g->envlp[0][1], st[0], st[1], pts) ==
                K_OK &&
            find_closest_point_on_grid(srf, pnt, pts, cnt[0], cnt[1], g->envlp[0][0],
                                       g->envlp[0][1], st[0], st[1], cand) == K_OK) {
            if (!cur_fix_is_on(ggs_fix_window_end) || ggs_dist_sqr(srf, cand, pnt) < d0 - ggs_tie) {
                uv[0] = cand[0];
                uv[1] = cand[1];
            }
        }
        if (pts != stack_pts)
            rlsmem(pts);
        na = st[0];
        nb = st[1];
    }
    improve_srf_parm_guess(srf, uv, pnt, na, nb, nc_u, nc_v, depth + 1, steps);
    return K_OK;
}

int grid_guess_in_envlp(const geom_record* srf, int32_t nu, int32_t nv, const double (*samples)[3],
                        const double pnt[3], double uv[2], const double* steps) {
    const double umin = srf->envlp[0][0], vmin = srf->envlp[0][1];
    const double su = ggs_step(srf->envlp[1][0] - umin, nu);
    const double sv = ggs_step(srf->envlp[1][1] - vmin, nv);
    const int status =
        find_closest_point_on_grid(srf, pnt, samples, nu, nv, umin, vmin, su, sv, uv);
    if (status != K_OK)
        return status;
    return improve_srf_parm_guess(srf, uv, pnt, su, sv, 0, 0, 0, steps);
}

int xyz_to_uv_grid_guess(const geom_record* srf, const double pnt[3], double uv[2], void** cache) {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr || pnt == nullptr || uv == nullptr ||
        !std::isfinite(pnt[0]) || !std::isfinite(pnt[1]) || !std::isfinite(pnt[2]))
        return K_INVALID_INPUT;
    guess_grid_cache* gc = nullptr;
    if (cache != nullptr) {
        if (*cache == nullptr)
            *cache = getmem(sizeof(guess_grid_cache));
        gc = static_cast<guess_grid_cache*>(*cache);
    }
    const bool frgn = srf->geom_type == FRGNSRF;
    if (gc == nullptr || !gc->built) {
        int32_t base[2] = {ggs_base_count, ggs_base_count};
        double chord = ggs_chord;
        if (frgn) {
            const int32_t n = frgnsrf_max_grid(srf, ggs_frgn_base_count);
            base[0] = base[1] = n;
            chord = ggs_frgn_chord;
        }
        int32_t counts[2] = {base[0], base[1]};
        double steps[2] = {0, 0};
        if (const auto limited = ggs_bound<ggs_limited_steps_fn>("get_limited_num_steps")) {
            const double first[2] = {srf->envlp[0][0], srf->envlp[0][1]};
            const double last[2] = {srf->envlp[1][0], srf->envlp[1][1]};
            limited(srf, first, last, chord, 0, 0.5, base, counts, nullptr, steps);
        }
        const int32_t nu = counts[0] + 2, nv = counts[1] + 2;
        const int32_t n = nu * nv;
        double(*target)[3] = nullptr;
        double stack_pts[ggs_stack_samples][3];
        if (gc != nullptr) {
            xar_free(&gc->samples);
            gc->samples = static_cast<double(*)[3]>(xar_alloc(n, sizeof(double[3]), 1));
            target = gc->samples;
        } else if (n <= ggs_stack_samples) {
            target = stack_pts;
        } else {
            ggs_scratch = static_cast<double(*)[3]>(
                xar_alloc_or_resize(&ggs_scratch, n, sizeof(double[3]), 1));
            target = ggs_scratch;
        }
        if (target == nullptr)
            return K_FAILED;
        const double umin = srf->envlp[0][0], vmin = srf->envlp[0][1];
        const double su = ggs_step(srf->envlp[1][0] - umin, nu);
        const double sv = ggs_step(srf->envlp[1][1] - vmin, nv);
        int status = ggs_eval_grid(srf, nu, nv, umin, vmin, su, sv, target);
        if (status == K_OK && gc == nullptr)
            status = grid_guess_in_envlp(srf, nu, nv, target, pnt, uv, nullptr);
        if (gc == nullptr) {
            if (target == ggs_scratch)
                xar_resize(&ggs_scratch, 0);
            return status;
        }
        if (status != K_OK)
            return status;
        gc->built = 1;
        gc->nu = nu;
        gc->nv = nv;
        gc->step[0] = frgn ? 0.0 : steps[0];
        gc->step[1] = frgn ? 0.0 : steps[1];
    }
    const bool have_steps = !frgn && gc->step[0] > 0.0 && gc->step[1] > 0.0;
    return grid_guess_in_envlp(srf, gc->nu, gc->nv, gc->samples, pnt, uv,
                               have_steps ? gc->step : nullptr);
}

int walk_project_guess(double uv[2], const double pnt[3], const geom_record* srf) {
    double p[3], d1[6], d2[9], n[3];
    if (eval_srf(srf, uv, p, d1, d2, n) != K_OK)
        return 0;
    const double r[3] = {pnt[0] - p[0], pnt[1] - p[1], pnt[2] - p[2]};
    const double der1[2][3] = {{d1[0], d1[1], d1[2]}, {d1[3], d1[4], d1[5]}};
    double step[2];
    if (pullback(der1, r, step) != 0)
        return 0;
    const double f = ggs_walk_damping /
                     (1.0 + std::fabs(dot(n, d2) * step[0]) + std::fabs(dot(n, d2 + 6) * step[1]));
    step[0] *= f;
    step[1] *= f;
    const double eps = get_new_part_eps();
    double cur[2] = {uv[0], uv[1]};
    double cur_p[3] = {p[0], p[1], p[2]};
    double t = 0.0, prev_t = 0.0;
    for (int round = 0; round < ggs_walk_rounds; ++round) {
        const double next[2] = {cur[0] + step[0], cur[1] + step[1]};
        double q[3];
        if (eval_srf(srf, next, q, nullptr, nullptr, nullptr) != K_OK)
            break;
        const int on = proj_pnt_to_segment(pnt, cur_p, q, eps, &t, nullptr);
        if (on != 0) {
            uv[0] = cur[0] + t * step[0];
            uv[1] = cur[1] + t * step[1];
            return 0;
        }
        if (round > 0 && t * prev_t < 0.0) {
            uv[0] = cur[0];
            uv[1] = cur[1];
            return 0;
        }
        prev_t = t;
        cur[0] = next[0];
        cur[1] = next[1];
        std::memcpy(cur_p, q, sizeof q);
    }
    uv[0] = cur[0] + t * step[0];
    uv[1] = cur[1] + t * step[1];
    return 0;
}

int improve_project_guess(double uv[2], const geom_record* srf, const double pnt[3],
                          const double* steps) {
    if (uv == nullptr || srf == nullptr || pnt == nullptr)
        return K_INVALID_INPUT;
    const double q0[2] = {uv[0], uv[1]};
    const bool walk = cur_fix_is_on(ggs_fix_walk) != 0;
    if (walk)
        walk_project_guess(uv, pnt, srf);
    const double ref = cur_fix_is_on(ggs_fix_ref_at_guess) ? ggs_dist_sqr(srf, q0, pnt)
                                                           : ggs_dist_sqr(srf, uv, pnt);
    double st[2] = {-1, -1};
    if (steps != nullptr) {
        st[0] = steps[0];
        st[1] = steps[1];
    } else if (const auto ms = ggs_bound<ggs_mesh_step_fn>("srf_mesh_step")) {
        ms(srf, ggs_chord, st);
    }
    ggs_envlp_saver saver(srf);
    auto* g = const_cast<geom_record*>(srf);
    for (int k = 0; k < 2; ++k) {
        const double lo = uv[k] - st[k], hi = uv[k] + st[k];
        if (st[k] > 0.0 && lo >= g->envlp[0][k] && hi <= g->envlp[1][k]) {
            g->envlp[0][k] = lo;
            g->envlp[1][k] = hi;
        }
    }
    const double a = (g->envlp[1][0] - g->envlp[0][0]) / 2;
    const double b = (g->envlp[1][1] - g->envlp[0][1]) / 2;
    improve_srf_parm_guess(srf, uv, pnt, a, b, 0, 0, 0, steps);
    if (walk && ggs_dist_sqr(srf, uv, pnt) > ref) {
        uv[0] = q0[0];
        uv[1] = q0[1];
    }
    return 0;
}

int free_guess_cache(void* cache) {
    if (cache == nullptr)
        return 0;
    auto* gc = static_cast<guess_grid_cache*>(cache);
    xar_free(&gc->samples);
    rlsmem(gc);
    return 1;
}

} // extern "C"
