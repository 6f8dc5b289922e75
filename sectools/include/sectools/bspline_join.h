// Joining B-spline entities, raising a whole B-spline's degree by one, and extending a
// B-spline by straight continuation at its ends.
#pragma once
#include <sectools/sec_entity.h>

// Appends `second` to `first` (which receives the result): directions aligned, the lower degree
// raised to the higher, the second knot vector shifted to continue the first. `mode` 0 keeps both
// end control points (the junction knot gets multiplicity degree + 1); any other mode shares the
// junction point (multiplicity degree; second's first point replaces first's last). Weights are
// kept when either curve has them (1.0 for the other's points). `second` comes back with its
// stored direction; its degree may have been raised.
// Status: 0; 25 when first's end and second's start are more than `tol` apart (reported; the join
// is still made); 100 (K_NONE_FOUND, nothing joined) when first is code 19 and second code 66,
// when the degrees cannot be made equal, when either is not a well-formed B-spline, and when the
// directions differ (the reversal of a B-spline is not available yet).
int combine_b_splines(sec_entity* first, sec_entity* second, int mode, double tol);

// combine_b_splines with the shared-point join.
int combine_b_splines_tol(sec_entity* first, sec_entity* second, double tol);

// Raises the degree by one without changing the curve: each span is cut out, raised as a Bezier
// segment and the segments are joined again with shared points (so every interior knot ends
// with multiplicity equal to the new degree). 1 when the degree was raised; 0 when the entity
// was left as it was (a portion that could not be cut or raised).
int elevate_b_spline_degree(sec_entity* entity);

// Extends the curve to the knot interval range[0] .. range[1] by straight segments tangent at
// its ends, joined with multiplicity degree + 1 at the old ends (so the old knots keep their
// values). Answers the ends extended as bits (1 start, 2 end), -1 when neither end needs it, 0
// for a null entity or range or an entity that is not a well-formed B-spline.
int extend_b_spline_linear(sec_entity* entity, const double range[2]);
