// Refined evaluation of edges on the closed solids: a one-sided edge is never refined, an edge
// whose points lie on both surfaces stays as it is, an edge between surfaces with one normal gives
// its interpolated point; a point off one surface is projected from the simpler one and accepted
// only near the interpolated point. The numeric intersection step is bound by the test where a
// case needs it (it belongs to the intersection family).
#include <topology/edge_refined_eval.h>

#include <topology/brep_model.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>

#include "topo_test/solids.h"

namespace {

// A part of size 10 with the absolute accuracy 1e-5, restored afterwards; the intersection step's
// names are unbound again after each test.
class EdgeRefinedEval : public testing::Test {
protected:
    double saved_size = 0, saved_acc_size = 0, saved_rel = 0;
    tal_func saved_fns[3] = {};
    static constexpr const char* kNames[3] = {NINT_SRV_SET_FCN_STD, NINT_SRV_PNT_STATUS_STEP,
                                              NINT_SRV_REFINE_PAIR};
    void SetUp() override {
        for (int i = 0; i < 3; ++i)
            saved_fns[i] = tal_call(kNames[i]);
        saved_size = get_cur_part_size();
        saved_acc_size = get_accuracy_size();
        saved_rel = get_cur_rel_accuracy();
        set_cur_part_size(10.0);
        set_accuracy_size(10.0);
        set_cur_rel_accuracy(1e-6);
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i)
            tal_bind(kNames[i], saved_fns[i]);
        set_cur_rel_accuracy(saved_rel);
        set_accuracy_size(saved_acc_size);
        set_cur_part_size(saved_size);
    }
};

int g_set_calls = 0;
double g_set_tol = 0.0;
double g_shift = 0.0; // what the fake step adds to the side-0 u
int fake_set(const geom_record*, const geom_record*, double tol) {
    ++g_set_calls;
    g_set_tol = tol;
    return 0;
}
int fake_step(int, double uv[4], const double*, int*) {
    uv[0] += g_shift;
    return 0;
}
int fake_pair(double uv[4], const geom_record*, const geom_record*, double, int, const double*) {
    uv[0] += g_shift;
    return 0;
}

void bind_fakes() {
    tal_bind(NINT_SRV_SET_FCN_STD, reinterpret_cast<tal_func>(&fake_set));
    tal_bind(NINT_SRV_PNT_STATUS_STEP, reinterpret_cast<tal_func>(&fake_step));
    tal_bind(NINT_SRV_REFINE_PAIR, reinterpret_cast<tal_func>(&fake_pair));
    g_set_calls = 0;
    g_shift = 0.0;
}

void point_of(const geom_record* srf, const double* uv, double p[3]) {
    ASSERT_EQ(eval_srf(srf, uv, p, nullptr, nullptr, nullptr), 0);
}

TEST_F(EdgeRefinedEval, OneSidedEdgeIsNeverRefined) {
    topo_test::box_solid box(0, 0, 0, 1, 1, 1);
    edge_record* e = box.edges[0];
    geom_record* s1 = e->crv_hdr_geom_ptr[1];
    e->crv_hdr_geom_ptr[1] = nullptr;
    bind_fakes();
    double uv[4], d1[4];
    eval_uv_edge(e, 0.5, uv, d1, nullptr);
    uv[2] += 0.01;
    const double before[4] = {uv[0], uv[1], uv[2], uv[3]};
    EXPECT_EQ(refined_evuv_edge_low(e, 0.5, uv, d1, 1), 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(uv[k], before[k]);
    double p[3], q[3];
    EXPECT_EQ(eval_xyz_edge_refined_low(e, 0.5, p, nullptr), K_FAILED);
    eval_xyz_edge(e, 0.5, q, nullptr, nullptr, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(p[k], q[k]);
    EXPECT_EQ(g_set_calls, 0);
    e->crv_hdr_geom_ptr[1] = s1;
}

TEST_F(EdgeRefinedEval, EdgeAlreadyOnBothSurfacesIsLeftAlone) {
    topo_test::box_solid box(0, 0, 0, 1, 2, 3);
    bind_fakes();
    for (edge_record* e : box.edges) {
        double uv[4], want[4], d1[4];
        eval_uv_edge(e, 0.25, want, d1, nullptr);
        EXPECT_EQ(eval_uv_edge_refined(e, 0.25, uv), 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(uv[k], want[k]);
    }
    EXPECT_EQ(g_set_calls, 0);
}

TEST_F(EdgeRefinedEval, SurfacesWithOneNormalGiveTheInterpolatedPoint) {
    topo_test::cylinder_solid cyl(2.0, 3.0);
    bind_fakes();
    g_shift = 0.1; // a refinement would show
    double p[3], q[3], uv[4], want[4], d1[4];
    EXPECT_EQ(eval_xyz_edge_refined_low(cyl.seam0, 0.5, p, uv), 0);
    eval_xyz_edge(cyl.seam0, 0.5, q, nullptr, nullptr, nullptr);
    eval_uv_edge(cyl.seam0, 0.5, want, d1, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(p[k], q[k]);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(uv[k], want[k]);
    // The seam lies at x = 2, y = 0 halfway up.
    EXPECT_NEAR(p[0], 2.0, 1e-12);
    EXPECT_NEAR(p[1], 0.0, 1e-12);
    EXPECT_NEAR(p[2], 1.5, 1e-12);
}

TEST_F(EdgeRefinedEval, PointOffOneSurfaceIsProjectedFromTheSimplerOne) {
    topo_test::box_solid box(0, 0, 0, 1, 2, 3);
    edge_record* e = box.edges[2];
    bind_fakes();
    double uv[4], exact[4], d1[4];
    eval_uv_edge(e, 0.5, exact, d1, nullptr);
    for (int k = 0; k < 4; ++k)
        uv[k] = exact[k];
    uv[2] += 1e-3; // side 1 drifted along its plane, off the edge
    EXPECT_EQ(refined_evuv_edge_low(e, 0.5, uv, d1, 0), 0);
    EXPECT_EQ(g_set_calls, 1);
    EXPECT_NEAR(g_set_tol, get_new_part_eps() / 10, 1e-18);
    // Both planes rank alike: side 0's point goes onto side 1.
    EXPECT_EQ(uv[0], exact[0]);
    EXPECT_EQ(uv[1], exact[1]);
    double p0[3], p1[3];
    point_of(e->crv_hdr_geom_ptr[0], uv, p0);
    point_of(e->crv_hdr_geom_ptr[1], uv + 2, p1);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p1[k], p0[k], 1e-12) << k;
}

TEST_F(EdgeRefinedEval, StepMovingTooFarIsRefusedAndUnboundStepFails) {
    topo_test::box_solid box(0, 0, 0, 1, 2, 3);
    edge_record* e = box.edges[2];
    bind_fakes();
    g_shift = 0.5;
    double uv[4], d1[4];
    eval_uv_edge(e, 0.5, uv, d1, nullptr);
    uv[2] += 1e-3;
    const double before[4] = {uv[0], uv[1], uv[2], uv[3]};
    EXPECT_EQ(refined_evuv_edge_low(e, 0.5, uv, d1, 0), EDGE_REFINE_TOO_FAR);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(uv[k], before[k]);
    tal_bind(NINT_SRV_PNT_STATUS_STEP, tal_call_get_default());
    EXPECT_EQ(refined_evuv_edge_low(e, 0.5, uv, d1, 0), K_FAILED);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(uv[k], before[k]);
}

TEST_F(EdgeRefinedEval, RefinedPointComesFromSideZeroAtTheRefinedUv) {
    topo_test::box_solid box(0, 0, 0, 1, 2, 3);
    edge_record* e = box.edges[2];
    bind_fakes();
    g_shift = 0.25;
    double p[3], uv[4], want_uv[4], d1[4], want[3];
    eval_uv_edge(e, 0.5, want_uv, d1, nullptr);
    want_uv[0] += 0.25;
    point_of(e->crv_hdr_geom_ptr[0], want_uv, want);
    EXPECT_EQ(eval_xyz_edge_refined_low(e, 0.5, p, uv), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p[k], want[k], 1e-15);
    EXPECT_EQ(uv[0], want_uv[0]);
    // Without the intersection family: the interpolated point and the failure.
    tal_bind(NINT_SRV_REFINE_PAIR, tal_call_get_default());
    double q[3];
    EXPECT_EQ(eval_xyz_edge_refined(e, 0.5, p), K_FAILED);
    eval_xyz_edge(e, 0.5, q, nullptr, nullptr, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(p[k], q[k]);
}

} // namespace
