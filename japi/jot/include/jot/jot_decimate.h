// Reduction of the octree mesh store for coarser levels of detail: decimation removes points
// whose neighbourhood is nearly flat (or whose polyline runs straight on) and refills the hole;
// edge reduction collapses edges shorter than a length.
#pragma once

#include "jot/jot.h"

#ifdef __cplusplus
extern "C" {
#endif

// Decimation mode bits.
#define JOT_DECIMATE_ANY_ERROR 0x1   // a point is removable whatever its error
#define JOT_DECIMATE_TARGET 0x2      // reduce to a target count (the percentage)
#define JOT_DECIMATE_OPEN_MASK 0x700 // triangulator mode for open rings
// Flags added to the mode between the steps of one point.
#define JOT_DECIMATE_REMOVE 0x4 // remove now
#define JOT_DECIMATE_QUEUE 0x8  // queue the point with its error

#define JOT_DECIMATE_DEFAULT_FEATURE 0.9962f // cosine of 5 degrees

// The fan of triangles around one point that decimation would replace. Its triangles follow
// each other through their chain links from `first` to `last`; ring vertex i is the far end of
// the ring edge that triangle i has opposite the centre.
typedef struct jotRing {
    struct jotRing* next; // next ring of the same point
    jotTriangle* first;
    jotTriangle* last;
    jotVertex* first_vertex;
    jotVertex* last_vertex;
    float error;
    int32_t triangle_count;
    int32_t vertex_count;
    jotVertex** vertices; // owned (jpgMalloc)
    double normal[3];     // unit normal of the ring's average plane
    uint8_t closed;
} jotRing;

// Mode, target percentage, upper and lower plane tolerances and feature cosine of decimation
// (all zero before the first call except the feature cosine, 0.9962).
void jotSetDecimateOptions(int mode, float percentage, float upper, float lower, float feature);
// The current decimation settings; any output may be null.
void jotDecimateOptionsGet(int* mode, float* percentage, float* upper, float* lower,
                           float* feature);
// Edges of at most this length are collapsed by edge reduction (0 before the first call).
void jotSetEdgeReduceLength(float length);

// Evaluates the ring around `centre`: fills its vertex array, average plane and error, and
// splits a closed ring with two feature vertices into two open rings (the second follows it).
// 1 when the ring is removable (mode bit 1, or an error of at most 1), else 0.
int jotRingEvaluate(int mode, jotRing* ring, const jotVertex* centre);
// The rings of the point in the selected groups, their triangles marked visited, or null when
// it has none or any of them is not removable; `error` receives the largest ring error.
jotRing* jotPointRings(int mode, jotOctree* octree, float key, jotPoint* point, float* error);
// Clears the visit marks of the rings' triangles, or frees the rings.
void jotRingsReset(jotRing* rings);
void jotRingsFree(jotRing* rings);

// Queues (flag 8) or removes (flag 4) the point; 0 when queued or removed, -1 otherwise.
int jotPointDecimate(int flags, jotPoint* point, jotOctree* octree, float key);
// Removes one point under the stored mode: 0 when it was removed, -1 otherwise.
int jotPointRemove(jotOctree* octree, float key, jotPoint* point);

void jotGroupDecimateTriangles(jotOctree* octree, float key);
void jotGroupDecimateLines(jotOctree* octree, float key);
void jotGroupEdgeReduceTriangles(jotOctree* octree, float key);
void jotGroupEdgeReduceLines(jotOctree* octree, float key);

// Sum of the corner angles (radians) of the point's selected triangles.
double jotPointAngleSum(float key, const jotPoint* point);
// Largest angle (radians) between the face normals of two of the point's selected triangles.
double jotPointCreaseAngle(float key, const jotPoint* point);

#ifdef __cplusplus
}
#endif
