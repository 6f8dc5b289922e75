// uv boxes that reach a little beyond a surface's envlp (stopping at singular lines and within
// one period), how far a surface's own definition may be continued beyond its box, the limits
// its curves put on the box, the ranges of its angle directions, and the small per-type
// accessors that callers in other families read.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

// The start bounds of a box that is not limited.
inline constexpr double UV_BOX_HUGE = 999999999.9999999;

// The name under which the parameter limits of a B-spline curve entity are bound:
// int (const sec_entity* curve, double limits[2]) -> status.
inline constexpr const char* BSPLINE_PARAM_LIMITS_NAME = "bspline_param_limits";

QUARNEL_BEGIN_C

// The surface's envlp grown in each direction i by low[i] (low side) and high[i] (high side)
// times its span (a span below 1e-9 counts as 1). In a direction with flags[i] set and period
// periods[i] (with angle_mode 0 a period within 1e-9 of a full turn is taken as exactly a full
// turn), when the period is shorter than span plus both margins, each margin is cut to at most
// (period - span) / 2. A side stops at a singular line that fixes that coordinate and lies
// within the margin; the side is then flagged in hits (umin, vmin, umax, vmax; may be null).
// box out (umin, vmin, umax, vmax). K_OK; K_INVALID_INPUT for null arguments (flags and periods
// may be null: not periodic) or margins that are not finite.
QUARNEL_API int uv_box_around_envlp(const geom_record* srf, const int32_t* flags,
                                    const double* periods, const double low[2],
                                    const double high[2], double box[4], int32_t* hits,
                                    int32_t angle_mode);
// uv_box_around_envlp with the surface's own periodicity, written into its envlp.
QUARNEL_API int adjust_uv_box_periods(geom_record* srf, const double low[2], const double high[2]);
// The same, with the hit flags (umin, vmin, umax, vmax).
QUARNEL_API int adjust_uv_box_periods_hits(geom_record* srf, const double low[2],
                                           const double high[2], int32_t hits[4]);

// Widens box (umin, umax, vmin, vmax) by the fractions a (u) and b (v) of its spans within a
// period, stopping at singular lines (extend_uv_box_w_sing with the symmetric flags opt1, opt2),
// then clips it to where the surface can be evaluated (srf_domain_clip_box). The work is done on
// a copy that is written back only when every step succeeded. K_OK; K_INVALID_INPUT for null
// arguments; a step's status otherwise (the box then unchanged).
QUARNEL_API int adjust_uv_box_w_srf_low(const geom_record* srf, double box[4], double a, double b,
                                        int32_t opt1, int32_t opt2);
// adjust_uv_box_w_srf_low with both options 1 (grown on both sides).
QUARNEL_API int adjust_uv_box_w_srf(const geom_record* srf, double box[4], double a, double b);
// extend_uv_box_w_sing of box (umin, vmin, umax, vmax) with both options 0 (one-sided growth by
// twice the fraction, toward the fraction's sign).
QUARNEL_API int adjust_uv_box_w_srf_plain(const geom_record* srf, double box[4], double a,
                                          double b);

// Each side of box (umin, vmin, umax, vmax) that lies beyond the surface's envlp by more than
// 1e-9 is pulled back toward the envlp by halving its distance (at most 15 times for the
// analytic and line-ruled types, 5 times for the others) until the first derivatives at the
// box corner of that side point the same way as at the matching envlp corner (dot products above
// -1e-9) and their squared lengths differ by less than a factor 10. K_OK; K_INVALID_INPUT for
// null arguments.
QUARNEL_API int srf_domain_clip_box(const geom_record* srf, double box[4]);

// How far the surface's parameters may be continued beyond a box for the wanted extension
// ext (Eu, Ev): margins (umin side, vmin side, umax side, vmax side). Spline data by their
// extension limits; a ruled surface's u margins by its two curves' limits, a surface of
// revolution's v margins and a tabulated cylinder's u margins by their profile's; other types
// Eu, Ev; a cylindrical spline surface by cyl_splsrf_margins under fix 4283. K_OK;
// K_INVALID_INPUT for null arguments.
QUARNEL_API int srf_param_margins(const geom_record* srf, double margins[4], const double ext[2]);
// The margins of a cylindrical spline surface (CYL_SPLSRF; srf_param_margins takes them under
// compatibility fix 4283): its iso splines' extension limits (cyl_splsrf_ext_limits), then for
// every iso spline of its points and each of its ends: a radius below get_new_part_eps allows no
// margin there unless the end lies on a singular line of the surface; otherwise, when continuing
// the radius linearly outwards would bring it to zero, the margin is at most half that distance.
// K_OK; K_INVALID_INPUT for null arguments or another surface type.
QUARNEL_API int cyl_splsrf_margins(const geom_record* srf, double margins[4], const double ext[2]);
// srf_param_margins with Eu = Ev = ext.
QUARNEL_API int srf_param_margins_equal(const geom_record* srf, double margins[4], double ext);

// (-HUGE, -HUGE, HUGE, HUGE), narrowed in the curve direction of a ruled surface (u), a surface
// of revolution (v) or a tabulated cylinder (u) whose (first) curve is a B-spline entity to that
// curve's parameter limits (the B-spline limits bound as BSPLINE_PARAM_LIMITS_NAME; unbound, no
// narrowing), and for B-spline surfaces to the range where a rational quadratic stays valid.
// K_OK; K_INVALID_INPUT for null arguments.
QUARNEL_API int srf_curve_limit_box(const geom_record* srf, double box[4]);

// The natural domain of the surface's type (get_geom_domain; +-HUGE where it has none) with its
// angle directions flagged and set to [-pi, pi] (a ruled surface's v to [0, 1]). flags[k] 1 for an
// angle direction. K_OK; K_INVALID_INPUT for null arguments.
QUARNEL_API int srf_angle_ranges(const geom_record* srf, double box[4], int32_t flags[2]);

// Whether a fillet surface keeps a constant radius: fillet_srf_const_radius's answer (0 constant,
// with the mean radius written when radius is given; 1 not); -1 for other types or a null
// surface.
QUARNEL_API int fillet_srf_radius(const geom_record* srf, double* radius);
// The same answer without the radius.
QUARNEL_API int fillet_srf_flag_get(const geom_record* srf);

QUARNEL_END_C
