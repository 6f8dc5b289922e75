// An arc or elliptic arc widened to the full turn it lies on.
#pragma once
#include <quarnel/export.h>

struct sec_entity;

// Sets the arc (types 3, 22 and the ellipse 30) to the angle range [0, 2 pi] with its stored end
// points re-evaluated, and gives where the old arc lay on the new one: fr[0] its span and fr[1]
// its start, as fractions of the turn (the start counted from the other end for a reversed arc).
// K_OK; K_NOT_IMPLEMENTED (13, fractions zeroed, arc unchanged) for a span outside
// [1e-9, 2 pi + 1e-9] or another type; K_INVALID_INPUT for null arguments.
QUARNEL_API int arc_entity_full_turn(sec_entity* arc, double fr[2]);
