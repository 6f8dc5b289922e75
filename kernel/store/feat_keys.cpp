// The part's key table seen from its features: the highest key in use and the trimming of the
// table's unused tail.
#include <store/feat_access.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/part.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>

#include <string.h>

namespace {

int32_t usable_id(int32_t id) {
    return id >= 0 && !is_subtable_key(id) ? id : DBKEY_NONE;
}

template <typename Entry, typename IdOf>
int32_t highest_in_xar(Entry* const* table, IdOf id_of) {
    int32_t highest = DBKEY_NONE;
    const int32_t n = table ? xar_count(&table) : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (table[i]) {
            const int32_t id = usable_id(id_of(*table[i]));
            if (id > highest)
                highest = id;
        }
    }
    return highest;
}

// The highest plain id any history of the id table lists.
int32_t highest_history_id(const fid_tab* idtab) {
    if (!idtab)
        return DBKEY_NONE;
    int32_t highest = DBKEY_NONE;
    auto take = [&highest](int32_t id) {
        if (id > highest)
            highest = id;
    };
    take(highest_in_xar(idtab->srf_id_tab_ptr, [](const srf_id_entry& e) { return e.geom_id; }));
    take(highest_in_xar(idtab->misc_id_tab_ptr, [](const misc_id_entry& e) { return e.misc_id; }));
    take(highest_in_xar(idtab->lo_id_tab_ptr, [](const lo_id_entry& e) { return e.lo_id; }));
    if (idtab->edg_id_tab_ptr) {
        const int32_t n = har_total(idtab->edg_id_tab_ptr);
        for (int32_t i = 0; i < n; ++i) {
            const edg_id_entry* e = nullptr;
            memcpy(&e, har_access(idtab->edg_id_tab_ptr, i), sizeof e);
            if (e)
                take(usable_id(e->edge_id));
        }
    }
    return highest;
}

enum : int32_t {
    SEC_ENT_TEXT_CODE = 6, // a text entity carries no id of its own
};

// Sketch-like features whose section entities hold ids of the part's key table.
int feat_keeps_entity_ids(const td_feature_record* feature) {
    const int32_t type = feat_form_type(feature);
    return feature->t_feature == FEAT_KIND_FEATURE && (type == 932 || type == 967 || type == 968);
}

// The highest plain id of the feature's section entities (linked through their next link).
int32_t highest_entity_id(const td_feature_record* feature) {
    int32_t highest = DBKEY_NONE;
    const auto* entity = reinterpret_cast<const sec_entity_head*>(feature->entity_ptr);
    for (; entity; entity = static_cast<const sec_entity_head*>(entity->next_line_ptr)) {
        if ((entity->type & 0xff) == SEC_ENT_TEXT_CODE)
            continue;
        const int32_t id = usable_id(entity->id);
        if (id > highest)
            highest = id;
    }
    return highest;
}

int32_t highest_over_chain(td_feature_record* first) {
    int32_t highest = DBKEY_NONE;
    for (td_feature_record* f = first; f; f = f->next_feat_ptr) {
        int32_t id = highest_history_id(f->idtab_ptr);
        if (id > highest)
            highest = id;
        if (feat_keeps_entity_ids(f)) {
            id = highest_entity_id(f);
            if (id > highest)
                highest = id;
        }
    }
    return highest;
}

} // namespace

int32_t last_used_key_below(const sld_part* part, int32_t table, int32_t id) {
    if (!part || !part->tab_key_struct || table < -1 || table >= DBKEY_MAX_SUBTABLES)
        return DBKEY_NONE;
    const int32_t count = table < 0 ? dbkey_count(part) : dbkey_count_in(part, table);
    if (id > count)
        id = count;
    for (int32_t i = id - 1; i >= 0; --i) {
        const int32_t key = table < 0 ? i : dbkey_make_subtable_key(table, i);
        if (dbkey_get(part, key))
            return key;
    }
    return DBKEY_NONE;
}

int dbkey_trim(sld_part* part, int32_t n) {
    if (!part || !part->tab_key_struct)
        return K_INVALID_INPUT;
    if (!is_part_or_assembly_type(part->type))
        return K_OK;
    const int32_t count = dbkey_count(part);
    if (count <= n)
        return K_OK;
    int32_t highest = last_used_key_below(part, -1, count);
    const int32_t in_main = highest_over_chain(part->first_feat_ptr);
    if (in_main > highest)
        highest = in_main;
    if (part->footer) {
        const int32_t in_footer = highest_over_chain(part->footer->foot_first_feat_ptr);
        if (in_footer > highest)
            highest = in_footer;
    }
    return dbkey_resize(part, highest + 1);
}
