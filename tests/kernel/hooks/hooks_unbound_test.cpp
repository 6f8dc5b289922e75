// Hooks with nothing bound: every hook answers its default, the reporting hooks report, and a
// binding made after a hook's first call is never seen.
#include <hooks/hooks.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "hook_test_support.h"

namespace {

struct catalogue_row {
    const char* name;
    intptr_t answer; // called with value-initialised arguments (null pointers, zeros)
};

std::vector<catalogue_row> call_every_hook() {
    std::vector<catalogue_row> rows;
#define HOOK_KEYED(name, key, form, result, dflt, bound, ...)                                      \
    rows.push_back({#name, hk_call_zero(&name)});
#define HOOK_VARIADIC(name, key, result, dflt, bound, ...)                                         \
    rows.push_back({#name, hk_call_zero(&name)});
#define HOOK_IDENTITY(name) rows.push_back({#name, hk_call_zero(&name)});
#include <hooks/hook_table.def>
#undef HOOK_IDENTITY
#undef HOOK_VARIADIC
#undef HOOK_KEYED
    return rows;
}

// The unbound answers other than 0, null or nothing, as the host interface states them. Hooks
// whose own default needs kernel code that is not there yet answer the generic failure 26.
const std::map<std::string, intptr_t> non_zero_defaults = {
    {"clrMgrKdmFind", -1},
    {"flex_partkey_add", -1},     // no key without the host
    {"is_check_abs_accuracy", 1}, // the accuracy checks apply unless a host switches them off
    {"is_fixed_abs_accuracy", 1},
    {"TalSolidTemplateCreate", -8},
    {"dbname_add_2nd", -1},
    {"recompute_regen_intf_assem", 1},
    {"assem_has_no_geom", 1},
    {"in_assembly_mode", 1},
    {"feature_from_same_family", 1}, // two null models are the same record
    {"set_retrieving_g_neutral", 1},
    {"model_mp_compute", 26},
    {"part_mp_compute", 26},
    {"get_feat_tab_operation", 1},
    {"should_regen_noncomp_feat", 1},
    {"should_fail_geom_check_for_feat", 1},
    {"get_cur_kdm_mode", -1},
    {"get_relsym_set_id", -1},
    {"fttab_misc_flag", 0x10000},
    {"get_axis_def_name_count", 100},
    {"clear_axis_def_names", 100},
    {"get_ref_hist_and_owner", 26},
    {"id_to_feat", 4}, // the store's owner search finds nothing without a part
    {"get_default_ext_ref_memb", 4},
    {"pat_get_leader", 4},
    {"set_sheetm_type", 4},
    {"h_draft_talcall", 26},
    {"collect_edges_from_to_oses_talcall", 26},
    {"get_linked_onsided_edges_next_talcall", 26},
    {"ext_or_retrim_for_part_shell_talcall", 26},
    {"append_geom_list_to_ppg", 26},
    {"is_edge_in_linked_oses", 26},
    {"rem_attach_new_lists", 26},
    {"reconstruct_geometry_dbg", 26},
    {"check_bad_end_faces", 4},
    {"init_tu_options", 4},
    {"prepare_contour_filter", 4},
    {"find_first_last_pulled", 4},
    {"list_feat_neigh_srfs_for_2nd_split", 4},
    {"section_orient", 100},
    {"choose_trim", 26},
    {"reflection_fcn", 1}, // asked about a null function
    {"const_angle_fcn", 1},
    {"reparm_split_srf_parm", 137},
    {"intf_fillet_srf_parm", 137},
    {"eval_frgnsrf_limit", 137},      // the plain evaluation stands in
    {"reparm_split_srf_outline", 26}, // the caller computes the box itself
    {"intf_fillet_srf_outline", 26},
    {"process_gerror_swp_short_edges", -1},
    {"check_traced_call", 1},
    {"get_component_id", -1}, // no member
    // The library's own colour, name and layer store refuses a null model, colour or slot.
    {"set_object_layer", 100},
    {"change_elem_color", 100},
    {"change_elem_color_placement", 100},
    {"intf_get_colored_id", -1},
    {"intf_get_colored_color_index", -1},
    {"tal_get_texture_name", 1},
    {"intf_add_db_name", 100},
    {"update_intf_name_n_parm", 100},
    {"get_model_layer_array_ptr", 100},
    {"create_named_layer_low", -1},
    {"set_object_named_layer_", 100},
    {"get_operation_of_layer", -1},
    {"get_saved_operation_of_layer", -1},
    {"get_user_id_of_layer_", -1},
    {"get_id_of_layer", -1},
    {"add_feat_smtl_side_srf_info_talcall", 26},
    {"set_datum_envlp_n_lines", 26},
    // Section-entity behaviour switches count as on while nothing is bound.
    {"is_eval_by_length_delta", 1},
    {"is_eval_by_length_new_tess", 1},
    {"is_new_ent_to_pln", 1},
    {"is_new_ent_outln", 1},
    {"is_ent_in_pl_3pnt_spline", 1},
    {"fix_eval_cmpcrv_g", 1},
    {"norm_to_cir_analyt_g", 1},
    {"more_ents_in_plane_g", 1},
    {"more_check_arc_ders_g", 1},
    {"is_new_best_average_arc", 1},
    {"fix_crv_x_crv_at_end", 1},
    {"conic_to_poly_fix", 1},
    {"fix_crv_x_crv_at_ends", 1},
    {"fix_crvxcrv_paral_case", 1},
    {"conic_to_poly_fix2", 1},
    {"fix_crv_x_crv_at_end_add", 1},
    {"fix_at_ends_closed_ent", 1},
    {"entity_to_approx_polyline_fix", 1},
    {"fix_crveq_plane", 1},
    {"fix_at_ends_closed_ent_end", 1},
    {"handle_periodic_uv_crv", 1},
    {"fix_sample_for_conic", 1},
    {"ent_plln_fix_npnts", 1},
    {"ent_plln_fix_max_npnts", 1},
    {"eval_cmpcrv_by_len_fix", 1},
    {"eval_ellipse_by_len_fix", 1},
    {"dont_deform_csys", 1},
    {"stable_adjust_angle_g", 1},
    {"fill_ellipse_params_fixed_g", 1},
    {"deform_arc_fixed", 1},
    {"new_norm_to_ent_guess", 1},
    {"srev_parm_fixes", 1},
    {"norm_to_ent_repar_ent", 1},
    {"better_proj_crvfreq", 1},
    {"more_srev_fixes", 1},
    {"is_place_same_ents_fix", 1},
    {"shift_ent_bnd_cond_fix", 1},
    {"is_new_num_line_x_ent_tol", 1},
    {"correct_ent_x_ent_eps", 1},
    {"fix_trim_cmpcrv", 1},
    {"norm_to_ent_big_par_fix", 1},
    {"check_and_trim_any_ent", 1},
    {"check_trf_arc_flip", 1},
    {"should_xform_kdm_arc_or_e_circle", 1},
    {"uvcrv_seg_pnts_fixed", 1},
    {"periodic_spline_outline_fixed", 1},
    {"equal_arcs_fixed", 1},
    {"same_spline_fixed", 1},
    {"full_ellipse_trf_bind_fixed", 1},
    {"float_equal_eps_zero_eps_g", 1}, // two values count as equal
    {"rg_entity_outline", 100},        // no outline made
    {"copy_geom_w_contours_g", 26},    // nothing copied
    {"is_cur_dwg_version_attr_739731", 1},
    {"is_cur_dwg_version_attr_outl22", 1},
    {"is_cur_dwg_version_attr_1186407", 1},
    {"is_cur_dwg_version_attr_1299320", 1},
    {"is_cur_dwg_version_attr_1170520", 1},
    {"get_uv_ent_num_steps_g", -1}, // the caller counts the steps itself
    {"deform_uv_curve_g", 26},
    {"transform_frame_g", 26},
    {"copy_datum_ent", 232}, // asks for a plain copy
    {"dgm_get_wire_length", 26},
    {"nsket_eval_nth_relation", 26},
    {"init_fulldata_geom_ddt_bind_g", -1}, // the library runs its own set-up
    {"ddi_gmodel_fulldata_bind_g", -1},    // and its own adjust
    {"get_name_list_sub_class_type", 2},   // the plain sub-class
    {"init_tal_feat_host", -1},            // the kernel sets the new feature's local data
    {"shrink_key_array", -1},              // the kernel trims the key table itself
    {"clean_tal_feat", 13},                // the kernel's own path runs
    {"shrsrf_reset_other_ids_g", 13},
    // The interface side's own defaults, asked about nothing.
    {"get_def_name", 100},             // a type with no default name
    {"add_intf_assem_component", 92},  // no assembly
    {"apply_memb_scale_low", 92},      // no model, no member
    {"set_feature_type", -1},          // no feature: no previous type
    {"allplins", 92},                  // no placement
    {"compute_intf_feat_outline", 92}, // no model
    {"get_model_outline", 4},          // no model
    {"reset_part_outline", 92},        // no model
    {"TalMaterialCreate", -2},         // no model
    {"TalMaterialCurrentSet", -2},     // no material
    {"csys_for_intf_feat", 100},       // no model: no default feature
    {"add_intf_default_csys", 100},
    {"get_first_obj_id_intf_layer", -1}, // no model: no layer holds the item
};

// Unbound hooks that answer a text: asked about nothing, the empty text.
const char* const empty_text_defaults[] = {"talmenu_type_string", "get_model_name"};

TEST(HooksUnbound, EveryHookOfTheCatalogueAnswersItsDefault) {
    testing::internal::CaptureStderr();
    std::vector<catalogue_row> rows = call_every_hook();
    testing::internal::GetCapturedStderr();

    std::map<std::string, intptr_t> seen;
    for (const catalogue_row& row : rows) {
        const bool text = std::find_if(std::begin(empty_text_defaults),
                                       std::end(empty_text_defaults), [&](const char* n) {
                                           return std::string(n) == row.name;
                                       }) != std::end(empty_text_defaults);
        if (text) {
            ASSERT_NE(row.answer, 0) << row.name;
            EXPECT_EQ(*reinterpret_cast<const char16_t*>(row.answer), u'\0') << row.name;
            EXPECT_TRUE(seen.emplace(row.name, row.answer).second) << "two rows named " << row.name;
            continue;
        }
        auto expected = non_zero_defaults.find(row.name);
        intptr_t want = expected == non_zero_defaults.end() ? 0 : expected->second;
        EXPECT_EQ(row.answer, want) << row.name;
        EXPECT_TRUE(seen.emplace(row.name, row.answer).second) << "two rows named " << row.name;
    }
    for (const auto& [name, answer] : non_zero_defaults) {
        EXPECT_TRUE(seen.count(name)) << name << " is missing from the catalogue";
    }
}

TEST(HooksUnbound, ReportingHooksReportAtEveryCallUnderTheirOwnName) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(h_draft_talcall(nullptr, nullptr, nullptr, nullptr, nullptr), K_FAILED);
    EXPECT_EQ(h_draft_talcall(nullptr, nullptr, nullptr, nullptr, nullptr), K_FAILED);
    EXPECT_EQ(cr_swp_miter_rger_talcall(nullptr, nullptr, nullptr), 0);
    linked_oses_xarr_free(nullptr);
    EXPECT_EQ(is_smtl_pairs_active(), 0);
    EXPECT_EQ(add_feat_smtl_side_srf_info_talcall(14), K_FAILED);
    std::string out = testing::internal::GetCapturedStderr();

    EXPECT_EQ(count_of(out, "unbound function"), 6) << out;
    EXPECT_EQ(count_of(out, "add_feat_smtl_side_srf_info_talcall"), 1) << out;
    EXPECT_EQ(count_of(out, "h_draft_talcall"), 2) << out;
    EXPECT_EQ(count_of(out, "cr_swp_miter_rger_talcall"), 1) << out;
    EXPECT_EQ(count_of(out, "linked_oses_xarr_free"), 1) << out;
    EXPECT_EQ(count_of(out, "is_smtl_pairs_active"), 1) << out;
}

TEST(HooksUnbound, QuietAndStandardHooksDoNotReport) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(check_traced_call(nullptr), 1);
    EXPECT_EQ(choose_trim(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), K_FAILED);
    EXPECT_EQ(get_cur_kdm_mode(), -1);
    disp_approx_blend_data(nullptr, 3, 4);
    EXPECT_EQ(lsq_check_result(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(is_zdl_class_a_wek40_enable(), 0);
    offset_warn_inverted_srf();
    shell_warn_self_int();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(HooksUnbound, SetUpFaultsAreReportedAtEveryCallAndTheCallerCarriesOn) {
    testing::internal::CaptureStderr();
    int data = 0;
    EXPECT_EQ(reread_intf_feat_geom(nullptr, 1, &data), nullptr);
    EXPECT_EQ(reread_intf_feat_geom(nullptr, 1, &data), nullptr);
    EXPECT_EQ(in_back_of_xsec_g(&data, nullptr, 0), 0);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(out, "reread_intf_feat_geom_ipt"), 2) << out;
    EXPECT_EQ(count_of(out, "don't touch this!"), 2) << out;
    EXPECT_EQ(count_of(out, "in_back_of_xsec_g"), 1) << out;
    EXPECT_EQ(count_of(out, "algorithmic flaw"), 1) << out;
}

TEST(HooksUnbound, SectionEntitySetUpFaultsAreReportedUnderTheCallersNames) {
    testing::internal::CaptureStderr();
    clean_dimv_node(nullptr);
    release_attach_point(nullptr);
    EXPECT_EQ(frame_axis_entity_g(nullptr, 0, 0), nullptr);
    EXPECT_EQ(deform_uv_curve_g(nullptr, nullptr, nullptr, nullptr), K_FAILED);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(out, "attempt to clean a DIMEN outside tal."), 1) << out;
    EXPECT_EQ(count_of(out, "clean_entity"), 1) << out;
    EXPECT_EQ(count_of(out, "attempt to clean datum ent outside tal."), 1) << out;
    EXPECT_EQ(count_of(out, "clean_datum_ent"), 1) << out;
    EXPECT_EQ(count_of(out, "frame_axis_entity not bound"), 1) << out;
    EXPECT_EQ(count_of(out, "enttools"), 1) << out;
    EXPECT_EQ(count_of(out, "deform_uv_curve() not bound"), 1) << out;
    EXPECT_EQ(count_of(out, "deform_3d_entity"), 1) << out;
}

TEST(HooksUnbound, DefaultsWriteTheirOutArguments) {
    int32_t orientation = 7;
    EXPECT_EQ(section_orient(nullptr, nullptr, &orientation), K_NONE_FOUND);
    EXPECT_EQ(orientation, 0);

    int32_t operation = -5;
    EXPECT_EQ(get_feat_tab_operation(nullptr, &operation), 1);
    EXPECT_EQ(operation, 2);

    int32_t value = 9;
    EXPECT_EQ(get_parent_assembly(nullptr, nullptr, &value), nullptr);
    EXPECT_EQ(value, 0);

    int32_t pattern_data = 9;
    EXPECT_EQ(pat_memb_for_topology(nullptr, nullptr, &pattern_data), 0);
    EXPECT_EQ(pattern_data, 0);

    int32_t dummy = 0;
    auto* stale_feature = reinterpret_cast<td_feature_record*>(&dummy);
    td_feature_record* feature = stale_feature;
    EXPECT_EQ(get_smt_thk_ft_if_bnd(nullptr, &feature), 0);
    EXPECT_EQ(feature, nullptr);

    int32_t* ids = &dummy;
    EXPECT_EQ(collect_feat_refs(nullptr, nullptr, 5, &ids), 0);
    EXPECT_EQ(ids, nullptr);

    // id_to_feat clears the out feature before anything answers.
    feature = stale_feature;
    int32_t type = 3;
    EXPECT_EQ(id_to_feat(nullptr, 12, &type, &feature), K_NOT_FOUND);
    EXPECT_EQ(feature, nullptr);
}

TEST(HooksUnbound, LayerEnvironmentIsClearedToItsSizeAndNoFurther) {
    unsigned char env[40];
    std::fill(env, env + 40, 0xAB);
    EXPECT_EQ(fill_model_layer_env(nullptr, nullptr, env), 0);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(env[i], 0) << i;
    }
    for (int i = 32; i < 40; ++i) {
        EXPECT_EQ(env[i], 0xAB) << i;
    }
}

TEST(HooksUnbound, ComponentPlacementIsTheIdentityTransform) {
    double m[4][3];
    for (auto& row : m) {
        std::fill(row, row + 3, 5.0);
    }
    EXPECT_EQ(get_component_local_sys(nullptr, m), 0);
    const double identity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(m[i][j], identity[i][j]) << i << "," << j;
        }
    }
}

TEST(HooksUnbound, ValueDefaultsThatDependOnTheArguments) {
    EXPECT_EQ(get_reparm_split_srf_max_grid(nullptr, 12), 12);
    EXPECT_EQ(get_proc_offset_srf_max_grid(nullptr, 30), 30);

    int32_t a = 0, b = 0;
    auto* first = reinterpret_cast<sld_part*>(&a);
    auto* second = reinterpret_cast<sld_part*>(&b);
    EXPECT_EQ(feature_from_same_family(first, nullptr, first), 1);
    EXPECT_EQ(feature_from_same_family(first, nullptr, second), 0);

    // Two bodies under one key keep their own defaults.
    EXPECT_EQ(dbname_add(nullptr, 1, 62, "A"), 0);
    EXPECT_EQ(dbname_add_2nd(nullptr, 1, 62, "A"), -1);
    EXPECT_EQ(check_bad_end_faces(nullptr, nullptr), K_NOT_FOUND);
    EXPECT_EQ(check_bad_end_faces_2nd(nullptr, nullptr), 0);
}

// Without a host a model's layer is the record its key table keeps under the layer id, and the
// layer type goes to that record.
TEST(HooksUnbound, LayerIsTheRecordKeptUnderItsIdInTheModelsKeys) {
    sld_part model{};
    model.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&model, 0, DBKEY_KIND_HASHED), K_OK);
    int32_t records[2] = {};
    const int32_t first = dbkey_add_default(&model, &records[0]);
    const int32_t second = dbkey_add_default(&model, &records[1]);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(find_layer(&model, second), reinterpret_cast<intf_layer*>(&records[1]));
    EXPECT_EQ(find_layer(&model, first), reinterpret_cast<intf_layer*>(&records[0]));
    dbkey_put(&model, nullptr, first);
    EXPECT_EQ(find_layer(&model, first), nullptr);
    dbkey_release(&model);
}

TEST(HooksUnbound, FeatureAnswersForItsOwnIdWithItsObjectKind) {
    td_feature_record feature{};
    feature.id = 12;
    feature.t_feature = 3;
    struct {
        int32_t id;
        int want_answer;
        int32_t want_kind; // the out word starts at -7
    } cases[] = {
        {12, 1, 3},  // its own id
        {13, 0, -7}, // another id: no history is found, the out word is left alone
        {-1, 0, -7},
    };
    for (const auto& c : cases) {
        int32_t kind = -7;
        EXPECT_EQ(feat_srch_hist(&feature, c.id, &kind, 1, 0, 0, 0), c.want_answer) << c.id;
        EXPECT_EQ(kind, c.want_kind) << c.id;
    }
    EXPECT_EQ(feat_srch_hist(&feature, 12, nullptr, 1, 0, 0, 0), 1); // the out word is optional
    EXPECT_EQ(feat_srch_hist(nullptr, 0, nullptr, 0, 0, 0, 0), 0);
}

TEST(HooksUnbound, UserParametersOfObjectsThatHaveNoneAreNotVisited) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    struct {
        sld_part* model;
        int32_t id;
        int32_t type;
        int want;
    } cases[] = {
        {&part, 5, 47, 1},                  // an object type without parameters
        {nullptr, 5, 47, 1},                // with or without a model
        {&part, 5, MODEL_TYPE_PART, 1},     // another model of the model's own type
        {&part, -1, MODEL_TYPE_PART, 0},    // the model itself: visited, and nothing is there
        {&part, 5, MODEL_TYPE_ASSEMBLY, 0}, // an object of another type
        {nullptr, 5, MODEL_TYPE_PART, 0},   // no model to compare with
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visit_obj_usr_params(c.model, c.id, c.type, nullptr, nullptr, nullptr, nullptr),
                  c.want)
            << c.id << " " << c.type;
    }
    EXPECT_EQ(add_intf_param_w_unit(&part, 5, 3, u"D1", nullptr, nullptr), 0);
    // Nothing was added, so the model is not marked as having new parameters.
    EXPECT_EQ(get_part_attr(&part, 235), 0);
    EXPECT_EQ(part.attrib_array, nullptr);
}

// Without a host the current model of a type comes from the store: the current solid part for
// an assembly, the current part for any other type.
TEST(HooksUnbound, CurrentObjectIsTheStoresCurrentModelOfTheType) {
    sld_part part{}, solid{};
    part.type = MODEL_TYPE_PART;
    solid.type = MODEL_TYPE_ASSEMBLY;
    sld_part* const old_part = get_cur_part();
    sld_part* const old_solid = get_cur_solid_part();
    set_cur_part(&part);
    set_cur_solid_part(&solid);
    struct {
        int32_t type;
        sld_part* want;
    } cases[] = {
        {MODEL_TYPE_ASSEMBLY, &solid},
        {MODEL_TYPE_PART, &part},
        {0, &part},
        {629, &part},
        {-1, &part},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get_cur_obj(c.type), c.want) << c.type;
    set_cur_solid_part(nullptr);
    EXPECT_EQ(get_cur_obj(MODEL_TYPE_ASSEMBLY), nullptr);
    EXPECT_EQ(get_cur_obj(MODEL_TYPE_PART), &part);
    set_cur_part(old_part);
    set_cur_solid_part(old_solid);
}

TEST(HooksUnbound, ComponentModelIsTheModelItselfForAnAssemblyOrAPart) {
    struct {
        int32_t type;
        bool itself;
    } cases[] = {
        {MODEL_TYPE_ASSEMBLY, true},
        {MODEL_TYPE_PART, true},
        {MODEL_TYPE_GMODEL, false},
        {0, false},
    };
    for (const auto& c : cases) {
        sld_part model{};
        model.type = c.type;
        EXPECT_EQ(get_component_model(&model), c.itself ? &model : nullptr) << c.type;
    }
    EXPECT_EQ(get_component_model(nullptr), nullptr);
}

TEST(HooksUnbound, ComponentIdIsTheMembersFirstWord) {
    const int32_t member[3] = {4711, 2, 3};
    EXPECT_EQ(get_component_id(reinterpret_cast<const component_record*>(member)), 4711);
    EXPECT_EQ(get_component_id(nullptr), -1);
}

TEST(HooksUnbound, DatumFrameWithoutHostIsTheLibrarysEvenForAPlacedFeature) {
    int32_t placement = 0;
    td_feature_record feature{};
    feature.place_rec_ptr = reinterpret_cast<place_rec*>(&placement);
    EXPECT_EQ(set_datum_envlp_n_lines(nullptr, &feature, nullptr, nullptr), K_FAILED);
}

int host_calls = 0;
int host_choose_trim(void*, void*, void*, void*, void*, void*) {
    ++host_calls;
    return 0;
}
void host_evaluator() {}

TEST(HooksUnbound, BindingAfterTheFirstCallIsNeverSeen) {
    EXPECT_EQ(choose_trim(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), K_FAILED);
    ASSERT_NE(tal_bind("choose_trim", reinterpret_cast<tal_func>(&host_choose_trim)), 0);
    EXPECT_EQ(choose_trim(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), K_FAILED);
    EXPECT_EQ(host_calls, 0);

    EXPECT_EQ(reflection_fcn(&host_evaluator), 0);
    ASSERT_NE(tal_bind("reflection_fcn", &host_evaluator), 0);
    EXPECT_EQ(reflection_fcn(&host_evaluator), 0);
    EXPECT_EQ(reflection_fcn(nullptr), 1);
}

TEST(HooksUnbound, UncheckedHookCallsTheRegistryDefaultEntry) {
    // The registry's default entry answers 0: the model is not an instance.
    int32_t dummy = 0;
    EXPECT_EQ(is_instance(reinterpret_cast<sld_part*>(&dummy)), 0);
}

} // namespace
