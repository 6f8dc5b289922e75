// Convex hulls: the hull of random points contains every point (each lies on the inner side of
// every hull face's plane), its vertices are among the points, and it is a closed surface facing
// outward whose volume is positive; a cube's hull is the cube (area 6, volume 1); a flat or too
// small mesh stays as it was, and qhull's messages never reach the console.
#include "jot/jot_hull.h"

#include "jot/jot_strip.h"

#include "../japi_log_capture.h"
#include "jot_test_store.h"

#include <gtest/gtest.h>

#include <map>
#include <math.h>
#include <random>
#include <set>
#include <vector>

namespace {

using japi_test::FdCapture;
using japi_test::LogCapture;
using jot_test::Store;
using jot_test::Verbose;

struct V3 {
    double x, y, z;
};

V3 pos(const jotVertex* v) {
    return {v->point->xyz[0], v->point->xyz[1], v->point->xyz[2]};
}

V3 sub(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

std::vector<jotTriangle*> mesh_triangles(const jotMesh* m) {
    std::vector<jotTriangle*> r;
    for (jotTriangle* t = m->triangles; t; t = t->next)
        r.push_back(t);
    return r;
}

// Volume enclosed (divergence theorem; positive when the triangles face outward) and area.
double volume(const std::vector<jotTriangle*>& ts) {
    double v = 0;
    for (jotTriangle* t : ts)
        v += dot(pos(t->v[0]), cross(pos(t->v[1]), pos(t->v[2]))) / 6;
    return v;
}
double area(const std::vector<jotTriangle*>& ts) {
    double a = 0;
    for (jotTriangle* t : ts) {
        V3 c = cross(sub(pos(t->v[1]), pos(t->v[0])), sub(pos(t->v[2]), pos(t->v[0])));
        a += 0.5 * sqrt(dot(c, c));
    }
    return a;
}

// Every directed edge once and its reverse once: a closed, consistently oriented surface; and
// V - E + F = 2.
void expect_closed(const std::vector<jotTriangle*>& ts) {
    std::map<std::pair<jotPoint*, jotPoint*>, int> directed;
    std::set<jotPoint*> points;
    for (jotTriangle* t : ts)
        for (int e = 0; e < 3; ++e) {
            directed[{t->v[e]->point, t->v[(e + 1) % 3]->point}]++;
            points.insert(t->v[e]->point);
        }
    for (auto& [edge, n] : directed) {
        EXPECT_EQ(n, 1);
        auto back = directed.find({edge.second, edge.first});
        EXPECT_TRUE(back != directed.end() && back->second == 1);
    }
    long edges = (long)directed.size() / 2;
    EXPECT_EQ((long)points.size() - edges + (long)ts.size(), 2);
}

// Every point lies on the inner side of every face's plane (within float rounding).
void expect_contains(const std::vector<jotTriangle*>& ts, const std::vector<V3>& pts) {
    int outside = 0;
    for (jotTriangle* t : ts) {
        V3 a = pos(t->v[0]);
        V3 n = cross(sub(pos(t->v[1]), a), sub(pos(t->v[2]), a));
        double len = sqrt(dot(n, n));
        ASSERT_GT(len, 0);
        for (const V3& p : pts)
            if (dot(n, sub(p, a)) / len > 1e-5)
                ++outside;
    }
    EXPECT_EQ(outside, 0);
}

std::vector<V3> random_points(std::mt19937& rng, int n) {
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<V3> r;
    for (int i = 0; i < n; ++i)
        r.push_back({u(rng), u(rng), u(rng)});
    return r;
}

// Adds triangles on consecutive triples of the points.
void soup(Store& s, jotMesh* m, const std::vector<V3>& pts) {
    for (size_t i = 0; i + 2 < pts.size(); i += 3)
        jotTriangleAdd(s.octree, m, s.v((float)pts[i].x, (float)pts[i].y, (float)pts[i].z),
                       s.v((float)pts[i + 1].x, (float)pts[i + 1].y, (float)pts[i + 1].z),
                       s.v((float)pts[i + 2].x, (float)pts[i + 2].y, (float)pts[i + 2].z));
}

const float kCube[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
const int kCubeFaces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                               {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}};

// A closed unit cube in the mesh, its vertices carrying outward-ish normals when `normals`.
void cube(Store& s, jotMesh* m, bool normals, float shift = 0) {
    for (auto& f : kCubeFaces) {
        jotVertex* v[3];
        for (int k = 0; k < 3; ++k) {
            float p[3] = {kCube[f[k]][0] + shift, kCube[f[k]][1], kCube[f[k]][2]};
            float n[3] = {kCube[f[k]][0] - 0.5f, kCube[f[k]][1] - 0.5f, kCube[f[k]][2] - 0.5f};
            v[k] = jotVertexInsert(s.octree, normals ? JOT_ATTR_NORMAL : 0, p, n, nullptr, nullptr);
        }
        jotTriangleAdd(s.octree, m, v[0], v[1], v[2]);
    }
}

TEST(JotHull, RandomPointsLieInsideTheirHull) {
    std::mt19937 rng(42);
    for (int round = 0; round < 5; ++round) {
        Store s;
        std::vector<V3> pts = random_points(rng, 60 + 90 * round);
        soup(s, s.mesh, pts);
        int before = s.mesh->triangle_count;
        Verbose vb(JOT_VERBOSE_PROGRESS);
        LogCapture log;
        jotOctreeBoundingVolume(s.octree, JOT_ALL_GROUPS);
        std::vector<jotTriangle*> hull = mesh_triangles(s.mesh);
        ASSERT_FALSE(hull.empty());
        expect_closed(hull);
        expect_contains(hull, pts);
        EXPECT_GT(volume(hull), 0);
        std::set<std::array<float, 3>> given;
        for (const V3& p : pts)
            given.insert({(float)p.x, (float)p.y, (float)p.z});
        for (jotTriangle* t : hull)
            for (jotVertex* v : t->v) {
                EXPECT_TRUE(given.count({v->point->xyz[0], v->point->xyz[1], v->point->xyz[2]}));
                EXPECT_EQ(v->flags, 0);
            }
        char want[128];
        snprintf(want, sizeof want,
                 "jotOctreeBoundingVolume with %d triangles - %4.1f%% Reduction\n", before,
                 (before - (int)hull.size()) * 100.0 / before);
        EXPECT_EQ(log.text(), want);
        EXPECT_EQ(jotOperationGet(), JOT_OP_NONE);
        // The numbering of the points is gone again.
        for (jotTriangle* t : hull)
            for (jotVertex* v : t->v)
                EXPECT_EQ(v->point->work, 0u);
    }
}

TEST(JotHull, TheHullsVerticesAreExactlyTheExtremePoints) {
    // Points on the unit sphere are all extreme; points within radius 0.5 are none.
    std::mt19937 rng(7);
    std::normal_distribution<double> g(0, 1);
    std::vector<V3> sphere, all;
    for (int i = 0; i < 60; ++i) {
        V3 d = {g(rng), g(rng), g(rng)};
        double l = sqrt(dot(d, d));
        sphere.push_back({(float)(d.x / l), (float)(d.y / l), (float)(d.z / l)});
    }
    all = sphere;
    for (int i = 0; i < 40; ++i) {
        V3 d = {g(rng), g(rng), g(rng)};
        double l = sqrt(dot(d, d));
        double r = 0.5 * (i + 1) / 40.0;
        all.push_back({(float)(r * d.x / l), (float)(r * d.y / l), (float)(r * d.z / l)});
    }
    std::shuffle(all.begin(), all.end(), rng);
    Store s;
    std::vector<float> buffer;
    for (const V3& p : all) {
        buffer.push_back((float)p.x);
        buffer.push_back((float)p.y);
        buffer.push_back((float)p.z);
    }
    ASSERT_EQ(jotConvexHull(s.octree, s.mesh, buffer.data(), (int)all.size()), 0);
    std::vector<jotTriangle*> hull = mesh_triangles(s.mesh);
    expect_closed(hull);
    expect_contains(hull, all);
    std::set<std::array<float, 3>> got, want;
    for (jotTriangle* t : hull)
        for (jotVertex* v : t->v)
            got.insert({v->point->xyz[0], v->point->xyz[1], v->point->xyz[2]});
    for (const V3& p : sphere)
        want.insert({(float)p.x, (float)p.y, (float)p.z});
    EXPECT_EQ(got, want);
    // A closed triangulated surface on V vertices has 2V - 4 triangles.
    EXPECT_EQ(hull.size(), 2 * sphere.size() - 4);
}

TEST(JotHull, ACubeIsItsOwnHull) {
    Store s;
    jotMesh* m = jotMeshFind(s.group, nullptr, JOT_ATTR_NORMAL);
    cube(s, m, true);
    std::map<jotPoint*, int> points_before;
    for (jotTriangle* t : mesh_triangles(m))
        for (jotVertex* v : t->v)
            points_before[v->point]++;
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    jotOctreeBoundingVolume(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(log.text(), "jotOctreeBoundingVolume with 12 triangles -  0.0% Reduction\n");
    std::vector<jotTriangle*> hull = mesh_triangles(m);
    EXPECT_EQ(hull.size(), 12u);
    EXPECT_EQ(m->triangle_count, 12);
    expect_closed(hull);
    EXPECT_NEAR(area(hull), 6.0, 1e-12);
    EXPECT_NEAR(volume(hull), 1.0, 1e-12);
    // Plain vertices on the points the cube stood on.
    EXPECT_EQ(m->attr_flags, 0);
    for (jotTriangle* t : hull)
        for (jotVertex* v : t->v) {
            EXPECT_EQ(v->flags, 0);
            EXPECT_TRUE(points_before.count(v->point));
        }
    // Each triangle lies in one face of the cube: its normal is an axis.
    for (jotTriangle* t : hull) {
        float m = fmaxf(fabsf(t->normal[0]), fmaxf(fabsf(t->normal[1]), fabsf(t->normal[2])));
        EXPECT_FLOAT_EQ(m, 1.0f);
    }
}

TEST(JotHull, AFlatMeshStaysAsItWasAndQhullKeepsQuiet) {
    Store s;
    jotTriangle* a = s.tri(0, 0, 0, 1, 0, 0, 1, 1, 0);
    jotTriangle* b = s.tri(0, 0, 0, 1, 1, 0, 0, 1, 0);
    std::string out, err;
    {
        FdCapture o(1), e(2);
        jotOctreeBoundingVolume(s.octree, JOT_ALL_GROUPS);
        out = o.text();
        err = e.text();
    }
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(mesh_triangles(s.mesh), (std::vector<jotTriangle*>{b, a}));
    EXPECT_EQ(s.mesh->triangle_count, 2);
    // Linked again: each has the other as its one neighbour, and is in its vertices' use lists.
    for (jotTriangle* t : {a, b}) {
        ASSERT_NE(t->neighbours, nullptr);
        EXPECT_EQ(t->neighbours->next, nullptr);
        EXPECT_EQ(t->neighbours->triangle, t == a ? b : a);
        for (jotVertex* v : t->v)
            EXPECT_NE(jotTagListFind(v->uses, t, JOT_USE_TRIANGLE), nullptr);
    }
    for (jotTriangle* t : {a, b})
        for (jotVertex* v : t->v)
            EXPECT_EQ(v->point->work, 0u);
}

TEST(JotHull, ThreePointsStayWithoutQhull) {
    Store s;
    jotTriangle* a = s.tri(0, 0, 0, 1, 0, 0, 0, 1, 0);
    jotOctreeBoundingVolume(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(mesh_triangles(s.mesh), std::vector<jotTriangle*>{a});
    EXPECT_EQ(a->v[0]->point->work, 0u);
}

TEST(JotHull, EveryMeshIsTakenOnItsOwn) {
    // A flat mesh fails in qhull and stays; the cube beside it in the same group still gets its
    // hull; a cube in a group of another key is not touched.
    Store s;
    jotMesh* flat = s.mesh;
    s.tri(5, 0, 0, 6, 0, 0, 6, 1, 0);
    s.tri(5, 0, 0, 6, 1, 0, 5, 1, 0);
    int dummy_appearance = 0;
    jotMesh* solid = jotMeshFind(s.group, &dummy_appearance, 0);
    cube(s, solid, false);
    jotTriangle* one_face = solid->triangles;
    jotGroup* other = jotGroupGet(s.object, 1.0f, -1.0f, nullptr);
    jotMesh* kept = jotMeshFind(other, nullptr, 0);
    cube(s, kept, false, 10);
    std::vector<jotTriangle*> kept_before = mesh_triangles(kept);
    std::vector<jotTriangle*> flat_before = mesh_triangles(flat);
    jotOctreeBoundingVolume(s.octree, 0.0f);
    EXPECT_EQ(mesh_triangles(flat), flat_before);
    EXPECT_EQ(mesh_triangles(kept), kept_before);
    std::vector<jotTriangle*> hull = mesh_triangles(solid);
    EXPECT_EQ(hull.size(), 12u);
    EXPECT_NEAR(volume(hull), 1.0, 1e-12);
    for (jotTriangle* t : hull)
        EXPECT_NE(t, one_face); // the old triangles are gone
}

TEST(JotHull, AHullDropsTheMeshsStrips) {
    Store s;
    cube(s, s.mesh, false);
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    s.mesh->list_valid = JOT_LISTS_TRIANGLES;
    ASSERT_TRUE(s.mesh->strips || s.mesh->fans || s.mesh->lone_triangles);
    jotOctreeBoundingVolume(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(s.mesh->strips, nullptr);
    EXPECT_EQ(s.mesh->fans, nullptr);
    EXPECT_EQ(s.mesh->lone_triangles, nullptr);
    EXPECT_EQ(s.mesh->list_valid & JOT_LISTS_TRIANGLES, 0);
}

TEST(JotHull, FailuresAddNothing) {
    Store s;
    float flat[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    float line[15] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    float tetra[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::string out, err;
    {
        FdCapture o(1), e(2);
        EXPECT_EQ(jotConvexHull(s.octree, s.mesh, flat, 4), -1);
        EXPECT_EQ(jotConvexHull(s.octree, s.mesh, line, 5), -1);
        EXPECT_EQ(jotConvexHull(s.octree, s.mesh, tetra, 3), -1);
        EXPECT_EQ(jotConvexHull(s.octree, s.mesh, tetra, 0), -1);
        out = o.text();
        err = e.text();
    }
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(jotConvexHull(s.octree, s.mesh, nullptr, 4), -1);
    EXPECT_EQ(jotConvexHull(s.octree, nullptr, tetra, 4), -1);
    EXPECT_EQ(s.mesh->triangles, nullptr);
    // qhull is left in no state of its own: a sound call right after works.
    ASSERT_EQ(jotConvexHull(s.octree, s.mesh, tetra, 4), 0);
    std::vector<jotTriangle*> hull = mesh_triangles(s.mesh);
    EXPECT_EQ(hull.size(), 4u);
    expect_closed(hull);
    EXPECT_NEAR(volume(hull), 1.0 / 6, 1e-12);
}

TEST(JotHull, NothingSelectedDoesNothing) {
    Store s;
    cube(s, s.mesh, false);
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    jotOctreeBoundingVolume(s.octree, 3.0f);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(s.mesh->triangle_count, 12);
    jotOctreeBoundingVolume(nullptr, JOT_ALL_GROUPS);
    float buffer[3 * 8];
    jotMeshBoundingVolume(s.octree, nullptr, buffer);
    jotMeshBoundingVolume(nullptr, s.mesh, buffer);
    jotMeshBoundingVolume(s.octree, s.mesh, nullptr);
    EXPECT_EQ(s.mesh->triangle_count, 12);
}

} // namespace
