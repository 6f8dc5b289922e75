// The conversions that a store runs for model files of this system's older form (version 1161
// and below): a process-wide switch that the store turns off while it converts the part, and the
// old-format copy of a feature's topology increment.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct topo_increment;

// The last file version of the older form.
inline constexpr int32_t OLD_FORMAT_LAST_VERSION = 1161;

QUARNEL_BEGIN_C

// Sets the old-format switch (it starts on, 1) and answers its previous value.
QUARNEL_API int32_t set_old_format_switch(int32_t value);
// The old-format switch.
QUARNEL_API int32_t old_format_switch(void);

// A new increment that holds what `increment` holds in the form older files keep: every array
// and record copied (the copy shares nothing it would free with the original), without the
// faceted-representation restores and the available parents that older files have no place for,
// and with each removed contour's previous-contour id unset (-1). Section entities the part
// registers are shared, copies of others are copied. Null for a null increment or when a copy
// fails. Release it with release_feat_increment.
QUARNEL_API topo_increment* incr_to_old_format(sld_part* part, topo_increment* increment);

// Releases a feature's topology increment with everything it owns (see regen/part_backup.h).
// Null is accepted.
QUARNEL_API void release_feat_increment(topo_increment* increment);

QUARNEL_END_C
