// Tangents of interpolating cubic splines. With h_k = t[k+1] - t[k] and d_k the chord of span k
// over h_k, C2 continuity at an inner point i asks
//     h_i m[i-1] + 2 (h[i-1] + h_i) m[i] + h[i-1] m[i+1] = 3 (h_i d[i-1] + h[i-1] d_i);
// a given end tangent fixes m there, a zero second derivative asks 2 m[0] + m[1] = 3 d_0 at the
// start and m[n-2] + 2 m[n-1] = 3 d[n-2] at the end, an end without a condition is not-a-knot
// (the third derivative continuous at the second point from that end); a periodic spline closes
// the system.
#include <sectools/spline_compute.h>

#include <sectools/spline.h>

#include <qb/linalg.h>
#include <qb/xar.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t k_unsupported =
    SPL_COND_PARAB_START | SPL_COND_PARAB_END | SPL_COND_CIRC_START | SPL_COND_CIRC_END;

struct spc_view {
    int32_t n;
    int32_t dim;
    const double* points;
    double* tangents;
    int32_t base; // index of the first point, in points
    int32_t stride;
    const double* at(int32_t k) const { return points + (base + k * stride) * dim; }
    double* tan(int32_t k) const { return tangents + (base + k * stride) * dim; }
};

// Thomas elimination of a tridiagonal system with `dim` right-hand sides (rhs: n x dim).
bool spc_thomas(std::vector<double> sub, std::vector<double> diag, std::vector<double> super,
                std::vector<double>& rhs, int32_t dim) {
    const size_t n = diag.size();
    for (size_t i = 1; i < n; ++i) {
        if (diag[i - 1] == 0.0)
            return false;
        const double f = sub[i] / diag[i - 1];
        diag[i] -= f * super[i - 1];
        for (int32_t c = 0; c < dim; ++c)
            rhs[i * dim + c] -= f * rhs[(i - 1) * dim + c];
    }
    if (diag[n - 1] == 0.0)
        return false;
    for (size_t i = n; i-- > 0;) {
        for (int32_t c = 0; c < dim; ++c) {
            double v = rhs[i * dim + c];
            if (i + 1 < n)
                v -= super[i] * rhs[(i + 1) * dim + c];
            rhs[i * dim + c] = v / diag[i];
        }
    }
    return true;
}

int spc_open(const spc_view& v, const double* t, int32_t cond) {
    const int32_t n = v.n;
    const int32_t dim = v.dim;
    std::vector<double> sub(n, 0.0), diag(n, 0.0), super(n, 0.0), rhs(size_t(n) * dim, 0.0);
    auto chord = [&](int32_t k, int32_t c) {
        return (v.at(k + 1)[c] - v.at(k)[c]) / (t[k + 1] - t[k]);
    };
    if (cond & SPL_COND_TAN_START) {
        diag[0] = 1.0;
        for (int32_t c = 0; c < dim; ++c)
            rhs[c] = v.tan(0)[c];
    } else if ((cond & SPL_COND_NAT_START) || n < 3) {
        diag[0] = 2.0;
        super[0] = 1.0;
        for (int32_t c = 0; c < dim; ++c)
            rhs[c] = 3.0 * chord(0, c);
    } else {
        const double h0 = t[1] - t[0], h1 = t[2] - t[1], x = h0 + h1;
        diag[0] = h1;
        super[0] = x;
        for (int32_t c = 0; c < dim; ++c)
            rhs[c] = ((h0 + 2.0 * x) * h1 * chord(0, c) + h0 * h0 * chord(1, c)) / x;
    }
    for (int32_t i = 1; i + 1 < n; ++i) {
        const double h0 = t[i] - t[i - 1];
        const double h1 = t[i + 1] - t[i];
        sub[i] = h1;
        diag[i] = 2.0 * (h0 + h1);
        super[i] = h0;
        for (int32_t c = 0; c < dim; ++c)
            rhs[size_t(i) * dim + c] = 3.0 * (h1 * chord(i - 1, c) + h0 * chord(i, c));
    }
    const int32_t last = n - 1;
    if (cond & SPL_COND_TAN_END) {
        sub[last] = 0.0;
        diag[last] = 1.0;
        for (int32_t c = 0; c < dim; ++c)
            rhs[size_t(last) * dim + c] = v.tan(last)[c];
    } else if ((cond & SPL_COND_NAT_END) || n < 3) {
        sub[last] = 1.0;
        diag[last] = 2.0;
        for (int32_t c = 0; c < dim; ++c)
            rhs[size_t(last) * dim + c] = 3.0 * chord(last - 1, c);
    } else {
        const double a = t[last - 1] - t[last - 2], b = t[last] - t[last - 1], x = a + b;
        sub[last] = x;
        diag[last] = a;
        for (int32_t c = 0; c < dim; ++c)
            rhs[size_t(last) * dim + c] =
                (b * b * chord(last - 2, c) + (2.0 * x + b) * a * chord(last - 1, c)) / x;
    }
    if (!spc_thomas(sub, diag, super, rhs, dim))
        return SPL_NONE;
    for (int32_t k = 0; k < n; ++k)
        std::copy_n(&rhs[size_t(k) * dim], dim, v.tan(k));
    return SPL_OK;
}

int spc_periodic(const spc_view& v, const double* t) {
    const int32_t m = v.n - 1; // the last point closes on the first
    const int32_t dim = v.dim;
    auto h = [&](int32_t k) { return t[((k % m) + m) % m + 1] - t[((k % m) + m) % m]; };
    auto chord = [&](int32_t k, int32_t c) {
        const int32_t j = ((k % m) + m) % m;
        return (v.at(j + 1)[c] - v.at(j)[c]) / (t[j + 1] - t[j]);
    };
    std::vector<double> sub(m), diag(m), super(m), x(size_t(m) * dim);
    for (int32_t i = 0; i < m; ++i) {
        sub[i] = h(i);
        diag[i] = 2.0 * (h(i - 1) + h(i));
        super[i] = h(i - 1);
        for (int32_t c = 0; c < dim; ++c)
            x[size_t(i) * dim + c] = 3.0 * (h(i) * chord(i - 1, c) + h(i - 1) * chord(i, c));
    }
    if (m >= 3) {
        if (solve_3_diago_lin(m, 1, dim, sub.data(), diag.data(), super.data(), 1, 0, x.data()) !=
            0)
            return SPL_NONE;
    } else if (m == 2) {
        // Both neighbours of each unknown are the other one.
        const double a = diag[0], b = sub[0] + super[0], c2 = sub[1] + super[1], d = diag[1];
        const double det = a * d - b * c2;
        if (det == 0.0)
            return SPL_NONE;
        for (int32_t c = 0; c < dim; ++c) {
            const double r0 = x[c], r1 = x[dim + c];
            x[c] = (d * r0 - b * r1) / det;
            x[dim + c] = (a * r1 - c2 * r0) / det;
        }
    } else {
        const double total = diag[0] + sub[0] + super[0];
        for (int32_t c = 0; c < dim; ++c)
            x[c] /= total;
    }
    for (int32_t k = 0; k < m; ++k)
        std::copy_n(&x[size_t(k) * dim], dim, v.tan(k));
    std::copy_n(&x[0], dim, v.tan(m));
    return SPL_OK;
}

} // namespace

extern "C" {

int compute_spline(int32_t n, int32_t first, int32_t dim, const double* points, int32_t stride,
                   const double* params, int32_t tan_cond, double* tangents) {
    if (points == nullptr || params == nullptr || tangents == nullptr || dim < 1 || first < 1 ||
        stride < 1)
        return SPL_NONE;
    if (n < 2)
        return SPL_OK;
    if ((tan_cond & k_unsupported) != 0)
        return SPL_NONE;
    const spc_view v = {n, dim, points, tangents, first - 1, stride};
    std::vector<double> ts(n);
    for (int32_t k = 0; k < n; ++k)
        ts[k] = params[first - 1 + k * stride];
    for (int32_t k = 0; k + 1 < n; ++k)
        if (!(ts[k + 1] > ts[k]))
            return SPL_NONE;
    if (tan_cond == SPL_COND_CLOSED)
        return spc_periodic(v, ts.data());
    const int32_t start_rule = tan_cond & (SPL_COND_TAN_START | SPL_COND_NAT_START);
    const int32_t end_rule = tan_cond & (SPL_COND_TAN_END | SPL_COND_NAT_END);
    if (n == 2 && (tan_cond & (SPL_COND_TAN_START | SPL_COND_TAN_END)) == 0) {
        for (int32_t c = 0; c < dim; ++c) {
            const double chord = (v.at(1)[c] - v.at(0)[c]) / (ts[1] - ts[0]);
            v.tan(0)[c] = chord;
            v.tan(1)[c] = chord;
        }
        return SPL_OK;
    }
    // Two points with one end free, or three with both ends free: one span of lower degree
    // (the not-a-knot rule has no inner knot to act on).
    if (n == 2 && (start_rule == 0 || end_rule == 0)) {
        const int32_t given = start_rule == 0 ? (end_rule & SPL_COND_TAN_END ? 1 : -1)
                                              : (start_rule & SPL_COND_TAN_START ? 0 : -1);
        if (given >= 0) {
            // A parabola through both points with the given tangent.
            const int32_t other = 1 - given;
            for (int32_t c = 0; c < dim; ++c) {
                const double chord = (v.at(1)[c] - v.at(0)[c]) / (ts[1] - ts[0]);
                v.tan(other)[c] = 2.0 * chord - v.tan(given)[c];
            }
            return SPL_OK;
        }
    }
    if (n == 3 && start_rule == 0 && end_rule == 0) {
        const double h0 = ts[1] - ts[0], h1 = ts[2] - ts[1];
        for (int32_t c = 0; c < dim; ++c) {
            const double d0 = (v.at(1)[c] - v.at(0)[c]) / h0;
            const double d1 = (v.at(2)[c] - v.at(1)[c]) / h1;
            const double curv = (d1 - d0) / (h0 + h1);
            v.tan(0)[c] = d0 - curv * h0;
            v.tan(1)[c] = d0 + curv * h0;
            v.tan(2)[c] = d0 + curv * (h0 + 2.0 * h1);
        }
        return SPL_OK;
    }
    return spc_open(v, ts.data(), tan_cond);
}

int spline_tangents_recomputable(const sec_entity* spline) {
    if (spline == nullptr)
        return 0;
    const int32_t code = spline->type & 0xff;
    if (code != SEC_ENT_SPLINE && code != SEC_ENT_SPLINE2ND)
        return 0;
    // Types 12 and 59 share the layout up to their parameters.
    const auto* s = reinterpret_cast<const sec_spline*>(spline);
    const int32_t n = xar_count(&s->i_pnts);
    if (n < 2 || xar_count(&s->tangts) != n || xar_count(&s->params) != n)
        return 0;
    const int32_t cond =
        s->tan_cond == SPL_COND_CLOSED ? SPL_COND_CLOSED : (SPL_COND_TAN_START | SPL_COND_TAN_END);
    std::vector<double> trial(&s->tangts[0][0], &s->tangts[0][0] + size_t(n) * 3);
    if (compute_spline(n, 1, 3, &s->i_pnts[0][0], 1, s->params, cond, trial.data()) != SPL_OK)
        return 0;
    for (int32_t k = 0; k < n; ++k) {
        const double* own = s->tangts[k];
        const double scale =
            std::max(1.0, std::sqrt(own[0] * own[0] + own[1] * own[1] + own[2] * own[2]));
        for (int32_t c = 0; c < 3; ++c)
            if (std::fabs(trial[size_t(k) * 3 + c] - own[c]) > SPL_KNOT_TOL * scale)
                return 0;
    }
    return 1;
}

} // extern "C"
