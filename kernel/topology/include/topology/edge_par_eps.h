// Parameter tolerances on edges: the step in the edge parameter t (uniform over the edge's
// points) whose image in space moves by about a length tolerance.
#pragma once

#include <quarnel/export.h>

struct edge_record;

// The value answered where nothing bounds the step (a standing edge with no tolerance, or no
// edge at all).
inline constexpr double EDGE_PAR_EPS_MAX = 1e15;

QUARNEL_BEGIN_C

// The parameter tolerance at t for the length tolerance eps: eps / |C'(t)|, or, where the edge
// hardly moves (|C'| < 2.5 eps), the second-order step sqrt(2 eps / |C''|) when that is shorter.
// Greater than 0 and at most EDGE_PAR_EPS_MAX; EDGE_PAR_EPS_MAX for a null edge or a t that is
// not finite.
QUARNEL_API double edge_par_eps_low(const edge_record* edge, double t, double eps);
// edge_par_eps_low for the part's length tolerance (get_new_part_eps).
QUARNEL_API double edge_par_eps(const edge_record* edge, double t);
// The part tolerance at t, at most 0.45, shrunk by halving until it also covers a probe half a
// step away (on the side of t that stays in [0, 1]).
QUARNEL_API double trim_par_eps_new(const edge_record* edge, double t);

QUARNEL_END_C
