// Decimation and edge reduction: ring errors against hand-computed heights and chord distances,
// the feature split of a ridge, the cube corner that never goes, line merging against the chord
// distance, edge collapse keeping the corner; a flat grid down to its corner triangles and a sphere
// kept within the tolerance, closed and outward.
#include "jot/jot_decimate.h"

#include "../japi_log_capture.h"
#include "jot/jot_polygon.h"
#include "jot/jot_strip.h"
#include "jot_test_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace {

using japi_test::LogCapture;
using jot_test::Store;
using jot_test::Verbose;

// Restores the process-wide settings the tests change.
struct Settings {
    Settings() { jotSetEdgeReduceLength(0); }
    ~Settings() {
        jotSetDecimateOptions(0, 0, 0, 0, JOT_DECIMATE_DEFAULT_FEATURE);
        jotSetEdgeReduceLength(0);
    }
};

// n x n unit squares in z = 0, each split along its diagonal from (i, j) to (i+1, j+1), facing +z.
void grid(Store& s, int n) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            float x = (float)i, y = (float)j;
            s.tri(x, y, 0, x + 1, y, 0, x + 1, y + 1, 0);
            s.tri(x, y, 0, x + 1, y + 1, 0, x, y + 1, 0);
        }
}

// The error of the point's rings (mode 1 lets every ring through), or -1 when it has none.
float point_error(Store& s, jotPoint* p) {
    jotGroupClearTriangleMarks(s.octree, JOT_ALL_GROUPS);
    float e = -1;
    int mode = 0;
    jotDecimateOptionsGet(&mode, nullptr, nullptr, nullptr, nullptr);
    jotRing* rings = jotPointRings(mode, s.octree, JOT_ALL_GROUPS, p, &e);
    if (!rings)
        return -1;
    jotRingsReset(rings);
    jotRingsFree(rings);
    return e;
}

TEST(JotDecimateRings, FlatGridInteriorBorderAndCorner) {
    Settings keep;
    Store s;
    grid(s, 4);
    jotSetDecimateOptions(JOT_DECIMATE_ANY_ERROR, 0, 0.001f, 0.001f, JOT_DECIMATE_DEFAULT_FEATURE);
    EXPECT_FLOAT_EQ(point_error(s, s.p(2, 2, 0)), 0.0f); // interior: in its ring's plane
    EXPECT_FLOAT_EQ(point_error(s, s.p(2, 0, 0)), 0.0f); // straight border: on its chord
    EXPECT_FLOAT_EQ(point_error(s, s.p(0, 2, 0)), 0.0f);
    // A corner: its ring's ends at 90 degrees, the chord's midpoint sqrt(1/2) away.
    const float corner = (float)(sqrt(0.5) / 0.001);
    EXPECT_NEAR(point_error(s, s.p(0, 0, 0)), corner, 0.01);
    EXPECT_NEAR(point_error(s, s.p(4, 0, 0)), corner, 0.01);
    EXPECT_NEAR(point_error(s, s.p(4, 4, 0)), corner, 0.01);
    // Without mode 1 a ring above its error is not removable: the point has no rings.
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, JOT_DECIMATE_DEFAULT_FEATURE);
    EXPECT_FLOAT_EQ(point_error(s, s.p(0, 0, 0)), -1.0f);
    EXPECT_FLOAT_EQ(point_error(s, s.p(1, 1, 0)), 0.0f);
    // Every visit mark is back at 0.
    for (jotTriangle* t : s.triangles())
        EXPECT_EQ(t->work, 0);
}

// A pyramid: the square ring (+-1, 0, 0), (0, +-1, 0) in z = 0 around the apex (0, 0, h).
struct PlaneCase {
    float h, upper, lower;
    double error;
};

class JotDecimatePlaneError : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(JotDecimatePlaneError, HeightOverTolerance) {
    Settings keep;
    const PlaneCase& c = GetParam();
    Store s;
    const float ring[4][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (int i = 0; i < 4; ++i) {
        const float* a = ring[i];
        const float* b = ring[(i + 1) % 4];
        s.tri(0, 0, c.h, a[0], a[1], a[2], b[0], b[1], b[2]);
    }
    jotSetDecimateOptions(JOT_DECIMATE_ANY_ERROR, 0, c.upper, c.lower, 0.9962f);
    EXPECT_NEAR(point_error(s, s.p(0, 0, c.h)), c.error, 1e-4 * (1 + c.error));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JotDecimatePlaneError,
    ::testing::Values(PlaneCase{0.0005f, 0.001f, 0.004f, 0.5},   // above: h / upper
                      PlaneCase{-0.0005f, 0.004f, 0.002f, 0.25}, // below: -h / lower
                      PlaneCase{0.0005f, 0.0f, 0.001f, 2.0005},  // zero tolerance: h + 2
                      PlaneCase{-0.25f, 0.001f, 0.0f, 2.25},
                      PlaneCase{0.3f, -1.0f, 0.001f, 0.0}, // negative tolerance: no plane error
                      PlaneCase{0.0f, 0.0f, 0.0f, 0.0}));  // settings zero, point in the plane

TEST(JotDecimateRings, OpenRingErrorIsTheChordDistance) {
    Settings keep;
    Store s;
    // Half a fan around P = (0, -0.0003, 0) from (1, 0, 0) over (0, 1, 0) to (-1, 0, 0): both ends
    // equally far, so P is measured from the chord's midpoint, the origin.
    s.tri(0, -0.0003f, 0, 1, 0, 0, 0, 1, 0);
    s.tri(0, -0.0003f, 0, 0, 1, 0, -1, 0, 0);
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, 0.9962f);
    EXPECT_NEAR(point_error(s, s.p(0, -0.0003f, 0)), 0.3, 1e-4);
    jotSetDecimateOptions(0, 0, 0.0002f, 0.001f, 0.9962f);
    EXPECT_FLOAT_EQ(point_error(s, s.p(0, -0.0003f, 0)), -1.0f);
}

// A vertex with a unit normal.
jotVertex* nv(Store& s, float x, float y, float z, float nx, float ny, float nz) {
    float p[3] = {x, y, z};
    double l = sqrt((double)nx * nx + (double)ny * ny + (double)nz * nz);
    float n[3] = {(float)(nx / l), (float)(ny / l), (float)(nz / l)};
    return jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p, n, nullptr, nullptr);
}

// A ridge along x through P = 0 between the planes z = -y and z = y, normals of the faces on
// the sides and straight up on the ridge.
void ridge(Store& s) {
    jotMesh* m = jotMeshFind(s.group, nullptr, JOT_ATTR_NORMAL);
    jotVertex* p = nv(s, 0, 0, 0, 0, 0, 1);
    jotVertex* r[4] = {nv(s, 1, 0, 0, 0, 0, 1), nv(s, 0, 1, -1, 0, 1, 1), nv(s, -1, 0, 0, 0, 0, 1),
                       nv(s, 0, -1, -1, 0, -1, 1)};
    for (int i = 0; i < 4; ++i)
        jotTriangleAdd(s.octree, m, p, r[i], r[(i + 1) % 4]);
}

TEST(JotDecimateRings, RidgeSplitsIntoTwoOpenRings) {
    Settings keep;
    Store s;
    ridge(s);
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, 0.9962f);
    jotGroupClearTriangleMarks(s.octree, JOT_ALL_GROUPS);
    float e = -1;
    jotRing* rings = jotPointRings(0, s.octree, JOT_ALL_GROUPS, s.p(0, 0, 0), &e);
    ASSERT_NE(rings, nullptr);
    ASSERT_NE(rings->next, nullptr);
    EXPECT_EQ(rings->next->next, nullptr);
    std::set<std::array<float, 3>> ends;
    for (jotRing* r = rings; r; r = r->next) {
        EXPECT_EQ(r->closed, 0);
        EXPECT_EQ(r->triangle_count, 2);
        ASSERT_EQ(r->vertex_count, 3);
        // Each half lies in its side's plane z = -|y|: the plane normal is (0, +-1, 1)/sqrt 2.
        EXPECT_NEAR(fabs(r->normal[1]), sqrt(0.5), 1e-6);
        EXPECT_NEAR(r->normal[2], sqrt(0.5), 1e-6);
        ends.insert({r->first_vertex->point->xyz[0], r->last_vertex->point->xyz[0], 0});
    }
    EXPECT_EQ(ends, (std::set<std::array<float, 3>>{{1, -1, 0}, {-1, 1, 0}}));
    EXPECT_FLOAT_EQ(e, 0.0f); // P lies in both planes and on the chord between the ridge points
    jotRingsReset(rings);
    jotRingsFree(rings);
    // With the feature test off the ring stays whole, and P sits half a unit above its plane.
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, 0.0f);
    EXPECT_FLOAT_EQ(point_error(s, s.p(0, 0, 0)), -1.0f);
    jotSetDecimateOptions(JOT_DECIMATE_ANY_ERROR, 0, 1.0f, 1.0f, 0.0f);
    EXPECT_NEAR(point_error(s, s.p(0, 0, 0)), 0.5, 1e-6);
}

// The unit cube with one vertex record per face corner (face normals), outward.
void cube(Store& s) {
    jotMesh* m = jotMeshFind(s.group, nullptr, JOT_ATTR_NORMAL);
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            int a = (axis + 1) % 3, b = (axis + 2) % 3;
            float n[3] = {0, 0, 0};
            n[axis] = side ? 1.0f : -1.0f;
            jotVertex* q[4];
            const int uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k) {
                float p[3];
                p[axis] = (float)side;
                p[a] = (float)uv[side ? k : 3 - k][0];
                p[b] = (float)uv[side ? k : 3 - k][1];
                q[k] = jotVertexInsert(s.octree, JOT_ATTR_NORMAL, p, n, nullptr, nullptr);
            }
            jotTriangleAdd(s.octree, m, q[0], q[1], q[2]);
            jotTriangleAdd(s.octree, m, q[0], q[2], q[3]);
        }
}

TEST(JotDecimate, CubeCornerWithFaceNormalsStays) {
    Settings keep;
    Store s;
    cube(s);
    for (jotTriangle* t : s.triangles()) { // outward, so the fans are clean
        double c[3] = {0, 0, 0};
        for (jotVertex* v : t->v)
            for (int i = 0; i < 3; ++i)
                c[i] += (v->point->xyz[i] - 0.5) / 3.0;
        EXPECT_GT(c[0] * t->normal[0] + c[1] * t->normal[1] + c[2] * t->normal[2], 0);
    }
    jotSetDecimateOptions(0, 0, 1.0f, 1.0f, JOT_DECIMATE_DEFAULT_FEATURE);
    EXPECT_EQ(jotPointRemove(s.octree, JOT_ALL_GROUPS, s.p(0, 0, 0)), -1);
    EXPECT_EQ(jotPointRemove(s.octree, JOT_ALL_GROUPS, s.p(1, 1, 1)), -1);
    jotGroupDecimateTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS), 12);
}

TEST(JotDecimate, BadInputIsRefused) {
    Settings keep;
    Store s;
    grid(s, 2);
    jotGroupDecimateTriangles(nullptr, JOT_ALL_GROUPS);
    jotGroupDecimateLines(nullptr, JOT_ALL_GROUPS);
    jotGroupEdgeReduceTriangles(nullptr, JOT_ALL_GROUPS);
    jotGroupEdgeReduceLines(nullptr, JOT_ALL_GROUPS);
    EXPECT_EQ(jotPointRemove(nullptr, JOT_ALL_GROUPS, s.p(1, 1, 0)), -1);
    EXPECT_EQ(jotPointRemove(s.octree, JOT_ALL_GROUPS, nullptr), -1);
    EXPECT_EQ(jotPointDecimate(JOT_DECIMATE_REMOVE, nullptr, s.octree, JOT_ALL_GROUPS), -1);
    // A key selecting no group: nothing to do, nothing printed.
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, JOT_DECIMATE_DEFAULT_FEATURE);
    jotGroupDecimateTriangles(s.octree, 7.0f);
    jotGroupDecimateLines(s.octree, JOT_ALL_GROUPS); // no lines
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS), 8);
}

TEST(JotDecimate, SettingsZeroRemoveNothingBent) {
    Settings keep;
    Store s;
    // A pyramid apex 0.1 up: with zero tolerances its error is 0.1 + 2.
    const float ring[4][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (int i = 0; i < 4; ++i)
        s.tri(0, 0, 0.1f, ring[i][0], ring[i][1], ring[i][2], ring[(i + 1) % 4][0],
              ring[(i + 1) % 4][1], ring[(i + 1) % 4][2]);
    jotGroupDecimateTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS), 4);
    jotGroupEdgeReduceTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS), 4);
}

// ---- Lines ----

// Two lines from (-1, 0, 0) over (0, off, 0) to (1, 0, 0).
void bent_lines(Store& s, float off) {
    jotLineAdd(s.octree, s.mesh, s.v(-1, 0, 0), s.v(0, off, 0));
    jotLineAdd(s.octree, s.mesh, s.v(0, off, 0), s.v(1, 0, 0));
}

TEST(JotDecimateLines, MergedWithinTheTolerance) {
    Settings keep;
    {
        Store s;
        bent_lines(s, 0.0005f);
        jotSetDecimateOptions(0, 0, 0.001f, 0.001f, JOT_DECIMATE_DEFAULT_FEATURE);
        Verbose vb(JOT_VERBOSE_PROGRESS);
        LogCapture log;
        jotGroupDecimateLines(s.octree, JOT_ALL_GROUPS);
        EXPECT_EQ(log.text(), "jotGroupDecimateLines with 2 lines (0.001) - 50.0% Reduction\n");
        ASSERT_EQ(jotGroupLineCount(s.octree, JOT_ALL_GROUPS), 1);
        jotLine* l = s.mesh->lines;
        EXPECT_EQ(l->v[0]->point, s.p(-1, 0, 0)); // the run keeps its direction
        EXPECT_EQ(l->v[1]->point, s.p(1, 0, 0));
    }
    {
        Store s;
        bent_lines(s, 0.0005f);
        jotSetDecimateOptions(0, 0, 0.0001f, 0.0001f, JOT_DECIMATE_DEFAULT_FEATURE);
        jotGroupDecimateLines(s.octree, JOT_ALL_GROUPS);
        EXPECT_EQ(jotGroupLineCount(s.octree, JOT_ALL_GROUPS), 2);
    }
}

TEST(JotDecimateLines, BranchesAndTurnsBackStay) {
    Settings keep;
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, JOT_DECIMATE_DEFAULT_FEATURE);
    {
        // Three lines at the middle point: not a run.
        Store s;
        bent_lines(s, 0);
        jotLineAdd(s.octree, s.mesh, s.v(0, 0, 0), s.v(0, 1, 0));
        jotGroupDecimateLines(s.octree, JOT_ALL_GROUPS);
        EXPECT_EQ(jotGroupLineCount(s.octree, JOT_ALL_GROUPS), 3);
    }
    {
        // Out to (1, 0, 0) and back to (0.5, 0.0001, 0): the projection falls outside the chord
        // between the far points, so the distance is to the nearer one, 0.5.
        Store s;
        jotLineAdd(s.octree, s.mesh, s.v(0.5f, 0.0001f, 0), s.v(1, 0, 0));
        jotLineAdd(s.octree, s.mesh, s.v(1, 0, 0), s.v(0, 0, 0));
        jotGroupDecimateLines(s.octree, JOT_ALL_GROUPS);
        EXPECT_EQ(jotGroupLineCount(s.octree, JOT_ALL_GROUPS), 2);
    }
}

TEST(JotDecimateLines, StraightPolylineBecomesOneLine) {
    Settings keep;
    Store s;
    for (int i = 0; i < 10; ++i)
        jotLineAdd(s.octree, s.mesh, s.v((float)i, 0, 0), s.v((float)i + 1, 0, 0));
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, JOT_DECIMATE_DEFAULT_FEATURE);
    jotGroupDecimateLines(s.octree, JOT_ALL_GROUPS);
    ASSERT_EQ(jotGroupLineCount(s.octree, JOT_ALL_GROUPS), 1);
    std::set<jotPoint*> ends = {s.mesh->lines->v[0]->point, s.mesh->lines->v[1]->point};
    EXPECT_EQ(ends, (std::set<jotPoint*>{s.p(0, 0, 0), s.p(10, 0, 0)}));
}

TEST(JotDecimateLines, PolylineListsGoWithTheirLines) {
    Settings keep;
    Store s;
    for (int i = 0; i < 4; ++i)
        jotLineAdd(s.octree, s.mesh, s.v((float)i, 0, 0), s.v((float)i + 1, 0, 0));
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    ASSERT_TRUE(s.mesh->polylines || s.mesh->lone_lines);
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, JOT_DECIMATE_DEFAULT_FEATURE);
    jotGroupDecimateLines(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(jotGroupLineCount(s.octree, JOT_ALL_GROUPS), 1);
    // The lists held lines that are gone: they are dropped, not left pointing at freed records.
    EXPECT_EQ(s.mesh->polylines, nullptr);
    EXPECT_EQ(s.mesh->lone_lines, nullptr);
}

// ---- Edge reduction ----

TEST(JotEdgeReduce, AngleSumAndCrease) {
    Store s;
    grid(s, 2);
    EXPECT_NEAR(jotPointAngleSum(JOT_ALL_GROUPS, s.p(1, 1, 0)), 2 * M_PI, 1e-6);
    EXPECT_NEAR(jotPointAngleSum(JOT_ALL_GROUPS, s.p(0, 0, 0)), M_PI / 2, 1e-6);
    EXPECT_NEAR(jotPointAngleSum(JOT_ALL_GROUPS, s.p(1, 0, 0)), M_PI, 1e-6);
    EXPECT_NEAR(jotPointCreaseAngle(JOT_ALL_GROUPS, s.p(1, 1, 0)), 0, 1e-6);
    Store r;
    ridge(r);
    // The sides z = -y and z = y meet at 90 degrees.
    EXPECT_NEAR(jotPointCreaseAngle(JOT_ALL_GROUPS, r.p(0, 0, 0)), M_PI / 2, 1e-6);
}

TEST(JotEdgeReduce, ShortEdgeKeepsTheCorner) {
    Settings keep;
    Store s;
    // A unit square whose corner (0, 0) has a neighbour 0.005 away inside.
    const float c[2] = {0.005f * (float)sqrt(0.5), 0.005f * (float)sqrt(0.5)};
    s.tri(0, 0, 0, 1, 0, 0, c[0], c[1], 0);
    s.tri(1, 0, 0, 1, 1, 0, c[0], c[1], 0);
    s.tri(1, 1, 0, 0, 1, 0, c[0], c[1], 0);
    s.tri(0, 1, 0, 0, 0, 0, c[0], c[1], 0);
    jotSetEdgeReduceLength(0.004f); // shorter than the edge: nothing
    jotGroupEdgeReduceTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS), 4);
    jotGroupOptimise(s.octree, JOT_ALL_GROUPS);
    ASSERT_TRUE(s.mesh->strips || s.mesh->fans || s.mesh->lone_triangles);
    jotSetEdgeReduceLength(0.01f);
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    jotGroupEdgeReduceTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(log.text(), "jotGroupEdgeReduceTriangles with 4 triangles - 50.0% Reduction\n");
    std::set<jotPoint*> corners;
    for (jotTriangle* t : s.triangles())
        for (jotVertex* v : t->v)
            corners.insert(v->point);
    EXPECT_EQ(corners,
              (std::set<jotPoint*>{s.p(0, 0, 0), s.p(1, 0, 0), s.p(1, 1, 0), s.p(0, 1, 0)}));
    EXPECT_EQ(jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS), 2);
    for (jotTriangle* t : s.triangles())
        EXPECT_NEAR(jot_test::xy_area(t), 0.5, 1e-6);
    for (jotTriangle* t : s.triangles()) // every point work word left at 0
        for (jotVertex* v : t->v)
            EXPECT_EQ(v->point->work, 0u);
    // The strip and fan lists held collapsed triangles: they are dropped.
    EXPECT_EQ(s.mesh->strips, nullptr);
    EXPECT_EQ(s.mesh->fans, nullptr);
    EXPECT_EQ(s.mesh->lone_triangles, nullptr);
}

TEST(JotEdgeReduce, EqualAngleSumsKeepTheFlatterPoint) {
    Settings keep;
    Store s;
    // The ridge's fan with Q = (0.002, 0.003, -0.003) put inside its first face (z = -y): P on the
    // crease (faces 90 degrees apart) and Q in a flat face both see 2 pi of corner angles, so
    // the smaller crease angle decides and Q stays.
    const float q[3] = {0.002f, 0.003f, -0.003f};
    const float r[4][3] = {{1, 0, 0}, {0, 1, -1}, {-1, 0, 0}, {0, -1, -1}};
    s.tri(0, 0, 0, r[0][0], r[0][1], r[0][2], q[0], q[1], q[2]);
    s.tri(r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], q[0], q[1], q[2]);
    s.tri(r[1][0], r[1][1], r[1][2], 0, 0, 0, q[0], q[1], q[2]);
    for (int i = 1; i < 4; ++i)
        s.tri(0, 0, 0, r[i][0], r[i][1], r[i][2], r[(i + 1) % 4][0], r[(i + 1) % 4][1],
              r[(i + 1) % 4][2]);
    jotPoint* p = s.p(0, 0, 0);
    jotPoint* qp = s.p(q[0], q[1], q[2]);
    EXPECT_NEAR(jotPointAngleSum(JOT_ALL_GROUPS, p), 2 * M_PI, 1e-5);
    EXPECT_NEAR(jotPointAngleSum(JOT_ALL_GROUPS, qp), 2 * M_PI, 1e-5);
    EXPECT_NEAR(jotPointCreaseAngle(JOT_ALL_GROUPS, p), M_PI / 2, 1e-5);
    EXPECT_NEAR(jotPointCreaseAngle(JOT_ALL_GROUPS, qp), 0, 1e-3); // float normals, acos near 1
    jotSetEdgeReduceLength(0.01f);
    jotGroupEdgeReduceTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS), 4);
    std::set<jotPoint*> corners;
    for (jotTriangle* t : s.triangles())
        for (jotVertex* v : t->v)
            corners.insert(v->point);
    EXPECT_EQ(corners.count(qp), 1u);
    EXPECT_EQ(corners.count(p), 0u);
}

TEST(JotEdgeReduce, LinesKeepTheBusierPoint) {
    Settings keep;
    Store s;
    // A star of three lines at the origin and a short stub of 0.002 at the end of one arm.
    jotLineAdd(s.octree, s.mesh, s.v(0, 0, 0), s.v(1, 0, 0));
    jotLineAdd(s.octree, s.mesh, s.v(0, 0, 0), s.v(0, 1, 0));
    jotLineAdd(s.octree, s.mesh, s.v(0, 0, 0), s.v(-1, 0, 0));
    jotLineAdd(s.octree, s.mesh, s.v(-1, 0, 0), s.v(-1.002f, 0, 0));
    jotLineAdd(s.octree, s.mesh, s.v(0, 0.003f, 0), s.v(0, 0, 0)); // 0.003 from the centre
    jotSetEdgeReduceLength(0.005f);
    jotGroupEdgeReduceLines(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(jotGroupLineCount(s.octree, JOT_ALL_GROUPS), 3);
    std::set<jotPoint*> ends;
    for (jotLine* l = s.mesh->lines; l; l = l->next)
        for (jotVertex* v : l->v)
            ends.insert(v->point);
    // The centre (four lines) outlives its stub; of the stub at (-1, 0, 0) the end with two lines.
    EXPECT_EQ(ends, (std::set<jotPoint*>{s.p(0, 0, 0), s.p(1, 0, 0), s.p(0, 1, 0), s.p(-1, 0, 0)}));
}

// ---- Removal ----

TEST(JotDecimate, FlatGridGoesDownToItsCorners) {
    Settings keep;
    Store s;
    grid(s, 6);
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, JOT_DECIMATE_DEFAULT_FEATURE);
    Verbose vb(JOT_VERBOSE_PROGRESS);
    LogCapture log;
    jotGroupDecimateTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(log.text(), "jotGroupDecimateTriangles with 72 triangles (0.001) - 97.2% "
                          "Reduction\n");
    std::vector<jotTriangle*> tris = s.triangles();
    ASSERT_EQ(tris.size(), 2u);
    double area = 0;
    std::set<jotPoint*> corners;
    for (jotTriangle* t : tris) {
        area += jot_test::xy_area(t);
        EXPECT_GT(jot_test::xy_area(t), 0);
        for (jotVertex* v : t->v)
            corners.insert(v->point);
    }
    EXPECT_NEAR(area, 36.0, 1e-9);
    EXPECT_EQ(corners,
              (std::set<jotPoint*>{s.p(0, 0, 0), s.p(6, 0, 0), s.p(6, 6, 0), s.p(0, 6, 0)}));
    EXPECT_EQ(s.octree->vertex_count, 4);
}

TEST(JotDecimate, PointRemoveRefillsTheHole) {
    Settings keep;
    Store s;
    grid(s, 2);
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, JOT_DECIMATE_DEFAULT_FEATURE);
    EXPECT_EQ(jotPointRemove(s.octree, JOT_ALL_GROUPS, s.p(1, 1, 0)), 0);
    EXPECT_EQ(jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS), 6); // 6 around it, 4 in the hole
    double area = 0;
    for (jotTriangle* t : s.triangles()) {
        EXPECT_GT(jot_test::xy_area(t), 0);
        area += jot_test::xy_area(t);
        for (jotVertex* v : t->v)
            EXPECT_NE(v->point, s.p(1, 1, 0));
    }
    EXPECT_NEAR(area, 4.0, 1e-9);
    // The corner stays.
    EXPECT_EQ(jotPointRemove(s.octree, JOT_ALL_GROUPS, s.p(0, 0, 0)), -1);
}

TEST(JotDecimate, PointDecimateQueuesOrRemovesByItsFlags) {
    Settings keep;
    Store s;
    // Two pyramids side by side, apexes 0.0002 and 0.0006 up: errors 0.2 and 0.6 at 0.001.
    const float ring[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 4; ++i) {
            float x = 10.0f * k, h = k ? 0.0006f : 0.0002f;
            const float* a = ring[i];
            const float* b = ring[(i + 1) % 4];
            s.tri(x, 0, h, x + a[0], a[1], 0, x + b[0], b[1], 0);
        }
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, JOT_DECIMATE_DEFAULT_FEATURE);
    jotPoint* low = s.p(0, 0, 0.0002f);
    jotPoint* high = s.p(10, 0, 0.0006f);
    jotQueueCreate(32);
    jotGroupClearTriangleMarks(s.octree, JOT_ALL_GROUPS);
    // Neither flag: nothing happens.
    EXPECT_EQ(jotPointDecimate(0, low, s.octree, JOT_ALL_GROUPS), -1);
    EXPECT_EQ(jotQueueFirst(), nullptr);
    // Queue: the point goes in with its error as key, its fan left unmarked.
    EXPECT_EQ(jotPointDecimate(JOT_DECIMATE_QUEUE, low, s.octree, JOT_ALL_GROUPS), 0);
    ASSERT_NE(jotQueueFirst(), nullptr);
    EXPECT_NEAR(jotQueueFirst()->node->key, 0.2, 1e-4);
    for (jotTriangle* t : s.triangles())
        EXPECT_EQ(t->work, 0);
    // Remove with queueing: a smaller key waits in the queue, so the point is queued again.
    EXPECT_EQ(
        jotPointDecimate(JOT_DECIMATE_QUEUE | JOT_DECIMATE_REMOVE, high, s.octree, JOT_ALL_GROUPS),
        0);
    EXPECT_EQ(jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS), 8);
    jotQueueNode* second = jotQueueGet()->forward[0]->forward[0];
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(second->key, 0.6, 1e-4);
    // Remove now: the apex goes, its square refilled with two triangles.
    EXPECT_EQ(jotPointDecimate(JOT_DECIMATE_REMOVE, high, s.octree, JOT_ALL_GROUPS), 0);
    EXPECT_EQ(jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS), 6);
    EXPECT_EQ(high->vertices, nullptr);
    jotQueueFree();
}

TEST(JotDecimate, RidgeKeepsItsCrease) {
    Settings keep;
    Store s;
    ridge(s);
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, JOT_DECIMATE_DEFAULT_FEATURE);
    EXPECT_EQ(jotPointRemove(s.octree, JOT_ALL_GROUPS, s.p(0, 0, 0)), 0);
    std::vector<jotTriangle*> tris = s.triangles();
    ASSERT_EQ(tris.size(), 2u);
    for (jotTriangle* t : tris) { // one triangle per side, each in its side's plane
        std::set<jotPoint*> c = {t->v[0]->point, t->v[1]->point, t->v[2]->point};
        EXPECT_TRUE(c.count(s.p(1, 0, 0)) && c.count(s.p(-1, 0, 0)));
        EXPECT_NEAR(t->normal[2], sqrt(0.5), 1e-6);
    }
}

// ---- A tessellated unit sphere ----

struct Mesh {
    std::vector<std::array<double, 3>> p;
    std::vector<std::array<int, 3>> t;
};

// The icosahedron subdivided `levels` times, its points pushed out onto the unit sphere.
Mesh icosphere(int levels) {
    const double g = (1 + sqrt(5.0)) / 2;
    Mesh m;
    m.p = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
           {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    m.t = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
           {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
           {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    auto unit = [](std::array<double, 3> a) {
        double l = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        return std::array<double, 3>{a[0] / l, a[1] / l, a[2] / l};
    };
    for (auto& q : m.p)
        q = unit(q);
    for (int l = 0; l < levels; ++l) {
        std::map<std::pair<int, int>, int> mid;
        auto middle = [&](int a, int b) {
            auto k = std::minmax(a, b);
            auto it = mid.find(k);
            if (it != mid.end())
                return it->second;
            std::array<double, 3> c;
            for (int i = 0; i < 3; ++i)
                c[i] = (m.p[a][i] + m.p[b][i]) / 2;
            m.p.push_back(unit(c));
            return mid[k] = (int)m.p.size() - 1;
        };
        std::vector<std::array<int, 3>> next;
        for (auto& f : m.t) {
            int a = middle(f[0], f[1]), b = middle(f[1], f[2]), c = middle(f[2], f[0]);
            next.push_back({f[0], a, c});
            next.push_back({f[1], b, a});
            next.push_back({f[2], c, b});
            next.push_back({a, b, c});
        }
        m.t = next;
    }
    return m;
}

// Loads the mesh into the store, with the sphere's normals when asked.
std::vector<std::array<float, 3>> load(Store& s, const Mesh& m, bool normals) {
    jotMesh* mesh = jotMeshFind(s.group, nullptr, normals ? JOT_ATTR_NORMAL : 0);
    std::vector<jotVertex*> v;
    std::vector<std::array<float, 3>> pos;
    for (auto& q : m.p) {
        float f[3] = {(float)q[0], (float)q[1], (float)q[2]};
        v.push_back(
            jotVertexInsert(s.octree, normals ? JOT_ATTR_NORMAL : 0, f, f, nullptr, nullptr));
        pos.push_back({f[0], f[1], f[2]});
    }
    for (auto& f : m.t)
        jotTriangleAdd(s.octree, mesh, v[f[0]], v[f[1]], v[f[2]]);
    return pos;
}

// Distance of p from the triangle a, b, c (closest point by regions of the triangle).
double point_triangle_distance(const double p[3], const double a[3], const double b[3],
                               const double c[3]) {
    auto sub = [](const double* x, const double* y, double* o) {
        for (int i = 0; i < 3; ++i)
            o[i] = x[i] - y[i];
    };
    auto dot = [](const double* x, const double* y) {
        return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
    };
    double ab[3], ac[3], ap[3], q[3];
    sub(b, a, ab);
    sub(c, a, ac);
    sub(p, a, ap);
    auto at = [&](double v, double w) {
        for (int i = 0; i < 3; ++i)
            q[i] = a[i] + v * ab[i] + w * ac[i];
        double d[3];
        sub(p, q, d);
        return sqrt(dot(d, d));
    };
    double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return at(0, 0);
    double bp[3];
    sub(p, b, bp);
    double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return at(1, 0);
    double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return at(d1 / (d1 - d3), 0);
    double cp[3];
    sub(p, c, cp);
    double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return at(0, 1);
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return at(0, d2 / (d2 - d6));
    double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return at(1 - w, w);
    }
    double den = 1 / (va + vb + vc);
    return at(vb * den, vc * den);
}

// A closed, consistently oriented 2-manifold: every directed edge once, with its reverse, and
// Euler characteristic 2 (a sphere).
void expect_closed_oriented(const std::vector<jotTriangle*>& tris) {
    std::map<std::pair<jotPoint*, jotPoint*>, int> edges;
    std::set<jotPoint*> points;
    for (jotTriangle* t : tris)
        for (int e = 0; e < 3; ++e) {
            edges[{t->v[e]->point, t->v[(e + 1) % 3]->point}]++;
            points.insert(t->v[e]->point);
        }
    int bad = 0;
    for (auto& [k, n] : edges)
        if (n != 1 || !edges.count({k.second, k.first}) || edges[{k.second, k.first}] != 1)
            ++bad;
    EXPECT_EQ(bad, 0);
    long long euler =
        (long long)points.size() - (long long)edges.size() / 2 + (long long)tris.size();
    EXPECT_EQ(euler, 2);
}

class JotDecimateSphere : public ::testing::TestWithParam<bool> {};

TEST_P(JotDecimateSphere, StaysWithinTheTolerance) {
    Settings keep;
    const bool normals = GetParam();
    const float tol = 0.01f;
    Store s;
    Mesh m = icosphere(4);
    std::vector<std::array<float, 3>> original = load(s, m, normals);
    int before = jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS);
    ASSERT_EQ(before, 5120);
    jotSetDecimateOptions(0, 0, tol, tol, JOT_DECIMATE_DEFAULT_FEATURE);
    jotGroupDecimateTriangles(s.octree, JOT_ALL_GROUPS);
    std::vector<jotTriangle*> tris = s.triangles();
    // Points whose neighbours lie within 0.01 of their plane go: well over half of them here.
    EXPECT_LT((int)tris.size(), before / 2);
    EXPECT_GT((int)tris.size(), 20);
    expect_closed_oriented(tris);
    for (jotTriangle* t : tris) {
        double c[3] = {0, 0, 0};
        for (jotVertex* v : t->v) {
            double r = sqrt((double)v->point->xyz[0] * v->point->xyz[0] +
                            (double)v->point->xyz[1] * v->point->xyz[1] +
                            (double)v->point->xyz[2] * v->point->xyz[2]);
            EXPECT_NEAR(r, 1.0, tol);
            for (int i = 0; i < 3; ++i)
                c[i] += v->point->xyz[i];
        }
        // Outward: the face normal points away from the centre.
        EXPECT_GT(c[0] * t->normal[0] + c[1] * t->normal[1] + c[2] * t->normal[2], 0);
    }
    // Every original point lies close to the decimated surface.
    double worst = 0;
    for (auto& q : original) {
        double p[3] = {q[0], q[1], q[2]};
        double best = 1e9;
        for (jotTriangle* t : tris) {
            double a[3], b[3], c[3];
            for (int i = 0; i < 3; ++i) {
                a[i] = t->v[0]->point->xyz[i];
                b[i] = t->v[1]->point->xyz[i];
                c[i] = t->v[2]->point->xyz[i];
            }
            best = std::min(best, point_triangle_distance(p, a, b, c));
        }
        worst = std::max(worst, best);
    }
    // Each removal measures only the removed point against its ring's average plane; points
    // removed earlier are not measured again, and the refill's triangles lean away from the
    // average plane, so the distance may pass the tolerance by a few per cent (3.2% here).
    EXPECT_LE(worst, 1.05 * tol);
    EXPECT_GT(worst, 0.5 * tol); // the decimation did use its tolerance
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutNormals, JotDecimateSphere, ::testing::Bool());

TEST(JotDecimate, TargetPercentageGoesBeyondTheTolerance) {
    Settings keep;
    Store s;
    load(s, icosphere(3), false);
    const int before = 1280;
    ASSERT_EQ(jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS), before);
    // A tolerance far below the sphere's bend: nothing qualifies on its own.
    jotSetDecimateOptions(0, 0, 1e-6f, 1e-6f, JOT_DECIMATE_DEFAULT_FEATURE);
    jotGroupDecimateTriangles(s.octree, JOT_ALL_GROUPS);
    EXPECT_EQ(jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS), before);
    jotSetDecimateOptions(JOT_DECIMATE_TARGET, 50, 1e-6f, 1e-6f, JOT_DECIMATE_DEFAULT_FEATURE);
    jotGroupDecimateTriangles(s.octree, JOT_ALL_GROUPS);
    int after = jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS);
    EXPECT_LE(after, before / 2);
    EXPECT_GE(after, before / 2 - 2); // a removal takes two triangles from a closed surface
    expect_closed_oriented(s.triangles());
}

} // namespace
