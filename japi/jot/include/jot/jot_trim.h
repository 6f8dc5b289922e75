// Untangling of the trimming loops of a face before it is tessellated: the loops, polygons in
// the face's parameter plane, are cut at every contact and crossing (each crossing placed so that
// both loops pass through one point of the surface) and traced again into simple loops.
#pragma once

#include "jgl/jgl.h"

#ifdef __cplusplus
extern "C" {
#endif

// Answers 0; on return the loop set is unchanged or holds the rebuilt loops.
int jotTrimLoopsUntangle(jglTrimLoops* loops);

// Meeting of segment a (a1 to a0) with segment b (b1 to b0), written to `out`: -1 no meeting
// (parallel, or a parameter below -1e-10 or above 1.01); otherwise 0 for a crossing inside
// both, or the bits 1 (at b1), 2 (at b0), 0x10 (at a1), 0x20 (at a0).
int ijotTrimSegmentsCross(double out[2], const double a0[2], const double a1[2], const double b0[2],
                          const double b1[2]);

#ifdef __cplusplus
}
#endif
