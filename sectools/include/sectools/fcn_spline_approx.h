// Approximation of a parametric function by an interpolating spline entity: the caller gives an
// evaluator of the function, a first set of parameters and a tolerance; the spline interpolates
// the function at those parameters and gains points until every span lies within the tolerance.
//
// The approximation itself is not built yet. Its callers reach it through one function, which
// today reports "spline approximation not built" and answers K_FAILED (26), the approximation's
// own status for a failure, leaving the spline as it was given.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// The function approximated: its point at t, and its first and second derivatives when the
// approximation asks for them (null otherwise). 0 on success, else a status that ends the
// approximation.
typedef int (*approx_fcn_eval)(double t, void* data, double* pnt, double* der1, double* der2);

// The standard approximation of `fcn` by the spline entity (type 12): end conditions tan_cond,
// the n starting parameters, tolerance tol, at most max_passes refinement passes (-1: no limit).
// Not built yet: answers K_FAILED after its report, the spline unchanged.
QUARNEL_API int approx_fcn_with_spline_std_place(sec_entity* spline, int32_t tan_cond, int32_t n,
                                                 const double* params, approx_fcn_eval fcn,
                                                 void* data, double tol, int32_t max_passes);

QUARNEL_END_C
