// Triangulation of planar polygons given as rings of vertices of the octree mesh store: the
// trimmed-face tessellation fills its cells with it, and decimation refills the hole a removed
// point leaves.
#pragma once

#include "jot/jot.h"

#ifdef __cplusplus
extern "C" {
#endif

// Mode flags of jotPolygonTriangulate.
#define JOT_POLY_TEST_ONLY 0x1    // create nothing; only check each triangle against the normal
#define JOT_POLY_REVERSED 0x2     // second and third corners swapped
#define JOT_POLY_KEEP_REPEATS 0x4 // keep repeated vertices (only with caller 2-D points)
#define JOT_POLY_TOLERANT 0x100   // work around repeats, self-touching, refusals, dead ends
#define JOT_POLY_MARK 0x200       // mark pass on points carrying the marks 1 and 2
#define JOT_POLY_RELAXED 0x400    // delete opposed triangles (with 0x100); relaxed mark test

// Fills the ring of `count` vertices with triangles of `mesh`. `points2D` (count pairs) and
// `normal` (three doubles) may be null: the ring is then projected onto the plane of its own
// normal. Every created triangle is pushed on `created` (through its chain link) when that is
// given. 0, or -1 on failure (triangles made before the failure stay).
int jotPolygonTriangulate(jotOctree* octree, int flags, jotMesh* mesh, int count,
                          jotVertex* const* vertices, const double* points2D, const double* normal,
                          jotTriangle** created);

// The mark value the mark pass (0x200) gives to points, and the count of points it has marked;
// the face tessellation sets both before its calls and reads the count afterwards.
void jotPolygonSetMark(uint32_t value);
uint32_t jotPolygonMark(void);
void jotPolygonSetMarkCount(int count);
int jotPolygonMarkCount(void);

// Turn of a, b, c: the sign (1, -1 or 0) of (a - b) x (c - b).
int ijotTurn(const double a[2], const double b[2], const double c[2]);
// How the segments c-a and d-b meet: 0 parallel or apart, 1 exactly at d, 2 exactly at b,
// 3 exactly at c, 4 exactly at a, 5 crossing inside both.
int ijotSegmentsCross(const double a[2], const double b[2], const double c[2], const double d[2]);

#ifdef __cplusplus
}
#endif
