// Dense kernels shared by the linear solvers and the Newton family. Private to the base
// library. No allocation: callers pass all storage, small systems live on their stacks.
#pragma once

#include <qb/newton.h>

namespace qb_math {

// Relative pivot and singular-value threshold: below this fraction of the largest entry
// (or singular value) a direction carries only rounding noise.
inline constexpr double k_rel_singular = 1e-13;

// Gaussian elimination with partial pivoting on the n x n matrix a (overwritten) for the
// n x m right-hand sides b (receives the solution). A pivot |p| <= tol is singular. When det
// is not null it receives the determinant. Answers 0 or QB_SOLVE_SINGULAR.
int lu_solve(int n, int m, double* a, double* b, double tol, double* det);

// Largest absolute entry of the count values.
double max_abs(const double* v, int count);

// One-sided Jacobi decomposition a = U diag(w) V^T of the m x n matrix a (replaced by U),
// singular values sorted descending. Answers 0 or QB_SOLVE_GAVE_UP.
int svd_jacobi(double* a, int m, int n, double* w, double* v);

// Least-squares, minimum-norm solution x (n values) of J x = f for the m x n matrix J
// (m, n <= QB_SOLVE_MAX_N), through a square LU when the system is square and regular, else a
// truncated singular value decomposition. Answers the numerical rank (0 when J vanishes) or
// -1 when J or f holds a non-finite value or the decomposition fails.
int least_squares_step(int m, int n, const double* jac, const double* f, double* x);

} // namespace qb_math
