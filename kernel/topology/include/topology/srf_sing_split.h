// The record the splitting of ruled surfaces at their singular lines keeps, and the search for a
// point where a surface's first derivatives are parallel (its normal undefined).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

// What the rebuild of a ruled surface split at its singular lines used: the parametrisation
// kind (0..8), its swap flag and variant flags, the kind asked for (-1: the rebuild chooses),
// and a link the boundary-blended surface code hangs on it.
struct sing_split_info {
    int32_t kind;      // 0 at creation
    int32_t swap;      // -1 at creation
    int32_t variant;   // -1 at creation
    int32_t requested; // -1 at creation
    void* link;        // null at creation
};

QUARNEL_BEGIN_C

// A new record (getmem) in its creation state, stored in *holder. K_OK; K_INVALID_INPUT for a
// null holder.
QUARNEL_API int alloc_sing_info(sing_split_info** holder);

// Frees the record in *holder (rlsmem) and clears the holder; a null holder or record is left.
QUARNEL_API void free_sing_info(sing_split_info** holder);

// Sets the record's link; a null record is left.
QUARNEL_API void set_sing_info_link(sing_split_info* info, void* link);

// 1 when a point is found where the surface's first derivatives are parallel, with its uv in uv
// when given: a Hermite spline grid corner whose stored tangents are almost parallel, a ruled
// surface sample where a curve stops or runs along the ruling, a B-spline corner (the first code
// only) where Su and Sv are almost parallel. Else 0 (other types, null or bad data).
QUARNEL_API int srf_degenerate_point(const geom_record* srf, double uv[2]);

QUARNEL_END_C
