// Point sets of the numeric intersection's tracer and start-point search: per point its n
// parameters, the grid line it lies on (list and value index), its tangent data (n doubles, held
// only for the first points), a record pointer and a further word. Six parallel growable arrays.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

// List word of a point that lies on no grid line, and of one whose line was removed.
inline constexpr int32_t NINT_PNT_NO_LINE = -1;
inline constexpr int32_t NINT_PNT_LINE_REMOVED = -99;

struct nint_pnts {
    double* pnts;    // growable: n doubles per point
    int32_t* list;   // growable: the grid list of each point (NINT_PNT_NO_LINE: none)
    int32_t* index;  // growable: the value index in that list
    double* tans;    // growable: n doubles per point, for the first points only
    void** recs;     // growable: one record pointer per point (not owned)
    int32_t* extra;  // growable: a further word per point
    int32_t n_fixed; // points below this count are permanent
};

QUARNEL_BEGIN_C

// Allocates the six (empty) arrays; n_fixed 0. A set already allocated is emptied.
QUARNEL_API void nint_pnts_init(nint_pnts* set);
// Empties the arrays (they stay allocated); n_fixed 0.
QUARNEL_API void nint_pnts_clear(nint_pnts* set);
// Frees the arrays.
QUARNEL_API void nint_pnts_free(nint_pnts* set);
// target becomes a copy of source (all six arrays and the fixed count).
QUARNEL_API void nint_pnts_copy(nint_pnts* target, const nint_pnts* source);
// The number of points; 0 for null.
QUARNEL_API int32_t nint_pnts_count(const nint_pnts* set);
// The n parameters of point i (null out of range).
QUARNEL_API double* nint_pnts_at(const nint_pnts* set, int32_t n, int32_t i);
// Removes point i (its tangent data too when with_tans and the point has some). 0; K_FAILED for
// an index out of range.
QUARNEL_API int nint_pnts_remove(nint_pnts* set, int32_t i, int32_t n, int with_tans);
// Inserts a point before i (i = count appends) with its grid line, further word, tangent data
// (with_tans: n doubles, or zeros for null; kept only while every earlier point has tangents)
// and record. 0; K_FAILED for an index out of range or a null point.
QUARNEL_API int nint_pnts_insert(nint_pnts* set, int32_t n, int32_t i, const double* pnt,
                                 int32_t list, int32_t index, int32_t extra, int with_tans,
                                 const double* tans, void* rec);
// Appends point i to `other` and removes it from `set`.
QUARNEL_API int nint_pnts_move(nint_pnts* set, nint_pnts* other, int32_t i, int32_t n,
                               int with_tans);
// Removes the points whose grid line was removed (list word -99).
QUARNEL_API void nint_pnts_grid_update(nint_pnts* set, int32_t n);

QUARNEL_END_C
