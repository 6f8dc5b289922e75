// Feature data that feature code shares: the object type of a misc history record, the tests on
// a feature's section and data records, local coordinate-system records, the round-all's hidden
// id table, the visit of stock members with their alumni, the object a feature refers to in its
// application data, and the move of a feature's surfaces.
#include <store/feat_access.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/feat_helpers.h>
#include <store/feat_list.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>

#include <string.h>

#include "store_reach.h"

namespace {

enum : int32_t {
    MISC_TYPE_CURVE = 62,
    MISC_TYPE_POINT = 66,
    FEAT_TYPE_SECTION_LIST = 941, // a feature whose section entries may be empty
    FIX_PLAIN_DATA = 78,
    DATA_KIND_PLAIN = 342, // first word of a data record that needs no fix
    ELEMENT_GROWTH = 4,
    FEAT_FLAG_KEEPS_INCREMENT = 19, // numbered flag: the feature's increment outlives regeneration
    DATA_KIND_GEOM_LISTS = 37,      // first word of a data record whose entries hold geometry lists
};

void release_increment(td_feature_record* feature) {
    using store_reach::release_part_backup_fn;
    if (const auto release = store_reach::bound<release_part_backup_fn>("release_part_backup")) {
        release(feature->topology_increment);
        feature->topology_increment = nullptr;
    }
}

// The record under `id` of the part; null for an id outside its key table, without a report.
const void* record_of_id(const sld_part* part, int32_t id) {
    int32_t index = -1;
    const int32_t selector = key_split(id, &index);
    if (!part || id < 0 || index >= dbkey_count_in(part, selector))
        return nullptr;
    return dbkey_get(part, id);
}

int is_point_entity_record(const void* record) {
    const sec_entity_head* head = static_cast<const sec_entity_head*>(record);
    if (head->db_type != OBJ_TYPE_SEC_ENTITY)
        return 0;
    const int32_t code = head->type & 0xff;
    return code == OBJ_ENT_POINT || code == OBJ_ENT_FILLED_POINT;
}

} // namespace

int32_t misc_hist_obj_type(const sld_part* part, const void* record) {
    if (!record)
        return -1;
    const misc_id_entry* entry = static_cast<const misc_id_entry*>(record);
    const int32_t type = misc_to_type(entry->misc_type, entry->srch1);
    if (type != MISC_TYPE_CURVE)
        return type;
    const void* target = record_of_id(part, entry->misc_id);
    if (!target)
        return -1;
    return is_point_entity_record(target) ? MISC_TYPE_POINT : type;
}

int is_feat_type_941_empty(const td_feature_record* feature) {
    if (!feature || !feature->feat_type_ptr ||
        feature->feat_type_ptr->type != FEAT_TYPE_SECTION_LIST)
        return 0;
    void* const entries = feature->gsec_ptr;
    return !entries || xar_count(&entries) == 0 ? 1 : 0;
}

int feat_fix78_or_plain(const td_feature_record* feature) {
    if (!feature)
        return 0;
    if (feat_fix_is_on(feature, FIX_PLAIN_DATA))
        return 1;
    return !feature->dat_ptr || *static_cast<const int32_t*>(feature->dat_ptr) == DATA_KIND_PLAIN
               ? 1
               : 0;
}

void clear_records(void* array, int32_t n, int32_t size) {
    if (array && n > 0 && size > 0)
        memset(array, 0, static_cast<size_t>(n) * static_cast<size_t>(size));
}

void clear_choice_set(int32_t* choice_set) {
    if (choice_set)
        memset(choice_set, 0, sizeof(int32_t) * FEAT_MISC_CHOICE_WORDS);
}

int alloc_local_sys_rec(local_sys_rec** out) {
    if (!out)
        return K_INVALID_INPUT;
    local_sys_rec* rec = static_cast<local_sys_rec*>(getmem(sizeof(local_sys_rec)));
    memset(rec, 0, sizeof *rec);
    rec->id = -1;
    for (int i = 0; i < 3; ++i)
        rec->sys[i][i] = 1.0;
    rec->elements = static_cast<void**>(xar_alloc(0, sizeof(void*), ELEMENT_GROWTH));
    *out = rec;
    return K_OK;
}

void free_local_sys_rec(local_sys_rec** rec) {
    if (!rec || !*rec)
        return;
    xar_free(&(*rec)->elements);
    rlsmem(*rec);
    *rec = nullptr;
}

int feat_free_invisible_cntrs(td_feature_record* feature) {
    if (!feature)
        return K_INVALID_INPUT;
    const sld_part* part = get_cur_part();
    srf_id_entry** histories = feature->idtab_ptr ? feature->idtab_ptr->srf_id_tab_ptr : nullptr;
    const int32_t n = histories ? xar_count(&histories) : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!histories[i] || histories[i]->geom_id <= 0)
            continue;
        auto* geom =
            static_cast<geom_record*>(const_cast<void*>(record_of_id(part, histories[i]->geom_id)));
        if (!geom || geom->db_type != DB_TYPE_GEOM || geom->boundary_type != BOUNDARY_INVISIBLE ||
            !geom->frst_cntr_ptr || keep_cntrs_of_invisible_geom_bind(geom))
            continue;
        for (contour_record* c = geom->frst_cntr_ptr; c;) {
            contour_record* next = c->next_cntr_ptr;
            rlsmem(c);
            c = next;
        }
        geom->frst_cntr_ptr = nullptr;
    }
    return K_OK;
}

int rndall_hidden_idtab(td_feature_record* feature, fid_tab** out) {
    if (!out)
        return K_INVALID_INPUT;
    *out = nullptr;
    if (feature && rndall_has_hidden_idtab(feature))
        get_rndall_hidden_idtab(feature, out);
    return K_OK;
}

int feat_has_rndall_hidden_idtab(td_feature_record* feature) {
    return feature ? rndall_has_hidden_idtab(feature) : 0;
}

int visit_with_alumni(void* object, void* data, void* ctx, int32_t n) {
    const feat_visit_ctx* visit = static_cast<const feat_visit_ctx*>(ctx);
    if (!visit || !visit->callback)
        return 0;
    sld_part* part = static_cast<sld_part*>(data);
    td_feature_record* feature = static_cast<td_feature_record*>(object);
    int result = visit->callback(part, feature, visit->data, n);
    if (result == 0 && visit->with_alumni && part && is_part_or_assembly_type(part->type))
        result = visit_relevant_alumni_feats(part, feature, visit->callback, visit->data);
    return result;
}

int feat_release_data(sld_part* part, td_feature_record* feature) {
    if (!feature)
        return K_INVALID_INPUT;
    (void)part;
    release_increment(feature);
    // A data record of kind 37 holds an id table per entry, whose geometry lists go with
    // release_feat_geom_list; its layout comes with the family that makes such records.
    return K_OK;
}

int feat_release_regen_data(sld_part* part, td_feature_record* feature, int keep, int full) {
    if (!feature)
        return K_INVALID_INPUT;
    using namespace store_reach;
    const auto has_saved = bound<feat_saved_geoms_fn>("feat_has_saved_geoms");
    const bool saved = has_saved && has_saved(part, feature);
    if (saved) {
        if (const auto drop = bound<feat_saved_geoms_fn>("feat_saved_geoms_drop"))
            drop(part, feature);
    } else if (!feat_flag_test(feature, FEAT_FLAG_KEEPS_INCREMENT)) {
        release_increment(feature);
    }
    if (full && part) {
        if (const auto unlink = bound<unlink_feat_quilts_fn>("unlink_feat_quilts"))
            unlink(part, feature->id);
        lo_id_entry** histories = feature->idtab_ptr ? feature->idtab_ptr->lo_id_tab_ptr : nullptr;
        const int32_t n = histories ? xar_count(&histories) : 0;
        for (int32_t i = 0; i < n; ++i)
            if (histories[i] && histories[i]->lo_id > 0)
                remove_lo_from_part(part, histories[i]->lo_id);
    }
    release_feat_regen_geoms(part, feature, keep);
    if (full)
        feat_release_data(part, feature);
    return K_OK;
}

int32_t feat_appl_ref_9030(const td_feature_record* feature) {
    if (!feature || !feature->appl_data)
        return -1;
    const int32_t n = xar_count(&feature->appl_data);
    for (int32_t i = 0; i < n; ++i)
        if (feature->appl_data[i].key == FEAT_APPL_KEY_REF)
            return feature->appl_data[i].value;
    return -1;
}

void* feat_appl_ref_9030_obj(const sld_part* part, const td_feature_record* feature) {
    const int32_t id = feat_appl_ref_9030(feature);
    return id < 0 ? nullptr : const_cast<void*>(record_of_id(part, id));
}

int feat_transform_srfs(td_feature_record* feature, const double transform[4][3],
                        srf_hist_filter_fn filter) {
    if (!feature || !transform)
        return K_INVALID_INPUT;
    // The surface transform comes with the geometry family above the store.
    const auto move = store_reach::bound<feat_srv_transform_geom_fn>(FEAT_SRV_TRANSFORM_GEOM);
    if (!move) {
        dbg_err_crash("feat_transform_srfs", "the surface transform is not bound");
        return K_FAILED;
    }
    const sld_part* part = get_cur_part();
    srf_id_entry** histories = feature->idtab_ptr ? feature->idtab_ptr->srf_id_tab_ptr : nullptr;
    const int32_t n = histories ? xar_count(&histories) : 0;
    int status = K_OK;
    for (int32_t i = 0; i < n; ++i) {
        if (!histories[i] || (filter && !filter(histories[i]->srch1)))
            continue;
        auto* geom =
            static_cast<geom_record*>(const_cast<void*>(record_of_id(part, histories[i]->geom_id)));
        if (!geom || geom->db_type != DB_TYPE_GEOM || geom->boundary_type == BOUNDARY_REF_GEOM)
            continue;
        // An invisible surface is moved like a visible one.
        const bool invisible = geom->boundary_type == BOUNDARY_INVISIBLE;
        if (invisible)
            geom->boundary_type = BOUNDARY_VISIBLE;
        const int moved = move(geom, transform);
        if (invisible)
            geom->boundary_type = BOUNDARY_INVISIBLE;
        if (moved != K_OK && status == K_OK)
            status = moved;
    }
    return status;
}
