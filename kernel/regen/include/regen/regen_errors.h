// Regeneration geometry errors: what went wrong while a feature made its geometry, kept on the
// feature's id table (its `gerrors` list) until the feature is regenerated again or released.
// Each error carries its kind and up to three ints, three doubles and three pointers whose
// meaning the kind gives; the pointers name records the error does not own.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct fid_tab;

struct rgerror {
    int32_t kind;
    int32_t int_data[3];
    double real_data[3];
    void* ptr_data[3];
};

// The kind recorded when a history already names a live record: ints (id, 1 surface or 3 edge, 0).
inline constexpr int32_t RGERROR_DUP_HISTORY = 46;

QUARNEL_BEGIN_C

// Appends an error to the current feature's id table (store/feat_access.h, get_cur_feat). K_OK;
// K_FAILED (reported) when there is no current feature or it has no id table.
int add_rgerror(int32_t kind, int32_t int1, int32_t int2, int32_t int3, double real1, double real2,
                double real3, void* data1, void* data2, void* data3);
// Frees the errors of the list in *slot and the list; the slot ends null. Null is accepted.
void release_gerror_ptrs(rgerror*** slot);
// Everything regeneration keeps on an id table: its errors and its parked geometry
// (regen/part_backup.h). The id table's own release calls it by this name. Null is accepted.
void release_fid_tab_regen_data(fid_tab* idtab);

QUARNEL_END_C
