// Coordinate editing of the octree mesh store, on which welding, small-triangle removal and
// decimation are built.
#pragma once

#include "jot/jot.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Coordinate join, move and insert ----

// Attributes at `position` interpolated over the triangle (v0, v1, v2) by v0's flags: 1, or 0
// (outputs cleared) when the triangle cannot carry the interpolation. Returns 1 at once, the
// outputs untouched, when v0 has no attributes.
int jotVertexInterpolate(const jotVertex* v0, const jotVertex* v1, const jotVertex* v2,
                         const float position[3], float normal[3], float colour[4],
                         float texture[2]);
// Moves every use of `removed` in the selected groups onto `target`; vertices of `removed` left
// without uses are deleted, the point itself stays.
void jotCoordJoin(jotOctree* octree, float key, jotPoint* target, jotPoint* removed,
                  int interpolate, jotTriangle** cursor);
// Moves the point to the position, joining it onto the point that stands there; returns the
// point now standing at the position.
jotPoint* jotCoordMove(jotOctree* octree, float key, jotPoint* point, const float position[3],
                       int interpolate, jotTriangle** cursor);
// Splits every selected triangle with the edge a-b at the point e.
void jotCoordInsert(jotOctree* octree, float key, jotPoint* a, jotPoint* b, jotPoint* e,
                    jotTriangle** cursor);

#ifdef __cplusplus
}
#endif
