// Unit parameters of closed entities and of sketcher trains: a parameter that went round a closed
// entity is brought back into its period, and a member's parameter is carried to its train.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// A parameter outside 0..1 of a periodic entity (every circular kind and ellipse, closed splines
// and B-splines: get_entity_period) is moved by whole periods into the period centred on 0.5, the
// window of half a turn each side of the middle of the entity's own range (with
// adjust_angle_stable when the switch "stable_adjust_angle" is on, else adjust_angle). Other
// entities, parameters in 0..1 and values that are not finite are left alone; null is allowed.
QUARNEL_API void normalize_ent_param(const sec_entity* ent, double* t);

// The train's parameter of parameter *t on its member `index`: the member's start parameter
// plus t (1 - t for a reversed member) times the member's share of the train (up to the next
// member's start, the last running to 1); 1 minus that for a train flipped as a whole. K_OK;
// K_EMPTY_ENTITY (32) for a train without members; K_INVALID_INPUT (92) for a null argument, an
// entity that is not a train (65) or an index out of range (*t unchanged).
QUARNEL_API int train_member_param(const sec_entity* train, int32_t index, double* t);

QUARNEL_END_C
