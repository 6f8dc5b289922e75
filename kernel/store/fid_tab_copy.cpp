// Copies of a feature's id table with what it owns, and the highest id a table uses.
#include <store/fid_tab_copy.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/fid_tab.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/part.h>
#include <store/part_subrecords.h>

namespace {

constexpr int32_t k_copy_order[] = {FIDTAB_SURF,   FIDTAB_EDGE, FIDTAB_MISC,  FIDTAB_LO,
                                    FIDTAB_PARENT, FIDTAB_PAIR, FIDTAB_RECORD};
constexpr int32_t k_history_fields[] = {FIDTAB_SURF, FIDTAB_EDGE, FIDTAB_MISC, FIDTAB_LO};
constexpr const char* k_shared = "target has same ptr, so source ptr about to be freed!";

} // namespace

int copy_feat_dates(const fid_tab* source, fid_tab* destination) {
    if (!source || !destination)
        return K_INVALID_INPUT;
    if (source->feat_dates_ptr && source->feat_dates_ptr == destination->feat_dates_ptr) {
        dbg_err_crash("copy_feat_dates", k_shared);
        return K_INVALID_INPUT;
    }
    relmem(&destination->feat_dates_ptr);
    if (source->feat_dates_ptr) {
        destination->feat_dates_ptr = static_cast<feat_dates*>(getmem(sizeof(feat_dates)));
        *destination->feat_dates_ptr = *source->feat_dates_ptr;
    }
    return K_OK;
}

void free_cvt_feat_dat(cvt_feat_data** slot) {
    if (slot == nullptr || *slot == nullptr)
        return;
    xar_free(&(*slot)->values);
    relmem(slot);
}

int copy_cvt_feat_dat(const fid_tab* source, fid_tab* destination) {
    if (!source || !destination)
        return K_INVALID_INPUT;
    if (source->cvt_feat_dat && source->cvt_feat_dat == destination->cvt_feat_dat) {
        dbg_err_crash("copy_cvt_feat_dat", k_shared);
        return K_INVALID_INPUT;
    }
    free_cvt_feat_dat(&destination->cvt_feat_dat);
    if (!source->cvt_feat_dat)
        return K_OK;
    auto* copy = static_cast<cvt_feat_data*>(getmem(sizeof(cvt_feat_data)));
    copy->words[0] = source->cvt_feat_dat->words[0];
    copy->words[1] = source->cvt_feat_dat->words[1];
    if (source->cvt_feat_dat->values)
        xar_copy(&source->cvt_feat_dat->values, &copy->values);
    destination->cvt_feat_dat = copy;
    return K_OK;
}

int copy_compcrv_hist(const fid_tab* source, fid_tab* destination) {
    if (!source || !destination)
        return K_INVALID_INPUT;
    if (source->comp_hist && source->comp_hist == destination->comp_hist) {
        dbg_err_crash("copy_compcrv_hist", k_shared);
        return K_INVALID_INPUT;
    }
    free_comp_hist(&destination->comp_hist);
    if (!source->comp_hist)
        return K_OK;
    xar_copy(&source->comp_hist, &destination->comp_hist);
    // The copy of the outer array still points at the source's inner arrays.
    for (int32_t i = 0; i < xar_count(&destination->comp_hist); ++i) {
        comp_hist_entry& entry = destination->comp_hist[i];
        int32_t* inner = nullptr;
        if (entry.component_ids)
            xar_copy(&entry.component_ids, &inner);
        entry.component_ids = inner;
    }
    return K_OK;
}

int copy_fid_tab(const fid_tab* source, fid_tab** destination, int new_flag) {
    if (!source || !destination) {
        dbg_err_crash("copy_fid_tab", "invalid call");
        return K_INVALID_INPUT;
    }
    if (!new_flag && *destination == source)
        return K_OK; // reinitialising it first would lose what is to be copied
    fid_tab* table = alloc_fid_tab(destination, new_flag);
    fid_tab* from = const_cast<fid_tab*>(source);
    for (const int32_t type : k_copy_order)
        if (fidtab_field_count(from, type) > 0)
            fidtab_field_copy(table, from, type);
    copy_fix_bits(table, from);
    copy_cvt_feat_dat(from, table);
    copy_feat_dates(from, table);
    copy_compcrv_hist(from, table);
    *destination = table;
    return K_OK;
}

int copy_fid_tab_new(const fid_tab* source, fid_tab** destination) {
    return copy_fid_tab(source, destination, 1);
}

int32_t max_id_in_idtab(const fid_tab* idtab, int all, int32_t* max) {
    int32_t best = max ? *max : -1;
    fid_tab* table = const_cast<fid_tab*>(idtab);
    for (const int32_t type : k_history_fields) {
        const int32_t count = table ? fidtab_field_count(table, type) : 0;
        // The first word of a history record is its id; sub-table keys sort last.
        for (int32_t i = count - 1; i >= 0; --i) {
            const auto* id = static_cast<const int32_t*>(fidtab_field_access(table, type, i));
            if (!id || (!all && is_subtable_key(*id)))
                continue;
            if (*id > best)
                best = *id;
            break;
        }
    }
    if (max)
        *max = best;
    return best;
}

int grow_key_subtable_for_feat(sld_part* part, const td_feature_record* feature) {
    if (!part || !feature)
        return K_INVALID_INPUT;
    if (!is_part_or_assembly_type(part->type))
        return K_OK;
    int32_t highest = -1;
    max_id_in_idtab(feature->idtab_ptr, 1, &highest);
    int32_t index = 0;
    const int32_t selector = key_split(highest, &index);
    if (selector < 0 || index < dbkey_count_in(part, selector))
        return K_OK;
    return dbkey_resize_in(part, index + 1, selector, 0);
}
