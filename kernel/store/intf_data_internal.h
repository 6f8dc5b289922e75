// Tables of the interface data schema shared between its set-up (intf_data_schema.cpp) and its
// callbacks (intf_data_cb.cpp).
#pragma once
#include "part_schema_fields.h"

#include <store/intf_data.h>

namespace intf_dd {

// Growth steps of the stored arrays.
inline constexpr int32_t k_intf_step = 10;
inline constexpr int32_t k_bsrf_step = 4;
inline constexpr int32_t k_constraint_step = 3;
inline constexpr int32_t k_vertex_step = 6;
inline constexpr int32_t k_intf_ids_step = 5;
inline constexpr int32_t k_face_step = 50;
inline constexpr int32_t k_top_array_step = 100;
inline constexpr int32_t k_id_index_step = 10;
inline constexpr int32_t k_face_data_count = 3;
inline constexpr int32_t k_face_data_field = 5;

// The patch count of the backup being written or read: external, no place in the record.
extern int32_t g_patch_length;
// The head of the instance ring being written; null between rings.
extern void* g_ring_head;

} // namespace intf_dd

QUARNEL_BEGIN_C
// The element records' adjust (constraints and instance chains) and the chains' own.
ugc_dd_entry* top_element_adjust(ugc_dd_entry* record, ugc_file* file);
ugc_dd_entry* top_chain_adjust(ugc_dd_entry* record, ugc_file* file);
QUARNEL_END_C
