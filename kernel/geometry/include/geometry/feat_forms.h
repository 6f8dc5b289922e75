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
struct geom_record;
struct sec_entity;
struct td_feature_record;

QUARNEL_BEGIN_C

// The feature's type block in *out: K_FAILED (26) for a null feature (out null);
// otherwise K_OK with the block, or null for a record of kind 100, which has none.
int feat_type_rec(const td_feature_record* feature, feat_type** out);

// A feature (kind 3) whose form is 932, 967 or 968: one that carries imported geometry.
int feat_is_form_932_967_968(const td_feature_record* feature);
// Such a feature with misc choice 40 set: its geometry is merged into the model's as it is.
int feat_form_has_choice_40(const td_feature_record* feature);
// Such a feature with misc choice 41 set.
int feat_form_has_choice_41(const td_feature_record* feature);
// A feature (kind 3) of form 1225.
int feat_is_form_1225(const td_feature_record* feature);
// feat_is_form_932_967_968 or feat_is_form_1225.
int feat_is_form_group(const td_feature_record* feature);
// A record whose form (feat_form_type) is 1031.
int feat_is_form_1031(const td_feature_record* feature);
// A record with a type block (any kind but 100) whose flag word (`form`) is positive and shares a
// bit with `mask`.
int feat_type_has_flag(const td_feature_record* feature, int32_t mask);
// feat_is_form_1225 and the entity's flag bit 0x100000.
int feat_1225_and_ent_flag(const td_feature_record* feature, const sec_entity* ent);
// 1 when misc choice 1 of the feature's type block is not set (a surface copy of such a feature
// is not a shrinkage reference).
int feat_lacks_choice_1(const td_feature_record* feature);
// Sets misc choice 40 of the feature's type block when `flag` is non-zero, clears it otherwise;
// no form check. The store's status (refused types and a null feature: K_FAILED).
int feat_set_choice_40(td_feature_record* feature, int flag);

// 1 when the feature passes feat_is_form_989_choice1 or feat_is_form_927_plain and owns the
// surface; else 0 (also for null).
int feat_owns_geom_of_forms(const td_feature_record* feature, const geom_record* srf);
// Whether the two curves of a RULED_SRF meet inside its trimmed domain: 1 with that uv in `uv`
// (when given), else 0. The test of the geometry owned by feat_owns_geom_of_forms features
// differs from the general one; both belong to the ruled-surface checks and are reached by the
// names "ruled_srf_pinch_test_alt" and "ruled_srf_pinch_test" (unbound: 0, no pinch found).
int ruled_srf_pinch_by_feat(const td_feature_record* feature, const geom_record* srf, double uv[2]);

QUARNEL_END_C
