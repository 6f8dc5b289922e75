// Whether a 3D point lies on a surface within a distance (and where), which surface of a list
// holds a point, and where a straight line passes an edge.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;


// Status of nearest_srf_in_list: no surface holds the point.
inline constexpr int NEAREST_SRF_NONE = 4;

QUARNEL_BEGIN_C

// 1 when pnt lies within r (strictly) of the surface at a uv inside `box` (umin, vmin, umax, vmax;
// widened by 5 % of its extent on each side; null: any uv), else 0. With `outline` (xmin, ymin,
// zmin, xmax, ymax, zmax) a point beyond the outline by more than a twentieth of its extent plus
// 10 r is rejected before projecting. `guess` (or null) starts the projection. On 1 the uv and
// the distance (each out may be null) are written. Bad input (null surface or point, values that
// are not finite, r not positive): 0.
QUARNEL_API int is_pnt_on_srf_within_eps_low(const geom_record* srf, const double* box,
                                             const double* outline, const double pnt[3], double r,
                                             double* uv, double* dist, const double* guess);
// is_pnt_on_srf_within_eps_low over the surface's envlp and outline.
QUARNEL_API int xyz_near_srf(const geom_record* srf, const double pnt[3], double r, double* uv,
                             double* dist);
// The nearest surface of the next_geom_ptr list from `first` that holds pnt within r inside its
// trimmed domain (a point on its boundary does not count); ties keep the earlier surface.
// K_OK with *found (and uv when given) set; NEAREST_SRF_NONE when none (also for an empty
// list); K_INVALID_INPUT (reported) for a null point or out.
QUARNEL_API int nearest_srf_in_list(geom_record* first, const double pnt[3], double r,
                                    geom_record** found, double* uv);
// The edge parameters (at most max, written to params from index 0) where the line (line[0] a
// point, line[1] the direction) passes within r of the edge's polyline on `srf`; parameters whose
// edge points lie within 2 r of the previous kept one are dropped. The count; 0 for max < 1 and
// for bad input (null arguments, a zero direction, r not positive).
QUARNEL_API int edge_intersect_ray(const double line[2][3], const edge_record* edge,
                                   const geom_record* srf, double r, int max, double* params);

QUARNEL_END_C
