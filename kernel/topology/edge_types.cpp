// Edge types and the record operations on edges.
#include <topology/edge_types.h>

#include <topology/brep_model.h>

#include <sectools/edge_contour.h>
#include <sectools/ref_obj_id.h>
#include <store/dbkey.h>
#include <store/fidtab_field.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/idhist.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>

#include <utility>

namespace {

typedef int (*edge_question_fn)(const edge_record* edge);

// Sides whose surface is missing get their reference surface for the time of a question.
struct edge_ref_borrow {
    edge_record* edge;
    bool borrowed[2] = {false, false};
    explicit edge_ref_borrow(edge_record* e) : edge(e) {
        for (int i = 0; i < 2; ++i)
            if (edge->crv_hdr_geom_ptr[i] == nullptr && edge->ref_geom[i] != nullptr) {
                edge->crv_hdr_geom_ptr[i] = edge->ref_geom[i];
                borrowed[i] = true;
            }
    }
    ~edge_ref_borrow() {
        for (int i = 0; i < 2; ++i)
            if (borrowed[i])
                edge->crv_hdr_geom_ptr[i] = nullptr;
    }
    edge_ref_borrow(const edge_ref_borrow&) = delete;
    edge_ref_borrow& operator=(const edge_ref_borrow&) = delete;
};

bool edge_has_both_srfs(const edge_record* edge) {
    return edge->crv_hdr_geom_ptr[0] != nullptr && edge->crv_hdr_geom_ptr[1] != nullptr;
}

// Whether the edge is smooth between its surfaces. Unbound, only what the type tells is known:
// an ARTIFICIAL_EDGE with both surfaces is smooth, any other edge is taken as not smooth.
int etype_is_smooth(const edge_record* edge) {
    const tal_func fn = tal_call(EDGE_SRV_IS_SMOOTH);
    if (fn != tal_call_get_default())
        return reinterpret_cast<edge_question_fn>(fn)(edge);
    return edge_has_both_srfs(edge) && edge->type == ARTIFICIAL_EDGE ? 1 : 0;
}

// The orientation class of the two surfaces along the edge. Unbound: -1 for a missing surface,
// else 1 (the surfaces taken as meeting at an angle).
int etype_orient_class(const edge_record* edge) {
    const tal_func fn = tal_call(EDGE_SRV_ORIENT_CLASS);
    if (fn != tal_call_get_default())
        return reinterpret_cast<edge_question_fn>(fn)(edge);
    return edge_has_both_srfs(edge) ? 1 : -1;
}

int etype_side_of(const edge_record* edge, const geom_record* srf) {
    return edge->crv_hdr_geom_ptr[0] == srf ? 0 : 1;
}

// Visits every edge of every contour ring of the chain; `open` tolerates null links and empty
// contours. A ring that cycles without coming back to its first edge ends where it repeats.
template <typename Fn>
void etype_walk_rings(geom_record* first, bool open, Fn fn) {
    for (geom_record* srf = first; srf != nullptr; srf = srf->next_geom_ptr)
        for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
            edge_record* start = c->frst_cntr_crv_hdr_ptr;
            if (start == nullptr)
                continue; // (the closed walk has nothing to visit either)
            int32_t left = cntr_edge_count(c, srf);
            for (edge_record* e = start; e != nullptr && left > 0; --left) {
                fn(e);
                e = ring_next_edge(e, srf);
                if (e == start || (!open && e == nullptr))
                    break;
            }
        }
}

} // namespace

void settle_edge_type(edge_record* edge) {
    if (edge == nullptr)
        return;
    edge_ref_borrow borrow(edge);
    if (edge->type != UNINIT_EDGE)
        return;
    if (etype_is_smooth(edge)) {
        edge->type = ARTIFICIAL_EDGE;
        return;
    }
    switch (etype_orient_class(edge)) {
    case 0:
        edge->type = NON_REFINABLE_EDGE;
        break;
    case 8:
        edge->type = TANGENT_EDGE;
        break;
    default:
        edge->type = NORMAL_EDGE;
        break;
    }
}

void settle_geom_list_edge_types(geom_record* first) {
    etype_walk_rings(first, false, [](edge_record* e) { settle_edge_type(e); });
}

void settle_geom_list_edge_types_open(geom_record* first) {
    etype_walk_rings(first, true, [](edge_record* e) { settle_edge_type(e); });
}

int edge_is_smooth_with_refs(edge_record* edge) {
    if (edge == nullptr)
        return 0;
    edge_ref_borrow borrow(edge);
    return etype_is_smooth(edge);
}

int edge_is_refinable(edge_record* edge) {
    if (edge == nullptr)
        return 0;
    switch (edge->type) {
    case ONE_SIDED_EDGE:
    case SPLIT_EDGE:
    case NON_REFINABLE_EDGE:
    case REMAPPED_EDGE:
        return 0;
    default:
        break;
    }
    for (int i = 0; i < 2; ++i)
        if (edge->crv_hdr_geom_ptr[i] == nullptr && edge->ref_geom[i] == nullptr)
            return 0;
    return edge_is_smooth_with_refs(edge) ? 0 : 1;
}

void alloc_edge_into(edge_record** out) {
    if (out != nullptr)
        *out = alloc_edge();
}

void exchange_edge_sides(edge_record* edge) {
    if (edge == nullptr)
        return;
    std::swap(edge->crv_hdr_geom_ptr[0], edge->crv_hdr_geom_ptr[1]);
    std::swap(edge->next_crv_hdr_ptr[0], edge->next_crv_hdr_ptr[1]);
    std::swap(edge->crv_pnt_dir[0], edge->crv_pnt_dir[1]);
    std::swap(edge->ref_geom[0], edge->ref_geom[1]);
    const int32_t n = xar_count(&edge->crv_pnt_arr);
    for (int32_t i = 0; i < n; ++i) {
        double* p = edge->crv_pnt_arr[i];
        std::swap(p[0], p[2]);
        std::swap(p[1], p[3]);
    }
}

int set_edge_next_on_srf(edge_record* edge, edge_record* next, const geom_record* srf) {
    if (edge == nullptr)
        return K_INVALID_INPUT;
    edge->next_crv_hdr_ptr[srf != nullptr && srf == edge->crv_hdr_geom_ptr[1] ? 1 : 0] = next;
    return 0;
}

void replace_edge_in_rings(edge_record* new_edge, edge_record* old_edge) {
    if (new_edge == nullptr || old_edge == nullptr || new_edge == old_edge)
        return;
    for (int i = 0; i < 2; ++i) {
        const geom_record* s = new_edge->crv_hdr_geom_ptr[i];
        if (s != old_edge->crv_hdr_geom_ptr[0] && s != old_edge->crv_hdr_geom_ptr[1])
            return;
    }
    for (int side = 0; side < 2; ++side) {
        geom_record* s = old_edge->crv_hdr_geom_ptr[side];
        if (s == nullptr)
            continue;
        contour_record* c = find_edge_contour(s, old_edge);
        edge_record* prev = prev_curve(old_edge, s);
        set_edge_next_on_srf(new_edge, old_edge->next_crv_hdr_ptr[side], s);
        if (prev != nullptr)
            set_edge_next_on_srf(prev, new_edge, s);
        old_edge->next_crv_hdr_ptr[side] = nullptr;
        if (c != nullptr && c->frst_cntr_crv_hdr_ptr == old_edge)
            c->frst_cntr_crv_hdr_ptr = new_edge;
    }
}

int replace_edge_pair_in_ring(edge_record* first, edge_record* second, contour_record* cntr,
                              const geom_record* srf, edge_record* new_edge) {
    if (first == nullptr || second == nullptr || cntr == nullptr || srf == nullptr ||
        new_edge == nullptr)
        return K_INVALID_INPUT;
    if (first->crv_hdr_geom_ptr[0] != srf && first->crv_hdr_geom_ptr[1] != srf)
        return K_INVALID_INPUT;
    const int i = etype_side_of(first, srf);
    edge_record* prev = prev_curve(first, srf);
    first->next_crv_hdr_ptr[i] = nullptr;
    set_edge_next_on_srf(new_edge, second->next_crv_hdr_ptr[etype_side_of(second, srf)], srf);
    if (prev != nullptr)
        set_edge_next_on_srf(prev, new_edge, srf);
    if (cntr->frst_cntr_crv_hdr_ptr == first || cntr->frst_cntr_crv_hdr_ptr == second)
        cntr->frst_cntr_crv_hdr_ptr = new_edge;
    second->next_crv_hdr_ptr[etype_side_of(second, srf)] = nullptr;
    return 0;
}

void unlink_srf_from_feat_edges(const geom_record* srf) {
    if (srf == nullptr)
        return;
    fid_tab* idtab = nullptr;
    get_fid_mode(nullptr, &idtab, nullptr);
    if (idtab == nullptr)
        return;
    fidtab_field_iter it{};
    for (void* entry = first_fidtab_field(idtab, FIDTAB_EDGE, &it); entry != nullptr;
         entry = next_fidtab_field(&it)) {
        int32_t id = 0;
        if (get_ref_obj_id(entry, &id) != K_OK || id <= 0)
            continue;
        auto* edge = static_cast<edge_record*>(dbkey_get_cur(id));
        if (edge == nullptr)
            continue;
        for (int side = 0; side < 2; ++side)
            if (edge->crv_hdr_geom_ptr[side] == srf)
                edge->crv_hdr_geom_ptr[side] = nullptr;
    }
}

int upgrade_srf_hist_types(fid_tab* idtab, int32_t version) {
    if (idtab == nullptr || version > SRF_HIST_UPGRADE_LAST_VERSION)
        return 0;
    fidtab_field_iter it{};
    for (void* entry = first_fidtab_field(idtab, FIDTAB_SURF, &it); entry != nullptr;
         entry = next_fidtab_field(&it)) {
        int32_t type = 0;
        IdhistGetType(entry, &type);
        int32_t upgraded = 0;
        if (type == SRF_HIST_SPLIT_TWEAK_EDGE)
            upgraded = SRF_HIST_REFINEMENT_GEOM;
        else if (type == SRF_HIST_TWEAK_CORNER_DUMMY)
            upgraded = SRF_HIST_ROUGH;
        else
            continue;
        FeatureSurfhistOverwrite(idtab, static_cast<srf_id_entry*>(entry), &upgraded, nullptr,
                                 nullptr);
    }
    return 0;
}
