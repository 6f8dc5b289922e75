// Point-array and ring services: saved arrays come back unchanged (and a list from other rings is
// refused), periodic coordinates move by the whole periods worked out by hand, iso-line points
// fall where the uniform spacing puts them, the binormal of a cylinder's rim is the axis or the
// radius, and ring queries answer the edges and surfaces read off the solids' rings.
#include <topology/edge_pnt_rings.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <store/feat_create.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/record_create.h>
#include <topology/brep_model.h>
#include <topology/edge_types.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "store_test/feature_part.h"
#include "topo_test/solids.h"

namespace {

namespace tt = topo_test;
constexpr double kTwoPi = 2.0 * tt::kPi;

// A loose edge on no surface whose side-`side` coordinate `coord` runs through `values` (the
// other doubles are 100 + index, to show they are not touched).
struct loose_edge {
    edge_record* e = nullptr;
    loose_edge(const std::vector<double>& values, int side, int coord) {
        e = alloc_edge();
        const int n = static_cast<int>(values.size());
        e->crv_pnt_arr = static_cast<double(*)[4]>(xar_alloc(n, sizeof(double[4]), 4));
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < 4; ++c)
                e->crv_pnt_arr[i][c] = 100.0 + i * 4 + c;
            e->crv_pnt_arr[i][2 * side + coord] = values[i];
        }
    }
    ~loose_edge() { release_edge(e); }
    double at(int i, int c) const { return e->crv_pnt_arr[i][c]; }
};

void expect_coords(const loose_edge& le, int side, int coord, const std::vector<double>& want) {
    ASSERT_EQ(xar_count(&le.e->crv_pnt_arr), static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(le.at(static_cast<int>(i), 2 * side + coord), want[i], 1e-12) << "point " << i;
        for (int c = 0; c < 4; ++c) {
            if (c != 2 * side + coord) {
                EXPECT_EQ(le.at(static_cast<int>(i), c), 100.0 + i * 4 + c);
            }
        }
    }
}

TEST(SavedPointArrays, RestoreGivesBackEveryEdgeItsPointsAndTheBoxes) {
    tt::cylinder_solid cyl(2.0, 3.0, 5);
    geom_record* s0 = cyl.side[0];
    std::vector<std::vector<double>> before;
    for (edge_record* e : {cyl.seam0, cyl.top_arc[0], cyl.seam_pi, cyl.bottom_arc[0]})
        for (int i = 0; i < 5; ++i)
            for (int c = 0; c < 4; ++c)
                before.push_back({e->crv_pnt_arr[i][c]});
    edge_pnt4** saved = copy_edges_pnt_arrays(s0);
    ASSERT_EQ(xar_count(&saved), 4);
    EXPECT_NE(saved[0], cyl.seam0->crv_pnt_arr); // copies, not the arrays themselves
    EXPECT_EQ(saved[1][2][0], tt::kPi / 2);      // ring order: the top rim second, its middle
    // Scribble over the points and the boxes.
    for (edge_record* e : {cyl.seam0, cyl.top_arc[0], cyl.seam_pi, cyl.bottom_arc[0]})
        for (int i = 0; i < 5; ++i)
            for (int c = 0; c < 4; ++c)
                e->crv_pnt_arr[i][c] = -7.0;
    s0->envlp[0][0] = s0->envlp[1][1] = 55.0;
    ASSERT_EQ(restore_edges_pnt_arrays(s0, &saved), K_OK);
    EXPECT_EQ(saved, nullptr);
    size_t k = 0;
    for (edge_record* e : {cyl.seam0, cyl.top_arc[0], cyl.seam_pi, cyl.bottom_arc[0]})
        for (int i = 0; i < 5; ++i)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(e->crv_pnt_arr[i][c], before[k++][0]);
    // The half cylinder's domain: u in [0, pi], v in [0, 3].
    EXPECT_NEAR(s0->envlp[0][0], 0.0, 1e-12);
    EXPECT_NEAR(s0->envlp[0][1], 0.0, 1e-12);
    EXPECT_NEAR(s0->envlp[1][0], tt::kPi, 1e-12);
    EXPECT_NEAR(s0->envlp[1][1], 3.0, 1e-12);
}

TEST(SavedPointArrays, AListFromOtherRingsIsRefusedAndNothingMoves) {
    tt::cylinder_solid cyl(2.0, 3.0, 5);
    edge_pnt4** from_top = copy_edges_pnt_arrays(cyl.top); // two edges; the side has four
    ASSERT_EQ(xar_count(&from_top), 2);
    edge_pnt4* seam_points = cyl.seam0->crv_pnt_arr;
    EXPECT_EQ(restore_edges_pnt_arrays(cyl.side[0], &from_top), K_COUNT_MISMATCH);
    EXPECT_EQ(cyl.seam0->crv_pnt_arr, seam_points);
    ASSERT_EQ(xar_count(&from_top), 2);
    free_pnt_array_list(&from_top);
    EXPECT_EQ(from_top, nullptr);
    EXPECT_EQ(restore_edges_pnt_arrays(nullptr, &from_top), K_INVALID_INPUT);
    EXPECT_EQ(restore_edges_pnt_arrays(cyl.top, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(copy_edges_pnt_arrays(nullptr), nullptr);
    // A surface without contours saves an empty list.
    geom_record* bare = alloc_geom();
    edge_pnt4** none = copy_edges_pnt_arrays(bare);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(xar_count(&none), 0);
    free_pnt_array_list(&none);
    free_geom_record(bare);
}

TEST(PeriodicCoordinates, ModPeriodFollowsThePreviousPoint) {
    struct row {
        std::vector<double> in;
        int side, coord;
        double ref, period;
        int walk;
        std::vector<double> want;
    };
    const double P = kTwoPi;
    const row rows[] = {
        // Forward from 0: 6.2 is closer to 0.1 one period down.
        {{0.1, 6.2, 0.2}, 0, 0, 0.0, P, 1, {0.1, 6.2 - P, 0.2}},
        // Backward from 2 pi: the last point first.
        {{0.1, 6.2, 0.2}, 1, 1, P, P, -1, {0.1 + P, 6.2, 0.2 + P}},
        // A run that winds on keeps winding: every step is below half a period.
        {{0.0, 2.0, 4.0, 6.0, 8.0}, 1, 0, 0.0, P, 1, {0.0, 2.0, 4.0, 6.0, 8.0}},
        // Period 1, several periods away from the reference.
        {{10.25, 10.5, 20.75}, 0, 1, 0.0, 1.0, 1, {0.25, 0.5, 0.75}},
    };
    for (const row& r : rows) {
        loose_edge le(r.in, r.side, r.coord);
        ASSERT_EQ(edge_pnts_mod_period(le.e, r.side, r.ref, r.period, r.coord, r.walk), K_OK);
        expect_coords(le, r.side, r.coord, r.want);
    }
}

TEST(PeriodicCoordinates, ShiftPeriodsMovesTheWholeEdgeTowardTheValue) {
    struct row {
        std::vector<double> in;
        double value;
        std::vector<double> want;
    };
    const double P = kTwoPi;
    const row rows[] = {
        // m = trunc(9.9 / 2 pi) = 1 from the first point.
        {{0.1, 0.5, 1.0}, 10.0, {0.1 + P, 0.5 + P, 1.0 + P}},
        // The last point is farther: h = -3, m = trunc(13 / 2 pi) = 2.
        {{0.1, -1.0, -3.0}, 10.0, {0.1 + 2 * P, -1.0 + 2 * P, -3.0 + 2 * P}},
        // Downward: h = 0.2 (farther from -10), m = trunc(10.2 / 2 pi) = 1.
        {{0.1, 0.2}, -10.0, {0.1 - P, 0.2 - P}},
        // Within a period: nothing moves.
        {{0.1, 0.2}, 5.0, {0.1, 0.2}},
    };
    for (const row& r : rows) {
        loose_edge le(r.in, 1, 0);
        ASSERT_EQ(edge_pnts_shift_periods(le.e, 1, r.value, P, 0), K_OK);
        expect_coords(le, 1, 0, r.want);
    }
}

TEST(PeriodicCoordinates, ModPeriodBoxBringsARangeThatMissesTheBoxOnto) {
    struct row {
        std::vector<double> in;
        double lo, hi;
        std::vector<double> want;
    };
    const double P = kTwoPi;
    const row rows[] = {
        // Inside the box from the start.
        {{1.0, 2.0}, 0.0, 4.0, {1.0, 2.0}},
        // Within half a period of the middle 2 but above the box: one period down overlaps.
        {{5.0, 6.0, 7.0, 8.0}, 0.0, 4.0, {5.0 - P, 6.0 - P, 7.0 - P, 8.0 - P}},
        // Below the box: one period up.
        {{-1.0, -2.0, -3.0, -4.0}, 0.0, 4.0, {-1.0 + P, -2.0 + P, -3.0 + P, -4.0 + P}},
        // Far away first: brought near the middle, then left where it overlaps.
        {{1.0 + 3 * P, 2.0 + 3 * P}, 0.0, 4.0, {1.0, 2.0}},
        // Above a narrow box, and one period down would miss it too: left.
        {{3.5, 3.6}, 0.0, 1.0, {3.5, 3.6}},
    };
    for (const row& r : rows) {
        loose_edge le(r.in, 0, 1);
        const double box[2][2] = {{-50.0, r.lo}, {50.0, r.hi}};
        ASSERT_EQ(edge_pnts_mod_period_box(le.e, 0, box, P, 1), K_OK);
        expect_coords(le, 0, 1, r.want);
    }
}

TEST(PeriodicCoordinates, BadArgumentsChangeNothing) {
    loose_edge le({0.1, 6.2}, 0, 0);
    const double box[2][2] = {{0, 0}, {1, 1}};
    EXPECT_EQ(edge_pnts_mod_period(nullptr, 0, 0.0, 1.0, 0, 1), K_INVALID_INPUT);
    EXPECT_EQ(edge_pnts_mod_period(le.e, 2, 0.0, 1.0, 0, 1), K_INVALID_INPUT);
    EXPECT_EQ(edge_pnts_mod_period(le.e, 0, 0.0, 0.0, 0, 1), K_INVALID_INPUT);
    EXPECT_EQ(edge_pnts_mod_period(le.e, 0, 0.0, NAN, 0, 1), K_INVALID_INPUT);
    EXPECT_EQ(edge_pnts_mod_period(le.e, 0, NAN, 1.0, 0, 1), K_INVALID_INPUT);
    EXPECT_EQ(edge_pnts_shift_periods(le.e, 0, 10.0, -1.0, 0), K_INVALID_INPUT);
    EXPECT_EQ(edge_pnts_shift_periods(le.e, 0, 10.0, 1.0, 3), K_INVALID_INPUT);
    EXPECT_EQ(edge_pnts_mod_period_box(le.e, 0, nullptr, 1.0, 0), K_INVALID_INPUT);
    EXPECT_EQ(edge_pnts_mod_period_box(le.e, 0, box, INFINITY, 0), K_INVALID_INPUT);
    expect_coords(le, 0, 0, {0.1, 6.2});
    edge_record* empty = alloc_edge();
    EXPECT_EQ(edge_pnts_shift_periods(empty, 0, 10.0, 1.0, 0), K_INVALID_INPUT);
    release_edge(empty);
}

TEST(IsoLine, PointsRunUniformlyInTheTraversalOfTheSurface) {
    tt::solid s;
    geom_record* a = s.add_face(PLANE);
    geom_record* b = s.add_face(PLANE);
    edge_record* e = s.line_edge(a, {9, 9}, {9, 9}, b, {9, 9}, {9, 9}, 3); // +1 on a, -1 on b
    // On a: forward, u runs 0, 0.5, 1 and v is 2.
    ASSERT_EQ(edge_pnts_on_isoline(e, a, 0.0, 1.0, 2.0, 1), K_OK);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(e->crv_pnt_arr[i][0], 0.5 * i);
        EXPECT_DOUBLE_EQ(e->crv_pnt_arr[i][1], 2.0);
        EXPECT_EQ(e->crv_pnt_arr[i][2], 9.0); // the other side is untouched
    }
    // On b the edge runs backward: the last array point gets the start value 0; here u is the
    // constant -1 and v runs.
    ASSERT_EQ(edge_pnts_on_isoline(e, b, 0.0, 1.0, -1.0, 0), K_OK);
    const double want_v[3] = {1.0, 0.5, 0.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(e->crv_pnt_arr[i][2], -1.0);
        EXPECT_DOUBLE_EQ(e->crv_pnt_arr[i][3], want_v[i]);
        EXPECT_DOUBLE_EQ(e->crv_pnt_arr[i][0], 0.5 * i);
    }
    geom_record* c = s.add_face(PLANE);
    EXPECT_EQ(edge_pnts_on_isoline(e, c, 0.0, 1.0, 0.0, 0), K_INVALID_INPUT);
    EXPECT_EQ(edge_pnts_on_isoline(e, a, 0.0, 1.0, 0.0, 2), K_INVALID_INPUT);
    EXPECT_EQ(edge_pnts_on_isoline(nullptr, a, 0.0, 1.0, 0.0, 0), K_INVALID_INPUT);
}

TEST(EdgeOnSurface, UvOfTheCylinderRimOnEachSide) {
    const double R = 2.0, h = 3.0;
    tt::cylinder_solid cyl(R, h, 33);
    struct row {
        double t;
        geom_record* srf;
        double u, v;
    };
    const row rows[] = {
        {0.25, cyl.side[0], tt::kPi / 4, h},
        {0.5, cyl.side[0], tt::kPi / 2, h},
        {0.25, cyl.top, R * std::cos(tt::kPi / 4), R * std::sin(tt::kPi / 4)},
        {1.0, cyl.top, -R, 0.0},
    };
    for (const row& r : rows) {
        double uv[2] = {};
        ASSERT_EQ(eval_uv_edge_on_geom(cyl.top_arc[0], r.t, r.srf, uv), 1);
        EXPECT_NEAR(uv[0], r.u, 2e-3) << r.t; // chords of the 33-point rim
        EXPECT_NEAR(uv[1], r.v, 2e-3) << r.t;
    }
    double uv[2] = {42.0, 42.0};
    EXPECT_EQ(eval_uv_edge_on_geom(cyl.top_arc[0], 0.5, cyl.bottom, uv), 0);
    EXPECT_EQ(uv[0], 42.0);
    EXPECT_EQ(eval_uv_edge_on_geom(nullptr, 0.5, cyl.top, uv), 0);
}

TEST(EdgeOnSurface, BinormalOfTheRimPointsIntoEachFace) {
    const double R = 2.0, h = 3.0;
    tt::cylinder_solid cyl(R, h, 65);
    for (double t : {0.0, 0.3, 0.5, 0.8}) {
        const double a = tt::kPi * t;
        // Side 0 (the cylinder, edge +1): T x N = (-sin, cos, 0) x (cos, sin, 0) = -z: down the
        // wall, into the face.
        double b[3], n[3];
        ASSERT_EQ(edge_srf_binormal(cyl.top_arc[0], 0, t, b, n), K_OK);
        EXPECT_NEAR(n[0], std::cos(a), 1e-3);
        EXPECT_NEAR(n[1], std::sin(a), 1e-3);
        EXPECT_NEAR(n[2], 0.0, 1e-12);
        EXPECT_NEAR(b[0], 0.0, 1e-3);
        EXPECT_NEAR(b[1], 0.0, 1e-3);
        EXPECT_NEAR(b[2], -1.0, 1e-6);
        // Side 1 (the top, edge -1): N x T = z x (-sin, cos, 0) = (-cos, -sin, 0): inward.
        ASSERT_EQ(edge_srf_binormal(cyl.top_arc[0], 1, t, b, nullptr), K_OK);
        EXPECT_NEAR(b[0], -std::cos(a), 1e-3);
        EXPECT_NEAR(b[1], -std::sin(a), 1e-3);
        EXPECT_NEAR(b[2], 0.0, 1e-12);
    }
    EXPECT_EQ(edge_srf_binormal(cyl.top_arc[0], 2, 0.5, nullptr, nullptr), K_INVALID_INPUT);
    EXPECT_EQ(edge_srf_binormal(nullptr, 0, 0.5, nullptr, nullptr), K_INVALID_INPUT);
}

TEST(RingQueries, EdgesBetweenTwoSurfacesInWalkOrder) {
    tt::cylinder_solid cyl(2.0, 3.0, 5);
    edge_record* out[4] = {};
    // Ring of side 0: seam0, top_arc[0], seam_pi, bottom_arc[0].
    ASSERT_EQ(edges_between_srfs(cyl.side[0], cyl.side[1], out, 4), 2);
    EXPECT_EQ(out[0], cyl.seam0);
    EXPECT_EQ(out[1], cyl.seam_pi);
    ASSERT_EQ(edges_between_srfs(cyl.side[1], cyl.side[0], out, 4), 2);
    EXPECT_EQ(out[0], cyl.seam_pi); // side 1's ring starts at seam_pi
    EXPECT_EQ(out[1], cyl.seam0);
    EXPECT_EQ(edges_between_srfs(cyl.side[0], cyl.side[1], out, 1), 1);
    EXPECT_EQ(out[0], cyl.seam0);
    EXPECT_EQ(edges_between_srfs(cyl.top, cyl.side[0], out, 4), 1);
    EXPECT_EQ(out[0], cyl.top_arc[0]);
    EXPECT_EQ(edges_between_srfs(cyl.top, cyl.bottom, out, 4), 0); // no shared edge
    EXPECT_EQ(edges_between_srfs(cyl.side[0], cyl.side[1], out, 0), 0);
    EXPECT_EQ(edges_between_srfs(nullptr, cyl.side[1], out, 4), 0);
}

// is_smooth_edge answers from a table of the test.
edge_record* g_epr_smooth_edges[8] = {};
int g_epr_smooth_answer = 1;
int epr_test_smooth(const edge_record* e) {
    for (edge_record* s : g_epr_smooth_edges)
        if (s != nullptr && s == e)
            return g_epr_smooth_answer;
    return 0;
}

class SmoothSurfaces : public testing::Test {
protected:
    tal_func saved = nullptr;
    void SetUp() override {
        saved = tal_call(EDGE_SRV_IS_SMOOTH);
        tal_bind(EDGE_SRV_IS_SMOOTH, reinterpret_cast<tal_func>(&epr_test_smooth));
        for (edge_record*& e : g_epr_smooth_edges)
            e = nullptr;
        g_epr_smooth_answer = 1;
    }
    void TearDown() override { tal_bind(EDGE_SRV_IS_SMOOTH, saved); }
};

TEST_F(SmoothSurfaces, AcrossSmoothEdgesOnlyAndSortedAfterTheFirst) {
    tt::cylinder_solid cyl(2.0, 3.0, 5);
    g_epr_smooth_edges[0] = cyl.seam0;
    g_epr_smooth_edges[1] = cyl.seam_pi;
    geom_record* out[6] = {};
    ASSERT_EQ(collect_smooth_srfs(cyl.side[1], 6, out, 0), 2);
    EXPECT_EQ(out[0], cyl.side[1]);
    EXPECT_EQ(out[1], cyl.side[0]);
    EXPECT_EQ(collect_smooth_srfs(cyl.side[1], 1, out, 0), 1); // n = 1: the surface alone
    EXPECT_EQ(out[0], cyl.side[1]);
    // -1 counts only with the flag.
    g_epr_smooth_answer = -1;
    EXPECT_EQ(collect_smooth_srfs(cyl.side[1], 6, out, 0), 1);
    EXPECT_EQ(collect_smooth_srfs(cyl.side[1], 6, out, 1), 2);
    EXPECT_EQ(collect_smooth_srfs(nullptr, 6, out, 1), 0);
}

TEST_F(SmoothSurfaces, EveryFaceOfABoxReachedBreadthFirstThenSortedById) {
    tt::box_solid box(0, 0, 0, 1, 2, 3);
    for (size_t i = 0; i < 8; ++i)
        g_epr_smooth_edges[i] = box.edges[i];
    geom_record* out[6] = {};
    const int n = collect_smooth_srfs(box.face[5], 6, out, 0);
    // The first eight edges already reach every face of the box.
    ASSERT_EQ(n, 6);
    EXPECT_EQ(out[0], box.face[5]);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(out[i]->geom_id, i); // faces 1..5 (face[5] has id 6)
    // Stopping at three keeps the first one and two neighbours, sorted.
    ASSERT_EQ(collect_smooth_srfs(box.face[5], 3, out, 0), 3);
    EXPECT_LT(out[1]->geom_id, out[2]->geom_id);
}

TEST(ContourCounts, PreviousContourAndCountsByTraversal) {
    tt::holed_block_solid block;
    geom_record* top = block.top; // outer ring, then the hole
    contour_record* outer = top->frst_cntr_ptr;
    contour_record* hole = outer->next_cntr_ptr;
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(cntr_prev(hole, top), outer);
    EXPECT_EQ(cntr_prev(outer, top), nullptr);
    EXPECT_EQ(cntr_prev(block.bottom->frst_cntr_ptr, top), nullptr);
    EXPECT_EQ(cntr_prev(nullptr, top), nullptr);

    struct row {
        std::vector<int32_t> trv;
        int32_t boundary;
        int non_outer, outer;
    };
    const row rows[] = {
        {{1, -1, -1}, K_TRIMMED, 2, 1},
        {{1, -1, -1}, K_REVERSED, 1, 2}, // exchanged
        {{0, 1}, K_TRIMMED, 1, 1},
        {{}, K_REVERSED, 0, 0},
    };
    for (const row& r : rows) {
        geom_record* g = alloc_geom();
        g->boundary_type = r.boundary;
        for (int32_t t : r.trv)
            add_srf_contour(g, nullptr)->trv = t;
        int non_outer = -9, outer = -9;
        EXPECT_EQ(count_cntrs_by_trv(g, &non_outer, &outer), static_cast<int>(r.trv.size()));
        EXPECT_EQ(non_outer, r.non_outer);
        EXPECT_EQ(outer, r.outer);
        free_geom_record(g);
    }
    EXPECT_EQ(count_cntrs_by_trv(nullptr, nullptr, nullptr), 0);
}

TEST(EdgeOnSurface, WithinTheKernelToleranceOfAParallelPlane) {
    sld_part* part = alloc_part_model();
    set_cur_part(part);
    const double eps = get_new_part_eps();
    ASSERT_GT(eps, 0.0);
    {
        tt::box_solid box(0, 0, 0, 1, 2, 3, 5);
        edge_record* e = box.edges[0];
        const geom_record* a = e->crv_hdr_geom_ptr[0];
        const double(*sys)[3] = a->srf_prim_ptr->plane.local_sys;
        const tt::xyz3 x = {sys[0][0], sys[1][0], sys[2][0]};
        const tt::xyz3 y = {sys[0][1], sys[1][1], sys[2][1]};
        const tt::xyz3 z = {sys[0][2], sys[1][2], sys[2][2]};
        struct row {
            double offset; // along a's normal, in units of eps
            int want;
        };
        const row rows[] = {{0.0, 1}, {0.25, 1}, {-0.25, 1}, {4.0, 0}, {1000.0, 0}};
        for (const row& r : rows) {
            tt::solid s;
            const double d = r.offset * eps;
            geom_record* p = s.add_plane(
                {sys[3][0] + d * z[0], sys[3][1] + d * z[1], sys[3][2] + d * z[2]}, x, y);
            EXPECT_EQ(edge_on_srf_sampled_eps(e, 0, p, nullptr, nullptr, 0), r.want) << r.offset;
        }
        EXPECT_EQ(edge_on_srf_sampled_eps(nullptr, 0, a, nullptr, nullptr, 0), 0);
    }
    set_cur_part(nullptr);
    free_g_model(part);
}

using StoredReplacedSurface = store_test::feature_part_test;

TEST_F(StoredReplacedSurface, TheInvisibleCopyNamingTheSurfaceAfterIt) {
    std::vector<geom_record*> made;
    auto make = [&](int32_t hist, int32_t key1, int32_t key2, int32_t type, int32_t boundary) {
        geom_record* g = make_geom(hist, key1, key2);
        g->geom_type = type;
        g->boundary_type = boundary;
        made.push_back(g);
        return g;
    };
    geom_record* srf = make(2017, 1, 0, CYLINDER, 0);
    ASSERT_NE(srf, nullptr);
    make(STORE_REPLACED_SRF_HIST, srf->geom_id, 1, PLANE, 0);        // visible: not it
    make(STORE_REPLACED_SRF_HIST, srf->geom_id + 500, 0, PLANE, -1); // names another
    geom_record* stored = make(STORE_REPLACED_SRF_HIST, srf->geom_id, 0, PLANE, -1);
    make(STORE_REPLACED_SRF_HIST, srf->geom_id, 2, CYLINDER, -1); // a later one
    for (geom_record* g : made)
        ASSERT_NE(g, nullptr);
    EXPECT_EQ(find_stored_replaced_srf(srf, nullptr, 0), stored);
    const int32_t planes[2] = {TORUS, PLANE};
    EXPECT_EQ(find_stored_replaced_srf(srf, planes, 2), stored);
    const int32_t cyl[1] = {CYLINDER};
    EXPECT_EQ(find_stored_replaced_srf(srf, cyl, 1), made[4]);
    const int32_t cone[1] = {CONE};
    EXPECT_EQ(find_stored_replaced_srf(srf, cone, 1), nullptr);
    // The stored copy has no stored copy of its own; nor does an unregistered record.
    EXPECT_EQ(find_stored_replaced_srf(stored, nullptr, 0), nullptr);
    geom_record* loose = alloc_geom();
    EXPECT_EQ(find_stored_replaced_srf(loose, nullptr, 0), nullptr);
    free_geom_record(loose);
    EXPECT_EQ(find_stored_replaced_srf(nullptr, nullptr, 0), nullptr);
}

} // namespace
