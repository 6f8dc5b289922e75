// Attributes of section entities: numbered bits of an entity's attribute word, attribute n being
// bit n - 1. Entities keep the word in their display data; the text entity, which has none, keeps
// its own; a dimension keeps its array of values in that place and so has no attributes.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

QUARNEL_BEGIN_C

// 1 when attribute `n` (1 to 32) of the section entity is set; 0 otherwise, also for no record,
// a record that is not a section entity, a dimension, or `n` outside 1 to 32.
int entity_has_attr(const void* entity, int32_t n);

QUARNEL_END_C
