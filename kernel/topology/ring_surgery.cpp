// Cutting edges out of rings and splicing chains into them.
#include <topology/ring_surgery.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <sectools/edge_contour.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <topology/edge_measures.h>
#include <topology/edge_types.h>
#include <topology/srf_ptr_edits.h>
#include <topology/vertex_walk.h>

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
