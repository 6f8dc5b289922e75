// The kernel library's initialisation in a process without a host: it runs once, and the names it
// binds reach the library's own functions. The bound switches are asked under an id context whose
// table has a chosen set of fix bits, so that each name shows which fix it reads.
#include <hooks/kernel_library.h>

#include <features/tweak_tangency.h>
#include <geometry/float_compare.h>
#include <geometry/geom_transform.h>
#include <geometry/srf_same.h>
#include <geometry/srf_transform.h>
#include <geometry/srf_uv_trf.h>
#include <intersect/feat_geom_link.h>
#include <intersect/nint_fcn.h>
#include <intersect/nint_march.h>
#include <intersect/nint_status.h>
#include <intersect/nint_tangent_dir.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <regen/old_format.h>
#include <regen/part_backup.h>
#include <regen/store_geom.h>
#include <store/dbkey.h>
#include <store/feat_type_read.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/fix_predicates.h>
#include <store/geom_records.h>
#include <store/geom_schema.h>
#include <store/id_context.h>
#include <store/idhist.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_schema.h>
#include <store/sret_info.h>

#include <geometry/srf_prim.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/crv_x_crv.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_foot.h>
#include <sectools/ent_schema.h>
#include <sectools/ent_type.h>
#include <sectools/ent_xform.h>
#include <sectools/sec_entity.h>
#include <store/feat_helpers.h>
#include <store/geom_alloc.h>
#include <topology/brep_model.h>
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
#include <topology/srf_outline.h>
#include <topology/srf_pair_tangent_dir.h>
#include <topology/srf_periodic.h>
#include <topology/srf_projection.h>
#include <topology/srf_replace_uv.h>
#include <topology/srf_sing_find.h>
#include <topology/tangent_contact_branch.h>

#include <gtest/gtest.h>

#include "geometry_test/touching_pairs.h"
#include "qb_test/stderr_capture.h"
#include "store_test/fix_table_scope.h"
#include "store_test/id_context.h"
#include "topo_test/solids.h"

#include <optional>
#include <string>

namespace {

using switch_fn = int (*)(void);

// The fix each bound switch reads, as the compatibility catalogue publishes them.
struct switch_row {
    const char* name;
    int32_t fix;
};

const switch_row accuracy_switches[] = {
    {"is_ent_in_pl_3pnt_spline", 1498},
    {"is_fixed_abs_accuracy", 1059},
    {"is_check_abs_accuracy", 1195},
    {"is_new_ent_to_pln", 1383},
    {"is_eval_by_length_new_tess", 1263},
    {"is_eval_by_length_delta", 996},
    {"norm_to_cir_analyt_g", 1982},
    {"more_ents_in_plane_g", 1983},
    {"more_check_arc_ders_g", 2021},
    {"use_fixed_spl_seg_outline_g", 2057},
    {"is_new_best_average_arc", 2105},
    {"new_norm_to_ent_guess", 2284},
    {"fix_crv_x_crv_at_end", 2319},
    {"fix_crv_x_crv_at_ends", 2355},
    {"conic_to_poly_fix", 2349},
    {"conic_to_poly_fix2", 2608},
    {"srev_parm_fixes", 2354},
    {"norm_to_ent_repar_ent", 2421},
    {"better_proj_crvfreq", 2468},
    {"fix_eval_cmpcrv_g", 1745},
    {"more_srev_fixes", 2549},
    {"is_place_same_ents_fix", 2611},
    {"fix_crvxcrv_paral_case", 2583},
    {"fix_crv_x_crv_at_end_add", 2637},
    {"fix_at_ends_closed_ent", 2707},
    {"shift_ent_bnd_cond_fix", 2863},
    {"entity_to_approx_polyline_fix", 2881},
    {"fix_at_ends_closed_ent_end", 3060},
    {"fix_crveq_plane", 3058},
    {"handle_periodic_uv_crv", 3229},
    {"correct_ent_x_ent_eps", 3302},
    {"fix_trim_cmpcrv", 3335},
    {"fix_sample_for_conic", 3387},
    {"ent_plln_fix_npnts", 3471},
    {"ent_plln_fix_max_npnts", 3499},
    {"eval_cmpcrv_by_len_fix", 3535},
    {"eval_ellipse_by_len_fix", 3597},
    {"dont_deform_csys", 3617},
    {"proj_arc_on_line_fix", 3652},
    {"proj_ellipse_on_line_fix", 4397},
    {"is_new_num_line_x_ent_tol", 3211},
    {"norm_to_ent_big_par_fix", 3793},
    {"check_and_trim_any_ent", 3830},
    {"check_trf_arc_flip", 3853},
    {"stable_adjust_angle", 3900},
    {"should_xform_kdm_arc_or_e_circle", 4011},
    {"periodic_spline_outline_fixed", 4350},
    {"equal_arcs_fixed", 4398},
    {"same_spline_fixed", 4516},
    {"fill_ellipse_params_fixed", 4118},
    {"full_ellipse_trf_bind_fixed", 4590},
    {"uvcrv_seg_pnts_fixed", 4150},
    {"deform_arc_fixed", 4588},
    // The curvature and matrix code's switches.
    {"should_stabilize_sign", 2256},
    {"should_zero_out", 3572},
    {"new_curv_vect", 3581},
};

int call_switch(const char* name) {
    return reinterpret_cast<switch_fn>(tal_call(name))();
}

class LibraryDefaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(tal_is_bound("conic_to_poly_fix"));
        first_answer_ = init_geomtools_lib();
    }
    static int first_answer_;
};
int LibraryDefaults::first_answer_ = -1;

TEST_F(LibraryDefaults, RunsOnceAndASecondCallAnswersZeroLeavingTheTablesAlone) {
    const ent_type_info* line = get_ent_info_by_type(SEC_ENT_LINE);
    ASSERT_NE(line, nullptr);
    // Rebinding a name after the first run: a second run would not put the library's back.
    tal_bind("get_cur_part", reinterpret_cast<tal_func>(&is_run_mode_minus_151));
    EXPECT_EQ(init_geomtools_lib(), 0);
    EXPECT_EQ(init_geomtools_lib(), 0);
    EXPECT_EQ(get_ent_info_by_type(SEC_ENT_LINE), line);
    EXPECT_EQ(tal_call("get_cur_part"), reinterpret_cast<tal_func>(&is_run_mode_minus_151));
    tal_bind("get_cur_part", reinterpret_cast<tal_func>(&get_cur_part));
}

TEST_F(LibraryDefaults, EveryModelFileCarriesTheKernelsRetrievalState) {
    ugc_file* file = ugc_file_create(UGC_FILE_INPUT, 1400, -1, UGC_NO_VALUE);
    ASSERT_EQ(tal_setup_solid_retr_info_if_empty(file), UGC_OK);
    const GeomSolidRetrInfo* info = geom_sret_fp_get_info(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, GEOM_SRET_KIND);
    EXPECT_EQ(info->cur_retr_solid_type, -1);
    ugc_file_dispose(&file);
}

TEST_F(LibraryDefaults, TheStoredPartsSchemaIsSetUp) {
    const ugc_top_entry* solid = part_dd_solid();
    ASSERT_NE(solid, nullptr);
    ASSERT_EQ(solid->row_count, 11);
    for (int32_t row = 0; row < 10; ++row)
        EXPECT_NE(solid->rows[row].view, nullptr) << row;
    // Nothing bound under "ddf_largetext_bind": the large-text row stays empty.
    EXPECT_EQ(solid->rows[10].view, nullptr);
    ugc_dd_entry* block = ugc_find_dd_entry(part_dd_find_record("feature_record"), "feat_type_ptr");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->after_read, &feat_type_after_read);
}

// The store's uv-curve steps are bound, and the uv-curve record writes and reads its private
// reference surface through the geometry schema's surface record.
TEST_F(LibraryDefaults, UvCurveStepsAndLocalGeometryComeFromTheStore) {
    EXPECT_EQ(tal_call("pre_write_uv_curve_ent"),
              reinterpret_cast<tal_func>(&pre_write_uv_curve_ent));
    EXPECT_EQ(tal_call("post_write_uv_curve_ent"),
              reinterpret_cast<tal_func>(&post_write_uv_curve_ent));
    EXPECT_EQ(tal_call("postread_uv_curve_ent"),
              reinterpret_cast<tal_func>(&postread_uv_curve_ent));
    const ugc_dd_entry* loc = ugc_find_dd_entry(sec_dd_find_record("(uv_curve)"), "loc_geom");
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->kind, 0x1400);
    EXPECT_EQ(loc->members, geom_dd_find_record("srf_array")->members);
    EXPECT_EQ(loc->ext_addr, geom_dd_loc_geom_slot());
    // The part's visible geometry is the active container.
    EXPECT_EQ(ugc_find_dd_entry(part_dd_find_record("Sld_VisGeom"), "active_geom")->ext_addr,
              geom_dd_arrays(GEOM_DD_ACTIVE));
}

// The store releases a feature's backup through the regeneration support, by name.
TEST_F(LibraryDefaults, BackupReleaseComesFromTheRegenerationSupport) {
    EXPECT_EQ(tal_call("release_feat_backup"), reinterpret_cast<tal_func>(&release_feat_backup));
}

// What a store of a part asks of the families above it, each under its own name.
TEST_F(LibraryDefaults, StoreStepsComeFromTheirFamiliesByName) {
    const struct {
        const char* name;
        tal_func fn;
    } rows[] = {
        {"valid_part_geometry", reinterpret_cast<tal_func>(&valid_part_geometry)},
        {"build_geom_index", reinterpret_cast<tal_func>(&build_geom_index)},
        {"geom_index_holds", reinterpret_cast<tal_func>(&geom_index_holds)},
        {"geom_index_feat_ids", reinterpret_cast<tal_func>(&geom_index_feat_ids)},
        {"free_geom_index", reinterpret_cast<tal_func>(&free_geom_index)},
        {"alloc_active_geom_sets", reinterpret_cast<tal_func>(&alloc_active_geom_sets)},
        {"free_active_geom_sets", reinterpret_cast<tal_func>(&free_active_geom_sets)},
        {"drop_faceted_for_old_files", reinterpret_cast<tal_func>(&drop_faceted_for_old_files)},
        {"set_old_format_switch", reinterpret_cast<tal_func>(&set_old_format_switch)},
        {"incr_to_old_format", reinterpret_cast<tal_func>(&incr_to_old_format)},
        {"release_feat_increment", reinterpret_cast<tal_func>(&release_feat_increment)},
        {"link_feat_geometry_after_read",
         reinterpret_cast<tal_func>(&link_feat_geometry_after_read)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(tal_call(row.name), row.fn) << row.name;
}

// A feature's entity list moves through the section entities' transform, reached by the store
// under its name with the store's signature.
TEST_F(LibraryDefaults, EntityListsMoveThroughTheSectionEntitiesTransform) {
    ASSERT_EQ(tal_call(FEAT_SRV_TRANSFORM_ENTS),
              reinterpret_cast<tal_func>(&transform_3d_entity_low));
    const auto move =
        reinterpret_cast<feat_srv_transform_ents_fn>(tal_call(FEAT_SRV_TRANSFORM_ENTS));
    sec_point a{}, b{};
    a.type = b.type = SEC_ENT_POINT;
    a.next_line_ptr = reinterpret_cast<sec_entity*>(&b);
    a.pnt[0] = 1.0;
    b.pnt[1] = 1.0;
    // A quarter turn about z (axes as columns) and a move by (0, 0, 2).
    const double turn[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 2}};
    EXPECT_EQ(move(turn, reinterpret_cast<sec_entity*>(&a)), 0);
    EXPECT_NEAR(a.pnt[0], 0.0, 1e-15);
    EXPECT_NEAR(a.pnt[1], 1.0, 1e-15);
    EXPECT_NEAR(a.pnt[2], 2.0, 1e-15);
    EXPECT_NEAR(b.pnt[0], -1.0, 1e-15);
    EXPECT_NEAR(b.pnt[1], 0.0, 1e-15);
    EXPECT_NEAR(b.pnt[2], 2.0, 1e-15);
}

// A cylinder of radius 0.5 about the z axis through (0, 0, z0), one turn by two units high.
geom_record* half_unit_cylinder(double z0) {
    geom_record* cyl = alloc_geom();
    cyl->geom_type = CYLINDER;
    cyl->orient = 1;
    cyl->srf_prim_ptr = alloc_surf_prim(CYLINDER);
    prim_cylinder& c = cyl->srf_prim_ptr->cylinder;
    for (int i = 0; i < 3; ++i)
        c.local_sys[i][i] = 1.0;
    c.local_sys[3][2] = z0;
    c.radius = 0.5;
    cyl->envlp[1][0] = 2 * 3.141592653589793;
    cyl->envlp[1][1] = 2.0;
    return cyl;
}

// The numeric intersection's set-up, its refitting form and its tangent direction reach the
// record when called by name with the callers' own signatures; the store's reset too.
TEST_F(LibraryDefaults, NumericIntersectionSetUpIsReachedByName) {
    nint_fcn* rec = get_nint_fcn();
    const nint_fcn saved = *rec;
    geom_record* a = half_unit_cylinder(0.0);
    geom_record* b = half_unit_cylinder(1.0);
    const auto std_set = reinterpret_cast<nint_set_fcn_std_fn>(tal_call(NINT_SRV_SET_FCN_STD));
    ASSERT_EQ(std_set(a, b, 1e-7), 0);
    EXPECT_EQ(rec->srf1, a);
    EXPECT_EQ(rec->srf2, b);
    EXPECT_EQ(rec->eps, 1e-7);
    EXPECT_EQ(rec->cntr_mode, 6);
    const auto refit = reinterpret_cast<retess_set_nint_fn>(tal_call(RETESS_SRV_SET_NINT));
    rec->relax_tangency = 1;
    ASSERT_EQ(refit(b, a, 2e-7, 0.5, 3, 2), 0);
    EXPECT_EQ(rec->srf1, b);
    EXPECT_EQ(rec->step_factor, 0.5);
    EXPECT_EQ(rec->cntr_mode, 3);
    EXPECT_EQ(rec->proj_mode, 2);
    EXPECT_EQ(rec->relax_tangency, 0);
    const double t[3] = {0.0, 0.6, -0.8};
    reinterpret_cast<edge_meet_nint_dir_fn>(tal_call(EDGE_MEET_NINT_TANGENT_DIR))(t);
    EXPECT_EQ(rec->dir[2], -0.8);
    // Where the surfaces touch, the evaluation reaches the topology's local analysis.
    EXPECT_EQ(tal_call(NINT_SRV_TANGENT_DIR_SEL),
              reinterpret_cast<tal_func>(&srf_pair_tangent_dir_sel));
    EXPECT_EQ(tal_call(NINT_SRV_TANGENT_DIR_K3),
              reinterpret_cast<tal_func>(&srf_srf_tangent_dir_k3));
    reinterpret_cast<void (*)()>(tal_call("nint_fcn_reset"))();
    EXPECT_EQ(rec->srf1, nullptr);
    EXPECT_EQ(rec->srf2, nullptr);
    *rec = saved;
    free_geom_record(a);
    free_geom_record(b);
}

// The numeric intersection's point steps and the tweak's tangency test are reached by name with
// their callers' signatures: the edge pair refinement without a second surface answers 26 and
// leaves the uv alone, the status step refuses a status mode 1 does not take, and with nothing
// registered no point is near a tangency point.
TEST_F(LibraryDefaults, NumericIntersectionStepsAreReachedByName) {
    EXPECT_EQ(tal_call(NINT_SRV_PNT_STATUS_STEP),
              reinterpret_cast<tal_func>(&nint_pnt_status_step));
    EXPECT_EQ(tal_call(NINT_SRV_REFINE_PAIR), reinterpret_cast<tal_func>(&refine_uv_on_srf_pair));
    EXPECT_EQ(tal_call(EDGE_MEET_NINT_SET_STATUS), reinterpret_cast<tal_func>(&nint_set_status));
    EXPECT_EQ(tal_call(NINT_SRV_NEAR_KNOWN_TANGENCY),
              reinterpret_cast<tal_func>(&pnt_near_known_tangency));
    nint_fcn* rec = get_nint_fcn();
    const nint_fcn saved = *rec;
    geom_record* a = half_unit_cylinder(0.0);
    const auto pair = reinterpret_cast<nint_refine_pair_fn>(tal_call(NINT_SRV_REFINE_PAIR));
    double uv[4] = {0.5, 0.5, 0.5, 0.5};
    EXPECT_EQ(pair(uv, a, nullptr, 0.0, 0, nullptr), K_FAILED);
    EXPECT_EQ(uv[0], 0.5);
    const auto step = reinterpret_cast<nint_pnt_status_step_fn>(tal_call(NINT_SRV_PNT_STATUS_STEP));
    int status = 3;
    EXPECT_EQ(step(1, uv, nullptr, &status), NINT_STATUS_BAD_MODE);
    const auto near =
        reinterpret_cast<nint_near_known_tangency_fn>(tal_call(NINT_SRV_NEAR_KNOWN_TANGENCY));
    EXPECT_EQ(near(uv, a, a, 0, nullptr), 0);
    *rec = saved;
    free_geom_record(a);
}

// The direction where two surfaces touch is bound under both of its names: the pair analysis
// reached by name finds the two branches where two equal cylinders cross, x = +-z, whichever
// method fix 1493 chooses, and no branch where a sphere rests on a plane.
TEST_F(LibraryDefaults, TouchingSurfacesDirectionIsBound) {
    EXPECT_EQ(tal_call("solve_tangent_dir"), reinterpret_cast<tal_func>(&solve_tangent_dir));
    EXPECT_EQ(tal_call("tangent_contact_branch_dir"),
              reinterpret_cast<tal_func>(&tangent_contact_branch_dir));
    using sel_fn = int (*)(const geom_record*, const geom_record*, const double*, double*, int);
    const auto sel = reinterpret_cast<sel_fn>(tal_call(NINT_SRV_TANGENT_DIR_SEL));
    const geometry_test::touching_pair t =
        geometry_test::crossing_cylinders(geometry_test::identity_frame(), 1.0, 1.0);
    const geometry_test::touching_pair ball =
        geometry_test::sphere_on_plane(geometry_test::identity_frame(), 1.0);
    double der1[12], der2[18], normals[6], pnts[6];
    geometry_test::eval_touching(t, der1, der2, normals, pnts);
    for (int on = 0; on < 2; ++on) {
        SCOPED_TRACE(on);
        std::optional<store_test::fixes_off_scope> fixes;
        if (on != 0)
            fixes.emplace(std::initializer_list<int32_t>{});
        else
            fixes.emplace(std::initializer_list<int32_t>{1493});
        double d[2][3];
        for (int kind = 1; kind <= 2; ++kind) {
            double e[4];
            ASSERT_EQ(sel(t.srf1.get(), t.srf2.get(), t.uv4, e, kind), 0);
            geometry_test::uv_dir_to_3d(der1, e, 0, d[kind - 1]);
            // Along x = z or x = -z in the plane y = 1.
            EXPECT_NEAR(std::fabs(d[kind - 1][0]), std::fabs(d[kind - 1][2]), 1e-12);
            EXPECT_NEAR(d[kind - 1][1], 0.0, 1e-12);
        }
        EXPECT_NEAR(d[0][0] * d[1][0] + d[0][2] * d[1][2], 0.0, 1e-12); // the two, at right angles
        double e[4];
        EXPECT_EQ(sel(ball.srf1.get(), ball.srf2.get(), ball.uv4, e, 1), K_FAILED);
    }
}

// A procedural offset surface asks its base surface's parameter range through these names: an
// angle beyond 100 pi times the far factor is trouble, one inside a turn is not.
TEST_F(LibraryDefaults, ParameterRangeAnswersReachTheTopology) {
    ASSERT_EQ(tal_call("trouble_to_evaluate"), reinterpret_cast<tal_func>(&trouble_to_evaluate));
    ASSERT_EQ(tal_call("srf_param_limits"), reinterpret_cast<tal_func>(&srf_param_limits_of_move));
    geom_record* cyl = half_unit_cylinder(0.0);
    using trouble_fn = int (*)(const geom_record*, const double*, double);
    const auto trouble = reinterpret_cast<trouble_fn>(tal_call("trouble_to_evaluate"));
    const double near_uv[2] = {1.0, 0.5};
    const double far_uv[2] = {4000.0, 0.5}; // beyond 100 pi x 10
    EXPECT_EQ(trouble(cyl, near_uv, 10.0), 0);
    EXPECT_NE(trouble(cyl, far_uv, 10.0), 0);
    free_geom_record(cyl);
}

// The point-in-contour test and the uv envelope reach the edges' point searches by name.
TEST_F(LibraryDefaults, EdgePointSearchesAreBound) {
    EXPECT_EQ(tal_call("edge_pnt_param_clamped"),
              reinterpret_cast<tal_func>(&edge_pnt_param_clamped));
    EXPECT_EQ(tal_call("edge_newton_param"), reinterpret_cast<tal_func>(&edge_newton_param));
    EXPECT_EQ(tal_call("edge_uv_extremum"), reinterpret_cast<tal_func>(&edge_uv_extremum));
}

// The marching equations reach the topology's projections by name: the midpoint of two points
// off the Y axis goes onto the planes z = 0 and x = 0, the second holding its u.
TEST_F(LibraryDefaults, NumericIntersectionReachesTheTopologysProjections) {
    EXPECT_EQ(tal_call("xyz_to_uv_newton_low"), reinterpret_cast<tal_func>(&xyz_to_uv_newton_low));
    EXPECT_EQ(tal_call("solve_srf_param_newton"),
              reinterpret_cast<tal_func>(&solve_srf_param_newton));
    geom_record* planes[2];
    const double axes[2][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                  {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
    for (int s = 0; s < 2; ++s) {
        planes[s] = alloc_geom();
        planes[s]->geom_type = PLANE;
        planes[s]->orient = 1;
        planes[s]->srf_prim_ptr = alloc_surf_prim(PLANE);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                planes[s]->srf_prim_ptr->plane.local_sys[i][j] = axes[s][j][i];
    }
    nint_fcn rec{};
    rec.srf1 = planes[0];
    rec.srf2 = planes[1];
    rec.proj_mode = 4; // surface 1 holds u, surface 2 holds v
    const double d = 0.2 * get_cur_part_eps();
    double x[4] = {d, 0.5, 0.5, d};
    ASSERT_EQ(nint_project_pnt(&rec, x), 0);
    EXPECT_DOUBLE_EQ(x[0], d);
    EXPECT_NEAR(x[1], 0.5, 1e-12);
    EXPECT_NEAR(x[2], 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(x[3], d);
    for (geom_record* g : planes)
        free_geom_record(g);
}

// The curve/curve intersection projects an end that Newton cannot reach through the section
// entities' nearest point: a line that stops 0.4 tolerances short of another, at its middle.
TEST_F(LibraryDefaults, CurveIntersectionProjectsEndsThroughTheSectionEntities) {
    ASSERT_EQ(tal_call("project_pnt_on_entity"),
              reinterpret_cast<tal_func>(&project_pnt_on_entity));
    const double tol = 1e-6;
    sec_entity *a = nullptr, *b = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_LINE, &a), K_OK);
    ASSERT_EQ(alloc_entity(SEC_ENT_LINE, &b), K_OK);
    auto* la = reinterpret_cast<sec_line*>(a);
    auto* lb = reinterpret_cast<sec_line*>(b);
    la->flip = lb->flip = 1;
    const double a1[3] = {0, 0, 0}, a2[3] = {1 - 0.4 * tol, 0, 0};
    const double b1[3] = {1, -1, 0}, b2[3] = {1, 1, 0};
    for (int k = 0; k < 3; ++k) {
        la->end1[k] = a1[k], la->end2[k] = a2[k];
        lb->end1[k] = b1[k], lb->end2[k] = b2[k];
    }
    double* s = nullptr;
    ASSERT_EQ(crv_x_crv_3d(a, b, nullptr, nullptr, &s, tol), 1);
    EXPECT_NEAR(s[0], 1.0, 1e-9);
    EXPECT_NEAR(s[1], 0.5, 1e-9);
    xar_free(&s);
    release_sec_entity(a);
    release_sec_entity(b);
}

// Replacing a surface under its edges looks for the stored copy of the replaced surface through
// the topology's search; a surface that no feature owns has none.
TEST_F(LibraryDefaults, StoredReplacedSurfacesComeFromTheTopologysSearch) {
    ASSERT_EQ(tal_call(FIND_STORED_REPLACED_SRF_NAME),
              reinterpret_cast<tal_func>(&find_stored_replaced_srf));
    typedef geom_record* (*find_fn)(const geom_record*, const int32_t*, int32_t);
    const auto find = reinterpret_cast<find_fn>(tal_call(FIND_STORED_REPLACED_SRF_NAME));
    geom_record* loose = alloc_geom();
    EXPECT_EQ(find(loose, nullptr, 0), nullptr);
    free_geom_record(loose);
}

// The curvature services, the uv box widening and the uv box check find singular lines through
// the topology's search: a cone's apex, and a sphere's pole inside a box.
TEST_F(LibraryDefaults, SingularLinesComeFromTheTopologysSearch) {
    EXPECT_EQ(tal_call(CALC_SING_NAME), reinterpret_cast<tal_func>(&calc_sing));
    EXPECT_EQ(tal_call(CALC_SING_ALL_NAME), reinterpret_cast<tal_func>(&calc_sing_all));
    EXPECT_EQ(tal_call("sing_lines_inside_box"),
              reinterpret_cast<tal_func>(&sing_lines_inside_box));
    geom_record* cone = alloc_geom();
    cone->geom_type = CONE;
    cone->orient = 1;
    cone->srf_prim_ptr = alloc_surf_prim(CONE);
    prim_cone& c = cone->srf_prim_ptr->cone;
    for (int i = 0; i < 3; ++i)
        c.local_sys[i][i] = 1.0;
    c.half_angle = 0.5;
    srf_sing_lines lines;
    ASSERT_EQ(calc_sing_bound(cone, nullptr, &lines), 1);
    EXPECT_EQ(lines.dir[0], 0);
    EXPECT_EQ(lines.param[0], 0.0);
    free_geom_record(cone);
    // A sphere of radius 2 (a torus without a centre circle): the box v [0, 2] holds its north
    // pole.
    geom_record* sphere = alloc_geom();
    sphere->geom_type = TORUS;
    sphere->orient = 1;
    sphere->srf_prim_ptr = alloc_surf_prim(TORUS);
    prim_torus& t = sphere->srf_prim_ptr->torus;
    for (int i = 0; i < 3; ++i)
        t.local_sys[i][i] = 1.0;
    t.radius2 = 2.0;
    const double box[4] = {0.5, 0.0, 1.5, 2.0};
    EXPECT_EQ(check_uv_box_on_srf(sphere, box), UV_BOX_HOLDS_SING_LINE);
    free_geom_record(sphere);
}

// The iso-line shape tests reach the circles of iso-lines, the planes of placed entities, the
// iso-line sampler, the conic frames and the middle ellipse by name: the circle v = 2 of a
// cylinder of radius 5 about a raised z axis lies in the plane z = 3.
TEST_F(LibraryDefaults, IsoLineShapesComeFromTheTopologysServices) {
    EXPECT_EQ(tal_call(ISOLINE_RCA_NAME), reinterpret_cast<tal_func>(&isoline_radius_center_axis));
    EXPECT_EQ(tal_call(ENTITY_PLANE_TRF_NAME), reinterpret_cast<tal_func>(&entity_plane_trf));
    EXPECT_EQ(tal_call(ISOLINE_SAMPLES_NAME), reinterpret_cast<tal_func>(&isoline_samples));
    EXPECT_EQ(tal_call(CONIC_ENTITY_FRAME_NAME), reinterpret_cast<tal_func>(&conic_entity_frame));
    EXPECT_EQ(tal_call(IS_MIDDLE_ELL_NAME), reinterpret_cast<tal_func>(&is_middle_ell));
    geom_record* cyl = alloc_geom();
    cyl->geom_type = CYLINDER;
    cyl->orient = 1;
    cyl->srf_prim_ptr = alloc_surf_prim(CYLINDER);
    prim_cylinder& c = cyl->srf_prim_ptr->cylinder;
    for (int i = 0; i < 3; ++i)
        c.local_sys[i][i] = 1.0;
    c.local_sys[3][2] = 1.0;
    c.radius = 5.0;
    double n[3], p[3];
    int circle = 0;
    ASSERT_EQ(isoline_plane(cyl, 2.0, 1, n, p, &circle), 1);
    EXPECT_EQ(circle, 1);
    EXPECT_NEAR(n[2], 1.0, 1e-15);
    EXPECT_NEAR(p[2], 3.0, 1e-15);
    free_geom_record(cyl);
    // With the services bound, the arc where a cylinder meets its flat top is an iso-line of the
    // cylinder that the plane holds (every fix on outside a regeneration, the pair check too).
    topo_test::cylinder_solid solid(2.0, 3.0);
    for (int k = 0; k < 2; ++k) {
        double value = -1;
        int index = -1;
        ASSERT_EQ(edge_is_iso_on_srf(solid.top_arc[k], solid.side[k], get_part_eps(), &value,
                                     &index, nullptr, nullptr),
                  1)
            << k;
        EXPECT_EQ(index, 1);
        EXPECT_NEAR(value, 3.0, 1e-12);
    }
}

// The uv of a point on an edge refined onto both surfaces leaves them the numeric intersection's
// current pair: the top rim of a cylinder at the point of angle 1.
TEST_F(LibraryDefaults, EdgePointUvRefinementSetsTheCurrentPair) {
    nint_fcn* rec = get_nint_fcn();
    const nint_fcn saved = *rec;
    topo_test::cylinder_solid solid(2.0, 3.0);
    edge_record* rim = solid.top_arc[0];
    const double q[3] = {2.0 * std::cos(1.0), 2.0 * std::sin(1.0), 3.0};
    double t = -1, uv[4];
    ASSERT_EQ(edge_pnt_uv_params(q, rim, 0, 0.0, &t, uv), 0);
    EXPECT_EQ(rec->srf1, rim->crv_hdr_geom_ptr[0]);
    EXPECT_EQ(rec->srf2, rim->crv_hdr_geom_ptr[1]);
    for (int s = 0; s < 2; ++s) {
        double p[3];
        ASSERT_EQ(eval_srf(rim->crv_hdr_geom_ptr[s], uv + 2 * s, p, nullptr, nullptr, nullptr), 0);
        EXPECT_NEAR(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), 0.0,
                    get_cur_part_eps() / 100)
            << s;
    }
    *rec = saved;
}

// Detaching a surface from its edges and copying an edge over another reach the reference
// surfaces of edges by name.
TEST_F(LibraryDefaults, EdgeReferenceSurfacesComeFromTheTopology) {
    EXPECT_EQ(tal_call("make_new_ref_geom_wrap"),
              reinterpret_cast<tal_func>(&make_new_ref_geom_wrap));
    EXPECT_EQ(tal_call("copy_edge_ref_geoms"), reinterpret_cast<tal_func>(&copy_edge_ref_geoms));
}

// The store's steps after a feature, the surface outline and the settling of edge types, reach
// the topology's own functions: a cylinder gets its closed-form box and a new edge between two
// planes its type.
TEST_F(LibraryDefaults, FeatureSurfacesAndEdgesAreFinishedByTheTopology) {
    ASSERT_EQ(tal_call(FEAT_SRV_SURFACE_OUTLINE), reinterpret_cast<tal_func>(&surface_outline));
    ASSERT_EQ(tal_call(FEAT_SRV_SETTLE_EDGE_TYPE), reinterpret_cast<tal_func>(&settle_edge_type));
    geom_record* cyl = half_unit_cylinder(1.0); // moved up by 1
    const auto outline =
        reinterpret_cast<feat_srv_surface_outline_fn>(tal_call(FEAT_SRV_SURFACE_OUTLINE));
    EXPECT_EQ(outline(cyl, nullptr, nullptr, cyl->outline), 1);
    const double want[2][3] = {{-0.5, -0.5, 1.0}, {0.5, 0.5, 3.0}};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(cyl->outline[i][k], want[i][k], 1e-12) << i << k;

    geom_record* plane = alloc_geom();
    plane->geom_type = PLANE;
    edge_record* edge = alloc_edge();
    edge->crv_hdr_geom_ptr[0] = plane;
    edge->crv_hdr_geom_ptr[1] = cyl;
    const auto settle =
        reinterpret_cast<feat_srv_settle_edge_fn>(tal_call(FEAT_SRV_SETTLE_EDGE_TYPE));
    settle(edge);
    EXPECT_EQ(edge->type, NORMAL_EDGE);
    // The edge tangency family is not there yet: its names stay unbound.
    EXPECT_EQ(tal_call(EDGE_SRV_IS_SMOOTH), tal_call_get_default());
    EXPECT_EQ(tal_call(EDGE_SRV_ORIENT_CLASS), tal_call_get_default());
    EXPECT_EQ(tal_call("get_limited_num_steps"), tal_call_get_default());
    edge->crv_hdr_geom_ptr[0] = edge->crv_hdr_geom_ptr[1] = nullptr;
    release_edge(edge);
    free_geom_record(plane);
    free_geom_record(cyl);
}

// The store's surface transform and the geometry's list transform reach the surface family's
// transform: a chain of two cylinders scaled by 2 about the origin has radii of 1 and its second
// member's base at height 2.
TEST_F(LibraryDefaults, SurfaceTransformReachesTheGeometry) {
    ASSERT_EQ(tal_call(FEAT_SRV_TRANSFORM_GEOM), reinterpret_cast<tal_func>(&transform_geom));
    geom_record* a = half_unit_cylinder(0.0);
    geom_record* b = half_unit_cylinder(1.0);
    a->next_geom_ptr = b;
    const double scale2[4][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {0, 0, 0}};
    EXPECT_EQ(transform_geom_list(a, scale2), K_OK);
    EXPECT_DOUBLE_EQ(a->srf_prim_ptr->cylinder.radius, 1.0);
    EXPECT_DOUBLE_EQ(b->srf_prim_ptr->cylinder.radius, 1.0);
    EXPECT_DOUBLE_EQ(b->srf_prim_ptr->cylinder.local_sys[3][2], 2.0);
    EXPECT_DOUBLE_EQ(b->envlp[1][1], 4.0); // the height is a length
    const auto move =
        reinterpret_cast<feat_srv_transform_geom_fn>(tal_call(FEAT_SRV_TRANSFORM_GEOM));
    const double up[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 3}};
    EXPECT_EQ(move(a, up), K_OK);
    EXPECT_DOUBLE_EQ(a->srf_prim_ptr->cylinder.local_sys[3][2], 3.0);
    a->next_geom_ptr = nullptr;
    free_geom_record(a);
    free_geom_record(b);
}

// The uv map between two records of one surface starts with the same-surface test, found by
// name: two cylinder records one along the axis from the other are one surface (the identity map
// but for the height), a wider cylinder is not.
TEST_F(LibraryDefaults, SameSurfaceTestReachesTheUvMap) {
    ASSERT_EQ(tal_call("is_same_srf"), reinterpret_cast<tal_func>(&is_same_srf));
    geom_record* a = half_unit_cylinder(0.0);
    geom_record* b = half_unit_cylinder(1.0);
    double m[3][3];
    ASSERT_EQ(same_srf_uv_trf(a, b, m), K_OK);
    EXPECT_NEAR(m[0][0], 1.0, 1e-12);
    EXPECT_NEAR(m[1][1], 1.0, 1e-12);
    EXPECT_NEAR(m[1][2], -1.0, 1e-12); // v counts the height from each record's origin
    b->srf_prim_ptr->cylinder.radius = 0.75;
    EXPECT_EQ(same_srf_uv_trf(a, b, m), K_FAILED);
    free_geom_record(a);
    free_geom_record(b);
}

// Finishing a feature: its listed surfaces get their outlines and its listed edges their types,
// with no report of a missing service.
TEST_F(LibraryDefaults, FinishingAFeatureOutlinesItsSurfacesAndSettlesItsEdges) {
    sld_part* previous = get_cur_part();
    sld_part* part = alloc_part_model();
    dbkey_add_default(part, nullptr); // key 0 names nothing
    set_cur_part(part);
    auto* feat = static_cast<td_feature_record*>(getmem(sizeof(td_feature_record)));
    alloc_fid_tab(&feat->idtab_ptr, 1);
    auto add_hist = [&](int32_t kind, int32_t id) {
        idhist_key* key = nullptr;
        ASSERT_EQ(IdhistAlloc(kind, &key), K_OK);
        key->words[1] = kind == IDHIST_SURF ? 201 : 223;
        key->set[0] = 1;
        ASSERT_EQ(FeatureIdhistAdd(feat->idtab_ptr, id, key, kind, nullptr), K_OK);
        IdhistFree(key);
    };
    // The plane z = 2 over [-1, 3] x [0, 1], and an edge between it and itself's twin.
    geom_record* plane[2];
    for (geom_record*& g : plane) {
        g = alloc_geom();
        g->geom_type = PLANE;
        g->orient = 1;
        g->srf_prim_ptr = alloc_surf_prim(PLANE);
        double(*sys)[3] = g->srf_prim_ptr->plane.local_sys;
        sys[0][0] = sys[1][1] = sys[2][2] = 1.0;
        sys[3][2] = 2.0;
        g->envlp[0][0] = -1.0;
        g->envlp[1][0] = 3.0;
        g->envlp[1][1] = 1.0;
        g->geom_id = dbkey_add_default(part, g);
        add_hist(IDHIST_SURF, g->geom_id);
    }
    edge_record* edge = alloc_edge();
    edge->crv_hdr_geom_ptr[0] = plane[0];
    edge->crv_hdr_geom_ptr[1] = plane[1];
    edge->crv_id = dbkey_add_default(part, edge);
    add_hist(IDHIST_EDGE, edge->crv_id);
    const std::string err = qb_test::stderr_of([&] {
        EXPECT_EQ(update_feat_srf_outlines(part, feat), K_OK);
        EXPECT_EQ(settle_feat_edge_types(part, feat), K_OK);
    });
    EXPECT_EQ(err.find("not bound"), std::string::npos) << err;
    const double want[2][3] = {{-1, 0, 2}, {3, 1, 2}};
    for (geom_record* g : plane)
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(g->outline[i][k], want[i][k], 1e-15) << i << k;
    EXPECT_EQ(edge->type, NORMAL_EDGE);
    edge->crv_hdr_geom_ptr[0] = edge->crv_hdr_geom_ptr[1] = nullptr;
    dbkey_put(part, nullptr, edge->crv_id);
    release_edge(edge);
    for (geom_record* g : plane) {
        dbkey_put(part, nullptr, g->geom_id);
        free_geom_record(g);
    }
    free_fid_tab(feat->idtab_ptr);
    rlsmem(feat);
    set_cur_part(previous);
    free_g_model(part);
}

TEST_F(LibraryDefaults, EachSwitchReadsItsOwnFixOfTheCurrentTable) {
    for (const switch_row& row : accuracy_switches) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(tal_is_bound(row.name));
        {
            // Only this fix on: the switch is on.
            store_test::fix_table_scope only_this({row.fix});
            EXPECT_EQ(call_switch(row.name), 1);
        }
        {
            // Every neighbouring fix on, this one off: the switch is off.
            store_test::fix_table_scope all_but({row.fix - 1, row.fix + 1, row.fix ^ 32});
            EXPECT_EQ(call_switch(row.name), 0);
        }
    }
}

TEST_F(LibraryDefaults, EveryPredicateTheCatalogueOffersIsBoundUnderItsName) {
    int32_t count = 0;
    const fix_predicate_binding* offered = fix_predicate_bindings(&count);
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(count, 54);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(tal_call(offered[i].name), reinterpret_cast<tal_func>(offered[i].predicate))
            << offered[i].name;
}

TEST_F(LibraryDefaults, WithoutAFeatureContextEverySwitchIsOn) {
    ASSERT_EQ(id_context_has_table(), 0);
    for (const switch_row& row : accuracy_switches)
        EXPECT_EQ(call_switch(row.name), 1) << row.name;
}

TEST_F(LibraryDefaults, EntityOutlineSwitchTellsAMissingContextApart) {
    // The one switch with three answers: off, on, and -1 without a feature context.
    EXPECT_EQ(call_switch("is_new_ent_outln"), -1);
    {
        store_test::fix_table_scope on({1433});
        EXPECT_EQ(call_switch("is_new_ent_outln"), 1);
    }
    {
        store_test::fix_table_scope off({1432, 1434});
        EXPECT_EQ(call_switch("is_new_ent_outln"), 0);
    }
}

TEST_F(LibraryDefaults, CurrentPartNameAnswersTheStoresCurrentPart) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    sld_part* before = get_cur_part();
    set_cur_part(&part);
    using get_part_fn = sld_part* (*)(void);
    EXPECT_EQ(reinterpret_cast<get_part_fn>(tal_call("get_cur_part"))(), &part);
    set_cur_part(before);
}

TEST_F(LibraryDefaults, FloatComparisonFollowsFix4602) {
    using compare_fn = int (*)(double, double, double, double);
    const auto compare = reinterpret_cast<compare_fn>(tal_call("float_equal_eps_zero_eps_g"));
    // Two values of opposite sign below the zero tolerance: equal as zeros with the fix; without
    // it their distance 1e-6 exceeds the absolute floor 6e-7.
    struct {
        double a, b;
        int with_fix, without_fix;
    } const cases[] = {
        {5e-7, -5e-7, 1, 0},
        {1.0, 1.0 + 1e-10, 1, 1}, // within the relative tolerance either way
        {1.0, 1.001, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        {
            store_test::fix_table_scope on({4602});
            EXPECT_EQ(compare(c.a, c.b, 1e-9, 6e-7), c.with_fix);
        }
        {
            store_test::fix_table_scope off({4601, 4603});
            EXPECT_EQ(compare(c.a, c.b, 1e-9, 6e-7), c.without_fix);
        }
    }
}

TEST_F(LibraryDefaults, FileCorrectionSetsItsOutWordAndAnswersZero) {
    using correct_fn = int (*)(int32_t*);
    const auto correct = reinterpret_cast<correct_fn>(tal_call("correctfile_main"));
    ASSERT_TRUE(tal_is_bound("correctfile_main"));
    int32_t corrected = 0;
    EXPECT_EQ(correct(&corrected), 0);
    EXPECT_EQ(corrected, 1);
    // A null out word is refused, not written through.
    EXPECT_NE(correct(nullptr), 0);
}

TEST_F(LibraryDefaults, PartKeyPutFilesIntoTheCurrentPartsKeyTable) {
    // Bound by the first run, which says so in its answer.
    EXPECT_NE(first_answer_, 0);
    ASSERT_TRUE(tal_is_bound("partkey_put"));
    using put_fn = int (*)(void*, int32_t);
    const auto put = reinterpret_cast<put_fn>(tal_call("partkey_put"));

    sld_part part{};
    part.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&part, 4, 'H'), 0);
    sld_part* before = get_cur_part();
    set_cur_part(&part);
    int record = 0;
    EXPECT_EQ(put(&record, 2), 0);
    EXPECT_EQ(dbkey_get(&part, 2), &record);
    EXPECT_EQ(dbkey_get(&part, 1), nullptr);
    // A key beyond the table is refused.
    EXPECT_NE(put(&record, 40), 0);
    set_cur_part(before);
    dbkey_release(&part);
}

TEST_F(LibraryDefaults, UvCurveReferenceSurfaceByName) {
    // The entity code attaches and reads a UV-curve's surface through these two names only.
    using set_fn = void (*)(sec_entity*, geom_record*);
    using get_fn = void* (*)(const sec_entity*);
    ASSERT_TRUE(tal_is_bound("set_uv_curve_ref_geom"));
    ASSERT_TRUE(tal_is_bound("get_uv_curve_ref_geom_void"));
    const auto set = reinterpret_cast<set_fn>(tal_call("set_uv_curve_ref_geom"));
    const auto get = reinterpret_cast<get_fn>(tal_call("get_uv_curve_ref_geom_void"));
    sec_uv_curve curve{};
    curve.type = SEC_ENT_UV_CURVE;
    curve.ref_geom = -1;
    geom_record srf{};
    srf.geom_id = 12;
    srf.db_type = DB_TYPE_GEOM;
    set(reinterpret_cast<sec_entity*>(&curve), &srf);
    EXPECT_EQ(curve.ref_geom, 12);
    EXPECT_EQ(get(reinterpret_cast<sec_entity*>(&curve)), &srf);
}

TEST_F(LibraryDefaults, RunModeMinus151) {
    const int before = get_run_mode();
    const struct {
        int mode;
        int expected;
    } cases[] = {{-151, 1}, {-150, 0}, {151, 0}, {0, 0}};
    for (const auto& c : cases) {
        set_run_mode(c.mode);
        EXPECT_EQ(is_run_mode_minus_151(), c.expected) << c.mode;
    }
    set_run_mode(before);
}

} // namespace
