// Allocation and release of feature id tables.
#include <store/fid_tab.h>

#include <store/fid_tab_copy.h>

#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/idhist.h>

#include <qb/har.h>
#include <qb/mem.h>
#include <qb/xar.h>

#include <cstring>

#include "store_reach.h"

namespace {

// Growth steps of the fields a new table is given.
constexpr int32_t HISTORY_GROWTH = 10;
constexpr int32_t PARENT_GROWTH = 2;
constexpr int32_t PAIR_GROWTH = 5;
constexpr int32_t RECORD_GROWTH = 2;

// A history table is a growable array of pointers to history records it owns.
void free_history_xar(void* holder) {
    release_pointer_xar(holder, rlsmem);
}

// The edge history table is a chunked array of pointers to history records it owns.
void free_history_har(void** holder) {
    const int32_t total = har_total(*holder);
    for (int32_t i = 0; i < total; ++i) {
        void* record = nullptr;
        std::memcpy(&record, har_access(*holder, i), sizeof record);
        rlsmem(record);
    }
    har_free(holder);
}

// Releases what the table holds and leaves it cleared.
void release_contents(fid_tab* idtab) {
    free_history_xar(&idtab->srf_id_tab_ptr);
    free_history_har(&idtab->edg_id_tab_ptr);
    free_history_xar(&idtab->misc_id_tab_ptr);
    free_history_xar(&idtab->lo_id_tab_ptr);
    // The indexes point at the same records: only the arrays go.
    xar_free(&idtab->srf_hist_index);
    har_free(&idtab->edg_hist_index);
    xar_free(&idtab->misc_hist_index);
    xar_free(&idtab->lo_hist_index);
    xar_free(&idtab->par_id_tab);
    xar_free(&idtab->cr_flags_xar);
    free_cvt_feat_dat(&idtab->cvt_feat_dat);
    rlsmem(idtab->feat_dates_ptr);
    free_comp_hist(&idtab->comp_hist);
    xar_free(&idtab->pair_tab);
    xar_free(&idtab->rec_tab);
    // What regeneration keeps on the table (its errors, its parked geometry) is regeneration's.
    using store_reach::release_fid_tab_regen_data_fn;
    if (const auto release =
            store_reach::bound<release_fid_tab_regen_data_fn>("release_fid_tab_regen_data"))
        release(idtab);
    std::memset(static_cast<void*>(idtab), 0, sizeof *idtab);
}

} // namespace

void free_comp_hist(comp_hist_entry** holder) {
    const int32_t count = xar_count(holder);
    for (int32_t i = 0; i < count; ++i)
        xar_free(&(*holder)[i].component_ids);
    xar_free(holder);
}

fid_tab* alloc_fid_tab(fid_tab** slot, int new_flag) {
    fid_tab* idtab = nullptr;
    if (!new_flag && slot && *slot) {
        idtab = *slot;
        release_contents(idtab);
    } else {
        idtab = static_cast<fid_tab*>(getmem(sizeof(fid_tab)));
    }
    idtab->pair_tab = xar_alloc(0, FID_PAIR_SIZE, PAIR_GROWTH);
    idtab->par_id_tab = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), PARENT_GROWTH));
    idtab->srf_id_tab_ptr =
        static_cast<srf_id_entry**>(xar_alloc(0, sizeof(void*), HISTORY_GROWTH));
    idtab->edg_id_tab_ptr = har_alloc(sizeof(void*), HISTORY_GROWTH);
    idtab->lo_id_tab_ptr = static_cast<lo_id_entry**>(xar_alloc(0, sizeof(void*), HISTORY_GROWTH));
    idtab->rec_tab = xar_alloc(0, FID_RECORD_SIZE, RECORD_GROWTH);
    auto* dates = static_cast<feat_dates*>(getmem(sizeof(feat_dates)));
    dates->creat_date = FEAT_DATE_STAMP;
    dates->regen_date = FEAT_DATE_STAMP;
    idtab->feat_dates_ptr = dates;
    // One bit per fix number, then the fixes of the release level in force.
    fidtab_fix_bits_ensure(idtab, nullptr);
    set_all_version_fixes(idtab);
    // Every history kind in order, its index built, ready for the first record.
    FeatureHisttkRestartAll(idtab);
    if (slot)
        *slot = idtab;
    return idtab;
}

void free_fid_tab(fid_tab* idtab) {
    if (!idtab)
        return;
    if (cur_id_table() == idtab)
        set_fid_mode_low(KEY_NONE, nullptr, K_NOT_USED, 0);
    release_contents(idtab);
    rlsmem(idtab);
}
