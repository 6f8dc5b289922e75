// Clean-up operations of the octree mesh store: duplicates, winding, smooth normals.
#pragma once

#include "jot/jot.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Normals, duplicates and orientation ----
//
// Each group operation prints its opening and result texts when JOT_VERBOSE_PROGRESS is set in
// the process verbosity flags, and holds its operation code while it runs.

// Smoothing cosine of jotGroupNormalise (default 0.34202, cos 70 degrees).
void jotSetNormaliseCosine(float cosine);
float jotNormaliseCosine(void);
// Orientation mode: 4 (progress ticks), 12 when JOT_VERBOSE_INTERACTIVE is set now; plus 1 with
// a non-zero vote (geometric vote). 0 until set.
void jotSetFlipMode(int vote);
int jotFlipMode(void);

// Moves every mesh with normals onto the mesh of the same appearance without them.
void jotGroupRemoveTriangleNormals(jotOctree* octree, float key);
// Smooth vertex normals for vertices without normal or colour, split where neighbouring face
// normals differ by more than the smoothing angle.
void jotGroupNormalise(jotOctree* octree, float key);
// The break-aways of one point: fans built at it minus one (0 without fans).
int jotPointNormalise(jotOctree* octree, float key, jotPoint* point);
void jotPointSmoothFan(jotOctree* octree, float key, jotTriangle* seed, jotPoint* point);
// Deletes every later triangle of a mesh on the same three points as an earlier one.
void jotOctreeRemoveDuplicateTriangles(jotOctree* octree, float key);
// Deletes a line when another line of its mesh joins the same two vertex records.
void jotGroupRemoveDuplicateLines(jotOctree* octree, float key);
// Makes the winding of every connected piece consistent.
void jotGroupLogicFlipTriangles(jotOctree* octree, float key);
// Orients one piece; the number of triangles flipped.
int jotFlipComponent(jotOctree* octree, jotTriangle* seed, int mode);
// Reverses the winding of one triangle (vertices 1 and 2 swapped, normals negated).
void jotTriangleFlip(jotOctree* octree, jotTriangle* triangle);

#ifdef __cplusplus
}
#endif
