// Welding: nearest-point searches against a brute-force scan, the edge weld closing a narrow
// gap between two squares into a shared edge (and leaving a gap beside short edges alone), and
// the normal weld merging nearly equal normals through a chain of close ones.
#include "jot/jot_weld.h"

#include "../japi_log_capture.h"
#include "jot_test_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

using japi_test::LogCapture;
using jot_test::Store;
using jot_test::Verbose;

TEST(JotWeldOptions, DefaultsAndNegativeSnap) {
    float tol = jotWeldTolerance(), snap = jotWeldSnap();
    EXPECT_FLOAT_EQ(jotEdgeWeldTolerance(), 0.0005f);
    EXPECT_FLOAT_EQ(jotNormalWeldCosine(), 0.9962f);
    jotSetWeldOptions(0.002f, -1.0f, 0.9659f, 0.7071f);
    EXPECT_FLOAT_EQ(jotWeldSnap(), 0.0002f);
    jotSetWeldOptions(tol, snap, 0.9659f, 0.7071f);
    EXPECT_FLOAT_EQ(jotWeldTolerance(), 0.001f);
    EXPECT_FLOAT_EQ(jotWeldSnap(), 0.0001f);
}

TEST(JotWeldSearch, NearestTwoMatchesBruteForce) {
    Store s;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0, 1);
    std::vector<jotPoint*> pts;
    for (int i = 0; i < 600; ++i) {
        jotVertex* v = s.v(u(rng), u(rng), u(rng));
        pts.push_back(v->point);
    }
    // Points without vertices do not count: one such point right next to the query.
    for (int q = 0; q < 40; ++q) {
        jotPoint* from = pts[q * 7];
        float radius = 0.05f + 0.01f * (q % 5);
        std::vector<std::pair<double, jotPoint*>> all;
        for (jotPoint* p : pts) {
            if (p == from)
                continue;
            double d = sqrt(pow((double)p->xyz[0] - from->xyz[0], 2) +
                            pow((double)p->xyz[1] - from->xyz[1], 2) +
                            pow((double)p->xyz[2] - from->xyz[2], 2));
            if (d <= radius)
                all.push_back({d, p});
        }
        std::sort(all.begin(), all.end());
        float d[2];
        jotPoint* got[2];
        int n = jotNearestTwo(from, 0, d, got, s.octree, radius);
        ASSERT_EQ(n, (int)std::min<size_t>(2, all.size())) << q;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(got[i], all[i].second);
            EXPECT_NEAR(d[i], all[i].first, 1e-6);
        }
    }
    // A use kind: only points whose vertices are used by triangles.
    jotPoint* from = pts[0];
    float d[2];
    jotPoint* got[2];
    EXPECT_EQ(jotNearestTwo(from, JOT_USE_TRIANGLE, d, got, s.octree, 2.0f), 0);
}

TEST(JotWeldSearch, NeighboursAndEdgeUseCount) {
    // A fan of four triangles around the origin, one of them in another group key.
    Store s(1.0f);
    jotGroup* g2 = jotGroupGet(s.object, 2.0f, -1.0f, nullptr);
    jotMesh* m2 = jotMeshFind(g2, nullptr, 0);
    jotTriangle* t1 = s.tri(0, 0, 0, 1, 0, 0, 0, 1, 0);
    jotTriangle* t2 = s.tri(0, 0, 0, 0, 1, 0, -1, 0, 0);
    s.tri(0, 0, 0, -1, 0, 0, 0, -1, 0);
    jotTriangleAdd(s.octree, m2, s.v(0, 0, 0), s.v(0, -1, 0), s.v(1, 0, 0));
    jotPoint* o = s.p(0, 0, 0);
    jotPoint** array = nullptr;
    int capacity = 0;
    int n = jotPointNeighbours(1.0f, o, &array, &capacity);
    std::set<jotPoint*> got(array, array + n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(got, (std::set<jotPoint*>{s.p(1, 0, 0), s.p(0, 1, 0), s.p(-1, 0, 0), s.p(0, -1, 0)}));
    for (jotPoint* p : got)
        EXPECT_EQ(p->work, 0u); // the seen marks are cleared again
    EXPECT_EQ(jotPointNeighbours(JOT_ALL_GROUPS, o, &array, &capacity), 4);
    free(array);
    jotTriangle* last = nullptr;
    EXPECT_EQ(jotEdgeUseCount(o, &last, s.p(0, 1, 0), 1.0f), 2);
    EXPECT_TRUE(last == t1 || last == t2);
    EXPECT_EQ(jotEdgeUseCount(o, &last, s.p(1, 0, 0), 1.0f), 1);
    EXPECT_EQ(last, t1);
    EXPECT_EQ(jotEdgeUseCount(o, nullptr, s.p(1, 0, 0), JOT_ALL_GROUPS), 2);
    EXPECT_EQ(jotEdgeUseCount(o, nullptr, s.p(5, 5, 5), JOT_ALL_GROUPS), 0);
}

// Two unit squares of two triangles each in the plane z = 0, the second shifted along x by
// 1 + gap, both scaled by `size`.
void two_squares(Store& s, float size, float gap) {
    float x0 = 0, x1 = size, x2 = size + gap, x3 = 2 * size + gap;
    s.tri(x0, 0, 0, x1, 0, 0, x1, size, 0);
    s.tri(x0, 0, 0, x1, size, 0, x0, size, 0);
    s.tri(x2, 0, 0, x3, 0, 0, x3, size, 0);
    s.tri(x2, 0, 0, x3, size, 0, x2, size, 0);
}

// Edges used by exactly one triangle.
int boundary_edges(const Store& s) {
    int n = 0;
    for (jotTriangle* t : s.triangles())
        for (int e = 0; e < 3; ++e) {
            bool shared = false;
            for (jotNeighbour* nb = t->neighbours; nb; nb = nb->next)
                shared |= nb->edge == e;
            n += !shared;
        }
    return n;
}

TEST(JotEdgeWeld, NarrowGapBecomesASharedEdge) {
    Store s;
    two_squares(s, 1.0f, 0.0001f);
    EXPECT_EQ(boundary_edges(s), 8);
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    int welds = jotGroupEdgeWeldTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(welds, 2);
    EXPECT_NE(log.text().find("jotGroupEdgeWeldTriangles with 8 points - 2 edge welds made\n"),
              std::string::npos)
        << log.text();
    // The four facing corners became two points at the middle of the gap, and the seam between
    // the squares is now inner: 6 boundary edges are left (the outline of the 2 x 1 rectangle).
    EXPECT_EQ(boundary_edges(s), 6);
    std::set<std::array<float, 3>> corners;
    for (jotTriangle* t : s.triangles())
        for (jotVertex* v : t->v)
            corners.insert({v->point->xyz[0], v->point->xyz[1], v->point->xyz[2]});
    float mid = (float)((1.0 + (double)(1.0f + 0.0001f)) * 0.5);
    EXPECT_EQ(corners.size(), 6u);
    EXPECT_TRUE(corners.count({mid, 0, 0}));
    EXPECT_TRUE(corners.count({mid, 1, 0}));
}

TEST(JotEdgeWeld, GapBesideShortEdgesIsLeft) {
    // Edges of 0.004 are shorter than 50 times the gap of 0.0001.
    Store s;
    two_squares(s, 0.004f, 0.0001f);
    EXPECT_EQ(jotGroupEdgeWeldTriangles(s.octree, JOT_ALL_GROUPS), 0);
    EXPECT_EQ(boundary_edges(s), 8);
    // A gap wider than the tolerance is left too.
    Store w;
    two_squares(w, 1.0f, 0.002f);
    EXPECT_EQ(jotGroupEdgeWeldTriangles(w.octree, JOT_ALL_GROUPS), 0);
}

TEST(JotNormalWeld, ChainOfCloseNormalsMergesIntoOne) {
    // Three triangles around the origin whose vertices there carry normals 0, 3 and 6 degrees
    // from +z (about the x axis): 0-6 is beyond 5 degrees, but 3 links both.
    Store s;
    jotMesh* m = jotMeshFind(s.group, nullptr, JOT_ATTR_NORMAL);
    float o[3] = {0, 0, 0};
    auto normal_at = [](double deg, float n[3]) {
        double r = deg * M_PI / 180;
        n[0] = 0;
        n[1] = (float)sin(r);
        n[2] = (float)cos(r);
    };
    float n0[3], n3[3], n6[3], up[3] = {0, 0, 1};
    normal_at(0, n0);
    normal_at(3, n3);
    normal_at(6, n6);
    auto corner = [&](float x, float y) {
        float p[3] = {x, y, 0};
        return jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p, up, nullptr, nullptr);
    };
    jotVertex* a = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, o, n0, nullptr, nullptr);
    jotVertex* b = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, o, n6, nullptr, nullptr);
    jotVertex* c = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, o, n3, nullptr, nullptr);
    jotTriangle* t0 = jotTriangleAdd(s.octree, m, a, corner(1, 0), corner(0, 1));
    jotTriangle* t1 = jotTriangleAdd(s.octree, m, b, corner(0, 1), corner(-1, 0));
    jotTriangle* t2 = jotTriangleAdd(s.octree, m, c, corner(-1, 0), corner(0, -1));
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    EXPECT_EQ(jotGroupNormalWeldTriangles(s.octree, JOT_ALL_GROUPS), 2);
    EXPECT_EQ(log.count("2 normal welds made\n"), 1) << log.text();
    EXPECT_EQ(t0->v[0], t1->v[0]);
    EXPECT_EQ(t1->v[0], t2->v[0]);
    // The merged normal: (n0 + n6 + n3) normalised = (0, sin 3, cos 3) by symmetry.
    EXPECT_NEAR(t0->v[0]->attr[1], sin(3 * M_PI / 180), 1e-6);
    EXPECT_NEAR(t0->v[0]->attr[2], cos(3 * M_PI / 180), 1e-6);
    // Only that vertex is left at the origin.
    jotPoint* origin = t0->v[0]->point;
    EXPECT_EQ(origin->vertices, t0->v[0]);
    EXPECT_EQ(origin->vertices->next, nullptr);
}

TEST(JotNormalWeld, DistantNormalsStayApart) {
    Store s;
    jotMesh* m = jotMeshFind(s.group, nullptr, JOT_ATTR_NORMAL);
    float o[3] = {0, 0, 0}, up[3] = {0, 0, 1}, side[3] = {0, 1, 0};
    float p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0}, p3[3] = {-1, 0, 0};
    jotTriangleAdd(s.octree, m, jotVertexInsert(s.octree, JOT_ATTR_NORMAL, o, up, nullptr, nullptr),
                   jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p1, up, nullptr, nullptr),
                   jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p2, up, nullptr, nullptr));
    jotTriangleAdd(s.octree, m,
                   jotVertexInsert(s.octree, JOT_ATTR_NORMAL, o, side, nullptr, nullptr),
                   jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p2, up, nullptr, nullptr),
                   jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p3, up, nullptr, nullptr));
    EXPECT_EQ(jotGroupNormalWeldTriangles(s.octree, JOT_ALL_GROUPS), 0);
    EXPECT_NE(s.p(0, 0, 0)->vertices->next, nullptr);
}

} // namespace
