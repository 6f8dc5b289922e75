// Free-form section entities: the curve kinds whose shape is given by data points, knots or an
// expression rather than by a few numbers of a closed form.
#pragma once
#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// 1 for a non-null entity of code 12, 19, 54, 55, 56, 59, 62, 66 or 67, else 0.
QUARNEL_API int is_freeform_entity(const sec_entity* ent);

// Bit 0x100000 of the entity's type-and-flags word (the bit itself, not 1); 0 for null.
QUARNEL_API int ent_has_flag_bit20(const sec_entity* ent);

QUARNEL_END_C
