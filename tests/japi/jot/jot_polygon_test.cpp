// Polygon triangulation: the triangles of a ring cover the polygon exactly once (every sample
// point inside the polygon, found by ray crossing, lies in exactly one triangle; every point
// outside in none), their areas sum to the shoelace area, none is inverted, and a simple ring of
// n vertices gives n - 2 triangles. Degenerate rings fail.
#include "jot/jot_polygon.h"

#include "jot_test_store.h"

#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <set>
#include <vector>

namespace {

using jot_test::Store;

struct P2 {
    double x, y;
};

double shoelace(const std::vector<P2>& ring) {
    double a = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const P2& p = ring[i];
        const P2& q = ring[(i + 1) % ring.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return 0.5 * a;
}

// Crossing-number test of a point against the ring.
bool inside(const std::vector<P2>& ring, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const P2& a = ring[i];
        const P2& b = ring[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

double orient(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

bool in_triangle(const jotTriangle* t, double x, double y) {
    const float* a = t->v[0]->point->xyz;
    const float* b = t->v[1]->point->xyz;
    const float* c = t->v[2]->point->xyz;
    double d0 = orient(a[0], a[1], b[0], b[1], x, y);
    double d1 = orient(b[0], b[1], c[0], c[1], x, y);
    double d2 = orient(c[0], c[1], a[0], a[1], x, y);
    return (d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0);
}

std::vector<jotTriangle*> chain(jotTriangle* first) {
    std::vector<jotTriangle*> r;
    for (jotTriangle* t = first; t; t = t->chain)
        r.push_back(t);
    return r;
}

// Vertices of a ring in the plane z = 0.
std::vector<jotVertex*> ring_vertices(Store& s, const std::vector<P2>& ring) {
    std::vector<jotVertex*> v;
    for (const P2& p : ring)
        v.push_back(s.v((float)p.x, (float)p.y, 0));
    return v;
}

// The ring with float coordinates, as the store holds it.
std::vector<P2> as_stored(const std::vector<P2>& ring) {
    std::vector<P2> r;
    for (const P2& p : ring)
        r.push_back({(double)(float)p.x, (double)(float)p.y});
    return r;
}

// Triangulates the counter-clockwise ring in z = 0 and checks the cover.
void expect_exact_cover(const std::vector<P2>& given, int flags = 0, size_t triangles = 0) {
    std::vector<P2> ring = as_stored(given);
    Store s;
    std::vector<jotVertex*> v = ring_vertices(s, ring);
    jotTriangle* created = nullptr;
    ASSERT_EQ(jotPolygonTriangulate(s.octree, flags, s.mesh, (int)v.size(), v.data(), nullptr,
                                    nullptr, &created),
              0);
    std::vector<jotTriangle*> made = chain(created);
    EXPECT_EQ(std::set<jotTriangle*>(made.begin(), made.end()).size(), made.size());
    std::vector<jotTriangle*> all = s.triangles();
    EXPECT_EQ(made.size(), all.size());
    if (triangles)
        EXPECT_EQ(all.size(), triangles);
    double sum = 0;
    for (jotTriangle* t : all) {
        double a = jot_test::xy_area(t);
        EXPECT_GT(a, 0) << "inverted triangle";
        EXPECT_FLOAT_EQ(t->normal[2], 1.0f);
        sum += a;
    }
    double area = shoelace(ring);
    EXPECT_NEAR(sum, area, 1e-9 * fabs(area) + 1e-12);
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const P2& p : ring) {
        x0 = fmin(x0, p.x), x1 = fmax(x1, p.x), y0 = fmin(y0, p.y), y1 = fmax(y1, p.y);
    }
    int bad = 0;
    const int steps = 97;
    for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j) {
            double x = x0 + (x1 - x0) * (i + 0.5137) / steps;
            double y = y0 + (y1 - y0) * (j + 0.4721) / steps;
            int n = 0;
            for (jotTriangle* t : all)
                n += in_triangle(t, x, y);
            if (n != (inside(ring, x, y) ? 1 : 0))
                ++bad;
        }
    EXPECT_EQ(bad, 0) << "sample points covered other than once inside / never outside";
}

std::vector<P2> regular(int n, double r) {
    std::vector<P2> ring;
    for (int i = 0; i < n; ++i)
        ring.push_back({r * cos(2 * M_PI * i / n), r * sin(2 * M_PI * i / n)});
    return ring;
}

TEST(JotPolygon, ConvexRingsAreCoveredOnce) {
    expect_exact_cover(regular(6, 2.0), 0, 4);
    expect_exact_cover(regular(17, 1.0), 0, 15);
    expect_exact_cover({{0, 0}, {4, 0}, {4, 1}, {0, 1}}, 0, 2);
}

TEST(JotPolygon, AQuadrilateralSplitsAlongTheDiagonalFromItsStartCorner) {
    struct Case {
        std::vector<P2> ring;
        int i, j; // the diagonal's ends
    } cases[] = {
        // A kite: its sharp tip (0) is the corner of largest |e_in . e_out| and folds back, so
        // the search starts at its neighbour across the edge of equal length, 1: diagonal 1-3.
        {{{0, 0}, {3, -1}, {4, 0}, {3, 1}}, 1, 3},
        // A dart whose flattest corner (0) bends slightly inward: the search starts there and
        // the one diagonal from it, 0-2, is valid (1-3 would leave the dart).
        {{{0, 0}, {2, 0}, {1, 2}, {-2, -0.1}}, 0, 2},
    };
    for (const Case& c : cases) {
        Store s;
        std::vector<jotVertex*> v = ring_vertices(s, as_stored(c.ring));
        ASSERT_EQ(
            jotPolygonTriangulate(s.octree, 0, s.mesh, 4, v.data(), nullptr, nullptr, nullptr), 0);
        std::vector<jotTriangle*> all = s.triangles();
        ASSERT_EQ(all.size(), 2u);
        for (jotTriangle* t : all) {
            std::set<jotVertex*> corners(t->v, t->v + 3);
            EXPECT_TRUE(corners.count(v[(size_t)c.i]) && corners.count(v[(size_t)c.j]));
            EXPECT_GT(jot_test::xy_area(t), 0);
        }
    }
}

TEST(JotPolygon, ConcaveRingsAreCoveredOnce) {
    // L shape, comb, arrow and a ten-pointed star.
    expect_exact_cover({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 0, 4);
    std::vector<P2> comb = {{0, 0}, {8, 0}, {8, 3}};
    for (int k = 3; k >= 0; --k) {
        comb.push_back({2.0 * k + 1, 3});
        comb.push_back({2.0 * k + 1, 1});
        comb.push_back({2.0 * k, 1});
        comb.push_back({2.0 * k, 3});
    }
    comb.pop_back();
    expect_exact_cover(comb, 0, comb.size() - 2);
    expect_exact_cover({{0, 0}, {2, 1}, {4, 0}, {3, 2}, {4, 4}, {2, 3}, {0, 4}, {1, 2}}, 0, 6);
    std::vector<P2> star;
    for (int i = 0; i < 20; ++i) {
        double r = i % 2 ? 0.4 : 2.0;
        star.push_back({r * cos(M_PI * i / 10), r * sin(M_PI * i / 10)});
    }
    expect_exact_cover(star, 0, 18);
}

TEST(JotPolygon, RandomStarShapedRingsAreCoveredOnce) {
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<double> radius(0.2, 3.0);
    for (int round = 0; round < 25; ++round) {
        int n = 5 + round;
        std::vector<P2> ring;
        for (int i = 0; i < n; ++i) {
            double r = radius(rng);
            ring.push_back({r * cos(2 * M_PI * i / n), r * sin(2 * M_PI * i / n)});
        }
        SCOPED_TRACE(round);
        expect_exact_cover(ring, 0, (size_t)n - 2);
    }
}

TEST(JotPolygon, ASpiralArmIsCoveredOnce) {
    // A band one unit wide along the spiral r = 1.5 + 0.5 theta, two turns: no point of it sees
    // most of the rest, so the splits must respect the ring's own edges.
    std::vector<P2> outer, inner;
    for (int i = 0; i <= 42; ++i) {
        double th = 4 * M_PI * i / 42;
        double r = 1.5 + 0.5 * th;
        outer.push_back({(r + 0.5) * cos(th), (r + 0.5) * sin(th)});
        inner.push_back({(r - 0.5) * cos(th), (r - 0.5) * sin(th)});
    }
    std::vector<P2> ring = outer;
    ring.insert(ring.end(), inner.rbegin(), inner.rend());
    ASSERT_GT(shoelace(ring), 0);
    expect_exact_cover(ring, 0, ring.size() - 2);
}

TEST(JotPolygon, AHoleBridgedByASlitIsLeftOpen) {
    // A 4 x 4 square with a 2 x 2 hole, joined to it by a slit 0.001 wide: the ring is simple
    // and its shoelace area is the square's less the hole and the slit.
    std::vector<P2> ring = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2.0005}, {1, 2.0005},
                            {1, 3}, {3, 3}, {3, 1}, {1, 1}, {1, 1.9995}, {0, 1.9995}};
    EXPECT_NEAR(shoelace(ring), 16 - 4 - 0.001, 1e-12);
    expect_exact_cover(ring, 0, ring.size() - 2);
}

TEST(JotPolygon, ASelfTouchingRingIsSplitIntoLoopsWhenTolerant) {
    // Two unit squares touching at (1, 1), the ring passing through that point twice.
    std::vector<P2> ring = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}};
    {
        Store s;
        std::vector<jotVertex*> v = ring_vertices(s, ring);
        EXPECT_EQ(
            jotPolygonTriangulate(s.octree, 0, s.mesh, 8, v.data(), nullptr, nullptr, nullptr), -1);
        EXPECT_TRUE(s.triangles().empty());
    }
    Store s;
    std::vector<jotVertex*> v = ring_vertices(s, ring);
    ASSERT_EQ(jotPolygonTriangulate(s.octree, JOT_POLY_TOLERANT, s.mesh, 8, v.data(), nullptr,
                                    nullptr, nullptr),
              0);
    std::vector<jotTriangle*> all = s.triangles();
    EXPECT_EQ(all.size(), 4u);
    double sum = 0;
    for (jotTriangle* t : all) {
        EXPECT_GT(jot_test::xy_area(t), 0);
        sum += jot_test::xy_area(t);
    }
    EXPECT_DOUBLE_EQ(sum, 2.0);
}

TEST(JotPolygon, ARepeatedVertexFailsUnlessTolerant) {
    std::vector<P2> ring = {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    Store s;
    std::vector<jotVertex*> v = ring_vertices(s, ring);
    EXPECT_EQ(jotPolygonTriangulate(s.octree, 0, s.mesh, 6, v.data(), nullptr, nullptr, nullptr),
              -1);
    EXPECT_TRUE(s.triangles().empty());
    ASSERT_EQ(jotPolygonTriangulate(s.octree, JOT_POLY_TOLERANT, s.mesh, 6, v.data(), nullptr,
                                    nullptr, nullptr),
              0);
    std::vector<jotTriangle*> all = s.triangles();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_DOUBLE_EQ(jot_test::xy_area(all[0]) + jot_test::xy_area(all[1]), 1.0);
}

TEST(JotPolygon, DegenerateRingsFail) {
    Store s;
    jotVertex* a = s.v(0, 0, 0);
    jotVertex* b = s.v(1, 0, 0);
    jotVertex* c = s.v(2, 0, 0);
    jotVertex* d = s.v(3, 0, 0);
    jotVertex* two[2] = {a, b};
    EXPECT_EQ(jotPolygonTriangulate(s.octree, 0, s.mesh, 2, two, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(jotPolygonTriangulate(s.octree, JOT_POLY_TOLERANT, s.mesh, 2, two, nullptr, nullptr,
                                    nullptr),
              -1);
    jotVertex* line[4] = {a, b, c, d};
    for (int n : {3, 4})
        for (int flags : {0, JOT_POLY_TOLERANT})
            EXPECT_EQ(
                jotPolygonTriangulate(s.octree, flags, s.mesh, n, line, nullptr, nullptr, nullptr),
                -1);
    // Three vertices on two points leave two: nothing to fill.
    jotVertex* repeat[3] = {a, b, b};
    EXPECT_EQ(jotPolygonTriangulate(s.octree, JOT_POLY_TOLERANT, s.mesh, 3, repeat, nullptr,
                                    nullptr, nullptr),
              -1);
    // Not-a-number coordinates or normals, a null mesh, null vertices.
    jotVertex* tri[3] = {a, b, s.v(0, 1, 0)};
    double nan2d[6] = {0, 0, 1, 0, NAN, 1};
    EXPECT_EQ(jotPolygonTriangulate(s.octree, 0, s.mesh, 3, tri, nan2d, nullptr, nullptr), -1);
    double nan_normal[3] = {0, NAN, 1};
    EXPECT_EQ(jotPolygonTriangulate(s.octree, 0, s.mesh, 3, tri, nullptr, nan_normal, nullptr), -1);
    double zero[3] = {0, 0, 0};
    EXPECT_EQ(jotPolygonTriangulate(s.octree, 0, s.mesh, 3, tri, nullptr, zero, nullptr), -1);
    EXPECT_EQ(jotPolygonTriangulate(s.octree, 0, nullptr, 3, tri, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(jotPolygonTriangulate(s.octree, 0, s.mesh, 3, nullptr, nullptr, nullptr, nullptr),
              -1);
    jotVertex* holes[3] = {a, nullptr, b};
    EXPECT_EQ(jotPolygonTriangulate(s.octree, 0, s.mesh, 3, holes, nullptr, nullptr, nullptr), -1);
    EXPECT_TRUE(s.triangles().empty());
    // The sound triangle still works.
    EXPECT_EQ(jotPolygonTriangulate(s.octree, 0, s.mesh, 3, tri, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(s.triangles().size(), 1u);
}

TEST(JotPolygon, CollinearPointsWithANormalFail) {
    // The one triangle has no area, so it cannot face the normal.
    Store s;
    jotVertex* line[3] = {s.v(0, 0, 0), s.v(1, 0, 0), s.v(2, 0, 0)};
    double up[3] = {0, 0, 1};
    EXPECT_EQ(jotPolygonTriangulate(s.octree, 0, s.mesh, 3, line, nullptr, up, nullptr), -1);
    EXPECT_EQ(
        jotPolygonTriangulate(s.octree, JOT_POLY_TEST_ONLY, s.mesh, 3, line, nullptr, up, nullptr),
        -1);
}

TEST(JotPolygon, TestOnlyAddsNothing) {
    std::vector<P2> ring = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    Store s;
    std::vector<jotVertex*> v = ring_vertices(s, ring);
    double up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    EXPECT_EQ(jotPolygonTriangulate(s.octree, JOT_POLY_TEST_ONLY, s.mesh, 6, v.data(), nullptr, up,
                                    nullptr),
              0);
    EXPECT_EQ(jotPolygonTriangulate(s.octree, JOT_POLY_TEST_ONLY, s.mesh, 6, v.data(), nullptr,
                                    down, nullptr),
              -1);
    EXPECT_TRUE(s.triangles().empty());
    EXPECT_EQ(s.octree->refused_triangles, 0);
}

TEST(JotPolygon, AnOpposedRingFailsUnlessItsTrianglesMayBeDropped) {
    // Clockwise ring with the counter-clockwise normal.
    std::vector<P2> ring = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    double up[3] = {0, 0, 1};
    {
        Store s;
        std::vector<jotVertex*> v = ring_vertices(s, ring);
        EXPECT_EQ(jotPolygonTriangulate(s.octree, 0, s.mesh, 4, v.data(), nullptr, up, nullptr),
                  -1);
        // The failing triangle stays, as everything made before a failure does.
        EXPECT_EQ(s.triangles().size(), 1u);
    }
    {
        Store s;
        std::vector<jotVertex*> v = ring_vertices(s, ring);
        EXPECT_EQ(jotPolygonTriangulate(s.octree, JOT_POLY_TOLERANT, s.mesh, 4, v.data(), nullptr,
                                        up, nullptr),
                  -1);
    }
    Store s;
    std::vector<jotVertex*> v = ring_vertices(s, ring);
    jotTriangle* created = nullptr;
    EXPECT_EQ(jotPolygonTriangulate(s.octree, JOT_POLY_TOLERANT | JOT_POLY_RELAXED, s.mesh, 4,
                                    v.data(), nullptr, up, &created),
              0);
    EXPECT_TRUE(s.triangles().empty());
    EXPECT_EQ(created, nullptr);
}

TEST(JotPolygon, ReversedTrianglesFaceTheOtherWay) {
    std::vector<P2> ring = as_stored(regular(7, 1.5));
    Store s;
    std::vector<jotVertex*> v = ring_vertices(s, ring);
    std::vector<double> uv;
    for (const P2& p : ring) {
        uv.push_back(p.x);
        uv.push_back(p.y);
    }
    ASSERT_EQ(jotPolygonTriangulate(s.octree, JOT_POLY_REVERSED, s.mesh, 7, v.data(), uv.data(),
                                    nullptr, nullptr),
              0);
    double sum = 0;
    for (jotTriangle* t : s.triangles()) {
        EXPECT_LT(jot_test::xy_area(t), 0);
        sum += jot_test::xy_area(t);
    }
    EXPECT_EQ(s.triangles().size(), 5u);
    EXPECT_NEAR(sum, -shoelace(ring), 1e-9);
}

TEST(JotPolygon, ATiltedRingIsFilledInItsOwnPlane) {
    // An L shape laid in the plane through (1, 2, 3) spanned by two orthonormal directions; the
    // triangles' areas sum to the L's and all face the plane's normal e1 x e2.
    double e1[3] = {2 / 3.0, 2 / 3.0, -1 / 3.0};
    double e2[3] = {-1 / sqrt(2.0), 1 / sqrt(2.0), 0};
    double nrm[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                     e1[0] * e2[1] - e1[1] * e2[0]};
    std::vector<P2> ring = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    Store s;
    std::vector<jotVertex*> v;
    for (const P2& p : ring)
        v.push_back(s.v((float)(1 + p.x * e1[0] + p.y * e2[0]),
                        (float)(2 + p.x * e1[1] + p.y * e2[1]),
                        (float)(3 + p.x * e1[2] + p.y * e2[2])));
    jotTriangle* created = nullptr;
    ASSERT_EQ(jotPolygonTriangulate(s.octree, 0, s.mesh, 6, v.data(), nullptr, nullptr, &created),
              0);
    std::vector<jotTriangle*> made = chain(created);
    EXPECT_EQ(made.size(), 4u);
    double sum = 0;
    for (jotTriangle* t : made) {
        const float* a = t->v[0]->point->xyz;
        const float* b = t->v[1]->point->xyz;
        const float* c = t->v[2]->point->xyz;
        double u[3], w[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = (double)b[i] - a[i];
            w[i] = (double)c[i] - a[i];
        }
        double cr[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                        u[0] * w[1] - u[1] * w[0]};
        double along = cr[0] * nrm[0] + cr[1] * nrm[1] + cr[2] * nrm[2];
        EXPECT_GT(along, 0);
        sum += 0.5 * along;
    }
    EXPECT_NEAR(sum, 5.0, 1e-5);
}

TEST(JotPolygon, CallerPointsDecideTheSplit) {
    // Vertices on a bent strip in 3-D, with flat parameter points: the cover is judged in the
    // parameter plane.
    std::vector<P2> uv = {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}};
    Store s;
    std::vector<jotVertex*> v;
    for (const P2& p : uv)
        v.push_back(s.v((float)p.x, (float)p.y, (float)(p.x * p.x)));
    std::vector<double> flat;
    for (const P2& p : uv) {
        flat.push_back(p.x);
        flat.push_back(p.y);
    }
    ASSERT_EQ(
        jotPolygonTriangulate(s.octree, 0, s.mesh, 5, v.data(), flat.data(), nullptr, nullptr), 0);
    std::vector<jotTriangle*> all = s.triangles();
    ASSERT_EQ(all.size(), 3u);
    double sum = 0;
    for (jotTriangle* t : all) {
        EXPECT_GT(jot_test::xy_area(t), 0);
        sum += jot_test::xy_area(t);
    }
    EXPECT_DOUBLE_EQ(sum, shoelace(uv));
    // No triangle reaches into the notch above the reflex vertex (1, 1).
    for (jotTriangle* t : all)
        EXPECT_FALSE(in_triangle(t, 1.0, 1.5));
}

TEST(JotPolygon, KeptRepeatsSkipTheirTriangles) {
    // With caller points and 0x4 a repeated vertex stays in the ring; triangles on it are
    // skipped, the rest is filled.
    Store s;
    jotVertex* a = s.v(0, 0, 0);
    jotVertex* b = s.v(1, 0, 0);
    jotVertex* c = s.v(1, 1, 0);
    jotVertex* ring[4] = {a, b, b, c};
    double uv[8] = {0, 0, 1, 0, 1, 0.5, 1, 1};
    EXPECT_EQ(jotPolygonTriangulate(s.octree, JOT_POLY_KEEP_REPEATS, s.mesh, 4, ring, uv, nullptr,
                                    nullptr),
              0);
    std::vector<jotTriangle*> all = s.triangles();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_DOUBLE_EQ(jot_test::xy_area(all[0]), 0.5);
}

TEST(JotPolygon, TheMarkPassMarksPointsLeftOfTheChord) {
    // Ring from A = (0, 0) to B = (4, 0), given with its own 2-D points; the chord A-B runs
    // along +x, so "left" is y >= 0.
    // Of the vertices from the second to the third-last, all carrying mark 2: (-1, -1) lies
    // right of the chord; (1, 3) and (2, 1) lie left with projections 0.25 and 0.5; (5, 3) lies
    // left but projects to 1.25. (3, 0.5), second-last, is not looked at.
    std::vector<P2> ring = {{0, 0}, {-1, -1}, {1, 3}, {2, 1}, {5, 3}, {3, 0.5}, {4, 0}};
    struct Case {
        int flags;
        uint32_t first, last;
        int marked;
        std::vector<P2> got;
    } cases[] = {
        {JOT_POLY_MARK, 1, 1, 2, {{1, 3}, {2, 1}}},
        {JOT_POLY_MARK, 1, 2, 0, {}},
        // Relaxed: one end is enough, and projections between -0.707 and 1.707 count.
        {JOT_POLY_MARK | JOT_POLY_RELAXED, 1, 2, 3, {{1, 3}, {2, 1}, {5, 3}}},
        {JOT_POLY_MARK | JOT_POLY_RELAXED, 2, 2, 0, {}},
    };
    for (const Case& c : cases) {
        Store s;
        std::vector<jotVertex*> v = ring_vertices(s, ring);
        for (jotVertex* x : v)
            x->point->work = 2;
        v.front()->point->work = c.first;
        v.back()->point->work = c.last;
        jotPolygonSetMark(77);
        jotPolygonSetMarkCount(5);
        std::vector<double> uv;
        for (const P2& p : ring) {
            uv.push_back(p.x);
            uv.push_back(p.y);
        }
        EXPECT_EQ(jotPolygonTriangulate(s.octree, c.flags | JOT_POLY_TEST_ONLY | JOT_POLY_TOLERANT,
                                        s.mesh, 7, v.data(), uv.data(), nullptr, nullptr),
                  0);
        EXPECT_EQ(jotPolygonMarkCount(), 5 + c.marked);
        std::set<std::pair<double, double>> want, got;
        for (const P2& p : c.got)
            want.insert({p.x, p.y});
        for (size_t i = 1; i + 1 < ring.size(); ++i)
            if (v[i]->point->work == 77)
                got.insert({ring[i].x, ring[i].y});
            else
                EXPECT_EQ(v[i]->point->work, 2u);
        EXPECT_EQ(got, want);
        EXPECT_TRUE(s.triangles().empty());
    }
    jotPolygonSetMark(0);
    jotPolygonSetMarkCount(0);
}

TEST(JotPolygon, TurnsAndCrossings) {
    double o[2] = {0, 0}, x[2] = {1, 0}, y[2] = {0, 1}, xy[2] = {1, 1}, far[2] = {2, 2};
    // (a - b) x (c - b) with b the corner.
    EXPECT_EQ(ijotTurn(x, o, y), 1);
    EXPECT_EQ(ijotTurn(y, o, x), -1);
    EXPECT_EQ(ijotTurn(xy, o, far), 0);
    // Segments c-a and d-b.
    double a[2] = {0, 0}, c[2] = {2, 2};
    double b1[2] = {0, 2}, d1[2] = {2, 0};
    EXPECT_EQ(ijotSegmentsCross(a, b1, c, d1), 5);
    double b2[2] = {1, 1}, d2[2] = {3, 1};
    EXPECT_EQ(ijotSegmentsCross(a, b2, c, d2), 2); // exactly at b
    double b3[2] = {3, 1}, d3[2] = {1, 1};
    EXPECT_EQ(ijotSegmentsCross(a, b3, c, d3), 1); // exactly at d
    double b4[2] = {2, 0}, d4[2] = {2, 4};
    EXPECT_EQ(ijotSegmentsCross(a, b4, c, d4), 3); // exactly at c
    double b5[2] = {-1, 1}, d5[2] = {1, -1};
    EXPECT_EQ(ijotSegmentsCross(a, b5, c, d5), 4); // exactly at a
    double b6[2] = {3, 0}, d6[2] = {4, 1};
    EXPECT_EQ(ijotSegmentsCross(a, b6, c, d6), 0); // parallel
    double b7[2] = {5, 0}, d7[2] = {5, 9};
    EXPECT_EQ(ijotSegmentsCross(a, b7, c, d7), 0); // apart
}

} // namespace
