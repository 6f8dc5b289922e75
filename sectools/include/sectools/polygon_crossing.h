// Crossing tests of straight segments and of polylines (control polygons and the like).
#pragma once
#include <sectools/sec_entity.h>

// The segments A0-A1 and B0-B1 as rays: s and t are the distances along each ray (from A0 and B0)
// of their points of closest approach. 26 (K_FAILED) when a segment is shorter than 1e-9 or the
// rays are parallel; otherwise the point at s on the first ray goes to `point` (may be null) and
// (s / |A1 - A0|, t / |B1 - B0|) to `params` (may be null), and the answer is 0 when
// -tol < s < |A1 - A0| + tol, -tol < t < |B1 - B0| + tol and the rays pass within tol of each
// other, else 4.
int segment_intersection(const double* a0, const double* a1, const double* b0, const double* b1,
                         double tol, double* point, double* params);
// 1 when two legs of the polyline `points` (a growable array of points) that are not neighbours
// cross, else 0. Legs shorter than 1e-4 are skipped; leg (i, i+1) is tried against the legs
// (j, j+1) from the first j >= i + 2 whose point lies farther than 1e-4 from point i + 1, at a
// tolerance of 1e-4 times the shorter leg (at least 1e-9). On the first crossing the index pair
// (i, j) goes to `pair` and the two segment parameters to `params` (either may be null).
int polygon_self_crossing(const sec_vec3* points, int* pair, double* params);
