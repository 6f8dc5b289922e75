// Removal of needle triangles (slivers) left by tessellators: the one very short edge of a
// sliver is collapsed.
#pragma once

#include "jot/jot.h"

#ifdef __cplusplus
extern "C" {
#endif

// Small and thin triangle tolerance (a length, default 0.0001) and abort percentage (10).
void jotSetSmallTriangleOptions(float tolerance, float percentage);
float jotSmallTriangleTolerance(void);
float jotSmallTrianglePercentage(void);

// 1 when the triangle is a sliver: its shortest squared edge at most the squared tolerance and
// the middle one at least 10000 times as long.
int jotTriangleIsSliver(const jotTriangle* triangle);
// Collapses the short edge of a sliver; 1 when it did. Mode 16 carries the point marks of the
// face triangulator over to the surviving point.
int jotTriangleFixThin(jotOctree* octree, jotTriangle* triangle, int mode, jotTriangle** cursor);
// Every sliver of the selected groups; the number collapsed. Nothing when the tolerance is not
// positive.
int jotRemoveThin(jotOctree* octree, float key, int mode);
void jotGroupRemoveThinTriangles(jotOctree* octree, float key);

// ---- Small triangles: removal of triangles of tiny height, thinnest first ----

// Squared height of the triangle over its longest edge (0 when that edge has length 0); the
// index of the longest edge and the three squared edge lengths through the optional outputs.
double jotTriangleHeight2(const jotTriangle* triangle, int* longest, double lengths[3]);
// Examines the selected triangles at the point whose work word is 0 (marking them 1): the number
// with a squared height below the squared tolerance, the smallest such height and its triangle.
int jotPointThinnest(float key, jotPoint* point, double* height2, jotTriangle** triangle);
// 1 when, with the point at `position`, no selected triangle at it has a zero face normal or a
// squared height at or below the limit; the point keeps its own position.
int jotMoveKeepsFat(float key, jotPoint* point, const float position[3], double limit);
// 1 when splitting every selected triangle on the edge a-b at `position` leaves both halves
// with squared heights above the limit.
int jotSplitKeepsFat(float key, jotPoint* a, jotPoint* b, const float position[3], double limit);
// 1 fixed or removed, 0 no longer small, -1 could not be fixed (put back unchanged). With
// `requeue` the points concerned are examined again into the running pass's queue.
int jotTriangleFixSmall(jotOctree* octree, float key, jotTriangle* triangle, int requeue);
// Small-triangle pass of the selected groups, stopping after the abort percentage of the
// triangles; the number fixed.
int jotGroupRemoveSmallTriangles(jotOctree* octree, float key);

#ifdef __cplusplus
}
#endif
