// The surfaces a feature's edges lie on: every valid surface on either side of every edge that
// the feature's edge id table lists.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct sld_part;
struct td_feature_record;

QUARNEL_BEGIN_C

// Appends to the growable array of surface pointers held by *out (made when it holds none) each
// surface with an id other than -1 on either side of every edge of `part` that the feature's edge
// id table lists, once (a surface already in the array is not added again). `flags` and `mode`
// are the callers' words and change nothing. Answers how many were appended; 0 for a null part,
// feature or output, or a feature without an id table.
QUARNEL_API int32_t collect_feature_srfs(const sld_part* part, const td_feature_record* feature,
                                         int32_t flags, geom_record*** out, int32_t mode);

QUARNEL_END_C
