// The adaptive fitting loop: fill, fit, check, refine.
#include <qb/approximator.h>

#include <qb/xar.h>

extern "C" {

int approximator(void* curve, void* context, double** params, int count, void* reserved,
                 int reserved_n, qb_approx_fill_fn fill, qb_approx_fit_fn fit,
                 qb_approx_check_fn check, qb_approx_refine_fn refine, int mode) {
    (void)reserved_n, (void)mode;
    if (!params || !*params || !fill || !fit || !check || !refine)
        return QB_APPROX_GAVE_UP;
    int n = count;
    if (n > xar_count(params))
        n = xar_count(params);
    if (n < 2)
        return QB_APPROX_GAVE_UP;
    for (int pass = 0; pass <= QB_APPROX_MAX_PASSES; ++pass) {
        for (int i = 0; i < n; ++i) {
            const int st = fill(context, (*params)[i]);
            if (st != 0)
                return st;
        }
        int st = fit(curve, context, *params, n);
        if (st != 0)
            return st;
        qb_approx_hit* hits = nullptr;
        for (int i = 0; i + 1 < n && st == 0; ++i)
            st = check(curve, context, (*params)[i], (*params)[i + 1], &hits);
        const int nhits = xar_count(&hits);
        if (st != 0 || nhits == 0) {
            xar_free(&hits);
            return st;
        }
        if (pass == QB_APPROX_MAX_PASSES) {
            xar_free(&hits);
            break;
        }
        double* devs = static_cast<double*>(xar_alloc(nhits, sizeof(double), 4));
        for (int i = 0; i < nhits && devs; ++i)
            devs[i] = hits[i].param;
        xar_free(&hits);
        qb_approx_refine_args args{devs, params};
        st = refine(curve, context, reserved, nhits, &args);
        xar_free(&devs);
        if (st != 0)
            return st;
        n = xar_count(params);
        if (n < 2)
            return QB_APPROX_GAVE_UP;
    }
    return QB_APPROX_GAVE_UP;
}

} // extern "C"
