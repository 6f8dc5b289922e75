// The uv box of the reference geometry that stands in for a missing surface on an edge's side.
#pragma once
#include <quarnel/export.h>

struct edge_record;
struct geom_record;

QUARNEL_BEGIN_C

// Sets the envlp of `ref` (the reference geometry of the edge's side `side`) from the edge's
// points on that side: the uv box of the edge (edge_uv_envlp, the analytic turns when `source`'s
// feature asks for them) widened by 1e-9 on every side. An edge of fewer than two points copies
// the envlp of `source` (the surface the reference geometry was made from). Null arguments or a
// side other than 0 and 1 do nothing.
QUARNEL_API void set_ref_geom_envlp(const edge_record* edge, const geom_record* source, int side,
                                    geom_record* ref);

QUARNEL_END_C
