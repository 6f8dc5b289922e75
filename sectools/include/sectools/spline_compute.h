// Tangents of interpolating cubic splines from their points and parameters: the C2 cubic through
// the points with the spline's end conditions (given tangents, zero curvature, or periodic), and
// the test whether a spline's own tangents are those its points give.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// The tangents of the cubic spline through `n` points at the parameters `params` (n increasing
// values), written into `tangents` (n x dim doubles, laid out like the points). Points are dim
// doubles each, `stride` points apart; `first` is the 1-based index of the first point used.
// End conditions (`tan_cond`, SPL_COND_* of sectools/spline.h): 0x1 / 0x2 the tangent at the start
// / end is given (read from `tangents` on entry), 0x8 / 0x10 zero second derivative there, none
// of them not-a-knot; the whole value 0x4 periodic (the last point closes on the first). Two
// points without tangent conditions give the chord over the parameter span, three without any
// condition the parabola through them; fewer than two points change nothing. SPL_OK; SPL_NONE for
// null arrays, a dimension below 1, parameters that do not increase, or a condition this
// computation does not have (the parabolic and circular ends), leaving `tangents` unchanged.
QUARNEL_API int compute_spline(int32_t n, int32_t first, int32_t dim, const double* points,
                               int32_t stride, const double* params, int32_t tan_cond,
                               double* tangents);

// 1 when the inner tangents of a type-12 or type-59 spline are, within SPL_KNOT_TOL relative to
// their size, those compute_spline gives from its points, parameters and end tangents (end
// condition 3, or 4 for a periodic spline); else 0, and 0 for any other entity. The spline is not
// changed.
QUARNEL_API int spline_tangents_recomputable(const sec_entity* spline);

QUARNEL_END_C
