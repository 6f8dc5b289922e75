// Cutting edges out of rings and splicing chains into them.
#include <topology/ring_surgery.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_same.h>
#include <geometry/srf_transform.h>
#include <geometry/srf_uv_speeds.h>
#include <geometry/srf_uv_trf.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/edge_contour.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/record_create.h>
#include <topology/edge_copy.h>
#include <topology/edge_measures.h>
#include <topology/edge_types.h>
#include <topology/srf_outline.h>
#include <topology/srf_periodic.h>
#include <topology/srf_projection.h>
#include <topology/srf_ptr_edits.h>
#include <topology/srf_sing_find.h>
#include <topology/vertex_walk.h>

#include <cmath>
#include <vector>

#include "ring_steps.h"

namespace {

typedef int (*rs_quilt_using_fn)(sld_part*, geom_record*, quilt_record**);

// The alignment list kept between calls.
edge_record** rs_align_edges = nullptr;
int32_t rs_align_feat_id = -1;

// Takes a surface that lost its last contour out of the current part's geometry list, or out of
// the list of the quilt that uses it.
void rs_drop_empty_srf(geom_record* srf) {
    srf->boundary_type = K_INVISIBLE;
    geom_record* head = get_first_geom(nullptr);
    if (head != nullptr && remove_geom_from_list_low(&head, srf) == K_OK) {
        set_first_geom(nullptr, head);
        return;
    }
    const tal_func fn = tal_call(RING_SRV_QUILT_USING_GEOM);
    if (fn == tal_call_get_default())
        return;
    quilt_record* quilt = nullptr;
    if (reinterpret_cast<rs_quilt_using_fn>(fn)(get_cur_part(), srf, &quilt) == K_OK &&
        quilt != nullptr)
        remove_geom_from_list_low(&quilt->first_geom_ptr, srf);
}

// Frees the contours of the surface whose first edge is `edge`; drops the surface when it has
// none left.
void rs_free_cntrs_starting_at(geom_record* srf, const edge_record* edge) {
    contour_record* c = srf->frst_cntr_ptr;
    while (c != nullptr) {
        contour_record* next = c->next_cntr_ptr;
        if (c->frst_cntr_crv_hdr_ptr == edge)
            unlink_contour(srf, c);
        c = next;
    }
    if (srf->frst_cntr_ptr == nullptr)
        rs_drop_empty_srf(srf);
}

// The end of the edge's vertex fan: the edge before it in the ring of *srf, or null when the
// fan ends elsewhere (*srf may still name a surface). False when the walk fails.
bool rs_fan_pred(const edge_record* edge, int end, edge_record** pred, geom_record** srf) {
    edge_record* edges[UNLINK_FAN_CAPACITY];
    geom_record* srfs[UNLINK_FAN_CAPACITY];
    const int k =
        around_vertex_low(edge, end, 1, UNLINK_FAN_CAPACITY, edges, nullptr, srfs, nullptr);
    if (k < 1)
        return false;
    *srf = srfs[k - 1];
    *pred = nullptr;
    if (*srf != nullptr && edges[k - 1] != nullptr && edge_side_index(edges[k - 1], *srf) >= 0 &&
        ring_next_edge(edges[k - 1], *srf) == edge)
        *pred = edges[k - 1];
    return true;
}

// Notes the neighbours of a tiny edge that belong to another feature and are not tiny.
void rs_note_neighbours(edge_record* prev, edge_record* next, double eps) {
    int32_t feat_id = -1;
    get_fid_mode(nullptr, nullptr, &feat_id);
    if (prev != nullptr && prev->feat_id != feat_id &&
        (prev == next || edge_mid_deriv_length(prev) >= eps))
        note_align_edge(prev, feat_id);
    if (next != nullptr && next != prev && next->feat_id != feat_id &&
        edge_mid_deriv_length(next) >= eps)
        note_align_edge(next, feat_id);
}

// 1 when the contour's ring holds the edge.
bool rs_cntr_holds(const contour_record* c, const geom_record* srf, const edge_record* edge) {
    const edge_record* e = c->frst_cntr_crv_hdr_ptr;
    const int steps = topo_ring::steps_from(e, srf);
    for (int i = 0; i < steps && e != nullptr; ++i, e = ring_next_edge(e, srf))
        if (e == edge)
            return true;
    return false;
}

// The index of the surface in the list, or -1.
int rs_index_of(const geom_record* srf, int n, geom_record* const* list) {
    for (int i = 0; i < n; ++i)
        if (list[i] == srf)
            return i;
    return -1;
}

// The side of the edge on the surface, or -1.
int rs_side_on(const edge_record* edge, const geom_record* srf) {
    if (edge->crv_hdr_geom_ptr[0] == srf)
        return 0;
    if (edge->crv_hdr_geom_ptr[1] == srf)
        return 1;
    return -1;
}

// The index in the edge's point array of its start (end 0) or end (1) in the traversal direction
// of the surface on `side`.
int32_t rs_trav_index(const edge_record* edge, int side, int end, int32_t n) {
    const bool fwd = edge->crv_pnt_dir[side] != -1;
    return (end == 0) == fwd ? 0 : n - 1;
}

// The traced point array of the edge with one end moved onto the line (see
// move_edge_end_across_period); null with the status when it fails.
edge_pnt4* rs_trace_moved_end(int k, geom_record* a, edge_record* edge, int which_end,
                              geom_record* b, double value, const int32_t flags[2],
                              const double periods[2], int* status) {
    const int32_t n = xar_count(&edge->crv_pnt_arr);
    const int sa = rs_side_on(edge, a), sb = rs_side_on(edge, b);
    if (k < 0 || k > 1 || (which_end != 0 && which_end != 1) || sa < 0 || sb < 0 || sa == sb ||
        n < 2) {
        *status = K_INVALID_INPUT;
        return nullptr;
    }
    const int32_t idx = rs_trav_index(edge, sa, which_end, n);
    double uv_a[2] = {edge->crv_pnt_arr[idx][2 * sa], edge->crv_pnt_arr[idx][2 * sa + 1]};
    uv_a[1 - k] = value;
    double map[3][3];
    const int mst = same_srf_uv_trf(a, b, map);
    if (mst != K_OK) {
        *status = mst;
        return nullptr;
    }
    double uv_b[2];
    trfxpnt2(&map[0][0], uv_a, uv_b);
    for (int c = 0; c < 2; ++c)
        if (flags && periods && flags[c] && periods[c] > 0.0)
            adjust_mod_period(0.5 * (b->envlp[0][c] + b->envlp[1][c]), &uv_b[c], periods[c]);
    double moved[4];
    moved[2 * sa] = uv_a[0];
    moved[2 * sa + 1] = uv_a[1];
    moved[2 * sb] = uv_b[0];
    moved[2 * sb + 1] = uv_b[1];
    const double* start = idx == 0 ? moved : edge->crv_pnt_arr[0];
    const double* end = idx == 0 ? edge->crv_pnt_arr[n - 1] : moved;
    return uv_pair_search(edge->crv_hdr_geom_ptr, start, end, status);
}

// True when a walk of the ring of `srf` from `from` meets `to`.
bool rs_reaches(const geom_record* srf, const edge_record* from, const edge_record* to) {
    const edge_record* e = ring_next_edge(from, srf);
    const int steps = topo_ring::steps_from(from, srf);
    for (int i = 0; i < steps && e != nullptr; ++i, e = ring_next_edge(e, srf))
        if (e == to)
            return true;
    return false;
}

// In the ring of `srf`, `from` links to `to`; the edges that stood between leave the ring (their
// link on that side cleared) and a contour that started with one of them starts with `to`.
void rs_link_past(geom_record* srf, edge_record* from, edge_record* to) {
    const int sf = rs_side_on(from, srf);
    std::vector<edge_record*> between;
    edge_record* e = ring_next_edge(from, srf);
    const int steps = topo_ring::steps_from(from, srf);
    for (int i = 0; i < steps && e != nullptr && e != to && e != from; ++i) {
        between.push_back(e);
        e = ring_next_edge(e, srf);
    }
    from->next_crv_hdr_ptr[sf] = to;
    for (edge_record* x : between) {
        for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
            if (c->frst_cntr_crv_hdr_ptr == x)
                c->frst_cntr_crv_hdr_ptr = to;
        const int sx = rs_side_on(x, srf);
        if (sx >= 0)
            x->next_crv_hdr_ptr[sx] = nullptr;
    }
}

} // namespace

int unlink_edge(edge_record* edge, int note_neighbours) {
    if (edge == nullptr)
        return K_INVALID_INPUT;
    const double eps = get_new_part_eps();
    bool tiny = false;
    if (note_neighbours) {
        const double m = edge_mid_deriv_length(edge);
        tiny = 0.001 * eps <= m && m <= eps;
    }
    // Both vertex walks come first, so that a failing one leaves the rings as they were.
    edge_record* pred[2] = {};
    geom_record* srf[2] = {};
    for (int end = 0; end < 2; ++end)
        if (!rs_fan_pred(edge, end, &pred[end], &srf[end]))
            return 1;
    for (int end = 0; end < 2; ++end) {
        geom_record* s = srf[end];
        edge_record* p = pred[end];
        if (s == nullptr)
            continue;
        // The other end may have cut the edge out of this ring already.
        if (p != nullptr && ring_next_edge(p, s) == edge) {
            edge_record* n = ring_next_edge(edge, s);
            if (p == edge) {
                set_edge_next_on_srf(edge, nullptr, s);
                rs_free_cntrs_starting_at(s, edge);
                continue;
            }
            set_edge_next_on_srf(p, n, s);
            set_edge_next_on_srf(edge, nullptr, s);
            replace_cntr_first_edge(s, edge, p);
            if (tiny)
                rs_note_neighbours(p, n, eps);
        } else if (p == nullptr && edge_side_index(edge, s) >= 0) {
            contour_record* c = find_edge_contour(s, edge);
            if (c != nullptr && c->frst_cntr_crv_hdr_ptr == edge) {
                edge_record* n = ring_next_edge(edge, s);
                if (n == nullptr || n == edge) {
                    unlink_contour(s, c);
                    if (s->frst_cntr_ptr == nullptr)
                        rs_drop_empty_srf(s);
                } else {
                    c->frst_cntr_crv_hdr_ptr = n;
                }
            }
        }
    }
    return K_OK;
}

int unlink_edge_plain(edge_record* edge) {
    return unlink_edge(edge, 0);
}

int replace_ring_run(geom_record* srf, edge_record* first, edge_record* last,
                     edge_record* new_first, edge_record* new_last, int drop_empty) {
    if (srf == nullptr || first == nullptr || last == nullptr)
        return K_INVALID_INPUT;
    contour_record* k = find_edge_contour(srf, first);
    if (k == nullptr || find_edge_contour(srf, last) != k)
        return K_COUNT_MISMATCH;
    const bool with_new = new_first != nullptr && new_last != nullptr;
    edge_record* q = ring_next_edge(last, srf);
    edge_record* p = prev_curve(first, srf);
    // Whether the contour's first edge lies in the old run, found before any link moves.
    bool first_in_run = false;
    if (q != first) {
        edge_record* e = first;
        const int steps = topo_ring::steps_from(first, srf);
        for (int i = 0; i < steps && e != nullptr && e != q; ++i, e = ring_next_edge(e, srf))
            if (e == k->frst_cntr_crv_hdr_ptr)
                first_in_run = true;
    }
    if (p != nullptr)
        set_edge_next_on_srf(p, with_new ? new_first : q, srf);
    if (with_new)
        set_edge_next_on_srf(new_last, q, srf);
    if (q == first) {
        // The run was the whole ring.
        k->frst_cntr_crv_hdr_ptr = with_new ? new_first : nullptr;
        if (with_new)
            set_edge_next_on_srf(new_last, new_first, srf);
    } else if (first_in_run) {
        k->frst_cntr_crv_hdr_ptr = with_new ? new_first : q;
    }
    set_edge_next_on_srf(last, nullptr, srf);
    if (drop_empty && k->frst_cntr_crv_hdr_ptr == nullptr)
        unlink_contour(srf, k);
    return K_OK;
}

int replace_ring_run_drop(geom_record* srf, edge_record* first, edge_record* last,
                          edge_record* new_first, edge_record* new_last) {
    return replace_ring_run(srf, first, last, new_first, new_last, 1);
}

int note_align_edge(edge_record* edge, int32_t feat_id) {
    if (rs_align_edges == nullptr)
        rs_align_edges = static_cast<edge_record**>(xar_alloc(0, sizeof(edge_record*), 4));
    if (feat_id != rs_align_feat_id)
        xar_resize(&rs_align_edges, 0);
    rs_align_feat_id = feat_id;
    if (edge != nullptr)
        xar_append(&rs_align_edges, 1, &edge);
    return K_OK;
}

int32_t get_align_edges(edge_record*** out) {
    if (out != nullptr)
        *out = rs_align_edges;
    return rs_align_feat_id;
}

int reset_align_edges(void) {
    rs_align_feat_id = -1;
    if (rs_align_edges != nullptr)
        xar_resize(&rs_align_edges, 0);
    return K_OK;
}

int clear_free_side_links(geom_record* first) {
    for (geom_record* g = first; g != nullptr; g = g->next_geom_ptr)
        for (contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
            edge_record* e = c->frst_cntr_crv_hdr_ptr;
            const int steps = topo_ring::steps_from(e, g);
            // The walk follows the side of `g`, which is never a free side.
            for (int i = 0; i < steps && e != nullptr; ++i) {
                edge_record* next = ring_next_edge(e, g);
                for (int s = 0; s < 2; ++s)
                    if (e->crv_hdr_geom_ptr[s] == nullptr)
                        e->next_crv_hdr_ptr[s] = nullptr;
                e = next;
            }
        }
    return K_OK;
}

int transplant_edge_data(const edge_record* source, edge_record* target) {
    if (source == nullptr || target == nullptr)
        return K_INVALID_INPUT;
    if (source == target)
        return K_OK;
    edge_pnt4* copy = nullptr;
    if (source->crv_pnt_arr != nullptr)
        xar_copy(&source->crv_pnt_arr, &copy);
    xar_free(&target->crv_pnt_arr);
    target->crv_pnt_arr = copy;
    for (int s = 0; s < 2; ++s) {
        target->crv_pnt_dir[s] = source->crv_pnt_dir[s];
        target->crv_hdr_geom_ptr[s] = source->crv_hdr_geom_ptr[s];
        target->next_crv_hdr_ptr[s] = source->next_crv_hdr_ptr[s];
        target->ref_geom[s] = source->ref_geom[s];
    }
    return K_OK;
}

int borrow_ref_geoms(edge_record* edge, int32_t flags[2]) {
    if (edge == nullptr || flags == nullptr)
        return K_INVALID_INPUT;
    for (int s = 0; s < 2; ++s) {
        flags[s] = 0;
        if (edge->crv_hdr_geom_ptr[s] == nullptr && edge->ref_geom[s] != nullptr) {
            edge->crv_hdr_geom_ptr[s] = edge->ref_geom[s];
            edge->ref_geom[s] = nullptr;
            flags[s] = 1;
        }
    }
    return K_OK;
}

int double_edge_for_tweak(edge_record* edge, geom_record* new_srf, int from_end,
                          const double uv_guess[2], edge_record* out_pair[2],
                          contour_record** out_last_cntr) {
    if (edge == nullptr || new_srf == nullptr || uv_guess == nullptr || out_pair == nullptr ||
        out_last_cntr == nullptr || edge->crv_hdr_geom_ptr[1] == nullptr)
        return K_INVALID_INPUT;
    const int n = xar_count(&edge->crv_pnt_arr);
    if (n < 2)
        return K_INVALID_INPUT;
    // Every projection comes first: a failing one leaves everything as it was.
    std::vector<double> uvs(2 * static_cast<size_t>(n));
    double uv[2] = {uv_guess[0], uv_guess[1]};
    for (int j = 0; j < n; ++j) {
        const int i = from_end ? n - 1 - j : j;
        double pnt[3] = {NAN, NAN, NAN}, tan[3];
        eval_xyz_edge_both_sides(edge, static_cast<double>(i) / (n - 1), pnt, tan);
        const int status = xyz_to_uv_newton(new_srf, pnt, uv);
        if (status != 0)
            return status;
        // A point that is no point (a corrupt array) cannot be placed either.
        if (!std::isfinite(pnt[0] + pnt[1] + pnt[2]) || !std::isfinite(uv[0] + uv[1]))
            return K_FAILED;
        uvs[2 * i] = uv[0];
        uvs[2 * i + 1] = uv[1];
    }
    edge_record* twin = make_edge(cur_fix_is_on(76) ? DOUBLE_EDGE_HIST : DOUBLE_EDGE_HIST_OLD,
                                  new_srf->geom_id, edge->crv_id, 0);
    if (twin == nullptr)
        return K_FAILED;
    byt_cpy_crv(twin, edge);
    twin->crv_pnt_arr = nullptr;
    xar_copy(&edge->crv_pnt_arr, &twin->crv_pnt_arr);
    out_pair[0] = edge;
    out_pair[1] = twin;
    const tal_func save = tal_call(SRF_XF_SAVE_OLD_PNTS);
    if (save != tal_call_get_default())
        reinterpret_cast<srf_xf_save_pnts_fn>(save)(edge, 1);

    // The new contour goes at the end of the new surface's list.
    contour_record* last = new_srf->frst_cntr_ptr;
    while (last != nullptr && last->next_cntr_ptr != nullptr)
        last = last->next_cntr_ptr;
    *out_last_cntr = last;
    contour_record* c = add_srf_contour(new_srf, edge);
    if (last != nullptr) {
        new_srf->frst_cntr_ptr = c->next_cntr_ptr;
        c->next_cntr_ptr = nullptr;
        last->next_cntr_ptr = c;
    }
    c->trv = 0;

    // The twin takes the edge's place in the ring of S1.
    geom_record* s1 = edge->crv_hdr_geom_ptr[1];
    edge_record* pred = prev_curve(edge, s1);
    edge_record* succ = edge->next_crv_hdr_ptr[1];
    if (pred != nullptr && pred != edge)
        set_edge_next_on_srf(pred, twin, s1);
    if (succ == edge)
        twin->next_crv_hdr_ptr[1] = twin; // a one-edge ring stays one
    for (contour_record* k = s1->frst_cntr_ptr; k != nullptr; k = k->next_cntr_ptr)
        if (k->frst_cntr_crv_hdr_ptr == edge)
            k->frst_cntr_crv_hdr_ptr = succ == edge ? twin : succ;
    twin->crv_hdr_geom_ptr[0] = new_srf;
    edge->crv_hdr_geom_ptr[1] = new_srf;
    edge->next_crv_hdr_ptr[1] = twin;
    twin->next_crv_hdr_ptr[0] = edge;
    for (int i = 0; i < n; ++i) {
        edge->crv_pnt_arr[i][2] = twin->crv_pnt_arr[i][0] = uvs[2 * i];
        edge->crv_pnt_arr[i][3] = twin->crv_pnt_arr[i][1] = uvs[2 * i + 1];
    }
    if (get_run_mode() == 99)
        iqel_printf(" splitting edge id %d in tweak.\n", edge->crv_id);
    return K_OK;
}

int undouble_edge(edge_record* const pair[2], geom_record* owner, int n,
                  geom_record* const* old_srfs, geom_record* const* new_srfs) {
    if (pair == nullptr || pair[0] == nullptr || pair[1] == nullptr || owner == nullptr || n < 0 ||
        (n > 0 && (old_srfs == nullptr || new_srfs == nullptr)))
        return K_INVALID_INPUT;
    if (owner->frst_cntr_ptr == nullptr)
        return -1;
    edge_record* a = pair[0];
    edge_record* b = pair[1];
    for (int s = 0; s < 2; ++s) {
        geom_record* g = a->crv_hdr_geom_ptr[s];
        if (g == nullptr)
            continue;
        const int k = rs_index_of(g, n, old_srfs);
        if (k < 0) {
            for (const contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
                if (rs_cntr_holds(c, g, a))
                    return K_OK;
        } else if (new_srfs[k] == old_srfs[k]) {
            return K_OK;
        }
    }
    geom_record* s1 = b->crv_hdr_geom_ptr[1];
    const int kb = rs_index_of(s1, n, old_srfs);
    if (kb >= 0 && new_srfs[kb] == old_srfs[kb])
        return K_OK;
    if (s1 == nullptr || a->next_crv_hdr_ptr[1] != b || b->next_crv_hdr_ptr[0] != a)
        return K_OK;
    edge_record* bp = prev_curve(b, s1);
    if (bp == nullptr || ring_next_edge(bp, s1) != b)
        return K_OK;
    const int na = xar_count(&a->crv_pnt_arr);
    if (na != xar_count(&b->crv_pnt_arr))
        return K_OK; // the uv could not be handed back point by point

    // The two-edge contour goes.
    contour_record* two = nullptr;
    geom_record* two_srf = owner;
    for (contour_record* c = owner->frst_cntr_ptr; c != nullptr && two == nullptr;
         c = c->next_cntr_ptr)
        if (c->frst_cntr_crv_hdr_ptr == a || c->frst_cntr_crv_hdr_ptr == b)
            two = c;
    if (two == nullptr) {
        two_srf = a->crv_hdr_geom_ptr[1];
        for (contour_record* c = two_srf != nullptr ? two_srf->frst_cntr_ptr : nullptr;
             c != nullptr && two == nullptr; c = c->next_cntr_ptr)
            if (c->frst_cntr_crv_hdr_ptr == a || c->frst_cntr_crv_hdr_ptr == b)
                two = c;
    }
    if (two != nullptr)
        unlink_contour(two_srf, two);
    edge_record* b_next = b->next_crv_hdr_ptr[1];
    if (bp != b)
        set_edge_next_on_srf(bp, a, s1);
    a->next_crv_hdr_ptr[1] = b_next == b ? a : b_next;
    a->crv_hdr_geom_ptr[1] = s1;
    replace_cntr_first_edge(s1, b, a);
    for (int i = 0; i < na; ++i) {
        a->crv_pnt_arr[i][2] = b->crv_pnt_arr[i][2];
        a->crv_pnt_arr[i][3] = b->crv_pnt_arr[i][3];
    }
    return K_OK;
}

edge_pnt4* uv_pair_search(geom_record* const srfs[2], const double start[4], const double end[4],
                          int* status) {
    int dummy = 0;
    int* st = status != nullptr ? status : &dummy;
    if (srfs == nullptr || start == nullptr || end == nullptr) {
        *st = K_INVALID_INPUT;
        return nullptr;
    }
    const tal_func fn = tal_call(RING_SRV_TRACE_PCURVES);
    if (fn == tal_call_get_default()) {
        *st = K_NOT_APPLICABLE;
        return nullptr;
    }
    edge_pnt4* pnts = nullptr;
    *st = reinterpret_cast<ring_trace_pcurves_fn>(fn)(0, start, end, srfs[0], srfs[1], &pnts, 0, 0);
    if (*st != 0) {
        xar_free(&pnts);
        return nullptr;
    }
    return pnts;
}

int move_edge_end_across_period(int k, geom_record* a, edge_record* edge, int which_end,
                                geom_record* b, double value, const int32_t flags[2],
                                const double periods[2]) {
    if (a == nullptr || b == nullptr || edge == nullptr || !std::isfinite(value))
        return K_INVALID_INPUT;
    int status = 0;
    edge_pnt4* pnts = rs_trace_moved_end(k, a, edge, which_end, b, value, flags, periods, &status);
    if (pnts == nullptr)
        return status != 0 ? status : K_FAILED;
    xar_free(&edge->crv_pnt_arr);
    edge->crv_pnt_arr = pnts;
    return 0;
}

int reconnect_edges_across_sing_line(geom_record* a, geom_record* b, edge_record* edge,
                                     edge_record* edge2, geom_record* a2, geom_record* b2) {
    if (a == nullptr || b == nullptr || edge == nullptr || edge2 == nullptr)
        return K_INVALID_INPUT;
    const bool forced = a2 != nullptr || b2 != nullptr;
    if (a2 == nullptr)
        a2 = a;
    if (b2 == nullptr)
        b2 = b;
    const int sa = rs_side_on(edge, a), sb = rs_side_on(edge, b);
    const int sa2 = rs_side_on(edge2, a), sb2 = rs_side_on(edge2, b);
    const int32_t n = xar_count(&edge->crv_pnt_arr), n2 = xar_count(&edge2->crv_pnt_arr);
    if (sa < 0 || sb < 0 || sa2 < 0 || sb2 < 0 || sa == sb || sa2 == sb2 || n < 2 || n2 < 2)
        return K_INVALID_INPUT;
    if (!rs_reaches(a, edge, edge2) || !rs_reaches(b, edge2, edge))
        return K_INVALID_INPUT;
    int32_t flags[2];
    double periods[2];
    if (!is_same_srf(a2, b2) || !periodic_srf(a, flags, periods))
        return 1;
    const double eps = get_new_part_eps();
    double params[SRF_SING_FIND_MAX], tols[SRF_SING_FIND_MAX];
    int32_t dirs[SRF_SING_FIND_MAX];
    const double box[4] = {a->envlp[0][0], a->envlp[0][1], a->envlp[1][0], a->envlp[1][1]};
    const int lines = find_srf_sing_lines(a, box, params, dirs, tols, eps, 0);
    if (lines < 1)
        return 1;
    double map[3][3];
    const int mst = same_srf_uv_trf(b2, a2, map);
    if (mst != K_OK)
        return mst;
    // The edge's start and edge2's end on a, and the same points on b mapped into a's parameters.
    const int32_t i1 = rs_trav_index(edge, sa, 0, n), i2 = rs_trav_index(edge2, sa2, 1, n2);
    const double p1a[2] = {edge->crv_pnt_arr[i1][2 * sa], edge->crv_pnt_arr[i1][2 * sa + 1]};
    const double p2a[2] = {edge2->crv_pnt_arr[i2][2 * sa2], edge2->crv_pnt_arr[i2][2 * sa2 + 1]};
    double p1b[2], p2b[2];
    trfxpnt2(&map[0][0], &edge->crv_pnt_arr[i1][2 * sb], p1b);
    trfxpnt2(&map[0][0], &edge2->crv_pnt_arr[i2][2 * sb2], p2b);
    double speeds[2] = {0.0, 0.0};
    calc_srf_uv_speeds(a, p1a, speeds);
    // Per periodic direction: -1 when the ends lie a period further apart on a than on b, 1 when
    // a period less, else 0 (turned with a's orientation).
    int side_flag[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        if (!flags[c] || !(periods[c] > 0.0))
            continue;
        const double d = (p1a[c] - p2a[c]) - (p1b[c] - p2b[c]);
        const double tol = eps / std::max(speeds[c], 1e-12);
        if (std::fabs(d - periods[c]) <= tol)
            side_flag[c] = -1;
        else if (std::fabs(d + periods[c]) <= tol)
            side_flag[c] = 1;
        if (a->orient == -1)
            side_flag[c] = -side_flag[c];
    }
    for (int i = 0; i < lines; ++i) {
        const int k = dirs[i]; // the coordinate that runs along the line
        const int c = 1 - k;   // the coordinate the line fixes
        const double mid = 0.5 * (a->envlp[0][c] + a->envlp[1][c]);
        double value = params[i];
        if (flags[c] && periods[c] > 0.0)
            adjust_mod_period(mid, &value, periods[c]);
        if (!forced && !((value - mid) * side_flag[c] > 0.0))
            continue;
        // Both traces first: a failure leaves the edges and the rings as they were.
        int st = 0;
        edge_pnt4* new2 = rs_trace_moved_end(k, a, edge2, 1, b, value, flags, periods, &st);
        if (new2 == nullptr)
            return st != 0 ? st : K_FAILED;
        edge_pnt4* new1 = rs_trace_moved_end(k, a, edge, 0, b, value, flags, periods, &st);
        if (new1 == nullptr) {
            xar_free(&new2);
            return st != 0 ? st : K_FAILED;
        }
        xar_free(&edge2->crv_pnt_arr);
        edge2->crv_pnt_arr = new2;
        xar_free(&edge->crv_pnt_arr);
        edge->crv_pnt_arr = new1;
        rs_link_past(a, edge, edge2);
        rs_link_past(b, edge2, edge);
        refresh_srf_outline(a);
        refresh_srf_outline(b);
        return 0;
    }
    return 1;
}
