// Dense, tridiagonal and cyclic linear systems, the singular value decomposition, quadratic and
// polynomial roots and bracketed scalar roots. Matrices are row-major arrays of doubles: entry
// (i, j) of an r x c matrix is a[i * c + j]. Nothing here allocates memory except the
// tridiagonal solvers, which take one scratch block per call (never per curve or component).
// Every function is re-entrant: a root function may itself call any solver of this family.
#pragma once

#include <qb/export.h>

// Statuses of the numeric solvers (linalg.h, newton.h, minimize.h, integrate.h). Values the
// callers pass back to the solvers through callbacks are theirs and are passed through as they
// stand.
enum {
    QB_SOLVE_OK = 0,
    // A linear system whose pivot fell to the tolerance (singular within it).
    QB_SOLVE_SINGULAR = 1,
    // An iteration stopped at its limit; the last iterate is kept.
    QB_SOLVE_LIMIT = 10,
    // A null pointer, a size out of range or another bad argument (reported).
    QB_SOLVE_BAD_INPUT = 26,
    // The interval given to a root finder does not bracket a root (no sign change).
    QB_SOLVE_NO_BRACKET = 30,
    // The method gave up: no convergence, a degenerate derivative, non-finite values.
    QB_SOLVE_GAVE_UP = 33,
};

// Answers of solve_quadratic (its return value and its count out).
enum {
    QB_QUAD_COMPLEX = 0, // no real root; roots[0] + i roots[1] and its conjugate
    QB_QUAD_DOUBLE = 1,  // one double root, in roots[0] and roots[1]
    QB_QUAD_TWO = 2,     // two real roots, ascending
    QB_QUAD_LINEAR = 3,  // the quadratic term vanished; the one root of b x + c is roots[0]
    QB_QUAD_NO_ROOT = 4, // a and b vanished, c does not: no x solves it
    QB_QUAD_ANY = 5,     // all three coefficients vanished: every x solves it
};

// Most unknowns and equations of the Newton solvers and of powell, dlinmin and limit, whose
// work matrices live on the stack.
#define QB_SOLVE_MAX_N 32

// Largest degree that poly_root_cmplx accepts.
#define QB_POLY_MAX_DEGREE 64

// A scalar root function of findroot and find_roots_in_interval. Phase 1: write f(x) into
// *value and answer 0 (any other answer stops the search and is passed back). Phase 0 (test):
// *value holds f(x) at a candidate root x; answer 0 to accept x as the root, 1 to go on, any
// other value to stop the search with that status.
typedef int (*qb_root_fn)(double x, void* data, int phase, double* value);

QB_BEGIN_C

// Solves the n x n system a x = b in place by elimination with partial pivoting: a is
// overwritten, b (n values) receives x. A pivot not larger than 1e-13 times the largest
// entry of a makes the answer QB_SOLVE_SINGULAR (b is then unspecified). 0 when solved.
QB_API int solvelin(int n, double* a, double* b);

// As solvelin with an absolute pivot tolerance `tol` (a pivot |p| <= tol is singular).
QB_API int solvelin_tol(int n, double* a, double* b, double tol);

// As solvelin_tol for m right-hand sides: b is n x m (row i holds the m right-hand values of
// equation i) and receives the n x m solution.
QB_API int solvelin_tol_m(int n, int m, double* a, double* b, double tol);

// As solvelin_tol_m, and *det (when not null) receives the determinant of a (0 when
// singular).
QB_API int solvelin_tol_m_with_det(int n, int m, double* a, double* b, double tol, double* det);

// Dense LU solve of the n x n system a x = b (a overwritten, b receives x), meant for the
// normal matrices of least-squares fits; the pivot tolerance is relative as in solvelin.
// 0 when solved, QB_SOLVE_SINGULAR when not.
QB_API int lusimpos_solve(int n, double* a, double* b);

// Tridiagonal systems on a grid of n_a x n_b points of dim doubles, a-index fastest: point
// (i, j) starts at double (j * n_a + i) * dim. With `direction` non-zero each of the n_b rows
// of the grid is one system of n = n_a unknowns; with direction 0 each of the n_a columns is
// one system of n = n_b unknowns. Every component of every system shares the coefficients:
// row k reads sub[k] * x[k-1] + diag[k] * x[k] + super[k] * x[k+1] = rhs[k]. With
// `non_cyclic` 0 the system is cyclic: sub[0] multiplies x[n-1] and super[n-1] multiplies
// x[0]. The grid holds the right-hand sides on entry and the solutions on return; the
// coefficient arrays are not changed. 0, QB_SOLVE_SINGULAR (grid unspecified) or
// QB_SOLVE_BAD_INPUT.
QB_API int solve_3_diago_lin(int n_a, int n_b, int dim, const double* sub, const double* diag,
                             const double* super, int direction, int non_cyclic, double* x);

// As solve_3_diago_lin on a grid too large for one block of memory: x is a chunked array
// (qb/har.h) whose elements are the grid's points, dim doubles each, point (i, j) being element
// j * n_a + i; it must hold at least n_a * n_b of them. One scratch block of about (4 + dim) n
// doubles is taken per call. 0, QB_SOLVE_SINGULAR (grid unspecified) or QB_SOLVE_BAD_INPUT
// (also for an element size other than dim doubles).
QB_API int solve_huge_3_diago_lin(int n_a, int n_b, int dim, const double* sub, const double* diag,
                                  const double* super, int direction, int non_cyclic, void* x);

// As solve_3_diago_lin (non-cyclic) where rows 0 and n-1 are dense: first_row and last_row
// (n values each) replace the tridiagonal coefficients of those two rows.
QB_API int solve_quasi_3_diag_lin(int n_a, int n_b, int dim, const double* sub, const double* diag,
                                  const double* super, const double* first_row,
                                  const double* last_row, int direction, double* x);

// Singular value decomposition a = U diag(w) V^T of the m x n matrix a (m, n >= 1): a is
// replaced by U (m x n, its columns for zero singular values are zero), w receives the n
// singular values (non-negative, descending) and v the n x n orthogonal matrix V (column j
// is the right singular vector of w[j]). 0, or QB_SOLVE_GAVE_UP when the rotations do not
// settle, QB_SOLVE_BAD_INPUT for bad arguments.
QB_API int singular_value_decomposition(double* a, int m, int n, double* w, double* v);

// Real roots of a x^2 + b x + c = 0. `tol`: a or b not larger than tol in magnitude counts as
// zero, and two roots closer than tol (real or complex) count as one double root. roots
// receives two values as described by the answer (QB_QUAD_*), which is also written to
// *count when count is not null. A non-finite coefficient or tolerance is reported and
// answered QB_QUAD_NO_ROOT (roots 0).
QB_API int solve_quadratic(double a, double b, double c, double tol, double* roots, int* count);

// All complex roots of the polynomial coeffs[0] + coeffs[1] x + ... + coeffs[degree] x^degree
// (ascending order, coeffs[degree] non-zero, 1 <= degree <= QB_POLY_MAX_DEGREE): re and im
// receive `degree` values each; every root answered makes the polynomial vanish to working
// precision, however many decades apart the roots lie. 0, QB_SOLVE_GAVE_UP when the iteration
// does not settle on roots (re and im are then not written), QB_SOLVE_BAD_INPUT for bad
// arguments.
QB_API int poly_root_cmplx(int degree, const double* coeffs, double* re, double* im);

// A root of fcn in [lower, upper] (either order) by bisection and inverse interpolation,
// written to *x. The search ends when fcn's test phase accepts a point or the bracket has
// shrunk to rounding size. QB_SOLVE_NO_BRACKET when f has the same non-zero sign at both ends;
// QB_SOLVE_GAVE_UP when f is not finite at a point the search asks for; a non-zero answer of
// fcn is passed back.
QB_API int findroot(qb_root_fn fcn, double* x, double lower, double upper, void* data);

// The roots of fcn in [lower, upper]: f is sampled at steps of at most `step` from lower;
// every sign change is refined by findroot to a root, and an exact zero at a sample is a root.
// Roots are written in increasing order to roots[0 .. max_roots-1]; flags (may be null)
// receives 1 for a root where f falls from positive to negative, else 0. *count receives the
// number found (roots beyond max_roots are dropped with a report). `tol` is the parameter
// tolerance under which two roots are one. 0, or fcn's non-zero answer, QB_SOLVE_GAVE_UP when
// f is not finite at a sample or in a refinement (*count 0), or QB_SOLVE_BAD_INPUT.
QB_API int find_roots_in_interval(qb_root_fn fcn, void* data, double lower, double upper,
                                  double step, double tol, int max_roots, double* roots, int* flags,
                                  int* count);

// The binomial coefficient C(n, k) as a double (exact while it stays below 2^53); 0 for k < 0
// or k > n.
QB_API double binomial_coeff(int n, int k);

// The r x c product of the r x m matrix a and the m x c matrix b (all row-major) into out,
// which must not overlap a or b.
QB_API void matrix_multiply(int r, int m, int c, const double* a, const double* b, double* out);

QB_END_C
