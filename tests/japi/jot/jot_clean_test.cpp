// Clean-up operations: orientation of closed meshes built here (a cube, a tessellated sphere)
// judged by whether each face normal points away from the centre, smooth normals against the
// sphere's radial directions and the exact normals of two flat regions, and exact duplicates.
#include "jot/jot_clean.h"

#include "../japi_log_capture.h"
#include "jot_test_store.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using japi_test::LogCapture;
using jot_test::Store;
using jot_test::Verbose;

using P3 = std::array<float, 3>;

// The twelve triangles of the unit cube, wound so that their normals point outwards: each face
// as four corners counter-clockwise seen from outside, split along its first diagonal.
std::vector<std::array<P3, 3>> cube_triangles() {
    const P3 faces[6][4] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, // x = 0
        {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, // x = 1
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, // y = 0
        {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}, // y = 1
        {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, // z = 0
        {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, // z = 1
    };
    std::vector<std::array<P3, 3>> r;
    for (auto& f : faces) {
        r.push_back({f[0], f[1], f[2]});
        r.push_back({f[0], f[2], f[3]});
    }
    return r;
}

// A UV sphere of radius 1 about the origin, n stacks and m slices, wound outwards (south then
// east); the poles are single exact points.
std::vector<std::array<P3, 3>> sphere_triangles(int n, int m) {
    auto at = [&](int i, int j) -> P3 {
        if (i == 0)
            return {0, 0, 1};
        if (i == n)
            return {0, 0, -1};
        double th = M_PI * i / n, ph = 2 * M_PI * (j % m) / m;
        return {(float)(sin(th) * cos(ph)), (float)(sin(th) * sin(ph)), (float)cos(th)};
    };
    std::vector<std::array<P3, 3>> r;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            P3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (i != n - 1)
                r.push_back({a, b, c});
            if (i != 0)
                r.push_back({a, c, d});
        }
    return r;
}

void add_all(Store& s, const std::vector<std::array<P3, 3>>& tris, const std::set<int>& reversed) {
    for (size_t k = 0; k < tris.size(); ++k) {
        auto& t = tris[k];
        jotVertex* a = s.v(t[0][0], t[0][1], t[0][2]);
        jotVertex* b = s.v(t[1][0], t[1][1], t[1][2]);
        jotVertex* c = s.v(t[2][0], t[2][1], t[2][2]);
        if (reversed.count((int)k))
            std::swap(b, c);
        ASSERT_NE(jotTriangleAdd(s.octree, s.mesh, a, b, c), nullptr);
    }
}

// Number of triangles whose face normal points away from the centre (recomputed from the
// corners here, not taken from the store).
int outward(const Store& s, const double centre[3]) {
    int n = 0;
    for (jotTriangle* t : s.triangles()) {
        const float* a = t->v[0]->point->xyz;
        const float* b = t->v[1]->point->xyz;
        const float* c = t->v[2]->point->xyz;
        double u[3], v[3], g[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = (double)b[i] - a[i];
            v[i] = (double)c[i] - a[i];
            g[i] = ((double)a[i] + b[i] + c[i]) / 3 - centre[i];
        }
        double nx = u[1] * v[2] - u[2] * v[1], ny = u[2] * v[0] - u[0] * v[2],
               nz = u[0] * v[1] - u[1] * v[0];
        n += nx * g[0] + ny * g[1] + nz * g[2] > 0;
    }
    return n;
}

const double kCubeCentre[3] = {0.5, 0.5, 0.5};
const double kOrigin[3] = {0, 0, 0};

TEST(JotOrientation, CubeWithOneFaceReversedFlipsThatFace) {
    Store s;
    auto tris = cube_triangles();
    add_all(s, tris, {4, 5});
    ASSERT_EQ(outward(s, kCubeCentre), 10);
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    jotSetFlipMode(0);
    EXPECT_EQ(jotFlipMode(), 4);
    jotGroupLogicFlipTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(outward(s, kCubeCentre), 12);
    EXPECT_NE(log.text().find("jotGroupLogicFlipTriangles with 12 triangles - 2 flipped\n"),
              std::string::npos)
        << log.text();
    // Every edge now has opposite windings on its two triangles.
    for (jotTriangle* t : s.triangles())
        for (jotNeighbour* n = t->neighbours; n; n = n->next)
            EXPECT_EQ(n->relation & JOT_NB_SAME_DIRECTION, 0);
}

TEST(JotOrientation, InwardCubeNeedsTheVote) {
    std::set<int> all;
    for (int k = 0; k < 12; ++k)
        all.insert(k);
    {
        // Without the vote a consistent piece keeps its winding.
        Store s;
        add_all(s, cube_triangles(), all);
        jotSetFlipMode(0);
        jotGroupLogicFlipTriangles(s.octree, JOT_ALL_GROUPS);
        EXPECT_EQ(outward(s, kCubeCentre), 0);
    }
    Store s;
    add_all(s, cube_triangles(), all);
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    jotSetFlipMode(1);
    EXPECT_EQ(jotFlipMode(), 5);
    jotGroupLogicFlipTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(outward(s, kCubeCentre), 12);
    EXPECT_EQ(log.count("12 flipped\n"), 1);
    for (jotTriangle* t : s.triangles())
        EXPECT_EQ(t->work, 8);
}

TEST(JotOrientation, SphereRestoredByMajorityAndByVote) {
    auto tris = sphere_triangles(12, 24);
    int total = (int)tris.size();
    std::set<int> some;
    for (int k = 0; k < total; k += 3)
        some.insert(k);
    {
        Store s;
        add_all(s, tris, some);
        ASSERT_LT(outward(s, kOrigin), total);
        jotSetFlipMode(0);
        jotGroupLogicFlipTriangles(s.octree, JOT_ALL_GROUPS);
        EXPECT_EQ(outward(s, kOrigin), total);
    }
    std::set<int> all;
    for (int k = 0; k < total; ++k)
        all.insert(k);
    Store s;
    add_all(s, tris, all);
    ASSERT_EQ(outward(s, kOrigin), 0);
    jotSetFlipMode(1);
    jotGroupLogicFlipTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(outward(s, kOrigin), total);
}

TEST(JotOrientation, FlipNegatesVertexNormals) {
    Store s;
    jotMesh* m = jotMeshFind(s.group, nullptr, JOT_ATTR_NORMAL);
    float n[3] = {0, 0, 1}, p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0};
    jotTriangle* t = jotTriangleAdd(
        s.octree, m, jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p0, n, nullptr, nullptr),
        jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p1, n, nullptr, nullptr),
        jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p2, n, nullptr, nullptr));
    jotTriangleFlip(s.octree, t);
    EXPECT_EQ(t->v[1]->point->xyz[1], 1.0f);
    EXPECT_EQ(t->v[2]->point->xyz[0], 1.0f);
    EXPECT_EQ(t->normal[2], -1.0f);
    for (jotVertex* v : t->v)
        EXPECT_EQ(v->attr[2], -1.0f);
}

TEST(JotNormals, SphereGetsRadialNormalsWithoutBreakaways) {
    Store s;
    add_all(s, sphere_triangles(16, 32), {});
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    jotGroupNormalise(s.octree, JOT_ALL_GROUPS);
    EXPECT_NE(log.text().find("0 Break-aways\n"), std::string::npos) << log.text();
    EXPECT_TRUE(s.mesh->attr_flags & JOT_ATTR_NORMAL);
    for (jotTriangle* t : s.triangles())
        for (jotVertex* v : t->v) {
            ASSERT_EQ(v->flags, JOT_ATTR_NORMAL);
            const float* p = v->point->xyz;
            double len = sqrt((double)p[0] * p[0] + (double)p[1] * p[1] + (double)p[2] * p[2]);
            double dot = (v->attr[0] * p[0] + v->attr[1] * p[1] + v->attr[2] * p[2]) / len;
            EXPECT_GT(dot, 0.995);
            EXPECT_EQ(v->next, nullptr); // one vertex per point
        }
}

TEST(JotNormals, SharpEdgeSplitsNormals) {
    // A floor (z = 0, normal +z) and a wall (y = 0, normal +y) meeting at a right angle along
    // x from 0 to 2.
    Store s;
    for (int x = 0; x < 2; ++x) {
        float a = (float)x, b = (float)(x + 1);
        s.tri(a, 0, 0, b, 0, 0, b, 1, 0);
        s.tri(a, 0, 0, b, 1, 0, a, 1, 0);
        s.tri(a, 0, 0, a, 0, 1, b, 0, 1);
        s.tri(a, 0, 0, b, 0, 1, b, 0, 0);
    }
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    jotGroupNormalise(s.octree, JOT_ALL_GROUPS);
    EXPECT_NE(log.text().find("jotGroupNormalise with 9 points - 3 Break-aways\n"),
              std::string::npos)
        << log.text();
    for (int x = 0; x <= 2; ++x) {
        std::set<std::array<float, 3>> normals;
        for (jotVertex* v = s.p((float)x, 0, 0)->vertices; v; v = v->next)
            normals.insert({v->attr[0], v->attr[1], v->attr[2]});
        EXPECT_EQ(normals, (std::set<std::array<float, 3>>{{0, 0, 1}, {0, 1, 0}})) << x;
    }
    // Away from the edge one normal each.
    ASSERT_NE(s.p(1, 1, 0)->vertices, nullptr);
    EXPECT_EQ(s.p(1, 1, 0)->vertices->next, nullptr);
    EXPECT_EQ(s.p(1, 1, 0)->vertices->attr[2], 1.0f);
    EXPECT_EQ(s.p(1, 0, 1)->vertices->attr[1], 1.0f);
}

TEST(JotNormals, GivenNormalOrColourIsKept) {
    Store s;
    float p[3] = {0, 0, 0}, c[4] = {0.5f, 0.25f, 0.125f, 1};
    jotVertex* col = jotVertexInsert(s.octree, JOT_ATTR_COLOUR, p, nullptr, c, nullptr);
    jotTriangle* t = jotTriangleAdd(s.octree, s.mesh, col, s.v(1, 0, 0), s.v(0, 1, 0));
    jotGroupNormalise(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(t->v[0], col);
    EXPECT_EQ(col->flags, JOT_ATTR_COLOUR);
    EXPECT_EQ(col->attr[0], 0.5f);
    EXPECT_EQ(col->attr[3], 1.0f);
    EXPECT_EQ(t->v[1]->flags, JOT_ATTR_NORMAL);
    EXPECT_EQ(t->v[1]->attr[2], 1.0f);
}

TEST(JotDuplicates, TrianglesInOneMeshOnly) {
    Store s;
    jotTriangle* older = s.tri(0, 0, 0, 1, 0, 0, 0, 1, 0);
    jotTriangle* newer = s.tri(0, 0, 0, 0, 1, 0, 1, 0, 0);
    jotMesh* other = jotMeshFind(s.group, &s, 0);
    jotTriangle* elsewhere =
        jotTriangleAdd(s.octree, other, s.v(1, 0, 0), s.v(0, 1, 0), s.v(0, 0, 0));
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    jotOctreeRemoveDuplicateTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_NE(log.text().find("jotOctreeRemoveDuplicateTriangles with 3 triangles - 1 duplicates "
                              "found\n"),
              std::string::npos)
        << log.text();
    // The walk visits the newest first: the older one is the duplicate.
    std::vector<jotTriangle*> left = s.triangles();
    EXPECT_EQ(std::set<jotTriangle*>(left.begin(), left.end()),
              (std::set<jotTriangle*>{newer, elsewhere}));
    (void)older;
}

TEST(JotDuplicates, LinesOnTheSameVertexRecords) {
    Store s;
    jotVertex* a = s.v(0, 0, 0);
    jotVertex* b = s.v(1, 0, 0);
    jotLineAdd(s.octree, s.mesh, a, b);
    jotLineAdd(s.octree, s.mesh, b, a);
    // Different records (a coloured end): both stay.
    float pa[3] = {0, 0, 0}, c[4] = {1, 0, 0, 1};
    jotVertex* ac = jotVertexInsert(s.octree, JOT_ATTR_COLOUR, pa, nullptr, c, nullptr);
    jotMesh* m2 = jotMeshFind(s.group, &s, JOT_ATTR_COLOUR);
    jotVertex* bc = jotVertexInsert(s.octree, JOT_ATTR_COLOUR, b->point->xyz, nullptr, c, nullptr);
    jotVertex* bd = jotVertexInsert(s.octree, JOT_ATTR_COLOUR, b->point->xyz, nullptr,
                                    (const float[4]){0, 1, 0, 1}, nullptr);
    jotLineAdd(s.octree, m2, ac, bc);
    jotLineAdd(s.octree, m2, bd, ac);
    jotGroupRemoveDuplicateLines(s.octree, JOT_ALL_GROUPS);
    int plain = 0, col = 0;
    for (jotLine* l = s.mesh->lines; l; l = l->next)
        ++plain;
    for (jotLine* l = m2->lines; l; l = l->next)
        ++col;
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(col, 2);
}

TEST(JotNormals, RemoveTriangleNormalsMovesToPlainMesh) {
    Store s;
    s.tri(0, 0, 0, 1, 0, 0, 0, 1, 0);
    jotMesh* plain = s.mesh;
    // Without normals nothing changes.
    jotGroupRemoveTriangleNormals(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(s.group->meshes, plain);
    EXPECT_EQ(plain->next, nullptr);
    EXPECT_EQ(plain->triangle_count, 1);
    int appearance;
    jotMesh* withn = jotMeshFind(s.group, &appearance, JOT_ATTR_NORMAL);
    float n[3] = {0, 0, 1}, p0[3] = {5, 0, 0}, p1[3] = {6, 0, 0}, p2[3] = {5, 1, 0};
    jotTriangleAdd(s.octree, withn,
                   jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p0, n, nullptr, nullptr),
                   jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p1, n, nullptr, nullptr),
                   jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p2, n, nullptr, nullptr));
    jotLineAdd(s.octree, withn, jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p0, n, nullptr, nullptr),
               jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p1, n, nullptr, nullptr));
    jotGroupRemoveTriangleNormals(s.octree, JOT_ALL_GROUPS);
    jotMesh* moved = nullptr;
    int meshes = 0;
    for (jotMesh* m = s.group->meshes; m; m = m->next) {
        ++meshes;
        EXPECT_EQ(m->attr_flags & JOT_ATTR_NORMAL, 0);
        if (m->appearance == &appearance)
            moved = m;
    }
    EXPECT_EQ(meshes, 2);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->triangle_count, 1);
    ASSERT_NE(moved->lines, nullptr);
    for (jotVertex* v : moved->triangles->v)
        EXPECT_EQ(v->flags, 0);
    EXPECT_EQ(moved->triangles->v[0]->point->xyz[0], 5.0f);
}

} // namespace
