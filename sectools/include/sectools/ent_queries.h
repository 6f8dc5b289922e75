// Queries on section entities that the trims, intersections and end-point tests share.
#pragma once
#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// 1 when the entity has no two distinct ends that a caller could clamp to or measure between:
// null, points (1), centre lines (5), circles (10), coordinate systems (18), filled points (42),
// placeholders (49), full ellipses (58), a line (2) whose display attributes carry the infinite
// line bit (SEC_ATTR_INFINITE_LINE), closed splines (12) and B-splines (19) (end condition word
// exactly SEC_TAN_PERIODIC), and the kinds 25, 40, 46, 48, 63 and 64. Else 0. The type code
// decides (the flags of the type word are not looked at).
QUARNEL_API int ent_has_no_ends(const sec_entity* ent);

// Entity i of a set of entities given in one of three forms: mode 0 the components of the
// composite curve `ents`, 1 an array of entity pointers, 2 a list linked through
// `next_line_ptr` starting at `ents`. Null when i is past the set or the mode is unknown.
QUARNEL_API const sec_entity* ent_set_member(const void* ents, int mode, int32_t i);

QUARNEL_END_C
