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

#ifdef __cplusplus
}
#endif
