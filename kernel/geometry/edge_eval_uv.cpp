// Edge evaluation in parameter space: the point array as a uniform cubic Hermite curve.
//
// Notation: P the point array of n points, m = n - 1, a the segment (from point a to a + 1),
// tau = m t - a its local parameter, T[i] the tangent at point i in index units (per point step);
// a t-derivative is an index-unit derivative times m (second: m x m).
#include <geometry/edge_eval.h>

#include <geometry/isect_uv_ders.h>

#include <kernel/status.h>
#include <store/geom_records.h>
#include <topology/brep_model.h>

#include <qb/geom_small.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <cmath>

#include "edge_param.h"

namespace {

// Index units below a knot at which t already belongs to the next segment.
constexpr double SEGMENT_SNAP = 1e-12;

// The segment of the plain evaluation: a knot within SEGMENT_SNAP above t starts the segment.
// (A t that is no number takes segment 0 rather than an index from nowhere.)
int32_t segment_snapped(int32_t n, double t) {
    const double mt = (n - 1) * t;
    if (!(mt >= 1.0 - SEGMENT_SNAP))
        return 0;
    if (t > 1.0)
        return n - 2;
    const int32_t a = static_cast<int32_t>(mt + SEGMENT_SNAP);
    return a < n - 2 ? a : n - 2;
}

// The segment when the caller gives the end tangents: no tolerance.
int32_t segment_exact(int32_t n, double t) {
    const double mt = (n - 1) * t;
    if (!(mt >= 1.0))
        return 0;
    if (t > 1.0)
        return n - 2;
    const int32_t a = static_cast<int32_t>(mt);
    return a < n - 2 ? a : n - 2;
}

// Index-unit tangents at both ends of segment a for component k: the chord for two points,
// central differences inside, second-order one-sided differences at the first and last point
// (or the caller's, when given: `first` and `last` are then non-null).
void segment_tangents(const edge_pnt4* P, int32_t n, int32_t a, int k, const double* first,
                      const double* last, double* ta, double* tb) {
    if (n == 2) {
        *ta = *tb = P[1][k] - P[0][k];
        return;
    }
    if (a > 0)
        *ta = 0.5 * (P[a + 1][k] - P[a - 1][k]);
    else if (first != nullptr)
        *ta = *first;
    else
        *ta = 0.5 * (4.0 * P[1][k] - 3.0 * P[0][k] - P[2][k]);
    if (a < n - 2)
        *tb = 0.5 * (P[a + 2][k] - P[a][k]);
    else if (last != nullptr)
        *tb = *last;
    else
        *tb = 0.5 * (P[a - 1][k] + 3.0 * P[a + 1][k] - 4.0 * P[a][k]);
}

// Evaluates `count` components from component `k0` on; `ends` (null, or 2 x count index-unit
// tangents: at the first point, then at the last) selects the exact segment choice.
void eval_components(const edge_pnt4* P, int32_t n, double t, int k0, int count, const double* ends,
                     double* val, double* d1, double* d2) {
    const int32_t a = ends != nullptr ? segment_exact(n, t) : segment_snapped(n, t);
    const double m = n - 1;
    const double tau = m * t - a;
    double h[4], dh[4], ddh[4];
    hermite3(tau, h, d1 != nullptr ? dh : nullptr, d2 != nullptr ? ddh : nullptr);
    for (int c = 0; c < count; ++c) {
        const int k = k0 + c;
        double ta, tb;
        segment_tangents(P, n, a, k, ends != nullptr ? &ends[c] : nullptr,
                         ends != nullptr ? &ends[count + c] : nullptr, &ta, &tb);
        const double p0 = P[a][k], p1 = P[a + 1][k];
        if (val != nullptr)
            val[c] = h[0] * p0 + h[1] * p1 + h[2] * ta + h[3] * tb;
        if (d1 != nullptr)
            d1[c] = m * (dh[0] * p0 + dh[1] * p1 + dh[2] * ta + dh[3] * tb);
        if (d2 != nullptr)
            d2[c] = m * m * (ddh[0] * p0 + ddh[1] * p1 + ddh[2] * ta + ddh[3] * tb);
    }
}

bool side_ok(const edge_record* edge, int side, const char* caller) {
    if (edge == nullptr) {
        dbg_err_crash(caller, "NULL pointer");
        return false;
    }
    if (side != 0 && side != 1) {
        dbg_err_crash(caller, "side %d", side);
        return false;
    }
    return true;
}

} // namespace

extern "C" {

void eval_uv_edge(const edge_record* edge, double t, double uv[4], double d1[4], double d2[4]) {
    if (edge == nullptr) {
        dbg_err_crash("eval_uv_edge", "NULL pointer");
        return;
    }
    if (!edge_param_ok(t, "eval_uv_edge"))
        return;
    const int32_t n = xar_count(&edge->crv_pnt_arr);
    if (n < 2)
        return;
    eval_components(edge->crv_pnt_arr, n, t, 0, 4, nullptr, uv, d1, d2);
}

int eval_uv_edge_side(const edge_record* edge, double t, double uv[2], double d1[2], double d2[2],
                      int side) {
    if (!side_ok(edge, side, "eval_uv_edge_side") || !edge_param_ok(t, "eval_uv_edge_side"))
        return K_INVALID_INPUT;
    const int32_t n = xar_count(&edge->crv_pnt_arr);
    if (n >= 2)
        eval_components(edge->crv_pnt_arr, n, t, 2 * side, 2, nullptr, uv, d1, d2);
    return K_OK;
}

int eval_uv_edge_side_tan(const edge_record* edge, double t, double uv[2], double d1[2],
                          double d2[2], int side, const double end_tangents[4]) {
    if (!side_ok(edge, side, "eval_uv_edge_side_tan") || !edge_param_ok(t, "eval_uv_edge_side_tan"))
        return K_INVALID_INPUT;
    if (end_tangents == nullptr)
        return eval_uv_edge_side(edge, t, uv, d1, d2, side);
    const int32_t n = xar_count(&edge->crv_pnt_arr);
    if (n >= 2)
        eval_components(edge->crv_pnt_arr, n, t, 2 * side, 2, end_tangents, uv, d1, d2);
    return K_OK;
}

int eval_uv_edge_side_ext(const edge_record* edge, const double* ends, double t, double uv[2],
                          double d1[2], double d2[2], int side) {
    if (ends == nullptr)
        return eval_uv_edge_side(edge, t, uv, d1, d2, side);
    if (!side_ok(edge, side, "eval_uv_edge_side_ext") || !edge_param_ok(t, "eval_uv_edge_side_ext"))
        return K_INVALID_INPUT;
    const int32_t n = xar_count(&edge->crv_pnt_arr);
    if (n < 2)
        return K_OK;
    // t-derivatives to index units.
    const double m = n - 1;
    const double tangents[4] = {ends[2 * side] / m, ends[2 * side + 1] / m, ends[4 + 2 * side] / m,
                                ends[4 + 2 * side + 1] / m};
    return eval_uv_edge_side_tan(edge, t, uv, d1, d2, side, tangents);
}

int eval_uv_edge_on_srf_dir(const edge_record* edge, const geom_record* srf, double t, double uv[2],
                            double d1[2], double d2[2], double unit_dir[2]) {
    if (edge == nullptr || srf == nullptr) {
        dbg_err_crash("eval_uv_edge_on_srf_dir", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (!edge_param_ok(t, "eval_uv_edge_on_srf_dir"))
        return K_INVALID_INPUT;
    int32_t side = 0, dir = 1;
    edge_points(edge, srf, nullptr, &side, &dir);
    const bool reversed = dir == -1;
    double first[2] = {0.0, 0.0};
    double* want_d1 = (d1 != nullptr || unit_dir != nullptr) ? first : nullptr;
    eval_uv_edge_side(edge, reversed ? 1.0 - t : t, uv, want_d1, d2, side);
    if (reversed) {
        first[0] = -first[0];
        first[1] = -first[1];
    }
    if (d1 != nullptr) {
        d1[0] = first[0];
        d1[1] = first[1];
    }
    if (unit_dir != nullptr) {
        const double len = std::hypot(first[0], first[1]);
        unit_dir[0] = len > 0.0 ? first[0] / len : first[0];
        unit_dir[1] = len > 0.0 ? first[1] / len : first[1];
    }
    return K_OK;
}

int alloc_edge_uv_ends(const edge_record* edge, double** ends, int flag1, int flag2, int side) {
    if (ends == nullptr) {
        dbg_err_crash("alloc_edge_uv_ends", "NULL pointer");
        return K_INVALID_INPUT;
    }
    *ends = nullptr;
    if (edge == nullptr || edge_is_one_sided(edge))
        return K_OK;
    auto* block = static_cast<double*>(getmem(8 * sizeof(double)));
    double uv[4];
    for (int end = 0; end < 2; ++end) {
        if (edge_uv_ders_by_isect(edge, end, uv, block + 4 * end, nullptr, flag1, flag2, side) ==
            0) {
            rlsmem(block);
            return K_FAILED;
        }
    }
    *ends = block;
    return K_OK;
}

} // extern "C"
