// Model-file schema of the part, feature and id-table records: the tables of field names in
// stored order, the sub-records they point at, and the set-up that gives every field this
// library stores its definition and place. The per-file adjusts are in part_schema_adjust.cpp.
//
// The part, feature and id-table records run the callbacks of storing and retrieval
// (store/model_file.h); the section views fill the one part record of the file. The key table
// is stored in a form of its own (dbkey_schema.cpp). The feature's topology increment is placed by
// the increment schema's set-up (incr_schema.cpp). The placement record (place_rec_ptr) comes
// through the functions bound under "init_place_rec_ptr_ddt_g" and "ugc_re_place_rec_ptr_entry_aux"
// (the library's own, place_rec_schema.cpp, bound at kernel start-up, or a host's bound before it).
// The geometry containers (active_geom, geometry, inactive_geom, external_geom) and the local
// geometry of section curves (loc_geom) are placed by the geometry schema's set-up
// (geom_schema.cpp).
#include "dbkey_schema_internal.h"
#include "part_schema_internal.h"

#include <hooks/hooks.h>
#include <qb/report.h>
#include <store/annot_elem_schema.h>
#include <store/feat_type_read.h>
#include <store/geom_schema.h>
#include <store/incr_schema.h>
#include <store/model_file.h>
#include <store/part_subrecords.h>
#include <store/sret_info.h>
#include <units/unit_db.h>
#include <units/units.h>

#include <cstring>
#include <initializer_list>

using namespace part_dd;

namespace part_dd {

// ---- Sub-records ----------------------------------------------------------------------------

ugc_dd_entry g_revnum_fields[] = {f_int("geom_revnum", PS_OFF(part_revnum, geom_revnum), "-9999"),
                                  f_int("cosm_revnum", PS_OFF(part_revnum, cosm_revnum), "0")};

ugc_dd_entry g_mass_prop_fields[] = {f_int("type", PS_OFF(mass_prop, type), "0"),
                                     f_dbl("density", PS_OFF(mass_prop, density), "1.0"),
                                     f_i16("init_dens", PS_OFF(mass_prop, init_dens), "0"),
                                     f_dbl("rel_density", PS_OFF(mass_prop, rel_density), "0.0"),
                                     f_i16("init_rel_dens", PS_OFF(mass_prop, init_rel_dens), "0"),
                                     f_dbl("aver_density", PS_OFF(mass_prop, aver_density), "-1.0"),
                                     f_int("vrevnum", PS_OFF(mass_prop, vrevnum), "0"),
                                     f_dbl("volume", PS_OFF(mass_prop, volume), "0"),
                                     f_darr("cg", PS_OFF(mass_prop, cg), 3, 0, "200.0"),
                                     f_darr("inertia", PS_OFF(mass_prop, inertia), 3, 3, "1.0"),
                                     f_dbl("eps", PS_OFF(mass_prop, eps), "0.0"),
                                     f_dbl("surfarea", PS_OFF(mass_prop, surfarea), "0.0"),
                                     f_int("csys_id", PS_OFF(mass_prop, csys_id), "-1")};

ugc_dd_entry g_material_property_fields[] = {
    f_wtext_ptr("name", PS_OFF(material_property, name)),
    f_wtext_ptr("descriptions", PS_OFF(material_property, descriptions)),
    f_dxar("values", PS_OFF(material_property, values))};
ugc_dd_entry g_material_temp_fields[] = {
    f_dbl("temp", PS_OFF(material_temp_prop, temp), "0.0"),
    f_rec_xar("property_arr", PS_OFF(material_temp_prop, property_arr), PS_SIZE(material_property),
              g_material_property_fields, k_property_step, UGC_K_XAR | UGC_K_PTR)};
ugc_dd_entry g_material_fields[] = {
    f_wtext("name", PS_OFF(material_rec, name), PART_NAME_LEN, "NULL"),
    f_int("id", PS_OFF(material_rec, id), "0"), f_int("type", PS_OFF(material_rec, type), "0"),
    f_rec_xar("temp_prop_arr", PS_OFF(material_rec, temp_prop_arr), PS_SIZE(material_temp_prop),
              g_material_temp_fields, k_temp_prop_step, UGC_K_XAR | UGC_K_PTR)};

// A unit of the part's unit array, stored over the unit record of the units family.
ugc_dd_entry g_unit_fields[] = {f_int("type", PS_OFF(unit_rec, type), "1"),
                                f_dbl("factor", PS_OFF(unit_rec, factor), "1.0"),
                                f_wtext("name", PS_OFF(unit_rec, name), PART_NAME_LEN, "INCH"),
                                f_int("unit_type", PS_OFF(unit_rec, kind), "0")};
ugc_dd_entry g_unit_ptr_fields[] = {f_int("type", PS_OFF(unit_rec, type), "1"),
                                    f_dbl("factor", PS_OFF(unit_rec, factor), "1.0"),
                                    f_wtext("name", PS_OFF(unit_rec, name), PART_NAME_LEN, "INCH"),
                                    f_int("unit_type", PS_OFF(unit_rec, kind), "0")};

// ---- The unit system ------------------------------------------------------------------------
// The model's unit database is stored through its lists of units, derived units and systems
// and its principal system. The custom units, the history scales and the two version words
// have no place in the database: they are read into scratch places that the unit system's
// after-read turns into the database's own state.

ugc_dd_entry g_xp_unit_def_fields[] = {
    f_wtext("name", PS_OFF(xp_unit_def, name), PART_NAME_LEN, "NULL"),
    f_int("basic_unit", PS_OFF(xp_unit_def, basic_unit), "-1"),
    f_darr("scale", PS_OFF(xp_unit_def, scale), 2)};
ugc_dd_entry g_unit_def_fields[] = {
    f_wtext("name", PS_OFF(xp_unit_def, name), PART_NAME_LEN, "NULL"),
    f_int("basic_unit", PS_OFF(xp_unit_def, basic_unit), "-1"),
    f_darr("scale", PS_OFF(xp_unit_def, scale), 2)};

ugc_dd_entry g_xp_unit_fields[] = {
    f_int("_id", PS_OFF(Unit_def, id), "-1"),
    f_int("_obj_type", PS_OFF(Unit_def, kind), "-1"),
    f_wtext("name", PS_OFF(Unit_def, name), PART_NAME_LEN),
    f_int("quantity_type", PS_OFF(Unit_def, quantity), "-1"),
    f_darr("scale", PS_OFF(Unit_def, scale), 2),
    f_wtext("ref_unit_name", PS_OFF(Unit_def, ref_name), PART_NAME_LEN),
    f_int("_ref_unit_id", PS_OFF(Unit_def, ref_id), "-1"),
    f_darr("_std_factor", PS_OFF(Unit_def, std_factor), 2, 0, "-1.0")};
ugc_dd_entry g_xp_derived_fields[] = {
    f_int("_id", PS_OFF(Derived_unit_def, id), "-1"),
    f_int("_obj_type", PS_OFF(Derived_unit_def, kind), "-1"),
    f_wtext("name", PS_OFF(Derived_unit_def, name), PART_NAME_LEN),
    f_int("quantity_type", PS_OFF(Derived_unit_def, quantity), "-1"),
    f_wtext("expression", PS_OFF(Derived_unit_def, expression), k_unit_expr_len),
    f_iarr("_unit_ids", PS_OFF(Derived_unit_def, basic_ids), UM_BASIC_COUNT, "-1"),
    f_darr("_std_factor", PS_OFF(Derived_unit_def, std_factor), 2, 0, "-1.0"),
    f_int("_attr", PS_OFF(Derived_unit_def, flags), "0")};
// A system's conversion factors are one block of a pair per quantity (the units family's
// cache), so they are stored as that block.
ugc_dd_entry g_conv_factor_fields[] = {f_darr("__scale", 0, UM_QUANTITY_COUNT, 2)};
ugc_dd_entry g_xp_sys_fields[] = {
    f_int("_id", PS_OFF(Sys_unit_def, id), "-1"),
    f_int("_obj_type", PS_OFF(Sys_unit_def, kind), "-1"),
    f_wtext("name", PS_OFF(Sys_unit_def, name), PART_NAME_LEN),
    f_int("type", PS_OFF(Sys_unit_def, type), "-1"),
    // Six texts of up to 32 characters, each in its own terminated row of the record.
    {.name = "unit_names",
     .kind = UGC_K_FIXED | UGC_K_WCHAR,
     .dim1 = UM_BASIC_COUNT,
     .dim2 = UM_NAME_MAX + 1,
     .mem_offset = PS_OFF(Sys_unit_def, unit_names)},
    f_iarr("_unit_ids", PS_OFF(Sys_unit_def, unit_ids), UM_BASIC_COUNT, "-1"),
    f_rec_ptr("_conv_factors", PS_OFF(Sys_unit_def, factor_cache),
              PS_SIZE(um_pair) * UM_QUANTITY_COUNT, g_conv_factor_fields)};

unit_info_read_scratch g_unit_scratch = {};

ugc_dd_entry g_unit_info_fields[] = {
    {.name = "custom_unit_arr",
     .kind = UGC_K_EXTERNAL | UGC_K_FIXED | UGC_K_XAR | UGC_K_PTR,
     .default_text = "NULL",
     .dim1 = UM_BASIC_COUNT,
     .elem_size = PS_SIZE(xp_unit_def),
     .members = g_xp_unit_def_fields,
     .member_count = count_of(g_xp_unit_def_fields),
     .ext_addr = g_unit_scratch.custom_unit_arr},
    with_after_read(f_rec_xar("xp_unit", PS_OFF(unit_info, units), PS_SIZE(Unit_def),
                              g_xp_unit_fields, 0, UGC_K_XAR | UGC_K_PTR),
                    &xp_unit_after_read),
    f_rec_xar("xp_derived_unit", PS_OFF(unit_info, derived_units), PS_SIZE(Derived_unit_def),
              g_xp_derived_fields, 0, UGC_K_XAR | UGC_K_PTR),
    with_after_read(f_rec_xar("xp_custom_sys_unit", PS_OFF(unit_info, systems),
                              PS_SIZE(Sys_unit_def), g_xp_sys_fields, 0, UGC_K_XAR | UGC_K_PTR),
                    &custom_sys_unit_after_read),
    f_wtext("principal_sys_units", PS_OFF(unit_info, principal_name), PART_NAME_LEN),
    f_int("_principal_sys_units_id", PS_OFF(unit_info, principal_id), "-1"),
    {.name = "history_scale",
     .kind = UGC_K_EXTERNAL | UGC_K_FIXED | UGC_K_DOUBLE,
     .default_text = "0.0",
     .dim1 = UM_BASIC_COUNT,
     .dim2 = 2,
     .ext_addr = g_unit_scratch.history_scale},
    {.name = "_version",
     .kind = UGC_K_EXTERNAL | UGC_K_INT32,
     .default_text = "-1",
     .ext_addr = &g_unit_scratch.version},
    {.name = "_revnum",
     .kind = UGC_K_EXTERNAL | UGC_K_INT32,
     .default_text = "0",
     .ext_addr = &g_unit_scratch.revnum}};

// ---- Part record sub-records ----------------------------------------------------------------

ugc_dd_entry g_layer_fields[] = {f_int("feat_id", PS_OFF(layer_entry, feat_id), "-1"),
                                 f_int("layer_id", PS_OFF(layer_entry, layer_id), "0"),
                                 f_int("back_layer_id", PS_OFF(layer_entry, back_layer_id), "0")};
ugc_dd_entry g_merged_fields[] = {f_int("geom_id", PS_OFF(merged_srf, geom_id), "-1"),
                                  f_int("feat_id", PS_OFF(merged_srf, feat_id), "-1"),
                                  f_darr("old_envlp", PS_OFF(merged_srf, old_envlp), 2, 2)};
// Each element of merged_srfs is itself a growable array of merged surfaces.
ugc_dd_entry g_merged_list_fields[] = {
    f_rec_xar("merged_list", 0, PS_SIZE(merged_srf), g_merged_fields)};
ugc_dd_entry g_footer_fields[] = {
    named("foot_first_feat_ptr"),
    f_int("foot_layer_count", PS_OFF(part_footer, foot_layer_count), "0"),
    named("foot_layer_list")};
ugc_dd_entry g_quilt_list_fields[] = {
    f_int("first_geom_ptr", PS_OFF(quilt_list_item, first_geom_ptr), "0"),
    f_int("feat_id", PS_OFF(quilt_list_item, feat_id), "-1"),
    f_int("quilted_in_feat_id", PS_OFF(quilt_list_item, quilted_in_feat_id), "-1")};
ugc_dd_entry g_cri_shift_fields[] = {
    f_int("first_feat_id", PS_OFF(cri_shift_layout, first_feat_id), "-1"),
    f_int("last_feat_id", PS_OFF(cri_shift_layout, last_feat_id), "-1"),
    f_int("tabkey_count", PS_OFF(cri_shift_layout, tabkey_count), "-1"),
    f_int("tabkey_delta", PS_OFF(cri_shift_layout, tabkey_delta), "-1")};
ugc_dd_entry g_ref_part_fields[] = {
    f_wtext("name", PS_OFF(ref_part_elem, name), REF_PART_NAME_LEN, "NULL"),
    f_int("type", PS_OFF(ref_part_elem, type), "2"),
    f_int("revnum", PS_OFF(ref_part_elem, revnum), "0"),
    f_ixar("memb_id_tab", PS_OFF(ref_part_elem, memb_id_tab)),
    {.name = "dep_id",
     .kind = UGC_K_ATTR_400000 | UGC_K_INT32,
     .default_text = "-1",
     .mem_offset = PS_OFF(ref_part_elem, dep_id)},
    f_int("attributes", PS_OFF(ref_part_elem, attributes), "0"),
    {.name = "simpl_rep", .mem_offset = PS_OFF(ref_part_elem, simpl_rep)},
    not_written(f_int("model_id", PS_OFF(ref_part_elem, model_id), "-1")),
    not_written(f_int("alt_mdl_id", PS_OFF(ref_part_elem, alt_mdl_id), "-1")),
    f_int("feat_id", PS_OFF(ref_part_elem, feat_id), "-1"),
    {.name = "ref_id_user", .mem_offset = PS_OFF(ref_part_elem, ref_id_user)},
    {.name = "next", .mem_offset = PS_OFF(ref_part_elem, next)}};
ugc_dd_entry g_owner_fields[] = {f_int("owner_id", PS_OFF(id_owner_stored, owner_id), "-1"),
                                 f_int("db_type", PS_OFF(id_owner_stored, db_type), "-1"),
                                 f_int("attr", PS_OFF(id_owner_stored, attr), "0")};
ugc_dd_entry g_owner_cache_fields[] = {
    f_rec_xar("owners_map", PS_OFF(id_owner_cache_stored, owners_map), PS_SIZE(id_owner_stored),
              g_owner_fields, k_owners_step, UGC_K_HUGE | UGC_K_PTR)};
ugc_dd_entry g_all_feat_ents_fields[] = {
    f_int("feat_id", PS_OFF(feat_ents_stored, feat_id), "-1"),
    f_int("datum_id", PS_OFF(feat_ents_stored, datum_id), "-1"),
    f_int("revnum", PS_OFF(feat_ents_stored, revnum), "-1"),
    {.name = "entity_ptr", .mem_offset = PS_OFF(feat_ents_stored, entity_ptr)}};

// ---- Feature record sub-records -------------------------------------------------------------

ugc_dd_entry g_param_choice_fields[] = {
    f_int("blend_choice", PS_OFF(feat_param_choice, blend_choice), "0"),
    f_int("depth_choice", PS_OFF(feat_param_choice, depth_choice), "0"),
    f_int("angle_choice", PS_OFF(feat_param_choice, angle_choice), "-1"),
    f_int("pat_choice", PS_OFF(feat_param_choice, pat_choice), "-1"),
    f_int("round_choice", PS_OFF(feat_param_choice, round_choice), "-1"),
    f_int("subsec_choice", PS_OFF(feat_param_choice, subsec_choice), "-1"),
    f_int("sweep_choice", PS_OFF(feat_param_choice, sweep_choice), "1"),
    f_int("dome_choice", PS_OFF(feat_param_choice, dome_choice), "-1"),
    f_int("draft_choice", PS_OFF(feat_param_choice, draft_choice), "0"),
    {.name = "misc_choice", .mem_offset = PS_OFF(feat_param_choice, misc_choice)},
    f_ixar("alt_misc_choice_ptr", PS_OFF(feat_param_choice, alt_misc_choice_ptr))};
ugc_dd_entry g_feat_type_fields[] = {
    f_int("table_id", PS_OFF(feat_type, table_id), "-1"),
    f_int("type", PS_OFF(feat_type, type), "0"),
    f_wtext_ptr("feattype_key", PS_OFF(feat_type, feattype_key)),
    f_int("form", PS_OFF(feat_type, form), "0"),
    {.name = "attributes", .mem_offset = PS_OFF(feat_type, attributes)},
    f_int("placement", PS_OFF(feat_type, placement), "0"),
    f_int("intersection", PS_OFF(feat_type, intersection), "0"),
    f_int("internal_udf_type", PS_OFF(feat_type, internal_udf_type), "-1"),
    {.name = "param_choice_ptr", .mem_offset = PS_OFF(feat_type, param_choice_ptr)},
    f_int("assoc_type", PS_OFF(feat_type, assoc_type), "0")};
ugc_dd_entry g_intrs_fields[] = {f_ixar("srf_ids1", PS_OFF(intrs_pairs, srf_ids1)),
                                 f_ixar("srf_ids2", PS_OFF(intrs_pairs, srf_ids2))};
ugc_dd_entry g_ref_revnum_fields[] = {
    f_int("owner_type", PS_OFF(feat_ref_revnum, owner_type), "-1"),
    f_int("owner_ind", PS_OFF(feat_ref_revnum, owner_ind), "-1"),
    f_int("ref_id", PS_OFF(feat_ref_revnum, ref_id), "-1"),
    f_int("owner_id", PS_OFF(feat_ref_revnum, owner_id), "-1"),
    f_int("ref_revnum", PS_OFF(feat_ref_revnum, ref_revnum), "-1"),
    f_int("ref_status", PS_OFF(feat_ref_revnum, ref_status), "-1"),
    f_ixar("memb_tab_revnums", PS_OFF(feat_ref_revnum, memb_tab_revnums))};
ugc_dd_entry g_rev_rec_fields[] = {
    f_rec_xar("revnums", PS_OFF(feat_rev_rec, revnums), PS_SIZE(feat_ref_revnum),
              g_ref_revnum_fields, 0, UGC_K_XAR | UGC_K_PTR),
    f_int("num_plins", PS_OFF(feat_rev_rec, num_plins), "-1"),
    f_int("largest_prev_rev", PS_OFF(feat_rev_rec, largest_prev_rev), "-1")};

ugc_dd_entry g_object_name_fields[] = {
    f_int("id", PS_OFF(object_name, id), "-1"),
    f_int("type", PS_OFF(object_name, type), "24"),
    f_int("object_type", PS_OFF(object_name, object_type), "-1"),
    f_wtext("name", PS_OFF(object_name, name), OBJECT_NAME_LEN),
    {.name = "simpl_rep", .mem_offset = PS_OFF(object_name, simpl_rep)},
    {.name = "inherit_rep", .mem_offset = PS_OFF(object_name, inherit_rep)}};
ugc_dd_entry g_comp_data_fields[] = {
    f_int("type", PS_OFF(comp_data, type), "-1"),
    f_rec_ptr("model_ptr", PS_OFF(comp_data, model_ptr), PS_SIZE(object_name),
              g_object_name_fields),
    f_int("placed_flag", PS_OFF(comp_data, placed_flag), "-1"),
    f_int("subst_asm_ref_id", PS_OFF(comp_data, subst_asm_ref_id), "-1"),
    {.name = "instance",
     .kind = UGC_K_PTR | UGC_K_RUNTIME_LINK,
     .default_text = "NULL",
     .mem_offset = PS_OFF(comp_data, instance)},
    {.name = "stamp", .mem_offset = PS_OFF(comp_data, stamp)},
    not_written(f_int("runtime_flags", PS_OFF(comp_data, runtime_flags), "0")),
    f_int("dep_id", PS_OFF(comp_data, dep_id), "-1"),
    {.name = "master_mdl_id",
     .kind = UGC_K_ABSENT | UGC_K_INT32,
     .default_text = "-1",
     .mem_offset = PS_OFF(comp_data, master_mdl_id)},
    f_int("ref_contr_flags", PS_OFF(comp_data, ref_contr_flags), "0")};
ugc_dd_entry g_cutcpy_fields[] = {f_int("type", PS_OFF(cutcpy_data, type), "0"),
                                  f_int("geom_revnum", PS_OFF(cutcpy_data, geom_revnum), "-1"),
                                  f_int("cosm_revnum", PS_OFF(cutcpy_data, cosm_revnum), "-1"),
                                  f_int("magic_number", PS_OFF(cutcpy_data, magic_number), "-1")};
// The interface data record when nothing is bound: no fields.
ugc_dd_entry g_intf_data_empty = {.name = "(intf_data)", .kind = UGC_K_PTR};

// The alternatives of dat_ptr, in order: component, interface and copied-cut data.
ugc_dd_entry g_dat_alternatives[] = {
    with_after_read(record("(comp_data)", UGC_K_PTR, PS_SIZE(comp_data), g_comp_data_fields),
                    &comp_data_after_read),
    g_intf_data_empty, record("(cutcpy_data)", UGC_K_PTR, PS_SIZE(cutcpy_data), g_cutcpy_fields)};

// ---- Id-table sub-records -------------------------------------------------------------------

ugc_dd_entry g_srf_id_fields[] = {f_iarr("fc_hist", PS_OFF(srf_id_entry, geom_id), 4),
                                  not_written(f_int("geom_id", PS_OFF(srf_id_entry, geom_id))),
                                  not_written(f_int("srch1", PS_OFF(srf_id_entry, srch1))),
                                  not_written(f_int("srch2", PS_OFF(srf_id_entry, srch2))),
                                  not_written(f_int("srch3", PS_OFF(srf_id_entry, srch3)))};
ugc_dd_entry g_edg_id_fields[] = {
    f_iarr("ed_hist", PS_OFF(edg_id_entry, edge_id), 6),
    not_written(f_int("edge_id", PS_OFF(edg_id_entry, edge_id))),
    not_written(f_int("srch1", PS_OFF(edg_id_entry, srch1))),
    not_written(f_int("srch2", PS_OFF(edg_id_entry, srch2))),
    not_written(f_int("srch3", PS_OFF(edg_id_entry, srch3))),
    not_written(f_int("srch4", PS_OFF(edg_id_entry, srch4))),
    not_written(f_int("plus_fc", PS_OFF(edg_id_entry, plus_fc), "-1"))};
ugc_dd_entry g_misc_id_fields[] = {
    f_iarr("misc_hist", PS_OFF(misc_id_entry, misc_id), 5),
    not_written(f_int("misc_id", PS_OFF(misc_id_entry, misc_id))),
    not_written(f_int("srch1", PS_OFF(misc_id_entry, srch1))),
    not_written(f_int("srch2", PS_OFF(misc_id_entry, srch2))),
    not_written(f_int("srch3", PS_OFF(misc_id_entry, srch3))),
    not_written(f_int("misc_type", PS_OFF(misc_id_entry, misc_type), "-1"))};
ugc_dd_entry g_lo_id_fields[] = {f_iarr("lo_hist", PS_OFF(lo_id_entry, lo_id), 6),
                                 not_written(f_int("lo_id", PS_OFF(lo_id_entry, lo_id))),
                                 not_written(f_int("srch1", PS_OFF(lo_id_entry, srch1))),
                                 not_written(f_int("srch2", PS_OFF(lo_id_entry, srch2))),
                                 not_written(f_int("srch3", PS_OFF(lo_id_entry, srch3))),
                                 not_written(f_int("srch4", PS_OFF(lo_id_entry, srch4))),
                                 not_written(f_int("lo_type", PS_OFF(lo_id_entry, lo_type)))};
ugc_dd_entry g_feat_dates_fields[] = {f_int("creat_date", PS_OFF(feat_dates, creat_date), "0"),
                                      f_int("regen_date", PS_OFF(feat_dates, regen_date), "0")};
ugc_dd_entry g_comp_hist_fields[] = {
    f_int("owner_id", PS_OFF(comp_hist_entry, owner_id), "0"),
    f_ixar("component_ids", PS_OFF(comp_hist_entry, component_ids), k_component_ids_step)};

// ---- The records at the top: field names in stored order ------------------------------------

ugc_dd_entry g_solid_fields[] = {named("tmp_dtm_prt"),
                                 named("tab_key_ptr"),
                                 named("revnum"),
                                 named("ref_part_tab"),
                                 named("off_num"),
                                 named("user_fem_data"),
                                 named("user_assem_fem_data"),
                                 named("shell_model_ptr"),
                                 named("constr_case_ptr"),
                                 named("dim_tab_file"),
                                 named("dim_tab_name"),
                                 named("names_ptr"),
                                 named("relatnum"),
                                 named("param"),
                                 named("relation"),
                                 named("unit_ptr"),
                                 named("split_id_list"),
                                 named("quilt_list_array"),
                                 named("attributes"),
                                 named("tab_key"),
                                 named("tab_key_struct"),
                                 named("type"),
                                 named("revnum_ptr"),
                                 named("tol_default_ptr"),
                                 named("datum_count"),
                                 named("axis_count"),
                                 named("insert_layer_id"),
                                 named("layer_count"),
                                 named("rel_part_eps"),
                                 named("model_eps"),
                                 named("fixed_model_eps"),
                                 named("assembled_count"),
                                 named("part_type"),
                                 named("first_ent_id"),
                                 named("first_view_id"),
                                 named("outline"),
                                 named("dim_num"),
                                 named("geom_lib_ptr"),
                                 named("attrib_array"),
                                 named("max_part_size"),
                                 named("model_name"),
                                 named("disp_outl_info"),
                                 named("sel_outl_info"),
                                 named("frst_geom_ptr"),
                                 named("fem_data"),
                                 named("first_quilt_ptr"),
                                 named("reroute_info"),
                                 named("map_table"),
                                 named("topol_state"),
                                 named("first_lo_ptr"),
                                 named("first_feat_ptr"),
                                 named("layer_list"),
                                 named("merged_srfs"),
                                 named("footer"),
                                 named("active_geom"),
                                 named("assem_mass_prop_ptr"),
                                 named("mass_prop_ptr"),
                                 named("assign_mp_ptr"),
                                 named("user_attr"),
                                 named("mat_name_ptr"),
                                 named("material_arr"),
                                 named("unit_arr"),
                                 named("p_unit_info"),
                                 named("dsgnate_data"),
                                 named("act_feat_ents"),
                                 named("neut_part"),
                                 named("neut_assem")};

ugc_dd_entry g_basic_data_fields[] = {
    named("tab_key"),         named("tab_key_struct"),  named("type"),
    named("revnum_ptr"),      named("tol_default_ptr"), named("datum_count"),
    named("axis_count"),      named("insert_layer_id"), named("layer_count"),
    named("rel_part_eps"),    named("model_eps"),       named("fixed_model_eps"),
    named("assembled_count"), named("part_type"),       named("first_ent_id"),
    named("first_view_id"),   named("outline"),         named("dim_num"),
    named("geom_lib_ptr"),    named("attrib_array"),    named("max_part_size"),
    named("model_name"),      named("disp_outl_info"),  named("sel_outl_info")};
ugc_dd_entry g_basic_text_fields[] = {named("assem_mass_prop_ptr"),
                                      named("mass_prop_ptr"),
                                      named("assign_mp_ptr"),
                                      named("user_attr"),
                                      named("mat_name_ptr"),
                                      named("material_arr"),
                                      named("unit_arr"),
                                      named("p_unit_info"),
                                      named("dsgnate_data")};
ugc_dd_entry g_geom_depend_fields[] = {
    named("frst_geom_ptr"), named("fem_data"),    named("first_quilt_ptr"), named("reroute_info"),
    named("map_table"),     named("topol_state"), named("first_lo_ptr")};
ugc_dd_entry g_vis_geom_fields[] = {named("active_geom")};
ugc_dd_entry g_entities_fields[] = {named("act_feat_ents")};
ugc_dd_entry g_features_fields[] = {named("first_feat_ptr"), named("layer_list"),
                                    named("merged_srfs"), named("footer")};
ugc_dd_entry g_full_data_fields[] = {named("first_member_ptr"), named("alumni_members"),
                                     named("ref_part_table"),   named("first_xsec_ptr"),
                                     named("lang_ptr"),         named("first_csys_ptr"),
                                     named("geom_tol_array"),   named("gtol_datum_def"),
                                     named("surf_fin_arr"),     named("dim_array"),
                                     named("ipar_num"),         named("ipar_array"),
                                     named("interchanges"),     named("ref_dim_array"),
                                     named("merged_srfs"),      named("smt_info_ptr"),
                                     named("cable_info_ptr"),   named("comp_info_ptr"),
                                     named("prt_misc_ptr"),     named("smtl_geom_info"),
                                     named("expld_mv_info"),    named("state_info_ptr"),
                                     named("alumni_feats"),     named("notes"),
                                     named("p_mdl_grid"),       named("mdl_status_ptr"),
                                     named("appl_info_arr"),    named("ribbon_info_ptr"),
                                     named("p_xref_data"),      named("first_analysis_feat"),
                                     named("uda_rcp_arr"),      named("ipar_dim_tab"),
                                     named("da_info"),          named("id_map_info_ptr"),
                                     named("ds_arr"),           named("faceted_rep"),
                                     named("sw_info"),          named("symbol_defs"),
                                     named("symbol_insts"),     named("annotation_planes"),
                                     named("annot_elems"),      named("drm_attributes"),
                                     named("font_names"),       named("cri_shift_layout_arr"),
                                     named("set_datum_tags"),   named("pmech_data")};
ugc_dd_entry g_nonvis_geom_fields[] = {named("inactive_geom"), named("external_geom")};
ugc_dd_entry g_neut_part_fields[] = {named("neut_part")};
ugc_dd_entry g_neut_assem_fields[] = {named("neut_assem")};

ugc_dd_entry g_feature_fields[] = {named("id"),
                                   named("indep_attributes"),
                                   named("t_feature"),
                                   named("feat_type_ptr"),
                                   named("symbol_key"),
                                   named("sect_name"),
                                   named("model_type"),
                                   named("entity"),
                                   named("entity_ptr"),
                                   named("idtab_ptr"),
                                   named("geometry"),
                                   named("group_info_ptr"),
                                   named("intrs_pairs_ptr"),
                                   named("place_rec_ptr"),
                                   named("pat_rec_ptr"),
                                   named("layers"),
                                   named("next_prop"),
                                   named("first_geom_id"),
                                   named("gsec_ptr"),
                                   named("ext_reference_id"),
                                   named("cond_tbl_idx"),
                                   named("comment"),
                                   named("dep_dims_array"),
                                   named("merge_info_ptr"),
                                   named("feat_cosm"),
                                   named("cosm_offs_xar"),
                                   named("mfg_info_ptr"),
                                   named("dat_ptr"),
                                   named("parent_table"),
                                   named("topology_increment"),
                                   named("style_tab"),
                                   named("state_ind"),
                                   named("diagnosis"),
                                   named("alumni_info"),
                                   named("sub_feat_arr"),
                                   named("revnum"),
                                   named("rev_rec"),
                                   named("expl_state_ref"),
                                   named("feat_outl_info"),
                                   named("parchild_table"),
                                   named("copy_info_ptr"),
                                   named("embed_info_ptr"),
                                   named("next_feat_ptr")};

ugc_dd_entry g_fid_tab_fields[] = {
    named("srf_id_tab_ptr"),  named("srf_id_arr"),   named("srf_id_tab"),
    named("edg_id_tab_ptr"),  named("edg_id_arr"),   named("edg_id_tab"),
    named("misc_id_tab_ptr"), named("misc_id_tab"),  named("lo_id_tab_ptr"),
    named("lo_id_tab"),       named("ger_hist"),     named("par_size"),
    named("par_id_tab"),      named("dtm_id_tab"),   named("cr_flags"),
    named("more_cr_flags"),   named("gerrors"),      named("proc_gerrors"),
    named("save_geoms"),      named("cr_flags_xar"), named("cvt_feat_dat"),
    named("feat_dates_ptr"),  named("comp_hist")};

// Views and top records, in the order of g_view_names.
ugc_dd_entry g_views[] = {
    record("Sld_BasicData", UGC_K_PTR, PS_SIZE(sld_part), g_basic_data_fields,
           &sld_basic_data_adjust),
    record("Sld_BasicText", UGC_K_PTR, PS_SIZE(sld_part), g_basic_text_fields,
           &sld_basic_text_adjust),
    record("Sld_GeomDepend", UGC_K_PTR, PS_SIZE(sld_part), g_geom_depend_fields),
    record("Sld_VisGeom", UGC_K_PTR, PS_SIZE(sld_part), g_vis_geom_fields),
    record("Sld_Entities", UGC_K_PTR, PS_SIZE(sld_part), g_entities_fields, &sld_entities_adjust),
    record("Sld_Features", UGC_K_PTR, PS_SIZE(sld_part), g_features_fields, &sld_features_adjust),
    record("Sld_FullData", UGC_K_PTR, PS_SIZE(sld_part), g_full_data_fields, &full_data_adjust),
    record("Sld_NonVisGeom", UGC_K_PTR, PS_SIZE(sld_part), g_nonvis_geom_fields),
    record("Sld_NeutPart", UGC_K_PTR, PS_SIZE(sld_part), g_neut_part_fields, &sld_neut_part_adjust),
    record("Sld_NeutAssem", UGC_K_PTR, PS_SIZE(sld_part), g_neut_assem_fields,
           &sld_neut_assem_adjust)};
static_assert(sizeof g_views / sizeof g_views[0] == VIEW_COUNT);

ugc_section_row g_section_rows[SLD_SECTION_ROWS] = {
    {u"BasicData", nullptr, SLD_SEC_BASIC_DATA},  {u"BasicText", nullptr, SLD_SEC_BASIC_TEXT},
    {u"GeomDepen", nullptr, SLD_SEC_GEOM_DEPEND}, {u"VisibGeom", nullptr, SLD_SEC_VIS_GEOM},
    {u"ActEntity", nullptr, SLD_SEC_ENTITIES},    {u"AllFeatur", nullptr, SLD_SEC_FEATURES},
    {u"FullMData", nullptr, SLD_SEC_FULL_DATA},   {u"NovisGeom", nullptr, SLD_SEC_NONVIS_GEOM},
    {u"NeuPrtSld", nullptr, SLD_SEC_NEUT_PART},   {u"NeuAsmSld", nullptr, SLD_SEC_NEUT_ASSEM},
    {u"LargeText", nullptr, SLD_SEC_LARGE_TEXT}};

ugc_top_entry g_solid = {
    .entry = record("Solid", UGC_K_PTR, PS_SIZE(sld_part), g_solid_fields, &solid_adjust),
    .rows = g_section_rows,
    .row_count = SLD_SECTION_ROWS,
    .long_term_vers = {260, 1, 729}};

ugc_dd_entry g_feature_record = {.name = "feature_record",
                                 .kind = UGC_K_CHAINED | UGC_K_PTR,
                                 .default_text = "NULL",
                                 .elem_size = PS_SIZE(td_feature_record),
                                 .members = g_feature_fields,
                                 .member_count = count_of(g_feature_fields),
                                 .adjust = &feature_record_adjust,
                                 .extra = {0, 0, 0, 0, FEATURE_RECORD_WORD5, 0, 0}};

ugc_dd_entry g_fid_tab = {.name = "Fid_tab",
                          .kind = UGC_K_ATTR_2000000 | UGC_K_PTR,
                          .default_text = "NULL",
                          .elem_size = PS_SIZE(fid_tab),
                          .members = g_fid_tab_fields,
                          .member_count = count_of(g_fid_tab_fields),
                          .adjust = &fid_tab_adjust};

ugc_dd_entry g_unit_def = {.name = "unit_def",
                           .elem_size = PS_SIZE(xp_unit_def),
                           .members = g_unit_def_fields,
                           .member_count = count_of(g_unit_def_fields)};
ugc_dd_entry g_unit_ptr = {.name = "unit_ptr",
                           .kind = UGC_K_PTR,
                           .default_text = "NULL",
                           .elem_size = PS_SIZE(unit_rec),
                           .members = g_unit_ptr_fields,
                           .member_count = count_of(g_unit_ptr_fields)};

fid_tab_read_scratch g_fid_scratch = {};
const ugc_dd_entry* g_entity_list = nullptr;
const ugc_dd_entry* g_entity_ptr = nullptr;

ugc_dd_entry* view(view_index v) {
    return &g_views[v];
}

} // namespace part_dd

namespace {

// ---- Set-up steps ---------------------------------------------------------------------------

#define SLD(field) PS_OFF(sld_part, field)
#define FEAT(field) PS_OFF(td_feature_record, field)
#define FID(field) PS_OFF(fid_tab, field)

void place(ugc_dd_entry* record, const char* name, ugc_dd_entry def, int32_t off) {
    ugc_replace_entry(record, name, &def, off);
}
void place_only(ugc_dd_entry* record, const char* name, int32_t off) {
    ugc_replace_entry(record, name, nullptr, off);
}

// The key table's placement: its stored form (read into a scratch place that the part's
// after-read installs) and the model type beside it.
void key_table_placement(ugc_dd_entry* record) {
    place(record, "tab_key_struct", dbkey_dd_field(), -1);
    place(record, "type", f_int("type", 0, "2"), SLD(type));
}

void basic_entries(ugc_dd_entry* record) {
    place(record, "tab_key", f_int("tab_key", 0, "0"), SLD(tab_key));
    place(record, "rel_part_eps", f_dbl("rel_part_eps", 0, "0.0012"), SLD(rel_part_eps));
    place(record, "model_eps", f_dbl("model_eps", 0, "0.0"), SLD(model_eps));
    place(record, "fixed_model_eps", f_int("fixed_model_eps", 0, "0"), SLD(fixed_model_eps));
    place(record, "outline", f_darr("outline", 0, 2, 3), SLD(outline));
    place(record, "max_part_size", f_dbl("max_part_size", 0, "0.0"), SLD(max_part_size));
    place(record, "attrib_array", f_ixar("attrib_array", 0), SLD(attrib_array));
    place(record, "revnum_ptr", f_rec_ptr("revnum_ptr", 0, PS_SIZE(part_revnum), g_revnum_fields),
          SLD(revnum_ptr));
}

void layer_count_entries(ugc_dd_entry* record) {
    place(record, "layer_count", f_int("layer_count", 0, "0"), SLD(layer_count));
    place(record, "first_ent_id", f_int("first_ent_id", 0, "0"), SLD(first_ent_id));
}

// The pointers to the first surface, quilt and logical object are stored as ids.
void geom_pointer_entries(ugc_dd_entry* record) {
    place(record, "frst_geom_ptr", f_int("frst_geom_ptr", 0, "0"), SLD(frst_geom_ptr));
    place(record, "first_quilt_ptr", f_int("first_quilt_ptr", 0, "0"), SLD(first_quilt_ptr));
    place(record, "first_lo_ptr", f_int("first_lo_ptr", 0, "0"), SLD(first_lo_ptr));
}

// Their definitions come with each file's adjust.
void feature_list_entries(ugc_dd_entry* record) {
    place_only(record, "first_feat_ptr", SLD(first_feat_ptr));
    place_only(record, "layer_list", SLD(layer_list));
    place_only(record, "merged_srfs", SLD(merged_srfs));
    place_only(record, "footer", SLD(footer));
}

void full_data_entries(ugc_dd_entry* record) {
    if (init_fulldata_geom_ddt_bind_g(record) == HK_SCHEMA_OWN)
        init_fulldata_geom_ddt(record);
    annot_elem_dd_place(record, SLD(annot_elems));
}

void unit_and_mass_entries(ugc_dd_entry* record) {
    place(record, "unit_arr", f_rec_xar("unit_arr", 0, PS_SIZE(unit_rec), g_unit_fields),
          SLD(unit_arr));
    place(record, "p_unit_info",
          {.name = "p_unit_info",
           .kind = UGC_K_PTR,
           .default_text = "NULL",
           .elem_size = PS_SIZE(unit_info),
           .members = g_unit_info_fields,
           .member_count = count_of(g_unit_info_fields)},
          SLD(p_unit_info));
    place(record, "mat_name_ptr", f_wtext_ptr("mat_name_ptr", 0), SLD(mat_name_ptr));
    place(record, "material_arr",
          f_rec_xar("material_arr", 0, PS_SIZE(material_rec), g_material_fields, k_material_step,
                    UGC_K_XAR | UGC_K_PTR),
          SLD(material_arr));
    const ugc_dd_entry mass = f_rec_ptr("mass_prop", 0, PS_SIZE(mass_prop), g_mass_prop_fields);
    ugc_replace_entry(record, "assem_mass_prop_ptr", &mass, SLD(assem_mass_prop_ptr));
    ugc_replace_entry(record, "mass_prop_ptr", &mass, SLD(mass_prop_ptr));
    ugc_replace_entry(record, "assign_mp_ptr", &mass, SLD(assign_mp_ptr));
}

void feature_record_entries(ugc_dd_entry* record) {
    place(record, "revnum", f_int("revnum", 0, "-1"), FEAT(revnum));
    place(record, "rev_rec", f_rec_ptr("rev_rec", 0, PS_SIZE(feat_rev_rec), g_rev_rec_fields),
          FEAT(rev_rec));
    init_place_rec_ptr_ddt_g(ugc_find_dd_entry(record, "place_rec_ptr"));
    place(record, "id", {.name = "id", .kind = UGC_K_ATTR_4000 | UGC_K_INT32, .default_text = "-1"},
          FEAT(id));
    place(record, "indep_attributes", f_int("indep_attributes", 0, "0"), FEAT(indep_attributes));
    place(record, "t_feature", not_written(f_int("t_feature", 0, "3")), FEAT(t_feature));
    ugc_dd_entry type_block = f_rec_ptr("feat_type_ptr", 0, PS_SIZE(feat_type), g_feat_type_fields);
    type_block.kind |= UGC_K_ATTR_4000;
    type_block.adjust = &feat_type_adjust;
    type_block.after_read = &feat_type_after_read;
    place(record, "feat_type_ptr", type_block, FEAT(feat_type_ptr));
    place(record, "sect_name", f_wtext_ptr("sect_name", 0), FEAT(sect_name));
    // Old files carry the entities inline, newer ones through the pointer: one place.
    place_only(record, "entity", FEAT(entity));
    place_only(record, "entity_ptr", FEAT(entity_ptr));
    place_only(record, "idtab_ptr", FEAT(idtab_ptr));
    // The geometry of a feature travels with the part; the field has no place of its own.
    place(record, "intrs_pairs_ptr",
          f_rec_ptr("intrs_pairs_ptr", 0, PS_SIZE(intrs_pairs), g_intrs_fields),
          FEAT(intrs_pairs_ptr));
    place(record, "first_geom_id", f_int("first_geom_id", 0, "0"), FEAT(first_geom_id));
    place_only(record, "gsec_ptr", FEAT(gsec_ptr));
    place(record, "parent_table", f_ixar("parent_table", 0), -1);
    place(record, "dep_dims_array", f_ixar("dep_dims_array", 0), -1);
    place_only(record, "topology_increment", FEAT(topology_increment));
    place_only(record, "place_rec_ptr", FEAT(place_rec_ptr));
}

void fid_tab_entries(ugc_dd_entry* record) {
    place(record, "srf_id_tab_ptr",
          f_rec_xar("srf_id_tab_ptr", 0, PS_SIZE(srf_id_entry), g_srf_id_fields, 0,
                    UGC_K_XAR | UGC_K_PTR),
          FID(srf_id_tab_ptr));
    const int32_t old_fixed = UGC_K_ABSENT | UGC_K_HUGE | UGC_K_EXTERNAL | UGC_K_INT32;
    const int32_t old_table = UGC_K_ABSENT | UGC_K_HUGE | UGC_K_EXTERNAL;
    place(record, "srf_id_arr", {.kind = old_fixed, .dim1 = 4, .dim2 = 4}, FID(srf_id_arr));
    place(record, "srf_id_tab",
          f_rec_xar("srf_id_tab", 0, PS_SIZE(srf_id_entry), g_srf_id_fields, 0, old_table),
          FID(srf_id_tab));
    place(record, "edg_id_tab_ptr",
          f_rec_xar("edg_id_tab_ptr", 0, PS_SIZE(edg_id_entry), g_edg_id_fields, 0,
                    UGC_K_HUGE | UGC_K_PTR),
          FID(edg_id_tab_ptr));
    place(record, "edg_id_arr", {.kind = old_fixed, .dim1 = 6, .dim2 = 6}, FID(edg_id_arr));
    place(record, "edg_id_tab",
          f_rec_xar("edg_id_tab", 0, PS_SIZE(edg_id_entry), g_edg_id_fields, 0, old_table),
          FID(edg_id_tab));
    place(record, "misc_id_tab_ptr",
          f_rec_xar("misc_id_tab_ptr", 0, PS_SIZE(misc_id_entry), g_misc_id_fields, 0,
                    UGC_K_XAR | UGC_K_PTR),
          FID(misc_id_tab_ptr));
    const int32_t old_xar = UGC_K_ABSENT | UGC_K_EXTERNAL | UGC_K_XAR;
    place(record, "misc_id_tab",
          f_rec_xar("misc_id_tab", 0, PS_SIZE(misc_id_entry), g_misc_id_fields, 0, old_xar),
          FID(misc_id_tab));
    place(record, "lo_id_tab_ptr",
          f_rec_xar("lo_id_tab_ptr", 0, PS_SIZE(lo_id_entry), g_lo_id_fields, 0,
                    UGC_K_XAR | UGC_K_PTR),
          FID(lo_id_tab_ptr));
    place(record, "lo_id_tab",
          f_rec_xar("lo_id_tab", 0, PS_SIZE(lo_id_entry), g_lo_id_fields, 0, old_xar),
          FID(lo_id_tab));
    // The external fields take no memory of their own.
    place(record, "par_size",
          {.kind = UGC_K_EXTERNAL | UGC_K_NOT_WRITTEN | UGC_K_INT32, .default_text = "0"}, 0);
    place_only(record, "par_id_tab", FID(par_id_tab));
    place(record, "cr_flags",
          {.kind = UGC_K_ABSENT | UGC_K_EXTERNAL | UGC_K_INT32, .default_text = "0"}, 0);
    place(record, "more_cr_flags",
          {.kind = UGC_K_ABSENT | UGC_K_EXTERNAL | UGC_K_FIXED | UGC_K_INT32,
           .default_text = "0",
           .dim1 = 10},
          0);
    place(record, "cr_flags_xar", f_ixar("cr_flags_xar", 0), FID(cr_flags_xar));
    place(record, "feat_dates_ptr",
          f_rec_ptr("feat_dates_ptr", 0, PS_SIZE(feat_dates), g_feat_dates_fields),
          FID(feat_dates_ptr));
    place(record, "comp_hist",
          f_rec_xar("comp_hist", 0, PS_SIZE(comp_hist_entry), g_comp_hist_fields, k_comp_hist_step),
          FID(comp_hist));
}

} // namespace

extern "C" {

void setup_basic_data_entries(int32_t selector) {
    if (selector != 0 && selector != 1) {
        dbg_err_crash("setup_basic_data_entries", "bad record selector %d", selector);
        return;
    }
    ugc_dd_entry* record = selector == 0 ? view(V_BASIC_DATA) : &g_solid.entry;
    key_table_placement(record);
    basic_entries(record);
    layer_count_entries(record);
    place(record, "insert_layer_id", f_int("insert_layer_id", 0, "-1"), SLD(insert_layer_id));
}

void init_fulldata_geom_ddt(ugc_dd_entry* record) {
    if (record == nullptr)
        return;
    place_only(record, "merged_srfs", SLD(merged_srfs));
    place(record, "faceted_rep", f_int("faceted_rep", 0, "0"), SLD(faceted_rep));
    place(record, "ipar_dim_tab", f_ixar("ipar_dim_tab", 0), SLD(ipar_dim_tab));
    place(record, "ref_part_table", {.kind = UGC_K_XAR | UGC_K_PTR, .default_text = "NULL"},
          SLD(ref_part_table));
}

void part_dd_set_entity_records(const ugc_dd_entry* entity_list, const ugc_dd_entry* entity_ptr) {
    g_entity_list = entity_list;
    g_entity_ptr = entity_ptr;
}

ugc_dd_entry* setup_model_schema(void) {
    setup_basic_data_entries(0);
    geom_pointer_entries(view(V_GEOM_DEPEND));
    feature_list_entries(view(V_FEATURES));
    full_data_entries(view(V_FULL_DATA));
    unit_and_mass_entries(view(V_BASIC_TEXT));

    setup_basic_data_entries(1);
    geom_pointer_entries(&g_solid.entry);
    feature_list_entries(&g_solid.entry);
    full_data_entries(&g_solid.entry);
    unit_and_mass_entries(&g_solid.entry);

    // The old key table is never written; the read start gives it its place per file.
    place(&g_solid.entry, "tab_key_ptr",
          {.kind = UGC_K_ABSENT | UGC_K_HUGE | UGC_K_EXTERNAL | UGC_K_PTR, .default_text = "NULL"},
          -1);

    feature_record_entries(&g_feature_record);
    fid_tab_entries(&g_fid_tab);
    setup_geom_schema();
    setup_incr_schema();

    for (int32_t row = 0; row < VIEW_COUNT; ++row) {
        g_section_rows[row].view = view(static_cast<view_index>(row));
        g_section_rows[row].view->section_addr = &get_solidmem_addr;
    }
    g_solid.entry.on_read_start = &solid_read_start;
    g_solid.entry.after_read = &solid_after_read;
    g_solid.entry.before_write = &prewrite_sld_prt;
    g_solid.entry.after_write = &solid_after_write;
    g_feature_record.on_read_start = &feature_read_start;
    g_feature_record.after_read = &feature_after_read;
    g_feature_record.before_write = &feature_before_write;
    g_feature_record.after_write = &feature_after_write;
    g_fid_tab.after_read = &fid_tab_after_read;
    g_fid_tab.before_write = &prewrite_fid_tab;
    g_fid_tab.after_write = &fid_tab_after_write;
    ugc_dd_entry* large_text = ddf_largetext_bind_g();
    g_section_rows[SLD_SECTION_ROWS - 1].view = large_text;
    return large_text;
}

ugc_top_entry* part_dd_solid(void) {
    return &g_solid;
}

ugc_dd_entry* part_dd_find_record(const char* name) {
    if (name == nullptr)
        return nullptr;
    if (std::strcmp(name, g_solid.entry.name) == 0)
        return &g_solid.entry;
    for (ugc_dd_entry& v : g_views)
        if (std::strcmp(name, v.name) == 0)
            return &v;
    for (ugc_dd_entry* r : {&g_feature_record, &g_fid_tab, &g_unit_def, &g_unit_ptr})
        if (std::strcmp(name, r->name) == 0)
            return r;
    return nullptr;
}

fid_tab_read_scratch* part_dd_fid_tab_scratch(void) {
    return &g_fid_scratch;
}

} // extern "C"

// The macros above are this file's own: a unity batch goes on with the next file.
#undef SLD
#undef FEAT
#undef FID
