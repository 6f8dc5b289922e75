// Edges and surfaces: touching, uv lines, bounding contours, neighbours, boxes, end lines and the
// orientation of chains, on the solids of the topology fixtures.
#include <topology/edge_on_srfs.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_prim.h>
#include <store/geom_records.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <qb/registry.h>
#include <qb/xar.h>

#include "topo_test/solids.h"

using namespace topo_test;

namespace {

// Straight one-sided edges on the plane z = 0 (uv = xy) between the given points.
struct plane_lines : solid {
    geom_record* plane;
    plane_lines() { plane = add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}); }
    edge_record* seg(uv2 a, uv2 b, int n = 2) { return line_edge(plane, a, b, nullptr, a, b, n); }
};

} // namespace

// The box of a straight edge along x from 0 to 10 widens by 2 % of its extent at both ends; a
// placement moves it.
TEST(EdgeOutline, WidenedBoxAndPlacement) {
    plane_lines pl;
    edge_record* e = pl.seg({0, 0}, {10, 0});
    double box[2][3];
    ASSERT_EQ(edge_outline(e, nullptr, box), 0);
    EXPECT_NEAR(box[0][0], -0.2, 1e-12);
    EXPECT_NEAR(box[1][0], 10.2, 1e-12);
    EXPECT_NEAR(box[0][1], 0.0, 1e-12);
    EXPECT_NEAR(box[1][1], 0.0, 1e-12);
    // A quarter turn about z (x axis to y) and a shift by (1, 2, 3).
    const double m[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    ASSERT_EQ(edge_outline(e, m, box), 0);
    EXPECT_NEAR(box[0][0], 1.0, 1e-12);
    EXPECT_NEAR(box[1][0], 1.0, 1e-12);
    EXPECT_NEAR(box[0][1], 2.0 - 0.2, 1e-12);
    EXPECT_NEAR(box[1][1], 12.0 + 0.2, 1e-12);
    EXPECT_NEAR(box[0][2], 3.0, 1e-12);
    EXPECT_NE(edge_outline(nullptr, nullptr, box), 0);
}

// The cylinder's top arc runs u = pi t, v = 3 on the cylinder and along a circle on the top plane.
TEST(EdgeUvLines, ConstantCoordinateAndStraightness) {
    cylinder_solid cyl(2.0, 3.0);
    const edge_record* arc = cyl.top_arc[0];
    EXPECT_EQ(edge_uv_coord_const(arc, cyl.side[0], 1, 3.0, 1e-12), 1);
    EXPECT_EQ(edge_uv_coord_const(arc, cyl.side[0], 1, 3.001, 1e-4), 0);
    EXPECT_EQ(edge_uv_coord_const(arc, cyl.side[0], 0, 0.0, 1e-9), 0);
    EXPECT_EQ(edge_uv_coord_const(arc, cyl.side[1], 1, 3.0, 1e-9), 0); // not a side of it
    EXPECT_EQ(edge_uv_coord_const(cyl.seam0, cyl.side[0], 0, 0.0, 1e-12), 1);
    EXPECT_EQ(edge_uv_coord_const(cyl.seam0, cyl.side[1], 0, 2 * kPi, 1e-12), 1);
    EXPECT_EQ(edge_uv_is_straight(arc, cyl.side[0]), 1);
    EXPECT_EQ(edge_uv_is_straight(arc, cyl.top), 0);
    EXPECT_EQ(edge_uv_is_straight(cyl.seam0, cyl.side[1]), 1);
    plane_lines pl;
    EXPECT_EQ(edge_uv_is_straight(pl.seg({0, 0}, {3, 1}, 7), pl.plane), 1);
    EXPECT_EQ(edge_uv_is_straight(pl.seg({0, 0}, {1, 3}, 7), pl.plane), 1); // v dominant
    EXPECT_EQ(edge_uv_is_straight(pl.seg({1, 1}, {1, 1}, 3), pl.plane), 0); // no chord
    EXPECT_EQ(edge_uv_is_straight(pl.seg({1, 1}, {1, 1}, 2), pl.plane), 1); // two points
}

// The arc touches both its surfaces; a box edge far from the top plane's disk does not; an
// invisible surface is never touched.
TEST(EdgeTouchesSrf, ProjectionWithinToleranceAndDomain) {
    cylinder_solid cyl(2.0, 3.0);
    EXPECT_EQ(edge_touches_srf(cyl.top_arc[0], cyl.top, 1e-4), 1);
    EXPECT_EQ(edge_touches_srf(cyl.top_arc[0], cyl.side[0], 1e-4), 1);
    EXPECT_EQ(edge_touches_srf(cyl.bottom_arc[0], cyl.top, 1e-4), 0);  // 3 below the top plane
    EXPECT_EQ(edge_touches_srf(cyl.top_arc[0], cyl.side[1], 1e-4), 0); // other half's domain
    cyl.top->boundary_type = BOUNDARY_INVISIBLE;
    EXPECT_EQ(edge_touches_srf(cyl.top_arc[0], cyl.top, 1e-4), 0);
    cyl.top->boundary_type = BOUNDARY_VISIBLE;
    EXPECT_EQ(edge_touches_srf(nullptr, cyl.top, 1e-4), 0);
}

// Each face of a box meets each of its four neighbours in one edge and its opposite face in none;
// every edge bounds the outer contours of both its faces.
TEST(EdgeNeighbours, ByIdAndSelectedSurfaces) {
    box_solid box(0, 0, 0, 4, 2, 1);
    geom_record* top = box.face[5];
    edge_record** found = nullptr;
    for (int f = 0; f < 6; ++f) {
        const int expect = f == 5 ? 0 : (f == 4 ? 0 : 1);
        const int before = found != nullptr ? xar_count(&found) : 0;
        EXPECT_EQ(edges_to_neighbour_id(top, box.face[f]->geom_id, &found), expect) << f;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(xar_count(&found), before + expect);
        if (expect == 1) {
            edge_record* e = found[before];
            EXPECT_TRUE((e->crv_hdr_geom_ptr[0] == top && e->crv_hdr_geom_ptr[1] == box.face[f]) ||
                        (e->crv_hdr_geom_ptr[1] == top && e->crv_hdr_geom_ptr[0] == box.face[f]));
        }
    }
    xar_free(&found);
    edge_record* e = box.edges[0];
    geom_record* mine[1] = {e->crv_hdr_geom_ptr[0]};
    geom_record* opposite = nullptr;
    for (int f = 0; f < 6; ++f)
        if (box.face[f] != e->crv_hdr_geom_ptr[0] && box.face[f] != e->crv_hdr_geom_ptr[1])
            opposite = box.face[f];
    geom_record* other[1] = {opposite};
    EXPECT_EQ(edge_on_selected_srfs(e, 0, nullptr, 0), 1);
    EXPECT_EQ(edge_on_selected_srfs(e, 0, nullptr, 1), 1);
    EXPECT_EQ(edge_on_selected_srfs(e, 0, nullptr, -1), 0); // no hole holds it
    EXPECT_EQ(edge_on_selected_srfs(e, 1, mine, 1), 1);
    EXPECT_EQ(edge_on_selected_srfs(e, 1, other, 0), 0); // no side qualifies
    EXPECT_EQ(edge_on_selected_srfs(nullptr, 0, nullptr, 0), 0);
}

// Points of another edge on the line through an edge's end and its next sample.
TEST(EdgePntsOnLine, CollinearContinuationOnly) {
    plane_lines pl;
    edge_record* a = pl.seg({0, 0}, {1, 0}, 5);
    edge_record* ahead = pl.seg({1, 0}, {3, 0}, 4);
    edge_record* bent = pl.seg({1, 0}, {2, 1}, 4);
    edge_record* back = pl.seg({-2, 0}, {0, 0}, 3);
    EXPECT_EQ(edge_pnts_on_line(a, 1, ahead), 1);
    EXPECT_EQ(edge_pnts_on_line(a, 1, bent), 0);
    EXPECT_EQ(edge_pnts_on_line(a, 0, back), 1);
    EXPECT_EQ(edge_pnts_on_line(a, 0, bent), 0);
    EXPECT_EQ(edge_pnts_on_line(a, 2, ahead), 0);
}

// A polyline A B C D made of edges run either way gets the directions that make it one chain.
TEST(ChainEdgeDirs, OrientedByProximity) {
    plane_lines pl;
    const uv2 A{0, 0}, B{1, 0}, C{1, 1}, D{2, 2};
    struct row {
        std::vector<std::pair<uv2, uv2>> segs;
        std::vector<int> dirs;
    };
    const row rows[] = {
        {{{A, B}, {B, C}, {C, D}}, {1, 1, 1}},
        {{{B, A}, {C, B}, {D, C}}, {-1, -1, -1}},
        {{{A, B}, {C, B}, {C, D}}, {1, -1, 1}},
        {{{B, A}, {B, C}, {D, C}}, {-1, 1, -1}},
        {{{B, A}}, {1}},
    };
    for (const row& r : rows) {
        std::vector<edge_record*> edges;
        for (const auto& s : r.segs)
            edges.push_back(pl.seg(s.first, s.second));
        std::vector<int> dirs(edges.size(), 0);
        ASSERT_EQ(chain_edge_dirs(edges.data(), dirs.data(), static_cast<int>(edges.size())), 0);
        EXPECT_EQ(dirs, r.dirs);
    }
    int d = 0;
    EXPECT_NE(chain_edge_dirs(nullptr, &d, 1), 0);
}

// Chains meet where consecutive ends coincide on the surface, but not on a singular line: the
// torus quarters join anywhere; the sphere's meridian meets the north edge at the pole.
TEST(ChainEndsMeet, CoincidentEndsOffSingularLines) {
    torus_solid tor(3.0, 1.0);
    geom_record* q = tor.quarter[0][0];
    edge_record* up_then_across[2] = {tor.along_v[0][0], tor.along_u[0][0]};
    const int forward[2] = {1, 1}, second_reversed[2] = {1, -1};
    EXPECT_EQ(chain_ends_meet(up_then_across, 2, q, forward, 1e-6), 1);
    EXPECT_EQ(chain_ends_meet(up_then_across, 2, q, second_reversed, 1e-6), 0);
    EXPECT_EQ(chain_ends_meet(up_then_across, 1, q, forward, 1e-6), 1);
    sphere_solid sph(1.5);
    edge_record* to_pole[2] = {sph.meridian0, sph.north};
    EXPECT_EQ(chain_ends_meet(to_pole, 2, sph.half[0], forward, 1e-6), 0);
    EXPECT_EQ(chain_ends_meet(nullptr, 2, q, forward, 1e-6), 0);
}

// Normals parallel and tangents nearly so: two collinear edges on one plane; not for edges across
// each other, nor for parallel edges on surfaces at an angle.
TEST(EdgesEndNormalsParallel, NormalsAndTangents) {
    plane_lines pl;
    edge_record* a = pl.seg({0, 0}, {1, 0});
    edge_record* b = pl.seg({1, 0}, {2, 0});
    edge_record* c = pl.seg({1, 0}, {1, 1});
    EXPECT_EQ(edges_end_normals_parallel(a, 1.0, b, 0.0), 1);
    EXPECT_EQ(edges_end_normals_parallel(a, 1.0, c, 0.0), 0);
    // The box's four edges along x: each pair has faces with parallel normals (the faces y = 0
    // and y = 2, or z = 0 and z = 1, either sense); an edge along z is across them.
    box_solid box(0, 0, 0, 4, 2, 1);
    std::vector<edge_record*> along_x, along_z;
    for (edge_record* e : box.edges) {
        double t[3];
        eval_xyz_edge(e, 0.5, nullptr, nullptr, nullptr, t);
        if (std::fabs(t[0]) > 0.99)
            along_x.push_back(e);
        if (std::fabs(t[2]) > 0.99)
            along_z.push_back(e);
    }
    ASSERT_EQ(along_x.size(), 4u);
    ASSERT_EQ(along_z.size(), 4u);
    for (edge_record* e : along_x)
        for (edge_record* f : along_x)
            EXPECT_EQ(edges_end_normals_parallel(e, 0.5, f, 0.5), 1);
    EXPECT_EQ(edges_end_normals_parallel(along_x[0], 0.5, along_z[0], 0.5), 0);
    EXPECT_EQ(edges_end_normals_parallel(nullptr, 0.5, along_z[0], 0.5), 0);
}

namespace {

// A fake of the tangency test of another family that records what it was asked.
struct tangency_seen {
    const geom_record* srf[2];
    double cosine;
    int flag;
    int calls;
};
tangency_seen g_tangency_seen{};

int fake_tangency(const edge_record* edge, double cosine, int flag) {
    g_tangency_seen = {{edge->crv_hdr_geom_ptr[0], edge->crv_hdr_geom_ptr[1]},
                       cosine,
                       flag,
                       g_tangency_seen.calls + 1};
    return 1;
}

} // namespace

// Reference surfaces stand in for empty sides during the test and the record comes back as it
// was; without side 1 or its reference there is no test.
TEST(EdgeSrfsTangentWRefs, ReferenceSurfacesStandInForEmptySides) {
    box_solid box(0, 0, 0, 4, 2, 1);
    edge_record* e = box.edges[0];
    geom_record* s0 = e->crv_hdr_geom_ptr[0];
    geom_record* s1 = e->crv_hdr_geom_ptr[1];
    const tal_func before = tal_call(EDGE_SRV_SRFS_TANGENCY);
    EXPECT_EQ(edge_srfs_tangent_w_refs(e), 0); // unbound
    tal_bind(EDGE_SRV_SRFS_TANGENCY, reinterpret_cast<tal_func>(&fake_tangency));
    g_tangency_seen = {};
    EXPECT_EQ(edge_srfs_tangent_w_refs(e), 1);
    EXPECT_EQ(g_tangency_seen.srf[0], s0);
    EXPECT_EQ(g_tangency_seen.srf[1], s1);
    EXPECT_EQ(g_tangency_seen.cosine, EDGE_SRFS_TANGENT_COS);
    EXPECT_EQ(g_tangency_seen.flag, 1);
    // Side 1 emptied, with its surface as the reference.
    e->crv_hdr_geom_ptr[1] = nullptr;
    e->ref_geom[1] = s1;
    EXPECT_EQ(edge_srfs_tangent_w_refs(e), 1);
    EXPECT_EQ(g_tangency_seen.srf[1], s1);
    EXPECT_EQ(e->crv_hdr_geom_ptr[1], nullptr);
    // Without the reference: no test.
    e->ref_geom[1] = nullptr;
    const int calls = g_tangency_seen.calls;
    EXPECT_EQ(edge_srfs_tangent_w_refs(e), 0);
    EXPECT_EQ(g_tangency_seen.calls, calls);
    e->crv_hdr_geom_ptr[1] = s1;
    EXPECT_EQ(edge_srfs_tangent_w_refs(nullptr), 0);
    tal_bind(EDGE_SRV_SRFS_TANGENCY, before);
}
