// Trimming B-spline entities: the portion between two parameters written into another B-spline,
// also across the seam of a periodic curve, by knot values, and the split of a non-rational
// B-spline into the power forms of its spans.
//
// Parameters are normalised (0 at the first knot, 1 at the last) unless said otherwise; a
// single-segment rational quadratic (a conic) maps them as its evaluation does, so that the
// trimmed conic keeps the points the parameters named. `out` is an existing B-spline entity of
// the input's code whose arrays are replaced; it may be the input itself.
#pragma once
#include <sectools/sec_entity.h>

// The portion from a to b. Parameters beyond [0, 1] (by more than 1e-9) extend a conic as the
// conic through its extended end points and middle point; any other curve is reported and
// trimmed as far as it goes. Status 0 when `out` has at least two control points; 1 when it has
// fewer, when a >= b ("Params in wrong order."), when the conic extension fails, and for input
// that is not a well-formed B-spline or an `out` of another code (reported, `out` untouched).
int trim_b_spline(const sec_entity* entity, double a, double b, sec_entity* out);

// trim_b_spline for a periodic curve (tan_cond 4, one knot more than control points, not a
// conic, a <= b): the interval is shifted by whole periods to start in [0, 1] and may cross the
// seam; the result is one clamped, non-periodic portion. An interval longer than one period is
// cut to one period. Other curves: trim_b_spline. Status 0, or trim_b_spline's.
int trim_b_spline_periodic(const sec_entity* entity, double a, double b, sec_entity* out);

// trim_b_spline between the knot values ka and kb. 100 (K_NONE_FOUND, nothing trimmed) when
// both lie before the first knot or both after the last.
int b_spline_sub_range(const sec_entity* entity, double ka, double kb, sec_entity* out);

// Appends to the growable array of pointers held in *portions (created when null) one power form
// per span of a non-rational B-spline, in parameter order (bezier_to_power; the caller owns
// them). 0; 13 (K_NOT_IMPLEMENTED, nothing appended) for a rational curve; 25 for input that is
// not a well-formed B-spline, or a trim that fails.
int b_spline_to_power_pieces(const sec_entity* entity, sec_vec3*** portions);
