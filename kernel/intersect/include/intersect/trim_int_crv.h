// Trimming of an intersection curve by the contours of a surface: the one entry its callers use
// until the trimming is there.
//
// The trimming itself (the pieces of an edge's curve inside the surface's face, each with its
// parameter range on the edge; the newer or the older algorithm by compatibility fix 1472) is not
// built yet. Its callers reach it through one function, which reports "trimming of intersection
// curves not built", empties the caller's array and answers 0 pieces, the trimming's own answer
// for a failure.
#pragma once

#include <quarnel/export.h>

struct edge_record;
struct geom_record;

QUARNEL_BEGIN_C

// The number of trim pieces of the edge's curve against the contours of `srf`, the pieces in the
// growable array *trims (made by the caller or here). Not built yet: 0, *trims emptied.
QUARNEL_API int trim_int_crv_edge_place(const edge_record* edge, const geom_record* srf,
                                        void* trims);

QUARNEL_END_C
