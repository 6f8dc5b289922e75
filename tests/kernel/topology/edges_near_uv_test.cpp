// Edges near a uv point on the builder's box (its +z face has uv = (x, y) over [0, 2] x [0, 3])
// and on small sheets of one-sided edges; membership of edges in their surfaces' contours.
#include <topology/edges_near_uv.h>

#include <geometry/edge_eval.h>
#include <store/geom_records.h>
#include <topology/brep_model.h>

#include <gtest/gtest.h>

#include <cmath>

#include "topo_test/solids.h"

using namespace topo_test;

namespace {

// The side of the face on the edge, and the edge's direction there.
int dir_on(const edge_record* e, const geom_record* g) {
    return e->crv_pnt_dir[e->crv_hdr_geom_ptr[0] == g ? 0 : 1];
}

std::array<double, 3> point_at(const edge_record* e, double t) {
    std::array<double, 3> p{};
    eval_xyz_edge(e, t, p.data(), nullptr, nullptr, nullptr);
    return p;
}

TEST(FindEdgeInUvBox, TheEdgeThroughThePointAndItsParameter) {
    box_solid b(0, 0, 0, 2, 3, 4);
    geom_record* f = b.face[5];
    ASSERT_NEAR(f->envlp[1][0], 2.0, 1e-12);
    ASSERT_NEAR(f->envlp[1][1], 3.0, 1e-12);
    struct row {
        double u, v; // on the boundary
        double x, y; // its 3D point has z = 4
    } rows[] = {
        {0.5, 0.0, 0.5, 0.0}, {2.0, 1.2, 2.0, 1.2}, {1.7, 3.0, 1.7, 3.0}, {0.0, 2.25, 0.0, 2.25}};
    for (const row& r : rows) {
        const double h = 0.01;
        const double box[4] = {r.u - h, r.v - h, r.u + h, r.v + h};
        double t = -1, own = -1, d = -1;
        edge_record* e = find_edge_in_uv_box(box, f, nullptr, nullptr, &t, &d);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(find_edge_in_uv_box_dir(box, f, nullptr, nullptr, &own, nullptr), e);
        EXPECT_NEAR(d, 0.0, 1e-12);
        // The parameter runs with the face's traversal; the _dir variant's is the edge's own.
        EXPECT_NEAR(own, dir_on(e, f) == 1 ? t : 1.0 - t, 1e-15);
        const auto p = point_at(e, own);
        EXPECT_NEAR(p[0], r.x, 1e-12);
        EXPECT_NEAR(p[1], r.y, 1e-12);
        EXPECT_NEAR(p[2], 4.0, 1e-12);
        // Excluded, the only edge meeting the box is never returned.
        EXPECT_EQ(find_edge_in_uv_box(box, f, e, nullptr, nullptr, nullptr), nullptr);
        EXPECT_EQ(find_edge_in_uv_box(box, f, nullptr, e, nullptr, nullptr), nullptr);
    }
    // A box inside the face, touching no edge, and one away from the face.
    const double inner[4] = {0.9, 0.9, 1.1, 1.1}, away[4] = {5, 5, 6, 6};
    EXPECT_EQ(find_edge_in_uv_box(inner, f, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(find_edge_in_uv_box(away, f, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(FindEdgeInUvBox, NearerWinsAndATieGoesToTheLowerId) {
    box_solid b(0, 0, 0, 2, 3, 4);
    geom_record* f = b.face[5];
    const double h = 0.01;
    // Near the corner (0, 0): both sides meet the box.
    const double near_bottom[4] = {0.002 - h, 0.0005 - h, 0.002 + h, 0.0005 + h};
    const double near_left[4] = {0.0005 - h, 0.002 - h, 0.0005 + h, 0.002 + h};
    const double at_corner[4] = {-h, -h, h, h};
    edge_record* bottom = find_edge_in_uv_box(near_bottom, f, nullptr, nullptr, nullptr, nullptr);
    edge_record* left = find_edge_in_uv_box(near_left, f, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(bottom, left);
    double d = -1;
    // 3D distances 0.0005 from the nearer side.
    find_edge_in_uv_box(near_bottom, f, nullptr, nullptr, nullptr, &d);
    EXPECT_NEAR(d, 0.0005, 1e-12);
    // At the corner both lie at distance 0: the lower crv_id wins.
    edge_record* tie = find_edge_in_uv_box(at_corner, f, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(tie, bottom->crv_id < left->crv_id ? bottom : left);
}

TEST(PntOnUvEdge, EndPointOnlyAndZeroLengthSegments) {
    solid s;
    geom_record* g = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // (0, 0) -> (0, 0) -> (1, 0): a zero-length first segment, then a horizontal one.
    edge_record* e = s.add_edge(
        g, nullptr, 3,
        [](double t) {
            return uv2{t < 0.75 ? 0.0 : 1.0, 0.0};
        },
        [](double) {
            return uv2{0, 0};
        });
    ASSERT_EQ(e->crv_pnt_arr[1][0], 0.0);
    ASSERT_EQ(e->crv_pnt_arr[2][0], 1.0);
    // The box's left side passes through the last point: no box line is crossed, the end point
    // lies in the closed box.
    const double touch[4] = {1.0, -0.1, 1.2, 0.1};
    EXPECT_EQ(pnt_on_uv_edge(touch, e, g, nullptr, nullptr), 1);
    const double beyond[4] = {1.0 + 1e-12, -0.1, 1.2, 0.1};
    EXPECT_EQ(pnt_on_uv_edge(beyond, e, g, nullptr, nullptr), 0);
    // A box about the first point: the zero-length segment meets it first; its guess is its
    // start, parameter 0.
    const double first[4] = {-0.01, -0.01, 0.01, 0.01};
    double t = -1, d = -1;
    EXPECT_EQ(pnt_on_uv_edge(first, e, g, &t, &d), 1);
    EXPECT_EQ(t, 0.0);
    EXPECT_NEAR(d, 0.0, 1e-12);
    // Run the other way on the surface, the walk is (1, 0), (0, 0), (0, 0): its first segment
    // reaches the box at its end, the walk's point 1 (the middle point, edge parameter 0.5),
    // which in the traversal lies at 0.5 too.
    e->crv_pnt_dir[0] = -1;
    EXPECT_EQ(pnt_on_uv_edge(first, e, g, &t, nullptr), 1);
    EXPECT_NEAR(t, 0.5, 1e-12);
    // A box about (0.75, 0): a quarter of the way along the walk's first segment, the edge
    // parameter 1 - 0.25 / 2; in the traversal 0.125.
    const double quarter[4] = {0.74, -0.01, 0.76, 0.01};
    EXPECT_EQ(pnt_on_uv_edge(quarter, e, g, &t, nullptr), 1);
    EXPECT_NEAR(t, 0.125, 1e-12);
}

TEST(EdgeMembership, ContoursVisibilityAndLists) {
    box_solid b(0, 0, 0, 2, 3, 4);
    for (const edge_record* e : b.edges) {
        EXPECT_EQ(edge_in_srfs_cntrs(e), 1);
        EXPECT_EQ(edge_srfs_in_list(e, b.first()), 1);
    }
    // A list without the first face.
    int outside = 0;
    for (const edge_record* e : b.edges)
        outside += edge_srfs_in_list(e, b.faces[1]) == 0;
    EXPECT_EQ(outside, 4); // the four edges of face 0
    b.face[0]->boundary_type = K_INVISIBLE;
    int hidden = 0;
    for (const edge_record* e : b.edges)
        hidden += edge_in_srfs_cntrs(e) == 0;
    EXPECT_EQ(hidden, 4);
    b.face[0]->boundary_type = 0;
    EXPECT_EQ(edge_in_srfs_cntrs(nullptr), 0);
    // A one-sided edge whose only surface holds it.
    solid s;
    geom_record* g = s.add_plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    edge_record* a = s.line_edge(g, {0, 0}, {1, 0}, nullptr, {0, 0}, {0, 0}, 2);
    edge_record* c = s.line_edge(g, {1, 0}, {0, 0}, nullptr, {0, 0}, {0, 0}, 2);
    edge_record* loose = s.line_edge(g, {5, 5}, {6, 5}, nullptr, {0, 0}, {0, 0}, 2);
    s.ring(g, {a, c}, 1);
    EXPECT_EQ(edge_in_srfs_cntrs(a), 1);
    EXPECT_EQ(edge_in_srfs_cntrs(loose), 0);
    loose->crv_hdr_geom_ptr[0] = nullptr;
    EXPECT_EQ(edge_in_srfs_cntrs(loose), 0);
}

} // namespace
