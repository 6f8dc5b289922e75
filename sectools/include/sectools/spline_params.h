// Reparametrisation of interpolating splines in place, keeping the curve they describe.
#pragma once
#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// Maps the parameters of a spline (type-12 layout) linearly onto [0, 1] and multiplies every
// tangent by the old parameter range, so that the curve stays the same. Needs at least two
// points with different first and last parameters; nothing is checked. Answers 0.
QUARNEL_API int normalize_spline_params(sec_entity* spline);

// Parameters and tangents of a spline (type-12 layout) from its points alone: the parameters
// are the accumulated chord lengths from 0, the tangents those of the cubic spline through the
// points at those parameters with not-a-knot ends (compute_spline). K_OK; 152
// (SPL_POINTS_TOO_CLOSE) when two consecutive points are closer than tol, nothing changed;
// SPL_NONE for fewer than two points or a null entity.
QUARNEL_API int spline_params_from_points(sec_entity* spline, double tol);

// Two consecutive points (or parameters) of a spline closer than the tolerance.
#define SPL_POINTS_TOO_CLOSE 152

QUARNEL_END_C
