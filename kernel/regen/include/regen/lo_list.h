// The part's list of logical objects (sld_part::first_lo_ptr, linked through next_lo_ptr) as
// regeneration extends it: its last object, and the linking of a new one after a tail.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct logical_object;
struct sld_part;

QUARNEL_BEGIN_C

// The last logical object of the part's list into `*out` (null for an empty list or no part). A
// list that runs into a cycle is reported ("Corrupt linked list encountered!!") and answered with
// the object the walk had reached. K_OK; K_INVALID_INPUT without an output.
int get_last_part_logobj(const sld_part* part, logical_object** out);

// Links `object` after `*tail` (at the head of the part's list when `*tail` is null) and makes it
// the new tail; the object's own link is left as it is. A tail that is the object itself is
// reported ("logical object is in the already in the list") and nothing is linked. K_OK;
// K_INVALID_INPUT for a null part, tail cell or object.
int link_lo(sld_part* part, logical_object** tail, logical_object* object);

QUARNEL_END_C
