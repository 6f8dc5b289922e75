// Degenerate corners of Hermite spline surfaces: a grid corner whose stored u and v tangents are
// almost parallel has no normal there.
#pragma once

#include <quarnel/export.h>

struct prim_splsrf;

QUARNEL_BEGIN_C

// Visits the grid corners in the order (first u, first v), (first u, last v), (last u, first v),
// (last u, last v); at the first whose stored u and v tangents are almost parallel
// (is_vec_almost_par) writes that corner's knot values into uv when given and answers 1. Else 0
// (also for a null or empty grid).
QUARNEL_API int splsrf_degenerate_corner(const prim_splsrf* srf, double uv[2]);

QUARNEL_END_C
