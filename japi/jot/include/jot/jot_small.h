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

#ifdef __cplusplus
}
#endif
