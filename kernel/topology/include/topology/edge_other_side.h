// The same place of an edge on its other side: given a uv on one side's surface at an edge
// parameter, the uv on the other side's surface, with the points on a singular line of that
// surface placed by the edge's direction.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct edge_record;

QUARNEL_BEGIN_C

// uv_out: the uv on the surface of side 1 - side_a of the point that uv (on the surface of side
// side_a) gives at edge parameter t. The start value is the edge's own uv on that side at t
// (eval_uv_edge); with no surface on that side it is the answer. When the point lies on a
// singular line of the other surface (within get_model_eps) the line fixes one coordinate and
// the edge's tangent the other (sing_line_param_for_dir), each periodic coordinate then brought
// next to the start value; otherwise the point is projected onto the other surface
// (project_pnt_on_srf) from the start value. 0; K_INVALID_INPUT for a null edge or uv, a side other
// than 0 and 1, no surface on side_a, or a uv or t that is not finite; the evaluation's or
// projection's status.
QUARNEL_API int edge_uv_other_side(const edge_record* edge, double t, int side_a,
                                   const double uv[2], double uv_out[2]);

// (u, v) on side 0 then side 1 at t, srf's side (0 when it is the side-0 surface, else 1)
// taking the given uv and the other side edge_uv_other_side. The status of edge_uv_other_side.
QUARNEL_API int edge_uv_both_sides(const edge_record* edge, double t, const geom_record* srf,
                                   const double uv[2], double out[4]);

QUARNEL_END_C
