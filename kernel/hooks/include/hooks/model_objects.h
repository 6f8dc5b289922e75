// Default model-object functions of the interface side: naming a model record in the session.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;

QUARNEL_BEGIN_C

// Names an existing model record: an assembly that is the current part becomes the current
// solid part instead; the name, upper-cased and cut to 80 characters, is added to the session
// name list of the model's type, and for types 1, 2 and 629 the item's id becomes the model's
// id (the id stays -1 when the list refuses the name, e.g. one longer than the list holds).
// Answers 1.
int set_model_object_name(sld_part* model, const char* name);

QUARNEL_END_C
