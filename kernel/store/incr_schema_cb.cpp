// Callbacks of the increment schema: the translation of the increment's pointers around a write,
// the per-file adjusts, the selects of its choices, and the repairs of its members after a read.
#include "incr_schema_internal.h"

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/dbkey_translate.h>
#include <store/geom_alloc.h>
#include <store/part_accuracy.h>

#include <sectools/ent_list.h>
#include <sectools/sec_entity.h>

#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <climits>
#include <initializer_list>

using namespace part_dd;
using namespace incr_dd;

namespace {

// Without a file the current form applies: newer than every version named here.
int32_t incr_version_of(const ugc_file* file) {
    return file != nullptr ? ugc_file_get_version(file) : INT32_MAX;
}

// A file of this product's own at or below the retrieval version that lacked the newer fields.
bool incr_old_own_file(const ugc_file* file) {
    return file != nullptr && ugc_file_get_retr_version(file) <= INCR_RVERS_OLD_FORM_LAST &&
           ugc_file_get_prod_id(file) == get_quarnel_product_id_g();
}

// A 0 read into either word of a stored id pair names nothing: -1.
void incr_pair_zero_to_none(int32_t (&pair)[2]) {
    for (int32_t& id : pair)
        if (id == 0)
            id = -1;
}

// The element of the new-object table of `type`, appended (without data) when there is none.
incr_newobj* incr_newobj_of_type(topo_increment* incr, int32_t type, bool append) {
    const int32_t n = xar_count(&incr->newobj_table);
    for (int32_t i = 0; i < n; ++i)
        if (incr->newobj_table[i].type == type)
            return &incr->newobj_table[i];
    if (!append)
        return nullptr;
    if (incr->newobj_table == nullptr)
        incr->newobj_table = static_cast<incr_newobj*>(xar_alloc(0, sizeof(incr_newobj), 1));
    incr_newobj* added = static_cast<incr_newobj*>(xar_extend(&incr->newobj_table, 1));
    if (added != nullptr)
        added->type = type;
    return added;
}

// Old files: the sheet-metal data read into scratch become the feature's new sheet-metal pairs,
// each with the surface's id and its values after the feature.
void incr_take_sheetm_scratch(topo_increment* incr) {
    incr_newobj* pairs = incr_newobj_of_type(incr, NEWOBJ_SHEETMETAL_PAIRS, true);
    const int32_t n = xar_count(&g_scratch.sheetm_info);
    if (pairs != nullptr && n > 0) {
        auto** data = reinterpret_cast<incr_smtl_pair**>(&pairs->data);
        if (*data == nullptr)
            *data =
                static_cast<incr_smtl_pair*>(xar_alloc(0, sizeof(incr_smtl_pair), k_newobj_step));
        for (int32_t i = 0; i < n; ++i) {
            const incr_sheetm_info& s = g_scratch.sheetm_info[i];
            const incr_smtl_pair pair = {
                .oper = 0,
                .geom_id = static_cast<int32_t>(reinterpret_cast<intptr_t>(s.p_srf)),
                .sheetm_type = s.sheetm_type2,
                .opp_geom_id = s.opp_geom_id2};
            xar_append(data, 1, &pair);
        }
    }
    xar_free(&g_scratch.sheetm_info);
}

// The conversion of the merged surfaces of files up to version 716 into the current form, and
// the check and completion of a read increment: the regeneration support's steps. They wait for
// it; until then the merged surfaces stay as read and every increment passes.
int incr_convert_old_merged_srfs(incr_newobj*, int32_t) {
    return K_OK;
}
int incr_check_read(topo_increment*) {
    return K_OK;
}

sec_entity** incr_ent_list(void* element, int second) {
    auto* e = static_cast<incr_ent_restore*>(element);
    return second != 0 ? &e->entity_ptr2 : &e->entity_ptr;
}

td_feature_record* incr_restore_feature(sld_part* part, const incr_ent_restore* e) {
    if (part == nullptr || e->feat_id <= 0 || e->feat_id >= dbkey_count(part))
        return nullptr;
    auto* feature = static_cast<td_feature_record*>(dbkey_get(part, e->feat_id));
    return feature != nullptr && feature->t_feature == 3 ? feature : nullptr;
}

// The primitive alternative of a type code among the choice's alternatives.
ugc_dd_entry* incr_prim_of(ugc_dd_entry* choice, int32_t geom_type) {
    if (choice == nullptr)
        return nullptr;
    const int32_t i = geom_dd::prim_index(geom_type);
    return i >= 0 && i < choice->member_count ? &choice->members[i] : nullptr;
}

} // namespace

extern "C" {

int incr_before_write(void* increment, ugc_dd_entry*, ugc_file*) {
    if (increment == nullptr)
        return 0;
    incr_translate(get_cur_part(), static_cast<topo_increment*>(increment), DBKEY_TO_IDS);
    xar_free(&g_scratch.sheetm_info);
    return 0;
}

int incr_after_write(void* increment, ugc_dd_entry*, ugc_file*) {
    if (increment == nullptr)
        return 0;
    if (incr_translate(get_cur_part(), static_cast<topo_increment*>(increment), DBKEY_TO_PTRS) !=
        K_OK)
        dbg_err_syserr("incr_after_write", "an increment's id names no record of the part");
    return 0;
}

int incr_after_read(void* increment, ugc_dd_entry*, ugc_file* file) {
    auto* incr = static_cast<topo_increment*>(increment);
    if (incr == nullptr)
        return 0;
    const int32_t v = incr_version_of(file);
    if (v <= INCR_VERS_OLD_MERGED_LAST)
        if (incr_newobj* merged = incr_newobj_of_type(incr, NEWOBJ_MERGED_SRFS, false))
            incr_convert_old_merged_srfs(merged, v);
    if (v < INCR_VERS_SHEETM_SCRATCH_END)
        incr_take_sheetm_scratch(incr);
    if (v <= INCR_VERS_OLD_ANNOT_LAST)
        if (incr_newobj* annots = incr_newobj_of_type(incr, NEWOBJ_ANNOT_ELEMS, false))
            postread_ae_incrs(static_cast<ae_incr*>(annots->data), v);
    return incr_check_read(incr);
}

ugc_dd_entry* incr_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    const int32_t stamp_offset = PS_OFF(topo_increment, time_stamp);
    if (tal_is_bound("ddf_uobj_id")) {
        using record_fn = ugc_dd_entry* (*)();
        const ugc_dd_entry* stamp = reinterpret_cast<record_fn>(tal_call("ddf_uobj_id"))();
        ugc_replace_entry(record, "time_stamp", stamp, stamp_offset);
    } else {
        const ugc_dd_entry declared = {.name = "time_stamp"};
        ugc_replace_entry(record, "time_stamp", &declared, stamp_offset);
    }
    if (ugc_dd_entry* sheetm = ugc_find_dd_entry(record, "sheetm_info"); sheetm != nullptr)
        sheetm->ext_addr = &g_scratch.sheetm_info;
    set_kind_bits(record, "avail_feat_parents", UGC_K_ABSENT, incr_old_own_file(file));
    return nullptr;
}

ugc_dd_entry* newobj_select(ugc_dd_entry* choice, void* element) {
    if (choice == nullptr || element == nullptr)
        return nullptr;
    const int32_t type = static_cast<incr_newobj*>(element)->type;
    return type >= 0 && type < choice->member_count ? &choice->members[type] : nullptr;
}

ugc_dd_entry* incr_prim_select(ugc_dd_entry* choice, void* element) {
    if (element == nullptr)
        return nullptr;
    return incr_prim_of(choice, static_cast<incr_srf_prim*>(element)->geom_type);
}

ugc_dd_entry* incr_prim2_select(ugc_dd_entry* choice, void* element) {
    if (element == nullptr)
        return nullptr;
    return incr_prim_of(choice, static_cast<incr_srf_prim*>(element)->geom_type2);
}

int incr_next_crv_after_read(void* element, ugc_dd_entry*, ugc_file*) {
    if (element != nullptr)
        incr_pair_zero_to_none(static_cast<incr_next_crv*>(element)->next_crv_id);
    return 0;
}

int incr_crv_geom_after_read(void* element, ugc_dd_entry*, ugc_file*) {
    if (element != nullptr)
        incr_pair_zero_to_none(static_cast<incr_crv_geom*>(element)->geom_id);
    return 0;
}

int incr_srf_prim_after_read(void* element, ugc_dd_entry*, ugc_file*) {
    auto* e = static_cast<incr_srf_prim*>(element);
    if (e == nullptr)
        return 0;
    sld_part* part = get_cur_part();
    if (e->srf_prim_ptr != nullptr)
        shrsrf_relink(part, e->geom_type, &e->srf_prim_ptr);
    if (e->srf_prim_ptr2 != nullptr)
        shrsrf_relink(part, e->geom_type2, &e->srf_prim_ptr2);
    return 0;
}

int incr_ent_restore_before_write(void* element, ugc_dd_entry*, ugc_file*) {
    if (element == nullptr)
        return 0;
    feat_ents_prewrite(incr_ent_list(element, 0), 0);
    feat_ents_prewrite(incr_ent_list(element, 1), 0);
    return 0;
}

int incr_ent_restore_after_write(void* element, ugc_dd_entry*, ugc_file*) {
    if (element == nullptr)
        return 0;
    sld_part* part = get_cur_part();
    td_feature_record* feature =
        incr_restore_feature(part, static_cast<incr_ent_restore*>(element));
    postwrite_feat_ents(part, incr_ent_list(element, 0), feature, 0);
    postwrite_feat_ents(part, incr_ent_list(element, 1), feature, 0);
    return 0;
}

int incr_ent_restore_after_read(void* element, ugc_dd_entry*, ugc_file* file) {
    if (element == nullptr)
        return 0;
    if (incr_version_of(file) >= INCR_VERS_ENT_POSTREAD_FIRST) {
        incr_ent_restore_after_write(element, nullptr, file);
        return 0;
    }
    // Older files held composite curves in a form that is not read back.
    for (int second : {0, 1}) {
        sec_entity** list = incr_ent_list(element, second);
        if (*list != nullptr && ((*list)->type & 0xff) == FEAT_ENTS_COMPOSITE) {
            release_entity_list(*list);
            *list = nullptr;
        }
    }
    return 0;
}

ugc_dd_entry* incr_contours_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    if (ugc_dd_entry* removed = ugc_find_dd_entry(record, "removed"); removed != nullptr)
        set_kind_bits(removed, "prev_cntr_id", UGC_K_ABSENT, incr_old_own_file(file));
    return nullptr;
}

ugc_dd_entry* incr_ent_restore_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr || g_entity_ptr == nullptr)
        return nullptr;
    ugc_replace_entry(record, "entity_ptr", g_entity_ptr, -1);
    ugc_replace_entry(record, "entity_ptr2", g_entity_ptr, -1);
    return nullptr;
}

ugc_dd_entry* incr_lo_restore_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr)
        return nullptr;
    const ugc_dd_entry* data = geom_dd_find_record("object_data");
    if (data == nullptr)
        return nullptr;
    for (const char* name : {"object_data", "new_object_data", "old_object_data", "object_data2",
                             "new_object_data2", "old_object_data2"})
        ugc_replace_entry(record, name, data, -1);
    return nullptr;
}

} // extern "C"
