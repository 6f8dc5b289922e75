// Whether a surface is swept by turning a curve about an axis.
#pragma once
#include <quarnel/export.h>

struct geom_record;

QUARNEL_BEGIN_C

// 1 for the types CYLINDER, CONE, TORUS, SRF_REV and OFFSET_CONE; 0 otherwise and for null.
QUARNEL_API int is_revolved_srf(const geom_record* srf);

QUARNEL_END_C
