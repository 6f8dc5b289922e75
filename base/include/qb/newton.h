// Newton solvers over caller callbacks. The callback evaluates the residual F and its Jacobian
// J (row-major, J[i * n + j] = dF_i / dx_j) and, in a check call, judges the step the solver
// proposes; the next iterate is always x - step, and a check call may scale or change the step
// in place. Answers of the solvers:
//   0                 converged (the callback accepted a step, which is then applied);
//   QB_SOLVE_LIMIT    (10) the iteration limit came first; the result holds the last iterate;
//   QB_SOLVE_GAVE_UP  (33) the solver's own give-up: a vanishing or non-finite Jacobian or
//                     residual;
//   QB_SOLVE_BAD_INPUT (26) bad arguments (reported);
//   any other value   the callback's own stop code, passed back unchanged (a check answer
//                     other than 0 and 1, or an evaluation answer other than 0 unless a solver
//                     below says otherwise).
// Systems hold at most QB_SOLVE_MAX_N (32) unknowns and equations; the work matrices live on
// the stack, so no solver allocates memory, and every solver is re-entrant (a callback may run
// another solve). A singular Jacobian gives the least-squares, minimum-norm step.
#pragma once
#include <stdint.h>

#include <qb/export.h>
#include <qb/linalg.h>

// Iteration limit where the caller gives none.
#define QB_NEWTON_DEFAULT_LIMIT 50

// newton_mn callback. mode 1: fill f (m residuals) and jac (m x n) at x; answer 0, any other
// answer stops the solve and is passed back. mode 0: step (n values) is the proposed step,
// f and jac still hold the last evaluation; answer 1 converged, 0 go on, anything else stops
// the solve and is passed back. iteration counts from 0: the first evaluation and the check of
// the step it gives both pass 0.
typedef int (*qb_newton_mn_fn)(const double* x, void* data, int mode, int iteration, double* step,
                               double* f, double* jac);

// Newton_n callback. mode 0: fill f (n residuals) and jac (n x n) at x. A non-zero mode
// checks: f then holds the proposed step; answer 1 converged, 0 go on. A callback that leaves
// f untouched in mode 0 (it only evaluated its geometry) is called again at once with mode 2
// to fill f and jac.
typedef int (*qb_newton_n_fn)(const double* x, double* f, double* jac, int mode, void* data);

// newton_n callback: as Newton_n's without the data pointer (phase 0 evaluate, 1 check).
typedef int (*qb_newton_n_plain_fn)(const double* x, double* f, double* jac, int phase);

// newton callback. mode 1: fill f (n residuals) and df (n x n derivatives) at x; answer 0, or
// 1 when x already solves the system (the solve ends converged at x); any other answer stops
// the solve and is passed back. mode 0: f holds the proposed correction; answer 1 accept, 0 go
// on, anything else stops.
typedef int (*qb_newton_fn)(const double* x, void* data, int mode, int iteration, double* f,
                            double* df);

// What a quadratic-model callback reports with each evaluation. When `flag` is 1, residual
// row `row` is treated as quadratic: its second-order terms are the callback's quad matrix
// (n x n, the second derivatives of that residual, so the model of row `row` at x - d is
// F - J d + d^T quad d / 2), and `unknown` (0 .. n-1, or -1 for none) is the unknown along
// which the quadratic is solved; the other rows stay linear.
typedef struct qb_newt_info {
    int32_t flag;
    int32_t row;
    int32_t unknown;
} qb_newt_info;

// newt_type_quad callback. phase non-zero: evaluate vec (n residuals), jac (n x n), info and
// (when info->flag is set) quad at x; answer 0, 1 when x already solves the system (converged
// at x), or a stop code passed back. phase 0: vec holds the proposed step, which the callback
// may shape; answer 1 converged, 0 go on, or a stop code. prev is the step of the previous
// iteration (null at iteration 0); argument is the solver's mode (0 for newt_type_quad).
typedef int (*qb_newt_quad_fn)(const double* x, void* data, int iteration, double* vec, double* jac,
                               qb_newt_info* info, double* quad, int phase, const double* prev,
                               int argument);

// bracketed_newton callback: f(x), f'(x) and the step tolerance in x (*xtol, preset to a few
// ulps of x); answer 0, any other answer stops the solve and is passed back. iteration counts
// the evaluations from 0.
typedef int (*qb_bracketed_fn)(double x, void* data, int iteration, double* f, double* df,
                               double* xtol);

QB_BEGIN_C

// Damped Newton / Gauss-Newton on m equations in n unknowns from x0 into x (x0 and x may be
// the same array). iterations (may be null): on entry a value above 0 is the iteration limit
// (the caller's control word), else QB_NEWTON_DEFAULT_LIMIT applies; on return the number of
// steps taken. Non-square systems take the least-squares (m > n) or minimum-norm (m < n) step.
QB_API int newton_mn(int m, int n, const double* x0, void* data, qb_newton_mn_fn fcn,
                     int* iterations, double* x);

// Square Newton on n unknowns, x in/out, at most max_iter steps (QB_NEWTON_DEFAULT_LIMIT when
// max_iter <= 0).
QB_API int Newton_n(int n, qb_newton_n_fn fcn, void* data, int max_iter, double* x);

// As Newton_n for callbacks without a data pointer.
QB_API int newton_n(int n, qb_newton_n_plain_fn fcn, int max_iter, double* x);

// Newton on n unknowns (callers use n = 1) from start into x; iterations (may be null)
// receives the number of steps. QB_NEWTON_DEFAULT_LIMIT steps at most.
QB_API int newton(int n, const double* start, void* data, qb_newton_fn fcn, int* iterations,
                  double* x);

// Newton with a quadratic model of one residual row where the callback reports a tangential
// contact (see qb_newt_info), from start into x; iterations (may be null) receives the number
// of steps. QB_NEWTON_DEFAULT_LIMIT steps at most.
QB_API int newt_type_quad(int n, const double* start, void* data, qb_newt_quad_fn fcn,
                          int* iterations, double* x);

// As newt_type_quad, in `passes` passes (at least 1): a pass that reaches the limit is
// followed by a fresh pass (iteration numbers from 0 again) from its last iterate. `mode` is
// handed to the callback as its argument.
QB_API int newt_type_quad_new(int n, const double* start, void* data, qb_newt_quad_fn fcn,
                              int* iterations, double* x, int passes, int mode);

// One-unknown Newton from x0 into *x that keeps a bracket once two iterates have residuals of
// opposite sign and bisects whenever a Newton step would leave it. Converged when a step is
// within the callback's tolerance. level >= 3 also bisects when a bracketed step fails to
// halve |f|. A vanishing derivative without a bracket gives QB_SOLVE_GAVE_UP.
QB_API int bracketed_newton(qb_bracketed_fn fcn, void* data, double x0, double* x, int level);

QB_END_C
