// Edits of the surface pointers of edges and geometry lists.
#include <topology/srf_ptr_edits.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <store/dbkey.h>
#include <store/fidtab_field.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <topology/brep_model.h>
#include <topology/edge_release.h>

namespace {

// The side of `srf` on the edge (0 first), or -1 when it is on neither side.
int spe_side_of(const edge_record* edge, const geom_record* srf) {
    if (edge->crv_hdr_geom_ptr[0] == srf)
        return 0;
    if (edge->crv_hdr_geom_ptr[1] == srf)
        return 1;
    return -1;
}

srf_edit_make_ref_geom_fn spe_ref_maker() {
    const tal_func fn = tal_call(SRF_EDIT_MAKE_REF_GEOM);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<srf_edit_make_ref_geom_fn>(fn);
}

// The record registered under the id in the current part when it is of the kind, else null.
template <typename R>
R* spe_record(int32_t id, int32_t kind) {
    const sld_part* part = get_cur_part();
    if (part == nullptr || id < 0)
        return nullptr;
    auto* rec = static_cast<R*>(dbkey_get(part, id));
    return rec != nullptr && rec->db_type == kind ? rec : nullptr;
}

} // namespace

int change_cntr_srf_ptrs(contour_record* cntr, const geom_record* old_srf, geom_record* new_srf) {
    if (cntr == nullptr || old_srf == nullptr)
        return K_INVALID_INPUT;
    if (new_srf == nullptr)
        dbg_err_crash("change_cntr_srf_ptrs", "use change_cntr_srf_ptrs_to_null instead");
    edge_record* const first = cntr->frst_cntr_crv_hdr_ptr;
    edge_record* edge = first;
    while (edge != nullptr) {
        const int s = spe_side_of(edge, old_srf);
        if (s < 0)
            break;
        edge_record* const next = edge->next_crv_hdr_ptr[s];
        release_edge_ref_geom(edge, s);
        edge->crv_hdr_geom_ptr[s] = new_srf;
        edge = next;
        if (edge == first)
            break;
    }
    return K_OK;
}

int change_geom_srf_ptrs(geom_record* srf, geom_record* new_srf) {
    if (srf == nullptr)
        return K_OK;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        change_cntr_srf_ptrs(c, srf, new_srf);
    return K_OK;
}

int change_srf_ptrs_in_other(geom_record* other, const geom_record* old_srf, geom_record* new_srf) {
    if (other == nullptr || old_srf == nullptr)
        return K_OK;
    for (contour_record* c = other->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        change_cntr_srf_ptrs(c, old_srf, new_srf);
    return K_OK;
}

int replace_cntr_first_edge(geom_record* srf, const edge_record* old_edge, edge_record* new_edge) {
    if (srf == nullptr)
        return K_OK;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        if (c->frst_cntr_crv_hdr_ptr == old_edge)
            c->frst_cntr_crv_hdr_ptr = new_edge;
    return K_OK;
}

int detach_cntr_edges(contour_record* cntr, geom_record* srf, int make_ref) {
    if (cntr == nullptr || srf == nullptr)
        return K_INVALID_INPUT;
    const srf_edit_make_ref_geom_fn maker = make_ref ? spe_ref_maker() : nullptr;
    int status = K_OK;
    edge_record* const first = cntr->frst_cntr_crv_hdr_ptr;
    edge_record* edge = first;
    while (edge != nullptr) {
        const int s = spe_side_of(edge, srf);
        if (s < 0)
            break;
        edge_record* const next = edge->next_crv_hdr_ptr[s];
        if (edge->crv_hdr_geom_ptr[1 - s] != nullptr) {
            if (make_ref) {
                if (maker != nullptr) {
                    maker(edge, s, srf);
                } else if (status == K_OK) {
                    dbg_err_crash("detach_cntr_edges", "no reference geometry maker is bound");
                    status = K_FAILED;
                }
            }
            edge->crv_hdr_geom_ptr[s] = nullptr;
        }
        edge = next;
        if (edge == first)
            break;
    }
    return status;
}

int detach_srf_from_cntrs(geom_record* srf, geom_record* other, int make_ref) {
    if (srf == nullptr)
        return K_OK;
    int status = K_OK;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        const int one = detach_cntr_edges(c, other, make_ref);
        if (status == K_OK)
            status = one;
    }
    return status;
}

int detach_srf_edges(geom_record* srf, int make_ref) {
    return detach_srf_from_cntrs(srf, srf, make_ref);
}

int remove_geom_from_list_low(geom_record** head, geom_record* srf) {
    if (head == nullptr || srf == nullptr)
        return K_INVALID_INPUT;
    for (geom_record** link = head; *link != nullptr; link = &(*link)->next_geom_ptr)
        if (*link == srf) {
            *link = srf->next_geom_ptr;
            return K_OK;
        }
    return K_NOT_FOUND;
}

int remove_geom_from_list(geom_record** head, geom_record* srf) {
    if (srf != nullptr)
        srf->boundary_type = K_INVISIBLE;
    return remove_geom_from_list_low(head, srf);
}

int unlink_contour(geom_record* srf, contour_record* cntr) {
    if (srf == nullptr || cntr == nullptr)
        return K_OK;
    for (contour_record** link = &srf->frst_cntr_ptr; *link != nullptr;
         link = &(*link)->next_cntr_ptr)
        if (*link == cntr) {
            *link = cntr->next_cntr_ptr;
            rlsmem(cntr);
            return K_OK;
        }
    return K_OK;
}

int unlink_srf_from_idtab_srfs(fid_tab* idtab, const geom_record* srf) {
    if (idtab == nullptr)
        return K_INVALID_INPUT;
    const int32_t n = fidtab_field_count(idtab, FIDTAB_SURF);
    for (int32_t i = 0; i < n; ++i) {
        const auto* entry =
            static_cast<const srf_id_entry*>(fidtab_field_access(idtab, FIDTAB_SURF, i));
        if (entry == nullptr)
            continue;
        geom_record* g = spe_record<geom_record>(entry->geom_id, DB_TYPE_GEOM);
        if (g != nullptr && g->next_geom_ptr == srf)
            g->next_geom_ptr = nullptr;
    }
    return K_OK;
}

int unlink_edge_from_idtab_edges(fid_tab* idtab, const edge_record* edge) {
    if (idtab == nullptr)
        return K_INVALID_INPUT;
    const int32_t n = fidtab_field_count(idtab, FIDTAB_EDGE);
    for (int32_t i = 0; i < n; ++i) {
        const auto* entry =
            static_cast<const edg_id_entry*>(fidtab_field_access(idtab, FIDTAB_EDGE, i));
        if (entry == nullptr)
            continue;
        edge_record* e = spe_record<edge_record>(entry->edge_id, DB_TYPE_EDGE);
        if (e == nullptr)
            continue;
        for (int k = 0; k < 2; ++k)
            if (e->next_crv_hdr_ptr[k] == edge)
                e->next_crv_hdr_ptr[k] = nullptr;
    }
    return K_OK;
}

int release_srf_topology(geom_record* srf, int make_ref, srf_release_ref_fn choose, void* data) {
    if (srf == nullptr)
        return K_INVALID_INPUT;
    int32_t mode = 0, feat_id = 0;
    fid_tab* idtab = nullptr;
    get_fid_mode(&mode, &idtab, &feat_id);
    if (idtab == nullptr || get_cur_part() == nullptr) {
        dbg_err_crash("release_srf_topology", "no current id table");
        return K_FAILED;
    }
    unlink_srf_from_idtab_srfs(idtab, srf);
    const srf_edit_make_ref_geom_fn maker = make_ref ? spe_ref_maker() : nullptr;
    int status = K_OK;
    const int32_t n = fidtab_field_count(idtab, FIDTAB_EDGE);
    for (int32_t i = 0; i < n; ++i) {
        const auto* entry =
            static_cast<const edg_id_entry*>(fidtab_field_access(idtab, FIDTAB_EDGE, i));
        if (entry == nullptr)
            continue;
        edge_record* e = spe_record<edge_record>(entry->edge_id, DB_TYPE_EDGE);
        if (e == nullptr)
            continue;
        const int s = spe_side_of(e, srf);
        if (s < 0)
            continue;
        if (e->crv_hdr_geom_ptr[1 - s] != nullptr) {
            if (make_ref && (choose == nullptr || choose(e, s, entry, data) != 0)) {
                if (maker != nullptr) {
                    maker(e, s, srf);
                } else if (status == K_OK) {
                    dbg_err_crash("release_srf_topology", "no reference geometry maker is bound");
                    status = K_FAILED;
                }
            }
            e->crv_hdr_geom_ptr[s] = nullptr;
            e->next_crv_hdr_ptr[s] = nullptr;
        } else {
            unlink_edge_from_idtab_edges(idtab, e);
            release_curve_header(e);
        }
    }
    return status;
}

int release_srf_w_topology(geom_record* srf, int make_ref, srf_release_ref_fn choose, void* data) {
    if (srf == nullptr)
        return K_INVALID_INPUT;
    int32_t mode = 0, feat_id = 0;
    fid_tab* idtab = nullptr;
    get_fid_mode(&mode, &idtab, &feat_id);
    if (idtab == nullptr || get_cur_part() == nullptr) {
        // Freed now, the surface would stay behind in its edges.
        dbg_err_crash("release_srf_w_topology", "no current id table");
        return K_FAILED;
    }
    const int status = release_srf_topology(srf, make_ref, choose, data);
    release_geom(srf);
    return status;
}
