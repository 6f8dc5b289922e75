// Regeneration geometry errors of the current feature.
#include <regen/regen_errors.h>

#include <regen/part_backup.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/feat_access.h>
#include <store/part.h>

namespace {

constexpr int32_t GERROR_GROWTH = 4;

} // namespace

int add_rgerror(int32_t kind, int32_t int1, int32_t int2, int32_t int3, double real1, double real2,
                double real3, void* data1, void* data2, void* data3) {
    td_feature_record* feature = get_cur_feat();
    fid_tab* idtab = feature ? feature->idtab_ptr : nullptr;
    if (idtab == nullptr) {
        dbg_err_crash("add_rgerror", "no current feature for error %d", kind);
        return K_FAILED;
    }
    auto* error = static_cast<rgerror*>(getmem(sizeof(rgerror)));
    *error = rgerror{kind, {int1, int2, int3}, {real1, real2, real3}, {data1, data2, data3}};
    if (idtab->gerrors == nullptr)
        idtab->gerrors = static_cast<rgerror**>(xar_alloc(0, sizeof(rgerror*), GERROR_GROWTH));
    xar_append(&idtab->gerrors, 1, &error);
    return K_OK;
}

void release_gerror_ptrs(rgerror*** slot) {
    if (slot == nullptr || *slot == nullptr)
        return;
    const int32_t count = xar_count(slot);
    for (int32_t i = 0; i < count; ++i)
        rlsmem((*slot)[i]);
    xar_free(slot);
    *slot = nullptr;
}

void release_fid_tab_regen_data(fid_tab* idtab) {
    if (idtab == nullptr)
        return;
    release_gerror_ptrs(&idtab->gerrors);
    release_saved_geoms(&idtab->save_geoms, nullptr, nullptr);
}
