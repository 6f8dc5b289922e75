// Small record operations on section entities that the surface code calls: storing a direction
// word and recomputing a spline's tangents from its points.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// Stores value as the entity's direction word when its type has one (flip), else nothing. 0.
QUARNEL_API int set_entity_dir_word(sec_entity* ent, int32_t value);

// Recomputes the tangents of a spline (type 12 or 59 layout) through its points at its
// parameters, keeping the end tangents its end condition marks. The tangent computation's status
// (0 on success); 100 ("spline's arrays not all same length", reported) when the point, tangent
// and parameter arrays differ in length, nothing changed; K_INVALID_INPUT for null.
QUARNEL_API int compute_spline_ent(sec_entity* spline);

QUARNEL_END_C
