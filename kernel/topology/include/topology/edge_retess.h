// Pieces of the retessellation of edges that stand on their own: the start status of the
// numeric intersection for an edge type, and the removal of isoline points that overshoot the
// polyline's ends.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

QUARNEL_BEGIN_C

// NORMAL_EDGE and UNINIT_EDGE 6; ARTIFICIAL_EDGE, SPLIT_EDGE and NON_REFINABLE_EDGE 1;
// TANGENT_EDGE 3; any other type 0 (reported in a development run, "edge_type_to_ref_flag:
// wrong edge type.").
QUARNEL_API int edge_type_to_ref_flag(int32_t type);

// On side `side` (0 or 1) of a point array (holder of 4 doubles a point) whose polyline keeps
// coordinate `constant` (0 u, 1 v) fixed: with c0 <= c1 the varying coordinate of the first and
// the last point, removes from the second-last point down to the second each point whose varying
// coordinate is above c1 - 1e-9 or below c0 + 1e-9. Nothing for fewer than four points or
// c1 - c0 < 1e-9. The number of points removed.
int drop_pnts_beyond_ends(int side, int constant, double (**points)[4]);

QUARNEL_END_C
