// Bilinear uv maps between boxes, the corner data they are built from, and the line hit of a
// surface near a point over a box widened for the search.
#include <geometry/bilinear_uv_map.h>

#include <geometry/srf_small_services.h>
#include <geometry/srf_uv_speeds.h>
#include <intersect/ray_srf_hits.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/pnt_in_contour.h>
#include <topology/srf_periodic.h>

#include <cmath>

namespace {

// The Jacobian of a bilinear map counts as singular within this.
constexpr double BILIN_DET_ZERO = 1e-9;
// The quarter lines of a box and the share of a span that makes the tolerance.
constexpr double BILIN_LOW_LINE = 0.35;
constexpr double BILIN_HIGH_LINE = 0.65;
constexpr double BILIN_TOL_SHARE = 0.1;
// Ends of a segment closer than this along a quarter line's coordinate run along the line.
constexpr double BILIN_SEG_FLAT = 1e-9;
// A periodic direction is widened to the period less this.
constexpr double RAY_PERIOD_MARGIN = 0.0014;
// Hits of the line search, at most.
constexpr int RAY_MAX_HITS = 10;

// Walks every edge of every contour of `srf` (ring order, stopping at the first edge or a null
// link), calling f(edge, side).
template <class F>
void bilin_each_cntr_edge(const geom_record* srf, F&& f) {
    for (const contour_record* c = srf->frst_cntr_ptr; c; c = c->next_cntr_ptr) {
        const edge_record* first = c->frst_cntr_crv_hdr_ptr;
        const edge_record* e = first;
        int guard = 0;
        while (e && guard++ < 1000000) {
            const int side = edge_side_index(e, srf);
            if (side >= 0)
                f(e, side);
            e = ring_next_edge(e, srf);
            if (e == first)
                break;
        }
    }
}

// One crossing value for corner (i, j)'s coordinate k against its reference `ref`.
void bilin_offer(bilin_corner& c, int k, double value, double ref, double tol) {
    const double stored = c.uv[k];
    if (std::fabs(value - ref) < std::fabs(stored - ref) || std::fabs(stored - ref) > 2.0 * tol)
        c.uv[k] = value;
}

} // namespace

extern "C" {

void bilinear_uv_tranfm(const double* uv, double out[2], const double* duv, double dout[2],
                        const double map[8]) {
    if (!map)
        return;
    const double a0 = map[0], a1 = map[1], a2 = map[2], a3 = map[3];
    const double b0 = map[4], b1 = map[5], b2 = map[6], b3 = map[7];
    if (duv && dout) {
        const double u = uv ? uv[0] : 0.0, v = uv ? uv[1] : 0.0;
        const double j00 = a0 + a2 * v, j01 = a1 + a2 * u;
        const double j10 = b0 + b2 * v, j11 = b1 + b2 * u;
        const double det = j00 * j11 - j01 * j10;
        if (!(std::fabs(det) > BILIN_DET_ZERO)) {
            if (get_run_mode() != 0)
                iqel_printf(" bilinear_uv_tranfm error : deriv not defined.\n");
            const double d0 = duv[0], d1 = duv[1];
            dout[0] = d0;
            dout[1] = d1;
        } else {
            const double d0 = duv[0], d1 = duv[1];
            dout[0] = (j11 * d0 - j01 * d1) / det;
            dout[1] = (-j10 * d0 + j00 * d1) / det;
        }
    }
    if (uv && out) {
        const double u = uv[0], v = uv[1];
        out[0] = a0 * u + a1 * v + a2 * u * v + a3;
        out[1] = b0 * u + b1 * v + b2 * u * v + b3;
    }
}

int grow_envlp_by_bilinear(geom_record* geom, const geom_record* other, const double map[8]) {
    if (!geom || !other || !map) {
        dbg_err_crash("grow_envlp_by_bilinear", "NULL pointer");
        return K_INVALID_INPUT;
    }
    bilin_each_cntr_edge(other, [&](const edge_record* e, int side) {
        const int n = e->crv_pnt_arr ? xar_count(&e->crv_pnt_arr) : 0;
        for (int k = 0; k < n; ++k) {
            double w[2];
            bilinear_uv_tranfm(&e->crv_pnt_arr[k][2 * side], w, nullptr, nullptr, map);
            for (int c = 0; c < 2; ++c) {
                if (w[c] < geom->envlp[0][c])
                    geom->envlp[0][c] = w[c];
                else if (w[c] > geom->envlp[1][c])
                    geom->envlp[1][c] = w[c];
            }
        }
    });
    return K_OK;
}

void bilinear_corners_from_edge(const double box[4], const geom_record* geom,
                                const edge_record* edge, bilin_corner corners[4]) {
    if (!box || !geom || !edge || !corners || !edge->crv_pnt_arr)
        return;
    const int side = edge_side_index(edge, geom);
    if (side < 0)
        return;
    const double lo[2] = {box[0], box[1]}, hi[2] = {box[2], box[3]};
    const double span[2] = {hi[0] - lo[0], hi[1] - lo[1]};
    const int n = xar_count(&edge->crv_pnt_arr);
    // k: the coordinate of the quarter line (0: a line u = const), o the other one.
    for (int k = 0; k < 2; ++k) {
        const int o = 1 - k;
        const double tol = BILIN_TOL_SHARE * span[o];
        for (int line = 0; line < 2; ++line) {
            const double q = lo[k] + (line ? BILIN_HIGH_LINE : BILIN_LOW_LINE) * span[k];
            for (int s = 0; s + 1 < n; ++s) {
                const double* a = &edge->crv_pnt_arr[s][2 * side];
                const double* b = &edge->crv_pnt_arr[s + 1][2 * side];
                if ((a[k] - q) * (b[k] - q) > 0.0)
                    continue;
                double values[2];
                int nv = 0;
                if (std::fabs(b[k] - a[k]) < BILIN_SEG_FLAT) {
                    values[nv++] = a[o];
                    values[nv++] = b[o];
                } else {
                    values[nv++] = a[o] + (q - a[k]) / (b[k] - a[k]) * (b[o] - a[o]);
                }
                for (int i = 0; i < nv; ++i) {
                    const double val = values[i];
                    // The corner on this line's side, at the nearer end of the other coordinate.
                    const int far = std::fabs(val - hi[o]) < std::fabs(val - lo[o]) ? 1 : 0;
                    const int ci = k == 0 ? line : far, cj = k == 0 ? far : line;
                    bilin_offer(corners[ci + 2 * cj], o, val, far ? hi[o] : lo[o], tol);
                }
            }
        }
    }
}

void widen_envlp_for_ray(const geom_record* geom, double box[4]) {
    if (!geom || !box)
        return;
    const double umin = geom->envlp[0][0], vmin = geom->envlp[0][1];
    const double umax = geom->envlp[1][0], vmax = geom->envlp[1][1];
    box[0] = umin;
    box[1] = vmin;
    box[2] = umax;
    box[3] = vmax;
    const double big = 10.0 * get_part_size();
    int32_t flags[2] = {0, 0};
    srf_line_flags(geom, flags);
    int32_t per[2] = {0, 0};
    double period[2] = {0.0, 0.0};
    periodic_srf(geom, per, period);
    double speeds[2] = {0.0, 0.0};
    calc_srf_uv_speeds(geom, nullptr, speeds);
    // Direction 0 widens by L in the planar-like case, direction 1 when the surface has straight
    // lines.
    const bool by_length[2] = {flags[1] != 0, flags[0] != 0};
    for (int c = 0; c < 2; ++c) {
        const double mid = 0.5 * (box[c] + box[c + 2]);
        double half = -1.0;
        if (by_length[c] && speeds[c] > 0.0)
            half = big / speeds[c];
        else if (per[c] && period[c] > RAY_PERIOD_MARGIN)
            half = 0.5 * (period[c] - RAY_PERIOD_MARGIN);
        if (half < 0.0)
            continue;
        box[c] = std::fmin(box[c], mid - half);
        box[c + 2] = std::fmax(box[c + 2], mid + half);
    }
}

int line_hits_srf_param(const double point[3], geom_record* geom, const double line[2][3],
                        double uv[2]) {
    if (!point || !geom || !line || !uv) {
        dbg_err_crash("line_hits_srf_param", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const double dl = vector_length(line[1]);
    if (!(dl > 0.0) || !std::isfinite(dl)) {
        dbg_err_crash("line_hits_srf_param", "line direction of zero length");
        return K_INVALID_INPUT;
    }
    double box[4];
    widen_envlp_for_ray(geom, box);
    double saved[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            saved[i][j] = geom->envlp[i][j];
    geom->envlp[0][0] = box[0];
    geom->envlp[0][1] = box[1];
    geom->envlp[1][0] = box[2];
    geom->envlp[1][1] = box[3];
    // The point projected onto the line; the search runs from there along the direction.
    double dir[3], w[3], ray[2][3];
    scvec(1.0 / dl, line[1], dir);
    vsub3(point, line[0], w);
    const double s = dot(w, dir);
    for (int j = 0; j < 3; ++j) {
        ray[0][j] = line[0][j] + s * dir[j];
        ray[1][j] = dir[j];
    }
    double huv[RAY_MAX_HITS][2], hp[RAY_MAX_HITS][3];
    const int n = ray_x_srf_by_type(geom, ray, RAY_MAX_HITS, 0, huv, hp);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            geom->envlp[i][j] = saved[i][j];
    const double eps = get_new_part_eps();
    int best = -1;
    double best_d = 0.0;
    for (int i = 0; i < n; ++i) {
        double d[3];
        vsub3(hp[i], ray[0], d);
        const double t = dot(d, dir);
        if (t < -eps)
            continue;
        if (best < 0 || std::fabs(t) < best_d) {
            best = i;
            best_d = std::fabs(t);
        }
    }
    if (best < 0)
        return LINE_HITS_NONE;
    uv[0] = huv[best][0];
    uv[1] = huv[best][1];
    return K_OK;
}

int uv_in_outer_cntrs(const double uv[2], const geom_record* geom, double tol) {
    if (!uv || !geom)
        return 1;
    double speeds[2];
    calc_srf_uv_speeds(geom, uv, speeds);
    int answer = 1;
    for (const contour_record* c = geom->frst_cntr_ptr; c; c = c->next_cntr_ptr) {
        if (c->trv != 1)
            continue;
        answer = pnt_in_on_cntr_tol(uv, c, geom, tol, speeds);
        if (answer == 1)
            break;
    }
    return answer;
}

} // extern "C"
