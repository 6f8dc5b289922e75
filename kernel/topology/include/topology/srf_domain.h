// Definition domains of surfaces: the natural parameter range and the smooth segments between the
// knots of spline-based types; the number of spline points in each direction; the widening of a
// surface's uv box (`envlp`) for another surface.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct sec_entity;
struct srf_sing_lines;
struct bilin_corner;

// The range (range[0], range[1]) in direction `index` (0 u, 1 v) that the surface's segments bound
// around the parameter x: side 1 the segment reaching right from x, any other side the segment
// reaching left. Types without segments answer their natural range (the `envlp`, or [0, 1] for the
// curve parameter of the swept and ruled types and both directions of a Coons patch).
// K_OK; K_INVALID_INPUT (reported) for a null surface or output, or an index other than 0 and 1.
QUARNEL_API int get_definition_domain(const geom_record* srf, double x, int side, int index,
                                      double range[2]);

// The number of spline points in u and in v (0 where the type has none). K_OK; K_INVALID_INPUT
// (reported) for a null surface or output.
int srf_num_patches(const geom_record* srf, int32_t* count1, int32_t* count2);

// The number of points of a spline (type 12) or of control points of a B-spline (type 19), else 0.
int entity_pnt_count(const sec_entity* entity);

// Sets or widens the uv box of `target` for a surface `source` it is to cover: a cylinder takes
// the height of the source's 3D outline, a fillet surface two parameter steps beyond each end of
// its point spline, a ruled surface its curves' end extensions. 0 when the box was set or widened,
// 1 for any other type (nothing changed); K_INVALID_INPUT (reported) for null surfaces.
int envlp_from_other_srf(const geom_record* source, geom_record* target);

// The parameter extension allowed beyond the start (end 0) or the end (end 1) of the entity,
// as a fraction of its parameter range: two parameter steps of a spline, 30 degrees of an arc.
double sec_entity_end_speed_ratio(const sec_entity* entity, int end);

// Sets the surface's uv box (envlp) for the uv box `box` (envlp order: box[0] the low corner,
// box[1] the high corner) that a modelling step wants it to cover. A SPLSRF takes its full knot
// ranges. In a periodic direction the box becomes one period, placed against the singular lines
// that fix that coordinate when there are any; in a direction that is not periodic an analytic
// surface (or one ruled by lines) is widened by ten box widths each way, the curve parameter of a
// ruled or extruded surface reaches at least over [0, 1], and a singular line just beyond the box
// stops the widening there. K_OK; K_INVALID_INPUT (reported) for a null surface or box, or a box
// with NaN entries.
QUARNEL_API int set_envlp_from_box(geom_record* srf, const double box[2][2]);
// set_envlp_from_box with the surface's singular lines given.
QUARNEL_API int set_envlp_from_box_lines(geom_record* srf, const double box[2][2],
                                         const srf_sing_lines* lines);

// The four corner records of a bilinear map over the uv box (umin, vmin, umax, vmax) from the
// surface's contours: all start at the box's centre, then every edge of every contour of the
// surface adjusts them (bilinear_corners_from_edge). K_OK; K_INVALID_INPUT (reported) for null
// arguments.
QUARNEL_API int box_corners_from_cntrs(const double box[4], bilin_corner corners[4],
                                       const geom_record* srf);
