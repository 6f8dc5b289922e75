// Whether an edge lies on a given surface within a tolerance, sampled along the edge and
// projected onto the surface, with the uv of each sample on the surface.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct edge_record;

// Answer of last_on_srf_param when a midpoint's uv lies absurdly far outside the surface.
inline constexpr int EDGE_ON_SRF_FAR_OUT = 100;

QUARNEL_BEGIN_C

// edge_on_srf_sampled on the edge's present side (0 when its side-0 surface is set, else 1) over
// the whole edge, tolerance get_new_part_eps, verified. 1 on, 0 not (also for null arguments).
QUARNEL_API int edge_on_srf_dist(const edge_record* edge, const geom_record* srf,
                                 double (**samples)[4]);

// Samples the edge (side `side`, over range (t0, t1) or the whole edge when null) at n =
// max(4, (t1 - t0) x its point count) parameters and projects each sample's point onto srf: the
// first by a full projection, later ones by Newton from the previous uv (a full projection when
// Newton fails or lands farther than tol), periodic values kept next to the previous one; a point
// on a singular line of srf takes the line's parameter and a free parameter from the edge's
// direction (sing_line_param_for_dir from the next sample's projection). samples (a growable array
// of per-sample (u, v) of side 0 and side 1, the side's slot holding the uv on srf; null: one kept
// here) receives them. Without a range a sample outside srf's outline grown by 10 tol (surfaces not
// analytic or line-ruled) or off srf answers 0. With a range, samples off srf whose uv is not
// absurdly far out count as off: with fewer than two on the answer is 0, else the on part's ends
// are refined (last_on_srf_param) and the narrowed range is tested again. All on: 1 without verify;
// with it, the edge's trim against srf (trim_int_crv_edge_place) must give one to six pieces, else
// the answer is 0, or -1 when a sample lay on a singular line. 0 for null arguments, a side other
// than 0 and 1 or a side without a surface.
QUARNEL_API int edge_on_srf_sampled(const edge_record* edge, int side, const geom_record* srf,
                                    const double* range, double tol, double (**samples)[4],
                                    int32_t verify);

// Four bisection steps between t_on (on srf, uv its uv there, in/out) and t_off (off it): the
// edge's point (side `side`) at the middle is projected onto srf; within get_new_part_eps the
// middle becomes t_on (uv updated), else when its uv is absurdly far out (trouble_to_evaluate
// 1.1) the answer is EDGE_ON_SRF_FAR_OUT, else the middle becomes t_off. *t_out = the last t_on.
// 0; K_INVALID_INPUT for null arguments or a bad side; the projection's status.
QUARNEL_API int last_on_srf_param(double uv[2], const edge_record* edge, int side,
                                  const geom_record* srf, double t_on, double t_off, double* t_out);

QUARNEL_END_C
