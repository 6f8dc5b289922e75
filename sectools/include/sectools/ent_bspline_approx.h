// A portion of any section entity as a B-spline: exact for lines, two-point splines and
// single-segment polynomial B-splines, otherwise approximated by Bezier segments of rising degree
// fitted through interpolation conditions (interp_conds.h) that the base library's fitting loop
// refines until the fit is within tolerance; an interval no single segment of the permitted
// degree fits is split and its halves joined. Also the two linear systems behind such fits and
// the extension of a B-spline by refitting it over a wider interval.
#pragma once
#include <stdint.h>

#include <qb/approximator.h>
#include <sectools/interp_conds.h>
#include <sectools/sec_entity.h>

// The portion of `entity` between its normalised parameters a and b as a new B-spline entity in
// *out (null when none was made). 0; 26 (K_FAILED) when none was made, also for b <= a or a
// parameter that is not a number.
int entity_piece_to_b_spline(const sec_entity* entity, double tol, int max_degree, double a,
                             double b, sec_entity** out);
// The approximation of the portion a .. b with end conditions of `mode` (make_interp_conds): a new
// B-spline within `tol`, or null (at once when max_degree < 5 or unless a < b). Every split
// parameter is appended to the growable array held in *split_params when that is given; `breaks` (a
// growable array of the source's break parameters, or null) attracts the splits.
sec_entity* approx_entity_b_spline(const sec_entity* entity, int mode, int max_degree, double tol,
                                   double a, double b, double** split_params, double* breaks);
// The recursive worker: consumes the condition array held in *conds (the holder is cleared).
sec_entity* approx_entity_b_spline_rec(const sec_entity* entity, interp_cond** conds,
                                       double** split_params, double tol, int max_degree,
                                       int approx_mode, double* breaks);
// Fit callback: one Bezier segment of degree n - 1 through the n wanted items of the conditions
// at the `count` parameters. 0; 26 (K_FAILED) for a parameter without a condition; 33 when the
// degree would pass the context's maximum or the system cannot be solved.
int fit_bezier_to_conds(void* curve, void* context, const double* params, int count);
// Refinement callback: rebuilds the context's conditions and the parameter list from the
// parameters where the last check failed (see the algorithm in the source). 0; 26 (K_FAILED) for
// fewer than two conditions, no parameter list or a failure outside the conditions' range.
int refine_interp_conds(void* curve, void* context, void* reserved, int n,
                        qb_approx_refine_args* args);
// Control points (dim doubles each, lines one after another) of the B-spline of `degree` on
// `knots` (a growable array) matching the conditions of a grid of n_along x n_lines records.
// 0; 25 (K_COUNT_MISMATCH) when the condition rows do not equal the control points; the
// solver's status.
int solve_interp_conds(const interp_cond* conds, int n_along, int n_lines, int dim, int along_first,
                       int degree, const double* knots, double* c_pnts);
// Global interpolation with derivative rows: control points (dim doubles each) of the B-spline of
// `degree` on `knots` (a growable array) whose order-der_orders[i] derivative at params[i] is
// sample i (dim doubles of `data`), one sample per control point. The solver's status (0 solved).
int b_spline_interp_derivs(const double* data, int dim, const int* der_orders, const double* params,
                           int degree, const double* knots, double* c_pnts);
// Extends a clamped B-spline to the knot interval range[0] .. range[1] by refitting it through
// samples of its extrapolated end segments, keeping its knot structure. 1 on success or when
// nothing needs extending (`range` then holds the interval used); 0 for unsuitable input or a
// singular system (the entity unchanged).
int extend_b_spline_refit(sec_entity* entity, double* range);
