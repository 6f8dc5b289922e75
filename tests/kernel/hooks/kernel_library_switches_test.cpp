// The behaviour switches of the section entities asked as operations (each looks its hook up
// once and then asks the function found at every call), in a process where the kernel library
// bound its own answers and no host bound anything: each follows its compatibility fix in the
// current feature's id table, changes with it from call to call, and the services without a
// library binding answer their defaults.
#include <hooks/hooks.h>
#include <hooks/kernel_library.h>

#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ellipse_forms.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_switches.h>
#include <sectools/sec_entity.h>
#include <store/fid_tab.h>
#include <store/geom_records.h>
#include <store/id_context.h>

#include <gtest/gtest.h>

#include <cmath>

#include "store_test/fix_table_scope.h"

namespace {

using switch_op = int (*)(void);

struct switch_case {
    const char* name;
    switch_op op;
    int32_t fix;
};

// Every yes/no switch the library binds to a fix, the two combined with a drawing version among
// them (unbound, the version switch leaves the fix's answer standing).
const switch_case switch_cases[] = {
    {"is_eval_by_length_new_tess", &is_eval_by_length_new_tess, 1263},
    {"is_eval_by_length_delta", &is_eval_by_length_delta, 996},
    {"is_new_best_average_arc", &is_new_best_average_arc, 2105},
    {"new_norm_to_ent_guess", &new_norm_to_ent_guess, 2284},
    {"fix_crv_x_crv_at_end", &fix_crv_x_crv_at_end, 2319},
    {"fix_crv_x_crv_at_ends", &fix_crv_x_crv_at_ends, 2355},
    {"conic_to_poly_fix", &conic_to_poly_fix, 2349},
    {"conic_to_poly_fix2", &conic_to_poly_fix2, 2608},
    {"srev_parm_fixes", &srev_parm_fixes, 2354},
    {"norm_to_ent_repar_ent", &norm_to_ent_repar_ent, 2421},
    {"better_proj_crvfreq", &better_proj_crvfreq, 2468},
    {"more_srev_fixes", &more_srev_fixes, 2549},
    {"is_place_same_ents_fix", &is_place_same_ents_fix, 2611},
    {"fix_crvxcrv_paral_case", &fix_crvxcrv_paral_case, 2583},
    {"fix_crv_x_crv_at_end_add", &fix_crv_x_crv_at_end_add, 2637},
    {"fix_at_ends_closed_ent", &fix_at_ends_closed_ent, 2707},
    {"fix_at_ends_closed_ent_end", &fix_at_ends_closed_ent_end, 3060},
    {"shift_ent_bnd_cond_fix", &shift_ent_bnd_cond_fix, 2863},
    {"entity_to_approx_polyline_fix", &entity_to_approx_polyline_fix, 2881},
    {"fix_crveq_plane", &fix_crveq_plane, 3058},
    {"is_new_num_line_x_ent_tol", &is_new_num_line_x_ent_tol, 3211},
    {"handle_periodic_uv_crv", &handle_periodic_uv_crv, 3229},
    {"correct_ent_x_ent_eps", &correct_ent_x_ent_eps, 3302},
    {"fix_trim_cmpcrv", &fix_trim_cmpcrv, 3335},
    {"fix_sample_for_conic", &fix_sample_for_conic, 3387},
    {"ent_plln_fix_npnts", &ent_plln_fix_npnts, 3471},
    {"ent_plln_fix_max_npnts", &ent_plln_fix_max_npnts, 3499},
    {"eval_cmpcrv_by_len_fix", &eval_cmpcrv_by_len_fix, 3535},
    {"eval_ellipse_by_len_fix", &eval_ellipse_by_len_fix, 3597},
    {"dont_deform_csys", &dont_deform_csys, 3617},
    {"norm_to_ent_big_par_fix", &norm_to_ent_big_par_fix, 3793},
    {"check_and_trim_any_ent", &check_and_trim_any_ent, 3830},
    {"check_trf_arc_flip", &check_trf_arc_flip, 3853},
    {"stable_adjust_angle", &stable_adjust_angle, 3900},
    {"should_xform_kdm_arc_or_e_circle", &should_xform_kdm_arc_or_e_circle, 4011},
    {"fill_ellipse_params_fixed", &fill_ellipse_params_fixed, 4118},
    {"full_ellipse_trf_bind_fixed", &full_ellipse_trf_bind_fixed, 4590},
    {"uvcrv_seg_pnts_fixed", &uvcrv_seg_pnts_fixed, 4150},
    {"periodic_spline_outline_fixed", &periodic_spline_outline_fixed, 4350},
    {"equal_arcs_fixed", &equal_arcs_fixed, 4398},
    {"same_spline_fixed", &same_spline_fixed, 4516},
    {"deform_arc_fixed", &deform_arc_fixed, 4588},
};

class SwitchOps : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_geomtools_lib(); }
};

TEST_F(SwitchOps, EachSwitchFollowsItsFixFromCallToCall) {
    for (const switch_case& c : switch_cases) {
        SCOPED_TRACE(c.name);
        // Off, on, off again: the answer is asked anew at every call.
        for (int round = 0; round < 2; ++round) {
            {
                store_test::fix_table_scope off({c.fix - 1, c.fix + 1});
                EXPECT_EQ(c.op(), 0);
            }
            {
                store_test::fix_table_scope on({c.fix});
                EXPECT_EQ(c.op(), 1);
            }
        }
        // Without a feature context every switch is on.
        EXPECT_EQ(c.op(), 1);
    }
}

TEST_F(SwitchOps, ServicesWithoutALibraryBindingAnswerTheirDefaults) {
    sec_entity* copy = nullptr;
    EXPECT_EQ(copy_datum_ent(nullptr, &copy), 232);
    EXPECT_EQ(copy, nullptr);
    double box[6] = {};
    EXPECT_EQ(rg_entity_outline(nullptr, box), 100);
    EXPECT_EQ(should_sec_outline_omit_constr_circle(), 0);
    store_test::fix_table_scope on({1433});
    EXPECT_EQ(is_new_ent_outline_on(), 1);
}

TEST_F(SwitchOps, ServicesWithALibraryBindingReachTheLibrary) {
    // The coordinate comparison picks its form by fix 4602: two values of opposite sign below
    // the zero tolerance are equal zeros with it and 1e-6 apart without it.
    {
        store_test::fix_table_scope on({4602});
        EXPECT_EQ(float_equal_eps_zero_eps_g(5e-7, -5e-7, 1e-9, 6e-7), 1);
    }
    {
        store_test::fix_table_scope off({4601, 4603});
        EXPECT_EQ(float_equal_eps_zero_eps_g(5e-7, -5e-7, 1e-9, 6e-7), 0);
    }
    EXPECT_EQ(float_equal_eps_zero_eps_g(1.0, 1.001, 1e-9, 6e-7), 0);
    // A UV-curve's reference surface attached and read back through the two operations.
    sec_uv_curve curve{};
    curve.type = SEC_ENT_UV_CURVE;
    geom_record srf{};
    srf.geom_id = 31;
    srf.db_type = DB_TYPE_GEOM;
    set_uv_curve_ref_geom_g(reinterpret_cast<sec_entity*>(&curve), &srf);
    EXPECT_EQ(curve.ref_geom, 31);
    EXPECT_EQ(get_uv_curve_ref_geom_void(reinterpret_cast<sec_entity*>(&curve)), &srf);
}

TEST_F(SwitchOps, EllipseAnglesFollowTheFixOfTheFeatureAtHand) {
    // Three points of the unit circle at 30, 10 and 350 degrees, running clockwise: the fixed
    // ordering (fix 4118) keeps them running backwards (flip -1); a feature made before the fix
    // reads them forwards from 30 degrees round to 350 (flip 1). Asked in both orders, so that a
    // first answer kept for good shows.
    const double pi = 3.14159265358979323846;
    const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    sec_vec3 pts[3];
    const double deg[3] = {30, 10, 350};
    for (int i = 0; i < 3; ++i) {
        pts[i][0] = std::cos(deg[i] * pi / 180);
        pts[i][1] = std::sin(deg[i] * pi / 180);
        pts[i][2] = 0;
    }
    sec_entity* e = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_ELLIPSE, &e), K_OK);
    auto* c = reinterpret_cast<sec_conic*>(e);
    for (int round = 0; round < 2; ++round) {
        {
            store_test::fix_table_scope on({4118});
            fill_ellipse_from_data(pts, o, x, 1, y, 1, e, 0);
            EXPECT_EQ(c->flip, -1) << round;
            EXPECT_NEAR(c->t0, -10 * pi / 180, 1e-12) << round;
            EXPECT_NEAR(c->t1, 30 * pi / 180, 1e-12) << round;
        }
        {
            store_test::fix_table_scope off({4117, 4119});
            fill_ellipse_from_data(pts, o, x, 1, y, 1, e, 0);
            EXPECT_EQ(c->flip, 1) << round;
            EXPECT_NEAR(c->t0, 30 * pi / 180, 1e-12) << round;
            EXPECT_NEAR(c->t1, 350 * pi / 180, 1e-12) << round;
        }
    }
    release_sec_entity(e);
}

} // namespace
