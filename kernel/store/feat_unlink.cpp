// The registry of temporary feature sets and the helpers that take a set's features out of a part
// and put them back; beside them two operations on a part's application data.
#include <store/tmp_feats.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/applinfo.h>
#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/geom_alloc.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>

namespace {

// The registry: a growable array of records, by value.
tmp_feat_record* g_registry = nullptr;

const sld_part* part_or_current(const sld_part* part) {
    return part ? part : get_cur_part();
}

tmp_feat_record* record_of(const sld_part* part) {
    return unlink_registry_row(unlink_registry_index(part));
}

int32_t feat_count(const tmp_feat_record* record) {
    return record->feats ? xar_count(&record->feats) : 0;
}

bool in_set(const tmp_feat_record* record, int32_t feat_id) {
    for (int32_t i = 0; i < feat_count(record); ++i)
        if (record->feats[i]->id == feat_id)
            return true;
    return false;
}

// A feature dropped for good is released with everything it owns. A record the clean-up refuses
// (not a feature with its type data) still leaves its key and is released.
void release_dropped_feat(sld_part* part, td_feature_record* feature) {
    td_feature_record* slot = feature;
    if (g_model_feat_cleanup(part, &slot) == K_OK)
        return;
    if (part && feature->id >= 0 && feature->id < dbkey_count(part) &&
        dbkey_get(part, feature->id) == feature)
        dbkey_put(part, nullptr, feature->id);
    release_feat_record(feature);
}

// Unlinks `feature` from the chain that starts at `*head` when it is there; `last` follows.
bool unchain(td_feature_record** head, td_feature_record** last, td_feature_record* feature) {
    td_feature_record* previous = nullptr;
    for (td_feature_record* f = *head; f; previous = f, f = f->next_feat_ptr) {
        if (f != feature)
            continue;
        if (previous)
            previous->next_feat_ptr = f->next_feat_ptr;
        else
            *head = f->next_feat_ptr;
        if (last && *last == f)
            *last = previous;
        f->next_feat_ptr = nullptr;
        return true;
    }
    return false;
}

// Removes the layer-list entry of `feat_id`, searching from the end. 1 when one went.
int remove_entry_from_end(layer_entry** list, int32_t feat_id) {
    if (!list || !*list)
        return 0;
    for (int32_t i = xar_count(list) - 1; i >= 0; --i) {
        if ((*list)[i].feat_id == feat_id) {
            xar_remove(list, i, 1);
            return 1;
        }
    }
    return 0;
}

} // namespace

int32_t unlink_registry_index(const sld_part* part) {
    part = part_or_current(part);
    if (!part || !g_registry)
        return -1;
    for (int32_t row = xar_count(&g_registry) - 1; row >= 0; --row)
        if (g_registry[row].part == part)
            return row;
    return -1;
}

tmp_feat_record* unlink_registry_row(int32_t row) {
    if (!g_registry || row < 0 || row >= xar_count(&g_registry))
        return nullptr;
    return &g_registry[row];
}

int32_t unlink_registry_count(void) {
    return g_registry ? xar_count(&g_registry) : 0;
}

tmp_feat_record* tmp_registry_append(const tmp_feat_record* record) {
    if (!g_registry)
        g_registry = static_cast<tmp_feat_record*>(
            xar_alloc(0, sizeof(tmp_feat_record), TMP_REGISTRY_GROWTH));
    return static_cast<tmp_feat_record*>(xar_append(&g_registry, 1, record));
}

void tmp_registry_remove(int32_t row) {
    if (!unlink_registry_row(row))
        return;
    xar_remove(&g_registry, row, 1);
    if (xar_count(&g_registry) == 0)
        xar_free(&g_registry);
}

int unlink_tmp_g_model_features(sld_part* part) {
    const int32_t row = unlink_registry_index(part);
    tmp_feat_record* record = unlink_registry_row(row);
    if (!record)
        return K_NOT_FOUND;
    part = record->part;
    if (record->last_kept) {
        record->last_kept->next_feat_ptr = nullptr;
        part->last_feat_ptr = record->last_kept;
    } else {
        part->first_feat_ptr = part->last_feat_ptr = nullptr;
    }
    int32_t removed = 0;
    if (part->layer_list) {
        for (int32_t i = xar_count(&part->layer_list) - 1; i >= 0; --i) {
            if (in_set(record, part->layer_list[i].feat_id)) {
                xar_remove(&part->layer_list, i, 1);
                ++removed;
            }
        }
    }
    if (removed != feat_count(record))
        dbg_err_crash("unlink_tmp_g_model_features", "mismatch in the layer list");
    return K_OK;
}

int relink_tmp_g_model_features(sld_part* part) {
    tmp_feat_record* record = record_of(part);
    if (!record)
        return K_NOT_FOUND;
    const int32_t n = feat_count(record);
    if (n == 0)
        return K_OK;
    part = record->part;
    for (int32_t i = 0; i < n; ++i)
        record->feats[i]->next_feat_ptr = i + 1 < n ? record->feats[i + 1] : nullptr;
    if (record->last_kept)
        record->last_kept->next_feat_ptr = record->feats[0];
    else
        part->first_feat_ptr = record->feats[0];
    part->last_feat_ptr = record->feats[n - 1];
    for (int32_t i = 0; i < n; ++i) {
        td_feature_record* feature = record->feats[i];
        const int32_t end = part->layer_list ? xar_count(&part->layer_list) - 1 : -1;
        // The insertion keeps new entries in front of a closing marker entry.
        if (insert_layer_entry(&part->layer_list, end, feature->id, LAYER_REGULAR) == K_OK)
            feat_list_index(part->layer_list, feature, nullptr, 1);
    }
    return K_OK;
}

int32_t drop_unlinked_feature(int32_t row, int32_t n) {
    tmp_feat_record* record = unlink_registry_row(row);
    if (!record || n < 0 || n >= feat_count(record))
        return -1;
    sld_part* part = record->part;
    td_feature_record* feature = record->feats[n];
    // Active, the feature is in the part's chain; set aside, in the chain of the set's features.
    if (!unchain(&part->first_feat_ptr, &part->last_feat_ptr, feature) && n > 0) {
        td_feature_record* head = record->feats[0];
        unchain(&head, nullptr, feature);
    }
    feature->next_feat_ptr = nullptr;
    remove_entry_from_end(&part->layer_list, feature->id);
    release_dropped_feat(part, feature);
    xar_remove(&record->feats, n, 1);
    const int32_t left = feat_count(record);
    if (left == 0)
        xar_free(&record->feats);
    return left;
}

int unlinked_feat_of_idtab(const sld_part* part, const fid_tab* idtab) {
    const tmp_feat_record* record = record_of(part);
    if (!record || !idtab)
        return 0;
    for (int32_t i = 0; i < feat_count(record); ++i)
        if (record->feats[i]->idtab_ptr == idtab)
            return 1;
    return 0;
}

int snapshot_tmp_keys(sld_part* part) {
    tmp_feat_record* record = record_of(part);
    if (!record)
        return K_NOT_FOUND;
    part = record->part;
    const int32_t first = record->snapshot_base + TMP_KEY_RESERVE;
    const int32_t end = dbkey_count(part);
    if (!record->snapshot_switch || first >= end)
        return K_OK;
    const bool compressed = part->tab_key_struct->kind == DBKEY_KIND_COMPRESSED;
    if (!record->key_snapshot)
        record->key_snapshot =
            static_cast<dbkey_pair**>(xar_alloc(0, sizeof(dbkey_pair*), TMP_REGISTRY_GROWTH));
    dbkey_pair* block = nullptr;
    dbkey_iter iter{};
    for (void** slot = dbkey_visit_start(part, first, end, &iter); slot;
         slot = dbkey_visit_next(&iter)) {
        const int32_t key = iter.base + iter.index;
        void* held = nullptr;
        if (compressed)
            get_compressed_tabkey_elem(part, key, &held);
        else
            held = *slot;
        if (!block || xar_count(&block) >= TMP_SNAPSHOT_BLOCK) {
            block = static_cast<dbkey_pair*>(xar_alloc(0, sizeof(dbkey_pair), TMP_SNAPSHOT_BLOCK));
            xar_append(&record->key_snapshot, 1, &block);
        }
        const dbkey_pair pair{key, held};
        xar_append(&block, 1, &pair);
        // The block may have moved: keep the registry's copy of its address.
        record->key_snapshot[xar_count(&record->key_snapshot) - 1] = block;
        if (compressed)
            dbkey_put(part, nullptr, key);
        else
            *slot = nullptr;
    }
    return K_OK;
}

int unlink_snapshot_switch(const sld_part* part) {
    const tmp_feat_record* record = record_of(part);
    return record ? record->snapshot_switch : 0;
}

int remove_app_data(sld_part* part, int32_t index) {
    if (!part || !part->appl_info_arr || index < 0 || index >= xar_count(&part->appl_info_arr))
        return K_INVALID_INPUT;
    const sld_appl_info entry = part->appl_info_arr[index];
    const applinfotab_item* row =
        entry.type != APPL_INFO_END ? get_applinfotab_item(entry.type) : nullptr;
    if (row && row->release)
        row->release(entry.data);
    xar_remove(&part->appl_info_arr, index, 1);
    if (row && row->notice)
        // The data is released by now: the host hears of the part only.
        MTrackNotifyBasic(entry.type == APP_DATA_TYPE_55 ? APP_DATA_NOTICE_55 : APP_DATA_NOTICE,
                          part, nullptr, 0, 0);
    return K_OK;
}

int find_app_data(const sld_part* part, int32_t type, int32_t subtype, void** data,
                  int32_t* index) {
    if (data)
        *data = nullptr;
    if (index)
        *index = -1;
    if (!part || !part->appl_info_arr)
        return 0;
    for (int32_t i = 0; i < xar_count(&part->appl_info_arr); ++i) {
        const sld_appl_info& entry = part->appl_info_arr[i];
        if ((type == -1 || entry.type == type) && (subtype == -1 || entry.value == subtype)) {
            if (data)
                *data = entry.data;
            if (index)
                *index = i;
            return 1;
        }
    }
    return 0;
}
