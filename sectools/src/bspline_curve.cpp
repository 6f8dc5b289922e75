// B-spline curve derivatives from a knot span, the span evaluators of B-spline entities and the
// one-segment evaluator.
//
// Notation: p the degree; `span` the knot interval index (the basis functions alive there are
// N(span-p..span)); a window is one segment's 2p+2 knots and p+1 control values copied out of an
// entity, with its local span always p; s the window's first knot index in the entity (span
// minus p); P the period of a periodic curve (last knot minus first knot).
#include <sectools/bspline_curve.h>

#include <cstring>

#include "bspline_tol.h"
#include "bspline_window.h"
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/bspline_basis.h>
#include <sectools/knot_span.h>
#include <sectools/sec_entity.h>

namespace {

constexpr int CURVE_FIXED = BSPL_MAX_FIXED_DEGREE + 1;
constexpr int MAX_DERS = 3;

// Binomial coefficients C(k, i) for the rational quotient rule, k, i <= 3.
constexpr double BINOMIAL[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};

// p(p-1)...(p-k+1): the factor DersBasisFuns leaves out with scale 0.
double falling_factor(int p, int k) {
    double f = 1.0;
    for (int i = 0; i < k; ++i)
        f *= p - i;
    return f;
}

void zero4(double out[4][3]) {
    std::memset(out, 0, sizeof(double) * 12);
}

// Unscaled basis derivative rows for k = 0..kmax on the stack.
struct basis_rows {
    double rows[MAX_DERS + 1][CURVE_FIXED];
    double* ptr[MAX_DERS + 1];
    basis_rows() {
        for (int k = 0; k <= MAX_DERS; ++k)
            ptr[k] = rows[k];
    }
};

int min_int(int a, int b) {
    return a < b ? a : b;
}

} // namespace

int CurveDerivs(int nder, int span, int p, const double* knots, const double* c_pnts, double u,
                double out[4][3]) {
    zero4(out);
    const int kmax = min_int(min_int(nder, p), MAX_DERS);
    basis_rows b;
    const int status = DersBasisFuns(span, u, p, kmax, knots, b.ptr, 0);
    if (status != K_OK)
        return status;
    for (int k = 0; k <= kmax; ++k) {
        for (int j = 0; j <= p; ++j) {
            const double* cp = c_pnts + 3 * (span - p + j);
            for (int c = 0; c < 3; ++c)
                out[k][c] += b.rows[k][j] * cp[c];
        }
        const double f = falling_factor(p, k);
        for (int c = 0; c < 3; ++c)
            out[k][c] *= f;
    }
    return K_OK;
}

int RatCurveDerivs(int nder, int span, int p, const double* knots, const double* c_pnts,
                   const double* weights, double u, double out[4][3], double* w_out) {
    zero4(out);
    const int kmax = min_int(min_int(nder, p), MAX_DERS);
    basis_rows b;
    const int status = DersBasisFuns(span, u, p, kmax, knots, b.ptr, 0);
    if (status != K_OK)
        return status;
    double A[4][3] = {};
    double W[4] = {};
    for (int k = 0; k <= kmax; ++k) {
        for (int j = 0; j <= p; ++j) {
            const int i = span - p + j;
            for (int c = 0; c < 3; ++c)
                A[k][c] += b.rows[k][j] * c_pnts[3 * i + c];
            W[k] += b.rows[k][j] * weights[i];
        }
        const double f = falling_factor(p, k);
        for (int c = 0; c < 3; ++c)
            A[k][c] *= f;
        W[k] *= f;
    }
    const double w = W[0];
    if (w_out)
        *w_out = w;
    if (w < BSPL_WEIGHT_MIN) {
        dbg_print_info("RatCurveDerivs", " *** Check b-spline params ***");
        return K_WEIGHT_TOO_SMALL;
    }
    // The quotient has derivatives of every order even where A and W have none (above p), so
    // the rule runs to the order asked, not only to p.
    const int qmax = min_int(nder, MAX_DERS);
    for (int k = 0; k <= qmax; ++k) {
        for (int c = 0; c < 3; ++c) {
            double v = A[k][c];
            for (int i = 1; i <= k; ++i)
                v -= BINOMIAL[k][i] * W[i] * out[k - i][c];
            out[k][c] = v / w;
        }
    }
    return K_OK;
}

bezier_seg* alloc_bezier_seg(int dim, int degree) {
    if (dim < 1 || dim > 4 || degree < 0)
        return nullptr;
    auto* seg = static_cast<bezier_seg*>(getmem(sizeof(bezier_seg)));
    seg->dim = dim;
    seg->degree = degree;
    seg->knots = static_cast<double*>(xar_alloc(2 * degree + 2, sizeof(double), 2));
    seg->values = static_cast<double*>(xar_alloc(dim * (degree + 1), sizeof(double), dim));
    return seg;
}

bezier_seg* alloc_empty_bezier_seg() {
    auto* seg = static_cast<bezier_seg*>(getmem(sizeof(bezier_seg)));
    seg->dim = 0;
    seg->degree = 0;
    seg->knots = static_cast<double*>(xar_alloc(2, sizeof(double), 2));
    seg->values = nullptr;
    return seg;
}

int free_bezier_seg(bezier_seg* seg) {
    if (seg) {
        xar_free(&seg->knots);
        xar_free(&seg->values);
        rlsmem(seg);
    }
    return K_OK;
}

int eval_bezier_seg(const void* seg, double u, int allocated_form, double* value, double* der1,
                    double* der2, double* der3) {
    int dim, p, nknots;
    const double* knots;
    const double* values;
    if (allocated_form) {
        const auto* s = static_cast<const bezier_seg*>(seg);
        dim = s->dim;
        p = s->degree;
        knots = s->knots;
        values = s->values;
        nknots = xar_count(&s->knots);
    } else {
        const auto* s = static_cast<const bezier_seg_inline*>(seg);
        dim = s->dim;
        p = s->degree;
        knots = s->knots;
        values = s->values;
        nknots = s->nknots;
    }
    // The inline arrays bound what an inline record may claim.
    const bool fits = allocated_form || (nknots <= BEZIER_SEG_INLINE_KNOTS &&
                                         dim * (p + 1) <= BEZIER_SEG_INLINE_VALUES);
    double* outs[4] = {value, der1, der2, der3};
    for (double* o : outs)
        if (o)
            std::memset(o, 0, sizeof(double) * (dim > 0 ? dim : 0));
    if (!fits || dim <= 0 || dim > 4 || p < 0 || nknots < 2 * p + 2)
        return K_OK;

    int f = 0;
    if (nknots != 2 * (p + 1)) {
        f = find_knot_span(u, knots, nknots, p, 0);
        if (f > nknots - 2 * (p + 1))
            f = nknots - 2 * (p + 1);
        if (f < 0)
            f = 0;
    }

    // T[L][j] (each `dim` doubles) at T + (L * (p+1) + j) * dim.
    const int n = p + 1;
    double fixed[CURVE_FIXED * CURVE_FIXED * 4];
    double* T = n <= CURVE_FIXED ? fixed : static_cast<double*>(getmem(sizeof(double) * 4 * n * n));
    auto at = [T, n, dim](int L, int j) { return T + (L * n + j) * dim; };

    for (int j = 0; j <= p; ++j)
        std::memcpy(at(0, j), values + (f + j) * dim, sizeof(double) * dim);
    // Divided differences: the derivative control values without their degree factors.
    for (int L = 1; L <= p; ++L) {
        for (int j = L; j <= p; ++j) {
            const double d = knots[f + j + p + 1 - L] - knots[f + j];
            double* t = at(L, j);
            const double* a = at(L - 1, j);
            const double* b = at(L - 1, j - 1);
            for (int c = 0; c < dim; ++c)
                t[c] = d < BSPL_KNOT_DIFF_MIN ? 0.0 : (a[c] - b[c]) / d;
        }
    }
    // Nested evaluation in the Newton form about knots[f+1..f+p].
    for (int G = 1; G <= p; ++G) {
        for (int t = 0; t <= p - G; ++t) {
            const double x = u - knots[f + G + t];
            double* r = at(G + t, t);
            const double* a = at(G + t, t + 1);
            const double* b = at(G + t - 1, t);
            for (int c = 0; c < dim; ++c)
                r[c] = x * a[c] + b[c];
        }
    }
    for (int k = 0; k <= 3; ++k) {
        if (!outs[k] || k > p)
            continue;
        const double factor = falling_factor(p, k);
        const double* src = at(p, k);
        for (int c = 0; c < dim; ++c)
            outs[k][c] = factor * src[c];
    }
    if (T != fixed)
        rlsmem(T);
    return K_OK;
}

int eval_bezier_seg_2der(const void* seg, double u, int allocated_form, double* value, double* der1,
                         double* der2) {
    return eval_bezier_seg(seg, u, allocated_form, value, der1, der2, nullptr);
}

namespace {

// The window of one segment of a B-spline entity, on the stack.
struct span_window {
    double knots[2 * CURVE_FIXED];
    double c_pnts[3 * CURVE_FIXED];
    double weights[CURVE_FIXED];
};

void copy_requested(const double out[4][3], double* pnt, double* der1, double* der2, double* der3) {
    double* dst[4] = {pnt, der1, der2, der3};
    for (int k = 0; k < 4; ++k)
        if (dst[k])
            std::memcpy(dst[k], out[k], sizeof(double) * 3);
}

int requested_order(const double* der1, const double* der2, const double* der3) {
    return der3 ? 3 : der2 ? 2 : der1 ? 1 : 0;
}

} // namespace

int eval_b_spline_window(const sec_entity* entity, double u, int side, double* pnt, double* der1,
                         double* der2, double* der3) {
    const auto* b = reinterpret_cast<const sec_b_spline*>(entity);
    const int p = b->degree;
    const int nknots = xar_count(&b->params);
    double out[4][3];
    zero4(out);
    // The fixed tables bound the degree; a record whose arrays do not fit its degree is refused.
    if (p < 0 || p > BSPL_MAX_FIXED_DEGREE || nknots < 2 * p + 2 ||
        xar_count(&b->c_pnts) < nknots - p - 1) {
        copy_requested(out, pnt, der1, der2, der3);
        return K_DEGENERATE;
    }
    const int span = nknots == 2 * p + 2 ? p : knot_span_in_range(p, b->params, u, nknots, side);
    const int status = CurveDerivs(requested_order(der1, der2, der3), span, p, b->params,
                                   &b->c_pnts[0][0], u, out);
    copy_requested(out, pnt, der1, der2, der3);
    return status;
}

int eval_b_spline_wrapped(const sec_entity* entity, double u, int side, double* pnt, double* der1,
                          double* der2, double* der3, int periodic, int rational, int nknots,
                          double* w_out) {
    const auto* b = reinterpret_cast<const sec_b_spline*>(entity);
    const int p = b->degree;
    const int ncp = xar_count(&b->c_pnts);
    const double* knots = b->params;
    double out[4][3];
    zero4(out);
    const bool fits =
        p >= 0 && p <= BSPL_MAX_FIXED_DEGREE && nknots <= xar_count(&b->params) &&
        (!rational || xar_count(&b->weights) >= ncp) &&
        (periodic ? nknots >= 2 && ncp >= 1 : nknots >= 2 * p + 2 && ncp >= nknots - p - 1);
    if (!fits) {
        copy_requested(out, pnt, der1, der2, der3);
        return K_DEGENERATE;
    }
    const int nw = 2 * (p + 1);
    int s = find_knot_span(u, knots, nknots, p, side);
    span_window w;
    if (!periodic || (s >= 0 && s <= nknots - nw)) {
        if (s > nknots - nw)
            s = nknots - nw;
        if (s < 0)
            s = 0;
    }
    // Periodic windows that start before the first knot or run past the last take their knots
    // from the neighbouring periods and their control points cyclically.
    const double P = knots[nknots - 1] - knots[0];
    for (int i = 0; i < nw; ++i)
        w.knots[i] = periodic ? periodic_knot([knots](int j) { return knots[j]; }, nknots, P, s + i)
                              : knots[s + i];
    for (int j = 0; j <= p; ++j) {
        const int c = periodic ? wrap_index(s + j, ncp) : s + j;
        std::memcpy(w.c_pnts + 3 * j, b->c_pnts[c], sizeof(double) * 3);
        if (rational)
            w.weights[j] = b->weights[c];
    }
    // The window holds exactly one segment, so its span is p whatever the side.
    const int nder = requested_order(der1, der2, der3);
    const int status = rational
                           ? RatCurveDerivs(nder, p, p, w.knots, w.c_pnts, w.weights, u, out, w_out)
                           : CurveDerivs(nder, p, p, w.knots, w.c_pnts, u, out);
    copy_requested(out, pnt, der1, der2, der3);
    return status;
}
