// Fitting an interpolating spline surface (SPLSRF) to a surface known only through an evaluator:
// the one entry its callers use until the fit is there.
//
// The fit itself is not built yet. Its callers reach it through one function, which reports
// "spline surface approximation not built" and answers K_FAILED (26), the fit's own status for
// a failure, leaving the primitive as it was given.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

union srf_prim;

QUARNEL_BEGIN_C

// The surface fitted: its point, Su, Sv and Suv at uv (each out may be null). 0, or a status that
// ends the fit.
typedef int (*splsrf_approx_eval)(const double uv[2], void* data, double* pnt, double* su,
                                  double* sv, double* suv);

// The fit of `fcn` by the SPLSRF data of `prim` (allocated by the caller): end codes per
// direction, four corner codes or null, the nu start u parameters and nv start v parameters
// (increasing, the first and last the fitted box), tolerance tol, at most max_refine refinement
// passes (-1: no limit). Not built yet: answers K_FAILED after its report, prim unchanged.
QUARNEL_API int approx_fcn_with_splsrf_place(srf_prim* prim, const int32_t end_codes[2],
                                             const int32_t* corners, const double* u_params,
                                             const double* v_params, int32_t nu, int32_t nv,
                                             splsrf_approx_eval fcn, void* data, double tol,
                                             int32_t max_refine);

QUARNEL_END_C
