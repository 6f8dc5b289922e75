// Model-file schema of a feature's topology increment, its member records and new-object table,
// of the geometry backup and of the geometry work list: every stored field in stored order with
// its kind, default and place. The callbacks are in incr_schema_cb.cpp, the entity lists of
// features in feat_ents_write.cpp.
//
// A pointer that the file carries as an id is an int32 field over the pointer word: the
// increment's before-write has made it the id by then.
#include "incr_schema_internal.h"

#include <store/annot_elem_schema.h>

#include <cstring>
#include <initializer_list>

using namespace part_dd;

namespace incr_dd {

namespace {

// A field whose definition the set-up or an adjust gives: its name and place.
constexpr ugc_dd_entry placed_at(const char* name, int32_t off) {
    return {.name = name, .mem_offset = off};
}
// A fixed pair of record pointers, stored as ids.
constexpr ugc_dd_entry f_ptr_pair(const char* name, int32_t off) {
    return {.name = name,
            .kind = UGC_K_FIXED | UGC_K_RECPTR,
            .default_text = "NULL",
            .dim1 = 2,
            .mem_offset = off};
}
// A growable array of double[4] points.
constexpr ugc_dd_entry f_pnt4_xar(const char* name, int32_t off) {
    return {.name = name,
            .kind = UGC_K_XAR | UGC_K_DOUBLE,
            .default_text = "NULL",
            .dim1 = k_member_step,
            .dim2 = 4,
            .mem_offset = off};
}
// A member array of the increment: growable (or huge) records with the members' callbacks.
template <size_t N>
constexpr ugc_dd_entry member(const char* name, int32_t off, int32_t size,
                              ugc_dd_entry (&fields)[N], int32_t kind = UGC_K_XAR) {
    return f_rec_xar(name, off, size, fields, k_member_step, kind);
}
constexpr ugc_dd_entry with_after_read(ugc_dd_entry e, ugc_record_fn fn) {
    e.after_read = fn;
    return e;
}
constexpr ugc_dd_entry with_adjust(ugc_dd_entry e, ugc_adjust_fn fn) {
    e.adjust = fn;
    return e;
}

} // namespace

#define OR(f) PS_OFF(incr_orient, f)
#define NS(f) PS_OFF(incr_next_srf, f)
#define SP(f) PS_OFF(incr_srf_prim, f)
#define BT(f) PS_OFF(incr_bnd_type, f)
#define SM(f) PS_OFF(incr_sheetm_info, f)
#define CD(f) PS_OFF(incr_cntr_descr, f)
#define CT(f) PS_OFF(incr_contours, f)
#define NC(f) PS_OFF(incr_next_crv, f)
#define CG(f) PS_OFF(incr_crv_geom, f)
#define CP(f) PS_OFF(incr_crv_pnts, f)
#define CR(f) PS_OFF(incr_crv_dirs, f)
#define TY(f) PS_OFF(incr_crv_type, f)
#define QG(f) PS_OFF(incr_qlt_geom, f)
#define QU(f) PS_OFF(incr_qlt_used, f)
#define QN(f) PS_OFF(incr_qlt_next, f)
#define QA(f) PS_OFF(incr_qlt_attr, f)
#define PF(f) PS_OFF(incr_plc_flg, f)
#define EB(f) PS_OFF(incr_ent_blank, f)
#define ER(f) PS_OFF(incr_ent_restore, f)
#define LR(f) PS_OFF(incr_lo_restore, f)
#define FR(f) PS_OFF(incr_fac_rep_restore, f)
#define IN(f) PS_OFF(topo_increment, f)

// ---- Member records ---------------------------------------------------------------------------

ugc_dd_entry g_orient_fields[] = {f_int("p_srf", OR(p_srf), "0"), f_int("srf_id", OR(srf_id), "-1"),
                                  f_int("orient", OR(orient), "1"),
                                  f_int("orient2", OR(orient2), "-1")};
ugc_dd_entry g_next_srf_fields[] = {f_int("p_srf", NS(p_srf), "0"),
                                    f_int("next_geom_ptr", NS(next_geom_ptr), "0")};
ugc_dd_entry g_srf_prim_fields[] = {f_int("p_srf", SP(p_srf), "0"),
                                    f_int("srf_id", SP(srf_id), "-1"),
                                    f_int("geom_type", SP(geom_type), "0"),
                                    f_int("copy_flag", SP(copy_flag), "0"),
                                    f_int("shared_srf_id", SP(shared_srf_id), "-1"),
                                    {.name = "srf_prim_ptr",
                                     .kind = UGC_K_CHOICE | UGC_K_PTR,
                                     .default_text = "NULL",
                                     .select = &incr_prim_select,
                                     .mem_offset = SP(srf_prim_ptr)},
                                    f_int("geom_type2", SP(geom_type2), "0"),
                                    f_int("copy_flag2", SP(copy_flag2), "0"),
                                    f_int("shared_srf_id2", SP(shared_srf_id2), "-1"),
                                    {.name = "srf_prim_ptr2",
                                     .kind = UGC_K_CHOICE | UGC_K_PTR,
                                     .default_text = "NULL",
                                     .select = &incr_prim2_select,
                                     .mem_offset = SP(srf_prim_ptr2)}};
ugc_dd_entry g_bnd_type_fields[] = {f_int("p_srf", BT(p_srf), "0"),
                                    f_int("srf_id", BT(srf_id), "-1"),
                                    f_int("boundary_type", BT(boundary_type), "0"),
                                    f_int("boundary_type2", BT(boundary_type2), "0")};
ugc_dd_entry g_sheetm_fields[] = {
    f_int("p_srf", SM(p_srf), "0"), f_int("sheetm_type", SM(sheetm_type), "0"),
    f_int("opp_geom_id", SM(opp_geom_id), "-1"), f_int("sheetm_type2", SM(sheetm_type2), "0"),
    f_int("opp_geom_id2", SM(opp_geom_id2), "-1")};

// Removed and inserted contours are described alike; each has its own list, so that the
// previous contour can leave the removed ones alone.
#define CNTR_DESCR_FIELDS                                                                          \
    {                                                                                              \
        f_ixar("edges", CD(edges), k_cntr_edges_step),                                             \
            f_int("first_edge_id", CD(first_edge_id), "-1"), f_int("trv", CD(trv), "1"),           \
            f_int("prev_cntr_id", CD(prev_cntr_id), "-1"), f_darr("envlp", CD(envlp), 2, 2)        \
    }
ugc_dd_entry g_removed_fields[] = CNTR_DESCR_FIELDS;
ugc_dd_entry g_inserted_fields[] = CNTR_DESCR_FIELDS;
ugc_dd_entry g_contours_fields[] = {
    f_int("p_srf", CT(p_srf), "0"),
    f_int("srf_id", CT(srf_id), "-1"),
    {.name = "start_crv_arr",
     .kind = UGC_K_XAR | UGC_K_RECPTR,
     .default_text = "NULL",
     .dim1 = k_start_crv_step,
     .mem_offset = CT(start_crv_arr)},
    member("removed", CT(removed), PS_SIZE(incr_cntr_descr), g_removed_fields),
    member("inserted", CT(inserted), PS_SIZE(incr_cntr_descr), g_inserted_fields)};

ugc_dd_entry g_next_crv_fields[] = {f_int("p_crv", NC(p_crv), "0"),
                                    f_int("crv_id", NC(crv_id), "-1"),
                                    f_ptr_pair("next_crv", NC(next_crv)),
                                    f_iarr("next_crv_id", NC(next_crv_id), 2, "-1"),
                                    f_iarr("next_crv_id2", NC(next_crv_id2), 2, "-1"),
                                    f_ptr_pair("next_crv2", NC(next_crv2))};
ugc_dd_entry g_crv_geom_fields[] = {f_int("p_crv", CG(p_crv), "0"),
                                    f_int("crv_id", CG(crv_id), "-1"),
                                    f_ptr_pair("crv_geom", CG(geom)),
                                    f_iarr("crv_geom_id", CG(geom_id), 2, "-1,-1"),
                                    f_iarr("crv_geom_id2", CG(geom_id2), 2, "-1,-1"),
                                    f_ptr_pair("crv_geom2", CG(geom2))};
ugc_dd_entry g_crv_pnts_fields[] = {
    f_int("p_crv", CP(p_crv), "0"), f_int("crv_id", CP(crv_id), "-1"),
    f_pnt4_xar("crv_pnt_arr", CP(crv_pnt_arr)), f_pnt4_xar("crv_pnt_arr2", CP(crv_pnt_arr2))};
ugc_dd_entry g_crv_dirs_fields[] = {f_int("p_crv", CR(p_crv), "0"),
                                    f_int("crv_id", CR(crv_id), "-1"),
                                    f_iarr("crv_pnt_dir", CR(crv_pnt_dir), 2, "0"),
                                    f_iarr("crv_pnt_dir2", CR(crv_pnt_dir2), 2, "0")};
ugc_dd_entry g_crv_type_fields[] = {
    f_int("p_crv", TY(p_crv), "0"), f_int("crv_id", TY(crv_id), "-1"),
    f_int("crv_type", TY(crv_type), "1"), f_int("crv_type2", TY(crv_type2), "1")};
ugc_dd_entry g_ref_geom_fields[] = {f_int("p_crv", CG(p_crv), "0"),
                                    f_int("crv_id", CG(crv_id), "-1"),
                                    f_ptr_pair("ref_geom", CG(geom)),
                                    f_iarr("ref_geom_id", CG(geom_id), 2, "-1,-1"),
                                    f_iarr("ref_geom_id2", CG(geom_id2), 2, "-1,-1"),
                                    f_ptr_pair("ref_geom2", CG(geom2))};

ugc_dd_entry g_qlt_geom_fields[] = {
    f_int("p_quilt", QG(p_quilt), "0"), f_int("first_geom", QG(first_geom), "0"),
    f_int("quilt_id", QG(quilt_id), "-1"), f_int("first_geom_id", QG(first_geom_id), "-1")};
ugc_dd_entry g_qlt_used_fields[] = {
    f_int("p_quilt", QU(p_quilt), "0"), f_int("quilt_id", QU(quilt_id), "-1"),
    f_int("used_by", QU(used_by), "0"), f_int("used_by2", QU(used_by2), "0"),
    f_ixar("ids_in_quilt", QU(ids_in_quilt), k_ids_step)};
ugc_dd_entry g_qlt_next_fields[] = {f_int("p_quilt", QN(p_quilt), "0"),
                                    f_int("next_quilt", QN(next_quilt), "0")};
ugc_dd_entry g_qlt_attr_fields[] = {f_int("p_quilt", QA(p_quilt), "0"),
                                    f_int("quilt_id", QA(quilt_id), "-1"),
                                    f_int("attr", QA(attr), "0"), f_int("attr2", QA(attr2), "0")};
ugc_dd_entry g_plc_flg_fields[] = {f_int("feat_id", PF(feat_id), "0"),
                                   f_int("placed_flag", PF(placed_flag), "0"),
                                   f_int("placed_flag2", PF(placed_flag2), "0")};
ugc_dd_entry g_ent_blank_fields[] = {
    f_int("feat_id", EB(feat_id), "-1"), f_int("ent_id", EB(ent_id), "-1"),
    f_int("owner_id", EB(owner_id), "-1"), f_int("supp_disp", EB(supp_disp), "0"),
    f_int("supp_disp2", EB(supp_disp2), "0")};
ugc_dd_entry g_ent_restore_fields[] = {f_int("feat_id", ER(feat_id), "0"),
                                       placed_at("entity_ptr", ER(entity_ptr)),
                                       placed_at("entity_ptr2", ER(entity_ptr2))};
ugc_dd_entry g_lo_restore_fields[] = {f_int("p_lo", LR(p_lo), "0"),
                                      f_int("lo_id", LR(lo_id), "-1"),
                                      f_int("next_lo", LR(next_lo), "0"),
                                      f_int("attributes", LR(attributes), "0"),
                                      f_int("direction", LR(direction), "0"),
                                      f_ixar("parent_arr", LR(parent_arr)),
                                      f_ixar("children", LR(children)),
                                      placed_at("object_data", LR(object_data)),
                                      placed_at("new_object_data", LR(new_object_data)),
                                      placed_at("old_object_data", LR(old_object_data)),
                                      f_int("attributes2", LR(attributes2), "0"),
                                      f_int("direction2", LR(direction2), "0"),
                                      f_ixar("parent_arr2", LR(parent_arr2)),
                                      f_ixar("children2", LR(children2)),
                                      placed_at("object_data2", LR(object_data2)),
                                      placed_at("new_object_data2", LR(new_object_data2)),
                                      placed_at("old_object_data2", LR(old_object_data2))};
ugc_dd_entry g_fac_rep_fields[] = {
    f_int("p_fac_rep", FR(p_fac_rep), "0"),         f_int("fac_id", FR(fac_id), "-1"),
    f_int("next_fac_rep", FR(next_fac_rep), "0"),   f_int("attributes", FR(attributes), "0"),
    f_int("next_fac_rep2", FR(next_fac_rep2), "0"), f_int("attributes2", FR(attributes2), "0")};

// ---- New objects ------------------------------------------------------------------------------

ugc_dd_entry g_merged_srf_fields[] = {f_int("id", PS_OFF(incr_merged_srf, id), "-1"),
                                      f_int("prev_id", PS_OFF(incr_merged_srf, prev_id), "-1"),
                                      f_int("feat_id", PS_OFF(incr_merged_srf, feat_id), "-1"),
                                      f_darr("envlp", PS_OFF(incr_merged_srf, envlp), 2, 2)};
// The pair's sheet-metal data lie inside it, after the operation.
struct smtl_info_layout {
    int32_t geom_id;
    int32_t sheetm_type;
    int32_t opp_geom_id;
};
ugc_dd_entry g_smtl_info_fields[] = {
    f_int("geom_id", PS_OFF(smtl_info_layout, geom_id), "0"),
    f_int("sheetm_type", PS_OFF(smtl_info_layout, sheetm_type), "0"),
    f_int("opp_geom_id", PS_OFF(smtl_info_layout, opp_geom_id), "0")};
ugc_dd_entry g_smtl_pair_fields[] = {f_int("oper", PS_OFF(incr_smtl_pair, oper), "0"),
                                     {.name = "smtl_info",
                                      .elem_size = PS_SIZE(smtl_info_layout),
                                      .members = g_smtl_info_fields,
                                      .member_count = count_of(g_smtl_info_fields),
                                      .mem_offset = PS_OFF(incr_smtl_pair, geom_id)}};
ugc_dd_entry g_comp_srf_fields[] = {f_int("parent_id", PS_OFF(incr_comp_srf, parent_id), "-1"),
                                    f_int("child_id", PS_OFF(incr_comp_srf, child_id), "-1"),
                                    f_int("parent_type", PS_OFF(incr_comp_srf, parent_type), "0")};
ugc_dd_entry g_composite_fields[] = {
    f_int("cur_base_id", PS_OFF(incr_composite_srfs, cur_base_id), "-1"),
    f_rec_xar("comp_srf_arr", PS_OFF(incr_composite_srfs, comp_srf_arr), PS_SIZE(incr_comp_srf),
              g_comp_srf_fields, k_comp_srf_step)};
// The element of an annotation change: its operation, then the element itself (its field list
// comes from the annotation elements' schema at set-up).
ugc_dd_entry g_ae_incr_fields[] = {f_int("AE_Incr_Oper", PS_OFF(ae_incr, kind), "0"),
                                   placed_at("AE_Elem", PS_OFF(ae_incr, elem))};

// The alternatives lie in the element's data word, by type 0 to 3.
ugc_dd_entry g_newobj_alternatives[k_newobj_count] = {
    f_rec_xar("(merged_srfs)", 0, PS_SIZE(incr_merged_srf), g_merged_srf_fields, k_newobj_step),
    f_rec_xar("(sheetmetal_pairs)", 0, PS_SIZE(incr_smtl_pair), g_smtl_pair_fields, k_newobj_step),
    f_rec_ptr("(composite_srfs)", 0, PS_SIZE(incr_composite_srfs), g_composite_fields),
    f_rec_xar("(annot_elems)", 0, PS_SIZE(ae_incr), g_ae_incr_fields, k_newobj_step)};
ugc_dd_entry g_newobj_fields[] = {f_int("type", PS_OFF(incr_newobj, type), "0"),
                                  {.name = "data",
                                   .kind = UGC_K_CHOICE,
                                   .members = g_newobj_alternatives,
                                   .member_count = k_newobj_count,
                                   .select = &newobj_select,
                                   .mem_offset = PS_OFF(incr_newobj, data)}};

// ---- The increment's own sub-records ----------------------------------------------------------

ugc_dd_entry g_xform_fields[] = {f_int("feat_type", PS_OFF(incr_xform, feat_type), "-1"),
                                 f_darr("matrix", PS_OFF(incr_xform, matrix), 4, 3),
                                 f_darr("matrix2", PS_OFF(incr_xform, matrix2), 4, 3)};
ugc_dd_entry g_diff_fields[] = {f_int("list_id", PS_OFF(incr_diff, list_id), "-1"),
                                f_ixar("ids_inserted", PS_OFF(incr_diff, ids_inserted)),
                                f_ixar("ids_removed", PS_OFF(incr_diff, ids_removed))};
ugc_dd_entry g_affected_fields[] = {
    f_ixar("geoms_affected", PS_OFF(incr_objs_affected, geoms_affected)),
    f_ixar("edgs_affected", PS_OFF(incr_objs_affected, edgs_affected)),
    f_ixar("qlts_affected", PS_OFF(incr_objs_affected, qlts_affected))};
ugc_dd_entry g_ref_status_fields[] = {f_int("obj_id", PS_OFF(incr_ref_status, obj_id), "-1"),
                                      f_int("status", PS_OFF(incr_ref_status, status), "-1")};
ugc_dd_entry g_refs_n_status_fields[] = {
    f_rec_xar("edge_refs", PS_OFF(incr_refs_n_status, edge_refs), PS_SIZE(incr_ref_status),
              g_ref_status_fields, 1),
    f_rec_xar("geom_refs", PS_OFF(incr_refs_n_status, geom_refs), PS_SIZE(incr_ref_status),
              g_ref_status_fields, 1)};
ugc_dd_entry g_ref_lists_fields[] = {
    f_ixar("ids_in_solid", PS_OFF(incr_ref_lists, ids_in_solid)),
    f_ixar("ids_in_quilt_list", PS_OFF(incr_ref_lists, ids_in_quilt_list)),
    f_ixar("ids_in_lo_list", PS_OFF(incr_ref_lists, ids_in_lo_list))};
ugc_dd_entry g_spec_refs_fields[] = {f_rec_ptr("refs_n_status",
                                               PS_OFF(incr_spec_topol_refs, refs_n_status),
                                               PS_SIZE(incr_refs_n_status), g_refs_n_status_fields),
                                     f_rec_ptr("lists", PS_OFF(incr_spec_topol_refs, lists),
                                               PS_SIZE(incr_ref_lists), g_ref_lists_fields)};

// ---- The increment ----------------------------------------------------------------------------

incr_read_scratch g_scratch = {};

ugc_dd_entry g_incr_fields[k_incr_field_count] = {
    member("orient", IN(orient), PS_SIZE(incr_orient), g_orient_fields),
    member("next_srf", IN(next_srf), PS_SIZE(incr_next_srf), g_next_srf_fields),
    with_after_read(member("srf_prim", IN(srf_prim), PS_SIZE(incr_srf_prim), g_srf_prim_fields),
                    &incr_srf_prim_after_read),
    member("bnd_type", IN(bnd_type), PS_SIZE(incr_bnd_type), g_bnd_type_fields, UGC_K_HUGE),
    {.name = "sheetm_info",
     .kind = UGC_K_NOT_WRITTEN | UGC_K_EXTERNAL | UGC_K_XAR,
     .default_text = "NULL",
     .dim1 = k_member_step,
     .elem_size = PS_SIZE(incr_sheetm_info),
     .members = g_sheetm_fields,
     .member_count = count_of(g_sheetm_fields),
     .ext_addr = &g_scratch.sheetm_info},
    with_adjust(member("contours", IN(contours), PS_SIZE(incr_contours), g_contours_fields),
                &incr_contours_adjust),
    with_after_read(
        member("next_crv", IN(next_crv), PS_SIZE(incr_next_crv), g_next_crv_fields, UGC_K_HUGE),
        &incr_next_crv_after_read),
    with_after_read(
        member("crv_geom", IN(crv_geom), PS_SIZE(incr_crv_geom), g_crv_geom_fields, UGC_K_HUGE),
        &incr_crv_geom_after_read),
    member("crv_pnts", IN(crv_pnts), PS_SIZE(incr_crv_pnts), g_crv_pnts_fields, UGC_K_HUGE),
    member("crv_dirs", IN(crv_dirs), PS_SIZE(incr_crv_dirs), g_crv_dirs_fields),
    member("crv_type", IN(crv_type), PS_SIZE(incr_crv_type), g_crv_type_fields),
    with_after_read(member("ref_geom", IN(ref_geom), PS_SIZE(incr_crv_geom), g_ref_geom_fields),
                    &incr_crv_geom_after_read),
    member("qlt_geom", IN(qlt_geom), PS_SIZE(incr_qlt_geom), g_qlt_geom_fields),
    member("qlt_used", IN(qlt_used), PS_SIZE(incr_qlt_used), g_qlt_used_fields),
    member("qlt_next", IN(qlt_next), PS_SIZE(incr_qlt_next), g_qlt_next_fields),
    member("qlt_attr", IN(qlt_attr), PS_SIZE(incr_qlt_attr), g_qlt_attr_fields),
    member("plc_flg", IN(plc_flg), PS_SIZE(incr_plc_flg), g_plc_flg_fields),
    member("ent_blank", IN(ent_blank), PS_SIZE(incr_ent_blank), g_ent_blank_fields),
    [] {
        ugc_dd_entry e =
            member("ent_restore", IN(ent_restore), PS_SIZE(incr_ent_restore), g_ent_restore_fields);
        e.before_write = &incr_ent_restore_before_write;
        e.after_write = &incr_ent_restore_after_write;
        e.after_read = &incr_ent_restore_after_read;
        e.adjust = &incr_ent_restore_adjust;
        return e;
    }(),
    with_adjust(member("lo_restore", IN(lo_restore), PS_SIZE(incr_lo_restore), g_lo_restore_fields),
                &incr_lo_restore_adjust),
    member("fac_rep_restore", IN(fac_rep_restore), PS_SIZE(incr_fac_rep_restore), g_fac_rep_fields),
    f_int("first_geom", IN(first_geom), "0"),
    f_int("first_quilt", IN(first_quilt), "0"),
    f_int("first_lo", IN(first_lo), "0"),
    f_darr("outline", IN(outline), 2, 3),
    f_dbl("max_part_size", IN(max_part_size), "0.0"),
    f_dbl("cur_max_size", IN(cur_max_size), "0.0"),
    f_rec_xar("newobj_table", IN(newobj_table), PS_SIZE(incr_newobj), g_newobj_fields, 1),
    f_rec_ptr("xform_increment", IN(xform_increment), PS_SIZE(incr_xform), g_xform_fields),
    f_int("roll_back_id", IN(roll_back_id), "-1"),
    placed_at("time_stamp", IN(time_stamp)),
    f_ixar("topology_parents", IN(topology_parents), k_ids_step),
    f_ixar("avail_feat_parents", IN(avail_feat_parents), k_ids_step),
    f_rec_ptr("quilt_diff", IN(quilt_diff), PS_SIZE(incr_diff), g_diff_fields),
    f_rec_xar("geom_diff", IN(geom_diff), PS_SIZE(incr_diff), g_diff_fields, 1,
              UGC_K_XAR | UGC_K_PTR),
    f_rec_ptr("lo_diff", IN(lo_diff), PS_SIZE(incr_diff), g_diff_fields),
    f_int("attributes", IN(attributes), "0"),
    f_rec_ptr("objs_affected", IN(objs_affected), PS_SIZE(incr_objs_affected), g_affected_fields),
    f_rec_ptr("SpecTopolRefs", IN(SpecTopolRefs), PS_SIZE(incr_spec_topol_refs),
              g_spec_refs_fields)};

ugc_dd_entry g_incr = {.name = "forward_incr",
                       .kind = UGC_K_PTR,
                       .default_text = "NULL",
                       .after_read = &incr_after_read,
                       .before_write = &incr_before_write,
                       .after_write = &incr_after_write,
                       .elem_size = PS_SIZE(topo_increment),
                       .members = g_incr_fields,
                       .member_count = k_incr_field_count,
                       .adjust = &incr_adjust};

// ---- The backup and the work list -------------------------------------------------------------

#define GB(f) PS_OFF(geom_backup, f)
#define WL(f) PS_OFF(backup_holder, f)

// The record arrays take their element records from the geometry schema at set-up.
ugc_dd_entry g_backup_fields[] = {placed_at("backup_srfs", GB(geoms)),
                                  placed_at("backup_crvs", GB(curves)),
                                  placed_at("backup_quilts", GB(quilts)),
                                  {.name = "backup_ent_list",
                                   .kind = UGC_K_CHAINED | UGC_K_PTR,
                                   .default_text = "NULL",
                                   .mem_offset = GB(ent_list)},
                                  placed_at("backup_annot_elems", GB(annot_elems)),
                                  {.name = "forward_incr",
                                   .kind = UGC_K_PTR,
                                   .default_text = "NULL",
                                   .after_read = &incr_after_read,
                                   .before_write = &incr_before_write,
                                   .after_write = &incr_after_write,
                                   .elem_size = PS_SIZE(topo_increment),
                                   .members = g_incr_fields,
                                   .member_count = k_incr_field_count,
                                   .adjust = &incr_adjust,
                                   .mem_offset = GB(forward_incr)}};
ugc_dd_entry g_backup = record("backup_geom", UGC_K_PTR, PS_SIZE(geom_backup), g_backup_fields);

ugc_dd_entry g_work_list_fields[] = {f_ixar("new_edges", WL(new_edges), k_work_list_step),
                                     f_ixar("new_quilts", WL(new_quilts), k_work_list_step),
                                     f_ixar("new_srfs", WL(new_srfs), k_work_list_step),
                                     f_int("sv_frst_geom", WL(sv_frst_geom), "-1"),
                                     f_ixar("ids_in_list", WL(ids_in_list), k_work_list_step),
                                     f_ixar("geom_iworks", WL(geom_iworks), k_work_list_step)};
ugc_dd_entry g_work_list =
    record("work_list", UGC_K_PTR, PS_SIZE(backup_holder), g_work_list_fields);

} // namespace incr_dd

using namespace incr_dd;

namespace {

// The record-pointer array `name` of the backup, with the element records and callbacks of the
// geometry schema's array `source`.
void backup_array(const char* name, const char* source, int32_t step) {
    const ugc_dd_entry* from = geom_dd_find_record(source);
    if (from == nullptr)
        return;
    ugc_dd_entry def = *from;
    def.kind = UGC_K_ATTR_2000000 | UGC_K_XAR | UGC_K_PTR;
    def.dim1 = step;
    ugc_replace_entry(&g_backup, name, &def, -1);
}

} // namespace

extern "C" {

void setup_incr_schema(void) {
    // The primitives of the geometry schema's surfaces are the alternatives of both words.
    const ugc_dd_entry* prim = geom_dd_find_record("srf_prim_ptr");
    for (const char* name : {"srf_prim_ptr", "srf_prim_ptr2"}) {
        ugc_dd_entry* field = ugc_find_dd_entry(&g_incr_fields[k_srf_prim_member], name);
        if (field == nullptr || prim == nullptr)
            continue;
        field->members = prim->members;
        field->member_count = prim->member_count;
    }
    backup_array("backup_srfs", "srf_array", k_backup_srfs_step);
    backup_array("backup_crvs", "crv_array", k_backup_crvs_step);
    backup_array("backup_quilts", "qlt_array", k_backup_quilts_step);

    const ugc_dd_entry* element = annot_elem_dd_record();
    ugc_dd_entry annots = *element;
    annots.kind = UGC_K_XAR | UGC_K_PTR;
    annots.dim1 = k_backup_annots_step;
    ugc_replace_entry(&g_backup, "backup_annot_elems", &annots, -1);
    ugc_dd_entry embedded = *element;
    embedded.kind = 0;
    embedded.default_text = nullptr;
    ugc_replace_entry(&g_newobj_alternatives[NEWOBJ_ANNOT_ELEMS], "AE_Elem", &embedded, -1);

    ugc_replace_entry(&g_feature_record, "topology_increment", &g_incr, -1);
}

ugc_dd_entry* incr_dd_find_record(const char* name) {
    if (name == nullptr)
        return nullptr;
    static const struct {
        const char* name;
        ugc_dd_entry* entry;
    } records[] = {{"forward_incr", &g_incr},
                   {"backup_geom", &g_backup},
                   {"work_list", &g_work_list},
                   {"ref_info", annot_ref_info_dd_record()}};
    for (const auto& r : records)
        if (std::strcmp(name, r.name) == 0)
            return r.entry;
    for (ugc_dd_entry& field : g_incr_fields)
        if (std::strcmp(name, field.name) == 0)
            return &field;
    return nullptr;
}

ugc_dd_entry* incr_fields(int32_t* count) {
    if (count != nullptr)
        *count = k_incr_field_count;
    return g_incr_fields;
}

ugc_dd_entry* work_list_fields(int32_t* count) {
    if (count != nullptr)
        *count = count_of(g_work_list_fields);
    return g_work_list_fields;
}

ugc_dd_entry* backup_geom_fields(int32_t* count) {
    if (count != nullptr)
        *count = count_of(g_backup_fields);
    return g_backup_fields;
}

void** incr_dd_sheetm_scratch(void) {
    return reinterpret_cast<void**>(&g_scratch.sheetm_info);
}

} // extern "C"

// The macros above are this file's own: a unity batch goes on with the next file.
#undef OR
#undef NS
#undef SP
#undef BT
#undef SM
#undef CD
#undef CT
#undef NC
#undef CG
#undef CP
#undef CR
#undef TY
#undef QG
#undef QU
#undef QN
#undef QA
#undef PF
#undef EB
#undef ER
#undef LR
#undef FR
#undef IN
#undef GB
#undef WL
#undef CNTR_DESCR_FIELDS
