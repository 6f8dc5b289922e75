// Moving chains of surfaces. The transform of one surface record (its primitive, outline and
// envelope) comes with the surface family and is reached under the registry name
// "transform_geom": int (geom_record*, const double[4][3]), the same signature the store uses
// (FEAT_SRV_TRANSFORM_GEOM, store/feat_helpers.h).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

QUARNEL_BEGIN_C

// Transforms every surface record of the chain that starts at `first` and follows
// next_geom_ptr, in place, by the 4 x 3 kernel transform (axes as the columns of rows 0 to 2,
// the origin as row 3). Every record is offered the transform even when one fails. Answers
// K_OK (a null chain too); K_INVALID_INPUT without a transform; K_FAILED, reported, when no
// surface transform is bound (nothing moves); otherwise the first failure of a record.
QUARNEL_API int transform_geom_list(geom_record* first, const double transform[4][3]);

QUARNEL_END_C
