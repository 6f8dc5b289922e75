// Membership of a surface in a geometry list (surfaces linked through next_geom_ptr).
#pragma once

#include <quarnel/export.h>

struct geom_record;

QUARNEL_BEGIN_C

// 1 when `srf` is met walking the list from `first` through next_geom_ptr, else 0 (also for a
// null surface).
int geom_in_list(const geom_record* srf, const geom_record* first);

QUARNEL_END_C
