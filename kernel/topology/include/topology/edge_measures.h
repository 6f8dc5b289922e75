// Measures of edges.
#pragma once

#include <quarnel/export.h>

struct edge_record;

QUARNEL_BEGIN_C

// The length of the edge's first 3D derivative at t = 0.5 (eval_xyz_edge): the edge's
// characteristic size. 0 for a null edge (reported) or an edge that cannot be evaluated.
double edge_mid_deriv_length(const edge_record* edge);

QUARNEL_END_C
