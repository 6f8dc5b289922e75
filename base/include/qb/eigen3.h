// Eigen-decomposition of symmetric 3 x 3 matrices (covariances, scatter matrices) and the
// clean-up of eigenvectors that belong to repeated eigenvalues.
#pragma once
#include <qb/export.h>

QB_BEGIN_C

// Eigenvalues w[k] and unit eigenvectors v[k] (ROW k is the eigenvector of w[k]) of the
// symmetric part of a, by cyclic Jacobi rotations. The three vectors are orthonormal and
// right-handed; the order of the eigenvalues is not sorted. A null argument is reported and
// nothing is written.
QB_API void jacobi3(const double a[3][3], double w[3], double v[3][3]);

// Makes the eigenvectors of repeated eigenvalues independent of rounding: two eigenvalues
// closer than rel_tol times the largest magnitude (at least 1e-300) are one. For a pair, the
// vector of the single eigenvalue is kept and the pair gets the plane perpendicular to it as
// normal_vector(u) and u x normal_vector(u); for a triple, the three world axes. Answers the
// number of distinct eigenvalues (1, 2 or 3); 0 for a null argument (reported).
QB_API int set_degen_eig_vects(const double w[3], double v[3][3], double rel_tol);

QB_END_C
