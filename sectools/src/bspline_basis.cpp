// B-spline basis functions and knot searches.
//
// Notation: p the degree, `span` the index i of the knot interval [knots[i], knots[i+1]) that
// holds u, so that the basis functions alive there are N(span-p..span, p); n = nknots; t the knot
// tolerance (1e-9 times the knot range).
#include <sectools/bspline_basis.h>

#include <cmath>

#include "bspline_tol.h"
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/knot_span.h>

namespace {

constexpr int FIXED = BSPL_MAX_FIXED_DEGREE + 1;

// The knot tolerance of a knot range.
double knot_tol_of(double range) {
    return BSPL_REL_KNOT_TOL * range;
}

double knot_tol(const double* knots, int nknots) {
    return nknots > 0 ? knot_tol_of(knots[nknots - 1] - knots[0]) : 0.0;
}

// First index of the trailing run of equal knots: step left from the last knot while the
// previous one lies within t of the current one.
int trailing_run_start(const double* knots, int nknots, double t) {
    int j = nknots - 1;
    while (j > 0 && knots[j - 1] > knots[j] - t)
        --j;
    return j;
}

// N(i,0): the indicator of [knots[i], knots[i+1]) widened by t. A parameter at the right end
// belongs to the span only at the curve's last knot, and then to the first span of the trailing
// run, so that the last basis function closes the clamped vector with the value 1.
double degree0(const double* knots, int nknots, int i, double u) {
    const double t = knot_tol(knots, nknots);
    if (u < knots[i] - t || u > knots[i + 1] + t)
        return 0.0;
    if (u < knots[i + 1] - t)
        return 1.0;
    if (u > knots[nknots - 1] - t && i == trailing_run_start(knots, nknots, t))
        return 1.0;
    return 0.0;
}

// One level of the Cox-de Boor recursion; `want1` and `want2` say which derivatives the caller
// needs, so the lower levels compute no more than that.
void recurse(const double* knots, int nknots, int i, double u, int p, bool want1, bool want2,
             double* value, double* der1, double* der2) {
    *der1 = 0.0;
    *der2 = 0.0;
    if (p == 0) {
        *value = degree0(knots, nknots, i, u);
        return;
    }
    // Factor and slope of one side; a zero-length support keeps factor 1 at degree 1 so that the
    // degree-0 end indicator passes through, and 0 above.
    auto side = [p](double diff, double num, double sign, double& factor, double& slope) {
        if (std::fabs(diff) < BSPL_ABS_ZERO) {
            factor = p == 1 ? 1.0 : 0.0;
            slope = 0.0;
        } else {
            factor = num / diff;
            slope = sign / diff;
        }
    };
    double lf, ls, rf, rs;
    side(knots[i + p] - knots[i], u - knots[i], 1.0, lf, ls);
    side(knots[i + p + 1] - knots[i + 1], knots[i + p + 1] - u, -1.0, rf, rs);

    const bool low1 = want1 || want2;
    const bool low2 = want2 && p > 1;
    double lv, l1, l2, rv, r1, r2;
    recurse(knots, nknots, i, u, p - 1, low1, low2, &lv, &l1, &l2);
    recurse(knots, nknots, i + 1, u, p - 1, low1, low2, &rv, &r1, &r2);
    *value = lf * lv + rf * rv;
    if (want1)
        *der1 = lf * l1 + ls * lv + rf * r1 + rs * rv;
    if (want2)
        *der2 = lf * l2 + 2.0 * ls * l1 + rf * r2 + 2.0 * rs * r1;
}

// The leading-run start and binary search shared by the plain and the two-level knot arrays.
template <typename Knot>
int knot_index_search(double u, int nknots, Knot knot) {
    if (nknots < 2)
        return 0;
    const double t = knot_tol_of(knot(nknots - 1) - knot(0));
    int lo = 0;
    if (std::fabs(knot(0) - knot(1)) < t) {
        lo = 1;
        while (lo < nknots - 1 && std::fabs(knot(lo) - knot(lo + 1)) < t)
            ++lo;
    }
    int hi = nknots - 1;
    int mid = (lo + hi) / 2;
    while (lo < hi) {
        if (knot(mid) - t > u)
            hi = mid - 1;
        else if (knot(mid + 1) - t > u)
            lo = hi = mid;
        else
            lo = mid + 1;
        mid = (lo + hi) / 2;
    }
    return mid;
}

} // namespace

int DersBasisFuns(int span, double u, int p, int nder, const double* knots, double** ders,
                  int scale) {
    if (p == 0) {
        ders[0][0] = 1.0;
        return K_OK;
    }
    // ndu holds the basis functions (upper triangle) and the knot differences (lower triangle);
    // inv the reciprocals of those differences, so that the derivatives multiply, not divide.
    double ndu[FIXED][FIXED];
    double inv[FIXED][FIXED];
    double a[2][FIXED];
    double left[FIXED], right[FIXED];

    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - knots[span + 1 - j];
        right[j] = knots[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            if (ndu[j][r] < BSPL_KNOT_DIFF_MIN) {
                dbg_print_info("DersBasisFuns", " *** Strange b-spline params ***");
                return K_DEGENERATE;
            }
            inv[j][r] = 1.0 / ndu[j][r];
            const double temp = ndu[r][j - 1] * inv[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int j = 0; j <= p; ++j)
        ders[0][j] = ndu[j][p];

    for (int r = 0; r <= p; ++r) {
        int s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int k = 1; k <= nder; ++k) {
            double d = 0.0;
            const int rk = r - k, pk = p - k;
            if (r >= k) {
                a[s2][0] = a[s1][0] * inv[pk + 1][rk];
                d = a[s2][0] * ndu[rk][pk];
            }
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = r - 1 <= pk ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) * inv[pk + 1][rk + j];
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = -a[s1][k - 1] * inv[pk + 1][r];
                d += a[s2][k] * ndu[r][pk];
            }
            ders[k][r] = d;
            const int swap = s1;
            s1 = s2;
            s2 = swap;
        }
    }
    if (scale) {
        double factor = p;
        for (int k = 1; k <= nder; ++k) {
            for (int j = 0; j <= p; ++j)
                ders[k][j] *= factor;
            factor *= p - k;
        }
    }
    return K_OK;
}

void BasisFuns(int span, double u, int p, const double* knots, double* N) {
    double left[FIXED], right[FIXED];
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - knots[span + 1 - j];
        right[j] = knots[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double temp = N[r] / (right[r + 1] + left[j - r]);
            N[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        N[j] = saved;
    }
}

void basis_fun_recursive(const double* knots, int nknots, int i, double u, int p, double* value,
                         double* der1, double* der2) {
    if (der1)
        *der1 = 0.0;
    if (der2)
        *der2 = 0.0;
    double v, d1, d2;
    recurse(knots, nknots, i, u, p, der1 != nullptr, der2 != nullptr, &v, &d1, &d2);
    if (value)
        *value = v;
    if (der1)
        *der1 = d1;
    if (der2)
        *der2 = d2;
}

int find_knot_index(double u, const double* knots) {
    return knot_index_search(u, xar_count(&knots), [knots](int k) { return knots[k]; });
}

int find_knot_index_huge(double u, const void* knots) {
    return knot_index_search(u, har_total(knots), [knots](int k) {
        return *static_cast<const double*>(har_access(knots, k));
    });
}

int knot_span_in_range(int p, const double* knots, double u, int nknots, int side) {
    int s = find_knot_span(u, knots, nknots, p, side);
    if (s > nknots - 2 * p - 2)
        s = nknots - 2 * p - 2;
    return s < 0 ? p : p + s;
}

int knot_span_in_range_right(int p, const double* knots, double u, int nknots) {
    return knot_span_in_range(p, knots, u, nknots, 1);
}

int knot_index_bracket(const double* knots, int p, const double* interval, int* first_out,
                       int* last_out) {
    const int c = xar_count(&knots) - p;
    int i1 = p;
    while (i1 < c && !(knots[i1] > interval[0]))
        ++i1;
    if (first_out)
        *first_out = i1 == p ? 0 : i1 - p - 1;
    int i2 = i1;
    while (i2 < c && !(knots[i2] > interval[1]))
        ++i2;
    if (last_out)
        *last_out = i2 >= c ? c - 1 : i2;
    return K_OK;
}

void greville_abscissae(const double* knots, int p, double** out) {
    const int n = xar_count(&knots) - p - 1;
    if (n <= 0 || p <= 0)
        return;
    double* g = static_cast<double*>(xar_alloc_or_resize(out, n, sizeof(double), n));
    if (!g)
        return;
    for (int i = 1; i <= n; ++i) {
        double sum = 0.0;
        for (int j = i; j < i + p; ++j)
            sum += knots[j];
        g[i - 1] = sum / p;
    }
}

int collect_breakpoints(const double* knots, int p, double** out) {
    const int nknots = xar_count(&knots);
    *out = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
    if (nknots == 0)
        return 0;
    const double t = BSPL_REL_KNOT_TOL * (knots[nknots - 1] - knots[0]);
    double last = knots[0];
    xar_append(out, 1, &last);
    for (int j = p + 1; j <= nknots - p - 1; ++j) {
        if (knots[j] > last + t) {
            last = knots[j];
            xar_append(out, 1, &last);
        }
    }
    return xar_count(out);
}

double param_tolerance_of(double range) {
    const double tol = BSPL_PARAM_TOL_REL * range;
    return tol > BSPL_PARAM_TOL_MIN ? tol : BSPL_PARAM_TOL_MIN;
}

double smallest_nonzero_abs(int count, const double* values) {
    double best = BSPL_NONE_FOUND;
    for (int i = 0; i < count; ++i) {
        const double a = std::fabs(values[i]);
        if (a > BSPL_ABS_ZERO && a < best)
            best = a;
    }
    return best;
}
