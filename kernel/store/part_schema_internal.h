// Tables of the part store's model-file schema shared between its set-up (part_schema.cpp) and
// its per-file adjusts (part_schema_adjust.cpp).
#pragma once
#include "part_schema_fields.h"

#include <store/id_owner.h>
#include <store/part.h>
#include <store/part_schema.h>
#include <store/part_subrecords.h>

namespace part_dd {

// Growth steps of the stored growable arrays.
inline constexpr int32_t k_material_step = 4;
inline constexpr int32_t k_temp_prop_step = 2;
inline constexpr int32_t k_property_step = 10;
inline constexpr int32_t k_quilt_list_step = 2;
inline constexpr int32_t k_owners_step = 10;
inline constexpr int32_t k_comp_hist_step = 3;
inline constexpr int32_t k_component_ids_step = 5;
// Characters of a stored unit expression.
inline constexpr int32_t k_unit_expr_len = 260;

// The section views of "Solid", in the order of the section table's first ten rows.
enum view_index : int32_t {
    V_BASIC_DATA,
    V_BASIC_TEXT,
    V_GEOM_DEPEND,
    V_VIS_GEOM,
    V_ENTITIES,
    V_FEATURES,
    V_FULL_DATA,
    V_NONVIS_GEOM,
    V_NEUT_PART,
    V_NEUT_ASSEM,
    VIEW_COUNT
};

// Stored forms that have no record of their own in memory: they are read into scratch places
// that the after-read callbacks turn into the part's state.
struct xp_unit_def { // a custom unit definition
    char16_t name[PART_NAME_LEN];
    int32_t basic_unit;
    double scale[2];
};
struct unit_info_read_scratch {
    void* custom_unit_arr[6]; // growable arrays of xp_unit_def pointers, one per basic quantity
    double history_scale[6][2];
    int32_t version;
    int32_t revnum;
};
struct quilt_list_item { // one entry of the old quilt list
    int32_t first_geom_ptr;
    int32_t feat_id;
    int32_t quilted_in_feat_id;
};
// The part's id-owner map is stored in the layout of the owner cache.
using id_owner_stored = id_owner_entry;
using id_owner_cache_stored = id_owner_cache_rec;
struct feat_ents_stored { // the entities of one feature, in the entities section
    int32_t feat_id;
    int32_t datum_id;
    int32_t revnum;
    void* entity_ptr;
};

// Scratch places of the per-file adjusts.
struct part_read_scratch {
    quilt_list_item* quilt_list; // growable array
    feat_ents_stored* all_feat_ents;
    int32_t* parent_table;
    int32_t* dep_dims_array;
    int32_t feat_type_attributes; // the single attribute word of old files
    int32_t misc_choice;          // the single misc choice of old files
};

extern ugc_dd_entry g_layer_fields[3];
extern ugc_dd_entry g_merged_list_fields[1];
extern ugc_dd_entry g_footer_fields[3];
extern ugc_dd_entry g_quilt_list_fields[3];
extern ugc_dd_entry g_cri_shift_fields[4];
extern ugc_dd_entry g_ref_part_fields[12];
extern ugc_dd_entry g_owner_cache_fields[1];
extern ugc_dd_entry g_all_feat_ents_fields[4];
extern ugc_dd_entry g_param_choice_fields[11];
extern ugc_dd_entry g_dat_alternatives[3];
extern ugc_dd_entry g_intf_data_empty;
extern ugc_top_entry g_solid;
extern ugc_dd_entry g_feature_record;
extern ugc_dd_entry g_fid_tab;
extern fid_tab_read_scratch g_fid_scratch;
extern part_read_scratch g_part_scratch;
extern unit_info_read_scratch g_unit_scratch;
extern const ugc_dd_entry* g_entity_list;
extern const ugc_dd_entry* g_entity_ptr;

ugc_dd_entry* view(view_index v);

// The old quilt list a file read into its scratch place becomes quilts of the part (current):
// for each entry whose feature exists and whose surface id names a surface of the part, a
// feature quilt (history 200, keys 200 and the feature id) with that first surface, used by the
// entry's quilting feature; the feature's increment and the quilting feature's increment take
// it into their first free entries. The list is freed; when it had entries, every feature's
// increment is released. Answers the number of quilts made.
int convert_old_quilt_list(sld_part* part);

// The full-data view's adjust: the bound one, else the library's own.
ugc_dd_entry* full_data_adjust(ugc_dd_entry* record, ugc_file* file);

} // namespace part_dd
