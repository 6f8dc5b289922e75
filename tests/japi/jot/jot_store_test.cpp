// Octree mesh store: point lookup against a brute-force search, leaf splits, vertex attributes
// and their tolerance, primitives, their use lists and triangle neighbours worked out by hand.
#include "jot/jot.h"

#include "../japi_log_capture.h"
#include "jm/jpg_matrix.h"
#include "jot_test_store.h"
#include "jpg/jpg_block.h"
#include "jpg/jpg_output.h"

#include <gtest/gtest.h>

#include <float.h>
#include <math.h>
#include <random>
#include <set>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

using japi_test::LogCapture;

using jot_test::Store;

int count_cells_points(const jotCell* c) {
    if (c->count < 0) {
        int n = 0;
        for (const jotCell* k : c->child)
            n += count_cells_points(k);
        return n;
    }
    int n = 0;
    for (const jotPoint* p = c->leaf.points; p; p = p->next)
        ++n;
    EXPECT_EQ(n, c->count);
    return n;
}

// Every point of a leaf lies in the region its ancestors' split centres give it.
void check_regions(const jotCell* c, const float lo[3], const float hi[3], bool lo_open[3]) {
    if (c->count < 0) {
        for (int k = 0; k < 8; ++k) {
            float l[3], h[3];
            bool open[3];
            for (int a = 0; a < 3; ++a) {
                bool upper = (k >> a) & 1;
                l[a] = upper ? c->centre[a] : lo[a];
                h[a] = upper ? hi[a] : c->centre[a];
                open[a] = upper ? true : lo_open[a];
            }
            check_regions(c->child[k], l, h, open);
        }
        return;
    }
    for (const jotPoint* p = c->leaf.points; p; p = p->next)
        for (int a = 0; a < 3; ++a) {
            if (lo_open[a])
                EXPECT_GT(p->xyz[a], lo[a]);
            else
                EXPECT_GE(p->xyz[a], lo[a]);
            EXPECT_LE(p->xyz[a], hi[a]);
        }
}

TEST(JotOctree, CreateIsEmptyWithInvertedBox) {
    Store s;
    EXPECT_EQ(s.octree->root->count, 0);
    EXPECT_EQ(s.octree->point_count, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.octree->min[i], FLT_MAX);
        EXPECT_EQ(s.octree->max[i], -FLT_MAX);
    }
}

TEST(JotOctree, ElevenPointsSplitAtTheirMean) {
    Store s;
    std::vector<std::array<float, 3>> pts;
    for (int i = 0; i < 11; ++i)
        pts.push_back({(float)i, (float)(i * i % 7), (float)(10 - i)});
    for (auto& p : pts)
        jotPointAt(s.octree, p.data());
    ASSERT_EQ(s.octree->root->count, -1);
    double mean[3] = {0, 0, 0};
    for (auto& p : pts)
        for (int a = 0; a < 3; ++a)
            mean[a] += p[a] / 11.0;
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(s.octree->root->centre[a], mean[a], 1e-5);
    EXPECT_EQ(count_cells_points(s.octree->root), 11);
    EXPECT_EQ(s.octree->point_count, 11);
    // Ten points do not split.
    Store t;
    for (int i = 0; i < 10; ++i)
        jotPointAt(t.octree, pts[i].data());
    EXPECT_EQ(t.octree->root->count, 10);
}

TEST(JotOctree, PointsDifferingOnlyInZUseTwoChildren) {
    Store s;
    for (int i = 0; i < 11; ++i) {
        float p[3] = {1, 2, (float)i};
        jotPointAt(s.octree, p);
    }
    ASSERT_EQ(s.octree->root->count, -1);
    int used = 0;
    for (const jotCell* c : s.octree->root->child)
        used += c->count > 0;
    EXPECT_GE(used, 2);
    // Equal x and y go to the lower side: only children 0 and 4 hold points.
    for (int k = 0; k < 8; ++k)
        if (k != 0 && k != 4)
            EXPECT_EQ(s.octree->root->child[k]->count, 0);
}

TEST(JotOctree, LookupMatchesBruteForce) {
    Store s;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-20, 20);
    std::vector<std::array<float, 3>> inserted;
    std::vector<jotPoint*> handles;
    for (int i = 0; i < 3000; ++i) {
        std::array<float, 3> p = {coord(rng) * 0.5f, coord(rng) * 0.25f, (float)coord(rng)};
        jotPoint* got = jotPointAt(s.octree, p.data());
        // Brute force: the earlier insertion of the same bits, if any.
        jotPoint* want = nullptr;
        for (size_t k = 0; k < inserted.size(); ++k)
            if (memcmp(inserted[k].data(), p.data(), sizeof p) == 0)
                want = handles[k];
        if (want)
            EXPECT_EQ(got, want);
        else
            EXPECT_TRUE(std::find(handles.begin(), handles.end(), got) == handles.end());
        inserted.push_back(p);
        handles.push_back(got);
    }
    std::set<jotPoint*> distinct(handles.begin(), handles.end());
    EXPECT_EQ(s.octree->point_count, (int)distinct.size());
    EXPECT_EQ(count_cells_points(s.octree->root), (int)distinct.size());
    float lo[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX}, hi[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    bool open[3] = {false, false, false};
    check_regions(s.octree->root, lo, hi, open);
    // Box: brute-force minimum and maximum.
    for (int a = 0; a < 3; ++a) {
        float mn = FLT_MAX, mx = -FLT_MAX;
        for (auto& p : inserted) {
            mn = std::min(mn, p[a]);
            mx = std::max(mx, p[a]);
        }
        EXPECT_EQ(s.octree->min[a], mn);
        EXPECT_EQ(s.octree->max[a], mx);
    }
    // jotCellFind + jotCellFindPoint find every point; a position never inserted finds none.
    for (jotPoint* p : distinct)
        EXPECT_EQ(jotCellFindPoint(jotCellFind(s.octree->root, p->xyz), p->xyz), p);
    float absent[3] = {0.125f, 0, 0};
    EXPECT_EQ(jotCellFindPoint(jotCellFind(s.octree->root, absent), absent), nullptr);
}

TEST(JotOctree, PointsAreBitwiseDistinct) {
    Store s;
    float a[3] = {1.0f, 0.0f, 0.0f};
    float b[3] = {nextafterf(1.0f, 2.0f), 0.0f, 0.0f};
    float pz[3] = {0.0f, 0.0f, 0.0f};
    float nz[3] = {-0.0f, 0.0f, 0.0f};
    jotPoint* pa = jotPointAt(s.octree, a);
    EXPECT_NE(pa, jotPointAt(s.octree, b));
    EXPECT_NE(jotPointAt(s.octree, pz), jotPointAt(s.octree, nz));
    EXPECT_EQ(pa, jotPointAt(s.octree, a));
    EXPECT_EQ(s.octree->point_count, 4);
}

TEST(JotVertex, InsertFindsWithinTolerance) {
    Store s;
    float p[3] = {1, 2, 3};
    float n[3] = {0, 0, 1};
    float near_n[3] = {0.00005f, 0, 0.99995f};
    float far_n[3] = {0.0002f, 0, 1};
    jotVertex* v = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p, n, nullptr, nullptr);
    EXPECT_EQ(jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p, near_n, nullptr, nullptr), v);
    jotVertex* w = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p, far_n, nullptr, nullptr);
    EXPECT_NE(w, v);
    EXPECT_EQ(w->point, v->point);
    // Other flags: another vertex even with the same numbers.
    jotVertex* plain = jotVertexInsert(s.octree, 0, p, n, nullptr, nullptr);
    EXPECT_NE(plain, v);
    EXPECT_EQ(s.octree->vertex_count, 3);
    EXPECT_EQ(s.octree->point_count, 1);
    // Colour and texture: all four colour components and both texture coordinates compared.
    float c[4] = {0.1f, 0.2f, 0.3f, 1.0f}, c2[4] = {0.1f, 0.2f, 0.3f, 0.9f};
    float uv[2] = {0.5f, 0.5f}, uv2[2] = {0.5f, 0.50005f}, uv3[2] = {0.5f, 0.6f};
    int f = JOT_ATTR_COLOUR | JOT_ATTR_TEXTURE;
    jotVertex* cv = jotVertexInsert(s.octree, f, p, nullptr, c, uv);
    EXPECT_EQ(cv->attr[3], 1.0f);
    EXPECT_EQ(cv->v, 0.5f);
    EXPECT_EQ(jotVertexInsert(s.octree, f, p, nullptr, c, uv2), cv);
    EXPECT_NE(jotVertexInsert(s.octree, f, p, nullptr, c, uv3), cv);
    EXPECT_NE(jotVertexInsert(s.octree, f, p, nullptr, c2, uv), cv);
    // Normal and colour share one slot: the colour is written after the normal.
    jotVertex* both =
        jotVertexInsert(s.octree, JOT_ATTR_NORMAL | JOT_ATTR_COLOUR, p, n, c, nullptr);
    EXPECT_EQ(both->attr[0], 0.1f);
    EXPECT_EQ(both->attr[3], 1.0f);
}

TEST(JotVertexDeathTest, NaNOrInfiniteCoordinateIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    float bad[][3] = {{NAN, 0, 0}, {0, INFINITY, 0}, {0, 0, -INFINITY}};
    for (auto& p : bad) {
        EXPECT_EXIT(
            {
                Store s;
                jotVertexInsert(s.octree, 0, p, nullptr, nullptr, nullptr);
            },
            ::testing::ExitedWithCode(255), "Bad vertex point found!");
    }
}

// Neighbour entries of t pointing at o, as (edge, relation) pairs.
std::vector<std::pair<int, int>> entries(const jotTriangle* t, const jotTriangle* o) {
    std::vector<std::pair<int, int>> r;
    for (const jotNeighbour* n = t->neighbours; n; n = n->next)
        if (n->triangle == o)
            r.push_back({n->edge, n->relation});
    std::sort(r.begin(), r.end());
    return r;
}

int use_count(const jotVertex* v, int kind) {
    int n = 0;
    for (const jotTag* t = v->uses; t; t = t->next)
        n += t->kind == kind;
    return n;
}

TEST(JotTriangle, AddLinksNeighboursAndNormal) {
    Store s;
    jotVertex* a = s.v(0, 0, 0);
    jotVertex* b = s.v(1, 0, 0);
    jotVertex* c = s.v(0, 1, 0);
    jotVertex* d = s.v(1, 1, 0);
    jotTriangle* t1 = jotTriangleAdd(s.octree, s.mesh, a, b, c);
    ASSERT_NE(t1, nullptr);
    // Normal (1,0,0) x (0,1,0) = (0,0,1).
    EXPECT_EQ(t1->normal[0], 0.0f);
    EXPECT_EQ(t1->normal[1], 0.0f);
    EXPECT_EQ(t1->normal[2], 1.0f);
    // Consistent winding: t2 runs c->b where t1 runs b->c.
    jotTriangle* t2 = jotTriangleAdd(s.octree, s.mesh, b, d, c);
    // t1 edge 1 is b->c; t2 edge 2 is c->b. Opposite directions, same vertices: relation 0.
    EXPECT_EQ(entries(t1, t2), (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(entries(t2, t1), (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_EQ(s.mesh->triangle_count, 2);
    EXPECT_EQ(s.mesh->triangles, t2);
    EXPECT_EQ(t2->next, t1);
    EXPECT_EQ(t1->prev, t2);
    EXPECT_EQ(use_count(b, JOT_USE_TRIANGLE), 2);
    EXPECT_EQ(use_count(a, JOT_USE_TRIANGLE), 1);
    // A third triangle on edge b-c, wound like t1 (b->c), in another mesh, through another
    // vertex record at c: relation 1 | 2 | 4.
    jotMesh* other = jotMeshFind(s.group, (void*)&s, 0);
    float cp[3] = {0, 1, 0}, cc[4] = {1, 0, 0, 1};
    jotVertex* c2 = jotVertexInsert(s.octree, JOT_ATTR_COLOUR, cp, nullptr, cc, nullptr);
    jotVertex* e = s.v(5, 5, 5);
    jotTriangle* t3 = jotTriangleAdd(s.octree, other, b, c2, e);
    EXPECT_EQ(entries(t3, t1), (std::vector<std::pair<int, int>>{{0, 7}}));
    EXPECT_EQ(entries(t1, t3), (std::vector<std::pair<int, int>>{{1, 7}}));
    // t2 runs c->b, t3 runs b->c: opposite, but seam and other mesh.
    EXPECT_EQ(entries(t3, t2), (std::vector<std::pair<int, int>>{{0, 6}}));
    // Deleting t1 removes both halves of its pairs and its uses.
    jotTriangleDelete(t1);
    EXPECT_TRUE(entries(t2, t1).empty());
    EXPECT_TRUE(entries(t3, t1).empty());
    EXPECT_EQ(use_count(a, JOT_USE_TRIANGLE), 0);
    EXPECT_EQ(s.mesh->triangle_count, 1);
    EXPECT_EQ(s.mesh->triangles, t2);
    EXPECT_EQ(t2->prev, nullptr);
    EXPECT_EQ(t2->next, nullptr);
}

TEST(JotTriangle, OtherGroupKeyIsNoNeighbour) {
    Store s(1.0f);
    jotGroup* g2 = jotGroupGet(s.object, 2.0f, -1.0f, nullptr);
    jotMesh* m2 = jotMeshFind(g2, nullptr, 0);
    jotVertex* a = s.v(0, 0, 0);
    jotVertex* b = s.v(1, 0, 0);
    jotVertex* c = s.v(0, 1, 0);
    jotVertex* d = s.v(1, 1, 0);
    jotTriangle* t1 = jotTriangleAdd(s.octree, s.mesh, a, b, c);
    jotTriangle* t2 = jotTriangleAdd(s.octree, m2, b, d, c);
    EXPECT_EQ(t1->neighbours, nullptr);
    EXPECT_EQ(t2->neighbours, nullptr);
}

TEST(JotTriangle, DegenerateIsRefusedAndCounted) {
    Store s;
    jotVertex* a = s.v(0, 0, 0);
    jotVertex* b = s.v(1, 0, 0);
    float p[3] = {0, 0, 0}, n[3] = {0, 0, 1};
    jotVertex* a2 = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p, n, nullptr, nullptr);
    EXPECT_EQ(jotTriangleAdd(s.octree, s.mesh, a, b, a2), nullptr);
    EXPECT_EQ(s.octree->refused_triangles, 1);
    EXPECT_EQ(s.mesh->triangle_count, 0);
    EXPECT_EQ(jotLineAdd(s.octree, s.mesh, a, a2), nullptr);
    EXPECT_EQ(s.octree->refused_lines, 1);
    // A collinear triangle is kept, with the zero normal.
    jotVertex* c = s.v(2, 0, 0);
    jotTriangle* t = jotTriangleAdd(s.octree, s.mesh, a, b, c);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->normal[0], 0.0f);
    EXPECT_EQ(t->normal[1], 0.0f);
    EXPECT_EQ(t->normal[2], 0.0f);
}

TEST(JotTriangle, UnitNormalAndThirdVertex) {
    float p0[3] = {1, 1, 1}, p1[3] = {1, 3, 1}, p2[3] = {1, 1, 5}, out[3];
    // (0,2,0) x (0,0,4) = (8,0,0).
    EXPECT_EQ(jotTriangleUnitNormal(out, p0, p1, p2), 1);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(jotTriangleUnitNormal(out, p0, p0, p2), 0);
    EXPECT_EQ(out[0], 0.0f);
    Store s;
    jotVertex* a = s.v(0, 0, 0);
    jotVertex* b = s.v(1, 0, 0);
    jotVertex* c = s.v(0, 1, 0);
    jotTriangle* t = jotTriangleAdd(s.octree, s.mesh, a, b, c);
    EXPECT_EQ(jotTriangleThirdVertex(t, c, a), b);
    EXPECT_EQ(jotTriangleThirdVertex(t, b, c), a);
}

TEST(JotTriangle, ReplaceVertexRelinksOrDeletesWithCursor) {
    Store s;
    jotVertex* a = s.v(0, 0, 0);
    jotVertex* b = s.v(1, 0, 0);
    jotVertex* c = s.v(0, 1, 0);
    jotVertex* d = s.v(0, 0, 1);
    jotTriangle* t1 = jotTriangleAdd(s.octree, s.mesh, a, b, c);
    jotTriangle* t2 = jotTriangleAdd(s.octree, s.mesh, b, a, d);
    EXPECT_EQ(entries(t1, t2).size(), 1u);
    // Moving t1's corner c to d: normal (1,0,0) x (0,0,1) = (0,-1,0); t2 now shares two edges.
    EXPECT_EQ(jotTriangleReplaceVertex(t1, c, d, nullptr), 1);
    EXPECT_EQ(t1->v[2], d);
    EXPECT_EQ(t1->normal[1], -1.0f);
    EXPECT_EQ(use_count(c, JOT_USE_TRIANGLE), 0);
    EXPECT_EQ(use_count(d, JOT_USE_TRIANGLE), 2);
    EXPECT_EQ(entries(t1, t2).size(), 3u);
    // Replacing b by a vertex at a's point makes t2 degenerate: deleted, cursor moved on.
    float ap[3] = {0, 0, 0}, n[3] = {1, 0, 0};
    jotVertex* a2 = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, ap, n, nullptr, nullptr);
    jotTriangle* cursor = t2;
    ASSERT_EQ(t2->next, t1);
    EXPECT_EQ(jotTriangleReplaceVertex(t2, b, a2, &cursor), 0);
    EXPECT_EQ(cursor, t1);
    EXPECT_EQ(s.mesh->triangle_count, 1);
    EXPECT_EQ(s.mesh->triangles, t1);
    EXPECT_EQ(t1->neighbours, nullptr);
}

TEST(JotLine, PrimitivesAndUses) {
    Store s;
    jotVertex* a = s.v(0, 0, 0);
    jotVertex* b = s.v(1, 0, 0);
    jotVertex* c = s.v(2, 0, 0);
    jotLine* l = jotLineAdd(s.octree, s.mesh, a, b);
    EXPECT_EQ(jotLineOtherVertex(l, a), b);
    EXPECT_EQ(jotLineOtherVertex(l, b), a);
    EXPECT_EQ(use_count(a, JOT_USE_LINE), 1);
    EXPECT_EQ(jotLineReplaceVertex(l, b, c), 1);
    EXPECT_EQ(l->v[1], c);
    EXPECT_EQ(use_count(b, JOT_USE_LINE), 0);
    EXPECT_EQ(use_count(c, JOT_USE_LINE), 1);
    // Replacing b (not an end) by a vertex at a's point: the line's end a stands there: deleted.
    float ap[3] = {0, 0, 0}, col[4] = {1, 1, 1, 1};
    jotVertex* a2 = jotVertexInsert(s.octree, JOT_ATTR_COLOUR, ap, nullptr, col, nullptr);
    EXPECT_EQ(jotLineReplaceVertex(l, b, a2), 0);
    EXPECT_EQ(s.mesh->lines, nullptr);
    EXPECT_EQ(a->uses, nullptr);
    EXPECT_EQ(c->uses, nullptr);

    jotPointPrim* pp = jotPointPrimAdd(s.octree, s.mesh, a);
    EXPECT_EQ(use_count(a, JOT_USE_POINT), 1);
    EXPECT_EQ(jotPointPrimReplaceVertex(pp, a, b), 1);
    EXPECT_EQ(pp->vertex, b);
    EXPECT_EQ(use_count(b, JOT_USE_POINT), 1);
    EXPECT_EQ(use_count(a, JOT_USE_POINT), 0);
    // Not the old vertex and not on the new point: stays.
    EXPECT_EQ(jotPointPrimReplaceVertex(pp, a, c), 1);
    EXPECT_EQ(pp->vertex, b);
    float bp[3] = {1, 0, 0};
    jotVertex* b2 = jotVertexInsert(s.octree, JOT_ATTR_COLOUR, bp, nullptr, col, nullptr);
    EXPECT_EQ(jotPointPrimReplaceVertex(pp, a, b2), 0);
    EXPECT_EQ(s.mesh->points, nullptr);
    EXPECT_EQ(b->uses, nullptr);

    float v1[3] = {1, 2, 3}, v2[3] = {4, 5, 6};
    jotMarker* m = jotMarkerAdd(s.octree, s.mesh, c, v1, v2, "label");
    EXPECT_STREQ(m->text, "label");
    EXPECT_EQ(m->vec2[2], 6.0f);
    EXPECT_EQ(m->flags, 0);
    EXPECT_EQ(use_count(c, JOT_USE_MARKER), 1);
    EXPECT_EQ(jotMarkerReplaceVertex(m, c, a), 1);
    EXPECT_EQ(use_count(a, JOT_USE_MARKER), 1);
    jotMarkerDelete(m);
    EXPECT_EQ(s.mesh->markers, nullptr);
    EXPECT_EQ(a->uses, nullptr);
}

TEST(JotVertex, DeleteTakesEveryPrimitiveWithIt) {
    Store s;
    jotVertex* a = s.v(0, 0, 0);
    jotVertex* b = s.v(1, 0, 0);
    jotVertex* c = s.v(0, 1, 0);
    jotVertex* d = s.v(1, 1, 0);
    jotTriangleAdd(s.octree, s.mesh, a, b, c);
    jotTriangle* keep = jotTriangleAdd(s.octree, s.mesh, b, d, c);
    jotLineAdd(s.octree, s.mesh, a, d);
    jotPointPrimAdd(s.octree, s.mesh, a);
    jotMarkerAdd(s.octree, s.mesh, a, nullptr, nullptr, "m");
    int vertices = s.octree->vertex_count;
    jotPoint* ap = a->point;
    jotVertexDelete(s.octree, a);
    EXPECT_EQ(s.octree->vertex_count, vertices - 1);
    EXPECT_EQ(ap->vertices, nullptr);
    EXPECT_EQ(s.mesh->triangle_count, 1);
    EXPECT_EQ(s.mesh->triangles, keep);
    EXPECT_EQ(keep->neighbours, nullptr);
    EXPECT_EQ(s.mesh->lines, nullptr);
    EXPECT_EQ(s.mesh->points, nullptr);
    EXPECT_EQ(s.mesh->markers, nullptr);
    EXPECT_EQ(use_count(d, JOT_USE_LINE), 0);
}

TEST(JotPoint, PurgeMergesCloseVerticesAndDropsUnused) {
    Store s;
    float p[3] = {0, 0, 0};
    float n1[3] = {0, 0, 1};
    float n2[3] = {0, 0.00005f, 1};
    jotVertex* b = s.v(1, 0, 0);
    jotVertex* c = s.v(0, 1, 0);
    jotVertex* d = s.v(-1, 0, 0);
    // Two vertices within the tolerance at one point, made distinct by hand as the normal
    // smoothing may leave them.
    jotVertex* v1 = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p, n1, nullptr, nullptr);
    jotVertex* v2 = jotVertexAlloc();
    v2->flags = JOT_ATTR_NORMAL;
    memcpy(v2->attr, n2, sizeof n2);
    v2->point = v1->point;
    v1->next = v2; // v1 first, v2 later
    s.octree->vertex_count++;
    jotVertex* unused = jotVertexInsert(s.octree, 0, p, nullptr, nullptr, nullptr);
    jotTriangle* t1 = jotTriangleAdd(s.octree, s.mesh, v1, b, c);
    jotTriangle* t2 = jotTriangleAdd(s.octree, s.mesh, v2, c, d);
    (void)unused;
    EXPECT_EQ(jotPointPurge(s.octree, v1->point), 1);
    EXPECT_EQ(t2->v[0], v1);
    EXPECT_EQ(t1->v[0], v1);
    EXPECT_EQ(v1->point->vertices, v1);
    EXPECT_EQ(v1->next, nullptr);
    EXPECT_EQ(use_count(v1, JOT_USE_TRIANGLE), 2);
    // The two triangles now share the edge v1-c (t1 edge 2, c to v1) through the same
    // vertices: no seam bit.
    EXPECT_EQ(entries(t1, t2), (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_EQ(entries(t2, t1), (std::vector<std::pair<int, int>>{{0, 0}}));
    // A point whose vertices have no uses goes away.
    int points = s.octree->point_count;
    float q[3] = {9, 9, 9};
    jotVertex* lone = jotVertexInsert(s.octree, 0, q, nullptr, nullptr, nullptr);
    EXPECT_EQ(s.octree->point_count, points + 1);
    EXPECT_EQ(jotPointPurge(s.octree, lone->point), 0);
    EXPECT_EQ(s.octree->point_count, points);
    EXPECT_EQ(jotCellFindPoint(jotCellFind(s.octree->root, q), q), nullptr);
}

TEST(JotVertex, CopyTransformsPositionAndNormal) {
    Store s;
    Store t;
    float p[3] = {1, 2, 3}, n[3] = {1, 0, 0}, uv[2] = {0.25f, 0.75f};
    jotVertex* v = jotVertexInsert(s.octree, JOT_ATTR_NORMAL | JOT_ATTR_TEXTURE, p, n, nullptr, uv);
    // 90 degrees about z (x -> y) and a translation (10, 0, 0).
    float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    jotVertex* c = jotVertexCopy(t.octree, v, m);
    // (1,2,3) -> (-2 + 10, 1, 3).
    EXPECT_EQ(c->point->xyz[0], 8.0f);
    EXPECT_EQ(c->point->xyz[1], 1.0f);
    EXPECT_EQ(c->point->xyz[2], 3.0f);
    EXPECT_EQ(c->attr[0], 0.0f);
    EXPECT_EQ(c->attr[1], 1.0f);
    EXPECT_EQ(c->u, 0.25f);
    EXPECT_EQ(c->v, 0.75f);
    EXPECT_EQ(c->flags, JOT_ATTR_NORMAL | JOT_ATTR_TEXTURE);
    jotVertex* same = jotVertexCopy(t.octree, v, nullptr);
    EXPECT_EQ(same->point->xyz[0], 1.0f);
    EXPECT_EQ(same->attr[0], 1.0f);
}

TEST(JotPolyline, VerticesOfAChainAndDuplicateLeader) {
    Store s;
    jotVertex* v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = s.v((float)i, 0, 0);
    // Chain 1-0 (reversed first line), 1-2, 3-2, 3-4.
    jotLine* l0 = jotLineAdd(s.octree, s.mesh, v[1], v[0]);
    jotLine* l1 = jotLineAdd(s.octree, s.mesh, v[1], v[2]);
    jotLine* l2 = jotLineAdd(s.octree, s.mesh, v[3], v[2]);
    jotLine* l3 = jotLineAdd(s.octree, s.mesh, v[3], v[4]);
    l0->chain = l1;
    l1->chain = l2;
    l2->chain = l3;
    jotListCell cell = {nullptr, l0};
    jotVertex** out = nullptr;
    ASSERT_EQ(jotPolylineVertices(&cell, &out), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], v[i]);
    free(out);
    // A leading line duplicated by the next one is skipped with a warning.
    jotLine* dup = jotLineAdd(s.octree, s.mesh, v[0], v[1]);
    dup->chain = l0;
    cell.first = dup;
    LogCapture log;
    jpgOutputStateGet()->warning_level = 3;
    ASSERT_EQ(jotPolylineVertices(&cell, &out), 5);
    EXPECT_EQ(out[0], v[0]);
    EXPECT_EQ(out[4], v[4]);
    free(out);
    EXPECT_EQ(log.count("Found duplicate line in polyline"), 1);
}

TEST(JotMesh, ClearListsAndDelete) {
    Store s;
    jotVertex* a = s.v(0, 0, 0);
    jotVertex* b = s.v(1, 0, 0);
    jotVertex* c = s.v(0, 1, 0);
    jotTriangle* t = jotTriangleAdd(s.octree, s.mesh, a, b, c);
    jotLine* l = jotLineAdd(s.octree, s.mesh, a, b);
    auto* cell = (jotListCell*)jpgBlockAlloc(JOT_CLASS(jotListCell), 1);
    cell->first = t;
    s.mesh->strips = cell;
    s.mesh->lone_triangles = t;
    s.mesh->lone_lines = l;
    s.mesh->list_valid = JOT_LISTS_TRIANGLES | JOT_LISTS_LINES;
    jotMeshClearLists(s.mesh, JOT_LISTS_TRIANGLES);
    EXPECT_EQ(s.mesh->strips, nullptr);
    EXPECT_EQ(s.mesh->lone_triangles, nullptr);
    EXPECT_EQ(s.mesh->lone_lines, l);
    EXPECT_EQ(s.mesh->list_valid, JOT_LISTS_LINES);
    EXPECT_EQ(s.mesh->triangles, t);
    jotMeshClearLists(s.mesh, JOT_LISTS_LINES);
    EXPECT_EQ(s.mesh->list_valid, 0);
    EXPECT_EQ(s.mesh->lone_lines, nullptr);
    jotMesh* m = s.mesh;
    jotMeshDelete(m);
    EXPECT_EQ(s.group->meshes, nullptr);
    EXPECT_EQ(a->uses, nullptr);
    EXPECT_EQ(b->uses, nullptr);
}

TEST(JotTagList, PushFindRemove) {
    jotTag* list = nullptr;
    int x, y;
    jotTagListPush(&list, &x, 1);
    jotTagListPush(&list, &y, 2);
    jotTagListPush(&list, &x, 2);
    EXPECT_EQ(jotTagListFind(list, nullptr, 2)->data, &x);
    EXPECT_EQ(jotTagListFindNext(jotTagListFind(list, nullptr, 2), nullptr, 2)->data, &y);
    EXPECT_EQ(jotTagListFind(list, &x, 1)->kind, 1);
    EXPECT_EQ(jotTagListRemove(&list, &x, 2), 1);
    EXPECT_EQ(jotTagListRemove(&list, &x, 2), 0);
    EXPECT_EQ(jotTagListFind(list, &x, 2), nullptr);
    EXPECT_EQ(jotTagListRemove(&list, &x, 1), 1);
    EXPECT_EQ(jotTagListRemove(&list, &y, 2), 1);
    EXPECT_EQ(list, nullptr);
}

TEST(JotInit, RegistersItsChannelAfterItsPrerequisites) {
    jotInit();
    jotInit();
    auto index = [](const char* name) {
        int found = -1, n = 0;
        for (int i = 0; i < jpgChannelCount(); ++i) {
            jpgChannel* c = jpgChannelGet(i);
            if (c && c->name && strcmp(c->name, name) == 0) {
                found = i;
                ++n;
            }
        }
        EXPECT_EQ(n, 1) << name;
        return found;
    };
    int jot = index("jot");
    ASSERT_GT(jot, 0);
    EXPECT_STREQ(jpgChannelGet(jot)->title, "Tyrholm Octree Library");
    EXPECT_STREQ(jpgChannelGet(jot)->version, JPG_VERSION_TEXT);
    EXPECT_LT(index("japp"), jot);
    EXPECT_LT(index("jm"), jot);
    EXPECT_LT(index("jmd"), jot);
    EXPECT_STREQ(jpgChannelGet(index("jmd"))->title, "Double precision maths library");
}

TEST(JotMaths, QuatToMatrix) {
    double id[4] = {0, 0, 0, 1}, m[16];
    quatToMatrix(m, id);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0 : 0.0);
    // 90 degrees about z: (0, 0, sin 45, cos 45); x maps to y, row 0 = (0, 1, 0).
    double q[4] = {0, 0, sqrt(0.5), sqrt(0.5)};
    quatToMatrix(m, q);
    double want[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], want[i], 1e-15);
}

} // namespace
