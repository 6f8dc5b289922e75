// Degenerate corners of Hermite spline surfaces.
#include <spline/splsrf_corner.h>

#include <geometry/srf_prim.h>
#include <qb/vec.h>
#include <qb/xar.h>

int splsrf_degenerate_corner(const prim_splsrf* srf, double uv[2]) {
    if (srf == nullptr || srf->u_params == nullptr || srf->v_params == nullptr ||
        srf->u_tangts == nullptr || srf->v_tangts == nullptr)
        return 0;
    const int nu = xar_count(&srf->u_params), nv = xar_count(&srf->v_params);
    if (nu < 1 || nv < 1 || xar_count(&srf->u_tangts) < nu * nv ||
        xar_count(&srf->v_tangts) < nu * nv)
        return 0;
    const int rows[4][2] = {{0, 0}, {0, nv - 1}, {nu - 1, 0}, {nu - 1, nv - 1}};
    for (const auto& c : rows) {
        const int at = c[0] * nv + c[1];
        if (is_vec_almost_par(srf->u_tangts[at], srf->v_tangts[at]) == 0)
            continue;
        if (uv != nullptr) {
            uv[0] = srf->u_params[c[0]];
            uv[1] = srf->v_params[c[1]];
        }
        return 1;
    }
    return 0;
}
