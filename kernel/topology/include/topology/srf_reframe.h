// Surface edits that carry the uv of the surface's edges with them: installing a new placement,
// turning a surface of revolution to a new frame, and copying or joining the two halves of a
// closed fillet sweep. Edge points are changed on the surface's own side only.
#pragma once
#include <quarnel/export.h>

struct geom_record;

// Remaps the uv of every edge point on the surface's side to the new placement and installs it;
// the contour boxes are then recomputed. A PLANE takes the 2D affine map between the two
// placements (a mirror also flips `orient` and every contour's `trv`); the other placed types
// take the angle of the old X axis in the new system and the old origin's height over the new
// one (u' = angle + a u, v' = height + a v, a = Z . Z'). K_OK;
// K_INVALID_INPUT (nothing changed) for null arguments, a surface without placement or a
// singular new placement.
QUARNEL_API int trf_srf_edges_uv(geom_record* srf, const double trf[4][3]);

// A SRF_REV takes a new placement about the same axis: the angle of the old X axis in the new
// system is added to the u of the envlp, of every contour box and of every edge point on its
// side. K_OK; K_INVALID_INPUT (nothing changed) for null arguments, another type or a singular
// new placement.
QUARNEL_API int srf_rev_take_local_sys(geom_record* srf, const double trf[4][3]);

// The second half of a closed fillet sweep takes copies of the first's splines, parameter range
// and offset type; its edge points and envlp move by pi in u. K_OK; K_INVALID_INPUT for null
// surfaces or halves that are not FILLET_SRF; the copy's status otherwise (half 2 unchanged).
QUARNEL_API int fillet_copy_half(const geom_record* half1, geom_record* half2);

// Joins two fillet halves along v into one primitive spanning both (the half with the smaller
// par_v_0 first): half 1 takes it and half 2 a copy, and each half's edge points map their v onto
// its share of [0, 1]. K_OK; K_INVALID_INPUT (nothing changed) for null or non-fillet halves or
// an empty joint range; the spline computation's status otherwise (nothing changed).
QUARNEL_API int fillet_join_halves_v(geom_record* half1, geom_record* half2);
