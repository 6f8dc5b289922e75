// Trim-loop untangling on hand-drawn loops: crossings at known points, lobes traced as loops,
// slivers dropped, touching loops traced through their shared corner.
#include "jgl/jgl.h"
#include "jot/jot_trim.h"

#include <gtest/gtest.h>
#include <math.h>
#include <set>
#include <stdlib.h>
#include <string.h>
#include <utility>
#include <vector>

namespace {

using Pt = std::pair<double, double>;

// A loop set owning copies of the given closed loops.
struct LoopSet {
    jglTrimLoops set{};
    explicit LoopSet(const std::vector<std::vector<Pt>>& loops, bool with_kinds = false) {
        int n = (int)loops.size();
        set.count = n;
        set.points = (double**)calloc((size_t)n, sizeof(double*));
        set.point_counts = (int32_t*)calloc((size_t)n, sizeof(int32_t));
        set.boxes = (double(*)[4])calloc((size_t)n, sizeof(double[4]));
        if (with_kinds) {
            set.kinds = (uint8_t*)calloc((size_t)n, 1);
            for (int i = 0; i < n; ++i)
                set.kinds[i] = (uint8_t)(i + 1);
        }
        for (int i = 0; i < n; ++i) {
            set.point_counts[i] = (int32_t)loops[(size_t)i].size();
            set.points[i] = (double*)malloc(loops[(size_t)i].size() * 2 * sizeof(double));
            for (size_t k = 0; k < loops[(size_t)i].size(); ++k) {
                set.points[i][2 * k] = loops[(size_t)i][k].first;
                set.points[i][2 * k + 1] = loops[(size_t)i][k].second;
            }
        }
        set.tol_u = set.tol_v = 1e-9;
    }
    ~LoopSet() { jglTrimLoopsClear(&set); }
    std::set<Pt> points(int loop) const {
        std::set<Pt> out;
        for (int k = 0; k < set.point_counts[loop]; ++k)
            out.insert({set.points[loop][2 * k], set.points[loop][2 * k + 1]});
        return out;
    }
    bool closed(int loop) const {
        int n = set.point_counts[loop];
        const double* p = set.points[loop];
        return n > 1 && p[0] == p[2 * (n - 1)] && p[1] == p[2 * (n - 1) + 1];
    }
};

TEST(JotTrimCross, CrossingsAndEnds) {
    double out[2];
    const double a0[2] = {2, 2}, a1[2] = {0, 0}, b0[2] = {2, 0}, b1[2] = {0, 2};
    EXPECT_EQ(ijotTrimSegmentsCross(out, a0, a1, b0, b1), 0);
    EXPECT_DOUBLE_EQ(out[0], 1.0);
    EXPECT_DOUBLE_EQ(out[1], 1.0);
    // Parallel and apart.
    const double c0[2] = {2, 3}, c1[2] = {0, 1};
    EXPECT_EQ(ijotTrimSegmentsCross(out, a0, a1, c0, c1), -1);
    // Lines that meet beyond the end of one segment.
    const double d0[2] = {5, 0}, d1[2] = {4, 1};
    EXPECT_EQ(ijotTrimSegmentsCross(out, a0, a1, d0, d1), -1);
    // End a1 on b's inside, and end a0 on b's end b0.
    const double e0[2] = {1, 5}, e1[2] = {1, 1};
    EXPECT_EQ(ijotTrimSegmentsCross(out, e0, e1, b0, b1), 0x10);
    const double f0[2] = {2, 0}, f1[2] = {4, 1};
    EXPECT_EQ(ijotTrimSegmentsCross(out, f0, f1, b0, b1), 0x20 | 0x2);
}

TEST(JotTrimCross, EndWithinSnapSplitsAtThatEndExactly) {
    // b runs along v = 0; a ends a hair above it: within 1e-10 of its own end.
    const double b0[2] = {2, 0}, b1[2] = {0, 0};
    const double a0[2] = {1, 1}, a1[2] = {1, 1e-12};
    double out[2];
    EXPECT_EQ(ijotTrimSegmentsCross(out, a0, a1, b0, b1), 0x10);
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 1e-12); // the end itself, not the point on b
    // Farther than the snap: no meeting at all.
    const double g1[2] = {1, 1e-6};
    EXPECT_EQ(ijotTrimSegmentsCross(out, a0, g1, b0, b1), -1);
}

TEST(JotTrim, DisjointLoopsStayAsTheyWere) {
    LoopSet s({{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{2, 0}, {3, 0}, {3, 1}, {2, 0}}}, true);
    double* first = s.set.points[0];
    EXPECT_EQ(jotTrimLoopsUntangle(&s.set), 0);
    EXPECT_EQ(s.set.count, 2);
    EXPECT_EQ(s.set.points[0], first);
    EXPECT_EQ(s.set.point_counts[1], 4);
    EXPECT_EQ(s.set.kinds[1], 2);
}

TEST(JotTrim, FigureEightBecomesTwoLoops) {
    // Segments (0,2)-(2,0) and (2,2)-(0,0) cross at (1,1); the right lobe has four segments.
    // Arriving at the crossing from (0,2), the walk turns right towards (0,0): the measure
    // prefers a turn to that side over going straight on.
    LoopSet s({{{0, 0}, {0, 2}, {2, 0}, {2, 1}, {2, 2}, {0, 0}}}, true);
    s.set.kinds[0] = 7;
    EXPECT_EQ(jotTrimLoopsUntangle(&s.set), 0);
    ASSERT_EQ(s.set.count, 2);
    ASSERT_NE(s.set.kinds, nullptr);
    EXPECT_EQ(s.set.point_counts[0], 5);
    EXPECT_EQ(s.set.kinds[0], 7);
    EXPECT_EQ(s.points(0), (std::set<Pt>{{1, 1}, {2, 2}, {2, 1}, {2, 0}}));
    EXPECT_TRUE(s.closed(0));
    EXPECT_EQ(s.set.point_counts[1], 4);
    EXPECT_EQ(s.set.kinds[1], 10);
    EXPECT_EQ(s.points(1), (std::set<Pt>{{1, 1}, {0, 2}, {0, 0}}));
    EXPECT_TRUE(s.closed(1));
    // Boxes of the new loops.
    EXPECT_EQ(s.set.boxes[0][0], 1.0);
    EXPECT_EQ(s.set.boxes[0][3], 2.0);
    EXPECT_EQ(s.set.boxes[1][2], 1.0);
}

TEST(JotTrim, CrossingPlacedOnAPlaneStaysPut) {
    jglSurface* plane = jglSurfaceCreate(JGL_SURF_PLANE);
    jglAxesDef* d = (jglAxesDef*)plane->definition;
    d->axisX[0] = 1;
    d->axisY[1] = 1;
    LoopSet s({{{0, 0}, {0, 2}, {2, 0}, {2, 1}, {2, 2}, {0, 0}}});
    s.set.surface = plane;
    EXPECT_EQ(jotTrimLoopsUntangle(&s.set), 0);
    ASSERT_EQ(s.set.count, 2);
    EXPECT_EQ(s.set.kinds, nullptr);
    // Without kinds the loops take the slots in reverse tracing order: the left lobe, traced
    // first, comes last.
    EXPECT_EQ(s.set.point_counts[0], 5);
    EXPECT_EQ(s.set.point_counts[1], 4);
    std::set<Pt> left = s.points(1);
    ASSERT_EQ(left.size(), 3u);
    const Pt cross = *left.rbegin(); // (1, 1) is the largest of (0,0), (0,2), (1,1)
    EXPECT_NEAR(cross.first, 1.0, 1e-12);
    EXPECT_NEAR(cross.second, 1.0, 1e-12);
    jglSurfaceRelease(plane);
}

TEST(JotTrim, SmallLobeBelowTheToleranceIsDropped) {
    // (0,7)-(4,3) and (4,4)-(0,0) cross at (3.5,3.5): a lobe 0.5 wide and a lobe 3.5 wide.
    LoopSet s({{{0, 0}, {0, 7}, {4, 3}, {4, 4}, {0, 0}}}, true);
    s.set.tol_u = s.set.tol_v = 1e-4; // loops narrower than 1.0 go
    EXPECT_EQ(jotTrimLoopsUntangle(&s.set), 0);
    ASSERT_EQ(s.set.count, 1);
    EXPECT_EQ(s.points(0), (std::set<Pt>{{0, 7}, {0, 0}, {3.5, 3.5}}));
    EXPECT_EQ(s.set.kinds[0], 1);
}

TEST(JotTrim, LoopsTouchingAtACornerAreTracedThroughIt) {
    LoopSet s({{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}},
              true);
    EXPECT_EQ(jotTrimLoopsUntangle(&s.set), 0);
    // One loop of both squares, through (1, 1) twice; it comes from two loops, so the kinds go.
    ASSERT_EQ(s.set.count, 1);
    EXPECT_EQ(s.set.kinds, nullptr);
    EXPECT_EQ(s.set.point_counts[0], 9);
    EXPECT_TRUE(s.closed(0));
    int at_corner = 0;
    for (int k = 0; k + 1 < s.set.point_counts[0]; ++k)
        if (s.set.points[0][2 * k] == 1 && s.set.points[0][2 * k + 1] == 1)
            ++at_corner;
    EXPECT_EQ(at_corner, 2);
    // Walking through the corner the path turns from the first square into the second: after
    // (1,0) -> (1,1) comes (2,1).
    const double* p = s.set.points[0];
    int n = s.set.point_counts[0] - 1;
    bool found = false;
    for (int k = 0; k < n; ++k) {
        const double* a = p + 2 * k;
        const double* b = p + 2 * ((k + 1) % n);
        const double* c = p + 2 * ((k + 2) % n);
        if (a[0] == 1 && a[1] == 0 && b[0] == 1 && b[1] == 1) {
            EXPECT_EQ(c[0], 2.0);
            EXPECT_EQ(c[1], 1.0);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST(JotTrim, FaceRecordOfALoopWithoutSuccessorMovesToTheEnd) {
    // Only a piece of loop 1 survives, so loop 0's record goes to the end of the face's list.
    jglFace face{};
    jglLoop* r0 = jglLoopAlloc();
    jglLoop* r1 = jglLoopAlloc();
    ASSERT_EQ(jglFaceAddLoop(&face, r0), 0);
    ASSERT_EQ(jglFaceAddLoop(&face, r1), 0);
    // Loop 1: the asymmetric bow tie of the test above; loop 0: a tiny bow tie far away,
    // 0.2 wide, which leaves only slivers.
    LoopSet s({{{10, 0}, {10, 0.2}, {10.2, 0}, {10.2, 0.2}, {10, 0}},
               {{0, 0}, {0, 7}, {4, 3}, {4, 4}, {0, 0}}},
              true);
    s.set.face = &face;
    s.set.tol_u = s.set.tol_v = 1e-4;
    EXPECT_EQ(jotTrimLoopsUntangle(&s.set), 0);
    ASSERT_EQ(s.set.count, 1);
    EXPECT_EQ(s.set.kinds[0], 2); // loop 1's kind, renumbered into slot 0
    EXPECT_EQ(s.set.kinds[1], 10);
    EXPECT_EQ(face.loops, r1);
    EXPECT_EQ(r1->next, r0);
    jglLoopDelete(r0);
    jglLoopDelete(r1);
}

TEST(JotTrim, EmptyAndNullSets) {
    EXPECT_EQ(jotTrimLoopsUntangle(nullptr), 0);
    jglTrimLoops empty{};
    EXPECT_EQ(jotTrimLoopsUntangle(&empty), 0);
}

} // namespace
