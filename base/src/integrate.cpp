// Adaptive Gauss-Kronrod (7-point Gauss, 15-point Kronrod) integration of several values.
//
// Notation: [lo, hi] the current interval, K the Kronrod estimate, G the Gauss estimate of
// the same interval, |K - G| its error estimate, W the width of the whole range.
#include <qb/integrate.h>
#include <qb/report.h>

#include <algorithm>
#include <cmath>

namespace {

// Kronrod nodes on [-1, 1] (non-negative half; the last is the centre) and weights, and the
// weights of the Gauss nodes xk[1], xk[3], xk[5], xk[7].
constexpr double xk[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                          0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                          0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                          0.207784955007898467600689403773245, 0.0};
constexpr double wk[8] = {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
                          0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
                          0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
                          0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
constexpr double wg[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                          0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

// Halvings of one interval before its estimate is taken as it stands (a width of 2^-50 of
// the range is below any geometric meaning), and the interval budget of one integration.
constexpr int k_max_depth = 50;
constexpr int k_max_intervals = 20000;

struct span {
    double lo, hi;
    int depth;
};

// K, |K - G| and the integral of |f| over [lo, hi] for the n values; answers the integrand's
// status.
int gauss_kronrod(qb_integrand_fn fcn, void* data, int n, double lo, double hi, double* k,
                  double* e, double* abs_k) {
    const double c = 0.5 * (lo + hi), h = 0.5 * (hi - lo);
    double g[QB_INT_MAX_VALUES];
    double v1[QB_INT_MAX_VALUES], v2[QB_INT_MAX_VALUES];
    int st = fcn(c, data, v1);
    if (st)
        return st;
    for (int i = 0; i < n; ++i) {
        k[i] = wk[7] * v1[i];
        g[i] = wg[3] * v1[i];
        abs_k[i] = wk[7] * std::fabs(v1[i]);
    }
    for (int j = 0; j < 7; ++j) {
        if ((st = fcn(c - h * xk[j], data, v1)) != 0)
            return st;
        if ((st = fcn(c + h * xk[j], data, v2)) != 0)
            return st;
        for (int i = 0; i < n; ++i) {
            k[i] += wk[j] * (v1[i] + v2[i]);
            abs_k[i] += wk[j] * (std::fabs(v1[i]) + std::fabs(v2[i]));
            if (j % 2 == 1)
                g[i] += wg[j / 2] * (v1[i] + v2[i]);
        }
    }
    for (int i = 0; i < n; ++i) {
        k[i] *= h;
        e[i] = std::fabs(k[i] - g[i] * h);
        abs_k[i] *= std::fabs(h);
    }
    return 0;
}

int integrate(const char* routine, double a, double b, int n, const double* tol,
              qb_integrand_fn fcn, void* data, double* out, double* err, int option, int nsegs) {
    if (!tol || !fcn || !out) {
        dbg_err_crash(routine, "NULL pointer");
        return QB_SOLVE_BAD_INPUT;
    }
    if (n < 1 || n > QB_INT_MAX_VALUES) {
        dbg_err_crash(routine, "Out of range: %d values (1 to %d)", n, QB_INT_MAX_VALUES);
        return QB_SOLVE_BAD_INPUT;
    }
    if (!std::isfinite(a) || !std::isfinite(b)) {
        dbg_err_crash(routine, "Non-finite bounds %g, %g", a, b);
        return QB_SOLVE_BAD_INPUT;
    }
    double tl[QB_INT_MAX_VALUES];
    for (int i = 0; i < n; ++i)
        tl[i] = std::fabs((option & QB_INT_PER_VALUE_TOL) ? tol[i] : tol[0]);
    double e_sum[QB_INT_MAX_VALUES];
    for (int i = 0; i < n; ++i)
        out[i] = e_sum[i] = 0.0;
    if (err)
        for (int i = 0; i < n; ++i)
            err[i] = 0.0;
    if (a == b)
        return QB_SOLVE_OK;
    nsegs = std::max(nsegs, 1);
    const double width = std::fabs(b - a);
    // Depth-first over the intervals; the stack holds at most one sibling per level and the
    // initial segments.
    span stack[k_max_depth + 2];
    int top = 0;
    int next_seg = 0;
    int intervals = 0;
    bool missed = false;
    double k[QB_INT_MAX_VALUES], e[QB_INT_MAX_VALUES], ak[QB_INT_MAX_VALUES];
    for (;;) {
        if (top == 0) {
            if (next_seg == nsegs)
                break;
            // Segment ends from the fractions so that the last one ends exactly at b.
            double lo = a + (b - a) * next_seg / nsegs;
            double hi = (next_seg + 1 == nsegs) ? b : a + (b - a) * (next_seg + 1) / nsegs;
            stack[top++] = {lo, hi, 0};
            ++next_seg;
        }
        span p = stack[--top];
        int st = gauss_kronrod(fcn, data, n, p.lo, p.hi, k, e, ak);
        if (st)
            return st;
        ++intervals;
        const double share = std::fabs(p.hi - p.lo) / width;
        bool ok = true;
        for (int i = 0; i < n && ok; ++i)
            ok = e[i] <= tl[i] * std::max(share, ak[i]) || !std::isfinite(e[i]);
        bool budget = intervals + top >= k_max_intervals;
        if (ok || p.depth >= k_max_depth || budget) {
            if (!ok)
                missed = true;
            for (int i = 0; i < n; ++i) {
                out[i] += k[i];
                e_sum[i] += e[i];
                if (!std::isfinite(k[i]))
                    missed = true;
            }
            continue;
        }
        double mid = 0.5 * (p.lo + p.hi);
        stack[top++] = {mid, p.hi, p.depth + 1};
        stack[top++] = {p.lo, mid, p.depth + 1};
    }
    if (err)
        for (int i = 0; i < n; ++i)
            err[i] = e_sum[i];
    return missed ? QB_SOLVE_GAVE_UP : QB_SOLVE_OK;
}

} // namespace

QB_BEGIN_C

int many_int(double a, double b, int n, const double* tol, qb_integrand_fn fcn, void* data,
             double* out, double* err, int option) {
    return integrate("many_int", a, b, n, tol, fcn, data, out, err, option, 1);
}

int many_int_w_nsegs(double a, double b, int n, const double* tol, qb_integrand_fn fcn, void* data,
                     double* out, double* err, int option, int nsegs) {
    return integrate("many_int_w_nsegs", a, b, n, tol, fcn, data, out, err, option, nsegs);
}

QB_END_C
