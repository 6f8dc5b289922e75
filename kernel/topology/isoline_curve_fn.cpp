// The iso-line curve function.
#include <topology/isoline_curve_fn.h>

#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <store/geom_records.h>

int isoline_eval_fn(double x, const void* context, double pnt[3], double der[3]) {
    const auto* ctx = static_cast<const isoline_eval_ctx*>(context);
    if (ctx == nullptr || ctx->srf == nullptr || pnt == nullptr || ctx->coord < 0 || ctx->coord > 1)
        return K_INVALID_INPUT;
    const int k = ctx->coord;
    double uv[2];
    uv[k] = ctx->value;
    uv[1 - k] = x;
    double der1[6];
    const int status =
        eval_srf(ctx->srf, uv, pnt, der != nullptr ? der1 : nullptr, nullptr, nullptr);
    if (status != 0)
        return status;
    if (der != nullptr)
        for (int i = 0; i < 3; ++i)
            der[i] = der1[3 * (1 - k) + i];
    return K_OK;
}
