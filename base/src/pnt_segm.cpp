// Points and segments in space.
#include <qb/pnt_segm.h>

#include <algorithm>
#include <cmath>

namespace {

// Below this squared length a segment counts as a point.
constexpr double kSegmTinySqr = 1e-24;
// The squared sine below which two directions count as parallel.
constexpr double kSegmParallelSinSqr = 1e-12;

double segm_dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double segm_clamp01(double v) {
    return std::min(1.0, std::max(0.0, v));
}

} // namespace

extern "C" {

int compare_xyz_points(const double a[3], const double b[3], double tol) {
    if (a == nullptr || b == nullptr)
        return 1;
    double q = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double d = a[k] - b[k];
        q += d * d;
    }
    return q <= tol * tol ? 0 : 1;
}

double dist_segm_segm_sqr(const double a0[3], const double a1[3], const double b0[3],
                          const double b1[3], double* u1, double* u2, int32_t* parallel) {
    double d1[3], d2[3], r[3];
    for (int k = 0; k < 3; ++k) {
        d1[k] = a1[k] - a0[k];
        d2[k] = b1[k] - b0[k];
        r[k] = a0[k] - b0[k];
    }
    const double a = segm_dot(d1, d1), e = segm_dot(d2, d2), f = segm_dot(d2, r);
    const double c = segm_dot(d1, r), b = segm_dot(d1, d2);
    const double denom = a * e - b * b; // |d1 x d2|^2
    int32_t par = 0;
    double s = 0.0, t = 0.0;
    if (a <= kSegmTinySqr && e <= kSegmTinySqr) {
        s = t = 0.0;
    } else if (a <= kSegmTinySqr) {
        t = segm_clamp01(f / e);
    } else if (e <= kSegmTinySqr) {
        s = segm_clamp01(-c / a);
    } else {
        par = denom <= kSegmParallelSinSqr * a * e ? 1 : 0;
        if (par) {
            // The foot of b0 on the first segment, or the first segment's start where b0's foot
            // falls before it.
            s = segm_clamp01(-c / a);
        } else {
            s = segm_clamp01((b * f - c * e) / denom);
        }
        t = (b * s + f) / e;
        if (t < 0.0) {
            t = 0.0;
            s = segm_clamp01(-c / a);
        } else if (t > 1.0) {
            t = 1.0;
            s = segm_clamp01((b - c) / a);
        }
    }
    double q = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double d = (a0[k] + s * d1[k]) - (b0[k] + t * d2[k]);
        q += d * d;
    }
    if (u1)
        *u1 = s;
    if (u2)
        *u2 = t;
    if (parallel)
        *parallel = par;
    return q;
}

} // extern "C"
