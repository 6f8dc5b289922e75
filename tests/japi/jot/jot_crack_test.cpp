// Crack weld: the segment search against a brute-force scan, cubes whose faces were meshed
// separately (mismatched points along every edge) closing into a closed 2-manifold of the cube's
// volume, a ring crack closing on itself, and the gap, angle and snap limits on two squares.
#include "jot/jot_weld.h"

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

// Edge use counts of the selected triangles: unordered point pairs, and directed pairs.
struct EdgeCensus {
    std::map<std::pair<jotPoint*, jotPoint*>, int> undirected;
    std::map<std::pair<jotPoint*, jotPoint*>, int> directed;
    std::set<jotPoint*> points;
    int triangles = 0;
};

EdgeCensus census(const Store& s) {
    EdgeCensus c;
    for (jotTriangle* t : s.triangles()) {
        ++c.triangles;
        for (int e = 0; e < 3; ++e) {
            jotPoint* a = t->v[e]->point;
            jotPoint* b = t->v[(e + 1) % 3]->point;
            c.points.insert(a);
            c.directed[{a, b}]++;
            c.undirected[{std::min(a, b), std::max(a, b)}]++;
        }
    }
    return c;
}

// Volume enclosed by the triangles (divergence theorem), positive for outward winding.
double enclosed_volume(const Store& s) {
    double v = 0;
    for (jotTriangle* t : s.triangles()) {
        const float* a = t->v[0]->point->xyz;
        const float* b = t->v[1]->point->xyz;
        const float* c = t->v[2]->point->xyz;
        v += ((double)a[0] * ((double)b[1] * c[2] - (double)b[2] * c[1]) -
              (double)a[1] * ((double)b[0] * c[2] - (double)b[2] * c[0]) +
              (double)a[2] * ((double)b[0] * c[1] - (double)b[1] * c[0])) /
             6.0;
    }
    return v;
}

double total_area(const Store& s) {
    double area = 0;
    for (jotTriangle* t : s.triangles()) {
        const float* a = t->v[0]->point->xyz;
        const float* b = t->v[1]->point->xyz;
        const float* c = t->v[2]->point->xyz;
        double u[3], w[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = (double)b[i] - a[i];
            w[i] = (double)c[i] - a[i];
        }
        double x = u[1] * w[2] - u[2] * w[1], y = u[2] * w[0] - u[0] * w[2],
               z = u[0] * w[1] - u[1] * w[0];
        area += 0.5 * sqrt(x * x + y * y + z * z);
    }
    return area;
}

// The unit cube [0,1]^3, each face meshed on its own as an n x n grid (n per face: x=0, x=1,
// y=0, y=1, z=0, z=1), wound outward. Faces of different n meet along edges with different
// points; points of equal coordinates are one point.
void build_split_cube(Store& s, const int n[6]) {
    for (int f = 0; f < 6; ++f) {
        int axis = f / 2, value = f % 2;
        int b = (axis + 1) % 3, c = (axis + 2) % 3;
        int m = n[f];
        auto at = [&](int i, int j) {
            float p[3];
            p[axis] = (float)value;
            p[b] = (float)i / (float)m;
            p[c] = (float)j / (float)m;
            return s.v(p[0], p[1], p[2]);
        };
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j) {
                jotVertex* p00 = at(i, j);
                jotVertex* p10 = at(i + 1, j);
                jotVertex* p11 = at(i + 1, j + 1);
                jotVertex* p01 = at(i, j + 1);
                // e_b x e_c = e_axis: this order faces +axis, the reverse -axis.
                if (value == 1) {
                    jotTriangleAdd(s.octree, s.mesh, p00, p10, p11);
                    jotTriangleAdd(s.octree, s.mesh, p00, p11, p01);
                } else {
                    jotTriangleAdd(s.octree, s.mesh, p00, p11, p10);
                    jotTriangleAdd(s.octree, s.mesh, p00, p01, p11);
                }
            }
    }
}

TEST(JotCrackSearch, NearestToSegmentMatchesBruteForce) {
    Store s;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0, 1);
    std::vector<jotPoint*> pts;
    for (int i = 0; i < 3000; ++i)
        pts.push_back(s.v(u(rng), u(rng), u(rng))->point);
    // A point with no vertex right on the segment never counts.
    jotPoint* bare = s.p(0.25f, 0.25f, 0.25f);
    jotSetWeldOptions(0.05f, 0.005f, 0.9659f, 0.7071f);
    for (int q = 0; q < 60; ++q) {
        jotPoint* A = pts[q];
        jotPoint* B = pts[q + 100];
        float a = q % 3 == 0 ? 0.0f : 0.2f, b = q % 2 == 0 ? 1.0f : 0.7f;
        // Short stretches too: points within the tolerance may lie outside their own box.
        if (q % 4 == 3) {
            a = 0.4f;
            b = 0.43f;
        }
        double d[3], dd = 0;
        for (int i = 0; i < 3; ++i) {
            d[i] = (double)B->xyz[i] - A->xyz[i];
            dd += d[i] * d[i];
        }
        jotPoint* want = nullptr;
        double want2 = 0.05 * 0.05;
        for (jotPoint* p : pts) {
            if (p == A || p == B)
                continue;
            double w[3], t = 0, ww = 0;
            for (int i = 0; i < 3; ++i) {
                w[i] = (double)p->xyz[i] - A->xyz[i];
                t += w[i] * d[i];
                ww += w[i] * w[i];
            }
            t /= dd;
            double perp2 = ww - t * t * dd;
            if (t < a || t > b || perp2 >= want2)
                continue;
            want = p;
            want2 = perp2;
        }
        float dist = -1;
        jotPoint* got = jotNearestToSegment(A, B, s.octree, a, b, &dist);
        ASSERT_EQ(got, want) << q;
        EXPECT_NE(got, bare);
        if (want)
            EXPECT_NEAR(dist, sqrt(want2), 1e-6) << q;
        else
            EXPECT_FLOAT_EQ(dist, 0.05f);
    }
    // An empty stretch finds nothing and answers the tolerance.
    float dist = 0;
    EXPECT_EQ(jotNearestToSegment(pts[0], pts[1], s.octree, 0.5f, 0.5f, &dist), nullptr);
    EXPECT_FLOAT_EQ(dist, 0.05f);
    jotSetWeldOptions(0.001f, 0.0001f, 0.9659f, 0.7071f);
}

TEST(JotCrackSearch, BoundaryAlongPicksByDirection) {
    Store s;
    // A fan of three triangles around c: its boundary neighbours are e0 and e3 (first and last
    // spoke); the inner spokes are shared.
    jotVertex* c = s.v(0, 0, 0);
    jotVertex* e[4] = {s.v(1, 0, 0), s.v(0.5f, 0.8f, 0), s.v(-0.5f, 0.8f, 0), s.v(-1, 0.05f, 0)};
    for (int i = 0; i < 3; ++i)
        jotTriangleAdd(s.octree, s.mesh, c, e[i], e[i + 1]);
    jotPoint* P = s.p(5, 0, 0);
    jotPoint* Q = s.p(4, 0, 0);
    // Along +x: e0 (cosine 1); along -x: e3 by absolute or signed cosine.
    EXPECT_EQ(jotBoundaryAlong(P, Q, JOT_ALL_GROUPS, c->point, 0), e[0]->point);
    EXPECT_EQ(jotBoundaryAlong(Q, P, JOT_ALL_GROUPS, c->point, 0), e[3]->point);
    EXPECT_EQ(jotBoundaryAlong(P, Q, JOT_ALL_GROUPS, c->point, 1), e[0]->point);
    // Along +y nothing is parallel enough for the absolute test, and only e3 and e0 are
    // boundary neighbours (both at cosine about 0, above -0.34).
    jotPoint* Y = s.p(4, 1, 0);
    EXPECT_EQ(jotBoundaryAlong(Y, Q, JOT_ALL_GROUPS, c->point, 1), nullptr);
    EXPECT_EQ(jotBoundaryAlong(Y, Q, JOT_ALL_GROUPS, c->point, 0), e[3]->point);
    // Along (-1, -1): e0 at cosine -0.71 and e3 at about 0.67.
    jotPoint* D = s.p(3, -1, 0);
    EXPECT_EQ(jotBoundaryAlong(D, Q, JOT_ALL_GROUPS, c->point, 0), e[3]->point);
}

TEST(JotCrackInput, NullArgumentsDoNothing) {
    Store s;
    jotPoint* a = s.tri(0, 0, 0, 1, 0, 0, 0, 1, 0)->v[0]->point;
    float dist = 0;
    EXPECT_EQ(jotNearestToSegment(nullptr, a, s.octree, 0, 1, &dist), nullptr);
    EXPECT_FLOAT_EQ(dist, jotWeldTolerance());
    EXPECT_EQ(jotNearestToSegment(a, a, nullptr, 0, 1, nullptr), nullptr);
    EXPECT_EQ(jotBoundaryAlong(nullptr, a, JOT_ALL_GROUPS, a, 0), nullptr);
    jotWeldRecord* list = nullptr;
    EXPECT_EQ(jotWeldTrace(s.octree, JOT_ALL_GROUPS, a, nullptr, a, a, &list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(jotWeldZip(s.octree, JOT_ALL_GROUPS, nullptr, a, a, a), 0);
    EXPECT_EQ(jotPointWeld(s.octree, JOT_ALL_GROUPS, nullptr, 1), 0);
    EXPECT_EQ(jotPointWeld(nullptr, JOT_ALL_GROUPS, a, 1), 0);
    EXPECT_EQ(jotGroupWeldTriangles(nullptr, JOT_ALL_GROUPS), 0);
    EXPECT_EQ(s.triangles().size(), 1u);
}

struct CubeCase {
    int n[6];
};

class JotCrackCube : public ::testing::TestWithParam<CubeCase> {};

TEST_P(JotCrackCube, WeldClosesSplitCube) {
    Store s;
    build_split_cube(s, GetParam().n);
    EdgeCensus before = census(s);
    int open = 0;
    for (auto& [edge, uses] : before.undirected)
        open += uses == 1;
    ASSERT_GT(open, 0) << "the faces must not match before the weld";
    double area_before = total_area(s);

    int welds = jotGroupWeldTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_GE(welds, 1);

    EdgeCensus after = census(s);
    for (auto& [edge, uses] : after.undirected)
        ASSERT_EQ(uses, 2) << edge.first->xyz[0] << "," << edge.first->xyz[1] << ","
                           << edge.first->xyz[2] << " - " << edge.second->xyz[0] << ","
                           << edge.second->xyz[1] << "," << edge.second->xyz[2];
    // Consistent winding: every directed edge once, its reverse once.
    for (auto& [edge, uses] : after.directed) {
        EXPECT_EQ(uses, 1);
        EXPECT_EQ(after.directed.count({edge.second, edge.first}), 1u);
    }
    long V = (long)after.points.size(), E = (long)after.undirected.size(), F = after.triangles;
    EXPECT_EQ(V - E + F, 2);
    EXPECT_NEAR(enclosed_volume(s), 1.0, 1e-5);
    EXPECT_NEAR(total_area(s), area_before, 1e-5);
    EXPECT_NEAR(total_area(s), 6.0, 1e-5);
    // The weld leaves every work word at 0 and its queue empty.
    for (jotPoint* p : after.points)
        EXPECT_EQ(p->work, 0u);
    EXPECT_EQ(jotQueueFirst(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, JotCrackCube,
    ::testing::Values(CubeCase{{2, 2, 2, 2, 2, 5}}, CubeCase{{2, 2, 3, 3, 4, 4}},
                      CubeCase{{1, 2, 3, 4, 5, 6}}, CubeCase{{3, 6, 4, 2, 6, 3}},
                      CubeCase{{7, 3, 5, 2, 4, 1}}, CubeCase{{8, 3, 5, 7, 2, 9}},
                      CubeCase{{10, 11, 12, 13, 14, 15}}, CubeCase{{16, 5, 9, 4, 11, 3}}));

TEST(JotCrackCubes, RandomFaceGridsClose) {
    // Face grids of 1 to 14 cells a side drawn at random: every cube closes.
    std::mt19937 rng(5);
    for (int k = 0; k < 40; ++k) {
        int n[6];
        for (int& x : n)
            x = 1 + (int)(rng() % 14);
        Store s;
        build_split_cube(s, n);
        jotGroupWeldTriangles(s.octree, JOT_ALL_GROUPS);
        EdgeCensus c = census(s);
        int bad = 0;
        for (auto& [edge, uses] : c.undirected)
            bad += uses != 2;
        long V = (long)c.points.size(), E = (long)c.undirected.size(), F = c.triangles;
        std::string grids;
        for (int x : n)
            grids += std::to_string(x) + " ";
        EXPECT_EQ(bad, 0) << grids;
        EXPECT_EQ(V - E + F, 2) << grids;
        EXPECT_NEAR(enclosed_volume(s), 1.0, 1e-5) << grids;
    }
}

TEST(JotCrackStrip, RandomSeamsClose) {
    // Two strips of unit width facing each other across a gap below the tolerance, each with its
    // own irregular points along the seam: the seam closes, nothing turns over, and the area
    // stays the strips' plus the gap's.
    std::mt19937 rng(9);
    auto u = [&] { return rng() / 4294967296.0; };
    for (int k = 0; k < 150; ++k) {
        Store s;
        float g = (float)(0.0009 * u());
        int na = 1 + (int)(rng() % 8), nb = 1 + (int)(rng() % 8);
        std::vector<float> xa = {0}, xb = {0};
        for (int i = 1; i < na; ++i)
            xa.push_back((float)((i + 0.6 * (u() - 0.5)) / na));
        for (int i = 1; i < nb; ++i)
            xb.push_back((float)((i + 0.6 * (u() - 0.5)) / nb));
        xa.push_back(1);
        xb.push_back(1);
        for (int i = 0; i < na; ++i) {
            s.tri(xa[i], -1, 0, xa[i + 1], -1, 0, xa[i + 1], 0, 0);
            s.tri(xa[i], -1, 0, xa[i + 1], 0, 0, xa[i], 0, 0);
        }
        for (int i = 0; i < nb; ++i) {
            s.tri(xb[i], g, 0, xb[i + 1], g, 0, xb[i + 1], 1, 0);
            s.tri(xb[i], g, 0, xb[i + 1], 1, 0, xb[i], 1, 0);
        }
        jotGroupWeldTriangles(s.octree, JOT_ALL_GROUPS);
        EdgeCensus c = census(s);
        int crowded = 0, seam = 0;
        for (auto& [edge, uses] : c.undirected) {
            crowded += uses > 2;
            seam += uses == 1 && fabs(edge.first->xyz[1]) < 0.001f &&
                    fabs(edge.second->xyz[1]) < 0.001f;
        }
        double area = 0;
        int turned = 0;
        for (jotTriangle* t : s.triangles()) {
            area += jot_test::xy_area(t);
            turned += jot_test::xy_area(t) <= 0;
        }
        EXPECT_EQ(crowded, 0) << k;
        EXPECT_EQ(seam, 0) << k;
        EXPECT_EQ(turned, 0) << k;
        EXPECT_NEAR(area, 2.0 + g, 1e-3) << k;
    }
}

// Two unit squares in the xy plane, the second beyond x = 1 + gap; the first has a point at
// (1, m1) on its facing edge, the second one at (1 + gap, m2).
void build_squares(Store& s, float gap, float m1, float m2) {
    float g = 1 + gap;
    s.tri(0, 0, 0, 1, 0, 0, 1, m1, 0);
    s.tri(0, 0, 0, 1, m1, 0, 0, 1, 0);
    s.tri(0, 1, 0, 1, m1, 0, 1, 1, 0);
    s.tri(g, 0, 0, g + 1, 0, 0, g, m2, 0);
    s.tri(g, m2, 0, g + 1, 0, 0, g + 1, 1, 0);
    s.tri(g, m2, 0, g + 1, 1, 0, g, 1, 0);
}

// Boundary edges that run along the crack (both ends within the gap's band around x = 1).
int crack_edges(const Store& s, float gap) {
    int n = 0;
    for (auto& [edge, uses] : census(s).undirected) {
        auto in_band = [&](const jotPoint* p) {
            return p->xyz[0] > 1 - 1e-4f && p->xyz[0] < 1 + gap + 1e-4f;
        };
        n += uses == 1 && in_band(edge.first) && in_band(edge.second);
    }
    return n;
}

TEST(JotCrackSquares, NarrowGapIsWeldedWideGapIsNot) {
    Verbose vb(JOT_VERBOSE_PROGRESS);
    {
        Store s;
        build_squares(s, 0.0005f, 0.5f, 0.5f);
        ASSERT_EQ(crack_edges(s, 0.0005f), 4);
        LogCapture log;
        int welds = jotGroupWeldTriangles(s.octree, JOT_ALL_GROUPS);
        EXPECT_GE(welds, 1);
        EXPECT_EQ(crack_edges(s, 0.0005f), 0);
        EXPECT_NE(log.text().find("jotGroupWeldTriangles with 10 points - "), std::string::npos);
        EXPECT_NE(log.text().find(std::to_string(welds) + " welds made\n"), std::string::npos);
        // The facing points became shared: 10 points in use before, 7 after.
        EXPECT_EQ(census(s).points.size(), 7u);
        EXPECT_NEAR(total_area(s), 2.0, 1e-3);
    }
    {
        Store s;
        build_squares(s, 0.002f, 0.5f, 0.5f);
        LogCapture log;
        EXPECT_EQ(jotGroupWeldTriangles(s.octree, JOT_ALL_GROUPS), 0);
        EXPECT_EQ(crack_edges(s, 0.002f), 4);
        EXPECT_NE(log.text().find("0 welds made\n"), std::string::npos);
    }
}

// Points on the welded seam near its middle.
int seam_points_near_middle(const EdgeCensus& c) {
    int n = 0;
    for (jotPoint* p : c.points)
        n += p->xyz[0] > 0.9999f && p->xyz[0] < 1.0004f && fabs(p->xyz[1] - 0.5f) < 0.001f;
    return n;
}

TEST(JotCrackSquares, NearEndIsJoinedFartherPointIsInserted) {
    // The second square's facing point is 0.00005 from the first's point (1, 0.5): joined to it.
    {
        Store s;
        build_squares(s, 0.0003f, 0.5f, 0.50005f);
        EXPECT_GE(jotGroupWeldTriangles(s.octree, JOT_ALL_GROUPS), 1);
        EXPECT_EQ(crack_edges(s, 0.0003f), 0);
        EdgeCensus c = census(s);
        EXPECT_EQ(c.points.size(), 7u);
        EXPECT_EQ(seam_points_near_middle(c), 1) << "joined, not inserted";
    }
    // 0.0003 away it is inserted into the facing edge next to (1, 0.5).
    {
        Store s;
        build_squares(s, 0.0003f, 0.5f, 0.5003f);
        EXPECT_GE(jotGroupWeldTriangles(s.octree, JOT_ALL_GROUPS), 1);
        EXPECT_EQ(crack_edges(s, 0.0003f), 0);
        EdgeCensus c = census(s);
        EXPECT_EQ(c.points.size(), 8u);
        EXPECT_EQ(seam_points_near_middle(c), 2);
        EXPECT_NEAR(total_area(s), 2.0, 1e-3);
    }
}

TEST(JotCrackSquares, SteepFacingEdgesAreLeftOpen) {
    // The second mesh's facing edge leans 20 degrees away from the first's.
    const double rad = 20.0 * M_PI / 180.0;
    for (bool steep : {true, false}) {
        double a = steep ? rad : 0.0;
        Store s;
        s.tri(0, 0, 0, 1, 0, 0, 1, 1, 0);
        s.tri(0, 0, 0, 1, 1, 0, 0, 1, 0);
        float g = 1.0003f;
        float tx = (float)(g + sin(a)), ty = (float)cos(a);
        s.tri(g, 0, 0, g + 1, 0, 0, tx, ty, 0);
        s.tri(tx, ty, 0, g + 1, 0, 0, tx + 1, ty, 0);
        int welds = jotGroupWeldTriangles(s.octree, JOT_ALL_GROUPS);
        if (steep)
            EXPECT_EQ(welds, 0);
        else
            EXPECT_GE(welds, 1);
    }
}

TEST(JotCrackStrip, JoinsOnBothSidesOfTheFirstZip) {
    // Two strips along x facing each other across y = 0 with their facing points 0.00005 apart
    // (within the snap distance): every facing pair is joined. The longest facing edges (x from
    // 2 to 4) score best, so the zip starts there and runs both ways.
    const float xs[] = {0, 1, 2, 4, 5, 6};
    const float g = 0.00005f;
    Store s;
    for (int i = 0; i + 1 < 6; ++i) {
        float a = xs[i], b = xs[i + 1];
        s.tri(a, -1, 0, b, -1, 0, b, 0, 0);
        s.tri(a, -1, 0, b, 0, 0, a, 0, 0);
        s.tri(a, g, 0, b, g, 0, b, 1, 0);
        s.tri(a, g, 0, b, 1, 0, a, 1, 0);
    }
    ASSERT_EQ(census(s).points.size(), 24u);
    EXPECT_GE(jotGroupWeldTriangles(s.octree, JOT_ALL_GROUPS), 1);
    EdgeCensus c = census(s);
    EXPECT_EQ(c.points.size(), 18u);
    int open = 0;
    for (auto& [edge, uses] : c.undirected) {
        ASSERT_LE(uses, 2);
        if (uses == 1) {
            ++open;
            // Only the outer rim stays open: no open edge runs along the seam.
            EXPECT_FALSE(fabs(edge.first->xyz[1]) < 0.001f && fabs(edge.second->xyz[1]) < 0.001f)
                << edge.first->xyz[0] << " - " << edge.second->xyz[0];
        }
    }
    EXPECT_EQ(open, 14);
    for (auto& [edge, uses] : c.directed)
        EXPECT_EQ(uses, 1);
    double area = 0;
    for (jotTriangle* t : s.triangles())
        area += jot_test::xy_area(t);
    EXPECT_NEAR(area, 12.0, 1e-3);
}

TEST(JotCrackRing, RingCrackClosesOnItself) {
    // A fan disc of radius 1 inside an annulus whose inner ring lies 0.0004 farther out, both
    // with 12 points on the crack: after the weld one disc with only the outer rim open.
    Store s;
    const int n = 12;
    jotVertex* centre = s.v(0, 0, 0);
    std::vector<jotVertex*> in(n), mid(n), out(n);
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        in[i] = s.v((float)cos(a), (float)sin(a), 0);
        mid[i] = s.v((float)(1.0004 * cos(a)), (float)(1.0004 * sin(a)), 0);
        out[i] = s.v((float)(2 * cos(a)), (float)(2 * sin(a)), 0);
    }
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        jotTriangleAdd(s.octree, s.mesh, centre, in[i], in[j]);
        jotTriangleAdd(s.octree, s.mesh, mid[i], out[i], out[j]);
        jotTriangleAdd(s.octree, s.mesh, mid[i], out[j], mid[j]);
    }
    EXPECT_GE(jotGroupWeldTriangles(s.octree, JOT_ALL_GROUPS), 1);
    EdgeCensus c = census(s);
    int open = 0;
    for (auto& [edge, uses] : c.undirected) {
        ASSERT_LE(uses, 2);
        if (uses == 1) {
            ++open;
            EXPECT_NEAR(hypot(edge.first->xyz[0], edge.first->xyz[1]), 2.0, 1e-5);
        }
    }
    EXPECT_EQ(open, n);
    long V = (long)c.points.size(), E = (long)c.undirected.size(), F = c.triangles;
    EXPECT_EQ(V - E + F, 1);
}

} // namespace
