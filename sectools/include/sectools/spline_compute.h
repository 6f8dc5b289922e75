// Tangents of interpolating cubic splines from their points and parameters: the cubic Hermite
// curve through the points that is twice continuously differentiable at every inner knot, with
// the spline's end conditions; the same for a whole grid of points (one spline per grid line),
// for grids held in chunked arrays, with prescribed end second derivatives, and the rows of a
// least-squares fit of tangents.
//
// Grids: n_a x n_b points of dim doubles, the a-index fastest (point (i, j) starts at double
// (j n_a + i) dim). With `direction` non-zero every one of the n_b rows is one spline of n_a
// knots; with direction 0 every one of the n_a columns is one spline of n_b knots. All splines
// share the n parameters `params`. The tangent grid has the shape of the point grid.
//
// End conditions (`tan_cond`, SPL_COND_* of sectools/spline.h), first match at each end:
//   0x1 / 0x2      the start / end tangent is given (read from the tangent grid on entry);
//   0x8 / 0x10     zero second derivative;
//   0x40 / 0x80    the tangent of the parabola through the three end points;
//   0x100 / 0x200  the tangent of the circle through the three end points, as long as the arc
//                  over its parameter span (the chord slope when they make no circle);
//   none           not-a-knot (the third derivative continuous at the second knot);
// the whole value 0x4 closed (the last point closes on the first, T0 = T[n-1]). Three points
// without any condition give the parabola through them, two the chord. Conditions that need a
// third point leave an end of a two-point spline free: with the other end given, the single span
// is a parabola; with both free, the chord.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// The tangents of every spline of the grid. SPL_OK (fewer than two knots: nothing done);
// SPL_NONE for null arrays, a grid size or dimension below 1, parameters that do not increase
// or are not finite, a point or a given end tangent that is not finite, or a system that cannot
// be solved, leaving `tangents` unchanged.
QUARNEL_API int compute_spline(int32_t n_a, int32_t n_b, int32_t dim, const double* points,
                               int32_t direction, const double* params, int32_t tan_cond,
                               double* tangents);

// compute_spline on chunked arrays (qb/har.h): `points` and `tangents` hold one element of dim
// doubles per grid point (at least n_a n_b of them), `params` one double per knot. SPL_NONE also
// when an array is too short or its elements are not of that size; a system that cannot be solved
// leaves the tangent grid unspecified.
QUARNEL_API int compute_huge_spline(int32_t n_a, int32_t n_b, int32_t dim, const void* points,
                                    int32_t direction, const void* params, int32_t tan_cond,
                                    void* tangents);

// The steps of compute_spline, for callers that add rows of their own before solving with the
// base library's solvers. The coefficient arrays (n doubles each, zero on entry) are shared by
// all splines; the right-hand sides are written into `rhs`, a grid of the points' shape.
// The inner rows 1 .. n-2 (added to the coefficients):
QUARNEL_API void set_spline_inner_rows(int32_t n_a, int32_t n_b, int32_t dim, const double* points,
                                       int32_t direction, const double* params, double* rhs,
                                       double* sub, double* diag, double* super);
// Rows 0 and n-1 by the end conditions, after the inner rows (not-a-knot reads rows 1 and n-2).
// With tan_cond exactly 0x4 the system is cyclic: sub[0] multiplies T[n-1], super[n-1] T[0].
QUARNEL_API void set_spline_end_rows(int32_t n_a, int32_t n_b, int32_t dim, const double* points,
                                     int32_t direction, const double* params, int32_t tan_cond,
                                     double* rhs, double* sub, double* diag, double* super);

// Prescribed second derivatives at the ends, folded into rows 1 (bit 1 of `cond2`, vectors
// `start2`, dim doubles per spline) and n-2 (bit 2, `end2`) after set_spline_end_rows; the end
// tangents are to be given (conditions 0x1 and 0x2) and are read from `rhs`. Nothing for fewer
// than three knots (three knots with both bits: compute_3pnt_spline_w_2der). Answers 0.
QUARNEL_API int add_spline_2der_rows(int32_t n_a, int32_t n_b, int32_t dim, int32_t direction,
                                     int32_t cond2, const double* params, const double* points,
                                     double* rhs, const double* start2, const double* end2,
                                     double* super, double* diag, double* sub);

// The middle tangent of three-knot splines with both end tangents (in `tangents`) and both end
// second derivatives given. Reports "Wrong end conditions" unless the knot count is 3 and
// `tan_cond` or `cond2` is 3. SPL_OK; SPL_NONE for null arrays, a knot count other than 3 or
// parameters that do not increase.
QUARNEL_API int compute_3pnt_spline_w_2der(int32_t n_a, int32_t n_b, int32_t dim,
                                           const double* points, int32_t direction,
                                           const double* params, int32_t tan_cond, int32_t cond2,
                                           const double* start2, const double* end2,
                                           double* tangents);

// compute_spline with prescribed end second derivatives (bit 1 of `cond2`: `start2`, bit 2:
// `end2`, dim doubles per spline; a null vector drops its bit), the end tangents given as well.
// Two knots without conditions give the chord; two knots with both second derivatives, nothing
// (the given tangents stand); three with both, compute_3pnt_spline_w_2der; otherwise the rows of
// compute_spline with add_spline_2der_rows. A closed spline (tan_cond 0x4) takes no second
// derivatives. Statuses as compute_spline.
QUARNEL_API int compute_spline_2der(int32_t n_a, int32_t n_b, int32_t dim, const double* points,
                                    int32_t direction, const double* params, int32_t tan_cond,
                                    int32_t cond2, const double* start2, const double* end2,
                                    double* tangents);

// For every spline of the grid: knot m of `output` = a (the spline's vector of `fixed`, dim
// doubles per spline; null: left out) + b (knot k of `input`).
QUARNEL_API void lincom_knot_vector(int32_t n_a, int32_t n_b, int32_t dim, int32_t direction,
                                    double a, const double* fixed, double b, const double* input,
                                    int32_t k, double* output, int32_t m);

// The two dense end rows of a least-squares fit of tangents, for the base library's
// solve_quasi_3_diag_lin: over the splines X through the points that are twice continuously
// differentiable (the inner rows as set), minimise the sum over knots of w[i] |X[i] - T[i]|^2,
// T the `given` tangents (a grid) and w the `weights` (null: 1 / (1e-9 + the squared size of all
// given tangents at the knot)). Writes `first_row`, `last_row` (n each) and the right-hand sides
// of rows 0 and n-1 into `rhs`.
QUARNEL_API void set_lsq_tangent_end_rows(int32_t n_a, int32_t n_b, int32_t dim, int32_t direction,
                                          const double* given, const double* weights, double* diag,
                                          double* super, double* sub, double* rhs,
                                          double* first_row, double* last_row);

// Makes the type-12 `spline` interpolate `count` (at least 2) samples of `source` at the unit
// parameters i / (count - 1), which become its parameters: closed (tan_cond 4) for a circle or a
// full ellipse, else with the source's end derivatives as given end tangents (tan_cond 3); flip 1.
// SPL_OK, or SPL_NONE for a null entity, a target that is not a type-12 spline, fewer than two
// samples or arrays that cannot grow.
QUARNEL_API int spline_from_entity_samples(const sec_entity* source, int32_t count,
                                           sec_entity* spline);

// 1 when the inner tangents of a type-12 or type-59 spline are, within SPL_KNOT_TOL relative to
// their size, those compute_spline gives from its points, parameters and end tangents (end
// condition 3, or 4 for a periodic spline); else 0, and 0 for any other entity. The spline is not
// changed.
QUARNEL_API int spline_tangents_recomputable(const sec_entity* spline);

QUARNEL_END_C
