// Knot operations on B-spline entities (code 19 and the segmented code 66) that change the
// representation, never the curve: insertion of one knot (also on periodic curves), refinement by
// a list of knots, the union of two knot vectors; two repairs of knot vectors that come from
// outside (clamping the ends, snapping knots onto a trimming interval); degree elevation of one
// Bezier segment and the copy of a run of whole spans out of a curve prepared by insertion.
//
// Knots here are knot values, not normalised parameters. Rational control points are
// homogeneous (weight times point), so points and weights are combined with the same factors.
// The knot tolerance t is 1e-9 times the knot range.
//
// Statuses: 0; 25 (K_DEGENERATE) for a curve whose arrays do not describe a B-spline (degree
// below 1, fewer control points than the order, a knot count that does not fit, decreasing knots,
// a knot repeated more than degree + 1 times, a weight not above zero; reported, nothing
// changed) and for the failures each function names.
#pragma once
#include <sectools/sec_entity.h>

// Inserts the knot value u once (Boehm). Nothing happens (0) when u lies within t of the first or
// the last knot or already has multiplicity degree + 1. 25 also when u lies outside the knots
// where the curve is defined (an unclamped vector's end spans).
int insert_knot(sec_entity* entity, double u);

// insert_knot for a periodic curve (tan_cond 4 with one knot more than control points): u is
// first brought into the knot range by whole periods and the control points are used cyclically;
// both counts grow by one. A curve with tan_cond 4 but another knot count: 25. A non-periodic
// curve goes to insert_knot.
int insert_knot_periodic(sec_entity* entity, double u);

// Inserts every knot of `list` (a growable array, sorted, holding every knot of the curve at
// least as often; see merge_knot_vectors) that the curve lacks, once per missing occurrence.
// 25 when the list's first or last knot differs from the curve's by more than t.
int refine_knots(sec_entity* entity, const double* list);

// Makes the growable array held in `dest` the union of itself and the knot array `source` (each
// value at the larger of its two multiplicities); an empty destination receives the source.
// 25 (destination unchanged) when the first or last knots differ by more than the source's t.
int merge_knot_vectors(const double* source, double** dest);

// Raises the multiplicity of the first and the last knot to degree + 1 by repeating the end
// knot, the end control point and the end weight. A curve that is not well formed is reported and
// left alone.
void clamp_end_knots(sec_entity* entity);

// Moves every knot closer than `tol` to interval[0] or interval[1] onto that value (the end when
// both are as near). With `periodic` set the interval is first brought into the knot range by
// whole periods. `knots` is a growable array; the huge form takes a segmented one. Answers 0.
int snap_knots_to_interval(const double interval[2], double* knots, double tol, int periodic);
int snap_knots_to_interval_huge(const double interval[2], void* knots, double tol, int periodic);

// Raises the degree of a one-segment (Bezier) B-spline by one; the curve is unchanged.
// 13 (K_NOT_IMPLEMENTED, nothing changed) when it has more than 2(degree + 1) knots.
int elevate_bezier_degree(sec_entity* entity);

// Copies the portion of `temp` between the knot values a and b, which `temp` already holds with
// multiplicity degree + 1, into `dest` (a B-spline of the same code whose arrays are replaced):
// its degree and flip, and its tan_cond when the portion is the whole of `temp`. An empty portion
// is reported and copied as it is. 0; 25 when `dest` is not of temp's code or `temp` is not a
// B-spline.
int extract_trimmed_from_temp(sec_entity* dest, double a, double b, const sec_entity* temp);
