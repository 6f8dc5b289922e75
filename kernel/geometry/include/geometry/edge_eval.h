// Evaluation of edges. An edge has no curve of its own: its geometry is its point array (four
// doubles per point: u, v on the side-0 surface, then u, v on the side-1 surface), which is
// turned into a cubic Hermite curve over t in [0, 1] with uniform spacing (point i of n at
// t = i / (n - 1)) and difference tangents. The 3D curve is that uv curve mapped through one of
// the edge's surfaces.
//
// Derivatives are with respect to t. Outputs are caller-owned arrays and may be null (not
// computed). An edge with fewer than two points leaves every output untouched; so does a t that
// is not finite, reported by every entry (K_INVALID_INPUT from those with a result). Nothing is
// allocated per evaluation.
//
// End tangents ("ends"): eight doubles, the t-derivatives of the four components (u0, v0, u1, v1)
// at t = 0, then the same at t = 1.
#pragma once

#include <quarnel/export.h>

struct edge_record;
struct geom_record;
struct sec_entity;

QUARNEL_BEGIN_C

// ---- In parameter space --------------------------------------------------------------------

// All four components (uv on side 0, uv on side 1) at t: uv[4], d1[4], d2[4].
QUARNEL_API void eval_uv_edge(const edge_record* edge, double t, double uv[4], double d1[4],
                              double d2[4]);
// The two components of side 0 or 1 at t: uv[2], d1[2], d2[2]. Answers 0 (K_INVALID_INPUT,
// reported, for a null edge or a side other than 0 and 1).
int eval_uv_edge_side(const edge_record* edge, double t, double uv[2], double d1[2], double d2[2],
                      int side);
// As eval_uv_edge_side, with the tangents at the first and the last point given: u', v' at the
// first point, then at the last point, in index units (per point step). The segment is chosen
// without tolerance. With two points the tangents are the chord, whatever is given.
int eval_uv_edge_side_tan(const edge_record* edge, double t, double uv[2], double d1[2],
                          double d2[2], int side, const double end_tangents[4]);
// With `ends` (see above) the chosen side's end tangents, scaled to index units, go to
// eval_uv_edge_side_tan; without, eval_uv_edge_side.
int eval_uv_edge_side_ext(const edge_record* edge, const double* ends, double t, double uv[2],
                          double d1[2], double d2[2], int side);
// The uv curve of the side of `srf`, run in the direction of the contour of `srf`: with
// crv_pnt_dir -1 the curve is evaluated at 1 - t and its first derivative negated. `unit_dir` is
// the first derivative over its length (unscaled when it has none). 0; K_INVALID_INPUT
// (reported) for a null edge or surface.
int eval_uv_edge_on_srf_dir(const edge_record* edge, const geom_record* srf, double t, double uv[2],
                            double d1[2], double d2[2], double unit_dir[2]);
// For a two-sided edge: *ends becomes a new block (getmem; the caller frees it with rlsmem) of
// the eight end tangents, taken from the crossing of the two surfaces at each end (the
// intersection derivatives, given the two flags and the side). *ends is null for a missing or
// one-sided edge (0), and on failure (the status of the intersection derivatives).
int alloc_edge_uv_ends(const edge_record* edge, double** ends, int flag1, int flag2, int side);

// ---- In 3D ---------------------------------------------------------------------------------

// Point, derivatives and unit tangent of the edge, through the simpler of its two surfaces
// (plane 5, cylinder 4, cone and offset cone 3, torus 2, others 1; a tie goes to side 0).
// Where C' vanishes the unit tangent follows C'' (turned at t = 1, where the curve arrives
// against it; an interior point is reported); with C'' zero as well it is zero.
QUARNEL_API void eval_xyz_edge(const edge_record* edge, double t, double pnt[3], double d1[3],
                               double d2[3], double unit_tan[3]);
// Through `srf`, which must be one of the edge's surfaces (or a reference geometry standing for
// one): with `ends` the uv curve takes those end tangents. `normal` is the surface's oriented
// unit normal at the edge point, `normal_der` its derivative along the edge. 0, the surface
// evaluation's status, or K_INVALID_INPUT (reported) for a null edge or surface, or an edge
// with fewer than two points.
int eval_xyz_edge_on_geom_low(const edge_record* edge, const double* ends, const geom_record* srf,
                              double t, double pnt[3], double d1[3], double d2[3],
                              double unit_tan[3], double normal[3], double normal_der[3]);
int eval_xyz_edge_on_geom(const edge_record* edge, const geom_record* srf, double t, double pnt[3],
                          double d1[3], double d2[3], double unit_tan[3]);
int eval_xyz_edge_on_geom_ext(const edge_record* edge, const geom_record* srf, double t,
                              double pnt[3], double d1[3], double d2[3], double unit_tan[3],
                              double normal[3]);
// The mean of the evaluations on both surfaces (a one-sided edge: eval_xyz_edge).
void eval_xyz_edge_both_sides(const edge_record* edge, double t, double pnt[3], double unit_tan[3]);
// Near a vertex: evaluation at the vertex on the simplest visible surface around the vertex at
// the end nearer to t; eval_xyz_edge at t when none is found.
void eval_xyz_edge_near_end(const edge_record* edge, double t, double pnt[3], double d1[3],
                            double d2[3], double unit_tan[3]);
// eval_xyz_edge, then mapped by the 4 x 3 placement `m`: the point by rotation and translation,
// derivatives and unit tangent by the rotation (the unit tangent normalised again).
void eval_xyz_edge_trf(const edge_record* edge, const double m[4][3], double t, double pnt[3],
                       double d1[3], double d2[3], double unit_tan[3]);

// ---- The 3D curve of a uv curve (section entity 56) ----------------------------------------

// Its 2D curve at x (flag 1: by eval_section_entity; flag 0: a spline or B-spline by its
// one-sided evaluator at side 0, another type by eval_section_entity after a report), composed
// with its reference surface and mapped by its placement. Answers 0; without a reference
// surface the outputs are zero (reported).
int eval_uv_curve_low(const sec_entity* uv_curve, double x, int flag, double pnt[3], double d1[3],
                      double d2[3]);
// eval_uv_curve_low with flag 1: the evaluator of entity type 56.
int eval_uv_curve(const sec_entity* uv_curve, double x, double pnt[3], double d1[3], double d2[3]);

QUARNEL_END_C
