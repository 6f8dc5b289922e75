// A conic entity's portion as one rational quadratic B-spline segment.
#pragma once
#include <sectools/sec_entity.h>

// Writes the portion of the conic `conic` (30 ellipse, 31 parabola, 32 hyperbola) between its start
// and end parameter into the B-spline entity `out` (code 19; its arrays replaced, flip 1): knots
// 0 0 0 1 1 1, end weights 1, the middle control point where the end tangents meet, homogeneous
// control points. The curve runs in the conic's direction (its flip honoured).
// 0; 25 (K_DEGENERATE, `out` untouched) for a range below 1e-9, an ellipse range above
// 2 pi - 1e-9, a hyperbola parameter beyond pi/2 - 1e-9 in size after reduction into (-pi, pi],
// a parabola whose half-range tangents are parallel, or another code.
int conic_to_b_spline(const sec_entity* conic, sec_entity* out);
