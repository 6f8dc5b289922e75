// Compatibility fixes: numbered changes of behaviour, recorded per feature in its id table so that
// a model made before a fix regenerates as it did.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

QUARNEL_BEGIN_C

// 1 when compatibility fix `fix` is on for the current feature, and also when no id context is
// valid; 0 otherwise. No id context exists yet, so every fix reads as on.
int cur_fix_is_on(int32_t fix);

QUARNEL_END_C
