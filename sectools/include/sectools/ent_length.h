// Lengths of section entities: closed forms for lines, arcs and circles, the sum over the
// components of a composite curve, the integral of the speed for every other curve, and rough
// polyline estimates.
//
// Statuses: K_OK; K_FAILED (26) for an entity without length (point, coordinate system,
// placeholder), an infinite construction line, or a wire when nothing is bound under
// "dgm_get_wire_length"; otherwise the integrator's status (33: accuracy not reached). The length
// is 0 on every failure.
#pragma once
#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// The length between the parameters u0 and u1 (either order) to the accuracy tol. The general
// operation; the others call it.
QUARNEL_API int ent_length_tol_ab(const sec_entity* ent, double tol, double u0, double u1,
                                  double* len);
// The whole length to the accuracy tol.
QUARNEL_API int ent_length_tol(const sec_entity* ent, double tol, double* len);
// The whole length, and the length between two parameters, to the accuracy 1e-5.
QUARNEL_API int ent_length(const sec_entity* ent, double* len);
QUARNEL_API int ent_length_ab(const sec_entity* ent, double u0, double u1, double* len);
// The polyline through the points at 0, 0.5 and 1 (at a, (a + b) / 2 and b).
QUARNEL_API void ent_length_rough(const sec_entity* ent, double* len);
QUARNEL_API void ent_length_rough_ab(const sec_entity* ent, double a, double b, double* len);
// The length of the first derivative at 0.5; 0 for a null entity.
QUARNEL_API double ent_mid_speed(const sec_entity* ent);
// The point at half the total length of a next-linked list and the entity holding it: 1, or 0
// for an empty list (nothing written).
QUARNEL_API int entity_list_midpoint(sec_entity* first, double* point, sec_entity** ent);

QUARNEL_END_C
