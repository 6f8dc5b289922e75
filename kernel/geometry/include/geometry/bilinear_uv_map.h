// Bilinear maps between uv boxes, and where a line meets a surface near a point.
//
// Bilinear uv map: eight doubles (a0, a1, a2, a3, b0, b1, b2, b3):
//     u' = a0 u + a1 v + a2 u v + a3,   v' = b0 u + b1 v + b2 u v + b3.
#pragma once

#include <quarnel/export.h>

struct contour_record;
struct edge_record;
struct geom_record;

// A corner record of a bilinear map over a uv box: where the face's boundary passes near that
// corner of the box. Four of them, corner (i, j) at index i + 2 j (i: 0 at umin, 1 at umax; j:
// 0 at vmin, 1 at vmax).
struct bilin_corner {
    double uv[2];
};

// Status of line_hits_srf_param: no hit ahead of the point.
inline constexpr int LINE_HITS_NONE = 41;

QUARNEL_BEGIN_C

// out := the map of uv (when uv is given); dout := duv multiplied by the inverse of the map's
// Jacobian at uv (at (0, 0) without uv) when duv is given. Where det J lies within +-1e-9 the
// derivative passes unchanged, and " bilinear_uv_tranfm error : deriv not defined.\n" is printed
// when the run mode is non-zero. Null map or outs: nothing.
QUARNEL_API void bilinear_uv_tranfm(const double* uv, double out[2], const double* duv,
                                    double dout[2], const double map[8]);
// Grows the envlp of `geom` to hold every edge point of `other` (on its side, over all its
// contours) mapped by the bilinear map. 0; K_INVALID_INPUT for null arguments.
QUARNEL_API int grow_envlp_by_bilinear(geom_record* geom, const geom_record* other,
                                       const double map[8]);
// Adjusts the four corner records over box (umin, vmin, umax, vmax) by the crossings of the
// edge's uv polyline on the side of `geom` with the quarter lines at 0.35 and 0.65 of each span:
// a crossing of u = umin + 0.35 du (or 0.65) gives the v of a left (right) corner, the one whose
// v side (vmin or vmax) is nearer; a crossing of a v line gives the u of a bottom (top) corner
// likewise. A value replaces the stored one when it is nearer to the corner's side of the box,
// or when the stored one lies more than twice the tolerance (0.1 of the span) from it.
QUARNEL_API void bilinear_corners_from_edge(const double box[4], const geom_record* geom,
                                            const edge_record* edge, bilin_corner corners[4]);

// The box a line search may use: the envlp widened, about its middle, to +-L / speed (L ten times
// the part size, the speed that of the middle of the envlp) in u for planar-like surfaces and in
// v for surfaces with straight lines, else to a width of (period - 0.0014) in a periodic
// direction; never smaller than the envlp. box: umin, vmin, umax, vmax.
QUARNEL_API void widen_envlp_for_ray(const geom_record* geom, double box[4]);
// The uv of the nearest hit of the line (line[0] a point, line[1] the direction) with the surface
// over the widened box, counting hits ahead of the point's projection onto the line and those
// behind it by less than get_new_part_eps. 0, or LINE_HITS_NONE; K_INVALID_INPUT for bad input.
// The surface's envlp is restored.
QUARNEL_API int line_hits_srf_param(const double point[3], geom_record* geom,
                                    const double line[2][3], double uv[2]);
// The point-in-contour answer (1 inside, 0 outside, -1 on) of uv over the surface's outer
// contours (trv 1), the first that answers 1 ending the search; 1 without an outer contour.
QUARNEL_API int uv_in_outer_cntrs(const double uv[2], const geom_record* geom, double tol);

QUARNEL_END_C
