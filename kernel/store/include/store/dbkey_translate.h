// Translation between the pointers that records hold in memory and the ids that a model file
// holds in their place. A process-wide switch suspends it for the stretches of a file whose
// records keep their pointers (a feature of type block 1061, a feature's own geometry field).
#pragma once
#include <quarnel/export.h>

QUARNEL_BEGIN_C

// Sets the translation switch: non-zero on, 0 off. On at load and outside reads and writes.
// Answers the previous setting.
int set_dbkey_translation(int on);

QUARNEL_END_C
