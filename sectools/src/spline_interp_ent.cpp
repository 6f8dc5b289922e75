// Interpolating spline entities built from points.
#include <sectools/spline_interp_ent.h>

#include <sectools/spline.h>
#include <sectools/spline_compute.h>
#include <sectools/spline_params.h>
#include <sectools/spline_prepare.h>

#include <qb/vec.h>

#include <cmath>

int interpolate_spline_entity(const double* points, int32_t n, const double* start_tan,
                              const double* end_tan, int32_t closed, const double* params,
                              int32_t mode, double tol, sec_entity** out) {
    if (points == nullptr || out == nullptr || n < 2)
        return SPL_NONE;
    if (closed != 0 && (start_tan != nullptr || end_tan != nullptr))
        return SPL_NONE;
    const double* last = points + 3 * (n - 1);
    const bool ends_meet = dist(points, last) < tol;
    if (closed != 0 && params != nullptr && !ends_meet)
        return SPL_NONE;
    // Too close: written so that a NaN is refused too.
    for (int32_t i = 1; i < n; ++i) {
        const double gap = params != nullptr ? params[i] - params[i - 1]
                                             : dist(points + 3 * i, points + 3 * (i - 1));
        if (!(gap >= tol))
            return SPL_POINTS_TOO_CLOSE;
    }
    // A closed spline without parameters ends on its first point.
    const int32_t m = closed != 0 && params == nullptr && !ends_meet ? n + 1 : n;
    sec_entity* spline = alloc_spline();
    if (spline == nullptr)
        return SPL_NONE;
    auto* s = reinterpret_cast<sec_spline*>(spline);
    resize_spline(spline, m);
    for (int32_t i = 0; i < m; ++i)
        for (int k = 0; k < 3; ++k)
            s->i_pnts[i][k] = points[3 * (i < n ? i : 0) + k];
    if (closed != 0 && params == nullptr && ends_meet)
        copy_vector(s->i_pnts[0], s->i_pnts[m - 1]);
    if (closed != 0) {
        s->tan_cond = SPL_COND_CLOSED;
    } else {
        s->tan_cond = (start_tan != nullptr ? SPL_COND_TAN_START : 0) |
                      (end_tan != nullptr ? SPL_COND_TAN_END : 0);
        if (start_tan != nullptr)
            copy_vector(start_tan, s->tangts[0]);
        if (end_tan != nullptr)
            copy_vector(end_tan, s->tangts[m - 1]);
    }
    if (params != nullptr) {
        for (int32_t i = 0; i < m; ++i)
            s->params[i] = params[i];
    } else {
        prepare_spline_to_compute(spline, 0, mode, nullptr, nullptr);
    }
    const int status =
        compute_spline(m, 1, 3, &s->i_pnts[0][0], 1, s->params, s->tan_cond, &s->tangts[0][0]);
    if (status != SPL_OK) {
        release_spline(spline);
        return status;
    }
    *out = spline;
    return 0;
}
