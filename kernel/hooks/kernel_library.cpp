// The kernel library's initialisation and its default bindings. Its hooks reach the host and the
// interface layer only through the base library's named-function registry; what is bound here is
// what the section tools, the accuracy code and the base library look up by name.
#include <hooks/kernel_library.h>

#include <features/tweak_tangency.h>
#include <geometry/curve_ents.h>
#include <geometry/edge_eval.h>
#include <geometry/float_compare.h>
#include <geometry/frgnsrf.h>
#include <geometry/geom_outline.h>
#include <geometry/srf_print.h>
#include <geometry/srf_same.h>
#include <geometry/srf_transform.h>
#include <intersect/cntr_trace_cache.h>
#include <intersect/feat_geom_link.h>
#include <intersect/nint_cn_eqs.h>
#include <intersect/nint_fcn.h>
#include <intersect/nint_status.h>
#include <intersect/nint_tangent_dir.h>
#include <regen/entity_attr.h>
#include <regen/lo_list.h>
#include <regen/old_format.h>
#include <regen/part_backup.h>
#include <regen/quilt_state.h>
#include <regen/regen_errors.h>
#include <regen/store_geom.h>
#include <spline/splsrf_derivs.h>
#include <spline/uv_curve_ref.h>
#include <store/applinfo.h>
#include <store/dbkey.h>
#include <store/fix_bits.h>
#include <store/fix_predicates.h>
#include <store/geom_schema.h>
#include <store/id_owner.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <store/part_schema.h>
#include <store/sret_info.h>
#include <tessellation/feat_facets.h>
#include <tessellation/srf_mesh_step.h>
#include <topology/edge_iso.h>
#include <topology/edge_measures.h>
#include <topology/edge_meeting.h>
#include <topology/edge_pnt_param.h>
#include <topology/edge_pnt_rings.h>
#include <topology/edge_refined_eval.h>
#include <topology/edge_retess.h>
#include <topology/edge_types.h>
#include <topology/iso_shapes.h>
#include <topology/param_range.h>
#include <topology/ref_geoms.h>
#include <topology/srf_copy.h>
#include <topology/srf_outline.h>
#include <topology/srf_pair_tangent_dir.h>
#include <topology/srf_projection.h>
#include <topology/srf_ptr_edits.h>
#include <topology/srf_replace_uv.h>
#include <topology/srf_sing_find.h>
#include <topology/srf_sing_split.h>
#include <topology/uv_curve_period.h>
#include <topology/tangent_contact_branch.h>

#include <qb/registry.h>
#include <qb/report.h>
#include <qb/ugc_file.h>
#include <sectools/ent_foot.h>
#include <sectools/ent_schema.h>
#include <sectools/ent_type.h>
#include <sectools/ent_xform.h>

#include <kernel/status.h>

#include <span>

namespace {

// One default binding. A row without a function is a name whose function comes with a later
// part of the library: it keeps its place in the order and is passed over until then.
struct default_binding {
    const char* name;
    tal_func fn;
};

template <typename F>
tal_func as_tal(F* fn) {
    return reinterpret_cast<tal_func>(fn);
}

void bind_by_default(const char* name, tal_func fn) {
    if (fn == nullptr)
        return;
    // A host's own binding, made before the kernel first runs, wins.
    if (tal_is_bound(name) == 0)
        tal_bind(name, fn);
}

void bind_rows(std::span<const default_binding> rows) {
    for (const default_binding& row : rows)
        bind_by_default(row.name, row.fn);
}

// Switches the section tools ask for by a name of their own rather than a predicate of the fix
// catalogue.
int fix1498_spline_3pnt_in_plane(void) {
    return cur_fix_is_on(1498);
}
int fix1263_eval_by_length_new_tess(void) {
    return cur_fix_is_on(1263);
}
int fix996_eval_by_length_delta(void) {
    return cur_fix_is_on(996);
}

// The model-file repair of the base library: the library has nothing to correct, and says so
// with 1 in the one out word.
int correctfile_default(int32_t* corrected) {
    if (corrected == nullptr) {
        dbg_err_crash("correctfile_main", "null output");
        return K_INVALID_INPUT;
    }
    *corrected = 1;
    return K_OK;
}

// Trajectory frames of the sweep code, bound between the third and fourth accuracy names.
const default_binding frame_rows[] = {
    {"eval_frame_origin", nullptr}, {"transform_frame", nullptr},   {"trim_frame", nullptr},
    {"ddf_frame", nullptr},         {"frame_axis_entity", nullptr},
};

const default_binding accuracy_rows_head[] = {
    {"is_ent_in_pl_3pnt_spline", as_tal(&fix1498_spline_3pnt_in_plane)},
    {"is_fixed_abs_accuracy", as_tal(&cur_fix1059_on)},
    {"is_check_abs_accuracy", as_tal(&cur_fix1195_on)},
};

const default_binding accuracy_rows_tail[] = {
    {"print_basic_srf_to_tfa", as_tal(&print_basic_srf_to_tfa)}, // debug print of a surface
    {"get_uv_ent_num_steps", nullptr},                           // UV-curves
    {"pre_write_uv_curve_ent", as_tal(&pre_write_uv_curve_ent)},
    {"post_write_uv_curve_ent", as_tal(&post_write_uv_curve_ent)},
    {"postread_uv_curve_ent", as_tal(&postread_uv_curve_ent)},
    {"is_new_ent_to_pln", as_tal(&cur_fix1383_on)},
    {"is_new_ent_outln", as_tal(&cur_fix1433_state)},
    {"deform_uv_curve", nullptr},
    {"is_eval_by_length_new_tess", as_tal(&fix1263_eval_by_length_new_tess)},
    {"is_eval_by_length_delta", as_tal(&fix996_eval_by_length_delta)},
    {"set_uv_curve_ref_geom", as_tal(&set_uv_curve_ref_geom)},
    {"copy_uv_curve_ref_geom", as_tal(&copy_uv_curve_ref_geom)},
    {"get_uv_curve_ref_geom_void", as_tal(&get_uv_curve_ref_geom)},
    {"get_cur_part", as_tal(&get_cur_part)},
    {"norm_to_cir_analyt_g", as_tal(&cur_fix1982_on)},
    {"more_ents_in_plane_g", as_tal(&cur_fix1983_on)},
    {"more_check_arc_ders_g", as_tal(&cur_fix2021_on)},
    {"use_fixed_spl_seg_outline_g", as_tal(&cur_fix2057_on)},
    {"equal_uv_crv_trf", as_tal(&equal_uv_crv_trf)},
    {"is_new_best_average_arc", as_tal(&cur_fix2105_on)},
    {"new_norm_to_ent_guess", as_tal(&cur_fix2284_on)},
    {"fix_crv_x_crv_at_end", as_tal(&cur_fix2319_on)},
    {"fix_crv_x_crv_at_ends", as_tal(&cur_fix2355_on)},
    {"conic_to_poly_fix", as_tal(&cur_fix2349_on)},
    {"conic_to_poly_fix2", as_tal(&cur_fix2608_on)},
    {"srev_parm_fixes", as_tal(&cur_fix2354_on)},
    {"norm_to_ent_repar_ent", as_tal(&cur_fix2421_on)},
    {"better_proj_crvfreq", as_tal(&cur_fix2468_on)},
    {"fix_eval_cmpcrv_g", as_tal(&cur_fix1745_on)},
    {"more_srev_fixes", as_tal(&cur_fix2549_on)},
    {"is_place_same_ents_fix", as_tal(&cur_fix2611_on)},
    {"fix_crvxcrv_paral_case", as_tal(&cur_fix2583_on)},
    {"fix_crv_x_crv_at_end_add", as_tal(&cur_fix2637_on)},
    {"same_uv_curve", nullptr},
    {"trf_uv_curve_local_geom", as_tal(&trf_uv_curve_local_geom)},
    {"fix_at_ends_closed_ent", as_tal(&cur_fix2707_on)},
    {"shift_ent_bnd_cond_fix", as_tal(&cur_fix2863_on)},
    {"entity_to_approx_polyline_fix", as_tal(&cur_fix2881_on)},
    {"fix_at_ends_closed_ent_end", as_tal(&cur_fix3060_on)},
    {"fix_crveq_plane", as_tal(&cur_fix3058_on)},
    {"handle_periodic_uv_crv", as_tal(&cur_fix3229_on)},
    {"is_periodic_uv_crv", as_tal(&is_periodic_uv_crv)},
    {"correct_ent_x_ent_eps", as_tal(&cur_fix3302_on)},
    {"fix_trim_cmpcrv", as_tal(&cur_fix3335_on)},
    {"fix_sample_for_conic", as_tal(&cur_fix3387_on)},
    {"ent_plln_fix_npnts", as_tal(&cur_fix3471_on)},
    {"ent_plln_fix_max_npnts", as_tal(&cur_fix3499_on)},
    {"eval_cmpcrv_by_len_fix", as_tal(&cur_fix3535_on)},
    {"eval_ellipse_by_len_fix", as_tal(&cur_fix3597_on)},
    {"dont_deform_csys", as_tal(&cur_fix3617_on)},
    {"proj_arc_on_line_fix", as_tal(&cur_fix3652_on)},
    {"proj_ellipse_on_line_fix", as_tal(&cur_fix4397_on)},
    {"is_new_num_line_x_ent_tol", as_tal(&cur_fix3211_on)},
    {"norm_to_ent_big_par_fix", as_tal(&cur_fix3793_on)},
    {"check_and_trim_any_ent", as_tal(&cur_fix3830_on)},
    {"check_trf_arc_flip", as_tal(&cur_fix3853_on)},
    {"stable_adjust_angle", as_tal(&cur_fix3900_on)},
    {"should_xform_kdm_arc_or_e_circle", as_tal(&cur_fix4011_on)},
    {"uvc_release_local_ref_geom", as_tal(&uvc_release_local_ref_geom)},
    {"clear_id_owner_cache", as_tal(&clear_id_owner_cache)}, // the id owners' cache
    {"periodic_spline_outline_fixed", as_tal(&cur_fix4350_on)},
    {"equal_arcs_fixed", as_tal(&cur_fix4398_on)},
    {"same_spline_fixed", as_tal(&cur_fix4516_on)},
    {"fill_ellipse_params_fixed", as_tal(&cur_fix4118_on)},
    {"full_ellipse_trf_bind_fixed", as_tal(&cur_fix4590_on)},
    {"uvcrv_seg_pnts_fixed", as_tal(&cur_fix4150_on)},
    {"deform_arc_fixed", as_tal(&cur_fix4588_on)},
    {"float_equal_eps_zero_eps_g", as_tal(&float_equal_eps_zero_eps_g_impl)},
};

const default_binding curvature_rows[] = {
    {"should_stabilize_sign", as_tal(&cur_fix2256_on)},
    {"should_zero_out", as_tal(&cur_fix3572_on)},
    {"new_curv_vect", as_tal(&cur_fix3581_on)},
};

// Functions of families above the store that the store reaches by name: the outline of a
// geometry list and the quilts' activity, for the part outline; the attribute test of section
// entities; the regeneration errors and backup records of features, their quilts and facet
// representations in the part's lists and the contour tracer's cache, for record creation and
// release; the release and copy of foreign surface primitives, whose kind data only the geometry
// family knows.
const default_binding store_reach_rows[] = {
    {"geom_list_outline", as_tal(&geom_list_outline)},
    {"part_has_active_quilts", as_tal(&part_has_active_quilts)},
    {"entity_has_attr", as_tal(&entity_has_attr)},
    {"add_rgerror", as_tal(&add_rgerror)},
    {"release_gerror_ptrs", as_tal(&release_gerror_ptrs)},
    {"release_fid_tab_regen_data", as_tal(&release_fid_tab_regen_data)},
    {"release_part_backup", as_tal(&release_part_backup)},
    {"feat_has_saved_geoms", as_tal(&feat_has_saved_geoms)},
    {"feat_saved_geoms_drop", as_tal(&feat_saved_geoms_drop)},
    {"release_feat_backup", as_tal(&release_feat_backup)},
    {"unlink_feat_quilts", as_tal(&unlink_feat_quilts)},
    {"unlink_feat_503_records", as_tal(&unlink_feat_503_records)},
    {"reset_cntr_trace_cache", as_tal(&reset_cntr_trace_cache)},
    // A released surface must never be taken for the numeric intersection's current one.
    {"nint_fcn_reset", as_tal(&nint_fcn_reset)},
    // New logical objects join the part's list after a tail.
    {"link_lo", as_tal(&link_lo)},
    {"release_frgnsrf_prim", as_tal(&release_frgnsrf_prim)},
    {"copy_frgnsrf_prim", as_tal(&copy_frgnsrf_prim)},
    // A feature's uv curves find their reference surfaces again by id, and its entity list moves
    // with the section entities' transform; the surface outline, edge types and the transforms
    // of surfaces and a feature's own data come with their families.
    {"attach_uv_curve_ref_geom_by_id", as_tal(&attach_uv_curve_ref_geom_by_id)},
    {"surface_outline", as_tal(&surface_outline)},
    {"settle_edge_type", as_tal(&settle_edge_type)},
    // The parameter-range answers a procedural offset surface hands on to its base surface.
    {"trouble_to_evaluate", as_tal(&trouble_to_evaluate)},
    {"srf_param_limits", as_tal(&srf_param_limits_of_move)},
    {"transform_geom", as_tal(&transform_geom)},
    {"transform_3d_entity_low", as_tal(&transform_3d_entity_low)},
    {"transform_feat_step", nullptr},
    {"eval_xyz_edge", as_tal(&eval_xyz_edge)},
    // The stored form of spline surfaces: the derivative arrays rebuilt from their end data.
    {GEOM_DD_SPLSRF_CALC_DERIVS, as_tal(&splsrf_calc_derivs)},
    {GEOM_DD_SPLSRF_MATCH_END_DATA, as_tal(&splsrf_derivs_match_end_data)},
    // What a store of a part asks: the geometry check, the geometry index, the store's active
    // geometry set and the old-format conversions of the regeneration support, and the links of
    // feature geometry after a read.
    {"valid_part_geometry", as_tal(&valid_part_geometry)},
    {"build_geom_index", as_tal(&build_geom_index)},
    {"geom_index_holds", as_tal(&geom_index_holds)},
    {"geom_index_feat_ids", as_tal(&geom_index_feat_ids)},
    {"free_geom_index", as_tal(&free_geom_index)},
    {"alloc_active_geom_sets", as_tal(&alloc_active_geom_sets)},
    {"free_active_geom_sets", as_tal(&free_active_geom_sets)},
    {"drop_faceted_for_old_files", as_tal(&drop_faceted_for_old_files)},
    {"set_old_format_switch", as_tal(&set_old_format_switch)},
    {"incr_to_old_format", as_tal(&incr_to_old_format)},
    {"release_feat_increment", as_tal(&release_feat_increment)},
    {"link_feat_geometry_after_read", as_tal(&link_feat_geometry_after_read)},
};

// Functions of families above the geometry that it reaches by name: the generic tessellation
// steps for foreign surfaces of no known kind.
const default_binding geometry_reach_rows[] = {
    {"srf_mesh_step_generic", as_tal(&srf_mesh_step_generic)},
    // The uv map between two records of one surface starts with the same-surface test.
    {"is_same_srf", as_tal(&is_same_srf)},
};

// Functions of families above the topology that it reaches by name: the tessellation's step
// counts over a uv range (surface outlines sample the base counts without them), and the
// smoothness and orientation class of an edge between its surfaces (edge types; without them an
// edge is smooth only as an artificial edge and otherwise meets its surfaces at an angle), and the
// numeric intersection's set-up of a surface pair (also in the edge refitting's form) and its
// tangent direction, and its steps that refine an edge's points onto both surfaces (without them
// the interpolated points stand).
const default_binding topology_reach_rows[] = {
    {"get_limited_num_steps", nullptr},
    {EDGE_SRV_IS_SMOOTH, nullptr},
    {EDGE_SRV_ORIENT_CLASS, nullptr},
    {NINT_SRV_SET_FCN_STD, as_tal(&set_nint_fcn_std)},
    {RETESS_SRV_SET_NINT, as_tal(&set_nint_fcn_refit)},
    {EDGE_MEET_NINT_TANGENT_DIR, as_tal(&nint_set_tangent_dir)},
    {NINT_SRV_PNT_STATUS_STEP, as_tal(&nint_pnt_status_step)},
    {NINT_SRV_REFINE_PAIR, as_tal(&refine_uv_on_srf_pair)},
    {EDGE_MEET_NINT_SET_STATUS, as_tal(&nint_set_status)},
    // The private reference surface of a UV-curve is copied with its contours.
    {"copy_geom_w_contours", as_tal(&copy_geom_w_contours)},
};

// The point searches along edges that the point-in-contour test and the uv envelope of a contour
// reach by name: the foot of a point with the edge continued along its end tangents, where a uv
// coordinate reaches a value, and where it turns.
const default_binding edge_search_rows[] = {
    {"edge_pnt_param_clamped", as_tal(&edge_pnt_param_clamped)},
    {"edge_is_iso_on_srf", as_tal(&edge_is_iso_on_srf)},
    {"edge_newton_param", as_tal(&edge_newton_param)},
    {"edge_uv_extremum", as_tal(&edge_uv_extremum)},
};

// The singular-line search of surfaces, which the curvature services, the uv box widening and
// the uv box check reach by name, and the rebuilds its split of ruled surfaces reaches.
const default_binding sing_line_rows[] = {
    {CALC_SING_NAME, as_tal(&calc_sing)},
    {CALC_SING_ALL_NAME, as_tal(&calc_sing_all)},
    {"sing_lines_inside_box", as_tal(&sing_lines_inside_box)},
    // The rebuilds of ruled surfaces split at their singular lines come with the ruled-surface
    // parametrisation kinds.
    {RULED_FROM_KIND_CURVES_NAME, nullptr},
    {RULED_FROM_KIND_CURVES_2_NAME, nullptr},
};

// Functions of families above the numeric intersection that its equations reach by name: the
// sanity of a uv (bound above with the store's rows), the foot of a point holding a parameter and
// the one-dimensional Newton along an iso-line (topology), the second-order direction of the
// intersection where two surfaces touch (numeric intersection) and the branch form of it that
// the edge analysis keeps (topology), and the tweak's registered tangency points that the status
// machine asks about (features; without them no point counts as near one); the evaluation of the
// current pair reaches the local analysis of surface pairs (topology) for the direction where the
// surfaces touch.
const default_binding intersect_reach_rows[] = {
    {"xyz_to_uv_newton_low", as_tal(&xyz_to_uv_newton_low)},
    {"solve_srf_param_newton", as_tal(&solve_srf_param_newton)},
    {NINT_SOLVE_TANGENT_DIR_NAME, as_tal(&solve_tangent_dir)},
    {NINT_TANGENT_CONTACT_BRANCH_DIR_NAME, as_tal(&tangent_contact_branch_dir)},
    {NINT_SRV_TANGENT_DIR_SEL, as_tal(&srf_pair_tangent_dir_sel)},
    {NINT_SRV_TANGENT_DIR_K3, as_tal(&srf_srf_tangent_dir_k3)},
    {NINT_SRV_NEAR_KNOWN_TANGENCY, as_tal(&pnt_near_known_tangency)},
};

// The shapes of iso-lines that the iso-edge tests and the middle ellipse of ruled surfaces reach
// by name: circles of iso-lines, planes of placed entities, iso-line samples, conic frames and
// the ellipse between two conics.
const default_binding iso_shape_rows[] = {
    {ISOLINE_RCA_NAME, as_tal(&isoline_radius_center_axis)},
    {ENTITY_PLANE_TRF_NAME, as_tal(&entity_plane_trf)},
    {ISOLINE_SAMPLES_NAME, as_tal(&isoline_samples)},
    {CONIC_ENTITY_FRAME_NAME, as_tal(&conic_entity_frame)},
    {IS_MIDDLE_ELL_NAME, as_tal(&is_middle_ell)},
};

// The reference surfaces of edges, which detaching a surface from its edges and copying an edge
// over another reach by name.
const default_binding ref_geom_rows[] = {
    {SRF_EDIT_MAKE_REF_GEOM, as_tal(&make_new_ref_geom_wrap)},
    {"copy_edge_ref_geoms", as_tal(&copy_edge_ref_geoms)},
};

// The section entities' own operations that families below them reach by name: the nearest
// point of an entity to a point (the end projection of the curve/curve intersection).
const default_binding section_reach_rows[] = {
    {"project_pnt_on_entity", as_tal(&project_pnt_on_entity)},
};

// The search for the stored copy of a replaced surface, which replacing a surface under its
// edges reaches by name before it makes a new copy.
const default_binding stored_replaced_rows[] = {
    {FIND_STORED_REPLACED_SRF_NAME, as_tal(&find_stored_replaced_srf)},
};

// The procedural offset surface (a foreign surface evaluated by the offset-surface evaluator):
// its test, its parameter count and its grid size come with the offset-surface records.
const default_binding proc_offset_rows[] = {
    {"is_geom_proc_offset_srf", nullptr},
    {"get_proc_offset_srf_num_params", nullptr},
    {"get_proc_offset_srf_max_grid", nullptr},
};

// The special interface surfaces' evaluators, outlines, copies and releases; each comes with the
// interface-data records it works on.
const default_binding intf_eval_rows[] = {
    {"eval_reparm_frgnsrf_limit", nullptr},
    {"eval_sum_of_curves_srf_limit", nullptr},
    {"dump_reparm_split_srf", nullptr},
    {"calc_all_sing_eps_rprmsrf", nullptr},
    {"calc_all_sing_eps_intf_fillet_srf", nullptr},
    {"is_reparm_split_srf", nullptr},
    {"is_intf_fillet_srf", nullptr},
    {"is_sum_of_curves_srf", nullptr},
    {"periodic_reparm_srf", nullptr},
    {"release_reparm_split_srf", nullptr},
    {"release_intf_fillet_srf", nullptr},
    {"copy_intf_fillet_srf", nullptr},
    {"periodic_proc_offset_srf", nullptr},
    {"reparm_split_srf_outline", nullptr},
    {"intf_fillet_srf_outline", nullptr},
    {"clean_core_intf_feat_data", nullptr},
    {"get_sum_of_curves_srf_num_params", nullptr},
    {"release_intf_feat_idtab", nullptr},
};

// The base library's run mode that some callers single out by name.
constexpr int run_mode_minus_151 = -151;

// Set at the start of the first run, never cleared: a call made while it runs returns at once.
int geomtools_initialised = 0;
// Set at the end of the first run: a call made from a bound function while it runs runs it again.
int intf_eval_bound = 0;

} // namespace

extern "C" void bind_accuracy_defaults(void) {
    bind_rows(accuracy_rows_head);
    bind_rows(frame_rows);
    bind_rows(accuracy_rows_tail);
    // The entity records take the curve-layer step and the frame record bound above.
    setup_entity_dictionary();
}

extern "C" void bind_curvature_defaults(void) {
    bind_rows(curvature_rows);
}

extern "C" void bind_proc_offset_srf_defaults(void) {
    bind_rows(proc_offset_rows);
}

extern "C" void bind_intf_eval_functions(void) {
    if (intf_eval_bound)
        return;
    bind_rows(intf_eval_rows);
    // Returns at once when the start-up has initialised the library already.
    init_geomtools_lib();
    bind_proc_offset_srf_defaults();
    bind_name_list_funcs();
    intf_eval_bound = 1;
}

extern "C" int intf_eval_functions_bound(void) {
    return intf_eval_bound;
}

extern "C" int init_geomtools_lib(void) {
    if (geomtools_initialised) {
        return 0;
    }
    geomtools_initialised = 1;
    // The entity type table exists before any entity is made.
    register_all_ent_types();
    build_ent_type_table();
    // Edge curves, uv curves and curve sets are evaluated by the geometry above the entities.
    install_geometry_ent_evaluators();
    // The feature record holds its entities through the section entities' own records.
    part_dd_set_entity_records(sec_dd_entity_list(), sec_dd_entity_ptr());
    // Old Coons surfaces hold their boundaries as splines; uv curves carry a private surface.
    geom_dd_set_curve_records(sec_dd_find_record("(spline)"), sec_dd_find_record("(uv_curve)"));
    setup_model_schema();
    bind_accuracy_defaults();
    bind_curvature_defaults();
    bind_rows(store_reach_rows);
    bind_rows(geometry_reach_rows);
    bind_rows(topology_reach_rows);
    bind_rows(edge_search_rows);
    bind_rows(sing_line_rows);
    bind_rows(intersect_reach_rows);
    bind_rows(stored_replaced_rows);
    bind_rows(iso_shape_rows);
    bind_rows(ref_geom_rows);
    bind_rows(section_reach_rows);
    set_default_applinfotab();
    // Every model file set up afterwards carries the base library's retrieval state and the
    // kernel's (the part being read, its record, its type and name).
    coreutils_sret_initialize();
    register_geom_sret_info();
    bind_by_default("correctfile_main", as_tal(&correctfile_default));
    // The base library files records into the current part's key table through this name.
    if (tal_is_bound("partkey_put"))
        return tal_is_bound("partkey_put");
    return tal_bind("partkey_put", as_tal(&dbkey_put_cur));
}

extern "C" int is_run_mode_minus_151(void) {
    return get_run_mode() == run_mode_minus_151 ? 1 : 0;
}
