// The id an id-table history entry refers to.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

QUARNEL_BEGIN_C

// The id of the object a reference names: the first word of the referenced record, into *id when
// `id` is given. 0; K_INVALID_INPUT (92) for a null record, nothing written.
QUARNEL_API int get_ref_obj_id(const void* record, int32_t* id);

QUARNEL_END_C
