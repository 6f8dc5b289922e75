// A new interpolating spline entity (type 12) through points, with optional end tangents,
// optional parameters, a parameter rule and the closed form.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// Builds into *out a new spline through the n points (three doubles each):
// - `params` (n doubles) are used as given when not null; otherwise the rule `mode` of
//   prepare_spline_to_compute chooses them (SPL_PARAM_CHORD, SPL_PARAM_FOLEY; SPL_PARAM_KEEP
//   leaves none, which the tangent computation refuses);
// - `start_tan` and `end_tan` (three doubles, may be null) are the prescribed end tangents, in
//   the length the parameters give them;
// - `closed` non-zero makes the spline periodic: without parameters, a last point away from the
//   first (by tol or more) is followed by the first again, so that the curve closes; with
//   parameters the points must close already. A closed spline takes no end tangent.
// The tangents are those of the C2 cubic through the points (compute_spline).
// Answers 0; SPL_POINTS_TOO_CLOSE (152) when two consecutive parameters, or without parameters
// two consecutive points, are closer than tol; SPL_NONE (100) for fewer than two points, a null
// array or output, a closed spline with an end tangent or parameters that do not close; the
// tangent computation's status otherwise. *out is written only on success.
QUARNEL_API int interpolate_spline_entity(const double* points, int32_t n, const double* start_tan,
                                          const double* end_tan, int32_t closed,
                                          const double* params, int32_t mode, double tol,
                                          sec_entity** out);

QUARNEL_END_C
