// The links of feature geometry that a part needs after it was read from a model file.
#pragma once

#include <quarnel/export.h>

struct sld_part;

QUARNEL_BEGIN_C

// Visits the part's features (main list) and then, when a host has bound
// "link_smt_feat_geometry", calls it with the part and the last feature visited (null when the
// part has none). Answers 0, also for a null part (nothing is visited or called then).
QUARNEL_API int link_feat_geometry_after_read(sld_part* part);

QUARNEL_END_C
