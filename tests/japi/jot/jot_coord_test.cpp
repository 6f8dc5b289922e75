// Coordinate join, move and insert: attribute interpolation against barycentric values worked
// out by hand, joins that delete the triangles on the joined edge, and insertions whose halves
// cover the split triangles exactly.
#include "jot/jot_coord.h"

#include "../japi_log_capture.h"
#include "jot_test_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using jot_test::Store;
using jot_test::xy_area;

jotVertex* coloured(Store& s, float x, float y, float z, float r, float g, float b) {
    float p[3] = {x, y, z}, c[4] = {r, g, b, 1};
    return jotVertexInsert(s.octree, JOT_ATTR_COLOUR, p, nullptr, c, nullptr);
}

TEST(JotInterpolate, ColourTextureAndNormalByHand) {
    Store s;
    float uv0[2] = {0, 0}, uv1[2] = {1, 0}, uv2[2] = {0, 1};
    float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0};
    float c0[4] = {0, 0, 0, 1}, c1[4] = {1, 0, 0, 1}, c2[4] = {0, 1, 0, 0};
    int f = JOT_ATTR_COLOUR | JOT_ATTR_TEXTURE;
    jotVertex* a = jotVertexInsert(s.octree, f, p0, nullptr, c0, uv0);
    jotVertex* b = jotVertexInsert(s.octree, f, p1, nullptr, c1, uv1);
    jotVertex* c = jotVertexInsert(s.octree, f, p2, nullptr, c2, uv2);
    // (0.25, 0.5) = a + 0.25 (b - a) + 0.5 (c - a).
    float at[3] = {0.25f, 0.5f, 0}, n[3], col[4], uv[2];
    ASSERT_EQ(jotVertexInterpolate(a, b, c, at, n, col, uv), 1);
    EXPECT_FLOAT_EQ(col[0], 0.25f);
    EXPECT_FLOAT_EQ(col[1], 0.5f);
    EXPECT_FLOAT_EQ(col[2], 0.0f);
    EXPECT_FLOAT_EQ(col[3], 0.5f);
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.5f);
    // Normals in a vertical plane x = 2 (the x axis is dropped): renormalised.
    float q0[3] = {2, 0, 0}, q1[3] = {2, 1, 0}, q2[3] = {2, 0, 1};
    float n0[3] = {0, 0, 1}, n1[3] = {1, 0, 0}, n2[3] = {0, 1, 0};
    jotVertex* d = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, q0, n0, nullptr, nullptr);
    jotVertex* e = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, q1, n1, nullptr, nullptr);
    jotVertex* g = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, q2, n2, nullptr, nullptr);
    float mid[3] = {2, 0.5f, 0};
    ASSERT_EQ(jotVertexInterpolate(d, e, g, mid, n, col, uv), 1);
    EXPECT_FLOAT_EQ(n[0], (float)sqrt(0.5));
    EXPECT_FLOAT_EQ(n[1], 0.0f);
    EXPECT_FLOAT_EQ(n[2], (float)sqrt(0.5));
    // A collinear triangle cannot carry it: outputs cleared, 0.
    float r0[3] = {5, 0, 0}, r1[3] = {6, 0, 0}, r2[3] = {7, 0, 0};
    jotVertex* h = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, r0, n0, nullptr, nullptr);
    jotVertex* i = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, r1, n0, nullptr, nullptr);
    jotVertex* j = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, r2, n0, nullptr, nullptr);
    n[2] = 9;
    EXPECT_EQ(jotVertexInterpolate(h, i, j, r1, n, col, uv), 0);
    EXPECT_EQ(n[2], 0.0f);
    // A plain first vertex: 1 at once, outputs untouched.
    jotVertex* k = s.v(0, 0, 0);
    n[0] = 7;
    EXPECT_EQ(jotVertexInterpolate(k, b, c, at, n, col, uv), 1);
    EXPECT_EQ(n[0], 7.0f);
}

TEST(JotCoordJoin, EdgeJoinDeletesSharedTrianglesAndMovesCursor) {
    Store s;
    jotTriangle* far = s.tri(10, 10, 0, 11, 10, 0, 10, 11, 0);
    jotTriangle* t1 = s.tri(0, 0, 0, 1, 0, 0, 1, 1, 0);
    jotTriangle* t2 = s.tri(0, 0, 0, 1, 1, 0, 0, 1, 0);
    jotPoint* b = s.p(1, 0, 0);
    jotPoint* c = s.p(1, 1, 0);
    jotTriangle* cursor = t1;
    jotCoordJoin(s.octree, JOT_ALL_GROUPS, b, c, 0, &cursor);
    EXPECT_EQ(cursor, far);
    EXPECT_EQ(s.mesh->triangle_count, 2);
    // t2 now runs (0,0) (1,0) (0,1) and still points up.
    EXPECT_EQ(t2->v[1]->point, b);
    EXPECT_EQ(t2->normal[2], 1.0f);
    // The removed point stays, without vertices.
    EXPECT_EQ(c->vertices, nullptr);
    EXPECT_EQ(jotCellFindPoint(jotCellFind(s.octree->root, c->xyz), c->xyz), c);
}

TEST(JotCoordJoin, OnlySelectedGroupsMove) {
    Store s(1.0f);
    jotGroup* g2 = jotGroupGet(s.object, 2.0f, -1.0f, nullptr);
    jotMesh* m2 = jotMeshFind(g2, nullptr, 0);
    jotTriangle* t1 = s.tri(0, 0, 0, 1, 0, 0, 0, 1, 0);
    jotTriangle* t2 = jotTriangleAdd(s.octree, m2, s.v(0, 0, 0), s.v(0, 1, 0), s.v(-1, 0, 0));
    jotPoint* target = s.p(0, 0, -1);
    jotCoordJoin(s.octree, 1.0f, target, s.p(0, 0, 0), 0, nullptr);
    EXPECT_EQ(t1->v[0]->point, target);
    EXPECT_EQ(t2->v[0]->point->xyz[2], 0.0f);
    EXPECT_NE(s.p(0, 0, 0)->vertices, nullptr);
}

TEST(JotCoordJoin, LinesMoveOnlyFromPlainVertices) {
    Store s;
    jotVertex* a = s.v(0, 0, 0);
    jotVertex* b = s.v(1, 0, 0);
    jotVertex* ac = coloured(s, 0, 0, 0, 1, 0, 0);
    jotLine* plain = jotLineAdd(s.octree, s.mesh, a, b);
    jotLine* colour = jotLineAdd(s.octree, s.mesh, ac, b);
    jotPointPrim* pp = jotPointPrimAdd(s.octree, s.mesh, a);
    jotPoint* target = s.p(0, 5, 0);
    jotCoordJoin(s.octree, JOT_ALL_GROUPS, target, a->point, 0, nullptr);
    EXPECT_EQ(plain->v[0]->point, target);
    EXPECT_EQ(plain->v[0]->flags, 0);
    EXPECT_EQ(pp->vertex->point, target);
    EXPECT_EQ(colour->v[0], ac);
    EXPECT_EQ(ac->point->xyz[1], 0.0f);
}

TEST(JotCoordJoin, WithoutInterpolationKeepsCornerAttributes) {
    Store s;
    float n0[3] = {0, 0, 1}, n1[3] = {0, 1, 0}, n2[3] = {1, 0, 0};
    float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0};
    jotMesh* m = jotMeshFind(s.group, nullptr, JOT_ATTR_NORMAL);
    jotVertex* a = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p0, n0, nullptr, nullptr);
    jotVertex* b = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p1, n1, nullptr, nullptr);
    jotVertex* c = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p2, n2, nullptr, nullptr);
    jotTriangle* t = jotTriangleAdd(s.octree, m, a, b, c);
    jotPoint* target = s.p(2, 0, 0);
    jotCoordJoin(s.octree, JOT_ALL_GROUPS, target, b->point, 0, nullptr);
    EXPECT_EQ(t->v[1]->point, target);
    EXPECT_EQ(t->v[1]->attr[1], 1.0f);
    EXPECT_EQ(t->v[1]->attr[0], 0.0f);
    // With interpolation the attributes are those at the target over the triangle: moving c to
    // (1, 0, 0), halfway between a and the target (2, 0, 0): (n0 + n1') / 2 renormalised where
    // n1' = (0, 1, 0) is the moved corner's normal.
    jotPoint* mid = s.p(1, 0, 0);
    jotCoordJoin(s.octree, JOT_ALL_GROUPS, mid, c->point, 1, nullptr);
    EXPECT_EQ(t->v[2]->point, mid);
    EXPECT_FLOAT_EQ(t->v[2]->attr[0], 0.0f);
    EXPECT_FLOAT_EQ(t->v[2]->attr[1], (float)sqrt(0.5));
    EXPECT_FLOAT_EQ(t->v[2]->attr[2], (float)sqrt(0.5));
}

TEST(JotCoordMove, OntoAnExistingPointAndToANewPlace) {
    Store s;
    jotTriangle* t = s.tri(0, 0, 0, 1, 0, 0, 0, 1, 0);
    s.tri(5, 5, 5, 6, 5, 5, 5, 6, 5);
    jotPoint* a = s.p(0, 0, 0);
    float there[3] = {5, 5, 5};
    jotPoint* got = jotCoordMove(s.octree, JOT_ALL_GROUPS, a, there, 0, nullptr);
    EXPECT_EQ(got, s.p(5, 5, 5));
    EXPECT_EQ(a->vertices, nullptr);
    EXPECT_EQ(t->v[0]->point, got);
    int points = s.octree->point_count;
    float fresh[3] = {0, 0, 7};
    jotPoint* q = jotCoordMove(s.octree, JOT_ALL_GROUPS, got, fresh, 0, nullptr);
    EXPECT_EQ(s.octree->point_count, points + 1);
    EXPECT_EQ(q->xyz[2], 7.0f);
    EXPECT_EQ(t->v[0]->point, q);
    // Moving a point to where it stands returns it unchanged.
    EXPECT_EQ(jotCoordMove(s.octree, JOT_ALL_GROUPS, q, fresh, 0, nullptr), q);
}

double total_area(const Store& s) {
    double a = 0;
    for (jotTriangle* t : s.triangles())
        a += xy_area(t);
    return a;
}

TEST(JotCoordInsert, SharedEdgeGivesFourAndBoundaryEdgeTwo) {
    Store s;
    s.tri(0, 0, 0, 2, 0, 0, 1, 1, 0);
    s.tri(2, 0, 0, 0, 0, 0, 1, -1, 0);
    jotPoint* e = s.p(1, 0, 0);
    jotCoordInsert(s.octree, JOT_ALL_GROUPS, s.p(0, 0, 0), s.p(2, 0, 0), e, nullptr);
    std::vector<jotTriangle*> ts = s.triangles();
    EXPECT_EQ(ts.size(), 4u);
    for (jotTriangle* t : ts) {
        bool has_e = false;
        for (jotVertex* v : t->v)
            has_e |= v->point == e;
        EXPECT_TRUE(has_e);
        EXPECT_NEAR(xy_area(t), 0.5, 1e-12);
        EXPECT_EQ(t->normal[2], 1.0f);
    }
    // Each of the four new inner edges to E is shared by exactly two triangles.
    for (jotTriangle* t : ts) {
        int shared = 0;
        for (jotNeighbour* n = t->neighbours; n; n = n->next)
            ++shared;
        EXPECT_EQ(shared, 2);
    }
    // A boundary edge: two.
    Store b;
    b.tri(0, 0, 0, 2, 0, 0, 1, 1, 0);
    jotCoordInsert(b.octree, JOT_ALL_GROUPS, b.p(0, 0, 0), b.p(2, 0, 0), b.p(1, 0, 0), nullptr);
    EXPECT_EQ(b.triangles().size(), 2u);
    EXPECT_NEAR(total_area(b), 1.0, 1e-12);
}

TEST(JotCoordInsert, ReversedHalfCarriesOnOverTheNeighbouringEdge) {
    // E beyond b on the line a-b: the b half of (a, b, c) turns over, so the insertion goes on
    // over the edge c-b into the neighbour (b, d, c), whose own b half turns over too.
    Store s;
    s.tri(0, 0, 0, 2, 0, 0, 1, 1, 0);
    s.tri(2, 0, 0, 2, 1, 0, 1, 1, 0);
    jotPoint* e = s.p(3, 0, 0);
    jotCoordInsert(s.octree, JOT_ALL_GROUPS, s.p(0, 0, 0), s.p(2, 0, 0), e, nullptr);
    std::set<std::set<jotPoint*>> got;
    for (jotTriangle* t : s.triangles()) {
        got.insert({t->v[0]->point, t->v[1]->point, t->v[2]->point});
        EXPECT_GT(xy_area(t), 0);
    }
    std::set<std::set<jotPoint*>> want = {{s.p(0, 0, 0), e, s.p(1, 1, 0)},
                                          {e, s.p(2, 1, 0), s.p(1, 1, 0)}};
    EXPECT_EQ(got, want);
    // Areas: (a, E, c) = 1.5 and (E, d, c) = 0.5.
    EXPECT_NEAR(total_area(s), 2.0, 1e-12);
}

TEST(JotCoordInsert, TriangleAlreadyOnTheNewPointIsDropped) {
    Store s;
    jotTriangle* t = s.tri(0, 0, 0, 2, 0, 0, 1, 1, 0);
    jotTriangle* other = s.tri(7, 7, 7, 8, 7, 7, 7, 8, 7);
    jotTriangle* cursor = t;
    jotCoordInsert(s.octree, JOT_ALL_GROUPS, s.p(0, 0, 0), s.p(2, 0, 0), s.p(1, 1, 0), &cursor);
    EXPECT_EQ(cursor, nullptr); // t was the oldest: its successor is none
    std::vector<jotTriangle*> ts = s.triangles();
    EXPECT_EQ(ts, std::vector<jotTriangle*>{other});
}

} // namespace

// A fan of six triangles whose centre carries two normals is joined onto a point of a deep
// octree: every moved corner lands on that very point, one vertex per normal, and the store
// gains no point and no vertex.
TEST(JotCoordJoin, FanLandsOnTargetPointOneVertexPerAttributeSet) {
    Store s;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 15; ++j)
            s.p((float)i, (float)j, 5.0f);
    ASSERT_LT(s.octree->root->count, 0);
    jotMesh* m = jotMeshFind(s.group, nullptr, JOT_ATTR_NORMAL);
    float up[3] = {0, 0, 1}, side[3] = {0, 1, 0};
    auto normal_vertex = [&](float x, float y, const float* n) {
        float p[3] = {x, y, 0};
        return jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p, n, nullptr, nullptr);
    };
    const float ring[6][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 0}, {-1, -1}, {0, -1}};
    std::vector<jotTriangle*> fan;
    for (int k = 0; k < 6; ++k) {
        jotVertex* centre = normal_vertex(0, 0, k < 3 ? up : side);
        jotVertex* a = normal_vertex(ring[k][0], ring[k][1], up);
        jotVertex* b = normal_vertex(ring[(k + 1) % 6][0], ring[(k + 1) % 6][1], up);
        fan.push_back(jotTriangleAdd(s.octree, m, centre, a, b));
    }
    jotPoint* target = s.p(0.25f, 0.25f, 0);
    jotPoint* removed = s.p(0, 0, 0);
    const int points = s.octree->point_count, vertices = s.octree->vertex_count;
    jotCoordJoin(s.octree, JOT_ALL_GROUPS, target, removed, 0, nullptr);
    EXPECT_EQ(s.mesh->triangle_count + m->triangle_count, 6);
    for (int k = 0; k < 6; ++k) {
        jotVertex* moved = fan[k]->v[0];
        EXPECT_EQ(moved->point, target) << k;
        EXPECT_EQ(moved, fan[k < 3 ? 0 : 3]->v[0]) << k;
        EXPECT_EQ(moved->attr[2], k < 3 ? 1.0f : 0.0f) << k;
        EXPECT_EQ(moved->attr[1], k < 3 ? 0.0f : 1.0f) << k;
    }
    EXPECT_NE(fan[0]->v[0], fan[3]->v[0]);
    EXPECT_EQ(removed->vertices, nullptr);
    EXPECT_EQ(s.octree->point_count, points);
    EXPECT_EQ(s.octree->vertex_count, vertices);
    EXPECT_EQ(jotCellFindPoint(jotCellFind(s.octree->root, target->xyz), target->xyz), target);
}
