// The record the splitting of ruled surfaces at their singular lines keeps, and the search for a
// point where a surface's first derivatives are parallel (its normal undefined).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
union srf_prim;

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

// The registry names of the two rebuilds of a ruled surface split at its singular lines, and
// their forms: (record, range or null, surface, primitive out) and (range or null, surface,
// primitive out, record) -> status. Unbound, a rebuild answers K_NOT_IMPLEMENTED.
inline constexpr const char* RULED_FROM_KIND_CURVES_NAME = "ruled_from_kind_curves";
inline constexpr const char* RULED_FROM_KIND_CURVES_2_NAME = "ruled_from_kind_curves_2";
typedef int (*ruled_from_kind_curves_fn)(sing_split_info* info, const double* range,
                                         const geom_record* srf, srf_prim** out);
typedef int (*ruled_from_kind_curves_2_fn)(const double* range, const geom_record* srf,
                                           srf_prim** out, sing_split_info* info);

// Prepares the split of a ruled surface at its singular lines (calc_sing within its envlp): the
// result is cleared, the record's kind set to 0 and its swap flag to -1. No line: 0. One line of
// direction 1, or two lines with a requested kind a >= 0 (stored as the record's request): the
// curves' derivatives at the first line's param choose the rebuild (antiparallel: the second
// one), which gets that param. Two lines of direction 1 without a request: the second rebuild
// when neither curve is straight, else the first, both without a param. 25 for a line of
// direction 0 (one line) or of mixed directions (two without a request), or more than two lines.
// K_INVALID_INPUT for a null argument or a surface that is no ruled surface.
QUARNEL_API int srf_sing_info(const geom_record* srf, srf_prim** result, sing_split_info* info,
                              int a);

QUARNEL_END_C
