// The section entities of a feature (its entity list, linked through next_line_ptr) searched by
// id, together with the components of its composite curves (type 41) and the members of its
// curve sets (type 57).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct td_feature_record;
struct sec_entity;

QUARNEL_BEGIN_C

// With an id other than -1: 1 when an entity of the feature, a component of one of its composite
// curves or a member of one of its curve sets has that id, else 0. With id -1: every such entity
// is appended to the growable array `*list` (created when null; one not given is an invalid call)
// and the answer is 1 when any was. 0 for a null feature.
int feat_has_entity(const td_feature_record* feature, int32_t id, sec_entity*** list);

QUARNEL_END_C
