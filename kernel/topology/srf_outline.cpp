// Outlines of surfaces: the dispatch between closed forms and grid sampling, the sampling itself
// with its refinement and margin, and the stored outlines of surface chains.
#include <topology/srf_outline.h>

#include <geometry/frgnsrf.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <hooks/hooks.h>
#include <sectools/ent_by_length.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/uv_envelope.h>

#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double SOUTL_CHORD = 0.02;       // chord height of the plain sampling
constexpr double SOUTL_CHORD_FINE = 0.001; // under the exact-outline fix
constexpr int32_t SOUTL_BASE_COUNT = 15;
constexpr int32_t SOUTL_BASE_COUNT_CYL_SPL = 100;
constexpr double SOUTL_MARGIN = 0.03;      // of each extent, on both sides, without refinement
constexpr double SOUTL_PART_SIZES = 10.0;  // refinement only below this many part sizes
constexpr double SOUTL_EPS_FACTOR = 1e9;   // ... and below this many part accuracies
constexpr double SOUTL_STEPS_FACTOR = 0.5; // handed to the step count service

// The tessellation's step counts over a uv range for a chord height (the tessellation family
// binds it under this name): (surface, low uv, high uv, chord height, extra, factor, base counts,
// counts out, step sizes out, forced steps or null).
typedef int (*limited_num_steps_fn)(const geom_record* srf, const double low[2],
                                    const double high[2], double chord, int extra, double factor,
                                    const int32_t max_counts[2], int32_t counts[2], double steps[2],
                                    const double* forced);

bool soutl_box_finite(const double* b) {
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(b[k]))
            return false;
    return true;
}

// The numbers of steps and the step sizes of the sampling grid. Without the tessellation's step
// service every direction takes its base count: the finest grid the service would allow.
void soutl_grid_steps(const geom_record* srf, const double low[2], const double high[2],
                      double chord, const int32_t base[2], int32_t counts[2], double steps[2]) {
    counts[0] = base[0];
    counts[1] = base[1];
    const tal_func fn = tal_call("get_limited_num_steps");
    if (fn != tal_call_get_default())
        reinterpret_cast<limited_num_steps_fn>(fn)(srf, low, high, chord, 0, SOUTL_STEPS_FACTOR,
                                                   base, counts, steps, nullptr);
    for (int d = 0; d < 2; ++d) {
        if (counts[d] < 1)
            counts[d] = 1;
        if (fn == tal_call_get_default() || !(steps[d] > 0.0) || !std::isfinite(steps[d]))
            steps[d] = (high[d] - low[d]) / counts[d];
    }
}

void soutl_grow(double box[2][3], double by_eps, bool relative) {
    for (int k = 0; k < 3; ++k) {
        const double grow = relative ? SOUTL_MARGIN * (box[1][k] - box[0][k]) : by_eps;
        box[0][k] -= grow;
        box[1][k] += grow;
    }
}

bool soutl_is_special_frgn(const geom_record* srf) {
    return srf->geom_type == FRGNSRF &&
           (is_reparm_split_srf(srf) != 0 || is_intf_fillet_srf(srf) != nullptr);
}

} // namespace

int surface_outline(const geom_record* srf, const double* uv_box, const double (*transform)[3],
                    double box[2][3]) {
    return surface_outline_low(srf, uv_box, transform, box, 1, -1);
}

int surface_outline_coarse(const geom_record* srf, const double* uv_box,
                           const double (*transform)[3], double box[2][3]) {
    return surface_outline_low(srf, uv_box, transform, box, 0, -1);
}

int surface_outline_low(const geom_record* srf, const double* uv_box, const double (*transform)[3],
                        double box[2][3], int refine, int max_depth) {
    if (srf == nullptr || box == nullptr) {
        dbg_err_crash("surface_outline_low", "no surface or box");
        return 0;
    }
    if (srf->boundary_type == OUTLINE_REFUSED_BOUNDARY) {
        dbg_err_crash("surface_outline_low", "surface %d of boundary type %d has no outline",
                      static_cast<int>(srf->geom_id), static_cast<int>(srf->boundary_type));
        return 0;
    }
    double B[4];
    if (uv_box != nullptr)
        std::copy(uv_box, uv_box + 4, B);
    else
        std::copy(&srf->envlp[0][0], &srf->envlp[0][0] + 4, B);
    if (!soutl_box_finite(B) || srf->srf_prim_ptr == nullptr) {
        dbg_err_crash("surface_outline_low", "surface %d: no data or a uv box that is not finite",
                      static_cast<int>(srf->geom_id));
        return 0;
    }
    switch (srf->geom_type) {
    case PLANE:
        plane_outline(srf, B, transform, box);
        return 1;
    case CYLINDER:
    case CONE:
    case OFFSET_CONE:
        cyl_cone_outline(srf, B, transform, box);
        return 1;
    case TORUS:
        torus_outline(srf, B, transform, box);
        return 1;
    default:
        break;
    }
    const bool exact = geom_fix_is_on(srf, OUTLINE_FIX_EXACT) != 0;
    double chord = SOUTL_CHORD;
    if (exact) {
        switch (srf->geom_type) {
        case FILLET_SRF:
            fillsrf_outline(srf, B, transform, box);
            return 1;
        case SRF_REV:
            srf_rev_outline(B, box, srf, transform);
            return 1;
        case TAB_CYL:
            tab_cyl_outline(srf, box, B, transform);
            return 1;
        // RULED_SRF: its closed form boxes the boundary curves v = vmin and v = vmax as uv curves
        // of the surface, which the section entities cannot evaluate yet; it is sampled below.
        case FRGNSRF: {
            double host_box[2][3];
            if (frgnsrf_outline(srf, B, B + 2, host_box, refine) == K_OK) {
                transform_outline(transform, &host_box[0][0], &box[0][0]);
                return 1;
            }
            break;
        }
        default:
            break;
        }
        chord = SOUTL_CHORD_FINE;
    }
    // Sampling.
    const bool cyl_spl = srf->geom_type == CYL_SPLSRF;
    const int32_t base_count = cyl_spl && exact ? SOUTL_BASE_COUNT_CYL_SPL : SOUTL_BASE_COUNT;
    const int32_t base[2] = {base_count, base_count};
    int32_t counts[2];
    double steps[2];
    soutl_grid_steps(srf, B, B + 2, chord, base, counts, steps);
    if (cyl_spl)
        cyl_splsrf_step_fix(B + 2, B, srf, counts, steps);
    if (static_cast<int64_t>(counts[0] + 1) * (counts[1] + 1) > OUTLINE_MAX_SAMPLES) {
        const int big = counts[0] >= counts[1] ? 0 : 1;
        counts[big] = OUTLINE_MAX_SAMPLES / (counts[1 - big] + 1) - 1;
        steps[big] = (B[2 + big] - B[big]) / counts[big];
    }
    const int32_t nu = counts[0] + 1, nv = counts[1] + 1;
    auto* grid = static_cast<double(*)[3]>(getmem(sizeof(double[3]) * nu * nv));
    auto* good = static_cast<uint8_t*>(getmem(static_cast<size_t>(nu) * nv));
    int init = 1;
    for (int32_t i = 0; i < nu; ++i)
        for (int32_t j = 0; j < nv; ++j) {
            const double uv[2] = {B[0] + i * steps[0], B[1] + j * steps[1]};
            double* p = grid[i * nv + j];
            if (eval_srf(srf, uv, p, nullptr, nullptr, nullptr) != 0)
                continue;
            good[i * nv + j] = 1;
            double q[3];
            trfxpnt(transform, p, q);
            update_box(&box[0][0], q, init);
            init = 0;
        }
    int result = 1;
    const bool may_refine = refine && !cyl_spl && !soutl_is_special_frgn(srf);
    const double eps = get_part_eps();
    if (exact && may_refine) {
        const double diag = std::sqrt(dist_sqr(box[0], box[1]));
        if (!init && diag < SOUTL_PART_SIZES * get_part_size() && diag < eps * SOUTL_EPS_FACTOR) {
            const int aniso = geom_fix_is_on(srf, OUTLINE_FIX_ANISOTROPIC) != 0;
            for (int32_t i = 0; i + 1 < nu; ++i)
                for (int32_t j = 0; j + 1 < nv; ++j) {
                    const int32_t k[4] = {i * nv + j, (i + 1) * nv + j, i * nv + j + 1,
                                          (i + 1) * nv + j + 1};
                    if (!good[k[0]] || !good[k[1]] || !good[k[2]] || !good[k[3]]) {
                        result = 0;
                        continue;
                    }
                    const double corners[4][3] = {{grid[k[0]][0], grid[k[0]][1], grid[k[0]][2]},
                                                  {grid[k[1]][0], grid[k[1]][1], grid[k[1]][2]},
                                                  {grid[k[2]][0], grid[k[2]][1], grid[k[2]][2]},
                                                  {grid[k[3]][0], grid[k[3]][1], grid[k[3]][2]}};
                    const double ulo = B[0] + i * steps[0], vlo = B[1] + j * steps[1];
                    if (!outline_cell_refine(srf, corners, ulo, ulo + steps[0], vlo, vlo + steps[1],
                                             nullptr, transform, eps * eps, box, aniso, 0,
                                             max_depth))
                        result = 0;
                }
        } else {
            result = 0;
        }
    }
    rlsmem(good);
    rlsmem(grid);
    if (init) {
        dbg_err_crash("surface_outline_low", "surface %d cannot be evaluated",
                      static_cast<int>(srf->geom_id));
        return 0;
    }
    soutl_grow(box, eps, !(exact && may_refine));
    return result;
}

void fillsrf_outline(const geom_record* srf, const double uv_box[4], const double (*transform)[3],
                     double box[2][3]) {
    if (srf == nullptr || srf->geom_type != FILLET_SRF || srf->srf_prim_ptr == nullptr) {
        if (!user_run_mode())
            iqel_printf("fillsrf_outline: wrong surface type\n");
        return;
    }
    if (uv_box == nullptr || box == nullptr)
        return;
    const prim_fillet_srf& fil = srf->srf_prim_ptr->fillet_srf;
    const int32_t n =
        std::max(get_ent_num_steps(fil.pnt_spline), get_ent_num_steps(fil.ctr_spline));
    const double vmin = uv_box[1], vmax = uv_box[3];
    int count = static_cast<int>((vmax - vmin) * n + 0.5);
    if (count < 2)
        count = 2;
    for (int i = 0; i <= count; ++i) {
        const double v = i == count ? vmax : vmin + i * (vmax - vmin) / count;
        fillsrf_section_outline(uv_box, i == 0, transform, box, srf, v);
    }
}

int calc_srf_list_outlines(geom_record* first) {
    for (geom_record* srf = first; srf != nullptr; srf = srf->next_geom_ptr)
        surface_outline(srf, nullptr, nullptr, srf->outline);
    return 0;
}

int refresh_srf_outline(geom_record* srf) {
    if (srf == nullptr)
        return K_INVALID_INPUT;
    set_uv_env(srf);
    surface_outline(srf, &srf->envlp[0][0], nullptr, srf->outline);
    return 0;
}

int refresh_srf_list_outlines(geom_record* first) {
    for (geom_record* srf = first; srf != nullptr; srf = srf->next_geom_ptr)
        refresh_srf_outline(srf);
    return 0;
}
