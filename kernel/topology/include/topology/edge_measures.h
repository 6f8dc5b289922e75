// Measures of edges: their size, whether they shrink to a point, the polyline through their
// points, the speed of the 3D curve, the start value of a point's parameter, and the callbacks
// that the base library's integrator and Newton solvers run along an edge.
//
// An edge is parametrised by t in [0, 1] over its point array (point i of n at t = i / (n - 1));
// its 3D curve comes from eval_xyz_edge, its uv curves from eval_uv_edge / eval_uv_edge_side.
#pragma once

#include <quarnel/export.h>

struct edge_record;
struct geom_record;

// Absolute zero of lengths, dot products and residuals along an edge.
inline constexpr double EDGE_ALMOST_ZERO = 1e-9;
// edge_pnt_param_guess: the edge's mid speed is below the tolerance of the mode.
inline constexpr int EDGE_GUESS_DEGENERATE = 3;
// edge_polyline_length_side: bad input (null edge or out, side other than 0 and 1, no surface
// on that side, no point array).
inline constexpr int EDGE_POLYLINE_BAD_INPUT = 100;
// Compatibility fix that lets the guess of mode 0 interpolate along the nearest segment.
inline constexpr int FIX_EDGE_GUESS_INTERPOLATES = 4266;
// Compatibility fix under which the uv extremum search bisects harder.
inline constexpr int FIX_BRACKETED_NEWTON_BISECTION = 2357;

// The context of edge_speed_cb: the edge and the side whose surface measures the speed.
struct edge_speed_ctx {
    const edge_record* edge;
    int side;
};

// The context of uv_extremum_cb: the edge, the side and the uv coordinate (0 u, 1 v).
struct edge_uv_coord_ctx {
    const edge_record* edge;
    int side;
    int coord;
};

// The context of edge_uv_closest_cb: the edge, the side and the target uv on that side.
struct edge_uv_target_ctx {
    const edge_record* edge;
    int side;
    double target[2];
};

QUARNEL_BEGIN_C

// The length of the edge's first 3D derivative at t = 0.5 (eval_xyz_edge): the edge's
// characteristic size. 0 for a null edge (reported) or an edge that cannot be evaluated.
double edge_mid_deriv_length(const edge_record* edge);

// 1 when the edge's mid speed is below get_new_part_eps / 10 (the point at t = 0.5 goes to
// `pnt` when given), else 0; 0 for a null edge.
int edge_is_point(const edge_record* edge, double pnt[3]);

// 1 when the points at t = 0.5 and 1 are within `tol` of the point at 0 and of each other (the
// point at 0 then goes to `pnt` when given); else 0, also for a null edge.
int edge_samples_within(const edge_record* edge, double pnt[3], double tol);

// The sum of the 3D distances between consecutive points of the array evaluated on the surface
// of `side`, into *length. 0, or EDGE_POLYLINE_BAD_INPUT.
int edge_polyline_length_side(const edge_record* edge, int side, double* length);
// edge_polyline_length_side on the side of edge_eval_side; 0 for a null edge or bad input.
double edge_polyline_length(const edge_record* edge);

// Integrand of the base library's integrator (qb_integrand_fn): |u' S_u + v' S_v| at t on the
// side of the edge_speed_ctx. 0, or K_FAILED when the side has no surface or the evaluation
// fails.
int edge_speed_cb(double t, void* ctx, double* value);

// The distance from `pnt` to the edge at t (eval_xyz_edge); -1 for null input.
double edge_pnt_dist(const edge_record* edge, double t, const double pnt[3]);

// Start value of the parameter of the point nearest to `pnt` on the edge, from the polyline
// through the edge's points: t and (when asked) the distance. Mode 1 is exact (tolerance 1e-9,
// interpolation along the nearest segment); mode 0 uses get_new_part_eps and interpolates under
// FIX_EDGE_GUESS_INTERPOLATES. 0; EDGE_GUESS_DEGENERATE (nothing written) when the mid speed is
// below the tolerance; K_INVALID_INPUT for null input or a point that is not finite.
int edge_pnt_param_guess(const edge_record* edge, const double pnt[3], double* t, double* dist,
                         int mode);

// One step of a closest-point iteration that may only move t in `dir` (+1 forward, -1 back):
// `a` the offset of the edge point from the target, `b` and `c` the first and second
// derivatives of the edge at t, `h` the step limit. The new t is clamped to [0, 1].
void edge_param_step(double* t, double h, int dir, const double a[3], const double b[3],
                     const double c[3]);

// Residual of the base library's newton (qb_newton_fn) for the point of the edge whose uv on
// one side is nearest to a target uv (edge_uv_target_ctx): f = (c - target) . c',
// f' = (c - target) . c'' + c' . c'. Stops with 2 after more than 10 steps or when t leaves
// [-1, 2]; the check accepts a step once |f| < 1e-4.
int edge_uv_closest_cb(const double* x, void* ctx, int mode, int iteration, double* f, double* df);

// Residual of the base library's bracketed_newton (qb_bracketed_fn) for where uv coordinate
// `coord` of one side turns (edge_uv_coord_ctx): value = its first derivative, derivative = its
// second, tolerance 1e-9. 1 when the second derivative is within 1e-9 of 0, 33 from the 35th
// iteration on, else 0.
int uv_extremum_cb(double t, void* ctx, int iteration, double* f, double* df, double* xtol);

// Where uv coordinate `coord` (0 u, 1 v) of side `side` turns along the edge, searched from *t:
// the status of bracketed_newton (bisecting harder under FIX_BRACKETED_NEWTON_BISECTION of the
// side's surface); K_INVALID_INPUT for null input, a side or coordinate other than 0 and 1.
int edge_uv_extremum(const edge_record* edge, int side, int coord, double* t);

QUARNEL_END_C
