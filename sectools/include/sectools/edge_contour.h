// The contour of a surface whose edge ring holds a given edge.
#pragma once

#include <quarnel/export.h>

struct contour_record;
struct edge_record;
struct geom_record;

QUARNEL_BEGIN_C

// The contour of `srf` whose ring holds `edge`, or null (also for a null surface or edge). Each
// ring is walked from its first edge by the link of the side whose surface is `srf`; the walk of
// a ring ends at a null link, back at its first edge, or at an edge that does not lie on `srf`.
contour_record* find_edge_contour(const geom_record* srf, const edge_record* edge);

QUARNEL_END_C
