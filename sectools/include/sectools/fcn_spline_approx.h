// Approximation of a parametric function by an interpolating spline entity: the caller gives an
// evaluator of the function, a first set of parameters and a tolerance; the spline interpolates
// the function at those parameters and gains points until every span lies within the tolerance.
//
// The approximation itself is not built yet. Its callers reach it through the two functions below,
// one for the standard fit and one for the fit with callbacks, each of
// which today reports "spline approximation not built" and answers K_FAILED (26), the
// approximation's own status for a failure, leaving the spline as it was given.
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

// The point form of the function for the approximation with callbacks: its point at t and its
// first derivative (null when not asked). 0 on success, else a status that ends the fit.
typedef int (*approx_pnt_fcn)(double t, void* data, double* pnt, double* der);
// Asked about a span while the fit refines it: t a parameter of the function, s the parameter of
// the spline being built there, e its present deviation, tol the tolerance.
typedef int (*approx_dev_fcn)(double t, double s, void* data, double e, double tol);
// Told about every span the fit accepts (may be null).
typedef int (*approx_span_fcn)(double t0, double t1, void* data);

// The approximation with callbacks: end conditions tan_cond (bit 0x1 start, 0x2 end), the n
// starting parameters, the point function, an optional deviation check and span callback, the
// tolerance, at most max_passes refinement passes (-1: no limit), the end order (the order of the
// end conditions) and the caller's flags. Not built yet: answers K_FAILED after its report, the
// spline unchanged.
QUARNEL_API int approx_fcn_with_spline_low_curv_place(sec_entity* spline, int32_t tan_cond,
                                                      int32_t n, const double* params,
                                                      approx_pnt_fcn fcn, approx_dev_fcn dev,
                                                      approx_span_fcn span, void* data, double tol,
                                                      int32_t max_passes, int32_t end_order,
                                                      int32_t flags);

QUARNEL_END_C
