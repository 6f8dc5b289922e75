// The iso-curve of a Hermite spline surface as an interpolating spline.
#include <spline/splsrf_iso_curve.h>

#include <geometry/srf_eval_hermite.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>

#include <math.h>
#include <string.h>

int splsrf_iso_curve_ent(const prim_splsrf* prim, int index, double x, sec_entity** out) {
    if (out == nullptr)
        return K_INVALID_INPUT;
    *out = nullptr;
    if (prim == nullptr || (index != 0 && index != 1) || !isfinite(x))
        return K_INVALID_INPUT;
    const int run = 1 - index;
    const double* knots = run == 0 ? prim->u_params : prim->v_params;
    const int32_t n = knots != nullptr ? xar_count(&knots) : 0;
    if (n < 2)
        return K_COUNT_MISMATCH;
    sec_entity* e = alloc_spline();
    if (e == nullptr)
        return K_FAILED;
    resize_spline(e, n);
    auto* s = reinterpret_cast<sec_spline*>(e);
    s->tan_cond = 0;
    for (int32_t j = 0; j < n; ++j) {
        double uv[2], p[3], d1[6];
        uv[index] = x;
        uv[run] = knots[j];
        if (eval_splsrf(prim, 1, uv, p, d1, nullptr, nullptr) != K_OK) {
            release_sec_entity(e);
            return K_FAILED;
        }
        memcpy(s->i_pnts[j], p, sizeof p);
        memcpy(s->tangts[j], d1 + 3 * run, 3 * sizeof(double));
        s->params[j] = knots[j];
    }
    *out = e;
    return K_OK;
}
