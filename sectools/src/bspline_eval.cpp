// Evaluation of B-spline entities, plain (code 19) and segmented (code 66).
//
// Notation: p the degree, m the knot count, ncp the control point count, R the knot range (last
// knot minus first knot), K the knot value evaluated at, s the first knot index of the segment's
// window (its span minus p). Q, Q1, Q2, Q3 are the Cartesian point and derivatives with respect
// to K; phi1..phi3 the derivatives of the conic map x(s) (identity when not applied).
#include <sectools/bspline_eval.h>

#include <cmath>
#include <cstring>

#include "bspline_tol.h"
#include "bspline_window.h"
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/bspline_arc.h>
#include <sectools/bspline_basis.h>
#include <sectools/bspline_curve.h>
#include <sectools/knot_span.h>

namespace {

// Reads of a code-19 entity's growable arrays.
struct plain_access {
    const sec_b_spline* b;
    int nknots() const { return xar_count(&b->params); }
    int ncp() const { return xar_count(&b->c_pnts); }
    int nweights() const { return xar_count(&b->weights); }
    bool rational() const { return b->weights != nullptr; }
    double knot(int i) const { return b->params[i]; }
    const double* cp(int i) const { return b->c_pnts[i]; }
    double weight(int i) const { return b->weights[i]; }
    int span(double K, int side, int p) const {
        return find_knot_span(K, b->params, nknots(), p, side);
    }
    int conic(const sec_entity* e, int normalised) const {
        return is_conic_b_spline(e, normalised);
    }
};

// Reads of a code-66 entity's segmented arrays.
struct huge_access {
    const sec_huge_b_spline* b;
    int nknots() const { return har_total(b->params); }
    int ncp() const { return har_total(b->c_pnts); }
    int nweights() const { return har_total(b->weights); }
    bool rational() const { return b->weights != nullptr; }
    double knot(int i) const { return *static_cast<const double*>(har_access(b->params, i)); }
    const double* cp(int i) const { return static_cast<const double*>(har_access(b->c_pnts, i)); }
    double weight(int i) const { return *static_cast<const double*>(har_access(b->weights, i)); }
    int span(double K, int side, int p) const {
        const knot_span_huge_args args = {K, b->params, nknots(), p, side};
        return find_knot_span_huge(&args);
    }
    int conic(const sec_entity* e, int normalised) const {
        return is_conic_b_spline_huge(e, normalised);
    }
};

struct outputs {
    double* d[4]; // point, first, second, third derivative; each may be null
    double* weight;

    void zero() const {
        for (double* o : d)
            if (o)
                std::memset(o, 0, sizeof(double) * 3);
    }
};

// K brought into [first, last] by whole periods (a closed form of stepping one period at a time,
// so that a far parameter costs no more than a near one).
double wrap_periodic(double K, double first, double last) {
    const double R = last - first;
    if (!(R > 0.0))
        return K;
    if (K > last)
        K -= std::ceil((K - last) / R) * R;
    else if (K < first)
        K += std::ceil((first - K) / R) * R;
    return K;
}

// The derivatives of the curve with respect to x from those with respect to K: the knot range
// turns K-derivatives into derivatives in the normalised s (factors R^k), the conic map then
// turns s-derivatives into x-derivatives by the chain rule. Q[0] is left as it is.
void through_map(double Q[4][3], int kmax, double R, double phi1, double phi2, double phi3) {
    double f = 1.0;
    for (int k = 1; k <= kmax; ++k) {
        f *= R;
        for (int c = 0; c < 3; ++c)
            Q[k][c] *= f;
    }
    const double p2 = phi1 * phi1, p3 = p2 * phi1, p4 = p3 * phi1, p5 = p4 * phi1;
    double out[4][3];
    for (int c = 0; c < 3; ++c) {
        out[1][c] = Q[1][c] / phi1;
        out[2][c] = Q[2][c] / p2 - Q[1][c] * phi2 / p3;
        out[3][c] = Q[3][c] / p3 - 3.0 * Q[2][c] * phi2 / p4 +
                    Q[1][c] * (3.0 * phi2 * phi2 / p5 - phi3 / p4);
    }
    for (int k = 1; k <= kmax; ++k)
        std::memcpy(Q[k], out[k], sizeof(double) * 3);
}

int requested(const outputs& o) {
    return o.d[3] ? 3 : o.d[2] ? 2 : o.d[1] ? 1 : 0;
}

// The conic map at u when the curve is a conic segment for this call: u', phi1..phi3.
void conic_map(const sec_entity* e, double& u, double phi[3]) {
    double u2, f1, f2, f3;
    conic_param_map(e, u, &u2, &f1, &f2, &f3);
    if (std::fabs(f1) > BSPL_ABS_ZERO) {
        u = u2;
        phi[0] = f1;
    } else {
        phi[0] = 1.0;
    }
    phi[1] = f2;
    phi[2] = f3;
}

template <typename Access>
int eval_general(const sec_entity* e, const Access& a, double u, int normalised, int side,
                 const outputs& o) {
    const auto* hdr = reinterpret_cast<const sec_b_spline*>(e);
    const int p = hdr->degree;
    const int m = a.nknots();
    const int ncp = a.ncp();
    const bool rational = a.rational();
    const bool periodic = hdr->tan_cond == SEC_TAN_PERIODIC && ncp == m - 1;
    const bool fits = p >= 0 && (periodic ? m >= 2 : m >= 2 * p + 2 && ncp >= m - p - 1) &&
                      (!rational || a.nweights() >= ncp);
    if (o.weight)
        *o.weight = 1.0;
    if (!fits) {
        dbg_print_info("eval_b_spline_limit", "*** Check n_params ! ***");
        o.zero();
        return K_DEGENERATE;
    }

    double phi[3] = {1.0, 0.0, 0.0};
    if (!periodic && a.conic(e, normalised))
        conic_map(e, u, phi);

    const double first = a.knot(0), last = a.knot(m - 1), R = last - first;
    double K = normalised ? first + u * R : u;
    if (hdr->tan_cond == SEC_TAN_PERIODIC)
        K = wrap_periodic(K, first, last);

    int s = a.span(K, side, p);
    if (!periodic) {
        if (s > m - 2 * p - 2)
            s = m - 2 * p - 2;
        if (s < 0)
            s = 0;
    }

    // The segment's window: 2p+2 knots and p+1 control values (homogeneous xyz and w when
    // rational), on the stack up to the fixed degree.
    const int dim = rational ? 4 : 3;
    const int nw = 2 * p + 2;
    bezier_seg_inline fixed;
    bezier_seg* heap = nullptr;
    double* knots;
    double* values;
    if (p <= BSPL_MAX_FIXED_DEGREE) {
        fixed.nknots = nw;
        fixed.dim = dim;
        fixed.degree = p;
        knots = fixed.knots;
        values = fixed.values;
    } else {
        heap = alloc_bezier_seg(dim, p);
        knots = heap->knots;
        values = heap->values;
    }
    auto knot = [&a](int j) { return a.knot(j); };
    for (int i = 0; i < nw; ++i)
        knots[i] = periodic ? periodic_knot(knot, m, R, s + i) : a.knot(s + i);
    for (int j = 0; j <= p; ++j) {
        const int c = periodic ? wrap_index(s + j, m - 1) : s + j;
        std::memcpy(values + dim * j, a.cp(c), sizeof(double) * 3);
        if (rational)
            values[dim * j + 3] = a.weight(c);
    }

    const int kmax = requested(o);
    double v[4][4] = {};
    eval_bezier_seg(heap ? static_cast<const void*>(heap) : &fixed, K, heap != nullptr, v[0],
                    kmax >= 1 ? v[1] : nullptr, kmax >= 2 ? v[2] : nullptr,
                    kmax >= 3 ? v[3] : nullptr);
    if (heap)
        free_bezier_seg(heap);

    double Q[4][3] = {};
    if (!rational) {
        for (int k = 0; k <= kmax; ++k)
            std::memcpy(Q[k], v[k], sizeof(double) * 3);
    } else {
        const double w = v[0][3];
        if (o.weight)
            *o.weight = w;
        // Weights of valid entities are positive; a vanishing one has no point to answer.
        if (std::fabs(w) < BSPL_WEIGHT_MIN) {
            o.zero();
            return K_WEIGHT_TOO_SMALL;
        }
        const double w1 = v[1][3], w2 = v[2][3], w3 = v[3][3];
        for (int c = 0; c < 3; ++c) {
            Q[0][c] = v[0][c] / w;
            Q[1][c] = (v[1][c] - w1 * Q[0][c]) / w;
            Q[2][c] = (v[2][c] - 2.0 * w1 * Q[1][c] - w2 * Q[0][c]) / w;
            Q[3][c] = (v[3][c] - 3.0 * w1 * Q[2][c] - 3.0 * w2 * Q[1][c] - w3 * Q[0][c]) / w;
        }
    }
    through_map(Q, kmax, normalised ? R : 1.0, phi[0], phi[1], phi[2]);
    for (int k = 0; k < 4; ++k)
        if (o.d[k])
            std::memcpy(o.d[k], Q[k], sizeof(double) * 3);
    return K_OK;
}

bool is_b_spline_code(const sec_entity* e, int code) {
    return e && (e->type & SEC_TYPE_CODE_MASK) == code;
}

} // namespace

int eval_b_spline_fast(const sec_entity* entity, double u, int normalised, int side, double* pnt,
                       double* der1, double* der2, double* der3, double* weight) {
    if (!is_b_spline_code(entity, SEC_ENT_B_SPLINE))
        return K_DEGENERATE;
    const auto* b = reinterpret_cast<const sec_b_spline*>(entity);
    const int p = b->degree;
    const int m = xar_count(&b->params);
    const int ncp = xar_count(&b->c_pnts);
    const bool rational = b->weights != nullptr;
    const bool periodic = (b->tan_cond & SEC_TAN_PERIODIC) && ncp == m - 1;
    if (p < 0 || p > BSPL_MAX_FIXED_DEGREE || m < 2 || (periodic ? m < p + 1 : m < 2 * p + 2))
        return K_DEGENERATE;

    double phi[3] = {1.0, 0.0, 0.0};
    const double first = b->params[0], last = b->params[m - 1], R = last - first;
    const bool map = !periodic && normalised && rational && p == 2 && m < 7 &&
                     b->params[2] - b->params[0] < BSPL_REL_KNOT_TOL * R &&
                     b->params[5] - b->params[3] < BSPL_REL_KNOT_TOL * R;
    if (map)
        conic_map(entity, u, phi);
    double K = normalised ? first + u * R : u;

    double Q[4][3] = {};
    double* q[4] = {pnt ? Q[0] : nullptr, der1 ? Q[1] : nullptr, der2 ? Q[2] : nullptr,
                    der3 ? Q[3] : nullptr};
    int status;
    int kmax = der3 ? 3 : der2 ? 2 : der1 ? 1 : 0;
    if (!rational && !periodic) {
        status = eval_b_spline_window(entity, K, side, q[0], q[1], q[2], q[3]);
    } else {
        if (b->tan_cond & SEC_TAN_PERIODIC)
            K = wrap_periodic(K, first, last);
        if (map) {
            // The map needs every lower derivative.
            status =
                eval_b_spline_wrapped(entity, K, side, Q[0], Q[1], Q[2], Q[3], 0, 1, m, weight);
            kmax = 3;
        } else {
            status = eval_b_spline_wrapped(entity, K, side, q[0], q[1], q[2], q[3], periodic,
                                           rational, m, rational ? weight : nullptr);
        }
    }
    if (status != K_OK)
        return status;
    through_map(Q, kmax, normalised ? R : 1.0, phi[0], phi[1], phi[2]);
    double* dst[4] = {pnt, der1, der2, der3};
    for (int k = 0; k < 4; ++k)
        if (dst[k])
            std::memcpy(dst[k], Q[k], sizeof(double) * 3);
    return K_OK;
}

int eval_b_spline_limit(const sec_entity* entity, double u, int normalised, int side, double* pnt,
                        double* der1, double* der2, double* der3, double* weight) {
    const outputs o = {{pnt, der1, der2, der3}, weight};
    if (weight)
        *weight = 1.0;
    if (is_b_spline_code(entity, SEC_ENT_B_SPLINE)) {
        const auto* b = reinterpret_cast<const sec_b_spline*>(entity);
        if (b->degree <= b->max_deg_fast_eval &&
            eval_b_spline_fast(entity, u, normalised, side, pnt, der1, der2, der3, weight) == K_OK)
            return K_OK;
        return eval_general(entity, plain_access{b}, u, normalised, side, o);
    }
    if (is_b_spline_code(entity, SEC_ENT_HUGE_B_SPLINE))
        return eval_general(entity, huge_access{reinterpret_cast<const sec_huge_b_spline*>(entity)},
                            u, normalised, side, o);
    dbg_err_crash("eval_b_spline_limit", entity ? "not a B-spline entity" : "NULL pointer");
    o.zero();
    return K_DEGENERATE;
}

int eval_b_spline_side(const sec_entity* entity, double u, int normalised, double* pnt,
                       double* der1, double* der2, double* weight) {
    return eval_b_spline_limit(entity, u, normalised, 1, pnt, der1, der2, nullptr, weight);
}

int eval_b_spline_sided(const sec_entity* entity, double u, int normalised, int side, double* pnt,
                        double* der1, double* der2, double* weight) {
    return eval_b_spline_limit(entity, u, normalised, side, pnt, der1, der2, nullptr, weight);
}
