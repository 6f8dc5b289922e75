// Strip, fan and polyline building: the derived lists of a mesh that the visualisation file
// writers emit. Triangles become fans, strips and lone triangles; lines become polylines and
// lone lines. A mesh whose lists are marked valid is left alone.
#pragma once

#include "jot/jot.h"

#ifdef __cplusplus
extern "C" {
#endif

// Settings of the optimiser: build fans, strips and polylines (each on when non-zero), the
// maximum strip length (a strip holds at most length - 2 triangles; default 60) and the minimum
// fan size of the first fan pass (default 10).
void jotSetOptimiseOptions(uint8_t fans, uint8_t strips, uint8_t polylines, int length,
                           int fan_size);
// The current settings (any out pointer may be null).
void jotGetOptimiseOptions(uint8_t* fans, uint8_t* strips, uint8_t* polylines, int* length,
                           int* fan_size);

// Builds the strip, fan and lone-triangle lists of every selected mesh whose list-valid bit 1 is
// clear, and the polyline and lone-line lists of every one whose bit 2 is clear. The list-valid
// bits are not set.
void jotGroupOptimise(jotOctree* octree, float key);

#ifdef __cplusplus
}
#endif
