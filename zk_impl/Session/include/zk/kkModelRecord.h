// Kernel model records made and freed for the session's models.
#pragma once
#include <stdint.h>

struct sld_part;

// A new model record of kernel model type `type`, named `name` in the session name list of its
// type. Null for type -1, and for a name the list cannot take (nothing is left behind then).
sld_part* kkCreateModelRecord(int32_t type, const char* name);

// Frees a model record with what the session knows of it (its name list item). Null is ignored.
void kkFreeModelRecord(sld_part* part);
