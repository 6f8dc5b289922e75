// Sliver removal: a needle triangle inside a surface collapses its short edge to the midpoint,
// on a boundary onto the boundary point, and a short edge above the tolerance stays.
#include "jot/jot_small.h"

#include "../japi_log_capture.h"
#include "jot_test_store.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using japi_test::LogCapture;
using jot_test::Store;
using jot_test::Verbose;

// The sliver (W, V, A) with W = (0, 0, 0), V = (short, 0, 0), A = (0.5, 1, 0); its long edge
// V-A borders (A, V, B) when `right` and its long edge A-W borders (W, A, C) when `left`.
void sliver(Store& s, float shortest, bool right, bool left) {
    s.tri(0, 0, 0, shortest, 0, 0, 0.5f, 1, 0);
    if (right)
        s.tri(0.5f, 1, 0, shortest, 0, 0, 1, 0, 0);
    if (left)
        s.tri(0, 0, 0, 0.5f, 1, 0, -1, 0, 0);
}

std::set<std::array<float, 3>> corners(const Store& s) {
    std::set<std::array<float, 3>> r;
    for (jotTriangle* t : s.triangles())
        for (jotVertex* v : t->v)
            r.insert({v->point->xyz[0], v->point->xyz[1], v->point->xyz[2]});
    return r;
}

TEST(JotThin, InsideASurfaceCollapsesToTheMidpoint) {
    Store s;
    sliver(s, 0.00005f, true, true);
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    jotGroupRemoveThinTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_NE(log.text().find("jotGroupRemoveThinTriangles with 3 triangles - removed 1 "
                              "triangles\n"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(s.triangles().size(), 2u);
    float mid = (float)(0.00005f * 0.5);
    EXPECT_EQ(corners(s),
              (std::set<std::array<float, 3>>{{mid, 0, 0}, {0.5f, 1, 0}, {1, 0, 0}, {-1, 0, 0}}));
    // The two neighbours now share the edge from the midpoint to A.
    for (jotTriangle* t : s.triangles()) {
        int n = 0;
        for (jotNeighbour* nb = t->neighbours; nb; nb = nb->next)
            ++n;
        EXPECT_EQ(n, 1);
    }
}

TEST(JotThin, OnABoundaryKeepsTheBoundaryPoint) {
    // No neighbour on V-A: V lies on the boundary and W is joined onto it.
    Store s;
    sliver(s, 0.00005f, false, true);
    EXPECT_EQ(jotRemoveThin(s.octree, JOT_ALL_GROUPS, 0), 1);
    EXPECT_EQ(corners(s),
              (std::set<std::array<float, 3>>{{0.00005f, 0, 0}, {0.5f, 1, 0}, {-1, 0, 0}}));
    // No neighbour on A-W: V is joined onto W.
    Store t;
    sliver(t, 0.00005f, true, false);
    EXPECT_EQ(jotRemoveThin(t.octree, JOT_ALL_GROUPS, 0), 1);
    EXPECT_EQ(corners(t), (std::set<std::array<float, 3>>{{0, 0, 0}, {0.5f, 1, 0}, {1, 0, 0}}));
}

TEST(JotThin, ShortEdgeAboveToleranceOrLoneSliverStays) {
    Store s;
    sliver(s, 0.0002f, true, true);
    EXPECT_EQ(jotRemoveThin(s.octree, JOT_ALL_GROUPS, 0), 0);
    EXPECT_EQ(s.triangles().size(), 3u);
    // A sliver without neighbours is left.
    Store lone;
    sliver(lone, 0.00005f, false, false);
    EXPECT_EQ(jotRemoveThin(lone.octree, JOT_ALL_GROUPS, 0), 0);
    // A non-positive tolerance switches the pass off.
    Store off;
    sliver(off, 0.00005f, true, true);
    jotSetSmallTriangleOptions(0.0f, 10.0f);
    EXPECT_EQ(jotRemoveThin(off.octree, JOT_ALL_GROUPS, 0), 0);
    jotSetSmallTriangleOptions(0.0001f, 10.0f);
    EXPECT_EQ(jotRemoveThin(off.octree, JOT_ALL_GROUPS, 0), 1);
}

TEST(JotThin, SliverTest) {
    Store s;
    jotTriangle* needle = s.tri(0, 0, 0, 0.00005f, 0, 0, 0.5f, 1, 0);
    jotTriangle* fat = s.tri(5, 0, 0, 6, 0, 0, 5, 1, 0);
    EXPECT_EQ(jotTriangleIsSliver(needle), 1);
    EXPECT_EQ(jotTriangleIsSliver(fat), 0);
}

} // namespace
