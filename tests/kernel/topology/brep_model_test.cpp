// The contour and edge-ring model: sides, ring walks (closed, open and corrupt), counts, end
// accessors and temporary edges, on the two-plane fixture of geometry_test/edges.h.
#include <topology/brep_model.h>

#include <sectools/edge_contour.h>
#include <store/geom_alloc.h>

#include <kernel/status.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <geometry_test/edges.h>
#include <math_expect.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using geom_test::two_planes;

struct stderr_text {
    stderr_text() { testing::internal::CaptureStderr(); }
    std::string take() { return testing::internal::GetCapturedStderr(); }
};

// ---- Sides -------------------------------------------------------------------------------------

TEST(EdgePoints, SideAndDirectionOfEachSurface) {
    two_planes f;
    struct row {
        const edge_record* edge;
        const geom_record* srf;
        int32_t count, side, dir;
    } rows[] = {
        {f.e0, f.A, 5, 0, 1},
        {f.e0, f.B, 5, 1, -1},
        {f.a1, f.A, 2, 0, 1},
        // A null surface picks the side without a surface.
        {f.a1, nullptr, 2, 1, 0},
    };
    for (const row& r : rows) {
        int32_t n = -1, side = -1, dir = -7;
        stderr_text err;
        EXPECT_EQ(edge_points(r.edge, r.srf, &n, &side, &dir), r.edge->crv_pnt_arr);
        EXPECT_EQ(err.take(), "");
        EXPECT_EQ(n, r.count);
        EXPECT_EQ(side, r.side);
        EXPECT_EQ(dir, r.dir);
    }
}

TEST(EdgePoints, ReferenceGeometryStandsForTheMissingSide) {
    two_planes f;
    f.a1->ref_geom[1] = f.B;
    f.a1->crv_pnt_dir[1] = -1;
    int32_t side = -1, dir = 0;
    edge_points(f.a1, f.B, nullptr, &side, &dir);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(dir, -1);
}

TEST(EdgePoints, NullSurfaceOnATwoSidedEdgeOnlyForTheArray) {
    two_planes f;
    int32_t n = 0;
    stderr_text quiet;
    EXPECT_EQ(edge_points(f.e0, nullptr, &n, nullptr, nullptr), f.e0->crv_pnt_arr);
    EXPECT_EQ(quiet.take(), "");
    EXPECT_EQ(n, 5);

    int32_t side = -1;
    stderr_text err;
    EXPECT_EQ(edge_points(f.e0, nullptr, nullptr, &side, nullptr), f.e0->crv_pnt_arr);
    EXPECT_NE(err.take().find("invalid Geom"), std::string::npos);
    EXPECT_EQ(side, 0);
}

TEST(EdgePoints, BadTopologyIsReportedAndSideZeroUsed) {
    two_planes f;
    {
        int32_t side = -1;
        stderr_text err;
        edge_points(f.a1, f.B, nullptr, &side, nullptr);
        EXPECT_NE(err.take().find("invalid Geom"), std::string::npos);
        EXPECT_EQ(side, 0);
    }
    {
        // The same surface on both sides of a linked edge.
        f.b1->crv_hdr_geom_ptr[1] = f.B;
        f.b1->crv_pnt_dir[1] = -1;
        int32_t side = -1, dir = 0;
        stderr_text err;
        edge_points(f.b1, f.B, nullptr, &side, &dir);
        EXPECT_NE(err.take().find("neighbors are the same"), std::string::npos);
        EXPECT_EQ(side, 0);
        EXPECT_EQ(dir, 1);
        f.b1->crv_hdr_geom_ptr[1] = nullptr;
    }
    {
        edge_record* bare = alloc_temp_edge(0);
        bare->crv_hdr_geom_ptr[0] = f.A;
        int32_t n = -1;
        stderr_text err;
        EXPECT_EQ(edge_points(bare, f.A, &n, nullptr, nullptr), nullptr);
        EXPECT_NE(err.take().find(" edge_points"), std::string::npos);
        EXPECT_EQ(n, 0);
        release_edge(bare);
    }
    stderr_text err;
    int32_t n = -1;
    EXPECT_EQ(edge_points(nullptr, f.A, &n, nullptr, nullptr), nullptr);
    EXPECT_EQ(n, 0);
    err.take();
}

TEST(EdgeSides, IndexQueriesAndOppositeSurface) {
    two_planes f;
    EXPECT_EQ(get_s_idx(f.e0, f.A), 0);
    EXPECT_EQ(get_s_idx(f.e0, f.B), 1);
    EXPECT_EQ(edge_side_index(f.e0, f.B), 1);
    stderr_text quiet;
    EXPECT_EQ(edge_side_index(f.a1, f.B), -1);
    EXPECT_EQ(edge_side_index(nullptr, f.B), -1);
    EXPECT_EQ(opp_srf(f.e0, f.A), f.B);
    EXPECT_EQ(opp_srf(f.e0, f.B), f.A);
    // One-sided from its own side: no surface across, and nothing to say about it.
    EXPECT_EQ(opp_srf(f.a1, f.A), nullptr);
    // Wrong topology in a user run: null, silently.
    ASSERT_NE(user_run_mode(), 0);
    EXPECT_EQ(opp_srf(f.a1, f.B), nullptr);
    EXPECT_EQ(opp_srf(nullptr, f.B), nullptr);
    EXPECT_EQ(quiet.take(), "");

    stderr_text err;
    EXPECT_EQ(get_s_idx(f.a1, f.B), 2);
    EXPECT_NE(err.take().find("invalid Geom"), std::string::npos);

    EXPECT_EQ(edge_is_one_sided(f.e0), 0);
    EXPECT_EQ(edge_is_one_sided(f.a1), 1);
}

// ---- Ring walks ----------------------------------------------------------------------------------

TEST(PrevCurve, ClosedRingsOfBothSurfaces) {
    two_planes f;
    struct row {
        const edge_record* edge;
        const geom_record* srf;
        const edge_record* prev;
    } rows[] = {
        {f.e0, f.A, f.a3}, {f.a1, f.A, f.e0}, {f.a3, f.A, f.a2},
        {f.e0, f.B, f.b3}, {f.b1, f.B, f.e0}, {f.h0, f.A, f.h0}, // a one-edge ring
    };
    for (const row& r : rows)
        EXPECT_EQ(prev_curve(r.edge, r.srf), r.prev) << r.edge->crv_id;
}

TEST(PrevCurve, OpenChainRestartsAtTheContoursFirstEdge) {
    two_planes f;
    f.a3->next_crv_hdr_ptr[0] = nullptr; // the chain e0 a1 a2 a3 no longer closes
    EXPECT_EQ(prev_curve(f.a2, f.A), f.a1);
    EXPECT_EQ(prev_curve(f.a3, f.A), f.a2);
    // The first edge of an open chain has no predecessor.
    EXPECT_EQ(prev_curve(f.e0, f.A), nullptr);
    EXPECT_EQ(cntr_is_closed_ring(f.e0, f.A), 0);
    EXPECT_EQ(cntr_edge_count(f.a_outer, f.A), 4);
}

TEST(PrevCurve, CycleWithoutTheEdgeAnswersNullInAUserRun) {
    two_planes f;
    f.a3->next_crv_hdr_ptr[0] = f.a1; // a1 a2 a3 cycle; e0 leads into it
    ASSERT_EQ(get_run_mode(), 0);
    EXPECT_EQ(prev_curve(f.e0, f.A), nullptr);
    EXPECT_EQ(cntr_is_closed_ring(f.e0, f.A), 0);
    EXPECT_EQ(edge_in_cntr_of(f.e0, f.h0, f.A), 0);
    // The count stops where the cycle is seen, having passed some edges twice.
    stderr_text err;
    EXPECT_GE(cntr_edge_count(f.a_outer, f.A), 4);
    EXPECT_NE(err.take().find("does not close"), std::string::npos);
}

TEST(PrevCurveDeathTest, CycleWithoutTheEdgeStopsInADevelopmentRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            two_planes f;
            f.a3->next_crv_hdr_ptr[0] = f.a1;
            set_run_mode(99);
            prev_curve(f.e0, f.A);
        },
        "");
}

TEST(RingTests, CountsAndMembership) {
    two_planes f;
    EXPECT_EQ(cntr_count(f.A), 2);
    EXPECT_EQ(cntr_count(f.B), 1);
    EXPECT_EQ(cntr_count(nullptr), 0);
    EXPECT_EQ(cntr_edge_count(f.a_outer, f.A), 4);
    EXPECT_EQ(cntr_edge_count(f.a_hole, f.A), 1);
    EXPECT_EQ(srf_edge_count(f.A), 5);
    EXPECT_EQ(srf_edge_count(f.B), 4);
    EXPECT_EQ(cntr_trv_count(f.A, 1), 1);
    EXPECT_EQ(cntr_trv_count(f.A, -1), 1);
    EXPECT_EQ(cntr_trv_count(f.A, 0), 0);

    EXPECT_EQ(cntr_is_closed_ring(f.e0, f.A), 1);
    EXPECT_EQ(cntr_is_closed_ring(f.e0, f.B), 1);
    EXPECT_EQ(cntr_is_closed_ring(f.h0, f.A), 1);
    EXPECT_EQ(cntr_is_closed_ring(nullptr, f.A), 0);

    EXPECT_EQ(edge_in_cntr_of(f.e0, f.a2, f.A), 1);
    EXPECT_EQ(edge_in_cntr_of(f.e0, f.b2, f.B), 1);
    EXPECT_EQ(edge_in_cntr_of(f.e0, f.b2, f.A), 0);
    EXPECT_EQ(edge_in_cntr_of(f.e0, f.h0, f.A), 0);
    // An edge that is not on the surface has no next edge there.
    EXPECT_EQ(edge_in_cntr_of(f.b1, f.b2, f.A), 0);

    EXPECT_EQ(ring_next_edge(f.e0, f.A), f.a1);
    EXPECT_EQ(ring_next_edge(f.e0, f.B), f.b1);
}

TEST(FindEdgeContour, ContourOfTheRingThatHoldsTheEdge) {
    two_planes f;
    EXPECT_EQ(find_edge_contour(f.A, f.a2), f.a_outer);
    EXPECT_EQ(find_edge_contour(f.A, f.h0), f.a_hole);
    EXPECT_EQ(find_edge_contour(f.B, f.e0), f.b_outer);
    EXPECT_EQ(find_edge_contour(f.B, f.a1), nullptr);
    EXPECT_EQ(find_edge_contour(nullptr, f.a1), nullptr);
}

std::vector<const edge_record*> ids_of(edge_record** arr) {
    std::vector<const edge_record*> v;
    for (int32_t i = 0; i < xar_count(&arr); ++i)
        v.push_back(arr[i]);
    return v;
}

TEST(WalkCntrCollect, RunsOfEdgesWithOneOppositeSurface) {
    two_planes f;
    struct row {
        const edge_record* from;
        const edge_record* to;
        const geom_record* srf;
        int status;
        std::vector<const edge_record*> run;
    } rows[] = {
        {f.b1, f.b3, f.B, K_OK, {f.b1, f.b2, f.b3}},
        // e0 has A across: the walk stops there, with what came before it kept.
        {f.b1, f.e0, f.B, K_COUNT_MISMATCH, {f.b1, f.b2, f.b3}},
        {f.b2, f.b1, f.B, K_COUNT_MISMATCH, {f.b2, f.b3}},
        {f.e0, f.e0, f.A, K_OK, {f.e0}},
        // A one-edge ring: the walk is back at its start before reaching another edge.
        {f.h0, f.a1, f.A, K_COUNT_MISMATCH, {f.h0}},
    };
    for (const row& r : rows) {
        edge_record** arr = nullptr;
        EXPECT_EQ(walk_cntr_collect(r.srf, const_cast<edge_record*>(r.from), r.to, &arr), r.status)
            << r.from->crv_id << " to " << r.to->crv_id;
        EXPECT_EQ(ids_of(arr), r.run) << r.from->crv_id << " to " << r.to->crv_id;
        xar_free(&arr);
    }
}

// ---- End accessors -------------------------------------------------------------------------------

TEST(EdgeEnds, PointsAndUvsBySideAndTraversal) {
    two_planes f;
    double p[4], uv[2];
    ASSERT_EQ(edge_end_pnt(f.e0, 1, p), K_OK);
    const double last[4] = {1, 0, 2, 0};
    EXPECT_TRUE(qbtest::vec_near(p, last, 4, 0));
    ASSERT_EQ(edge_end_uv_side(1, f.e0, 0, uv), K_OK);
    const double b_first[2] = {1, 0};
    EXPECT_VEC2_NEAR(uv, b_first, 0);

    struct row {
        int (*fn)(const edge_record*, const geom_record*, double*);
        const geom_record* srf;
        double u, v;
    } dir_rows[] = {
        {edge_dir_start_uv, f.A, 0, 0},
        {edge_dir_end_uv, f.A, 1, 0},
        // Direction -1 on B: the edge starts at its last point there.
        {edge_dir_start_uv, f.B, 2, 0},
        {edge_dir_end_uv, f.B, 1, 0},
    };
    for (const row& r : dir_rows) {
        ASSERT_EQ(r.fn(f.e0, r.srf, uv), K_OK);
        const double want[2] = {r.u, r.v};
        EXPECT_VEC2_NEAR(uv, want, 0);
    }

    ASSERT_EQ(edge_end_uv(f.B, f.e0, 1, uv), K_OK);
    const double b_last[2] = {2, 0};
    EXPECT_VEC2_NEAR(uv, b_last, 0);
    ASSERT_EQ(edge_start_uv_side(f.A, f.e0, uv), K_OK);
    const double a_first[2] = {0, 0};
    EXPECT_VEC2_NEAR(uv, a_first, 0);
    ASSERT_EQ(edge_last_uv_side(f.B, f.e0, uv), K_OK);
    EXPECT_VEC2_NEAR(uv, b_last, 0);
    uv[0] = uv[1] = 7;
    EXPECT_EQ(edge_end_uv(f.A, f.e0, 2, uv), K_NONE_FOUND);
    EXPECT_EQ(uv[0], 7);

    // b3 precedes e0 on B at x = 1, z = 0: B's uv (2, 0).
    double pair[2];
    ASSERT_EQ(edge_end_uv_pair(f.B, f.e0, f.b3, 0, pair), K_OK);
    EXPECT_EQ(pair[0], 2);
    EXPECT_EQ(pair[1], 2);
    ASSERT_EQ(edge_end_uv_pair(f.A, f.a1, f.e0, 1, pair), K_OK);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], 0);

    stderr_text err;
    EXPECT_EQ(edge_end_pnt(nullptr, 0, p), K_INVALID_INPUT);
    EXPECT_EQ(edge_dir_start_uv(f.a1, f.B, uv), K_INVALID_INPUT);
    err.take();
}

TEST(EdgeRingEndPick, ChainEndsBySignedDirections) {
    two_planes f;
    edge_record* chain[] = {f.e0, f.a1};
    edge_record *end = nullptr, *other = nullptr;
    const int32_t forward[] = {1, 1}, backward[] = {-1, -1}, mixed[] = {1, -1};
    ASSERT_EQ(edge_ring_end_pick(chain, 2, f.A, forward, &end, &other), K_OK);
    EXPECT_EQ(end, f.e0);
    EXPECT_EQ(other, f.a1);
    ASSERT_EQ(edge_ring_end_pick(chain, 2, f.A, backward, &end, &other), K_OK);
    EXPECT_EQ(end, f.a1);
    EXPECT_EQ(other, f.e0);
    EXPECT_EQ(edge_ring_end_pick(chain, 2, f.A, mixed, &end, &other), K_COUNT_MISMATCH);
}

// ---- Temporary edges -----------------------------------------------------------------

TEST(TempEdges, IdsOutsideEveryIdTable) {
    const struct {
        int32_t n, id;
    } rows[] = {{0, -1}, {5, -5}, {-3, -3}};
    for (const auto& r : rows) {
        edge_record* e = alloc_temp_edge(r.n);
        EXPECT_EQ(e->crv_id, r.id);
        EXPECT_EQ(e->db_type, DB_TYPE_EDGE);
        EXPECT_EQ(e->type, UNINIT_EDGE);
        EXPECT_EQ(e->feat_id, -1);
        EXPECT_EQ(edge_is_temp(e), 1);
        release_edge(e);
    }
    two_planes f;
    EXPECT_EQ(edge_is_temp(f.e0), 0);
}

} // namespace
