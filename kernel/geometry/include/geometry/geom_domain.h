// The natural parameter domain of each surface type, the rational-quadratic limits of a B-spline
// surface, and how far the spline data of a surface can be continued beyond its box (extension
// limits of a curve and their combination per surface type). Margins are four non-negative
// parameter amounts (low u, low v, high u, high v) by which a uv box may grow.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct sec_entity;
struct prim_splsrf;
struct prim_b_splsrf;
struct prim_fillet_srf;
struct prim_cyl_splsrf;

// A bound that stands for "no limit".
inline constexpr double GEOM_HUGE_LIMIT = 999999999.9999999;

// The natural domain of the surface's type: box (umin, vmin, umax, vmax) written where flags[k]
// is 1 for direction k. Unknown codes are reported ("Unknown geom type %d") with both flags 0.
// K_OK; K_INVALID_INPUT (reported) for null arguments (flags cleared when given).
QUARNEL_API int get_geom_domain(const geom_record* srf, double box[4], int32_t flags[2]);

// box = (-HUGE, -HUGE, HUGE, HUGE), narrowed in each direction of degree 2 of a rational
// B-spline surface to the limits where its weight function stays positive. K_OK;
// K_INVALID_INPUT for null arguments.
QUARNEL_API int b_splsrf_rational_limits(const geom_record* srf, double box[4]);

// How far the curve may be continued beyond its start and end, at most x each. A curve that is
// not a spline (types 12, 19) gets x at both ends; an end whose curvature cannot be formed 0.
// K_OK; K_INVALID_INPUT (limits untouched) for null arguments.
QUARNEL_API int spline_ext_limits(const sec_entity* curve, double* start, double* end, double x);

// Margins of the per-type spline data for the wanted amounts want (eu, ev): each starts at the
// wanted amount and is cut by the extension limits of the iso curves. K_OK; K_INVALID_INPUT for
// null arguments.
QUARNEL_API int splsrf_ext_limits(double margins[4], const prim_splsrf* data, const double want[2]);
QUARNEL_API int b_splsrf_ext_limits(double margins[4], const prim_b_splsrf* data, int32_t type,
                                    const double want[2]);
QUARNEL_API int fillet_ext_limits(const double want[2], const prim_fillet_srf* data,
                                  double margins[4]);
QUARNEL_API int cyl_splsrf_ext_limits(const prim_cyl_splsrf* data, double margins[4],
                                      const double want[2]);
