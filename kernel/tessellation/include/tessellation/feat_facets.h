// A feature's place in the part's lists of quilts and faceted representations. The unlinks leave
// the records alive: they belong to the feature's id table, which releases them.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct td_feature_record;

QUARNEL_BEGIN_C

// Unlinks every quilt of the feature (feat_id) from the part's quilt list (first_quilt_ptr,
// linked through next_quilt_ptr). Nothing for no part.
void unlink_feat_quilts(sld_part* part, int32_t feat_id);
// Removes the feature's faceted representations (misc records of kind 503, record type 630)
// from the part's list of them (first_fct_rep_ptr). 0; K_INVALID_INPUT for no part or feature.
int unlink_feat_503_records(sld_part* part, td_feature_record* feature);

QUARNEL_END_C
