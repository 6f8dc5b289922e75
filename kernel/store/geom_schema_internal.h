// Tables of the geometry schema shared between its set-up (geom_schema.cpp) and its per-file
// adjusts and selects (geom_schema_adjust.cpp).
#pragma once
#include "part_schema_fields.h"

#include <store/geom_records.h>
#include <store/geom_schema.h>

#include <geometry/srf_prim.h>

namespace geom_dd {

// Growth steps of the stored arrays.
inline constexpr int32_t k_srf_array_step = 6;
inline constexpr int32_t k_crv_array_step = 12;
inline constexpr int32_t k_list_array_step = 4;
inline constexpr int32_t k_point_step = 4; // the spline primitives' point grids
inline constexpr int32_t k_edge_point_step = 2;
inline constexpr int32_t k_topol_ids_step = 5;
inline constexpr int32_t k_object_data_step = 5;
inline constexpr int32_t k_facet_step = 100;
inline constexpr int32_t k_prim_count = 15;
inline constexpr int32_t k_gen_ent_count = 8;

extern ugc_dd_entry g_srf_prims[k_prim_count];
extern ugc_dd_entry g_gen_ents[k_gen_ent_count];
extern ugc_dd_entry g_cntr_list;
extern ugc_dd_entry g_topol_ref;
extern ugc_dd_entry g_object_data;
extern ugc_dd_entry g_facet_loop;
extern splsrf_read_scratch g_spline;
extern const ugc_dd_entry* g_spline_record;
extern ugc_dd_entry* g_uv_curve_record;
extern geom_record* g_loc_geom_slot;

// The index in g_srf_prims of a surface type code, -1 for a code without a primitive entry.
int32_t prim_index(int32_t geom_type);

} // namespace geom_dd
