// Small-triangle removal: heights over the longest edge by hand, a flat triangle split away into
// its fat neighbour, a grid with bumps losing every small triangle while staying a 2-manifold of
// the same area, a pair of flat triangles that cannot be fixed, and the abort percentage.
#include "jot/jot_small.h"

#include "../japi_log_capture.h"
#include "jot_test_store.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

using japi_test::LogCapture;
using jot_test::Store;
using jot_test::Verbose;
using jot_test::xy_area;

struct HeightCase {
    float p[3][3];
    int longest;
    double height2;
    double lengths[3];
};

TEST(JotSmallHeight, ByHand) {
    const HeightCase cases[] = {
        // Longest edge 0 (length 2); apex 0.3 above it.
        {{{0, 0, 0}, {2, 0, 0}, {0.5f, 0.3f, 0}}, 0, 0.09, {4, 2.25 + 0.09, 0.25 + 0.09}},
        // Longest edge 1 (from (1,0,0) to (0,0,4)); height of the right triangle's right angle:
        // legs 1 and 4, hypotenuse sqrt(17): h = 4 / sqrt(17).
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 4}}, 1, 16.0 / 17.0, {1, 17, 16}},
        // Longest edge 2 (from (0,3,0) back to (0,0,0)); apex (1,1,0) is 1 away from it.
        {{{0, 0, 0}, {1, 1, 0}, {0, 3, 0}}, 2, 1.0, {2, 5, 9}},
        // Equal edges: the longest is edge 0 by the tie rule; equilateral height^2 = 3/4.
        {{{0, 0, 0}, {1, 0, 0}, {0.5f, 0.8660254f, 0}}, 0, 0.75, {1, 1, 1}},
        // All three points on one spot: height 0.
        {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 0, 0.0, {0, 0, 0}},
    };
    for (const HeightCase& c : cases) {
        jotVertex* v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = jotVertexAlloc();
        jotPoint pts[3] = {};
        for (int i = 0; i < 3; ++i) {
            memcpy(pts[i].xyz, c.p[i], sizeof pts[i].xyz);
            v[i]->point = &pts[i];
        }
        jotTriangle t = {};
        for (int i = 0; i < 3; ++i)
            t.v[i] = v[i];
        int longest = -1;
        double l[3];
        EXPECT_NEAR(jotTriangleHeight2(&t, &longest, l), c.height2, 1e-6);
        EXPECT_EQ(longest, c.longest);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(l[i], c.lengths[i], 1e-6);
        for (int i = 0; i < 3; ++i)
            jpgBlockFree(v[i], JOT_CLASS(jotVertex));
    }
}

int corner_at(const jotTriangle* t, const jotPoint* p) {
    for (int i = 0; i < 3; ++i)
        if (t->v[i]->point == p)
            return i;
    return -1;
}

double mesh_area(const Store& s) {
    double a = 0;
    for (jotTriangle* t : s.triangles())
        a += xy_area(t);
    return a;
}

int small_count(const Store& s) {
    int n = 0;
    for (jotTriangle* t : s.triangles())
        n += jotTriangleHeight2(t, nullptr, nullptr) < 1e-8;
    return n;
}

// Sets the small-triangle options for the lifetime of the object.
struct SmallOptions {
    float tol = jotSmallTriangleTolerance(), pct = jotSmallTrianglePercentage();
    SmallOptions(float t, float p) { jotSetSmallTriangleOptions(t, p); }
    ~SmallOptions() { jotSetSmallTriangleOptions(tol, pct); }
};

TEST(JotSmallFix, FlatTriangleSplitsItsNeighbour) {
    // Two triangles: the default 10 % would stop before the first fix.
    SmallOptions all(0.0001f, 100);
    Store s;
    // Height 0.00001 over the edge (0,0)-(1,0), which it shares with a fat triangle below.
    jotTriangle* flat = s.tri(0, 0, 0, 1, 0, 0, 0.4f, 0.00001f, 0);
    s.tri(1, 0, 0, 0, 0, 0, 0.5f, -1, 0);
    double flat_area = xy_area(flat);
    double before = mesh_area(s);
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    EXPECT_EQ(jotGroupRemoveSmallTriangles(s.octree, JOT_ALL_GROUPS), 1);
    EXPECT_NE(
        log.text().find("jotGroupRemoveSmallTriangles with 2 triangles - Found 1 - 1 fixed\n"),
        std::string::npos)
        << log.text();
    // The neighbour is split at the apex: two triangles, both on the apex, none small.
    std::vector<jotTriangle*> tris = s.triangles();
    ASSERT_EQ(tris.size(), 2u);
    jotPoint* apex = s.p(0.4f, 0.00001f, 0);
    for (jotTriangle* t : tris) {
        EXPECT_GE(corner_at(t, apex), 0);
        EXPECT_GT(xy_area(t), 0);
    }
    EXPECT_EQ(small_count(s), 0);
    // The two halves cover the neighbour and the removed triangle's place.
    EXPECT_NEAR(mesh_area(s), before, 1e-9);
    EXPECT_LE(fabs(mesh_area(s) - before), flat_area + 1e-12);
}

// An n x n grid of the unit square; along some edges a bump: a small triangle standing on the
// cell's bottom edge with its apex just above it (at fraction fx along the edge, height h), the
// cell above fanned from the apex. An apex near the edge's start makes the bump a needle too.
struct Bump {
    int i, j;
    double fx, h;
};

struct BumpGrid {
    Store s;
    int bumps = 0;
    BumpGrid(int n, const std::vector<Bump>& list) {
        auto at = [&](double x, double y) { return s.v((float)x, (float)y, 0); };
        auto P = [&](int i, int j) { return at((double)i / n, (double)j / n); };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const Bump* b = nullptr;
                for (const Bump& c : list)
                    if (c.i == i && c.j == j)
                        b = &c;
                if (b) {
                    jotVertex* N = at((i + b->fx) / n, (double)j / n + b->h);
                    jotTriangleAdd(s.octree, s.mesh, P(i, j), P(i + 1, j), N);
                    jotTriangleAdd(s.octree, s.mesh, N, P(i + 1, j), P(i + 1, j + 1));
                    jotTriangleAdd(s.octree, s.mesh, N, P(i + 1, j + 1), P(i, j + 1));
                    jotTriangleAdd(s.octree, s.mesh, N, P(i, j + 1), P(i, j));
                    ++bumps;
                } else {
                    jotTriangleAdd(s.octree, s.mesh, P(i, j), P(i + 1, j), P(i + 1, j + 1));
                    jotTriangleAdd(s.octree, s.mesh, P(i, j), P(i + 1, j + 1), P(i, j + 1));
                }
            }
    }
};

// Area of the triangles whose squared height is below the default squared tolerance.
double small_area(const Store& s) {
    double a = 0;
    for (jotTriangle* t : s.triangles())
        if (jotTriangleHeight2(t, nullptr, nullptr) < 1e-8)
            a += xy_area(t);
    return a;
}

// A 2-manifold sheet of the unit square wound one way: every directed edge once, interior edges
// twice, no triangle turned over, and the open edges make up exactly the square's rim.
void expect_unit_sheet(const Store& s) {
    std::map<std::pair<jotPoint*, jotPoint*>, int> directed;
    for (jotTriangle* t : s.triangles()) {
        EXPECT_GT(xy_area(t), 0);
        for (int e = 0; e < 3; ++e)
            directed[{t->v[e]->point, t->v[(e + 1) % 3]->point}]++;
    }
    double rim = 0;
    for (auto& [edge, uses] : directed) {
        EXPECT_EQ(uses, 1);
        if (directed.count({edge.second, edge.first}))
            continue;
        const float* a = edge.first->xyz;
        const float* b = edge.second->xyz;
        bool on_rim = (a[0] == 0 && b[0] == 0) || (a[0] == 1 && b[0] == 1) ||
                      (a[1] == 0 && b[1] == 0) || (a[1] == 1 && b[1] == 1);
        EXPECT_TRUE(on_rim) << a[0] << "," << a[1] << " - " << b[0] << "," << b[1];
        rim += hypot((double)b[0] - a[0], (double)b[1] - a[1]);
    }
    EXPECT_NEAR(rim, 4.0, 1e-6);
}

TEST(JotSmallFix, BumpsLeaveAClosedSheet) {
    const int n = 6;
    // 84 triangles: the default 10 % would stop after 8 fixes.
    SmallOptions all(0.0001f, 100);
    // Interior bumps and one on the rim.
    BumpGrid g(n, {{1, 1, 0.37, 0.00002},
                   {3, 2, 0.37, 0.00002},
                   {4, 4, 0.6, 0.00001},
                   {2, 0, 0.37, 0.00002},
                   {5, 3, 0.37, 0.00002}});
    ASSERT_EQ(small_count(g.s), g.bumps);
    double removed = small_area(g.s);
    double before = mesh_area(g.s);
    EXPECT_NEAR(before, 1.0, 1e-6);
    EXPECT_EQ(jotGroupRemoveSmallTriangles(g.s.octree, JOT_ALL_GROUPS), g.bumps);
    EXPECT_EQ(small_count(g.s), 0);
    EXPECT_LE(fabs(mesh_area(g.s) - before), removed + 1e-9);
    expect_unit_sheet(g.s);
}

TEST(JotSmallFix, ScatteredBumpsAllGo) {
    // Bumps in a quarter of the cells of a 10 x 10 grid, at random places and heights: points
    // between two bumps stand on two small triangles, and fixing the flatter one must leave the
    // other to be found again.
    SmallOptions all(0.0001f, 100);
    for (uint32_t seed = 0; seed < 60; ++seed) {
        std::mt19937 rng(seed);
        auto u = [&] { return rng() / 4294967296.0; };
        std::vector<Bump> list;
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                if (u() >= 0.25)
                    continue;
                double fx = 0.05 + 0.9 * u();
                list.push_back({i, j, fx, 0.000001 + 0.00005 * u()});
            }
        BumpGrid g(10, list);
        ASSERT_EQ(small_count(g.s), g.bumps) << seed;
        double removed = small_area(g.s);
        double before = mesh_area(g.s);
        EXPECT_EQ(jotGroupRemoveSmallTriangles(g.s.octree, JOT_ALL_GROUPS), g.bumps) << seed;
        EXPECT_EQ(small_count(g.s), 0) << seed;
        EXPECT_LE(fabs(mesh_area(g.s) - before), removed + 1e-9) << seed;
        expect_unit_sheet(g.s);
    }
}

TEST(JotSmallFix, NeedleGoesInTheThinPassBumpsInTheSmallPass) {
    // A needle bump (apex 0.00004 from the edge's start) makes its fan neighbour small as well;
    // neither can be split away or moved: the thin pass collapses the needle's short edge first,
    // as the clean-up order runs them.
    const int n = 6;
    SmallOptions all(0.0001f, 100);
    BumpGrid g(n, {{1, 1, 0.37, 0.00002}, {4, 4, 0.6, 0.00001}, {2, 3, 0.0002, 0.00002}});
    ASSERT_EQ(small_count(g.s), g.bumps + 1);
    double removed = small_area(g.s);
    double before = mesh_area(g.s);
    EXPECT_EQ(jotRemoveThin(g.s.octree, JOT_ALL_GROUPS, 0), 1);
    EXPECT_EQ(jotGroupRemoveSmallTriangles(g.s.octree, JOT_ALL_GROUPS), 2);
    EXPECT_EQ(small_count(g.s), 0);
    EXPECT_LE(fabs(mesh_area(g.s) - before), removed + 1e-9);
    expect_unit_sheet(g.s);
}

TEST(JotSmallFix, UnfixablePairIsPutBack) {
    // Two flat triangles sharing their longest edge: neither split nor move keeps anything fat.
    SmallOptions all(0.0001f, 100);
    Store s;
    s.tri(0, 0, 0, 1, 0, 0, 1, 0.00002f, 0);
    s.tri(0, 0, 0, 1, 0.00002f, 0, 0, 0.00002f, 0);
    double before = mesh_area(s);
    EXPECT_EQ(jotGroupRemoveSmallTriangles(s.octree, JOT_ALL_GROUPS), 0);
    std::vector<jotTriangle*> tris = s.triangles();
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_NEAR(mesh_area(s), before, 1e-12);
    EXPECT_EQ(small_count(s), 2);
    // Both came back marked as never to be tried again in the pass.
    for (jotTriangle* t : tris)
        EXPECT_EQ(t->work & 2, 2);
    EXPECT_EQ(jotQueueFirst(), nullptr);
}

TEST(JotSmallFix, AbortPercentageStopsThePass) {
    // 200 flat triangles on fat neighbours, and 600 more fat triangles: 1000 triangles.
    Store s;
    // Every other one ten times flatter: those go first.
    for (int k = 0; k < 200; ++k) {
        float x = 3.0f * k;
        s.tri(x, 0, 0, x + 1, 0, 0, x + 0.4f, k % 2 ? 0.00001f : 0.000001f, 0);
        s.tri(x + 1, 0, 0, x, 0, 0, x + 0.5f, -1, 0);
    }
    for (int k = 0; k < 600; ++k) {
        float x = 3.0f * k;
        s.tri(x, 5, 0, x + 1, 5, 0, x, 6, 0);
    }
    ASSERT_EQ(jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS), 1000);
    int saved_level = jpgOutputStateGet()->warning_level;
    jpgOutputStateGet()->warning_level = 3;
    {
        LogCapture log;
        EXPECT_EQ(jotGroupRemoveSmallTriangles(s.octree, JOT_ALL_GROUPS), 100);
        EXPECT_EQ(small_count(s), 100);
        for (jotTriangle* t : s.triangles()) {
            double h2 = jotTriangleHeight2(t, nullptr, nullptr);
            if (h2 < 1e-8) {
                EXPECT_NEAR(sqrt(h2), 0.00001, 1e-7);
            }
        }
        EXPECT_EQ(log.count("More than 10% of triangles are small, removal aborted\n"), 1);
    }
    // A second run with 50 % finishes the rest without the warning.
    float tol = jotSmallTriangleTolerance(), pct = jotSmallTrianglePercentage();
    jotSetSmallTriangleOptions(tol, 50);
    {
        LogCapture log;
        EXPECT_EQ(jotGroupRemoveSmallTriangles(s.octree, JOT_ALL_GROUPS), 100);
        EXPECT_EQ(small_count(s), 0);
        EXPECT_EQ(log.count("removal aborted"), 0);
    }
    jotSetSmallTriangleOptions(tol, pct);
    jpgOutputStateGet()->warning_level = saved_level;
}

TEST(JotSmallFix, NullArgumentsDoNothing) {
    Store s;
    jotTriangle* t = s.tri(0, 0, 0, 1, 0, 0, 0.4f, 0.00001f, 0);
    jotPoint* a = t->v[0]->point;
    int longest = -1;
    double l[3] = {1, 1, 1};
    EXPECT_EQ(jotTriangleHeight2(nullptr, &longest, l), 0.0);
    EXPECT_EQ(longest, 0);
    EXPECT_EQ(l[2], 0.0);
    double h = 1;
    jotTriangle* found = t;
    EXPECT_EQ(jotPointThinnest(JOT_ALL_GROUPS, nullptr, &h, &found), 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(jotMoveKeepsFat(JOT_ALL_GROUPS, nullptr, a->xyz, 0), 0);
    EXPECT_EQ(jotSplitKeepsFat(JOT_ALL_GROUPS, a, nullptr, a->xyz, 0), 0);
    EXPECT_EQ(jotTriangleFixSmall(s.octree, JOT_ALL_GROUPS, nullptr, 1), 0);
    EXPECT_EQ(jotTriangleFixSmall(nullptr, JOT_ALL_GROUPS, t, 1), 0);
    EXPECT_EQ(jotGroupRemoveSmallTriangles(nullptr, JOT_ALL_GROUPS), 0);
    EXPECT_EQ(s.triangles().size(), 1u);
}

TEST(JotSmallFix, ToleranceSwitches) {
    float tol = jotSmallTriangleTolerance(), pct = jotSmallTrianglePercentage();
    for (float t : {-1.0f, 0.0f}) {
        Store s;
        s.tri(0, 0, 0, 1, 0, 0, 0.4f, 0.00001f, 0);
        s.tri(1, 0, 0, 0, 0, 0, 0.5f, -1, 0);
        jotSetSmallTriangleOptions(t, pct);
        Verbose vb(JOT_VERBOSE_PROGRESS);
        LogCapture log;
        EXPECT_EQ(jotGroupRemoveSmallTriangles(s.octree, JOT_ALL_GROUPS), 0);
        EXPECT_EQ(s.triangles().size(), 2u);
        // Off entirely below 0; at 0 the pass runs and finds nothing.
        EXPECT_EQ(log.count("Found 0 - 0 fixed"), t < 0 ? 0 : 1) << log.text();
    }
    jotSetSmallTriangleOptions(tol, pct);
}

} // namespace
