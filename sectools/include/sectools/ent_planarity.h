// Whether section entities lie in one plane, and which plane.
//
// The plane finders answer ENT_PLANE_NONE, ENT_PLANE_FOUND (a unit `normal` and a `point` on the
// plane), ENT_PLANE_STRAIGHT (every plane through the entity qualifies: `point` is its midpoint
// and the normal stays zero) or ENT_PLANE_POINT (a single point, in `point`). Both outputs are
// optional (three doubles each).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

enum ent_plane_answer : int {
    ENT_PLANE_NONE = 0,
    ENT_PLANE_FOUND = 1,
    ENT_PLANE_STRAIGHT = 2,
    ENT_PLANE_POINT = 3,
};

QUARNEL_BEGIN_C

// The plane of one entity within the distance `tol`; `stable` selects the stable forms of the
// straightness test and of the plane fit.
QUARNEL_API int entity_in_plane_tol(const sec_entity* ent, double* normal, double* point,
                                    double tol, int stable);
// entity_in_plane_tol within the model epsilon, in the stable forms when the current feature
// has compatibility fix 523.
QUARNEL_API int entity_in_plane(const sec_entity* ent, double* normal, double* point);
// The common plane of n entities within the model epsilon (straightness within the part size
// times 1e-9). mode 0: the components of the composite `ents`; 1: an array of n entity
// pointers; 2: a list linked by next_line_ptr from `ents`.
QUARNEL_API int ents_in_plane(int32_t n, const void* ents, int mode, double* normal, double* point);
// The worker, with the distance and straightness tolerances.
QUARNEL_API int ents_in_plane_tol(int32_t n, const void* ents, int mode, double tol,
                                  double line_tol, double* normal, double* point);
// 1 when the entity, placed by the system `trf` (null: as it stands), lies in the plane through
// `point` with the unit `normal` within `tol`, else 0.
QUARNEL_API int entity_in_placed_plane(const sec_entity* ent, const double trf[4][3],
                                       const double* normal, const double* point, double tol);
// 1 when the entity lies inside the closed polygon of n points (n >= 3): every sample of it
// inside the polygon's box (widened by 1e-5 of its larger xy extent) and inside the polygon in
// the xy plane. 0 otherwise or for bad input.
QUARNEL_API int entity_in_polygon(const sec_entity* ent, const sec_vec3* polygon, int32_t n);
// 1 when every point of an interpolating spline (12, 59) has z within 1e-9 of their mean z and
// every tangent has z within 1e-9 of 0.
QUARNEL_API int spline_is_flat_xy(const sec_entity* spline);
// 1 when point i of an interpolating spline lies in the plane (point, unit normal) and its
// tangent runs along the plane (see ent_planarity.cpp).
QUARNEL_API int spline_pnt_in_plane(const sec_entity* spline, int32_t i, const double* point,
                                    const double* normal);
// 1 when a Cartesian curve from equation keeps one coordinate constant: `point` its point at
// t = 0.5 and `normal` (optional) the local axis of that coordinate (the world axis with the
// switch "fix_crveq_plane" off). Else 0.
QUARNEL_API int crv_eqn_in_axis_plane(const sec_entity* ent, double* normal, double* point);
// Whether the fallback normal of sampled entities is tried (the host's "more_ents_in_plane_g",
// on when nothing is bound).
QUARNEL_API int more_ents_in_plane_on(void);

QUARNEL_END_C
