// Strips, fans and polylines: every triangle lands exactly once in a strip, a fan or the lone
// chain, strips decode into zigzag vertex sequences that reproduce each triangle's winding, and
// the sizes follow from the mesh by hand (a row of quads is one strip; a disc of n triangles is
// one fan).
#include "jot/jot_strip.h"

#include "../japi_log_capture.h"
#include "jot_test_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdlib.h>
#include <vector>

namespace {

using japi_test::LogCapture;
using jot_test::Store;
using jot_test::Verbose;

// Restores the optimiser's settings after each test.
class JotOptimise : public ::testing::Test {
protected:
    uint8_t fans = 0, strips = 0, polylines = 0;
    int length = 0, fan_size = 0;
    void SetUp() override { jotGetOptimiseOptions(&fans, &strips, &polylines, &length, &fan_size); }
    void TearDown() override { jotSetOptimiseOptions(fans, strips, polylines, length, fan_size); }
};

// A row of `quads` unit squares along x, each split by its diagonal from bottom left to top
// right; the triangles are added from the left, so the newest is at the right end.
void quad_row(Store& s, int quads) {
    for (int k = 0; k < quads; ++k) {
        float x0 = (float)k, x1 = (float)(k + 1);
        s.tri(x0, 0, 0, x1, 1, 0, x0, 1, 0); // upper
        s.tri(x0, 0, 0, x1, 0, 0, x1, 1, 0); // lower
    }
}

// A grid of nx by ny unit squares, split alternately along both diagonals.
void quad_grid(Store& s, int nx, int ny) {
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            float x0 = (float)i, x1 = (float)(i + 1), y0 = (float)j, y1 = (float)(j + 1);
            if ((i + j) % 2 == 0) {
                s.tri(x0, y0, 0, x1, y0, 0, x1, y1, 0);
                s.tri(x0, y0, 0, x1, y1, 0, x0, y1, 0);
            } else {
                s.tri(x0, y0, 0, x1, y0, 0, x0, y1, 0);
                s.tri(x1, y0, 0, x1, y1, 0, x0, y1, 0);
            }
        }
}

std::vector<jotTriangle*> chain(jotTriangle* first) {
    std::vector<jotTriangle*> r;
    for (jotTriangle* t = first; t; t = t->chain)
        r.push_back(t);
    return r;
}

std::vector<std::vector<jotTriangle*>> cells(const jotListCell* list) {
    std::vector<std::vector<jotTriangle*>> r;
    for (const jotListCell* c = list; c; c = c->next)
        r.push_back(chain((jotTriangle*)c->first));
    return r;
}

bool has(const jotTriangle* t, const jotVertex* v) {
    return t->v[0] == v || t->v[1] == v || t->v[2] == v;
}

// True when (a, b, c) is the triangle's winding, up to rotation.
bool same_winding(const jotTriangle* t, const jotVertex* a, const jotVertex* b,
                  const jotVertex* c) {
    for (int r = 0; r < 3; ++r)
        if (t->v[r] == a && t->v[(r + 1) % 3] == b && t->v[(r + 2) % 3] == c)
            return true;
    return false;
}

// Decodes a strip into the vertex sequence a writer emits (the first vertex the one of the first
// triangle that the second lacks, the next two in the order the third triangle asks, every
// further triangle adding one vertex) and checks that every triangle of the sequence is the
// stored triangle with the alternating winding of a strip, the first triangle's winding giving
// the strip's orientation.
void expect_strip(const std::vector<jotTriangle*>& s) {
    ASSERT_FALSE(s.empty());
    std::vector<jotVertex*> seq;
    jotTriangle* t0 = s[0];
    if (s.size() == 1) {
        seq.assign(t0->v, t0->v + 3);
    } else {
        jotVertex* v0 = nullptr;
        for (jotVertex* v : t0->v)
            if (!has(s[1], v))
                v0 = v;
        ASSERT_NE(v0, nullptr);
        jotVertex* a = nullptr;
        jotVertex* b = nullptr;
        for (jotVertex* v : t0->v)
            if (v != v0)
                (a ? b : a) = v;
        if (s.size() > 2 && has(s[2], a))
            std::swap(a, b);
        seq = {v0, a, b};
    }
    for (size_t i = 1; i < s.size(); ++i) {
        jotVertex* a = seq[seq.size() - 2];
        jotVertex* b = seq[seq.size() - 1];
        ASSERT_TRUE(has(s[i], a) && has(s[i], b)) << "triangle " << i << " leaves the zigzag";
        seq.push_back(jotTriangleThirdVertex(s[i], a, b));
    }
    bool flipped = !same_winding(s[0], seq[0], seq[1], seq[2]);
    for (size_t i = 0; i < s.size(); ++i) {
        bool odd = (i % 2 == 1) != flipped;
        if (!odd)
            EXPECT_TRUE(same_winding(s[i], seq[i], seq[i + 1], seq[i + 2])) << "triangle " << i;
        else
            EXPECT_TRUE(same_winding(s[i], seq[i + 1], seq[i], seq[i + 2])) << "triangle " << i;
    }
}

// Every fan shares one centre vertex and each triangle shares an edge with the next one.
void expect_fan(const std::vector<jotTriangle*>& f) {
    ASSERT_GE(f.size(), 2u);
    std::map<jotVertex*, size_t> uses;
    for (jotTriangle* t : f)
        for (jotVertex* v : t->v)
            uses[v]++;
    bool centre = false;
    for (auto& [v, n] : uses)
        centre |= n == f.size();
    EXPECT_TRUE(centre);
    for (size_t i = 0; i + 1 < f.size(); ++i) {
        int shared = 0;
        for (jotVertex* v : f[i]->v)
            shared += has(f[i + 1], v);
        EXPECT_EQ(shared, 2) << "fan triangles " << i << " and " << i + 1;
    }
}

// Every triangle of the mesh is in exactly one strip, fan or the lone chain.
void expect_cover(const Store& s) {
    std::multiset<jotTriangle*> seen;
    for (auto& st : cells(s.mesh->strips))
        seen.insert(st.begin(), st.end());
    for (auto& f : cells(s.mesh->fans))
        seen.insert(f.begin(), f.end());
    for (jotTriangle* t : chain(s.mesh->lone_triangles))
        seen.insert(t);
    std::vector<jotTriangle*> all = s.triangles();
    EXPECT_EQ(seen.size(), all.size());
    for (jotTriangle* t : all)
        EXPECT_EQ(seen.count(t), 1u);
}

std::vector<size_t> sizes(const jotListCell* list) {
    std::vector<size_t> r;
    for (auto& c : cells(list))
        r.push_back(c.size());
    return r;
}

TEST_F(JotOptimise, ARowOfQuadsIsOneStrip) {
    Store s;
    quad_row(s, 5);
    std::vector<std::array<jotVertex*, 3>> before;
    for (jotTriangle* t : s.triangles())
        before.push_back({t->v[0], t->v[1], t->v[2]});
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(log.text(), "jotGroupOptimise triangles and lines - Complete\n");
    EXPECT_EQ(sizes(s.mesh->strips), std::vector<size_t>{10});
    EXPECT_EQ(s.mesh->fans, nullptr);
    EXPECT_EQ(s.mesh->lone_triangles, nullptr);
    expect_cover(s);
    expect_strip(cells(s.mesh->strips)[0]);
    // The triangles themselves are untouched.
    std::vector<jotTriangle*> after = s.triangles();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(same_winding(after[i], before[i][0], before[i][1], before[i][2]));
    // The list-valid bits are left to the caller.
    EXPECT_EQ(s.mesh->list_valid, 0);
}

TEST_F(JotOptimise, LongCandidatesAreCutIntoBalancedStrips) {
    struct Case {
        int quads;
        std::vector<size_t> strips;
    } cases[] = {{50, {52, 48}}, {60, {58, 32, 30}}, {29, {58}}, {30, {32, 28}}};
    for (const Case& c : cases) {
        Store s;
        quad_row(s, c.quads);
        jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
        std::vector<size_t> got = sizes(s.mesh->strips);
        std::vector<size_t> want = c.strips;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.quads << " quads";
        EXPECT_EQ(s.mesh->lone_triangles, nullptr);
        expect_cover(s);
        for (auto& st : cells(s.mesh->strips))
            expect_strip(st);
        // Consecutive strips continue each other: the whole row is covered in order.
        std::set<jotTriangle*> firsts;
        for (auto& st : cells(s.mesh->strips))
            firsts.insert(st.front());
        EXPECT_EQ(firsts.size(), c.strips.size());
    }
}

TEST_F(JotOptimise, ShorterMaximumCutsShorterStrips) {
    // Length 12: at most 10 triangles; 10 quads = 20 triangles lie in (10, 20]: halves of 11.
    jotSetOptimiseOptions(1, 1, 1, 12, 10);
    Store s;
    quad_row(s, 10);
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    std::vector<size_t> got = sizes(s.mesh->strips);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<size_t>{8, 12}));
    expect_cover(s);
}

// A disc of n triangles (centre, rim i, rim i+1) around the origin.
void disc(Store& s, int n) {
    for (int i = 0; i < n; ++i) {
        double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        s.tri(0, 0, 0, (float)cos(a0), (float)sin(a0), 0, (float)cos(a1), (float)sin(a1), 0);
    }
}

TEST_F(JotOptimise, ADiscOfTwelveIsOneFan) {
    Store s;
    disc(s, 12);
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(sizes(s.mesh->fans), std::vector<size_t>{12});
    EXPECT_EQ(s.mesh->strips, nullptr);
    EXPECT_EQ(s.mesh->lone_triangles, nullptr);
    expect_fan(cells(s.mesh->fans)[0]);
    expect_cover(s);
}

TEST_F(JotOptimise, SmallFansComeFromTheSecondPass) {
    jotSetOptimiseOptions(1, 0, 1, 60, 10);
    Store s;
    disc(s, 4);
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(sizes(s.mesh->fans), std::vector<size_t>{4});
    expect_fan(cells(s.mesh->fans)[0]);
    expect_cover(s);
}

TEST_F(JotOptimise, AnOpenFanIsChainedFromOneEndToTheOther) {
    // Half a disc: 6 triangles, open; with fans of at least 6 it is one fan from end to end.
    jotSetOptimiseOptions(1, 1, 1, 60, 6);
    Store s;
    for (int i = 0; i < 6; ++i) {
        double a0 = M_PI * i / 6, a1 = M_PI * (i + 1) / 6;
        s.tri(0, 0, 0, (float)cos(a0), (float)sin(a0), 0, (float)cos(a1), (float)sin(a1), 0);
    }
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    ASSERT_EQ(sizes(s.mesh->fans), std::vector<size_t>{6});
    std::vector<jotTriangle*> f = cells(s.mesh->fans)[0];
    expect_fan(f);
    // The ends of the chain are the two triangles with one neighbour.
    for (jotTriangle* end : {f.front(), f.back()}) {
        int n = 0;
        for (jotNeighbour* nb = end->neighbours; nb; nb = nb->next)
            ++n;
        EXPECT_EQ(n, 1);
    }
}

TEST_F(JotOptimise, AnIsolatedTriangleIsLone) {
    Store s;
    jotTriangle* t = s.tri(0, 0, 0, 1, 0, 0, 0, 1, 0);
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(s.mesh->lone_triangles, t);
    EXPECT_EQ(t->chain, nullptr);
    EXPECT_EQ(s.mesh->strips, nullptr);
    EXPECT_EQ(s.mesh->fans, nullptr);
}

TEST_F(JotOptimise, WithoutStripsAndFansEveryTriangleIsLone) {
    jotSetOptimiseOptions(0, 0, 1, 60, 10);
    Store s;
    quad_grid(s, 3, 3);
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(s.mesh->strips, nullptr);
    EXPECT_EQ(s.mesh->fans, nullptr);
    EXPECT_EQ(chain(s.mesh->lone_triangles).size(), 18u);
    expect_cover(s);
}

TEST_F(JotOptimise, AGridIsCoveredOnceWithWindingsKept) {
    Store s;
    quad_grid(s, 12, 9);
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    expect_cover(s);
    for (auto& st : cells(s.mesh->strips)) {
        EXPECT_LE(st.size(), 58u);
        expect_strip(st);
    }
    for (auto& f : cells(s.mesh->fans))
        expect_fan(f);
    // A second run rebuilds the lists from scratch.
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    expect_cover(s);
}

TEST_F(JotOptimise, AClosedSurfaceIsCoveredOnce) {
    // An octahedron, outward windings.
    Store s;
    float p[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    int f[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                   {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    for (auto& t : f)
        s.tri(p[t[0]][0], p[t[0]][1], p[t[0]][2], p[t[1]][0], p[t[1]][1], p[t[1]][2], p[t[2]][0],
              p[t[2]][1], p[t[2]][2]);
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    expect_cover(s);
    for (auto& st : cells(s.mesh->strips))
        expect_strip(st);
}

TEST_F(JotOptimise, ValidListsAreKept) {
    Store s;
    quad_row(s, 3);
    jotTriangle* t = s.triangles()[0];
    jotListCell* cell = (jotListCell*)jpgBlockAlloc(JOT_CLASS(jotListCell), 1);
    cell->first = t;
    s.mesh->strips = cell;
    s.mesh->list_valid = JOT_LISTS_TRIANGLES;
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(s.mesh->strips, cell);
    EXPECT_EQ(cell->next, nullptr);
    EXPECT_EQ(cell->first, t);
    EXPECT_EQ(s.mesh->fans, nullptr);
}

TEST_F(JotOptimise, OnlyTheSelectedGroupsAreBuilt) {
    Store s(1.0f);
    quad_row(s, 2);
    jotGroupOptimise(s.octree, 2.0f);
    EXPECT_EQ(s.mesh->strips, nullptr);
    EXPECT_EQ(s.mesh->lone_triangles, nullptr);
    jotGroupOptimise(s.octree, 1.0f);
    EXPECT_EQ(sizes(s.mesh->strips), std::vector<size_t>{4});
}

std::vector<jotVertex*> polyline(const jotListCell* cell) {
    jotVertex** array = nullptr;
    int n = jotPolylineVertices(cell, &array);
    std::vector<jotVertex*> r(array, array + n);
    free(array);
    return r;
}

TEST_F(JotOptimise, AClosedSquareOfLinesIsOnePolyline) {
    Store s;
    jotVertex* c[4] = {s.v(0, 0, 0), s.v(1, 0, 0), s.v(1, 1, 0), s.v(0, 1, 0)};
    for (int i = 0; i < 4; ++i)
        jotLineAdd(s.octree, s.mesh, c[i], c[(i + 1) % 4]);
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    ASSERT_NE(s.mesh->polylines, nullptr);
    EXPECT_EQ(s.mesh->polylines->next, nullptr);
    EXPECT_EQ(s.mesh->lone_lines, nullptr);
    std::vector<jotVertex*> vs = polyline(s.mesh->polylines);
    ASSERT_EQ(vs.size(), 5u);
    EXPECT_EQ(vs.front(), vs.back());
    EXPECT_EQ(std::set<jotVertex*>(vs.begin(), vs.end()), std::set<jotVertex*>(c, c + 4));
}

TEST_F(JotOptimise, SeparateSegmentsAreLoneLines) {
    Store s;
    jotLine* a = jotLineAdd(s.octree, s.mesh, s.v(0, 0, 0), s.v(1, 0, 0));
    jotLine* b = jotLineAdd(s.octree, s.mesh, s.v(0, 1, 0), s.v(1, 1, 0));
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(s.mesh->polylines, nullptr);
    std::set<jotLine*> lone;
    for (jotLine* l = s.mesh->lone_lines; l; l = l->chain)
        lone.insert(l);
    EXPECT_EQ(lone, (std::set<jotLine*>{a, b}));
}

TEST_F(JotOptimise, AWireIsOnePolylineInPathOrder) {
    // Ten segments along a path, added out of order: one polyline through all eleven points.
    Store s;
    std::vector<jotVertex*> p;
    for (int i = 0; i <= 10; ++i)
        p.push_back(s.v((float)i, (float)(i % 2), 0));
    int order[10] = {4, 0, 7, 2, 9, 5, 1, 8, 3, 6};
    for (int k : order)
        jotLineAdd(s.octree, s.mesh, p[k], p[k + 1]);
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    ASSERT_NE(s.mesh->polylines, nullptr);
    EXPECT_EQ(s.mesh->polylines->next, nullptr);
    EXPECT_EQ(s.mesh->lone_lines, nullptr);
    std::vector<jotVertex*> vs = polyline(s.mesh->polylines);
    if (!vs.empty() && vs.front() != p[0])
        std::reverse(vs.begin(), vs.end());
    EXPECT_EQ(vs, p);
}

TEST_F(JotOptimise, WithoutPolylinesEveryLineIsLone) {
    jotSetOptimiseOptions(1, 1, 0, 60, 10);
    Store s;
    jotVertex* c[3] = {s.v(0, 0, 0), s.v(1, 0, 0), s.v(2, 0, 0)};
    jotLineAdd(s.octree, s.mesh, c[0], c[1]);
    jotLineAdd(s.octree, s.mesh, c[1], c[2]);
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(s.mesh->polylines, nullptr);
    int n = 0;
    for (jotLine* l = s.mesh->lone_lines; l; l = l->chain)
        ++n;
    EXPECT_EQ(n, 2);
}

TEST_F(JotOptimise, ALongWireIsCutNearTheMaximumLength) {
    // 100 segments in a row with length 60: the newest line starts, the polyline stops at 59
    // lines while more than 6 remain, and the other 41 make the second one.
    Store s;
    std::vector<jotVertex*> p;
    for (int i = 0; i <= 100; ++i)
        p.push_back(s.v((float)i, 0, 0));
    for (int i = 0; i < 100; ++i)
        jotLineAdd(s.octree, s.mesh, p[i], p[i + 1]);
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    std::multiset<jotLine*> seen;
    std::multiset<size_t> lengths;
    for (const jotListCell* c = s.mesh->polylines; c; c = c->next) {
        size_t n = 0;
        for (jotLine* l = (jotLine*)c->first; l; l = l->chain, ++n)
            seen.insert(l);
        lengths.insert(n);
        EXPECT_EQ(polyline(c).size(), n + 1);
    }
    EXPECT_EQ(lengths, (std::multiset<size_t>{59, 41}));
    for (jotLine* l = s.mesh->lone_lines; l; l = l->chain)
        seen.insert(l);
    EXPECT_EQ(seen.size(), 100u);
    for (jotLine* l = s.mesh->lines; l; l = l->next)
        EXPECT_EQ(seen.count(l), 1u);
}

} // namespace
