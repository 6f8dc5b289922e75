// A model's persistent id: the one its session name-list item keeps in its persistent-object
// metadata. The metadata is the host's object; its id is read through the function bound as
// "unload_pmeta" (the persistent-object layer's own, exchange/xml, unless a host replaced it).
#pragma once

#include <quarnel/export.h>

struct sld_part;
struct uobj_id;

QUARNEL_BEGIN_C

// A copy of the model's persistent id into `*out` (allocated when empty). K_OK;
// K_NONE_FOUND (100) when the model has no item in the name list of its model type or the item
// has no metadata; K_NOT_FOUND (4) when the metadata holds no id; K_NULL_POINTER (99) without a
// model or an out slot. `*out` is left as it is unless K_OK.
QUARNEL_API int get_model_persistent_id(const sld_part* model, uobj_id** out);

QUARNEL_END_C
