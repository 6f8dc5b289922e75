// Tables of the increment schema shared between its set-up (incr_schema.cpp), its callbacks
// (incr_schema_cb.cpp) and the entity lists of features (feat_ents_write.cpp).
#pragma once
#include "geom_schema_internal.h"
#include "part_schema_internal.h"

#include <store/annot_elem.h>
#include <store/incr_schema.h>

#include <regen/part_backup.h>

namespace incr_dd {

// Growth steps of the stored arrays.
inline constexpr int32_t k_member_step = 2;
inline constexpr int32_t k_start_crv_step = 12;
inline constexpr int32_t k_cntr_edges_step = 5;
inline constexpr int32_t k_ids_step = 5;
inline constexpr int32_t k_newobj_step = 5;
inline constexpr int32_t k_comp_srf_step = 4;
inline constexpr int32_t k_backup_srfs_step = 6;
inline constexpr int32_t k_backup_crvs_step = 12;
inline constexpr int32_t k_backup_quilts_step = 4;
inline constexpr int32_t k_backup_annots_step = 4;
inline constexpr int32_t k_work_list_step = 4;

inline constexpr int32_t k_incr_field_count = 39;
inline constexpr int32_t k_srf_prim_member = 2;
inline constexpr int32_t k_newobj_count = 4;

// Scratch places of the read.
struct incr_read_scratch {
    incr_sheetm_info* sheetm_info; // growable array: the sheet-metal data of old files
};

extern ugc_dd_entry g_incr_fields[k_incr_field_count];
extern ugc_dd_entry g_incr;
extern ugc_dd_entry g_newobj_alternatives[k_newobj_count];
extern ugc_dd_entry g_removed_fields[5];
extern incr_read_scratch g_scratch;

} // namespace incr_dd
