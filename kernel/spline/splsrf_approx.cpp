// Fitting a spline surface to an evaluator: the one entry its callers use until the fit is there.
#include <spline/splsrf_approx.h>

#include <kernel/status.h>
#include <qb/report.h>

extern "C" {

int approx_fcn_with_splsrf_place(srf_prim* prim, const int32_t end_codes[2], const int32_t* corners,
                                 const double* u_params, const double* v_params, int32_t nu,
                                 int32_t nv, splsrf_approx_eval fcn, void* data, double tol,
                                 int32_t max_refine) {
    (void)prim, (void)end_codes, (void)corners, (void)u_params, (void)v_params, (void)nu, (void)nv,
        (void)fcn, (void)data, (void)tol, (void)max_refine;
    dbg_err_crash("approx_fcn_with_splsrf", "spline surface approximation not built");
    return K_FAILED;
}

} // extern "C"
