// Tests on a feature's form (the type code of its type block) and its misc choices, for the
// geometry code that treats a few kinds of feature apart: the features that bring in imported
// geometry (forms 932, 967 and 968) and a handful of others. The form itself is
// feat_form_type (store/feat_access.h): the block's type for a feature, 993 for a member, -1 for
// anything else.
//
// Every test takes a feature record or null; null and records of other kinds give 0.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct feat_type;
struct td_feature_record;

QUARNEL_BEGIN_C

// The feature's type block in *out: K_FAILED (26) for a null feature (out null);
// otherwise K_OK with the block, or null for a record of kind 100, which has none.
int feat_type_rec(const td_feature_record* feature, feat_type** out);

// A feature (kind 3) whose form is 932, 967 or 968: one that carries imported geometry.
int feat_is_form_932_967_968(const td_feature_record* feature);
// Such a feature with misc choice 40 set: its geometry is merged into the model's as it is.
int feat_form_has_choice_40(const td_feature_record* feature);
// A feature (kind 3) of form 1225.
int feat_is_form_1225(const td_feature_record* feature);
// feat_is_form_932_967_968 or feat_is_form_1225.
int feat_is_form_group(const td_feature_record* feature);
// A record whose form (feat_form_type) is 1031.
int feat_is_form_1031(const td_feature_record* feature);
// A record with a type block (any kind but 100) whose flag word (`form`) is positive and shares a
// bit with `mask`.
int feat_type_has_flag(const td_feature_record* feature, int32_t mask);

QUARNEL_END_C
