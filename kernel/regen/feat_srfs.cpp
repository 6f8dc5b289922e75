// The surfaces of a feature's edges (see regen/feat_srfs.h).
#include <regen/feat_srfs.h>

#include <qb/har.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_subrecords.h>

namespace {

bool fsr_holds(geom_record* const* arr, const geom_record* g) {
    const int32_t n = xar_count(&arr);
    for (int32_t i = 0; i < n; ++i)
        if (arr[i] == g)
            return true;
    return false;
}

} // namespace

extern "C" {

int32_t collect_feature_srfs(const sld_part* part, const td_feature_record* feature, int32_t flags,
                             geom_record*** out, int32_t mode) {
    (void)flags, (void)mode;
    if (part == nullptr || feature == nullptr || out == nullptr || feature->idtab_ptr == nullptr)
        return 0;
    if (*out == nullptr)
        *out = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), 8));
    const void* tab = feature->idtab_ptr->edg_id_tab_ptr;
    const int32_t n = tab ? har_total(tab) : 0;
    int32_t added = 0;
    for (int32_t i = 0; i < n; ++i) {
        auto* const* slot = static_cast<edg_id_entry* const*>(har_access(tab, i));
        if (slot == nullptr || *slot == nullptr)
            continue;
        const auto* e = static_cast<const edge_record*>(dbkey_get(part, (*slot)->edge_id));
        if (e == nullptr || e->db_type != DB_TYPE_EDGE)
            continue;
        for (geom_record* g : e->crv_hdr_geom_ptr) {
            if (g == nullptr || g->geom_id == -1 || fsr_holds(*out, g))
                continue;
            xar_append(out, 1, &g);
            ++added;
        }
    }
    return added;
}

} // extern "C"
