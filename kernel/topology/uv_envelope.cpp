// uv envelopes of surfaces and contours, and the traversal sign of contours.
#include <topology/uv_envelope.h>

#include "ring_steps.h"

#include <geometry/edge_eval.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/srf_outline.h>

#include <algorithm>
#include <cmath>

namespace {

// Two samples closer than this in a coordinate do not tell its direction.
constexpr double ENV_FLAT = 1e-9;
// A refined turn widens the box by 30 % beyond the interpolated overshoot.
constexpr double ENV_OVERSHOOT = 1.3;
// An end span's parabola whose vertex lies this far before the second point no longer counts.
constexpr double ENV_END_VERTEX_LIMIT = 0.9;
// Loops of less doubled area than this are degenerate.
constexpr double TRV_DEGENERATE_AREA = 1e-9;
constexpr double TRV_OLD_TINY_AREA = 1e-13;
// Feature kind under which a surface's creating feature is looked up.
constexpr int32_t ENV_FEATURE_KIND = 3;

// The stationary point of one uv coordinate along an edge, near t: (edge, side, coordinate,
// in/out t) -> 0 when found. It belongs to the edges' point solvers; unbound, no turn is
// refined and the sample value stands.
typedef int (*edge_uv_extremum_fn)(const edge_record* edge, int side, int coord, double* t);

void env_widen(double box[4], int coord, double x) {
    if (x < box[coord])
        box[coord] = x;
    if (x > box[coord + 2])
        box[coord + 2] = x;
}

int env_sign(double d) {
    if (d > ENV_FLAT)
        return 1;
    if (d < -ENV_FLAT)
        return -1;
    return 0;
}

// The stationary values of the cubic Hermite span with values p0, p1 and end slopes m0, m1
// (per unit of the span parameter) inside the span; each widens the box around the sample p.
void env_hermite_span_turns(double p0, double p1, double m0, double m1, double p, int coord,
                            double box[4]) {
    // h(s) = p0 h00 + m0 h10 + p1 h01 + m1 h11; h'(s) = a s^2 + b s + c.
    const double a = 6.0 * p0 + 3.0 * m0 - 6.0 * p1 + 3.0 * m1;
    const double b = -6.0 * p0 - 4.0 * m0 + 6.0 * p1 - 2.0 * m1;
    const double c = m0;
    double roots[2];
    int nr = 0;
    if (std::fabs(a) < 1e-14 * (std::fabs(b) + std::fabs(c) + 1e-300)) {
        if (b != 0.0)
            roots[nr++] = -c / b;
    } else {
        const double disc = b * b - 4.0 * a * c;
        if (disc >= 0.0) {
            const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
            if (q != 0.0) {
                roots[nr++] = q / a;
                roots[nr++] = c / q;
            } else {
                roots[nr++] = 0.0;
            }
        }
    }
    for (int i = 0; i < nr; ++i) {
        const double s = roots[i];
        if (!(s > 0.0 && s < 1.0))
            continue;
        const double s2 = s * s, s3 = s2 * s;
        const double h = (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * m0 +
                         (-2 * s3 + 3 * s2) * p1 + (s3 - s2) * m1;
        env_widen(box, coord, p + ENV_OVERSHOOT * (h - p));
    }
}

// Walks the contour's edges with their points on the surface's side, in traversal order.
template <class Visit>
void env_walk_cntr(const contour_record* cntr, const geom_record* srf, Visit visit) {
    const edge_record* first = cntr != nullptr ? cntr->frst_cntr_crv_hdr_ptr : nullptr;
    const int steps = topo_ring::steps_from(first, srf);
    const edge_record* e = first;
    for (int k = 0; k < steps && e != nullptr; ++k) {
        int32_t n = 0, side = 0, dir = 1;
        const edge_pnt4* p = edge_points(e, srf, &n, &side, &dir);
        if (p != nullptr && n > 0)
            visit(e, p, n, side, dir);
        e = ring_next_edge(e, srf);
    }
}

bool env_srf_in_sorted(geom_record* const* sorted, const geom_record* srf) {
    if (sorted == nullptr)
        return true;
    const int32_t n = xar_count(&sorted);
    return std::binary_search(
        sorted, sorted + n, srf, [](const geom_record* a, const geom_record* b) {
            return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
        });
}

void env_refresh(geom_record* srf) {
    set_uv_env(srf);
    surface_outline(srf, &srf->envlp[0][0], nullptr, srf->outline);
}

} // namespace

extern "C" {

void add_uv_to_envlp(geom_record* srf, const double uv[2]) {
    if (!srf || !uv)
        return;
    for (int c = 0; c < 2; ++c) {
        if (uv[c] < srf->envlp[0][c])
            srf->envlp[0][c] = uv[c];
        else if (uv[c] > srf->envlp[1][c])
            srf->envlp[1][c] = uv[c];
    }
}

void add_pnts_to_envlp(const double (*pnts)[4], int32_t count, int side, double box[4]) {
    if (pnts == nullptr || box == nullptr || (side != 0 && side != 1))
        return;
    for (int32_t i = 0; i < count; ++i) {
        const double u = pnts[i][2 * side], v = pnts[i][2 * side + 1];
        if (u < box[0])
            box[0] = u;
        if (u > box[2])
            box[2] = u;
        if (v < box[1])
            box[1] = v;
        if (v > box[3])
            box[3] = v;
    }
}

void edge_uv_envlp(const edge_record* edge, const double (*pnts)[4], int32_t n, int side,
                   int analytic, double box[4]) {
    if (pnts == nullptr || box == nullptr || n < 1 || (side != 0 && side != 1))
        return;
    add_pnts_to_envlp(pnts, 1, side, box);
    add_pnts_to_envlp(pnts + (n - 1), 1, side, box);
    const double step = n > 1 ? 1.0 / (n - 1) : 0.0;
    for (int32_t i = 1; i + 1 < n; ++i) {
        for (int c = 0; c < 2; ++c) {
            const double prev = pnts[i - 1][2 * side + c];
            const double cur = pnts[i][2 * side + c];
            const double next = pnts[i + 1][2 * side + c];
            if (env_sign(prev - cur) == env_sign(cur - next)) {
                env_widen(box, c, cur);
                continue;
            }
            if (edge == nullptr) {
                env_widen(box, c, cur);
                continue;
            }
            if (analytic) {
                // The Hermite curve through the three points with the edge's own slopes there.
                double d[3][2] = {};
                for (int j = 0; j < 3; ++j) {
                    double uv[2];
                    eval_uv_edge_side(edge, (i - 1 + j) * step, uv, d[j], nullptr, side);
                }
                env_hermite_span_turns(prev, cur, d[0][c] * step, d[1][c] * step, cur, c, box);
                env_hermite_span_turns(cur, next, d[1][c] * step, d[2][c] * step, cur, c, box);
                env_widen(box, c, cur);
                continue;
            }
            double value = cur;
            const tal_func fn = tal_call("edge_uv_extremum");
            if (fn != tal_call_get_default()) {
                double t = i * step;
                if (reinterpret_cast<edge_uv_extremum_fn>(fn)(edge, side, c, &t) == 0 && t >= 0.0 &&
                    t <= 1.0) {
                    double uv[2] = {cur, cur};
                    eval_uv_edge_side(edge, t, uv, nullptr, nullptr, side);
                    value = uv[c];
                }
            }
            env_widen(box, c, cur + ENV_OVERSHOOT * (value - cur));
        }
    }
    if (n < 3 || edge == nullptr)
        return;
    // The end spans: a parabola through the three end points that turns inside the end span.
    for (int end = 0; end < 2; ++end) {
        const int32_t i0 = end == 0 ? 0 : n - 1;
        const int32_t i1 = end == 0 ? 1 : n - 2;
        const int32_t i2 = end == 0 ? 2 : n - 3;
        for (int c = 0; c < 2; ++c) {
            const double p0 = pnts[i0][2 * side + c];
            const double t1 = pnts[i1][2 * side + c] - p0;
            const double t2 = pnts[i2][2 * side + c] - pnts[i1][2 * side + c];
            if ((t1 > 0.0) != (t2 > 0.0) || std::fabs(t2 - t1) < ENV_FLAT)
                continue;
            const double w = (t1 + t2) / (2.0 * (t2 - t1));
            if (!(w > 0.0 && w < ENV_END_VERTEX_LIMIT))
                continue;
            const double t = end == 0 ? (1.0 - w) * step : (n - 2 + w) * step;
            double uv[2] = {0.0, 0.0};
            eval_uv_edge_side(edge, t, uv, nullptr, nullptr, side);
            env_widen(box, c, p0 + ENV_OVERSHOOT * (uv[c] - p0));
        }
    }
}

int calc_cntr_trv(const contour_record* cntr, const geom_record* srf, double* area) {
    double a2 = 0.0, length = 0.0;
    double start[2] = {0.0, 0.0}, prev[2] = {0.0, 0.0};
    bool have_start = false;
    env_walk_cntr(cntr, srf,
                  [&](const edge_record*, const edge_pnt4* p, int32_t n, int side, int dir) {
                      for (int32_t k = 0; k < n; ++k) {
                          const edge_pnt4& q = p[dir == -1 ? n - 1 - k : k];
                          const double cur[2] = {q[2 * side], q[2 * side + 1]};
                          if (!have_start) {
                              start[0] = prev[0] = cur[0];
                              start[1] = prev[1] = cur[1];
                              have_start = true;
                              continue;
                          }
                          a2 += prev[0] * cur[1] - prev[1] * cur[0];
                          length += std::hypot(cur[0] - prev[0], cur[1] - prev[1]);
                          prev[0] = cur[0];
                          prev[1] = cur[1];
                      }
                  });
    // The loop closes back to its very first point, also when the ring is open.
    a2 += prev[0] * start[1] - prev[1] * start[0];
    if (area != nullptr)
        *area = a2 / 2.0;
    const int32_t orient = srf != nullptr ? srf->orient : 1;
    int sign = orient * (a2 > 0.0 ? -1 : 1);
    if (std::fabs(a2) < TRV_DEGENERATE_AREA) {
        if (cur_fix_is_on(FIX_TRV_LENGTH_SCALED)) {
            if (std::fabs(a2) < TRV_DEGENERATE_AREA * length)
                sign = -1;
        } else if (!cur_fix_is_on(FIX_TRV_OLD_DEGENERATE) || std::fabs(a2) < TRV_OLD_TINY_AREA) {
            sign = -1;
        }
    }
    return sign;
}

void calc_cntr_envlp(const contour_record* cntr, const geom_record* srf, double box[4]) {
    if (box == nullptr)
        return;
    const edge_record* first = cntr != nullptr ? cntr->frst_cntr_crv_hdr_ptr : nullptr;
    int32_t n = 0, side = 0;
    const edge_pnt4* p = first != nullptr ? edge_points(first, srf, &n, &side, nullptr) : nullptr;
    if (p == nullptr || n < 1)
        return;
    box[0] = box[2] = p[0][2 * side];
    box[1] = box[3] = p[0][2 * side + 1];
    const int analytic = geom_fix_is_on(srf, FIX_ENVLP_HERMITE_TURNS);
    env_walk_cntr(cntr, srf, [&](const edge_record* e, const edge_pnt4* q, int32_t m, int s, int) {
        edge_uv_envlp(e, q, m, s, analytic, box);
    });
}

void set_cntr_uv_env(contour_record* cntr, const geom_record* srf) {
    if (cntr == nullptr)
        return;
    cntr->trv = calc_cntr_trv(cntr, srf, nullptr);
    calc_cntr_envlp(cntr, srf, &cntr->envlp[0][0]);
}

void set_uv_env(geom_record* srf) {
    if (srf == nullptr || srf->boundary_type == K_OPEN_BOUNDARY)
        return;
    bool first = true;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        set_cntr_uv_env(c, srf);
        for (int k = 0; k < 2; ++k) {
            if (first || c->envlp[0][k] < srf->envlp[0][k])
                srf->envlp[0][k] = c->envlp[0][k];
            if (first || c->envlp[1][k] > srf->envlp[1][k])
                srf->envlp[1][k] = c->envlp[1][k];
        }
        first = false;
    }
}

void set_srf_envlp_low(geom_record* srf, int* first) {
    if (srf == nullptr || srf->boundary_type == K_OPEN_BOUNDARY)
        return;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        calc_cntr_envlp(c, srf, &c->envlp[0][0]);
        const bool start = first != nullptr && *first;
        for (int k = 0; k < 2; ++k) {
            if (start || c->envlp[0][k] < srf->envlp[0][k])
                srf->envlp[0][k] = c->envlp[0][k];
            if (start || c->envlp[1][k] > srf->envlp[1][k])
                srf->envlp[1][k] = c->envlp[1][k];
        }
        if (start)
            *first = 0;
    }
}

void set_srf_envlp(geom_record* srf) {
    int first = 1;
    set_srf_envlp_low(srf, &first);
}

void recalc_srf_envlp(geom_record* srf) {
    if (srf == nullptr)
        return;
    bool first = true;
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        double box[4];
        calc_cntr_envlp(c, srf, box);
        for (int k = 0; k < 2; ++k) {
            if (first || box[k] < srf->envlp[0][k])
                srf->envlp[0][k] = box[k];
            if (first || box[k + 2] > srf->envlp[1][k])
                srf->envlp[1][k] = box[k + 2];
        }
        first = false;
    }
}

void set_uv_env_list(geom_record* first) {
    for (geom_record* g = first; g != nullptr; g = g->next_geom_ptr)
        set_uv_env(g);
}

void set_list_envlp_and_outl_w_arr(geom_record* first, geom_record* const* sorted,
                                   int32_t layer_limit) {
    sld_part* part = get_cur_part();
    for (geom_record* g = first; g != nullptr; g = g->next_geom_ptr) {
        bool refresh = false;
        if (env_srf_in_sorted(sorted, g)) {
            if (layer_limit < 0) {
                refresh = true;
            } else {
                auto* feat = part != nullptr ? static_cast<td_feature_record*>(dbkey_get_typed_obj(
                                                   part, g->feat_id, ENV_FEATURE_KIND))
                                             : nullptr;
                refresh = feat == nullptr || get_feat_layer_index(part, feat) <= layer_limit;
            }
        }
        if (!refresh) {
            for (const contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
                if (c->trv == 0) {
                    dbg_err_syserr("set_list_envlp_and_outl_w_arr", "contour trv unset in geom %d",
                                   g->geom_id);
                    refresh = true;
                    break;
                }
            }
        }
        if (refresh)
            env_refresh(g);
    }
}

} // extern "C"
