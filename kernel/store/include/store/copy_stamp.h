// Stamps by which a copied-geometry feature (block type 1061) tells whether the model it copied
// from has changed since the copy: the model's copy stamp (the feature it was taken at and the
// model's persistent id then), or a sum over the revision numbers and configuration of the
// source.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct td_feature_record;
struct uobj_id;

// The copy stamp of a part or assembly, created on first need.
struct copy_stamp {
    int32_t feat_id;     // the feature it was taken at, -1 for none
    uobj_id* persistent; // 12 bytes (getmem), or null
};

// Part attribute that keeps a model from the persistent stamp.
inline constexpr int32_t COPY_STAMP_PART_ATTR = 87;
inline constexpr int32_t COPY_STAMP_FIX_USER_VISIBLE = 878;
inline constexpr int32_t COPY_STAMP_FIX_FEATURE_PAIR = 1213;
inline constexpr int32_t COPY_STAMP_FIX_POSITION_MODE = 569;

QUARNEL_BEGIN_C

// The model's copy stamp, or null when it has none (or for a null model).
QUARNEL_API copy_stamp* get_copy_stamp(const sld_part* model);
// Frees the model's copy stamp; called when the model goes. Null is accepted.
QUARNEL_API void release_copy_stamp(const sld_part* model);

// The model's copy stamp takes the feature's id (-1 for a record that is not a feature); when the
// feature's increment has a time stamp the model's persistent id becomes the stamp's id (null
// when there is none). 0; 4 when the stamp has no id then; K_INVALID_INPUT for a null model.
QUARNEL_API int set_copy_stamp(sld_part* model, td_feature_record* feature);

// The change stamp of `source` up to its feature `feat_id`: with mode -1 first the persistent
// stamp, else (or when that gives -1) the sum of the reference model's revision numbers and of
// the source's configuration entries before the feature (ids, second words, revision numbers,
// position-weighted for mode 1, and id-table sizes). -1 when the source is not a part or
// assembly.
QUARNEL_API int32_t model_change_stamp(sld_part* source, int32_t feat_id, int32_t mode,
                                       sld_part* model);

// 1 when the copied geometry of `feature` (block type 1061 with its copied-cut data) matches the
// source's state, else 0.
QUARNEL_API int copy_geom_is_current(sld_part* model, td_feature_record* feature, sld_part* source,
                                     td_feature_record* source_feature);

QUARNEL_END_C
