// Edge statistics against the part tolerance on hand-made edges whose points are placed exactly:
// two planes meeting along the x axis, with point pairs moved off each other by known multiples
// of the tolerance, and one-sided edges with known chord lengths.
#include <topology/edge_stats.h>

#include <kernel/status.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/edge_retess.h>

#include <qb_test/stderr_capture.h>

#include "geometry_test/edges.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using geom_test::make_edge;
using geom_test::two_planes;
using qb_test::stderr_of;

TEST(EdgeStats, ExactEdgeOnTwoPlanesIsGood) {
    two_planes p;
    double v[9];
    for (double& x : v)
        x = -1;
    EXPECT_EQ(one_edge_bad_stats(p.e0, v), 0);
    EXPECT_DOUBLE_EQ(v[0], 1.0);
    for (int k = 1; k < 9; ++k)
        EXPECT_NEAR(v[k], 0.0, 1e-6) << k;
    EXPECT_EQ(edge_is_bad(p.e0), 0);
    double gap = -1;
    EXPECT_EQ(edge_mid_gap_status(p.e0, &gap), 0);
    EXPECT_NEAR(gap, 0.0, 1e-6);
}

TEST(EdgeStats, NoSurfacesLeavesValuesUntouched) {
    two_planes p;
    edge_record* bare = p.keep(make_edge(50, nullptr, nullptr, 1, 1, {{0, 0}, {1, 0}}));
    double v[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(one_edge_bad_stats(bare, v), 0);
    EXPECT_EQ(v[0], 7.0);
    EXPECT_EQ(v[8], 7.0);
    EXPECT_EQ(one_edge_bad_stats(nullptr, v), 0);
}

TEST(EdgeStats, OneSurfaceJudgedBySpacingAlone) {
    two_planes p;
    // Chords 1, 1, 1 on A (u = x, v = y): evenly spaced.
    edge_record* even = p.keep(make_edge(51, p.A, nullptr, 1, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    double v[9];
    EXPECT_EQ(one_edge_bad_stats(even, v), 0);
    EXPECT_DOUBLE_EQ(v[0], 1.0);
    for (int k = 1; k < 9; ++k)
        EXPECT_EQ(v[k], 0.0) << k;
    // Chords 1 and 1.2: the ratio 1.2 is above 1.15.
    edge_record* uneven = p.keep(make_edge(52, p.A, nullptr, 1, 0, {{0, 0}, {1, 0}, {2.2, 0}}));
    EXPECT_EQ(one_edge_bad_stats(uneven, v), 1);
    EXPECT_NEAR(v[0], 1.2, 1e-9);
    EXPECT_EQ(edge_is_bad_ratio(uneven), 1);
    int r = 0, s = 9, g = 9;
    EXPECT_EQ(edge_bad_stats_flags(uneven, &r, &s, &g), 1);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(g, 0);
    // Chords 1 and 1.15: equal to the limit is not bad.
    edge_record* at_limit = p.keep(make_edge(53, p.A, nullptr, 1, 0, {{0, 0}, {1, 0}, {2.15, 0}}));
    EXPECT_EQ(one_edge_bad_stats(at_limit, v), 0);
}

TEST(EdgeStats, CoincidingPointsReportedAndSkipped) {
    two_planes p;
    edge_record* e =
        p.keep(make_edge(54, p.A, nullptr, 1, 0, {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {3, 0}}));
    double v[9];
    int bad = -1;
    const std::string err = stderr_of([&] { bad = one_edge_bad_stats(e, v); });
    EXPECT_NE(err.find("Edge id=54 has coinciding points"), std::string::npos) << err;
    EXPECT_EQ(bad, 0);
    EXPECT_DOUBLE_EQ(v[0], 1.0);
}

// e0 of two_planes with the side-1 (B) uv of interior point 2 lifted by `lift` tolerances in v
// (B's v is z), the other pairs exact.
struct lifted_e0 : testing::Test {
    two_planes p;
    double eps = get_new_part_eps();
    void lift(int i, double tolerances) { p.e0->crv_pnt_arr[i][3] += tolerances * eps; }
};

TEST_F(lifted_e0, InteriorGapOfOneAndAHalfTolerances) {
    ASSERT_GT(eps, 0.0);
    lift(2, 1.5);
    double v[9];
    EXPECT_EQ(one_edge_bad_stats(p.e0, v), 1);
    EXPECT_NEAR(v[7], 1.5, 1e-6);
    EXPECT_NEAR(v[3], 0.0, 1e-6); // the ends stay exact
    EXPECT_EQ(edge_is_bad(p.e0), 1);
    EXPECT_EQ(edge_is_bad_at(p.e0, 2.0), 0);
    EXPECT_EQ(edge_has_large_sag(p.e0), 0);
}

TEST_F(lifted_e0, EndGapCountsAsEnd) {
    lift(4, 1.2);
    double v[9];
    EXPECT_EQ(one_edge_bad_stats(p.e0, v), 1);
    EXPECT_NEAR(v[3], 1.2, 1e-6);
    EXPECT_NEAR(v[7], 0.0, 1e-6);
}

TEST_F(lifted_e0, MidGapStatusAtOnePointZeroOneTolerances) {
    for (int i = 0; i < 5; ++i)
        lift(i, 1.01);
    double gap = 0;
    EXPECT_EQ(edge_mid_gap_status(p.e0, &gap), EDGE_MID_GAP_TOO_BIG);
    EXPECT_NEAR(gap, 1.01, 1e-6);
    for (int i = 0; i < 5; ++i)
        lift(i, -0.02); // 0.99 tolerances
    EXPECT_EQ(edge_mid_gap_status(p.e0, &gap), 0);
    EXPECT_NEAR(gap, 0.99, 1e-6);
}

TEST(EdgeStats, TwoPointEdgeHasOnlyEndValues) {
    two_planes p;
    const double eps = get_new_part_eps();
    edge_record* e = p.keep(make_edge(55, p.A, p.B, 1, -1, {{0, 0, 1, 0}, {1, 0, 2, 3 * eps}}));
    double v[9];
    EXPECT_EQ(one_edge_bad_stats(e, v), 1);
    EXPECT_NEAR(v[3], 3.0, 1e-6);
    for (int k = 5; k < 9; ++k)
        EXPECT_EQ(v[k], 0.0) << k;
}

TEST(EdgeRetess, ReferenceFlagOfEdgeTypes) {
    EXPECT_EQ(edge_type_to_ref_flag(NORMAL_EDGE), 6);
    EXPECT_EQ(edge_type_to_ref_flag(UNINIT_EDGE), 6);
    EXPECT_EQ(edge_type_to_ref_flag(ARTIFICIAL_EDGE), 1);
    EXPECT_EQ(edge_type_to_ref_flag(SPLIT_EDGE), 1);
    EXPECT_EQ(edge_type_to_ref_flag(NON_REFINABLE_EDGE), 1);
    EXPECT_EQ(edge_type_to_ref_flag(TANGENT_EDGE), 3);
    EXPECT_EQ(edge_type_to_ref_flag(4), 0);
    EXPECT_EQ(edge_type_to_ref_flag(ONE_SIDED_EDGE), 0);
}

TEST(EdgeRetess, OvershootingIsolinePointsDropped) {
    // A u-constant polyline on side 0 (u = 2) from v = 0 to v = 1 whose interior overshoots.
    two_planes p;
    edge_record* e = p.keep(make_edge(56, p.A, nullptr, 1, 0,
                                      {{2, 0}, {2, -0.1}, {2, 0.5}, {2, 1.2}, {2, 0.8}, {2, 1}}));
    EXPECT_EQ(drop_pnts_beyond_ends(0, 0, &e->crv_pnt_arr), 2);
    ASSERT_EQ(xar_count(&e->crv_pnt_arr), 4);
    EXPECT_EQ(e->crv_pnt_arr[0][1], 0.0);
    EXPECT_EQ(e->crv_pnt_arr[1][1], 0.5);
    EXPECT_EQ(e->crv_pnt_arr[2][1], 0.8);
    EXPECT_EQ(e->crv_pnt_arr[3][1], 1.0);
    // Three points: nothing.
    edge_record* f = p.keep(make_edge(57, p.A, nullptr, 1, 0, {{2, 0}, {2, 3}, {2, 1}}));
    EXPECT_EQ(drop_pnts_beyond_ends(0, 0, &f->crv_pnt_arr), 0);
    EXPECT_EQ(xar_count(&f->crv_pnt_arr), 3);
}

} // namespace
