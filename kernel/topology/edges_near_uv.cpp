// Edges of a surface near a uv point, and edge membership tests.
#include <topology/edges_near_uv.h>

#include "ring_steps.h"

#include <qb/report.h>
#include <sectools/edge_contour.h>
#include <sectools/geom_in_list.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/pnt_in_contour.h>

#include <cmath>
#include <initializer_list>

namespace {

// Distances within this share of the part size are a tie.
constexpr double NEAR_TIE_SHARE = 1e-9;
// Squared lengths below which a segment is a point, with and without fix 2488.
constexpr double NEAR_POINT_SEG_NEW = 1e-18;
constexpr double NEAR_POINT_SEG_OLD = 1e-9;

// Whether the segment s -> e meets the box (boundary included), by the crossings of its lines.
bool near_seg_meets_box(const double s[2], const double e[2], const double box[4]) {
    for (int k = 0; k < 2; ++k) {
        const int o = 1 - k;
        const double lo = std::fmin(s[k], e[k]), hi = std::fmax(s[k], e[k]);
        if (hi < box[k] || lo > box[k + 2])
            return false;
        for (const double line : {box[k], box[k + 2]}) {
            if (lo <= line && line < hi) {
                const double f = (line - s[k]) / (e[k] - s[k]);
                const double x = s[o] + f * (e[o] - s[o]);
                if (x >= box[o] && x <= box[o + 2])
                    return true;
            }
        }
    }
    return e[0] >= box[0] && e[0] <= box[2] && e[1] >= box[1] && e[1] <= box[3];
}

bool near_boxes_miss(const double a[4], const double b[4]) {
    return a[0] > b[2] || a[1] > b[3] || a[2] < b[0] || a[3] < b[1];
}

// Whether a candidate at distance dc with id cid beats the best at distance db with id bid.
bool near_beats(double dc, int32_t cid, double db, int32_t bid, double band) {
    return dc < db - band || (dc < db + band && cid < bid);
}

bool near_srfs_hold(const edge_record* edge) {
    const geom_record* s0 = edge->crv_hdr_geom_ptr[0];
    const geom_record* s1 = edge->crv_hdr_geom_ptr[1];
    if (s0 == nullptr && s1 == nullptr)
        return false;
    for (const geom_record* s : {s0, s1})
        if (s != nullptr && s->boundary_type == K_INVISIBLE)
            return false;
    for (const geom_record* s : {s0, s1})
        if (s != nullptr && find_edge_contour(s, edge) == nullptr)
            return false;
    return true;
}

} // namespace

extern "C" {

int pnt_on_uv_edge(const double box[4], const edge_record* edge, const geom_record* srf,
                   double* param, double* dist) {
    if (box == nullptr || edge == nullptr) {
        dbg_err_crash("pnt_on_uv_edge", "NULL pointer");
        return 0;
    }
    int32_t n = 0, side = 0, dir = 1;
    const edge_pnt4* pts = edge_points(edge, srf, &n, &side, &dir);
    if (pts == nullptr || n < 2)
        return 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        const edge_pnt4& qs = pts[dir == -1 ? n - 1 - i : i];
        const edge_pnt4& qe = pts[dir == -1 ? n - 2 - i : i + 1];
        const double s[2] = {qs[2 * side], qs[2 * side + 1]};
        const double e[2] = {qe[2 * side], qe[2 * side + 1]};
        if (!near_seg_meets_box(s, e, box))
            continue;
        if (param == nullptr && dist == nullptr)
            return 1;
        const double c[2] = {0.5 * (box[0] + box[2]), 0.5 * (box[1] + box[3])};
        const double w[2] = {e[0] - s[0], e[1] - s[1]};
        const double len2 = w[0] * w[0] + w[1] * w[1];
        const double tiny =
            cur_fix_is_on(FIX_SEG_POINT_TINY) ? NEAR_POINT_SEG_NEW : NEAR_POINT_SEG_OLD;
        const double f = len2 < tiny ? 0.0 : (w[0] * (c[0] - s[0]) + w[1] * (c[1] - s[1])) / len2;
        double guess = (f + i) / (n - 1);
        if (dir == -1)
            guess = 1.0 - guess;
        double t = guess, d = 0.0;
        srf_pnt_to_edge_param(srf, edge, c, guess, &t, &d);
        if (param != nullptr)
            *param = dir == -1 ? 1.0 - t : t;
        if (dist != nullptr)
            *dist = d;
        return 1;
    }
    return 0;
}

edge_record* nearest_cntr_edge_in_box(const double box[4], const geom_record* srf,
                                      const edge_record* first, const edge_record* excluded1,
                                      const edge_record* excluded2, double* param, double* dist) {
    const double band = NEAR_TIE_SHARE * get_part_size();
    edge_record* best = nullptr;
    double best_t = 0.0, best_d = 0.0;
    const int steps = topo_ring::steps_from(first, srf);
    const edge_record* e = first;
    for (int k = 0; k < steps && e != nullptr; ++k, e = ring_next_edge(e, srf)) {
        if (e == excluded1 || e == excluded2)
            continue;
        double t = 0.0, d = 0.0;
        if (!pnt_on_uv_edge(box, e, srf, &t, &d))
            continue;
        if (best == nullptr || near_beats(d, e->crv_id, best_d, best->crv_id, band)) {
            best = const_cast<edge_record*>(e);
            best_t = t;
            best_d = d;
        }
    }
    if (best != nullptr) {
        if (param != nullptr)
            *param = best_t;
        if (dist != nullptr)
            *dist = best_d;
    }
    return best;
}

edge_record* find_edge_in_uv_box(const double box[4], const geom_record* srf,
                                 const edge_record* excluded1, const edge_record* excluded2,
                                 double* param, double* dist) {
    if (box == nullptr || srf == nullptr) {
        dbg_err_crash("find_edge_in_uv_box", "NULL pointer");
        return nullptr;
    }
    if (near_boxes_miss(&srf->envlp[0][0], box) || srf->frst_cntr_ptr == nullptr)
        return nullptr;
    const double band = NEAR_TIE_SHARE * get_part_size();
    edge_record* best = nullptr;
    double best_t = 0.0, best_d = 0.0;
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        if (c->trv != 0 && near_boxes_miss(&c->envlp[0][0], box))
            continue;
        double t = 0.0, d = 0.0;
        edge_record* e = nearest_cntr_edge_in_box(box, srf, c->frst_cntr_crv_hdr_ptr, excluded1,
                                                  excluded2, &t, &d);
        if (e == nullptr)
            continue;
        if (best == nullptr || near_beats(d, e->crv_id, best_d, best->crv_id, band)) {
            best = e;
            best_t = t;
            best_d = d;
        }
    }
    if (best != nullptr) {
        if (param != nullptr)
            *param = best_t;
        if (dist != nullptr)
            *dist = best_d;
    }
    return best;
}

edge_record* find_edge_in_uv_box_dir(const double box[4], const geom_record* srf,
                                     const edge_record* excluded1, const edge_record* excluded2,
                                     double* param, double* dist) {
    double t = 0.0;
    edge_record* e = find_edge_in_uv_box(box, srf, excluded1, excluded2, &t, dist);
    if (e != nullptr && param != nullptr) {
        const int side = e->crv_hdr_geom_ptr[0] == srf ? 0 : 1;
        *param = e->crv_pnt_dir[side] == -1 ? 1.0 - t : t;
    }
    return e;
}

int edge_in_srfs_cntrs(const edge_record* edge) {
    return edge != nullptr && near_srfs_hold(edge) ? 1 : 0;
}

int edge_srfs_in_list(const edge_record* edge, const geom_record* list) {
    if (!edge_in_srfs_cntrs(edge))
        return 0;
    for (const geom_record* s : {edge->crv_hdr_geom_ptr[0], edge->crv_hdr_geom_ptr[1]})
        if (s != nullptr && !geom_in_list(s, list))
            return 0;
    return 1;
}

} // extern "C"
