// The halves of a closed sweep: end data of the profile curves, how two sets of curves meet end
// to end, and the record edits that join the halves' splines, ellipses and parameters. A curve's
// end data is four points of three doubles: start point, start tangent, end point, end tangent.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sec_entity;
union srf_prim;

// End data of a curve (a spline is first made to run forward). K_OK; K_INVALID_INPUT for null
// arguments; the evaluation's status otherwise.
QUARNEL_API int entity_end_data(double out[4][3], sec_entity* ent);

// A spline running reversed (negative direction word) is rewritten to run forward: points and
// tangents reversed (tangents negated), parameters p -> p_last - p, direction word 1, the start
// and end conditions exchanged. K_OK (nothing to do is K_OK); K_INVALID_INPUT for null or a
// curve that is no spline.
QUARNEL_API int spline_normalise_dir(sec_entity* spline);

// How the curves b meet the curves a (n of each, end data as above; the first pair decides):
// order 0 when a's end meets b's start (b continues a: a's start pairs with b's end), order 1 when
// a's start meets b's start (b runs back from a's start: start pairs with start, end with end);
// otherwise joint 1, order 0 and the end flags left alone. ends[j] for a's end j: -1 when not
// every pair meets there, 1 when every pair meets smoothly (tangents parallel the same way for
// order 0, opposite for order 1, or one of them shorter than 1e-9), 0 when they meet at an angle.
// joint 2 when a's start joins smoothly and its end does not, else 1. K_OK; K_INVALID_INPUT for
// null arrays or n < 1.
QUARNEL_API int match_curve_ends(const double (*a)[4][3], const double (*b)[4][3], int32_t n,
                                 int32_t* joint, int32_t* order, int32_t ends[2]);

// Every parameter after index i grows by p_i - x; with `normalise` each parameter after the first
// then becomes (p - p_0) / p_last. K_OK; K_INVALID_INPUT for a null or non-spline entity or an
// index out of range.
QUARNEL_API int spline_params_shift(int32_t i, sec_entity* spline, int32_t normalise, double x);

// Maps the u (dir 0) or v (dir 1) parameters of a SPLSRF onto [0, 1] and scales that direction's
// tangents and all twist vectors by the old span. K_OK; K_INVALID_INPUT for null data, a bad
// direction or an empty or zero span.
QUARNEL_API int splsrf_renorm_dir(int32_t dir, srf_prim* data);

// Joins two elliptic arcs into one full turn: with order != 1 the roles of a and b (and of their
// maps) are exchanged; the first entity is made a full turn and the other takes its angle range,
// end points and placement. The maps (scale, offset) are (0.5, 0) for the first and (-0.5, 1)
// with `reversed`, else (0.5, 0.5), for the second. K_OK; K_INVALID_INPUT for null arguments or
// entities that are not ellipses.
QUARNEL_API int ellipse_join_rule(sec_entity* a, double map_a[2], double map_b[2], sec_entity* b,
                                  int32_t order, int32_t reversed);

// 1 when a and b are the same record, or two splines (two B-splines) with equal data within
// 1e-9 (squared 1e-9 for points); else 0.
QUARNEL_API int same_spline_ent(const sec_entity* a, const sec_entity* b);
