// Temporary feature sets of a part: making and dissolving their records, saving and restoring the
// part's state in them, creating their features, and putting set-aside keys back.
#include <store/tmp_feats.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/id_context.h>
#include <store/part.h>
#include <store/part_accuracy.h>

#include <string.h>

namespace {

enum : int32_t { FEATS_GROWTH = 5 };

tmp_feat_record* tmp_record_of(const sld_part* part) {
    return unlink_registry_row(unlink_registry_index(part));
}

// Every key from `first` up to the key count is cleared.
void clear_keys_from(sld_part* part, int32_t first) {
    const int32_t end = dbkey_count(part);
    if (first < 0 || first >= end)
        return;
    const bool compressed = part->tab_key_struct->kind == DBKEY_KIND_COMPRESSED;
    dbkey_iter iter{};
    for (void** slot = dbkey_visit_start(part, first, end, &iter); slot;
         slot = dbkey_visit_next(&iter)) {
        if (compressed)
            dbkey_put(part, nullptr, iter.base + iter.index);
        else
            *slot = nullptr;
    }
}

bool in_part_chain(const sld_part* part, const td_feature_record* feature) {
    for (const td_feature_record* f = part->first_feat_ptr; f; f = f->next_feat_ptr)
        if (f == feature)
            return true;
    return false;
}

void free_snapshot(tmp_feat_record* record) {
    if (!record->key_snapshot)
        return;
    for (int32_t i = 0; i < xar_count(&record->key_snapshot); ++i)
        xar_free(&record->key_snapshot[i]);
    xar_free(&record->key_snapshot);
}

// Every saved pair goes back under its key; the table is grown to hold them above the key base
// with a fresh reserve. A key that holds another record by now keeps it: that is reported, and
// the saved record is not put over it.
void put_snapshot_back(sld_part* part, tmp_feat_record* record) {
    int32_t pairs = 0;
    int32_t highest = -1;
    const int32_t blocks = record->key_snapshot ? xar_count(&record->key_snapshot) : 0;
    for (int32_t b = 0; b < blocks; ++b) {
        const dbkey_pair* block = record->key_snapshot[b];
        const int32_t n = xar_count(&record->key_snapshot[b]);
        pairs += n;
        if (n > 0 && block[n - 1].key > highest)
            highest = block[n - 1].key;
    }
    int32_t size = record->key_base + pairs + TMP_KEY_RESERVE;
    if (size <= highest)
        size = highest + 1;
    dbkey_resize(part, size);
    for (int32_t b = 0; b < blocks; ++b) {
        const dbkey_pair* block = record->key_snapshot[b];
        for (int32_t i = 0; i < xar_count(&record->key_snapshot[b]); ++i) {
            if (!block[i].record)
                continue;
            void* held = dbkey_get(part, block[i].key);
            if (held && held != block[i].record) {
                dbg_err_crash("relink_tmp_features", "key %d is taken", block[i].key);
                continue;
            }
            dbkey_put(part, block[i].record, block[i].key);
        }
    }
    free_snapshot(record);
}

} // namespace

int begin_tmp_features(sld_part* part) {
    if (!part)
        part = get_cur_part();
    if (!part || !part->tab_key_struct)
        return K_INVALID_INPUT;
    if (unlink_registry_index(part) >= 0)
        return K_REFUSED; // one record per part
    tmp_feat_record record{};
    record.part = part;
    sld_part* current = get_cur_part();
    if (current != part) {
        record.prev_part = current;
        set_cur_part(part);
    }
    save_tmp_part_state(part, &record, 1);
    if (get_fid_mode(&record.id_mode, &record.id_table, &record.feat_id) == K_OK)
        record.has_id_context = 1;
    dbkey_resize(part, dbkey_count(part) + TMP_KEY_RESERVE);
    record.snapshot_switch = 1;
    return tmp_registry_append(&record) ? K_OK : K_FAILED;
}

int save_tmp_part_state(sld_part* part, tmp_feat_record* record, int new_base) {
    if (!part || !record)
        return K_INVALID_INPUT;
    memcpy(record->outline, part->outline, sizeof record->outline);
    record->rel_part_eps = part->rel_part_eps;
    record->fixed_model_eps = part->fixed_model_eps;
    record->model_eps = part->model_eps;
    record->max_part_size = part->max_part_size;
    record->last_kept = part->last_feat_ptr;
    record->key_base = dbkey_count(part);
    if (new_base)
        record->snapshot_base = record->key_base;
    record->attr_temp_was_set = get_part_attr(part, PART_ATTR_TEMP);
    part_attrs_set_temp(part, 1);
    upd_fam_tab_tmp_attrs(part);
    return K_OK;
}

td_feature_record* create_temp_feature(sld_part* part) {
    if (!part)
        part = get_cur_part();
    td_feature_record* feature = create_feature(part, 0);
    tmp_feat_record* record = feature ? tmp_record_of(part) : nullptr;
    if (!record)
        return nullptr;
    if (!record->feats)
        record->feats = static_cast<td_feature_record**>(
            xar_alloc(0, sizeof(td_feature_record*), FEATS_GROWTH));
    xar_append(&record->feats, 1, &feature);
    return feature;
}

int restore_tmp_part_state(sld_part* part, int drop) {
    const int32_t row = unlink_registry_index(part);
    tmp_feat_record* record = unlink_registry_row(row);
    if (!record)
        return K_NOT_FOUND;
    if (!record->snapshot_switch)
        return K_OK;
    record->snapshot_switch = 0;
    part = record->part;
    memcpy(part->outline, record->outline, sizeof part->outline);
    part->rel_part_eps = record->rel_part_eps;
    part->max_part_size = record->max_part_size;
    part->model_eps = record->model_eps;
    part->fixed_model_eps = record->fixed_model_eps;
    if (record->has_id_context)
        set_fid_mode_low(record->id_mode, record->id_table, record->feat_id, 0);
    else
        set_fid_mode_low(KEY_NONE, nullptr, K_NOT_USED, 0);
    set_cur_part(record->prev_part ? record->prev_part : part);
    if (drop) {
        for (int32_t n = record->feats ? xar_count(&record->feats) - 1 : -1; n >= 0; --n)
            drop_unlinked_feature(row, n);
    } else {
        unlink_tmp_g_model_features(part);
    }
    clear_keys_from(part, record->key_base);
    if (shrink_key_array(part, record->key_base) == HK_SHRINK_KEYS_UNBOUND)
        dbkey_trim(part, record->key_base);
    if (!record->attr_temp_was_set) {
        part_attrs_set_temp(part, 0);
        upd_fam_tab_tmp_attrs(part);
    }
    return K_OK;
}

int mark_part_features(sld_part* part) {
    if (unlink_registry_index(part) < 0)
        return K_NOT_FOUND;
    restore_tmp_part_state(part, 1);
    return remove_tmp_record(part);
}

int set_aside_tmp_features(sld_part* part) {
    if (unlink_registry_index(part) < 0)
        return -1;
    snapshot_tmp_keys(part);
    restore_tmp_part_state(part, 0);
    return 0;
}

int relink_tmp_features(sld_part* part) {
    tmp_feat_record* record = tmp_record_of(part);
    if (!record)
        return K_NOT_FOUND;
    if (record->snapshot_switch)
        return K_OK; // active already: its features are linked and its keys in the table
    part = record->part;
    const int32_t previous_base = record->key_base;
    save_tmp_part_state(part, record, 0);
    // With as many keys added as the reserve holds, new keys may sit where the saved ones were:
    // the snapshot then stays in the record.
    if (record->key_base - previous_base < TMP_KEY_RESERVE)
        put_snapshot_back(part, record);
    relink_tmp_g_model_features(part);
    record->snapshot_switch = 1;
    return K_OK;
}

int remove_tmp_record(sld_part* part) {
    const int32_t row = unlink_registry_index(part);
    tmp_feat_record* record = unlink_registry_row(row);
    if (!record)
        return K_NOT_FOUND;
    // Set aside (or unlinked), the features are in no chain of the part: nothing else would
    // release them.
    for (int32_t n = record->feats ? xar_count(&record->feats) - 1 : -1; n >= 0; --n)
        if (!in_part_chain(record->part, record->feats[n]))
            drop_unlinked_feature(row, n);
    free_snapshot(record);
    xar_free(&record->feats);
    tmp_registry_remove(row);
    return K_OK;
}
