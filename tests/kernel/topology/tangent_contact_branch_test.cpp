// The branch direction of a contact of two surfaces with its 3D direction, and the local analysis
// of a surface pair and the pair's evaluation reaching the bound solvers: crossing cylinders, a
// cylinder on a plane, a sphere on a plane, a plane across a cylinder.
#include <topology/tangent_contact_branch.h>

#include <geometry/srf_prim.h>
#include <intersect/nint_cn_eqs.h>
#include <intersect/nint_fcn.h>
#include <intersect/nint_tangent_dir.h>
#include <kernel/status.h>
#include <qb/newton.h>
#include <qb/registry.h>
#include <store/feat_create.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <topology/srf_pair_tangent_dir.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry_test/touching_pairs.h"
#include "store_test/feature_part.h"

namespace {

namespace gt = geometry_test;

// dir3 is of unit length, along `want`, and what the uv directions give on both surfaces.
void tcb_expect_dir(const gt::touching_eval& ev, const double uv[4], const double dir3[3],
                    const double want[3]) {
    EXPECT_NEAR(std::sqrt(dir3[0] * dir3[0] + dir3[1] * dir3[1] + dir3[2] * dir3[2]), 1.0, 1e-12);
    EXPECT_NEAR(gt::abs_cos(dir3, want), 1.0, 1e-12);
    for (int k = 0; k < 2; ++k) {
        double d[3];
        gt::uv_dir_to_3d(ev.der1, uv, k, d);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(d[i], dir3[i], 1e-9) << "surface " << k << " coordinate " << i;
    }
}

// The solvers bound under their names, a part whose feature carries the fixes, and the pair
// record and special-point word given back as they were.
struct TangentContactBranch : store_test::feature_part_test {
    gt::tangent_dir_bindings bound;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(feature_part_test::SetUp());
        bound.save();
        const tal_func fns[gt::tangent_dir_bindings::n_names] = {
            reinterpret_cast<tal_func>(&solve_tangent_dir),
            reinterpret_cast<tal_func>(&tangent_contact_branch_dir),
            reinterpret_cast<tal_func>(&srf_pair_tangent_dir_sel),
            reinterpret_cast<tal_func>(&srf_srf_tangent_dir_k3)};
        for (int i = 0; i < gt::tangent_dir_bindings::n_names; ++i)
            tal_bind(bound.names[i], fns[i]);
    }
    void TearDown() override {
        bound.restore();
        feature_part_test::TearDown();
    }
    void fix(bool on) { feature_part_test::fix(1493, on); }
};

TEST_F(TangentContactBranch, CrossingCylindersGiveTwoBranchesUnflagged) {
    for (const auto& pl : {gt::identity_frame(), gt::tilted_frame()}) {
        const gt::touching_pair t = gt::crossing_cylinders(pl, 1.0, 4.0);
        const gt::touching_eval ev = gt::evaluate_touching(t);
        double uv[2][4], d3[2][3];
        for (int kind = 1; kind <= 2; ++kind) {
            int32_t flag = 7;
            ASSERT_EQ(tangent_contact_branch_dir(kind, CYLINDER, CYLINDER, ev.der1, ev.der2,
                                                 ev.normals, uv[kind - 1], d3[kind - 1], &flag),
                      0);
            EXPECT_EQ(flag, 0);
        }
        const bool order = gt::abs_cos(d3[0], t.dirs[0]) > gt::abs_cos(d3[0], t.dirs[1]);
        tcb_expect_dir(ev, uv[0], d3[0], t.dirs[order ? 0 : 1]);
        tcb_expect_dir(ev, uv[1], d3[1], t.dirs[order ? 1 : 0]);
        // Without a flag output.
        double e[4], d[3];
        EXPECT_EQ(tangent_contact_branch_dir(3, CYLINDER, CYLINDER, ev.der1, ev.der2, ev.normals, e,
                                             d, nullptr),
                  0);
    }
}

// A surface said to be a plane does not bend: the first cylinder taken flat leaves the second
// cylinder's axis (z) as the one double branch.
TEST_F(TangentContactBranch, APlaneTypeTakesItsSecondFormAsZero) {
    const gt::touching_pair t = gt::crossing_cylinders(gt::tilted_frame(), 1.0, 1.0);
    const gt::touching_eval ev = gt::evaluate_touching(t);
    double axis[3];
    gt::tilted_frame().vector(0, 0, 1, axis);
    for (int kind = 1; kind <= 3; ++kind) {
        double e[4], d[3];
        int32_t flag = 7;
        ASSERT_EQ(tangent_contact_branch_dir(kind, PLANE, CYLINDER, ev.der1, ev.der2, ev.normals, e,
                                             d, &flag),
                  0);
        EXPECT_EQ(flag, 0);
        tcb_expect_dir(ev, e, d, axis);
    }
}

TEST_F(TangentContactBranch, LineContactNoBranchAndTransversalPoints) {
    const gt::frame pl = gt::tilted_frame();
    const gt::touching_pair line = gt::cylinder_on_plane(pl, 0.8, 1.1);
    const gt::touching_eval lev = gt::evaluate_touching(line);
    for (int kind = 1; kind <= 3; ++kind) {
        double e[4], d[3];
        int32_t flag = 7;
        ASSERT_EQ(tangent_contact_branch_dir(kind, PLANE, CYLINDER, lev.der1, lev.der2, lev.normals,
                                             e, d, &flag),
                  0);
        EXPECT_EQ(flag, 0);
        tcb_expect_dir(lev, e, d, line.dirs[0]);
    }
    // A sphere on a cylinder: no branch; kind 3 the cylinder's axis, flagged.
    const gt::touching_pair ball = gt::sphere_on_cylinder(pl, 1.5, 0.7);
    const gt::touching_eval bev = gt::evaluate_touching(ball);
    const gt::touching_pair cut = gt::plane_across_cylinder(pl, 1.2);
    const gt::touching_eval cev = gt::evaluate_touching(cut);
    for (int kind = 1; kind <= 3; ++kind) {
        double e[4] = {7, 7, 7, 7}, d[3];
        int32_t flag = 7;
        const int bst = tangent_contact_branch_dir(kind, CYLINDER, TORUS, bev.der1, bev.der2,
                                                   bev.normals, e, d, &flag);
        if (kind != 3) {
            EXPECT_EQ(bst, K_FAILED);
            EXPECT_EQ(e[0], 7.0);
            EXPECT_EQ(flag, 0);
        } else {
            ASSERT_EQ(bst, 0);
            EXPECT_EQ(flag, 1);
            tcb_expect_dir(bev, e, d, ball.dirs[0]);
        }
        const int st = tangent_contact_branch_dir(kind, PLANE, CYLINDER, cev.der1, cev.der2,
                                                  cev.normals, e, d, nullptr);
        if (kind != 3) {
            EXPECT_EQ(st, SOLVE_TANGENT_TRY_KIND3);
            continue;
        }
        ASSERT_EQ(st, 0);
        // N1 x N2 with its sign: the plane's normal z across the cylinder's x gives y.
        double y[3];
        pl.vector(0, 1, 0, y);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(d[i], y[i], 1e-12);
        tcb_expect_dir(cev, e, d, y);
    }
}

TEST_F(TangentContactBranch, UnboundSolverAndBadInputGetAStatus) {
    const gt::touching_pair t = gt::crossing_cylinders(gt::identity_frame(), 1.0, 1.0);
    gt::touching_eval ev = gt::evaluate_touching(t);
    double e[4], d[3];
    int32_t flag = 7;
    EXPECT_EQ(tangent_contact_branch_dir(0, 0, 0, ev.der1, ev.der2, ev.normals, e, d, &flag),
              K_INVALID_INPUT);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(tangent_contact_branch_dir(4, 0, 0, ev.der1, ev.der2, ev.normals, e, d, nullptr),
              K_INVALID_INPUT);
    EXPECT_EQ(tangent_contact_branch_dir(1, 0, 0, nullptr, ev.der2, ev.normals, e, d, nullptr),
              K_INVALID_INPUT);
    EXPECT_EQ(tangent_contact_branch_dir(1, 0, 0, ev.der1, nullptr, ev.normals, e, d, nullptr),
              K_INVALID_INPUT);
    EXPECT_EQ(tangent_contact_branch_dir(1, 0, 0, ev.der1, ev.der2, nullptr, e, d, nullptr),
              K_INVALID_INPUT);
    EXPECT_EQ(
        tangent_contact_branch_dir(1, 0, 0, ev.der1, ev.der2, ev.normals, nullptr, d, nullptr),
        K_INVALID_INPUT);
    EXPECT_EQ(
        tangent_contact_branch_dir(1, 0, 0, ev.der1, ev.der2, ev.normals, e, nullptr, nullptr),
        K_INVALID_INPUT);
    // Not finite, and a vanishing derivative: the solver's statuses come through.
    ev.der2[4] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(tangent_contact_branch_dir(3, 0, 0, ev.der1, ev.der2, ev.normals, e, d, nullptr),
              K_INVALID_INPUT);
    ev.der2[4] = 0.0;
    for (int i = 0; i < 3; ++i)
        ev.der1[3 + i] = 0.0;
    EXPECT_EQ(tangent_contact_branch_dir(3, 0, 0, ev.der1, ev.der2, ev.normals, e, d, nullptr),
              K_DEGENERATE);
    tal_bind(NINT_SOLVE_TANGENT_DIR_NAME, tal_call_get_default());
    const gt::touching_eval good = gt::evaluate_touching(t);
    EXPECT_EQ(tangent_contact_branch_dir(1, 0, 0, good.der1, good.der2, good.normals, e, d, &flag),
              K_NOT_IMPLEMENTED);
}

// Both methods of the pair analysis, chosen by fix 1493, reach the bound solvers and agree.
TEST_F(TangentContactBranch, PairAnalysisAgreesForBothMethods) {
    const gt::frame pl = gt::tilted_frame();
    const gt::touching_pair t = gt::crossing_cylinders(pl, 1.0, 4.0);
    const gt::touching_pair cut = gt::plane_across_cylinder(pl, 1.2);
    double got[2][3][4];
    for (int on = 0; on < 2; ++on) {
        SCOPED_TRACE(on);
        fix(on != 0);
        for (int kind = 1; kind <= 3; ++kind)
            ASSERT_EQ(srf_pair_tangent_dir_sel(t.srf1.get(), t.srf2.get(), t.uv4, got[on][kind - 1],
                                               kind),
                      0);
        double e[4];
        EXPECT_EQ(srf_pair_tangent_dir_sel(cut.srf1.get(), cut.srf2.get(), cut.uv4, e, 1),
                  SOLVE_TANGENT_TRY_KIND3);
        ASSERT_EQ(srf_pair_tangent_dir_sel(cut.srf1.get(), cut.srf2.get(), cut.uv4, e, 3), 0);
        // The plane's uv direction along its v axis.
        EXPECT_NEAR(e[0], 0.0, 1e-12);
        EXPECT_NEAR(e[1], 1.0, 1e-12);
    }
    for (int kind = 0; kind < 3; ++kind)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[0][kind][i], got[1][kind][i], 1e-12) << kind << " " << i;
    const gt::touching_eval ev = gt::evaluate_touching(t);
    double d1[3], d2[3];
    gt::uv_dir_to_3d(ev.der1, got[0][0], 0, d1);
    gt::uv_dir_to_3d(ev.der1, got[0][1], 0, d2);
    EXPECT_LT(gt::abs_cos(d1, d2), 0.9); // two different branches
}

// The pair's evaluation at a touching point: the direction comes from the analysis (153), types 2
// and 3 give the two branches of a crossing, an isolated contact makes type 5 answer 134, and at
// a transversal point type 2 is sent on to kind 3.
TEST_F(TangentContactBranch, EvaluationOfThePairReachesTheBranches) {
    const gt::frame pl = gt::tilted_frame();
    for (int on = 0; on < 2; ++on) {
        SCOPED_TRACE(on);
        fix(on != 0);
        const gt::touching_pair t = gt::crossing_cylinders(pl, 1.0, 1.0);
        ASSERT_EQ(set_nint_fcn_std(t.srf1.get(), t.srf2.get(), 1e-7), 0);
        double dir[3], pd[4], b1[3], b2[3];
        ASSERT_EQ(nint_fcn_eval(t.uv4, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_DIR),
                  NINT_TANGENT_CONTACT);
        EXPECT_NEAR(std::fmax(gt::abs_cos(dir, t.dirs[0]), gt::abs_cos(dir, t.dirs[1])), 1.0,
                    1e-12);
        EXPECT_EQ(nint_fcn_eval(t.uv4, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_DIR_ISOLATED),
                  NINT_TANGENT_CONTACT);
        ASSERT_EQ(nint_fcn_eval(t.uv4, pd, nullptr, nullptr, nullptr, b1, NINT_EVAL_TANGENT_DIR_1),
                  NINT_TANGENT_CONTACT);
        ASSERT_EQ(nint_fcn_eval(t.uv4, pd, nullptr, nullptr, nullptr, b2, NINT_EVAL_TANGENT_DIR_2),
                  NINT_TANGENT_CONTACT);
        EXPECT_NEAR(std::fmax(gt::abs_cos(b1, t.dirs[0]), gt::abs_cos(b1, t.dirs[1])), 1.0, 1e-12);
        EXPECT_NEAR(std::fmax(gt::abs_cos(b2, t.dirs[0]), gt::abs_cos(b2, t.dirs[1])), 1.0, 1e-12);
        EXPECT_LT(gt::abs_cos(b1, b2), 0.9);

        // A cylinder on a plane: the line, no crossing.
        const gt::touching_pair line = gt::cylinder_on_plane(pl, 0.8, 0.5);
        ASSERT_EQ(set_nint_fcn_std(line.srf1.get(), line.srf2.get(), 1e-7), 0);
        EXPECT_EQ(
            nint_fcn_eval(line.uv4, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_DIR_ISOLATED),
            NINT_TANGENT_CONTACT);
        EXPECT_NEAR(gt::abs_cos(dir, line.dirs[0]), 1.0, 1e-12);

        // A sphere on a cylinder: the axis, and type 5 tells the isolated contact apart.
        const gt::touching_pair ball = gt::sphere_on_cylinder(pl, 1.5, 0.7);
        ASSERT_EQ(set_nint_fcn_std(ball.srf1.get(), ball.srf2.get(), 1e-7), 0);
        ASSERT_EQ(nint_fcn_eval(ball.uv4, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_DIR),
                  NINT_TANGENT_CONTACT);
        EXPECT_NEAR(gt::abs_cos(dir, ball.dirs[0]), 1.0, 1e-12);
        EXPECT_EQ(
            nint_fcn_eval(ball.uv4, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_DIR_ISOLATED),
            NINT_ISOLATED_TANGENT);
        // Kinds 1 and 2 find no branch there.
        EXPECT_EQ(
            nint_fcn_eval(ball.uv4, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_TANGENT_DIR_1),
            K_FAILED);

        // A plane across a cylinder: kind 1 sends the evaluation on to kind 3, N1 x N2.
        const gt::touching_pair cut = gt::plane_across_cylinder(pl, 1.2);
        ASSERT_EQ(set_nint_fcn_std(cut.srf1.get(), cut.srf2.get(), 1e-7), 0);
        ASSERT_EQ(
            nint_fcn_eval(cut.uv4, pd, nullptr, nullptr, nullptr, dir, NINT_EVAL_TANGENT_DIR_1),
            NINT_TANGENT_CONTACT);
        double y[3];
        pl.vector(0, 1, 0, y);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(dir[i], y[i], 1e-12);
    }
}

// The touching-point equations with the older branch method (fix 1493 off) reach it by name with
// the surface types: from starts off the contact line of a cylinder on a plane they end on it,
// where the fourth condition puts them, holding the line as their direction.
TEST_F(TangentContactBranch, TangentPointEquationsThroughTheBranchMethod) {
    fix(false);
    const double old_size = get_cur_part_size();
    set_cur_part_size(20.0);
    const gt::touching_pair t = gt::cylinder_on_plane(gt::tilted_frame(), 0.8, 0.0);
    nint_fcn rec{};
    rec.srf1 = t.srf1.get(); // the plane
    rec.srf2 = t.srf2.get(); // the cylinder
    const double pi = 3.14159265358979323846;
    const struct {
        int fixed;
        double x0[4];
        double want_x; // where the contact ends along the line, in the scene's frame
    } rows[] = {
        {-1, {0.6, 0.2, 1.5 * pi - 0.15, 0.4}, 0.5},
        {0, {0.6, 0.2, 1.5 * pi - 0.15, 0.4}, 0.6},
        {3, {0.6, -0.1, 1.5 * pi + 0.1, -0.3}, -0.3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixed);
        tp_ctx ctx{};
        ctx.rec = &rec;
        ctx.fixed_param = row.fixed;
        double x[4];
        int it = 0;
        ASSERT_EQ(newton_mn(4, 4, row.x0, &ctx, tangent_pnt_eqs, &it, x), 0);
        EXPECT_EQ(ctx.srf_types[0], PLANE);
        EXPECT_EQ(ctx.srf_types[1], CYLINDER);
        double q1[3], q2[3], want[3];
        ASSERT_EQ(eval_srf(t.srf1.get(), x, q1, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(eval_srf(t.srf2.get(), x + 2, q2, nullptr, nullptr, nullptr), 0);
        gt::tilted_frame().point(row.want_x, 0, 0, want);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(q1[i], want[i], 1e-8);
            EXPECT_NEAR(q2[i], want[i], 1e-8);
        }
        EXPECT_NEAR(gt::abs_cos(rec.dir, t.dirs[0]), 1.0, 1e-9);
    }
    set_cur_part_size(old_size);
}

} // namespace
