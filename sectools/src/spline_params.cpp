// Reparametrisation of interpolating splines in place.
#include <sectools/spline_params.h>

#include <qb/xar.h>
#include <sectools/spline.h>
#include <sectools/spline_compute.h>

#include <cmath>
#include <vector>

int normalize_spline_params(sec_entity* spline) {
    auto* s = reinterpret_cast<sec_spline*>(spline);
    const int n = xar_count(&s->params);
    if (n == 0)
        return 0;
    const double u0 = s->params[0];
    const double r = s->params[n - 1] - u0;
    for (int i = 0; i < n; ++i)
        s->params[i] = (s->params[i] - u0) / r;
    const int nt = xar_count(&s->tangts);
    for (int i = 0; i < nt; ++i)
        for (int k = 0; k < 3; ++k)
            s->tangts[i][k] *= r;
    return 0;
}

int spline_params_from_points(sec_entity* spline, double tol) {
    if (spline == nullptr)
        return SPL_NONE;
    auto* s = reinterpret_cast<sec_spline*>(spline);
    const int n = xar_count(&s->i_pnts);
    if (n < 2)
        return SPL_NONE;
    std::vector<double> params(n, 0.0);
    for (int i = 1; i < n; ++i) {
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k)
            d2 += (s->i_pnts[i][k] - s->i_pnts[i - 1][k]) * (s->i_pnts[i][k] - s->i_pnts[i - 1][k]);
        const double d = std::sqrt(d2);
        // Written so that a NaN distance is refused too.
        if (!(d >= tol))
            return SPL_POINTS_TOO_CLOSE;
        params[i] = params[i - 1] + d;
    }
    std::vector<double> tangents(3 * static_cast<size_t>(n), 0.0);
    const int status =
        compute_spline(n, 1, 3, &s->i_pnts[0][0], 1, params.data(), 0, tangents.data());
    if (status != SPL_OK)
        return status;
    resize_spline(spline, n);
    for (int i = 0; i < n; ++i) {
        s->params[i] = params[i];
        for (int k = 0; k < 3; ++k)
            s->tangts[i][k] = tangents[3 * i + k];
    }
    return SPL_OK;
}
