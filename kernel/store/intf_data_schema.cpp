// Model-file schema of the interface data record and of the general topology under it: every
// stored field in stored order with its kind, default and place. The callbacks are in
// intf_data_cb.cpp.
#include "intf_data_internal.h"

#include <geometry/srf_prim.h>
#include <xml/pobj.h>

#include <cstring>
#include <initializer_list>

using namespace part_dd;

namespace intf_dd {

namespace {

// A field whose definition an adjust gives: its name and place.
constexpr ugc_dd_entry intf_placed(const char* name, int32_t off) {
    return {.name = name, .mem_offset = off};
}
// An older field kept over the word of another one.
constexpr ugc_dd_entry intf_alias(const char* name, int32_t off) {
    return f_int(name, off, "0");
}
// A wide text of `len` characters inside the record, "NULL" by default, kind 0x80000a.
constexpr ugc_dd_entry intf_wtext(const char* name, int32_t off, int32_t len) {
    return {.name = name,
            .kind = UGC_K_TEXT_VALUE | UGC_K_WCHAR,
            .default_text = "NULL",
            .dim1 = len,
            .mem_offset = off};
}

} // namespace

#define ID(f) PS_OFF(intf_data, f)
#define LY(f) PS_OFF(intf_data_layer, f)
#define IT(f) PS_OFF(intf_item_name, f)
#define BK(f) PS_OFF(intf_bsrf_bkp, f)
#define BS(f) PS_OFF(prim_b_splsrf, f)
#define TC(f) PS_OFF(top_curve, f)
#define CI(f) PS_OFF(top_crv_inst, f)
#define TV(f) PS_OFF(top_vertex, f)
#define TF(f) PS_OFF(top_face, f)
#define FI(f) PS_OFF(top_face_inst, f)
#define CO(f) PS_OFF(top_constraint, f)
#define TT(f) PS_OFF(top_topology, f)

int32_t g_patch_length = 0;

// ---- Layers, item names, B-spline backups -----------------------------------------------------

ugc_dd_entry g_intf_layer_fields[] = {f_wtext("name", LY(name), INTF_NAME_LEN),
                                      f_ixar("ids", LY(ids), k_intf_step),
                                      f_int("n_intersect", LY(n_intersect), "0")};
ugc_dd_entry g_item_name_fields[] = {f_int("id", IT(id), "0"),
                                     f_int("type", IT(type), "0"),
                                     f_int("subscript", IT(subscript), "0"),
                                     {.name = "name",
                                      .kind = UGC_K_PTR | UGC_K_WCHAR,
                                      .default_text = "NULL",
                                      .dim1 = INTF_NAME_LEN,
                                      .mem_offset = IT(name)}};
ugc_dd_entry g_bsrf_fields[] = {f_iarr("tan_cond", BS(tan_cond), 2, "0"),
                                f_iarr("degree", BS(degree), 2, "0"),
                                f_dxar("u_params", BS(u_params), k_bsrf_step),
                                f_dxar("v_params", BS(v_params), k_bsrf_step),
                                f_dxar("weights", BS(weights), k_bsrf_step),
                                {.name = "c_pnts",
                                 .kind = UGC_K_XAR | UGC_K_DOUBLE,
                                 .default_text = "NULL",
                                 .dim1 = k_bsrf_step,
                                 .dim2 = 3,
                                 .mem_offset = BS(c_pnts)},
                                f_int("max_deg_fast_eval", BS(max_deg_fast_eval), "-1"),
                                intf_placed("shrsrf_data", BS(shrsrf_data))};
ugc_dd_entry g_bsrf_bkp_fields[] = {
    f_rec_ptr("p_bsrf", BK(p_bsrf), PS_SIZE(prim_b_splsrf), g_bsrf_fields),
    {.name = "patch_length",
     .kind = UGC_K_NOT_WRITTEN | UGC_K_EXTERNAL | UGC_K_INT32,
     .default_text = "0",
     .ext_addr = &g_patch_length},
    {.name = "patches",
     .kind = UGC_K_COUNTED | UGC_K_INT32,
     .default_text = "NULL",
     .count_field = "patch_length",
     .mem_offset = BK(patches)},
    f_int("n_u", BK(n_u), "0"),
    f_int("n_v", BK(n_v), "0")};

// ---- General topology -------------------------------------------------------------------------

ugc_dd_entry g_constraint_fields[] = {f_int("constr_type", CO(constr_type), "0"),
                                      f_int("order", CO(order), "-1"),
                                      f_iarr("ref_types", CO(ref_types), 2, "-1"),
                                      f_int("refs_0", CO(refs_0), "-1"),
                                      f_int("refs_1", CO(refs_1), "-1"),
                                      f_iarr("status", CO(status), 2, "0"),
                                      {.name = "aux",
                                       .kind = UGC_K_FILE_LEN | UGC_K_INT32,
                                       .default_text = "-1",
                                       .dim1 = 2,
                                       .mem_offset = CO(aux)}};
ugc_dd_entry g_constraints = {.name = "constraints",
                              .kind = UGC_K_XAR | UGC_K_PTR,
                              .default_text = "NULL",
                              .dim1 = k_constraint_step,
                              .before_write = &top_constraint_before_write,
                              .after_write = &top_constraint_after_write,
                              .elem_size = PS_SIZE(top_constraint),
                              .members = g_constraint_fields,
                              .member_count = count_of(g_constraint_fields)};

ugc_dd_entry g_outline_fields[] = {f_darr("outline", 0, 2, 3)};
ugc_dd_entry g_domain_fields[] = {f_darr("domain", 0, 2, 2)};

ugc_dd_entry g_crv_inst_fields[] = {f_int("inst_type", CI(inst_type), "-1"),
                                    f_int("subtype", CI(subtype), "-1"),
                                    f_int("valid", CI(valid), "1"),
                                    f_int("release_instance", CI(release_instance), "-1"),
                                    f_int("priority", CI(priority), "-1"),
                                    f_int("flip", CI(flip), "1"),
                                    f_int("instance", CI(instance), "-1"),
                                    f_darr("end_pars", CI(end_pars), 2),
                                    f_int("p_top_curve", CI(p_top_curve), "-1"),
                                    f_int("p_top_face", CI(p_top_face), "-1"),
                                    intf_placed("p_next_crv", CI(p_next_crv))};
ugc_dd_entry g_crv_chain = {.name = "p_frst_crv",
                            .kind = UGC_K_CHAINED | UGC_K_PTR,
                            .default_text = "NULL",
                            .before_write = &top_crv_inst_before_write,
                            .after_write = &top_crv_inst_after_write,
                            .elem_size = PS_SIZE(top_crv_inst),
                            .members = g_crv_inst_fields,
                            .member_count = count_of(g_crv_inst_fields),
                            .adjust = &top_chain_adjust,
                            .select = &top_chain_select};

ugc_dd_entry g_curve_fields[] = {
    f_int("top_id", TC(top_id), "-1"),
    intf_placed("p_frst_crv", TC(p_frst_crv)),
    f_int("p_t_verts_0", TC(p_t_verts_0), "-1"),
    f_int("p_t_verts_1", TC(p_t_verts_1), "-1"),
    intf_placed("constraints", TC(constraints)),
    f_int("constr_stat", TC(constr_stat), "-1"),
    f_rec_ptr("outline", TC(outline), PS_SIZE(top_outline), g_outline_fields),
    f_int("level", TC(level), "-1"),
    f_int("attributes", TC(attributes), "-1")};

ugc_dd_entry g_vertex_fields[] = {f_int("top_id", TV(top_id), "-1"),
                                  f_ixar("top_crv_array", TV(top_crv_array), k_vertex_step),
                                  f_ixar("end_array", TV(end_array), k_vertex_step),
                                  intf_placed("constraints", TV(constraints)),
                                  f_int("constr_stat", TV(constr_stat), "-1"),
                                  f_darr("aux_coord", TV(aux_coord), 3),
                                  f_int("level", TV(level), "-1"),
                                  f_int("attributes", TV(attributes), "-1")};

ugc_dd_entry g_domain_data_fields[] = {f_ixar("ids", PS_OFF(top_domain_data, ids), 1),
                                       {.name = "pnts",
                                        .kind = UGC_K_XAR | UGC_K_DOUBLE,
                                        .default_text = "NULL",
                                        .dim1 = 1,
                                        .dim2 = 3,
                                        .mem_offset = PS_OFF(top_domain_data, pnts)}};
ugc_dd_entry g_component_data_fields[] = {f_ixar("tf_ids", PS_OFF(top_component_data, tf_ids), 1),
                                          f_int("atomic", PS_OFF(top_component_data, atomic), "0")};
// The alternatives lie in the instance's face data word.
ugc_dd_entry g_face_data_alternatives[k_face_data_count] = {
    f_int("(id)", 0, "0"),
    f_rec_ptr("(domain_data_mid)", 0, PS_SIZE(top_domain_data), g_domain_data_fields),
    f_rec_ptr("(component_data_mid)", 0, PS_SIZE(top_component_data), g_component_data_fields)};

ugc_dd_entry g_face_inst_fields[] = {f_int("data_type", FI(data_type), "-1"),
                                     f_int("subtype", FI(subtype), "-1"),
                                     f_int("valid", FI(valid), "-1"),
                                     f_int("priority", FI(priority), "-1"),
                                     f_int("release_data", FI(release_data), "-1"),
                                     {.name = "face_data",
                                      .kind = UGC_K_CHOICE,
                                      .members = g_face_data_alternatives,
                                      .member_count = k_face_data_count,
                                      .select = &top_face_data_select,
                                      .mem_offset = FI(face_data)},
                                     f_int("p_top_face", FI(p_top_face), "-1"),
                                     intf_placed("p_next_inst", FI(p_next_inst))};
ugc_dd_entry g_inst_chain = {.name = "p_frst_inst",
                             .kind = UGC_K_CHAINED | UGC_K_PTR,
                             .default_text = "NULL",
                             .before_write = &top_face_inst_before_write,
                             .after_write = &top_face_inst_after_write,
                             .elem_size = PS_SIZE(top_face_inst),
                             .members = g_face_inst_fields,
                             .member_count = count_of(g_face_inst_fields),
                             .adjust = &top_chain_adjust,
                             .select = &top_chain_select};

ugc_dd_entry g_crv_arr_fields[] = {f_ixar("xar_id", PS_OFF(top_crv_arr, xar_id), k_intf_ids_step)};

ugc_dd_entry g_face_fields[] = {
    f_int("top_id", TF(top_id), "-1"),
    f_int("face_type", TF(face_type), "0"),
    intf_placed("p_frst_inst", TF(p_frst_inst)),
    f_ixar("trvs", TF(trvs), k_intf_ids_step),
    {.name = "top_crv_arr_arr",
     .kind = UGC_K_XAR,
     .default_text = "NULL",
     .dim1 = k_face_step,
     .after_read = &top_crv_arr_after_read,
     .before_write = &top_crv_arr_before_write,
     .after_write = &top_crv_arr_after_write,
     .elem_size = PS_SIZE(top_crv_arr),
     .members = g_crv_arr_fields,
     .member_count = count_of(g_crv_arr_fields),
     .mem_offset = TF(top_crv_arr_arr)},
    intf_placed("constraints", TF(constraints)),
    f_rec_ptr("domain", TF(domain), PS_SIZE(top_domain), g_domain_fields),
    f_int("level", TF(level), "-1"),
    f_int("processed", TF(processed), "-1"),
    f_int("attributes", TF(attributes), "-1")};

ugc_dd_entry g_topology_fields[] = {
    intf_placed("top_curves", TT(top_curves)), intf_placed("top_verts", TT(top_verts)),
    intf_placed("top_faces", TT(top_faces)),   f_int("top_id_count", TT(top_id_count), "-1"),
    f_int("max_level", TT(max_level), "-1"),   f_int("attributes", TT(attributes), "1"),
    f_dbl("model_eps", TT(model_eps), "-1.0")};
ugc_dd_entry g_topology = {.name = "topology_data",
                           .kind = UGC_K_PTR,
                           .default_text = "NULL",
                           .after_read = &topology_after_read,
                           .before_write = &topology_before_write,
                           .after_write = &topology_after_write,
                           .elem_size = PS_SIZE(top_topology),
                           .members = g_topology_fields,
                           .member_count = count_of(g_topology_fields),
                           .adjust = &topology_adjust};

// The element arrays of the topology; topology_adjust places them.
ugc_dd_entry g_top_curves = {.name = "top_curves",
                             .kind = UGC_K_HUGE | UGC_K_PTR,
                             .default_text = "NULL",
                             .dim1 = k_top_array_step,
                             .before_write = &top_curve_before_write,
                             .after_write = &top_curve_after_write,
                             .elem_size = PS_SIZE(top_curve),
                             .members = g_curve_fields,
                             .member_count = count_of(g_curve_fields),
                             .adjust = &top_element_adjust};
ugc_dd_entry g_top_verts = {.name = "top_verts",
                            .kind = UGC_K_HUGE | UGC_K_PTR,
                            .default_text = "NULL",
                            .dim1 = k_top_array_step,
                            .after_read = &top_vertex_after_read,
                            .before_write = &top_vertex_before_write,
                            .after_write = &top_vertex_after_write,
                            .elem_size = PS_SIZE(top_vertex),
                            .members = g_vertex_fields,
                            .member_count = count_of(g_vertex_fields),
                            .adjust = &top_element_adjust};
ugc_dd_entry g_top_faces = {.name = "top_faces",
                            .kind = UGC_K_XAR | UGC_K_PTR,
                            .default_text = "NULL",
                            .dim1 = k_face_step,
                            .elem_size = PS_SIZE(top_face),
                            .members = g_face_fields,
                            .member_count = count_of(g_face_fields),
                            .adjust = &top_element_adjust};

// ---- The interface data record ----------------------------------------------------------------

ugc_dd_entry g_intf_fields[] = {
    f_int("type", ID(type), "0"),
    intf_wtext("filename", ID(filename), INTF_FILENAME_LEN),
    f_dbl("model_size", ID(model_size), "0.0"),
    f_dbl("model_eps", ID(model_eps), "0.0"),
    f_int("make_solid_feature", ID(make_solid_feature), "0"),
    intf_alias("op_type", ID(make_solid_feature)),
    intf_placed("time_stamp", ID(time_stamp)),
    f_int("source_rev_number", ID(source_rev_number), "0"),
    f_int("potentially_modified", ID(potentially_modified), "0"),
    f_int("reread", ID(reread), "0"),
    f_rec_xar("layers", ID(layers), PS_SIZE(intf_data_layer), g_intf_layer_fields, k_intf_step,
              UGC_K_XAR | UGC_K_PTR),
    f_ixar("quilt_ids", ID(quilt_ids), k_intf_step),
    f_rec_xar("item_names", ID(item_names), PS_SIZE(intf_item_name), g_item_name_fields,
              k_intf_step, UGC_K_XAR | UGC_K_PTR),
    [] {
        ugc_dd_entry e = f_rec_xar("bsrf_bkps", ID(bsrf_bkps), PS_SIZE(intf_bsrf_bkp),
                                   g_bsrf_bkp_fields, k_intf_step, UGC_K_XAR | UGC_K_PTR);
        e.before_write = &bsrf_bkp_before_write;
        e.adjust = &bsrf_bkp_adjust;
        return e;
    }(),
    intf_alias("ignore_topobus", ID(type)),
    intf_alias("vkl_vrev_num", ID(type)),
    intf_alias("vkl_vrev_time", ID(type)),
    intf_alias("vkl_vforced_outofdate", ID(type)),
    intf_alias("vkl_verr", ID(type)),
    intf_wtext("config_name", ID(config_name), INTF_FILENAME_LEN),
    intf_alias("vkl_asm_level", ID(type)),
    f_int("op_type_crctd", ID(op_type_crctd), "0"),
    f_int("ignore_topobus_crctd", ID(ignore_topobus_crctd), "0"),
    f_int("vkl_vrev_num_crctd", ID(vkl_vrev_num_crctd), "0"),
    f_int("vkl_vrev_time_crctd", ID(vkl_vrev_time_crctd), "0"),
    f_int("vkl_vforced_outofdate_crctd", ID(vkl_vforced_outofdate_crctd), "0"),
    f_int("vkl_verr_crctd", ID(vkl_verr_crctd), "0"),
    f_int("vkl_asm_level_crctd", ID(vkl_asm_level_crctd), "0"),
    intf_placed("topology_data", ID(topology_data))};

ugc_dd_entry g_intf = {.name = "(intf_data)",
                       .kind = UGC_K_PTR,
                       .default_text = "NULL",
                       .elem_size = PS_SIZE(intf_data),
                       .members = g_intf_fields,
                       .member_count = count_of(g_intf_fields),
                       .adjust = &intf_data_adjust};

} // namespace intf_dd

using namespace intf_dd;

extern "C" {

ugc_dd_entry* intf_data_entry(void) {
    return &g_intf;
}

ugc_dd_entry* intf_dd_find_record(const char* name) {
    if (name == nullptr)
        return nullptr;
    static const struct {
        const char* name;
        ugc_dd_entry* entry;
    } records[] = {{"(intf_data)", &g_intf},
                   {"topology_data", &g_topology},
                   {"top_curves", &g_top_curves},
                   {"top_verts", &g_top_verts},
                   {"top_faces", &g_top_faces},
                   {"p_frst_crv", &g_crv_chain},
                   {"p_frst_inst", &g_inst_chain},
                   {"constraints", &g_constraints},
                   {"face_data", &g_face_inst_fields[k_face_data_field]}};
    for (const auto& r : records)
        if (std::strcmp(name, r.name) == 0)
            return r.entry;
    for (const char* field : {"layers", "item_names", "bsrf_bkps"})
        if (std::strcmp(name, field) == 0)
            return ugc_find_dd_entry(&g_intf, field);
    return nullptr;
}

ugc_dd_entry* intf_data_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr)
        return nullptr;
    ugc_replace_entry(record, "time_stamp", pobj_time_stamp_entry(), ID(time_stamp));
    ugc_replace_entry(record, "topology_data", &g_topology, ID(topology_data));
    return nullptr;
}

ugc_dd_entry* topology_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr)
        return nullptr;
    ugc_replace_entry(record, "top_curves", &g_top_curves, TT(top_curves));
    ugc_replace_entry(record, "top_verts", &g_top_verts, TT(top_verts));
    ugc_replace_entry(record, "top_faces", &g_top_faces, TT(top_faces));
    return nullptr;
}

ugc_dd_entry* top_element_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr)
        return nullptr;
    ugc_replace_entry(record, "constraints", &g_constraints, -1);
    ugc_replace_entry(record, "p_frst_crv", &g_crv_chain, -1);
    ugc_replace_entry(record, "p_frst_inst", &g_inst_chain, -1);
    return nullptr;
}

ugc_dd_entry* top_chain_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr)
        return nullptr;
    g_ring_head = nullptr;
    ugc_replace_entry(record, "p_next_crv", &g_crv_chain, CI(p_next_crv));
    ugc_replace_entry(record, "p_next_inst", &g_inst_chain, FI(p_next_inst));
    return nullptr;
}

ugc_dd_entry* bsrf_bkp_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr)
        return nullptr;
    if (ugc_dd_entry* length = ugc_find_dd_entry(record, "patch_length"); length != nullptr)
        length->ext_addr = &g_patch_length;
    return nullptr;
}

} // extern "C"

// The macros above are this file's own: a unity batch goes on with the next file.
#undef ID
#undef LY
#undef IT
#undef BK
#undef BS
#undef TC
#undef CI
#undef TV
#undef TF
#undef FI
#undef CO
#undef TT
