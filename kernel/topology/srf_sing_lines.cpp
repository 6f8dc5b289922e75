// Singular lines of surfaces: the bound search and the constant-normal test along a line.
#include <topology/srf_sing_lines.h>

#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>

#include <string.h>

int calc_sing_bound(const geom_record* srf, const double* box, srf_sing_lines* out) {
    if (out == nullptr)
        return 0;
    memset(out, 0, sizeof(*out));
    if (srf == nullptr)
        return 0;
    const tal_func fn = tal_call(CALC_SING_NAME);
    if (fn == tal_call_get_default())
        return 0;
    int n = reinterpret_cast<calc_sing_fn>(fn)(srf, box, out);
    // A search that answers more than the record holds keeps the first lines only.
    if (n < 0)
        n = 0;
    if (n > SRF_SING_LINES_MAX)
        n = SRF_SING_LINES_MAX;
    out->count = n;
    return n;
}

int isoline_normal_is_const(const geom_record* srf, int k, double x, double lo, double hi) {
    if (srf == nullptr || (k != 0 && k != 1))
        return 0;
    double uv[2];
    uv[1 - k] = x;
    uv[k] = 0.5 * (lo + hi);
    double mid[3];
    if (eval_srf(srf, uv, nullptr, nullptr, nullptr, mid) != K_OK)
        return 0;
    for (int i = 0; i < 8; ++i) {
        uv[k] = lo + (hi - lo) * (0.1 + 0.8 * i / 7.0);
        double n[3];
        if (eval_srf(srf, uv, nullptr, nullptr, nullptr, n) != K_OK || isvecpar(mid, n) != 1)
            return 0;
    }
    return 1;
}
