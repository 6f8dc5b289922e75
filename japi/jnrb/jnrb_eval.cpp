// Evaluation of NURB curves and surfaces by their basis functions (Cox - de Boor recursion),
// with the first derivatives of the basis for surface tangents.
#include "jnrb/jnrb.h"

#include <math.h>
#include <stdlib.h>

namespace {

// Highest order accepted; far above what any file carries, it bounds the local arrays.
const int kJnrbMaxOrder = 32;

bool jnrb_knots_ok(int order, int count, const double* knots, int knot_count) {
    if (order < 1 || order > kJnrbMaxOrder || count < order || !knots)
        return false;
    if (knot_count != count + order)
        return false;
    for (int i = 0; i + 1 < knot_count; ++i)
        if (!(knots[i] <= knots[i + 1])) // also refuses NaN knots
            return false;
    return knots[order - 1] < knots[count];
}

// The span index s (order - 1 <= s < count) with knots[s] <= t < knots[s + 1], t clamped first.
int jnrb_span(int order, int count, const double* knots, double* t) {
    double lo = knots[order - 1], hi = knots[count];
    if (*t < lo)
        *t = lo;
    if (*t > hi)
        *t = hi;
    if (*t >= hi) {
        int s = count - 1;
        while (s > order - 1 && knots[s] >= hi)
            --s;
        return s;
    }
    int s = order - 1;
    while (s + 1 < count && knots[s + 1] <= *t)
        ++s;
    return s;
}

// The non-zero basis functions N[s - p .. s] (p = order - 1) at t and, when `d` is given, their
// first derivatives.
void jnrb_basis(int order, const double* knots, int s, double t, double* n, double* d) {
    int p = order - 1;
    double left[kJnrbMaxOrder + 1], right[kJnrbMaxOrder + 1];
    // ndu[j][r]: triangular table of the recursion; the row below the top holds degree p - 1.
    double ndu[kJnrbMaxOrder][kJnrbMaxOrder];
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - knots[s + 1 - j];
        right[j] = knots[s + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r]; // lower triangle: knot differences
            double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int j = 0; j <= p; ++j)
        n[j] = ndu[j][p];
    if (!d)
        return;
    if (p == 0) {
        d[0] = 0.0;
        return;
    }
    // N'_{i,p} = p (N_{i,p-1} / (u_{i+p} - u_i) - N_{i+1,p-1} / (u_{i+p+1} - u_{i+1})).
    for (int r = 0; r <= p; ++r) {
        double value = 0.0;
        if (r >= 1)
            value += ndu[r - 1][p - 1] / ndu[p][r - 1];
        if (r <= p - 1)
            value -= ndu[r][p - 1] / ndu[p][r];
        d[r] = p * value;
    }
}

} // namespace

extern "C" {

int jnrbCurvePoint(const jnrbCurve* curve, double t, double point[3]) {
    if (!curve || !point || !curve->points || !isfinite(t))
        return -1;
    if (!jnrb_knots_ok(curve->order, curve->count, curve->knots, curve->knot_count))
        return -1;
    int s = jnrb_span(curve->order, curve->count, curve->knots, &t);
    double n[kJnrbMaxOrder];
    jnrb_basis(curve->order, curve->knots, s, t, n, nullptr);
    double acc[4] = {0, 0, 0, 0};
    int p = curve->order - 1;
    for (int r = 0; r <= p; ++r) {
        const double* cp = curve->points + 4 * (s - p + r);
        double w = curve->rational ? cp[3] : 1.0;
        for (int k = 0; k < 3; ++k)
            acc[k] += n[r] * w * cp[k];
        acc[3] += n[r] * w;
    }
    if (acc[3] == 0.0 || !isfinite(acc[3]))
        return -1;
    for (int k = 0; k < 3; ++k)
        point[k] = acc[k] / acc[3];
    return 0;
}

int jnrbSurfaceDerivs(const jnrbSurface* surface, double u, double v, int order, double* buffer) {
    if (!surface || !buffer || !surface->points || (order != 0 && order != 1))
        return -1;
    if (!isfinite(u) || !isfinite(v))
        return -1;
    const jnrbKnots& ku = surface->u;
    const jnrbKnots& kv = surface->v;
    if (!jnrb_knots_ok(ku.order, surface->rows, ku.knots, ku.count) ||
        !jnrb_knots_ok(kv.order, surface->columns, kv.knots, kv.count))
        return -1;
    int su = jnrb_span(ku.order, surface->rows, ku.knots, &u);
    int sv = jnrb_span(kv.order, surface->columns, kv.knots, &v);
    double nu[kJnrbMaxOrder], du[kJnrbMaxOrder], nv[kJnrbMaxOrder], dv[kJnrbMaxOrder];
    jnrb_basis(ku.order, ku.knots, su, u, nu, du);
    jnrb_basis(kv.order, kv.knots, sv, v, nv, dv);
    int pu = ku.order - 1, pv = kv.order - 1;
    // Homogeneous sums of the point and its two derivatives: x w, y w, z w, w.
    double a[4] = {0, 0, 0, 0}, au[4] = {0, 0, 0, 0}, av[4] = {0, 0, 0, 0};
    for (int i = 0; i <= pu; ++i) {
        for (int j = 0; j <= pv; ++j) {
            const double* cp =
                surface->points + 4 * ((size_t)(su - pu + i) * surface->columns + (sv - pv + j));
            double w = surface->rational ? cp[3] : 1.0;
            double h[4] = {cp[0] * w, cp[1] * w, cp[2] * w, w};
            for (int k = 0; k < 4; ++k) {
                a[k] += nu[i] * nv[j] * h[k];
                au[k] += du[i] * nv[j] * h[k];
                av[k] += nu[i] * dv[j] * h[k];
            }
        }
    }
    if (a[3] == 0.0 || !isfinite(a[3]))
        return -1;
    double pt[3];
    for (int k = 0; k < 3; ++k)
        pt[k] = a[k] / a[3];
    for (int k = 0; k < 3; ++k)
        buffer[k] = pt[k];
    if (order == 1) {
        // Quotient rule: S' = (A' - W' S) / W.
        for (int k = 0; k < 3; ++k) {
            buffer[3 + k] = (au[k] - au[3] * pt[k]) / a[3];
            buffer[6 + k] = (av[k] - av[3] * pt[k]) / a[3];
        }
    }
    return 0;
}

void jnrbCurveFree(jnrbCurve* curve) {
    if (!curve)
        return;
    free(curve->knots);
    free(curve->points);
    free(curve);
}

void jnrbSurfaceFree(jnrbSurface* surface) {
    if (!surface)
        return;
    free(surface->u.knots);
    free(surface->v.knots);
    free(surface->points);
    free(surface);
}

} // extern "C"
