// Approximation of a parametric function by an interpolating spline entity: the entries its
// callers use until the approximation is there.
#include <sectools/fcn_spline_approx.h>

#include <kernel/status.h>
#include <qb/report.h>

extern "C" {

int approx_fcn_with_spline_std_place(sec_entity* spline, int32_t tan_cond, int32_t n,
                                     const double* params, approx_fcn_eval fcn, void* data,
                                     double tol, int32_t max_passes) {
    (void)spline, (void)tan_cond, (void)n, (void)params, (void)fcn, (void)data, (void)tol,
        (void)max_passes;
    dbg_err_crash("approx_fcn_with_spline_std", "spline approximation not built");
    return K_FAILED;
}

int approx_fcn_with_spline_low_curv_place(sec_entity* spline, int32_t tan_cond, int32_t n,
                                          const double* params, approx_pnt_fcn fcn,
                                          approx_dev_fcn dev, approx_span_fcn span, void* data,
                                          double tol, int32_t max_passes, int32_t end_order,
                                          int32_t flags) {
    (void)spline, (void)tan_cond, (void)n, (void)params, (void)fcn, (void)dev, (void)span,
        (void)data, (void)tol, (void)max_passes, (void)end_order, (void)flags;
    dbg_err_crash("approx_fcn_with_spline_low_curv", "spline approximation not built");
    return K_FAILED;
}

} // extern "C"
