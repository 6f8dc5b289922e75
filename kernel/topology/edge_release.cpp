// Release of edge records.
#include <topology/edge_release.h>

#include <store/dbkey.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/record_checks.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

void release_edge_ref_geom(edge_record* edge, int side) {
    if (edge == nullptr || side < 0 || side > 1)
        return;
    geom_record* ref = edge->ref_geom[side];
    edge->ref_geom[side] = nullptr;
    if (ref != nullptr && edge->crv_id < 0 && ref->boundary_type != REF_GEOM_SHARED)
        release_geom(ref);
}

int free_curve_header(edge_record* edge) {
    if (edge == nullptr)
        return K_OK;
    release_edge_ref_geom(edge, 0);
    release_edge_ref_geom(edge, 1);
    free_topol_ref_data(&edge->topol_ref_data);
    xar_free(&edge->crv_pnt_arr);
    rlsmem(edge);
    return K_OK;
}

int release_curve_header(edge_record* edge) {
    if (edge == nullptr)
        return K_OK;
    const int32_t id = edge->crv_id;
    free_curve_header(edge);
    if (id >= 0)
        dbkey_put_cur(nullptr, id);
    return K_OK;
}

int release_crv_hdr_own_model(edge_record* edge) {
    if (edge == nullptr)
        return K_OK;
    sld_part* part = edge->model_ptr;
    const int32_t id = edge->crv_id;
    // A temporary edge is in no table; a registered one must be the record its table holds.
    if (id >= 0 && (part == nullptr || dbkey_get(part, id) != edge)) {
        dbg_err_crash("release_crv_hdr_own_model", "crazy pointer");
        return K_OK;
    }
    free_curve_header(edge);
    if (id >= 0)
        dbkey_put(part, nullptr, id);
    return K_OK;
}

int free_edge_rec(edge_record** holder) {
    if (holder == nullptr || *holder == nullptr)
        return K_OK;
    xar_free(&(*holder)->crv_pnt_arr);
    relmem(holder);
    return K_OK;
}
