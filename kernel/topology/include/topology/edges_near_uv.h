// Edges of a surface's contours near a uv point, and membership tests of an edge against the
// contours and lists of its surfaces. A uv box is umin, vmin, umax, vmax; its centre stands for
// the point.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct edge_record;

// Compatibility fix: a segment counts as a point only below 1e-18 of squared length.
inline constexpr int32_t FIX_SEG_POINT_TINY = 2488;

QUARNEL_BEGIN_C

// 1 when the edge's polyline on the surface meets the box, else 0. With an out given, the first
// segment that meets it gives the start of a parameter search for the box centre's surface point:
// *param receives the parameter in the surface's traversal direction, *dist its 3D distance.
int pnt_on_uv_edge(const double box[4], const edge_record* edge, const geom_record* srf,
                   double* param, double* dist);
// The nearest edge meeting the box in the ring of the surface from `first` (the two excluded
// edges skipped; a tie within 1e-9 x the part size goes to the lower crv_id), or null.
edge_record* nearest_cntr_edge_in_box(const double box[4], const geom_record* srf,
                                      const edge_record* first, const edge_record* excluded1,
                                      const edge_record* excluded2, double* param, double* dist);
// The same over all contours of the surface.
edge_record* find_edge_in_uv_box(const double box[4], const geom_record* srf,
                                 const edge_record* excluded1, const edge_record* excluded2,
                                 double* param, double* dist);
// As find_edge_in_uv_box, the parameter in the edge's own direction.
edge_record* find_edge_in_uv_box_dir(const double box[4], const geom_record* srf,
                                     const edge_record* excluded1, const edge_record* excluded2,
                                     double* param, double* dist);
// (edge_in_visible_cntr, whether a visible surface of the edge holds it, is geometry/geom_kinds.h.)
// 1 when no surface of the edge is invisible and each present surface holds it in a contour.
int edge_in_srfs_cntrs(const edge_record* edge);
// edge_in_srfs_cntrs, and each present surface belongs to the geometry list from `list`.
int edge_srfs_in_list(const edge_record* edge, const geom_record* list);

QUARNEL_END_C
