// Crossings of segments and of the legs of a polyline.
#include <sectools/polygon_crossing.h>

#include <algorithm>
#include <cmath>

#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>

namespace {

double pcx_dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

int segment_intersection(const double* a0, const double* a1, const double* b0, const double* b1,
                         double tol, double* point, double* params) {
    double u[3], v[3], w[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = a1[k] - a0[k];
        v[k] = b1[k] - b0[k];
        w[k] = b0[k] - a0[k];
    }
    const double la = std::sqrt(pcx_dot(u, u)), lb = std::sqrt(pcx_dot(v, v));
    if (la < 1e-9 || lb < 1e-9)
        return K_FAILED;
    for (int k = 0; k < 3; ++k) {
        u[k] /= la;
        v[k] /= lb;
    }
    // Closest approach of A0 + s u and B0 + t v: s - c t = u.w, c s - t = v.w.
    // Parallel: the sine of the angle between the rays (|u x v|) below 1e-10.
    double n[3];
    cross(u, v, n);
    const double c = pcx_dot(u, v), den = pcx_dot(n, n);
    if (den < 1e-20)
        return K_FAILED;
    const double uw = pcx_dot(u, w), vw = pcx_dot(v, w);
    const double s = (uw - c * vw) / den, t = (c * uw - vw) / den;
    double pa[3], pb[3];
    for (int k = 0; k < 3; ++k) {
        pa[k] = a0[k] + s * u[k];
        pb[k] = b0[k] + t * v[k];
    }
    if (point)
        for (int k = 0; k < 3; ++k)
            point[k] = pa[k];
    if (params) {
        params[0] = s / la;
        params[1] = t / lb;
    }
    const bool inside = -tol < s && s < la + tol && -tol < t && t < lb + tol;
    return inside && dist_sqr(pa, pb) <= tol * tol ? 0 : 4;
}

int polygon_self_crossing(const sec_vec3* points, int* pair, double* params) {
    const int n = xar_count(&points);
    constexpr double kShortLeg = 1e-4;
    for (int i = 0; i + 1 < n; ++i) {
        const double la = std::sqrt(dist_sqr(points[i], points[i + 1]));
        if (la < kShortLeg)
            continue;
        int j = i + 2;
        while (j < n && dist_sqr(points[j], points[i + 1]) <= kShortLeg * kShortLeg)
            ++j;
        for (; j + 1 < n; ++j) {
            const double lb = std::sqrt(dist_sqr(points[j], points[j + 1]));
            if (lb < kShortLeg)
                continue;
            const double tol = std::max(1e-4 * std::min(la, lb), 1e-9);
            double st[2];
            if (segment_intersection(points[i], points[i + 1], points[j], points[j + 1], tol,
                                     nullptr, st) == 0) {
                if (pair)
                    pair[0] = i, pair[1] = j;
                if (params)
                    params[0] = st[0], params[1] = st[1];
                return 1;
            }
        }
    }
    return 0;
}
