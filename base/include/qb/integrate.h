// Adaptive numerical integration of several values at once (volume, moments and area of a face
// share one integral). Each value has its own error control or all share one tolerance. The
// integrators use no heap memory and are re-entrant: an integrand may run another integration.
#pragma once

#include <qb/export.h>
#include <qb/linalg.h>

// Most values one integration carries.
#define QB_INT_MAX_VALUES 32
// Option bit: tol holds one tolerance per value; without it tol[0] serves every value.
#define QB_INT_PER_VALUE_TOL 2

// Integrand: the n values at t into values; answer 0, any other answer (26 for a failed
// evaluation, for instance) ends the integration and is passed back.
typedef int (*qb_integrand_fn)(double t, void* data, double* values);

QB_BEGIN_C

// Integrates the n (1 .. QB_INT_MAX_VALUES) values of fcn from a to b (b < a integrates
// backwards, giving the negated integral) by adaptive Gauss-Kronrod quadrature into out. A
// value is accurate when its error estimate is within tol * max(1, |integral of its modulus|)
// (absolute for small values, relative for large ones). err (may be null) receives the n error
// estimates. 0; QB_SOLVE_GAVE_UP (33) when some value missed its accuracy (out then holds the
// best estimate); the integrand's own status; QB_SOLVE_BAD_INPUT. Other option bits than
// QB_INT_PER_VALUE_TOL are ignored.
QB_API int many_int(double a, double b, int n, const double* tol, qb_integrand_fn fcn, void* data,
                    double* out, double* err, int option);

// As many_int, starting from nsegs equal segments of [a, b] (1 when nsegs < 1), so that a
// caller that knows where the integrand changes character can say so.
QB_API int many_int_w_nsegs(double a, double b, int n, const double* tol, qb_integrand_fn fcn,
                            void* data, double* out, double* err, int option, int nsegs);

QB_END_C
