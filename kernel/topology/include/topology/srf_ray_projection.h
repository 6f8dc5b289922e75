// Points carried from one surface to another along rays, and the bilinear uv map that takes an
// old surface's parameters onto those of a new surface of similar shape (a tweaked, drafted or
// merged face).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

// Status of the ray projection: no hit of the ray is usable (same value as LINE_HITS_NONE).
inline constexpr int RAY_PROJ_NO_HIT = 41;
// Mode of project_pnt_along_ray_new for up-to-surface extents: candidates are measured by
// |distance| and must lie within twice the part size.
inline constexpr int RAY_PROJ_MODE_UP_TO = 201;
// Statuses of transf_srf_uv_midpar_n_ray: no map could be solved (10), the traced middle point
// found no hit facing the new surface's normal (25), a mapped corner stayed on the wrong side
// (26).
inline constexpr int UV_MAP_NOT_SOLVED = 10;
inline constexpr int UV_MAP_NO_MID_HIT = 25;
inline constexpr int UV_MAP_WRONG_SIDE = 26;

QUARNEL_BEGIN_C

// The uv of the point of `srf` met by the line through the foot of `pnt` on the ray's line
// (ray[0] a point, ray[1] the direction), chosen among at most ten hits:
// - with a direction sign (+1 or -1) and two hits whose normals face the direction differently,
//   the one whose normal agrees with the sign;
// - else the nearest hit ahead of the point (a hit behind it by more than get_new_part_eps is
//   skipped unless `no_dom_test` is set, a plane's hits always count); in mode
//   RAY_PROJ_MODE_UP_TO the smallest |distance| within twice the part size, hits whose normal
//   points against a given sign left out;
// - a hit outside the domain surface `dom` (inside its outer contours, or within its envlp when
//   it has none or `no_dom_test` is set) serves only as the fallback when no hit lies inside.
// The surface's envlp is widened for the search and restored. K_OK; RAY_PROJ_NO_HIT;
// K_INVALID_INPUT (reported) for null arguments, a zero direction or values that are not finite.
QUARNEL_API int project_pnt_along_ray_new(const double pnt[3], geom_record* srf,
                                          const double ray[2][3], double uv[2], geom_record* dom,
                                          int no_dom_test, int sign, int mode);
// project_pnt_along_ray_new without the flag and sign under fix 364; the line hit of
// line_hits_srf_param otherwise.
QUARNEL_API int project_pnt_along_ray(const double pnt[3], geom_record* srf, const double ray[2][3],
                                      double uv[2], geom_record* dom, int mode);

// The four corners (u, v pairs) of the sub-box of the surface's envlp at the fractions:
// corner 1 = ((1 - x) umax + x umin, (1 - a) vmax + a vmin), corner 2 = (b umax + (1 - b) umin,
// c vmax + (1 - c) vmin), corner 3 = (u1, v2), corner 4 = (u2, v1). A surface whose boundary
// type is K_REVERSED has its envlp recomputed from its contours for the call. With `from_cntrs`
// the corners are those the contour edges give over the box of corners 1 and 2
// (box_corners_from_cntrs). K_OK; K_INVALID_INPUT (reported) for null arguments.
QUARNEL_API int uv_box_corners(double corners[8], geom_record* srf, double x, double a, double b,
                               double c, int from_cntrs);

// The bilinear map (eight coefficients, see bilinear_uv_map.h) taking uv of `nsrf` to uv of
// `osrf`: the middle of nsrf's envlp and four corners of a sub-box of it are carried to osrf
// (by projection, or along `ray` when given), osrf's envlp becomes their box, and the map is the
// bilinear fit through the four corners. `guess` (or null) is the middle point's uv on osrf
// where osrf is periodic; with `trace` the middle point is carried along nsrf's normal. `third`
// is unused by the carrying itself and may be null; `option` is the mode of the ray projection.
// K_OK; UV_MAP_NOT_SOLVED; UV_MAP_NO_MID_HIT; UV_MAP_WRONG_SIDE; a projection's status;
// K_INVALID_INPUT (reported) for null surfaces or map.
QUARNEL_API int transf_srf_uv_midpar_n_ray(geom_record* nsrf, geom_record* osrf, double map[8],
                                           const double* guess, int trace, const double (*ray)[3],
                                           geom_record* third, int option);
// transf_srf_uv_midpar_n_ray without guess, ray or option.
QUARNEL_API int transf_srf_uv_midpar(geom_record* nsrf, geom_record* osrf, double map[8]);

QUARNEL_END_C
