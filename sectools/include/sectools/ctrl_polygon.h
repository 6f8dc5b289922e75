// Checks and repairs of the control polygon of a non-rational B-spline entity (code 19): kinks
// at interior knots of high multiplicity straightened within a tolerance, inner control points
// projected onto the chord, and the test whether the polygon crosses itself. Weights, when
// present, are carried along but are not used in the geometry.
#pragma once
#include <sectools/sec_entity.h>

// The corner pnts[i] between pnts[i-1] and pnts[i+1] (a growable array of points): with F its foot
// on the line through pnts[i-1] and pnts[i+1], a = |pnts[i-1] - F| and e = |pnts[i+1] - F|,
// `ratio_out` (may be null) receives a / (a + e) and `out` (may be null) a replacement corner:
// for side > 0 the leg pnts[i-2] -> pnts[i-1] extended, for side < 0 the leg pnts[i+2] ->
// pnts[i+1] extended, for side 0 an affine combination of pnts[i-2], pnts[i] and pnts[i+2].
// 0; 100 (K_NONE_FOUND) when the legs at the corner are not within 20 degrees of parallel and the
// corner lies farther than sqrt(tol2) from F, when a or e is below 1e-9, or when a point the
// answer needs is missing; the projection's status for a degenerate line.
int kink_fit_point(double* out, int i, const sec_vec3* pnts, int side, double tol2,
                   double* ratio_out);
// Straightens the corners at interior knot runs of length 3 up to degree + 1 where control
// points move by less than `tol`; a run of degree + 1 first merges its two control points when
// they lie within tol. 0 when at least one corner was straightened, 4 when none was.
int smooth_multiple_knot_kinks(sec_entity* entity, double tol);
// Projects every inner control point onto the line from the first control point to the last.
// 0, or the first failing projection's status (the walk stops there).
int straighten_control_polygon(sec_entity* entity);
// 1 when two non-neighbouring legs of the control polygon cross (polygon_self_crossing), else 0;
// 0 for a periodic curve.
int control_polygon_self_intersects(const sec_entity* entity);
