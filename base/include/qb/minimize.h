// Minimisers and the one-sided limit. Statuses as in linalg.h: 0 success, QB_SOLVE_GAVE_UP
// (33) no convergence within the iteration limit (the result then holds the best point
// found), QB_SOLVE_NO_BRACKET (30) a line minimum that cannot be bracketed, QB_SOLVE_BAD_INPUT
// (26); any other non-zero answer of a callback ends the run and is passed back. All are
// re-entrant; powell, dlinmin and limit use no heap memory.
#pragma once

#include <qb/export.h>
#include <qb/linalg.h>

// Objective of powell, dlinmin and frprmn_mod at x. Every call writes the value to *value.
// mode 2 also fills vec (n values): for powell the initial search steps (preset to the
// caller's steps or 0.1), for frprmn_mod and dlinmin the gradient, or any vector along it
// (a line search runs both ways). Other calls pass mode 0 and a null vec. iteration is the
// minimiser's outer iteration (from 0). Answer 0, 1 to stop the search (it ends successfully
// at the best point seen), or a stop code passed back.
typedef int (*qb_objective_fn)(const double* x, void* data, int mode, int iteration, double* value,
                               double* vec);

// A scalar function for brent: f(x) into *value; answer 0 or a stop code.
typedef int (*qb_scalar_fn)(double x, void* data, double* value);

// Function of limit at offset h (h runs from the start step towards 0 on its side). mode 1:
// write the n values at h, answer 0 or a stop code. mode 0: values holds the difference
// between the two latest extrapolated estimates; answer 0 converged, 33 not yet, any other
// value stops the search and is passed back.
typedef int (*qb_limit_fn)(double h, void* data, int mode, int iteration, double* values);

QB_BEGIN_C

// Powell's direction-set minimisation in n (1 .. QB_SOLVE_MAX_N) unknowns from start. steps
// (n values, may be null) are the initial steps along the unknowns; the first call of fcn
// (mode 2) may replace them. tol is the fractional tolerance on the value. result (n values)
// and *value receive the best point and its value; *iterations (may be null) the number of
// sweeps.
QB_API int powell(int n, const double* start, void* data, qb_objective_fn fcn, const double* steps,
                  double tol, int* iterations, double* result, double* value);

// Minimises fcn along the line p + s dir: p (n values) moves to the minimum, dir becomes the
// displacement actually taken, *value receives the value there. tol is the fractional
// tolerance in s. fcn is called in mode 0 only.
QB_API int dlinmin(int n, double* p, double* dir, void* data, qb_objective_fn fcn, double tol,
                   double* value);

// Brent's minimisation of f on the bracket ax, bx, cx (bx between the others, f(bx) below
// f(ax) and f(cx) for a true bracket; otherwise a local minimum of the interval). tol is the
// fractional tolerance in x. *xmin and *fmin receive the minimum.
QB_API int brent(double ax, double bx, double cx, qb_scalar_fn fcn, void* data, double tol,
                 double* xmin, double* fmin);

// Polak-Ribiere conjugate gradients in n unknowns from start: fcn in mode 2 gives the value
// and the gradient (answer 1 when it has no descent direction: converged), in mode 0 the
// value. work is null or 5 n doubles of caller scratch (null: one block is taken for the
// call). ftol is the fractional tolerance on the value. result (n values) and *value receive
// the minimum, *iterations (may be null) the number of iterations.
QB_API int frprmn_mod(int n, const double* start, void* data, qb_objective_fn fcn, double* work,
                      double ftol, int* iterations, double* result, double* value);

// One-sided limit of the n values (1 .. QB_SOLVE_MAX_N) of fcn as h goes to 0 from h0 (its
// sign gives the side): h halves at every step and the values are extrapolated to h = 0.
// result receives the limit (the last estimate on failure). 0, or QB_SOLVE_GAVE_UP when fcn's
// test does not accept within 40 halvings.
QB_API int limit(int n, qb_limit_fn fcn, void* data, double h0, double* result);

QB_END_C
