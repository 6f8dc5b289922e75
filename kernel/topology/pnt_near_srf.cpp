// Points near surfaces and lines near edges.
#include <topology/pnt_near_srf.h>
#include <topology/srf_sing_find.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <topology/brep_model.h>
#include <topology/pnt_in_contour.h>
#include <topology/srf_periodic.h>
#include <topology/srf_projection.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

constexpr int32_t FIX_NEAR_SRF_SING = 3648;
constexpr int32_t FIX_NEAR_SRF_PERIOD = 3469;
// Share of the 3D box's extent (and multiple of r) a point may lie beyond it.
constexpr double NEAR_OUTLINE_SHARE = 1.0 / 20.0;
constexpr double NEAR_OUTLINE_R = 10.0;
// Share of the uv box's extent a result may lie beyond it.
constexpr double NEAR_BOX_SHARE = 0.05;

bool near_finite3(const double* p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The 2D coordinates of q across the line.
void near_across(const double q[3], const double o[3], const double n1[3], const double n2[3],
                 double out[2]) {
    double d[3];
    vsub3(q, o, d);
    out[0] = dot(d, n1);
    out[1] = dot(d, n2);
}

// The fraction of the segment a -> b nearest to the origin, clamped to [0, 1]; 0.5 for a
// segment of no length.
double near_seg_fraction(const double a[2], const double b[2]) {
    const double d[2] = {b[0] - a[0], b[1] - a[1]};
    const double l2 = d[0] * d[0] + d[1] * d[1];
    if (!(l2 > 0.0))
        return 0.5;
    const double f = -(a[0] * d[0] + a[1] * d[1]) / l2;
    return std::fmin(1.0, std::fmax(0.0, f));
}

} // namespace

extern "C" {

int is_pnt_on_srf_within_eps_low(const geom_record* srf, const double* box, const double* outline,
                                 const double pnt[3], double r, double* uv, double* dist,
                                 const double* guess) {
    if (!srf || !pnt || !near_finite3(pnt) || !(r > 0.0) || !std::isfinite(r))
        return 0;
    if (outline) {
        for (int k = 0; k < 3; ++k) {
            const double lo = outline[k], hi = outline[k + 3];
            const double w = (hi - lo) * NEAR_OUTLINE_SHARE + NEAR_OUTLINE_R * r;
            if (pnt[k] < lo - w || pnt[k] > hi + w)
                return 0;
        }
    }
    double at[2];
    bool placed = false;
    if (cur_fix_is_on(FIX_NEAR_SRF_SING)) {
        double param = 0.0;
        int fixed = 0;
        if (pnt_at_srf_sing(srf, box, pnt, r, &param, &fixed) == 1 && (fixed == 0 || fixed == 1)) {
            // The line fixes coordinate `fixed`; the other takes the middle of its range.
            const int free_c = 1 - fixed;
            at[fixed] = param;
            at[free_c] = box ? 0.5 * (box[free_c] + box[free_c + 2])
                             : 0.5 * (srf->envlp[0][free_c] + srf->envlp[1][free_c]);
            placed = true;
        }
    }
    if (!placed) {
        if (project_pnt_on_srf_low(pnt, srf, nullptr, guess, at) != K_OK)
            return 0;
        if (box) {
            if (cur_fix_is_on(FIX_NEAR_SRF_PERIOD)) {
                int32_t per[2];
                double period[2];
                periodic_srf(srf, per, period);
                for (int k = 0; k < 2; ++k)
                    if (per[k])
                        adjust_mod_period(0.500000001 * box[k] + 0.499999999 * box[k + 2], &at[k],
                                          period[k]);
            }
            for (int k = 0; k < 2; ++k) {
                const double m = NEAR_BOX_SHARE * (box[k + 2] - box[k]);
                if (at[k] < box[k] - m || at[k] > box[k + 2] + m)
                    return 0;
            }
        }
    }
    double q[3];
    if (eval_srf(srf, at, q, nullptr, nullptr, nullptr) != K_OK)
        return 0;
    double d[3];
    vsub3(pnt, q, d);
    const double len = vector_length(d);
    if (!(r > len))
        return 0;
    if (uv) {
        uv[0] = at[0];
        uv[1] = at[1];
    }
    if (dist)
        *dist = len;
    return 1;
}

int xyz_near_srf(const geom_record* srf, const double pnt[3], double r, double* uv, double* dist) {
    if (!srf)
        return 0;
    const double box[4] = {srf->envlp[0][0], srf->envlp[0][1], srf->envlp[1][0], srf->envlp[1][1]};
    const double outl[6] = {srf->outline[0][0], srf->outline[0][1], srf->outline[0][2],
                            srf->outline[1][0], srf->outline[1][1], srf->outline[1][2]};
    return is_pnt_on_srf_within_eps_low(srf, box, outl, pnt, r, uv, dist, nullptr);
}

int nearest_srf_in_list(geom_record* first, const double pnt[3], double r, geom_record** found,
                        double* uv) {
    if (!pnt || !found) {
        dbg_err_crash("nearest_srf_in_list", "NULL pointer");
        return K_INVALID_INPUT;
    }
    *found = nullptr;
    double best = r, best_uv[2] = {0.0, 0.0};
    for (geom_record* g = first; g; g = g->next_geom_ptr) {
        double at[2], d = 0.0;
        if (xyz_near_srf(g, pnt, r, at, &d) != 1 || !(d < best))
            continue;
        if (pnt_in_srf_domain_low(at, g, r, nullptr, nullptr) != 1)
            continue;
        *found = g;
        best = d;
        best_uv[0] = at[0];
        best_uv[1] = at[1];
    }
    if (!*found)
        return NEAREST_SRF_NONE;
    if (uv) {
        uv[0] = best_uv[0];
        uv[1] = best_uv[1];
    }
    return K_OK;
}

int edge_intersect_ray(const double line[2][3], const edge_record* edge, const geom_record* srf,
                       double r, int max, double* params) {
    if (max < 1)
        return 0;
    if (!line || !edge || !srf || !params || !(r > 0.0) || !near_finite3(line[0]) ||
        !near_finite3(line[1]))
        return 0;
    double dir[3];
    if (normalize_vector(line[1], dir) != 0)
        return 0;
    int32_t n = 0, side = 0;
    const edge_pnt4* pts = edge_points(edge, srf, &n, &side, nullptr);
    if (!pts || n < 2)
        return 0;
    double n1[3], n2[3];
    normal_vector(dir, n1);
    normalize_vector(n1, n1);
    cross(dir, n1, n2);
    std::vector<double> xy(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double at[2] = {pts[i][2 * side], pts[i][2 * side + 1]};
        double q[3];
        if (eval_srf(srf, at, q, nullptr, nullptr, nullptr) != K_OK)
            return 0;
        near_across(q, line[0], n1, n2, &xy[2 * i]);
    }
    const double den = static_cast<double>(n - 1);
    int count = 0;
    auto overlaps = [&](const double* a, const double* b, int c) {
        return std::fmin(a[c], b[c]) <= r && std::fmax(a[c], b[c]) >= -r;
    };
    for (int i = 1; i < n && count < max; ++i) {
        const double* a = &xy[2 * (i - 1)];
        const double* b = &xy[2 * i];
        if (!overlaps(a, b, 0) || !overlaps(a, b, 1))
            continue;
        bool hit = false;
        for (int c = 0; c < 2 && !hit; ++c) {
            const double lo = std::fmin(a[c], b[c]), hi = std::fmax(a[c], b[c]);
            const int o = 1 - c;
            for (double side_line : {-r, r}) {
                if (!(lo <= side_line && side_line < hi))
                    continue;
                const double s = (side_line - a[c]) / (b[c] - a[c]);
                const double other = a[o] + s * (b[o] - a[o]);
                if (other >= -r && other <= r) {
                    hit = true;
                    break;
                }
            }
        }
        if (hit)
            params[count++] = (near_seg_fraction(a, b) + i - 1) / den;
    }
    if (count == 0) {
        const double* a = &xy[2 * (n - 2)];
        const double* b = &xy[2 * (n - 1)];
        if (std::fabs(a[0]) <= r && std::fabs(a[1]) <= r && overlaps(a, b, 0) && overlaps(a, b, 1))
            params[count++] = (near_seg_fraction(a, b) + n - 2) / den;
    }
    if (count >= 2) {
        int kept = 1;
        double prev[3];
        eval_xyz_edge(edge, params[0], prev, nullptr, nullptr, nullptr);
        for (int i = 1; i < count; ++i) {
            double q[3], d[3];
            eval_xyz_edge(edge, params[i], q, nullptr, nullptr, nullptr);
            vsub3(q, prev, d);
            if (dot(d, d) < 4.0 * r * r)
                continue;
            params[kept++] = params[i];
            prev[0] = q[0];
            prev[1] = q[1];
            prev[2] = q[2];
        }
        count = kept;
    }
    return count;
}

} // extern "C"
