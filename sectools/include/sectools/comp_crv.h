// Composite curves: the closed flag from the curve's ends.
#pragma once
#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// Sets the closed flag of a composite curve (41): 1 when its start and end points (parameters 0
// and 1) are within the model epsilon of each other, else 0. K_OK; K_INVALID_INPUT (reported)
// for a null entity or another type, nothing changed.
QUARNEL_API int set_composite_closed(sec_entity* composite);

QUARNEL_END_C
