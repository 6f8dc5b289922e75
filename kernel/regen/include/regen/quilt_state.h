// Whether quilts take part in the regenerated part: a quilt is active while no feature uses it up
// (its used_by_feat_id is -1).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct quilt_record;
struct sld_part;

QUARNEL_BEGIN_C

// 1 when the quilt is active, 0 when a feature uses it or for null.
int is_active_quilt(const quilt_record* quilt);
// 1 when a quilt of the part's list (first_quilt_ptr) is active, else 0 (also for null).
int part_has_active_quilts(const sld_part* part);

QUARNEL_END_C
