// Point parameters on edges and edge length: the foot of the normal dropped from a 3D point onto
// an edge (the normal point), the same over a contour or with the uv of both sides, where one uv
// coordinate of an edge reaches a value, and the arc length of an edge or of a stretch of it.
//
// Every search starts from the polyline guess (edge_pnt_param_guess) and then runs a
// one-dimensional bracketed Newton on the normal condition (C(t) - Q) . C'(t) = 0. With the
// extension flag the edge continues beyond t < 0 and t > 1 along its end tangents.
#pragma once

#include <quarnel/export.h>

struct contour_record;
struct edge_record;
struct geom_record;

// The normal-point residual refused the step: t strayed too far, the uv became absurd, or the
// speed vanished.
inline constexpr int EDGE_NORMAL_PNT_REFUSED = 30;
// find_cntr_normal_point fell back to the polyline guess.
inline constexpr int CNTR_NORMAL_PNT_GUESS_ONLY = 217;
// edge_pnt_uv_params found no parameter.
inline constexpr int EDGE_PNT_UV_NONE = -1;
// Compatibility fixes read here.
inline constexpr int FIX_NORMAL_PNT_SCALED = 2502;
inline constexpr int FIX_CNTR_NORMAL_PNT_ALMOST_ZERO = 2096;

// The iso-parameter test of another family, reached by name: (edge, surface, eps, out value,
// out coordinate, out parameter tolerance, out deviation; outs may be null) -> 1 when the edge
// lies on an iso-line of the surface. Unbound, no side counts as iso-parametric.
#define EDGE_SRV_IS_ISO_ON_SRF "edge_is_iso_on_srf"
typedef int (*edge_is_iso_on_srf_fn)(const edge_record* edge, const geom_record* srf, double eps,
                                     double* value, int* coord, double* par_tol, double* dev);

QUARNEL_BEGIN_C

// The bracketed Newton of the normal point from *t (extension 1: beyond the ends along the end
// tangents). 0 with *t the foot; else the solver's or the residual's status, *t then unchanged.
int normal_point(const double pnt[3], const edge_record* edge, double* t, int extension);

// Guess (mode 0), then normal_point without extension. 0; EDGE_GUESS_DEGENERATE (t untouched);
// the solver's status.
int edge_pnt_param(const edge_record* edge, const double pnt[3], double* t);
// Guess (mode 1), then normal_point with extension.
int edge_pnt_param_in_range(const edge_record* edge, const double pnt[3], double* t);
// normal_point from the caller's t, without extension.
int edge_pnt_param_newton(const edge_record* edge, const double pnt[3], double* t);
// normal_point from the caller's t, with extension.
int edge_pnt_param_clamped(const edge_record* edge, const double pnt[3], double* t);
// normal_point from the caller's t; a failure or a foot farther than the caller's point goes
// back to the guess and a Newton from it.
int edge_pnt_param_from(const edge_record* edge, const double pnt[3], double* t);

// The nearest foot within `radius` where the edge passes near the point several times: *dist is
// set to the radius first; 1 when a foot closer than *dist was found (t and *dist written).
int edge_pnt_param_scan(const double pnt[3], const edge_record* edge, double radius, double* t,
                        double* dist);

// The normal point with (when `uv` is given) the uv of both sides (u, v on side 0, u, v on side
// 1), refined onto both surfaces where the numeric intersection is at hand. `use_start` takes
// `start` instead of the guess. 0, EDGE_PNT_UV_NONE, or the refinement's status.
int edge_pnt_uv_params(const double pnt[3], const edge_record* edge, int use_start, double start,
                       double* t, double uv[4]);

// The nearest point of the contour of `srf` to `pnt`: the edge, its t, the distance, the uv on
// the edge's side of `srf` and the 3D point (each out may be null). 0;
// CNTR_NORMAL_PNT_GUESS_ONLY when the polyline guess stands; a Newton status; K_INVALID_INPUT
// for null input or an empty contour.
int find_cntr_normal_point(const contour_record* cntr, const geom_record* srf, const double pnt[3],
                           edge_record** edge_out, double* t, double* dist, double uv[2],
                           double xyz[3]);

// Where coordinate `coord` (0 u, 1 v) of side `side`'s uv curve reaches `value`, by Newton_n
// from *t (10 iterations at most, |residual| < 1e-9). Newton_n's status; K_INVALID_INPUT for bad
// input.
int edge_newton_param(const edge_record* edge, int side, int coord, double value, double* t);

// Arc length over [a, b] on the side where the edge is iso-parametric, else on the side of
// edge_eval_side; `err` (may be null) gets the integrator's error estimate. 0.0 on failure.
double edge_length_low(const edge_record* edge, double a, double b, double* err);
double edge_length(const edge_record* edge);
double edge_length_between(const edge_record* edge, double a, double b);

// 1 when the edge is shorter than `len`: its mid speed first, then (unless `quick`) its length.
// `value` (may be null) gets the last measure computed. 0 for a null edge.
int edge_is_short(int quick, const edge_record* edge, double len, double* value);

QUARNEL_END_C
