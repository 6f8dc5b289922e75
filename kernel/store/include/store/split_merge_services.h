// Services of the splitting and merging family that the geometry code calls: the number just
// below a period, and the leader of a part's merged-surface group.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;

// x scaled to just below itself (x times 0.9991087323186854): a period that a widened box may
// span without wrapping onto itself.
QUARNEL_API double just_below(double x);

// The first id of the part's merged-surface group in which `id` stands after the first place; -1
// when there is none (and for a null part). The part's list of groups is created, empty, when it
// has none.
QUARNEL_API int32_t merged_group_leader(sld_part* part, int32_t id);
