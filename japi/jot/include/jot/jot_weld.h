// Welding of the octree mesh store: closing gaps far smaller than the edges around them by
// merging boundary points in pairs, and merging the vertices of one point whose normals are
// nearly equal.
#pragma once

#include "jot/jot.h"

#ifdef __cplusplus
extern "C" {
#endif

// Crack weld options: largest gap bridged (default 0.001), snap distance (0.0001; negative: a
// tenth of the tolerance), least absolute cosine of facing edges (0.9659), least cosine of the
// chains' directions while zipping (0.7071).
void jotSetWeldOptions(float tolerance, float snap, float parallel, float turn);
float jotWeldTolerance(void);
float jotWeldSnap(void);
float jotWeldParallel(void);
float jotWeldTurn(void);
// Largest gap the edge weld closes (default 0.0005).
void jotSetEdgeWeldTolerance(float tolerance);
float jotEdgeWeldTolerance(void);
// Least cosine between two normals the normal weld merges (default 0.9962).
void jotSetNormalWeldCosine(float cosine);
float jotNormalWeldCosine(void);

// Number of selected triangles having both points; the last one through `triangle`.
int jotEdgeUseCount(const jotPoint* point, jotTriangle** triangle, const jotPoint* other,
                    float key);
// The distinct points (other than `point`) of the selected triangles around the point, written
// to `*array` (grown with jpgRealloc when needed, capacity in `*capacity`); the count.
int jotPointNeighbours(float key, jotPoint* point, jotPoint*** array, int* capacity);
// The nearest and second nearest points to `point` within `radius`, other than itself and
// points without vertices; with `kind` non-zero only points with a vertex used by that kind.
// Returns how many were found (0 to 2).
int jotNearestTwo(const jotPoint* point, int kind, float distances[2], jotPoint* points[2],
                  jotOctree* octree, float radius);

// Edge weld of the selected groups; the number of welds (also in the result text).
int jotGroupEdgeWeldTriangles(jotOctree* octree, float key);
int jotPointEdgeWeld(jotOctree* octree, float key, jotPoint* point);
// Normal weld of the selected groups; the number of vertices merged away.
int jotGroupNormalWeldTriangles(jotOctree* octree, float key);
int jotPointNormalWeld(jotOctree* octree, float key, jotPoint* point);

// ---- Crack weld: zipping the facing boundary chains on both sides of a crack ----

// Kinds of weld records.
#define JOT_WELD_INSERT_A 0   // insert point a into the facing edge
#define JOT_WELD_MOVE_B 1     // move point b to the foot and insert it into the facing edge
#define JOT_WELD_JOIN_START 2 // join point b onto the start point of the other chain
#define JOT_WELD_JOIN_A 3     // join point b onto point a

// One step of a zip, recorded by the trace and carried out by the zip.
typedef struct jotWeldRecord {
    struct jotWeldRecord* next;
    jotPoint* a;
    jotPoint* b;
    float foot[3];
    int32_t kind;
} jotWeldRecord;

// The point nearest to the stretch of segment a_point-b_point between parameters a and b (both
// ends excluded, points without vertices skipped) that projects into the stretch and lies closer
// than the weld tolerance; null when none. `*distance` is its distance, the tolerance when none.
jotPoint* jotNearestToSegment(const jotPoint* a_point, const jotPoint* b_point, jotOctree* octree,
                              float a, float b, float* distance);
// Among the boundary neighbours n of `r`, the one whose direction from r is most nearly that of
// p - q: with `absolute`, by absolute cosine above the parallel cosine, else by cosine above
// -0.34. Null when none qualifies.
jotPoint* jotBoundaryAlong(const jotPoint* p, const jotPoint* q, float key, jotPoint* r,
                           int absolute);
// Walks the two facing chains from a (through q) and b (through r), appending records to the
// list at `*records`; 1 when the chains closed on themselves.
int jotWeldTrace(jotOctree* octree, float key, jotPoint* a, jotPoint* b, jotPoint* q, jotPoint* r,
                 jotWeldRecord** records);
// Zips the crack whose facing edges are p-x and q-r; 1.
int jotWeldZip(jotOctree* octree, float key, jotPoint* p, jotPoint* q, jotPoint* x, jotPoint* r);
// Finds the best crack at the point; zips it when queued and nothing better waits, else queues
// the point with its score. The number of zips made.
int jotPointWeld(jotOctree* octree, float key, jotPoint* point, int queued);
// Crack weld of the selected groups; the number of welds (also in the result text).
int jotGroupWeldTriangles(jotOctree* octree, float key);

#ifdef __cplusplus
}
#endif
