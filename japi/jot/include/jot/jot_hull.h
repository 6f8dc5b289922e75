// Convex hulls: the coarsest level of detail a visualisation file carries replaces every mesh by
// the convex hull of its points. The hull is computed by qhull, whose messages go to the null
// device and whose fatal errors become a failure result instead of an exit.
#pragma once

#include "jot/jot.h"

#ifdef __cplusplus
extern "C" {
#endif

// Replaces the triangles of every selected mesh by the hull of its points; a mesh whose hull
// cannot be made (fewer than 4 points, flat, qhull error) is left as it was.
void jotOctreeBoundingVolume(jotOctree* octree, float key);
// One mesh: `buffer` holds room for three floats per point of the mesh.
void jotMeshBoundingVolume(jotOctree* octree, jotMesh* mesh, float* buffer);
// Adds the hull of `count` points (three floats each, standing on points of the octree) to the
// mesh as triangles facing outward; 0, or -1 after a qhull error with nothing added.
int jotConvexHull(jotOctree* octree, jotMesh* mesh, const float* points, int count);

#ifdef __cplusplus
}
#endif
