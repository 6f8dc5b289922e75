// Point-array and ring services of a surface's edges.
#include <topology/edge_pnt_rings.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/history.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>
#include <topology/edge_on_srf.h>
#include <topology/edge_types.h>
#include <topology/uv_envelope.h>

#include <algorithm>
#include <cmath>

#include "ring_steps.h"

namespace {

typedef int (*epr_edge_question_fn)(const edge_record*);

// Half a period's worth of rounding above the middle, so that a value exactly in the middle of a
// range is not sent to either end.
constexpr double EPR_MID_LO = 0.500000001;
constexpr double EPR_MID_HI = 0.499999999;

// The number of edges of every contour ring of the surface.
int epr_ring_edge_total(const geom_record* srf) {
    int total = 0;
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        total += topo_ring::steps_from(c->frst_cntr_crv_hdr_ptr, srf);
    return total;
}

// Calls fn(edge) on every edge of every contour ring of the surface, in walk order.
template <typename Fn>
void epr_each_ring_edge(const geom_record* srf, Fn fn) {
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        edge_record* e = c->frst_cntr_crv_hdr_ptr;
        const int steps = topo_ring::steps_from(e, srf);
        for (int i = 0; i < steps; ++i, e = ring_next_edge(e, srf))
            fn(e);
    }
}

bool epr_period_ok(double period) {
    return std::isfinite(period) && period > 0.0;
}

// The points of the edge with their count, or null for a missing edge or array.
edge_pnt4* epr_points(const edge_record* edge, int* count) {
    *count = edge != nullptr ? xar_count(&edge->crv_pnt_arr) : 0;
    return *count > 0 ? edge->crv_pnt_arr : nullptr;
}

// is_smooth_edge when bound; else what the type tells (an ARTIFICIAL_EDGE with both surfaces).
int epr_is_smooth(const edge_record* edge) {
    const tal_func fn = tal_call(EDGE_SRV_IS_SMOOTH);
    if (fn != tal_call_get_default())
        return reinterpret_cast<epr_edge_question_fn>(fn)(edge);
    return edge->crv_hdr_geom_ptr[0] != nullptr && edge->crv_hdr_geom_ptr[1] != nullptr &&
                   edge->type == ARTIFICIAL_EDGE
               ? 1
               : 0;
}

} // namespace

edge_pnt4** copy_edges_pnt_arrays(const geom_record* srf) {
    if (srf == nullptr)
        return nullptr;
    auto* saved = static_cast<edge_pnt4**>(xar_alloc(0, sizeof(edge_pnt4*), 5));
    epr_each_ring_edge(srf, [&](edge_record* e) {
        edge_pnt4* copy = nullptr;
        if (e->crv_pnt_arr != nullptr)
            xar_copy(&e->crv_pnt_arr, &copy);
        xar_append(&saved, 1, &copy);
    });
    return saved;
}

int restore_edges_pnt_arrays(geom_record* srf, edge_pnt4*** saved) {
    if (srf == nullptr || saved == nullptr || *saved == nullptr)
        return K_INVALID_INPUT;
    // Nothing is handed over unless every edge gets its own array back.
    if (xar_count(saved) != epr_ring_edge_total(srf))
        return K_COUNT_MISMATCH;
    edge_pnt4** list = *saved;
    int i = 0;
    epr_each_ring_edge(srf, [&](edge_record* e) {
        xar_free(&e->crv_pnt_arr);
        e->crv_pnt_arr = list[i];
        list[i] = nullptr;
        ++i;
    });
    set_uv_env(srf);
    xar_free(saved);
    return K_OK;
}

void free_pnt_array_list(edge_pnt4*** saved) {
    if (saved == nullptr || *saved == nullptr)
        return;
    const int n = xar_count(saved);
    for (int i = 0; i < n; ++i)
        xar_free(&(*saved)[i]);
    xar_free(saved);
}

int edge_pnts_mod_period(edge_record* edge, int side, double ref, double period, int coord,
                         int walk_dir) {
    int n = 0;
    edge_pnt4* p = epr_points(edge, &n);
    if (p == nullptr || side < 0 || side > 1 || coord < 0 || coord > 1 || !epr_period_ok(period) ||
        !std::isfinite(ref))
        return K_INVALID_INPUT;
    const int c = 2 * side + coord;
    double prev = ref;
    for (int j = 0; j < n; ++j) {
        double& x = p[walk_dir == -1 ? n - 1 - j : j][c];
        adjust_mod_period(prev, &x, period);
        prev = x;
    }
    return K_OK;
}

int edge_pnts_shift_periods(edge_record* edge, int side, double value, double period, int coord) {
    int n = 0;
    edge_pnt4* p = epr_points(edge, &n);
    if (p == nullptr || side < 0 || side > 1 || coord < 0 || coord > 1 || !epr_period_ok(period) ||
        !std::isfinite(value))
        return K_INVALID_INPUT;
    const int c = 2 * side + coord;
    const double first = p[0][c];
    const double last = p[n - 1][c];
    const double h =
        std::fabs(value - last) > std::fabs(value - first) + 1e-9 * period ? last : first;
    const double m = std::trunc(std::fabs(value - h) / period);
    if (m > 0.0) {
        const double shift = h < value ? m * period : -m * period;
        for (int j = 0; j < n; ++j)
            p[j][c] += shift;
    }
    return K_OK;
}

int edge_pnts_mod_period_box(edge_record* edge, int side, const double box[2][2], double period,
                             int coord) {
    if (box == nullptr || coord < 0 || coord > 1)
        return K_INVALID_INPUT;
    const double lo = box[0][coord];
    const double hi = box[1][coord];
    const int status =
        edge_pnts_mod_period(edge, side, EPR_MID_LO * lo + EPR_MID_HI * hi, period, coord, 1);
    if (status != K_OK || !cur_fix_is_on(3805))
        return status;
    // Adjust crv periodic parameter to have its range overlaps with srf envelope.
    int n = 0;
    edge_pnt4* p = epr_points(edge, &n);
    const int c = 2 * side + coord;
    double mn = p[0][c], mx = p[0][c];
    for (int j = 1; j < n; ++j) {
        mn = std::min(mn, p[j][c]);
        mx = std::max(mx, p[j][c]);
    }
    constexpr double eps = 1e-9;
    double shift = 0.0;
    if (mx < lo + eps && lo + eps < mx + period && mn + period < hi - eps)
        shift = period;
    else if (mn > hi - eps && lo + eps < mx - period && mn - period < hi - eps)
        shift = -period;
    if (shift != 0.0)
        for (int j = 0; j < n; ++j)
            p[j][c] += shift;
    return K_OK;
}

int edge_pnts_on_isoline(edge_record* edge, const geom_record* srf, double start, double end,
                         double value, int coord) {
    int n = 0;
    edge_pnt4* p = epr_points(edge, &n);
    const int side = edge_side_index(edge, srf);
    if (p == nullptr || srf == nullptr || side < 0 || coord < 0 || coord > 1)
        return K_INVALID_INPUT;
    const bool backward = edge->crv_pnt_dir[side] == -1;
    for (int j = 0; j < n; ++j) {
        double* q = p[backward ? n - 1 - j : j] + 2 * side;
        q[coord] = value;
        q[1 - coord] = n > 1 ? start + j * (end - start) / (n - 1) : start;
    }
    return K_OK;
}

int eval_uv_edge_on_geom(const edge_record* edge, double t, const geom_record* srf, double uv[2]) {
    if (uv == nullptr || srf == nullptr)
        return 0;
    const int side = edge_side_index(edge, srf);
    if (side < 0)
        return 0;
    eval_uv_edge_side(edge, t, uv, nullptr, nullptr, side);
    return 1;
}

int edge_srf_binormal(const edge_record* edge, int side, double t, double out[3],
                      double normal[3]) {
    if (edge == nullptr || side < 0 || side > 1 || edge->crv_hdr_geom_ptr[side] == nullptr ||
        xar_count(&edge->crv_pnt_arr) < 2)
        return K_INVALID_INPUT;
    double pnt[3], tan[3];
    eval_xyz_edge(edge, t, pnt, nullptr, nullptr, tan);
    double uv[2];
    eval_uv_edge_side(edge, t, uv, nullptr, nullptr, side);
    double nrm[3];
    const int status = eval_srf(edge->crv_hdr_geom_ptr[side], uv, nullptr, nullptr, nullptr, nrm);
    if (status != 0)
        return status;
    if (normal != nullptr)
        for (int i = 0; i < 3; ++i)
            normal[i] = nrm[i];
    if (out != nullptr) {
        const double* a = edge->crv_pnt_dir[side] == 1 ? tan : nrm;
        const double* b = edge->crv_pnt_dir[side] == 1 ? nrm : tan;
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    }
    return K_OK;
}

int edge_on_srf_sampled_eps(const edge_record* edge, int side, const geom_record* srf,
                            const double* range, double (**samples)[4], int32_t verify) {
    return edge_on_srf_sampled(edge, side, srf, range, get_new_part_eps(), samples, verify);
}

int edges_between_srfs(const geom_record* srf, const geom_record* other, edge_record** out, int n) {
    if (srf == nullptr || other == nullptr || out == nullptr || n <= 0)
        return 0;
    int count = 0;
    epr_each_ring_edge(srf, [&](edge_record* e) {
        const int side = edge_side_index(e, srf);
        if (count < n && side >= 0 && e->crv_hdr_geom_ptr[1 - side] == other)
            out[count++] = e;
    });
    return count;
}

int collect_smooth_srfs(geom_record* srf, int n, geom_record** out, int accept_minus_one) {
    if (srf == nullptr || out == nullptr || n < 1)
        return 0;
    int count = 0;
    out[count++] = srf;
    for (int i = 0; i < count && count < n; ++i) {
        const geom_record* at = out[i];
        epr_each_ring_edge(at, [&](edge_record* e) {
            if (count >= n)
                return;
            const int side = edge_side_index(e, at);
            geom_record* across = side >= 0 ? e->crv_hdr_geom_ptr[1 - side] : nullptr;
            if (across == nullptr || std::find(out, out + count, across) != out + count)
                return;
            const int smooth = epr_is_smooth(e);
            if (smooth != 0 && (smooth != -1 || accept_minus_one))
                out[count++] = across;
        });
    }
    std::stable_sort(out + 1, out + count, [](const geom_record* a, const geom_record* b) {
        return a->geom_id < b->geom_id;
    });
    return count;
}

geom_record* find_stored_replaced_srf(const geom_record* srf, const int32_t* types, int n_types) {
    if (srf == nullptr)
        return nullptr;
    td_feature_record* feat = get_geom_feat_ptr(srf);
    if (feat == nullptr || feat->idtab_ptr == nullptr)
        return nullptr;
    const sld_part* model = srf->model_ptr != nullptr ? srf->model_ptr : get_cur_part();
    fidtab_field_iter iter{};
    for (auto* entry =
             static_cast<srf_id_entry*>(first_fidtab_field(feat->idtab_ptr, FIDTAB_SURF, &iter));
         entry != nullptr; entry = static_cast<srf_id_entry*>(next_fidtab_field(&iter))) {
        if (entry->geom_id <= srf->geom_id)
            continue;
        auto* g = static_cast<geom_record*>(dbkey_get(model, entry->geom_id));
        if (g == nullptr || g->db_type != DB_TYPE_GEOM || g->boundary_type != K_INVISIBLE)
            continue;
        if (types != nullptr && std::find(types, types + std::max(n_types, 0), g->geom_type) ==
                                    types + std::max(n_types, 0))
            continue;
        int32_t hist_type = 0, key1 = 0, key2 = 0;
        if (get_geom_surfhist_ref(g, &hist_type, &key1, &key2) != K_OK)
            return nullptr;
        if (hist_type == STORE_REPLACED_SRF_HIST && key1 == srf->geom_id)
            return g;
    }
    return nullptr;
}

contour_record* cntr_prev(const contour_record* cntr, const geom_record* srf) {
    if (cntr == nullptr || srf == nullptr)
        return nullptr;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        if (c->next_cntr_ptr == cntr)
            return c;
    return nullptr;
}

int count_cntrs_by_trv(const geom_record* srf, int* non_outer, int* outer) {
    int n_outer = 0, n_other = 0;
    if (srf != nullptr)
        for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
            (c->trv == 1 ? n_outer : n_other) += 1;
    if (srf != nullptr && srf->boundary_type == K_REVERSED)
        std::swap(n_outer, n_other);
    if (non_outer != nullptr)
        *non_outer = n_other;
    if (outer != nullptr)
        *outer = n_outer;
    return n_outer + n_other;
}
