// The other half of a closed surface of revolution, found through the feature history: two
// halves made by one operation carry references whose ref2 values pair as 2k and 2k + 1, or,
// for a revolved surface, whose ref1 values are complementary.
#include <geometry/srf_other_half.h>

#include <geometry/feat_forms.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_same.h>
#include <intersect/srf_revolved.h>
#include <sectools/ent_direction.h>
#include <store/dbkey.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/history.h>
#include <store/id_owner.h>
#include <store/record_checks.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>

namespace {

constexpr int32_t osh_fix_by_sources = 531;  // halves found by their sources, not by history
constexpr int32_t osh_fix_feat_flag4 = 518;  // features of flag 4 have no paired halves
constexpr int32_t osh_fix_closed_tab = 1307; // a TAB_CYL with a closed curve has halves

constexpr int32_t osh_hist_offset = 210;
constexpr int32_t osh_hist_copy = 214;
constexpr int32_t osh_hist_copy_dif = 218;

// Offset halves ask for the other half of their base, which may be an offset in turn.
constexpr int osh_max_depth = 32;
int osh_depth = 0;

typedef geom_record* (*osh_host_half_fn)(const geom_record*, int);

geom_record* osh_geom_by_id(const geom_record* geom, int32_t id) {
    if (id < 0)
        return nullptr;
    void* rec = dbkey_get_in_geom_part(geom, id);
    if (!rec || static_cast<geom_record*>(rec)->db_type != DB_TYPE_GEOM)
        return nullptr;
    return static_cast<geom_record*>(rec);
}

// A "COPY" reference is replaced by its source's: the source's reference goes to the outs.
// False when the source or its reference cannot be read.
bool osh_resolve_copy(const geom_record* geom, int32_t* type, int32_t* ref1, int32_t* ref2,
                      fid_tab** idtab) {
    const geom_record* src = osh_geom_by_id(geom, *ref1);
    if (!src)
        return false;
    fid_tab* src_tab = nullptr;
    if (get_geom_fid_table(src, &src_tab) != K_OK || !src_tab)
        return false;
    int32_t t = -1, r1 = -1, r2 = -1;
    if (get_surfhist_ref(src_tab, src->geom_id, &t, &r1, &r2) != K_OK)
        return false;
    *type = t, *ref1 = r1, *ref2 = r2;
    *idtab = src_tab;
    return true;
}

// The record of `id`; when the reference was a "COPY", the copy of that surface made in the
// feature of `geom`.
geom_record* osh_found(const geom_record* geom, fid_tab* own_tab, int32_t id, bool was_copy) {
    if (id < 0)
        return nullptr;
    if (!was_copy)
        return osh_geom_by_id(geom, id);
    int32_t* ids = nullptr;
    const int32_t mask[3] = {1, 1, 0};
    const int32_t n = collect_srf_ids_by_hist(own_tab, mask, osh_hist_copy, id, 0, &ids);
    geom_record* found = nullptr;
    for (int32_t i = 0; i < n && !found; ++i)
        if (ids[i] != geom->geom_id)
            found = osh_geom_by_id(geom, ids[i]);
    xar_free(&ids);
    return found;
}

} // namespace

extern "C" {

int32_t osh_partner_ref2(int32_t f) {
    return 2 * (f / 2) - (f % 2) + 1;
}

int srf_has_halves(const geom_record* geom) {
    if (!geom)
        return 0;
    if (is_revolved_srf(geom))
        return 1;
    if (geom->geom_type != TAB_CYL || !geom->srf_prim_ptr || !cur_fix_is_on(osh_fix_closed_tab))
        return 0;
    double period = 0;
    return get_entity_period(geom->srf_prim_ptr->tab_cyl.curve, &period) != 0 ? 1 : 0;
}

geom_record* other_half_by_hist_ref2(const geom_record* geom, fid_tab* idtab, int32_t type,
                                     int32_t ref1, int32_t ref2) {
    if (!geom || !idtab || geom->geom_type == TAB_CYL)
        return nullptr;
    fid_tab* look_tab = idtab;
    const bool was_copy = type == osh_hist_copy;
    if (was_copy && !osh_resolve_copy(geom, &type, &ref1, &ref2, &look_tab))
        return nullptr;
    if (type == osh_hist_offset) {
        // An offset half pairs with the offset of its base's other half.
        const geom_record* base = osh_geom_by_id(geom, ref1);
        if (!base || osh_depth >= osh_max_depth)
            return nullptr;
        ++osh_depth;
        const geom_record* base_other = dif_other_srev_half(base, 0);
        --osh_depth;
        if (!base_other)
            return nullptr;
        ref1 = base_other->geom_id;
    } else {
        if (cur_fix_is_on(osh_fix_feat_flag4) && feat_type_has_flag(get_geom_feat_ptr(geom), 4))
            return nullptr;
        ref2 = osh_partner_ref2(ref2);
    }
    const int32_t id = find_srf_id_by_hist(look_tab, type, ref1, ref2);
    geom_record* found = osh_found(geom, idtab, id, was_copy);
    if (!found || found == geom)
        return nullptr;
    if (geom->geom_type == SRF_REV || is_same_srf(geom, found) != 0)
        return found;
    return nullptr;
}

geom_record* other_half_by_hist_ref1(const geom_record* geom, fid_tab* idtab, int32_t type,
                                     int32_t ref1, int32_t ref2) {
    if (!geom || !idtab || geom->geom_type == SRF_REV)
        return nullptr;
    fid_tab* look_tab = idtab;
    const bool was_copy = type == osh_hist_copy;
    if (was_copy && !osh_resolve_copy(geom, &type, &ref1, &ref2, &look_tab))
        return nullptr;
    const int32_t id = find_srf_id_by_hist(look_tab, type, -1 - ref1, ref2);
    geom_record* found = osh_found(geom, idtab, id, was_copy);
    if (!found || found == geom)
        return nullptr;
    if (is_same_srf_low(geom, found, 1e-15, 0) == 0)
        return nullptr;
    if (!cur_fix_is_on(osh_fix_by_sources) && found->boundary_type == BOUNDARY_INVISIBLE)
        return nullptr;
    return found;
}

geom_record* dif_other_srev_half(const geom_record* geom, int skip_copy) {
    if (!srf_has_halves(geom))
        return nullptr;
    fid_tab* idtab = nullptr;
    if (get_geom_fid_table(geom, &idtab) != K_OK || !idtab)
        return nullptr;
    int32_t type = -1, ref1 = -1, ref2 = -1;
    if (get_surfhist_ref(idtab, geom->geom_id, &type, &ref1, &ref2) != K_OK)
        return nullptr;
    if (type == osh_hist_copy && skip_copy)
        return nullptr;
    if (type == osh_hist_copy_dif) {
        // Only the host knows how a copy of another model was split.
        if (!tal_is_bound("dif_other_srev_half"))
            return nullptr;
        return reinterpret_cast<osh_host_half_fn>(tal_call("dif_other_srev_half"))(geom, skip_copy);
    }
    geom_record* found = nullptr;
    if (geom->geom_type != TAB_CYL)
        found = other_half_by_hist_ref2(geom, idtab, type, ref1, ref2);
    if (!found && geom->geom_type != SRF_REV)
        found = other_half_by_hist_ref1(geom, idtab, type, ref1, ref2);
    return found;
}

geom_record* get_other_half(const geom_record* geom) {
    if (!geom)
        return nullptr;
    if (!cur_fix_is_on(osh_fix_by_sources))
        return dif_other_srev_half(geom, 0);
    return nullptr;
}

} // extern "C"
