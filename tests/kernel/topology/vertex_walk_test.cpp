// Vertex fans and neighbourhood walks on the builder's box: a closed corner of three faces, the
// open corners of the box without its top, consecutive edges, ring checks, connected faces and
// the free-side ring that stands where the top was.
#include <topology/vertex_walk.h>

#include <geometry/edge_eval.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/geom_records.h>
#include <topology/brep_model.h>
#include <topology/edge_measures.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "topo_test/solids.h"

using namespace topo_test;

namespace {

struct stderr_text {
    stderr_text() { testing::internal::CaptureStderr(); }
    std::string take() { return testing::internal::GetCapturedStderr(); }
};

std::vector<edge_record*> ring_of(const geom_record* g) {
    std::vector<edge_record*> v;
    const edge_record* e = g->frst_cntr_ptr->frst_cntr_crv_hdr_ptr;
    do {
        v.push_back(const_cast<edge_record*>(e));
        e = ring_next_edge(e, g);
    } while (e != g->frst_cntr_ptr->frst_cntr_crv_hdr_ptr && v.size() < 100);
    return v;
}

std::array<double, 3> point_at(const edge_record* e, double t) {
    std::array<double, 3> p{};
    eval_xyz_edge(e, t, p.data(), nullptr, nullptr, nullptr);
    return p;
}

bool is_side(const edge_record* e, const geom_record* g) {
    return e->crv_hdr_geom_ptr[0] == g || e->crv_hdr_geom_ptr[1] == g;
}

// The box [0, 2] x [0, 3] x [0, 4] without its top: the top face leaves the list and its edges
// become one-sided; their free-side links are what the top's ring was.
struct open_box : box_solid {
    geom_record* top = face[5];
    std::vector<edge_record*> top_ring;
    std::vector<edge_record*> top_links; // the next edge of each, in the top's ring
    std::vector<int> free_side;
    open_box() : box_solid(0, 0, 0, 2, 3, 4) {
        top_ring = ring_of(top);
        for (edge_record* e : top_ring) {
            const int s = e->crv_hdr_geom_ptr[0] == top ? 0 : 1;
            free_side.push_back(s);
            top_links.push_back(e->next_crv_hdr_ptr[s]);
            e->crv_hdr_geom_ptr[s] = nullptr;
            e->next_crv_hdr_ptr[s] = nullptr;
        }
        face[4]->next_geom_ptr = nullptr;
    }
};

TEST(AroundVertex, ClosedCornerOfThreeFaces) {
    box_solid b(0, 0, 0, 2, 3, 4);
    for (edge_record* e : b.edges)
        for (int end = 0; end < 2; ++end) {
            edge_record* edges[10];
            int32_t dirs[10];
            geom_record* srfs[10];
            int open = -1;
            ASSERT_EQ(around_vertex(e, end, 10, edges, dirs, srfs, &open), 3);
            EXPECT_EQ(open, 0);
            EXPECT_EQ(edges[0], e);
            const auto corner = point_at(e, end == 1 ? 1.0 : 0.0);
            std::set<const geom_record*> faces;
            for (int k = 0; k < 3; ++k) {
                // srfs[k] is shared by edges[k] and edges[k + 1].
                EXPECT_TRUE(is_side(edges[k], srfs[k]));
                EXPECT_TRUE(is_side(edges[(k + 1) % 3], srfs[k]));
                faces.insert(srfs[k]);
                // dirs[k] is the end of edges[k] at the vertex.
                const auto p = point_at(edges[k], dirs[k] ? 1.0 : 0.0);
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(p[i], corner[i], 1e-12);
                if (k > 0)
                    EXPECT_TRUE(edges_meet_at_vertex(e, end, edges[k]));
            }
            EXPECT_EQ(faces.size(), 3u);
        }
}

TEST(AroundVertex, CapacityReachedAndBadEdges) {
    box_solid b(0, 0, 0, 2, 3, 4);
    edge_record* edges[2];
    int32_t dirs[2];
    geom_record* srfs[2];
    set_run_mode(99);
    {
        // The message needs a capacity above 4.
        stderr_text quiet;
        testing::internal::CaptureStdout();
        EXPECT_EQ(around_vertex(b.edges[0], 0, 2, edges, dirs, srfs, nullptr), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        quiet.take();
    }
    set_run_mode(0);
    EXPECT_EQ(around_vertex(nullptr, 0, 10, nullptr, nullptr, nullptr, nullptr), 0);
    // Null arrays: only the count.
    EXPECT_EQ(around_vertex(b.edges[0], 1, 10, nullptr, nullptr, nullptr, nullptr), 3);
}

TEST(AroundVertex, OpenCornerOfTheBoxWithoutItsTop) {
    open_box b;
    for (size_t i = 0; i < b.top_ring.size(); ++i) {
        edge_record* e = b.top_ring[i];
        for (int end = 0; end < 2; ++end) {
            edge_record* edges[10];
            int32_t dirs[10];
            geom_record* srfs[10];
            int open = -1;
            const int n = around_vertex(e, end, 10, edges, dirs, srfs, &open);
            // Two top edges and one vertical edge meet at each top corner.
            ASSERT_EQ(n, 3);
            EXPECT_EQ(open, 1);
            EXPECT_EQ(edges[0], e);
            const auto corner = point_at(e, end == 1 ? 1.0 : 0.0);
            int free_entries = 0;
            for (int k = 0; k < n; ++k) {
                const auto p = point_at(edges[k], dirs[k] ? 1.0 : 0.0);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(p[c], corner[c], 1e-12) << "entry " << k;
                free_entries += srfs[k] == nullptr;
            }
            // One gap: the free side between the forward part and the reversed backward part.
            EXPECT_EQ(free_entries, 1);
        }
    }
}

TEST(EdgesConsecutive, NeighboursInARingAtTheirCommonVertex) {
    box_solid b(0, 0, 0, 2, 3, 4);
    geom_record* f = b.face[5];
    const auto r = ring_of(f);
    ASSERT_EQ(r.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        edge_record* e = r[i];
        edge_record* next = r[(i + 1) % 4];
        edge_record* prev = r[(i + 3) % 4];
        const int side = e->crv_hdr_geom_ptr[0] == f ? 0 : 1;
        const int dir = e->crv_pnt_dir[side];
        const int start_end = dir == 1 ? 0 : 1, last_end = 1 - start_end;
        EXPECT_EQ(edges_consecutive(e, start_end, prev, side), 1);
        EXPECT_EQ(edges_consecutive(e, last_end, next, side), 1);
        EXPECT_EQ(edges_consecutive(e, last_end, prev, side), 0);
        EXPECT_EQ(edges_consecutive(e, 2, next, side), 0);
        // The opposite side of the face is not consecutive, even over the long edge between.
        EXPECT_EQ(edges_consecutive(e, last_end, r[(i + 2) % 4], side), 0);
    }
}

TEST(EdgesMeetAtVertex, OnlyEdgesOfTheSameCorner) {
    box_solid b(0, 0, 0, 2, 3, 4);
    const auto r = ring_of(b.face[5]);
    // Opposite sides of a face never meet.
    EXPECT_EQ(edges_meet_at_vertex(r[0], 0, r[2]), 0);
    EXPECT_EQ(edges_meet_at_vertex(r[0], 1, r[2]), 0);
    // Consecutive sides meet at one end only.
    const int met = edges_meet_at_vertex(r[0], 0, r[1]) + edges_meet_at_vertex(r[0], 1, r[1]);
    EXPECT_EQ(met, 1);
}

TEST(EdgeMeasures, MidSpeedOfAStraightEdgeIsItsLength) {
    box_solid b(0, 0, 0, 2, 3, 4);
    std::multiset<long> lengths;
    for (edge_record* e : b.edges)
        lengths.insert(std::lround(edge_mid_deriv_length(e) * 1e9));
    EXPECT_EQ(lengths.count(2000000000L), 4u);
    EXPECT_EQ(lengths.count(3000000000L), 4u);
    EXPECT_EQ(lengths.count(4000000000L), 4u);
    EXPECT_EQ(edge_mid_speed_below(b.edges[0], -1), 0);
}

TEST(CheckSrfRings, SoundRingsAndARingClosingOntoItsSecondEdge) {
    box_solid b(0, 0, 0, 2, 3, 4);
    for (const geom_record* g : b.faces)
        EXPECT_EQ(check_srf_rings(g), 0);
    geom_record* f = b.face[5];
    const auto r = ring_of(f);
    edge_record* last = r[3];
    const int side = last->crv_hdr_geom_ptr[0] == f ? 0 : 1;
    last->next_crv_hdr_ptr[side] = r[1];
    EXPECT_EQ(check_srf_rings(f), RING_CHECK_FAILED);
    last->next_crv_hdr_ptr[side] = nullptr;
    EXPECT_EQ(check_srf_rings(f), RING_CHECK_FAILED);
    last->next_crv_hdr_ptr[side] = r[0];
    EXPECT_EQ(check_srf_rings(f), 0);
    EXPECT_EQ(check_part_rings(nullptr), 0);
}

TEST(ConnectedGeoms, TheWholeBoxInAddressOrder) {
    box_solid b(0, 0, 0, 2, 3, 4);
    geom_record** got = nullptr;
    EXPECT_EQ(collect_connected_geoms(b.face[2], &got), 6);
    std::vector<geom_record*> want(b.faces);
    std::sort(want.begin(), want.end());
    ASSERT_EQ(xar_count(&got), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(got[i], want[i]);
    xar_free(&got);
    // Hidden faces are skipped when asked.
    b.face[0]->boundary_type = K_INVISIBLE;
    EXPECT_EQ(collect_connected_geoms_low(b.face[2], 1, 0, &got), 5);
    xar_free(&got);
    EXPECT_EQ(collect_connected_geoms_low(b.face[0], 1, 0, &got), 0);
    xar_free(&got);
}

TEST(ConnectedGeoms, TheSetKeepsWhatItHeldAndTheArrayGetsTheWholeSet) {
    box_solid b(0, 0, 0, 2, 3, 4);
    open_box ob;
    geom_record** tree = nullptr;
    // A surface of another solid already in the set stays; the box's six join it.
    EXPECT_EQ(collect_connected_geoms_tree(&tree, ob.face[0]), 5);
    EXPECT_EQ(collect_connected_geoms_tree(&tree, b.face[1]), 11);
    EXPECT_TRUE(std::is_sorted(tree, tree + xar_count(&tree)));
    xar_free(&tree);
    geom_record** arr = static_cast<geom_record**>(xar_alloc(0, sizeof(geom_record*), 4));
    geom_record* marker = ob.face[0];
    xar_append(&arr, 1, &marker);
    EXPECT_EQ(connected_geoms_to_array(b.face[1], &arr), 6);
    ASSERT_EQ(xar_count(&arr), 7);
    EXPECT_EQ(arr[0], marker);
    EXPECT_TRUE(std::is_sorted(arr + 1, arr + 7));
    xar_free(&arr);
}

TEST(ConnectedGeoms, AOneWayLinkIsReportedAndCut) {
    box_solid b(0, 0, 0, 2, 3, 4);
    // The top's ring loses one edge: that edge still names the top as a side.
    geom_record* f = b.face[5];
    const auto r = ring_of(f);
    const int side = r[3]->crv_hdr_geom_ptr[0] == f ? 0 : 1;
    r[3]->next_crv_hdr_ptr[side] = r[1];
    f->frst_cntr_ptr->frst_cntr_crv_hdr_ptr = r[1];
    geom_record** got = nullptr;
    stderr_text err;
    collect_connected_geoms_low(b.face[0], 0, 1, &got);
    EXPECT_NE(err.take().find("inconsistent"), std::string::npos);
    EXPECT_EQ(r[0]->crv_hdr_geom_ptr[0] == f || r[0]->crv_hdr_geom_ptr[1] == f, false);
    xar_free(&got);
    // Put the edge back into the ring and onto the top, for the release.
    r[3]->next_crv_hdr_ptr[side] = r[0];
    for (int s = 0; s < 2; ++s)
        if (r[0]->crv_hdr_geom_ptr[s] == nullptr)
            r[0]->crv_hdr_geom_ptr[s] = f;
}

TEST(HasOneSidedEdges, ClosedBoxAndOpenBox) {
    {
        box_solid b(0, 0, 0, 2, 3, 4);
        geom_record** visited = nullptr;
        EXPECT_EQ(has_one_sided_edges(b.face[3], &visited), 0);
        EXPECT_EQ(xar_count(&visited), 6);
        for (const geom_record* g : b.faces)
            EXPECT_EQ(g->geom_mark, 1);
        xar_free(&visited);
        EXPECT_EQ(srf_has_neighbour(b.face[0]), 1);
        EXPECT_EQ(srf_is_neighbour(b.face[0], b.face[1]), 0); // -x and +x
        EXPECT_EQ(srf_is_neighbour(b.face[0], b.face[4]), 1); // -x and -z
    }
    {
        open_box b;
        EXPECT_EQ(has_one_sided_edges(b.face[0], nullptr), 1);
        edge_record** edges = static_cast<edge_record**>(xar_alloc(0, sizeof(edge_record*), 4));
        int overflow = 0;
        EXPECT_EQ(srf_one_sided_edges(b.face[0], &edges, &overflow), 1);
        ASSERT_EQ(xar_count(&edges), 1);
        EXPECT_TRUE(std::find(b.top_ring.begin(), b.top_ring.end(), edges[0]) != b.top_ring.end());
        EXPECT_EQ(overflow, 0);
        EXPECT_EQ(srf_one_sided_edges(b.face[4], &edges, &overflow), 0); // the bottom is closed
        xar_free(&edges);
        geom_record** srfs = nullptr;
        EXPECT_EQ(geom_list_one_sided_srfs(b.first(), &srfs, &edges, &overflow), 4);
        EXPECT_EQ(xar_count(&edges), 4);
        xar_free(&srfs);
        xar_free(&edges);
    }
}

TEST(LinkFreeEdgeSides, TheFreeSidesRunAsTheMissingFacesRing) {
    open_box b;
    EXPECT_EQ(link_free_edge_sides(b.face[0]), 5);
    for (size_t i = 0; i < b.top_ring.size(); ++i)
        EXPECT_EQ(b.top_ring[i]->next_crv_hdr_ptr[b.free_side[i]], b.top_links[i]) << i;
    // Put the top back for the release.
    for (size_t i = 0; i < b.top_ring.size(); ++i)
        b.top_ring[i]->crv_hdr_geom_ptr[b.free_side[i]] = b.top;
}

} // namespace

namespace {

TEST(EdgesConsecutive, OverOneShortEdgeBetweenThem) {
    // A square sheet whose corner (1, 0) carries an edge of no length between a and b.
    solid s;
    geom_record* g = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    edge_record* a = s.line_edge(g, {0, 0}, {1, 0}, nullptr, {0, 0}, {0, 0}, 2);
    edge_record* m = s.line_edge(g, {1, 0}, {1, 0}, nullptr, {0, 0}, {0, 0}, 2);
    edge_record* b = s.line_edge(g, {1, 0}, {1, 1}, nullptr, {0, 0}, {0, 0}, 2);
    edge_record* c = s.line_edge(g, {1, 1}, {0, 1}, nullptr, {0, 0}, {0, 0}, 2);
    edge_record* d = s.line_edge(g, {0, 1}, {0, 0}, nullptr, {0, 0}, {0, 0}, 2);
    s.ring(g, {a, m, b, c, d}, 1);
    // Without an id context fix 2544 is on: a's end and b's start meet over m.
    EXPECT_EQ(edges_consecutive(a, 1, b, 0), 1);
    EXPECT_EQ(edges_consecutive(b, 0, a, 0), 1);
    // Over a proper edge they do not: a's end and c.
    EXPECT_EQ(edges_consecutive(a, 1, c, 0), 0);
    EXPECT_EQ(edges_consecutive(a, 1, m, 0), 1);
}

TEST(AroundVertex, InconsistentDirectionsArePrintedInADevelopmentRun) {
    box_solid b(0, 0, 0, 2, 3, 4);
    edge_record* e = b.edges[0];
    e->crv_pnt_dir[1] = e->crv_pnt_dir[0];
    testing::internal::CaptureStdout();
    EXPECT_EQ(around_vertex(e, 0, 10, nullptr, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    set_run_mode(99);
    testing::internal::CaptureStdout();
    around_vertex(e, 0, 10, nullptr, nullptr, nullptr, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    set_run_mode(0);
    EXPECT_NE(
        out.find("around_vertex: inconsistent crv_pnt_dir. Crv_id " + std::to_string(e->crv_id)),
        std::string::npos);
    e->crv_pnt_dir[1] = -e->crv_pnt_dir[0];
}

TEST(HasOneSidedEdges, ASurfaceWithoutContours) {
    solid s;
    geom_record* g = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    geom_record** visited = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(has_one_sided_edges(g, &visited), 1);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(xar_count(&visited), 1);
    EXPECT_EQ(visited[0], g);
    EXPECT_EQ(g->geom_mark, 1);
    xar_free(&visited);
    EXPECT_EQ(srf_has_neighbour(g), 0);
    EXPECT_EQ(srf_has_neighbour(nullptr), 0);
}

} // namespace
