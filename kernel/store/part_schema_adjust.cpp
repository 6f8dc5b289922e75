// Per-file adjusts of the part, feature and id-table records: what changes with the version of
// the file being written or read, and the definitions that depend on what the host has bound.
// Adjusts are shared between "Solid" and its section views: a field the record does not list is
// simply not found, and nothing changes for it.
#include "part_schema_internal.h"

#include <hooks/hooks.h>
#include <qb/report.h>
#include <store/model_file.h>
#include <store/part_accuracy.h>

#include <climits>
#include <cstring>
#include <initializer_list>

using namespace part_dd;

namespace part_dd {

part_read_scratch g_part_scratch = {};

} // namespace part_dd

namespace {

// Without a file the current form applies: newer than every version named here.
int32_t version_of(const ugc_file* file) {
    return file != nullptr ? ugc_file_get_version(file) : INT32_MAX;
}

void part_replace(ugc_dd_entry* record, const char* name, const ugc_dd_entry& def) {
    ugc_replace_entry(record, name, &def, -1);
}

// The model type a file holds by default: that of the model being handled.
void model_type_default(ugc_dd_entry* record) {
    ugc_dd_entry* type = ugc_find_dd_entry(record, "type");
    if (type == nullptr)
        return;
    const sld_part* part = get_cur_part();
    type->default_text = part != nullptr && part->type == MODEL_TYPE_ASSEMBLY ? "1" : "2";
}

// The feature list: the host's feature record when one is bound, else the library's own.
ugc_dd_entry* feature_list_record() {
    ugc_dd_entry* bound = ddf_feature_record_g();
    return bound != nullptr ? bound : &g_feature_record;
}

ugc_dd_entry layer_list_entry() {
    return f_rec_xar("layer_list", 0, PS_SIZE(layer_entry), g_layer_fields);
}

ugc_dd_entry merged_srfs_entry() {
    return with_after_read(f_rec_xar("merged_srfs", 0, PS_SIZE(merged_srf*), g_merged_list_fields),
                           &merged_srfs_after_read);
}

void feature_list_fields(ugc_dd_entry* record) {
    part_replace(record, "first_feat_ptr", *feature_list_record());
    part_replace(record, "layer_list", layer_list_entry());
    part_replace(record, "merged_srfs", merged_srfs_entry());
    ugc_dd_entry footer = f_rec_ptr("footer", 0, PS_SIZE(part_footer), g_footer_fields);
    footer.adjust = &footer_adjust;
    footer.after_read = &footer_after_read;
    part_replace(record, "footer", footer);
    part_replace(
        record, "id_owner_cache",
        f_rec_ptr("id_owner_cache", 0, PS_SIZE(id_owner_cache_stored), g_owner_cache_fields));
}

} // namespace

namespace part_dd {

ugc_dd_entry* full_data_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (ddi_gmodel_fulldata_bind_g(record, file) == HK_SCHEMA_OWN)
        ddi_gmodel_fulldata(record, file);
    return nullptr;
}

} // namespace part_dd

extern "C" {

ugc_dd_entry* solid_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    ugc_dd_entry quilts =
        f_rec_xar("quilt_list_array", 0, PS_SIZE(quilt_list_item), g_quilt_list_fields,
                  k_quilt_list_step, UGC_K_ABSENT | UGC_K_EXTERNAL | UGC_K_XAR);
    quilts.ext_addr = &g_part_scratch.quilt_list;
    part_replace(record, "quilt_list_array", quilts);
    model_type_default(record);
    feature_list_fields(record);
    full_data_adjust(record, file);
    return nullptr;
}

ugc_dd_entry* sld_basic_data_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record != nullptr)
        model_type_default(record);
    return nullptr;
}

ugc_dd_entry* sld_basic_text_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    // Older files of this very product held no material and mass data in this section.
    const bool old_own = file != nullptr &&
                         ugc_file_get_version(file) <= PART_VERS_MATERIAL_OLD_LAST &&
                         ugc_file_get_prod_id(file) == get_quarnel_product_id_g();
    for (const char* name :
         {"mat_name_ptr", "material_arr", "assem_mass_prop_ptr", "mass_prop_ptr", "assign_mp_ptr"})
        set_kind_bits(record, name, UGC_K_ABSENT, old_own);
    return nullptr;
}

ugc_dd_entry* sld_entities_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr)
        return nullptr;
    ugc_dd_entry ents = f_rec_xar("all_feat_ents", 0, PS_SIZE(feat_ents_stored),
                                  g_all_feat_ents_fields, 0, UGC_K_EXTERNAL | UGC_K_XAR);
    ents.ext_addr = &g_part_scratch.all_feat_ents;
    part_replace(record, "act_feat_ents", ents);
    if (g_entity_ptr != nullptr) {
        ugc_dd_entry holder = ents;
        holder.members = g_all_feat_ents_fields;
        ugc_replace_entry(&holder, "entity_ptr", g_entity_ptr,
                          PS_OFF(feat_ents_stored, entity_ptr));
    }
    return nullptr;
}

ugc_dd_entry* sld_features_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record != nullptr)
        feature_list_fields(record);
    return nullptr;
}

ugc_dd_entry* sld_neut_part_adjust(ugc_dd_entry* record, ugc_file*) {
    ugc_dd_entry* neutral = ddf_neutral_part_g();
    if (record == nullptr || neutral == nullptr)
        return nullptr;
    ugc_dd_entry* field = ugc_replace_entry(record, "neut_part", neutral, -1);
    ugc_dd_entry* layers = ddf_neut_layers_g();
    if (field != nullptr && layers != nullptr)
        ugc_replace_entry(field, "layers", layers, -1);
    return nullptr;
}

ugc_dd_entry* sld_neut_assem_adjust(ugc_dd_entry* record, ugc_file*) {
    ugc_dd_entry* neutral = ddf_neutral_assem_g();
    if (record == nullptr || neutral == nullptr)
        return nullptr;
    ugc_dd_entry* field = ugc_replace_entry(record, "neut_assem", neutral, -1);
    ugc_dd_entry* members = ddf_neut_members_g();
    if (field != nullptr && members != nullptr)
        ugc_replace_entry(field, "members", members, -1);
    return nullptr;
}

ugc_dd_entry* ddi_gmodel_fulldata(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr)
        return nullptr;
    ugc_dd_entry merged = merged_srfs_entry();
    merged.kind |= UGC_K_ABSENT;
    part_replace(record, "merged_srfs", merged);
    ugc_dd_entry shifts = f_rec_xar("cri_shift_layout", 0, PS_SIZE(cri_shift_layout),
                                    g_cri_shift_fields, 0, UGC_K_XAR | UGC_K_ABSENT);
    part_replace(record, "cri_shift_layout_arr", shifts);
    // The referenced parts: chained records, held in a growable array.
    ugc_dd_entry ref_parts =
        f_rec_xar("ref_part_elem", 0, PS_SIZE(ref_part_elem), g_ref_part_fields, 0,
                  UGC_K_ATTR_2000000 | UGC_K_CHAINED | UGC_K_PTR | UGC_K_XAR);
    ugc_dd_entry* placed = ugc_replace_entry(record, "ref_part_table", &ref_parts, -1);
    if (placed != nullptr) {
        // The host's records inside a referenced part, when it has bound them.
        if (ugc_dd_entry* simpl = ddf_simpl_rep_g(); simpl != nullptr)
            ugc_replace_entry(placed, "simpl_rep", simpl, -1);
        if (ugc_dd_entry* user = ddf_ref_id_user_g(); user != nullptr)
            ugc_replace_entry(placed, "ref_id_user", user, -1);
    }
    return nullptr;
}

ugc_dd_entry* footer_adjust(ugc_dd_entry* record, ugc_file*) {
    if (record == nullptr)
        return nullptr;
    ugc_replace_entry(record, "foot_first_feat_ptr", feature_list_record(),
                      PS_OFF(part_footer, foot_first_feat_ptr));
    const ugc_dd_entry layers = layer_list_entry();
    ugc_replace_entry(record, "foot_layer_list", &layers, PS_OFF(part_footer, foot_layer_list));
    return nullptr;
}

ugc_dd_entry* feature_record_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    // Both entity forms share one place; the pointer form is never read from the record itself.
    if (g_entity_ptr != nullptr) {
        ugc_dd_entry* ptr = ugc_replace_entry(record, "entity_ptr", g_entity_ptr, -1);
        if (ptr != nullptr)
            ptr->kind |= UGC_K_ABSENT;
    }
    if (g_entity_list != nullptr)
        ugc_replace_entry(record, "entity", g_entity_list, -1);
    ugc_replace_entry(record, "next_feat_ptr", record, PS_OFF(td_feature_record, next_feat_ptr));
    ugc_replace_entry(record, "idtab_ptr", &g_fid_tab, -1);
    if (void* section = void_ddf_gsection_g(); section != nullptr)
        ugc_replace_entry(record, "gsec_ptr", static_cast<ugc_dd_entry*>(section), -1);
    ugc_re_place_rec_ptr_entry_aux_g(record, file);

    ugc_dd_entry* intf = ddi_intf_dat_ptr_bind_g();
    g_dat_alternatives[1] = intf != nullptr ? *intf : g_intf_data_empty;
    const ugc_dd_entry dat = {.name = "dat_ptr",
                              .kind = UGC_K_CHOICE | UGC_K_PTR,
                              .default_text = "NULL",
                              .members = g_dat_alternatives,
                              .member_count = count_of(g_dat_alternatives),
                              .select = &dat_ptr_select};
    ugc_replace_entry(record, "dat_ptr", &dat, PS_OFF(td_feature_record, dat_ptr));

    // Old files' parents and dependent dimensions go to scratch arrays that the after-read frees.
    if (ugc_dd_entry* parents = ugc_find_dd_entry(record, "parent_table"); parents != nullptr) {
        parents->kind |= UGC_K_EXTERNAL;
        parents->ext_addr = &g_part_scratch.parent_table;
    }
    if (ugc_dd_entry* dims = ugc_find_dd_entry(record, "dep_dims_array"); dims != nullptr) {
        dims->kind |= UGC_K_EXTERNAL;
        dims->ext_addr = &g_part_scratch.dep_dims_array;
    }
    return nullptr;
}

ugc_dd_entry* feat_type_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    const int32_t version = version_of(file);
    if (version > PART_VERS_FEAT_ATTR_SINGLE_LAST) {
        // The number of attribute words grew with the releases; a file holds as many as its
        // release wrote.
        const int32_t words = version <= PART_VERS_ATTR_4_LAST   ? 4
                              : version <= PART_VERS_ATTR_5_LAST ? 5
                              : version <= PART_VERS_ATTR_6_LAST ? 6
                                                                 : FEAT_ATTR_WORDS;
        part_replace(record, "attributes",
                     {.kind = UGC_K_FILE_LEN | UGC_K_INT32, .default_text = "0", .dim1 = words});
    } else {
        part_replace(record, "attributes",
                     {.kind = UGC_K_EXTERNAL | UGC_K_INT32,
                      .default_text = "0",
                      .ext_addr = &g_part_scratch.feat_type_attributes});
    }
    ugc_dd_entry choice =
        f_rec_ptr("param_choice_ptr", 0, PS_SIZE(feat_param_choice), g_param_choice_fields);
    choice.adjust = &param_choice_adjust;
    choice.after_read = &param_choice_after_read;
    part_replace(record, "param_choice_ptr", choice);
    return nullptr;
}

ugc_dd_entry* param_choice_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    if (version_of(file) > PART_VERS_MISC_CHOICE_SINGLE_LAST)
        part_replace(record, "misc_choice", f_iarr("misc_choice", 0, FEAT_MISC_CHOICE_WORDS, "0"));
    else
        part_replace(record, "misc_choice",
                     {.kind = UGC_K_EXTERNAL | UGC_K_INT32,
                      .default_text = "0",
                      .ext_addr = &g_part_scratch.misc_choice});
    return nullptr;
}

ugc_dd_entry* fid_tab_adjust(ugc_dd_entry* record, ugc_file* file) {
    if (record == nullptr)
        return nullptr;
    const int32_t version = version_of(file);
    const bool counted =
        version <= PART_VERS_PAR_IDS_COUNTED_LAST || version == PART_VERS_PAR_IDS_COUNTED_ONLY;
    if (counted)
        part_replace(record, "par_id_tab",
                     {.kind = UGC_K_COUNTED | UGC_K_INT32,
                      .default_text = "NULL",
                      .count_field = "par_size"});
    else
        part_replace(record, "par_id_tab", f_ixar("par_id_tab", 0));
    fid_tab_read_scratch& s = g_fid_scratch;
    const struct {
        const char* name;
        void* place;
    } outside[] = {{"par_size", &s.par_size},          {"cr_flags", &s.cr_flags},
                   {"more_cr_flags", s.more_cr_flags}, {"srf_id_arr", &s.srf_id_arr},
                   {"srf_id_tab", &s.srf_id_tab},      {"edg_id_arr", &s.edg_id_arr},
                   {"edg_id_tab", &s.edg_id_tab},      {"misc_id_tab", &s.misc_id_tab},
                   {"lo_id_tab", &s.lo_id_tab}};
    for (const auto& o : outside)
        if (ugc_dd_entry* field = ugc_find_dd_entry(record, o.name); field != nullptr)
            field->ext_addr = o.place;
    return nullptr;
}

ugc_dd_entry* dat_ptr_select(ugc_dd_entry* choice, void* record) {
    // The engine asks with the record that holds the choice, the feature; the kind is the first
    // word of the feature's data record.
    const auto* feature = static_cast<const td_feature_record*>(record);
    if (feature == nullptr || feature->dat_ptr == nullptr)
        return nullptr;
    ugc_dd_entry* alternatives =
        choice != nullptr && choice->members != nullptr ? choice->members : g_dat_alternatives;
    int32_t kind = 0;
    std::memcpy(&kind, feature->dat_ptr, sizeof kind);
    if (kind == FEAT_DAT_COMPONENT)
        return &alternatives[0];
    if (kind == FEAT_DAT_INTERFACE)
        return &alternatives[1];
    return nullptr;
}

} // extern "C"
