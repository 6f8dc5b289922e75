// The simplicity rank of a surface type, by which an edge or a vertex picks the surface that
// evaluates it: PLANE 5, CYLINDER 4, CONE and OFFSET_CONE 3, TORUS 2, every other type 1.
#pragma once

#include <quarnel/export.h>

struct geom_record;

QUARNEL_BEGIN_C

// The rank of the surface's type; 0 for null.
int srf_simplicity_rank(const geom_record* srf);

QUARNEL_END_C
