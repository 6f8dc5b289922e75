// Copies of edge records.
#include <topology/edge_copy.h>

#include <store/geom_records.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>

#include <cstring>

namespace {

constexpr int32_t FIXUP_GROWTH = 8;

// Reference surfaces of a copied edge come from the family of uv trimming curves, which the
// kernel library binds under this name: (target, source).
typedef int (*copy_ref_geoms_fn)(edge_record* target, const edge_record* source);

void add_fixup(edge_link_fixup** holder, int32_t id, void* slot) {
    if (holder == nullptr)
        return;
    if (*holder == nullptr)
        *holder =
            static_cast<edge_link_fixup*>(xar_alloc(0, sizeof(edge_link_fixup), FIXUP_GROWTH));
    const edge_link_fixup entry = {id, 0, slot};
    xar_append(holder, 1, &entry);
}

} // namespace

int byt_cpy_crv(edge_record* destination, const edge_record* source) {
    if (destination == nullptr || source == nullptr)
        return K_INVALID_INPUT;
    if (destination == source)
        return K_OK;
    const int32_t id = destination->crv_id;
    const int32_t feat_id = destination->feat_id;
    sld_part* model = destination->model_ptr;
    topol_ref_rec* topol = destination->topol_ref_data;
    std::memcpy(static_cast<void*>(destination), source, sizeof(edge_record));
    destination->crv_id = id;
    destination->feat_id = feat_id;
    destination->model_ptr = model;
    destination->topol_ref_data = topol;
    destination->ref_geom[0] = destination->ref_geom[1] = nullptr;
    return K_OK;
}

int copy_edge_replace(const edge_record* source, edge_record* target, int keep_ref_geoms,
                      edge_link_fixup** link_fixups, edge_link_fixup** srf_fixups) {
    if (source == nullptr || target == nullptr)
        return K_INVALID_INPUT;
    if (source == target)
        return K_OK;
    // The target's old point array is its own: it goes, and the copy gets one of its own.
    xar_free(&target->crv_pnt_arr);
    byt_cpy_crv(target, source);
    target->crv_pnt_arr = nullptr;
    if (source->crv_pnt_arr != nullptr)
        xar_copy(&source->crv_pnt_arr, &target->crv_pnt_arr);
    if (!keep_ref_geoms) {
        const tal_func fn = tal_call("copy_edge_ref_geoms");
        if (fn != tal_call_get_default())
            reinterpret_cast<copy_ref_geoms_fn>(fn)(target, source);
    }
    for (int side = 0; side < 2; ++side)
        if (const edge_record* next = source->next_crv_hdr_ptr[side])
            add_fixup(link_fixups, next->crv_id, &target->next_crv_hdr_ptr[side]);
    for (int side = 0; side < 2; ++side)
        if (const geom_record* srf = source->crv_hdr_geom_ptr[side])
            add_fixup(srf_fixups, srf->geom_id, &target->crv_hdr_geom_ptr[side]);
    return K_OK;
}
