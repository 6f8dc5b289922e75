// Evaluation of B-spline and rational B-spline surfaces.
//
// Notation: d = 0 (u) or 1 (v) a direction; p its degree, m its knot count, n its control count
// (open: m - p - 1, periodic: m - 1), P its period (last knot - first knot); K a parameter on the
// knot scale; s the first control index of the span's window (the span minus p, unwrapped for a
// periodic direction). N[k][j] is the k-th derivative of basis function s + j at K. Pw are the
// stored (homogeneous) control points and w their weights; A[k][l] and W[k][l] are the k-th u and
// l-th v derivative of sum N_i(u) N_j(v) Pw_ij and of sum N_i(u) N_j(v) w_ij; S[k][l] are those of
// the surface. Only entries with k + l up to the order asked are formed.
#include <geometry/srf_eval_bspline.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/bspline_basis.h>
#include <sectools/bspline_curve.h>
#include <sectools/bspline_eval.h>
#include <sectools/bspline_record.h>
#include <sectools/knot_span.h>
#include <sectools/sec_entity.h>
#include <spline/bsrf_conic_map.h>
#include <store/geom_records.h>

namespace {

// Highest derivative order of the evaluators.
constexpr int MAX_ORDER = 3;
// Basis tables on the stack up to the degree the section entities' basis tables take.
constexpr int FIXED_DEGREE = BSPL_MAX_FIXED_DEGREE;
constexpr int FIXED_COUNT = FIXED_DEGREE + 1;
// Margin by which a non-periodic parameter may leave its knot range on the fast path.
constexpr double OUTSIDE_MARGIN = 1e-9;
// Below this the weight function of a rational surface has no point to give.
constexpr double WEIGHT_MIN = 1e-12;
// The mixed third derivatives refuse weights below this (they divide by it twice over).
constexpr double MIXED_WEIGHT_MIN = 1e-9;
// A cross product Su x Sv shorter than this has no direction.
constexpr double NORMAL_MIN = 1e-12;
// The map derivative below which the conic map is taken as the identity.
constexpr double MAP_RATE_MIN = 1e-9;
// Periodic direction flag of `tan_cond`.
constexpr int32_t TAN_PERIODIC = 4;
// Binomial coefficients up to the highest order.
constexpr double BINOM[MAX_ORDER + 1][MAX_ORDER + 1] = {
    {1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};

// Reads of the control net and weights: growable arrays (B_SPLSRF), or chunked arrays for the
// second code, whose nets may be too large for one block.
struct plain_net {
    const prim_b_splsrf* prim;
    int count() const { return xar_count(&prim->c_pnts); }
    int weight_count() const { return xar_count(&prim->weights); }
    const double* cp(int i) const { return prim->c_pnts[i]; }
    double w(int i) const { return prim->weights[i]; }
};
struct huge_net {
    const prim_b_splsrf* prim;
    int count() const { return har_total(prim->c_pnts); }
    int weight_count() const { return har_total(prim->weights); }
    const double* cp(int i) const {
        return static_cast<const double*>(har_access(prim->c_pnts, i));
    }
    double w(int i) const { return *static_cast<const double*>(har_access(prim->weights, i)); }
};

// One direction of the net.
struct dir_info {
    const double* knots;
    int m;
    int p;
    int n;
    bool periodic;
};

// The directions' counts checked against the net: a periodic direction is taken when its
// tan_cond says so and the counts fit, else the open count is tried. False when nothing fits.
template <typename Net>
bool net_layout(const Net& net, dir_info d[2]) {
    const prim_b_splsrf* prim = net.prim;
    if (!prim->u_params || !prim->v_params || !prim->c_pnts)
        return false;
    const int total = net.count();
    if (prim->weights && net.weight_count() != total)
        return false;
    int options[2][2];
    int nopt[2];
    for (int k = 0; k < 2; ++k) {
        const double* knots = k == 0 ? prim->u_params : prim->v_params;
        d[k].knots = knots;
        d[k].m = xar_count(k == 0 ? &prim->u_params : &prim->v_params);
        d[k].p = prim->degree[k];
        nopt[k] = 0;
        if (d[k].p < 0 || d[k].m < 2 || !(knots[d[k].m - 1] > knots[0]))
            return false;
        if (prim->tan_cond[k] == TAN_PERIODIC)
            options[k][nopt[k]++] = 1;
        if (d[k].m >= 2 * d[k].p + 2)
            options[k][nopt[k]++] = 0;
    }
    for (int a = 0; a < nopt[0]; ++a) {
        for (int b = 0; b < nopt[1]; ++b) {
            const int nu = options[0][a] ? d[0].m - 1 : d[0].m - d[0].p - 1;
            const int nv = options[1][b] ? d[1].m - 1 : d[1].m - d[1].p - 1;
            if (static_cast<long long>(nu) * nv == total) {
                d[0].n = nu;
                d[1].n = nv;
                d[0].periodic = options[0][a] != 0;
                d[1].periodic = options[1][b] != 0;
                return true;
            }
        }
    }
    return false;
}

// Parameters that are no numbers have no knot span: reported under `routine`.
bool params_not_finite(const char* routine, const double uv[2]) {
    if (std::isfinite(uv[0]) && std::isfinite(uv[1]))
        return false;
    dbg_err_crash(routine, "parameters (%g, %g) are not finite", uv[0], uv[1]);
    return true;
}

// K brought into [first, last] by whole periods.
double wrap_periodic(double K, double first, double last) {
    const double R = last - first;
    if (K > last)
        K -= std::ceil((K - last) / R) * R;
    else if (K < first)
        K += std::ceil((first - K) / R) * R;
    return K;
}

// Knot i of the periodic extension of a direction's knots by whole periods.
double periodic_knot(const dir_info& d, int i) {
    const double P = d.knots[d.m - 1] - d.knots[0];
    double shift = 0.0;
    while (i < 0) {
        i += d.m - 1;
        shift -= P;
    }
    while (i > d.m - 1) {
        i -= d.m - 1;
        shift += P;
    }
    return d.knots[i] + shift;
}

// Control index of window entry s + j.
int control_index(const dir_info& d, int s, int j) {
    if (!d.periodic)
        return s + j;
    const int r = (s + j) % d.n;
    return r < 0 ? r + d.n : r;
}

// Basis functions of one direction with their derivatives up to `nder` (rows above the degree
// are zero), in rows of p + 1. The rows and the window's knots live in a fixed table up to
// FIXED_DEGREE and in growable arrays above it, which the destructor frees.
struct dir_basis {
    int s = 0;
    int p = 0;
    double* N[MAX_ORDER + 1] = {};
    double fixed_rows[MAX_ORDER + 1][FIXED_COUNT];
    double fixed_knots[2 * FIXED_COUNT];
    double* grown = nullptr; // rows and knots above FIXED_DEGREE

    dir_basis() = default;
    dir_basis(const dir_basis&) = delete;
    dir_basis& operator=(const dir_basis&) = delete;
    ~dir_basis() { xar_free(&grown); }

    // K is on the knot scale, already wrapped for a periodic direction. Status: 0, or 25 for
    // degenerate knots at the span.
    int compute(const dir_info& d, double K, int side, int nder) {
        p = d.p;
        s = find_knot_span(K, d.knots, d.m, p, side);
        if (!d.periodic) {
            // Outside the knots the end spans' polynomials extend.
            if (s > d.n - p - 1)
                s = d.n - p - 1;
            if (s < 0)
                s = 0;
        }
        double* knots = fixed_knots;
        if (p <= FIXED_DEGREE) {
            for (int k = 0; k <= MAX_ORDER; ++k)
                N[k] = fixed_rows[k];
        } else {
            xar_free(&grown);
            grown = static_cast<double*>(
                xar_alloc((MAX_ORDER + 1) * (p + 1) + 2 * p + 2, sizeof(double), 1));
            if (!grown)
                return K_DEGENERATE;
            for (int k = 0; k <= MAX_ORDER; ++k)
                N[k] = grown + k * (p + 1);
            knots = grown + (MAX_ORDER + 1) * (p + 1);
        }
        for (int i = 0; i < 2 * p + 2; ++i)
            knots[i] = d.periodic ? periodic_knot(d, s + i) : d.knots[s + i];
        const int nd = nder < p ? nder : p;
        for (int k = nd + 1; k <= nder; ++k)
            std::memset(N[k], 0, sizeof(double) * (p + 1));
        if (p <= FIXED_DEGREE)
            return DersBasisFuns(p, K, p, nd, knots, N, 1);
        return grown_basis(K, nd, knots);
    }

private:
    // Above the fixed tables the basis function j is the span's polynomial with the unit
    // control value j, which the segment evaluator forms at any degree.
    int grown_basis(double K, int nd, const double* knots) {
        bezier_seg* seg = alloc_bezier_seg(1, p);
        if (!seg)
            return K_DEGENERATE;
        std::memcpy(seg->knots, knots, sizeof(double) * (2 * p + 2));
        for (int j = 0; j <= p; ++j) {
            std::memset(seg->values, 0, sizeof(double) * (p + 1));
            seg->values[j] = 1.0;
            double v[MAX_ORDER + 1] = {};
            eval_bezier_seg(seg, K, 1, &v[0], nd >= 1 ? &v[1] : nullptr, nd >= 2 ? &v[2] : nullptr,
                            nd >= 3 ? &v[3] : nullptr);
            for (int k = 0; k <= nd; ++k)
                N[k][j] = v[k];
        }
        free_bezier_seg(seg);
        return K_OK;
    }
};

// The derivative table of the surface and, when rational, the weight.
struct srf_derivs {
    double S[MAX_ORDER + 1][MAX_ORDER + 1][3];
    double w;
};

int requested_order(const double* der1, const double* der2, const double* der3,
                    const double* normal) {
    return der3 ? 3 : der2 ? 2 : (der1 || normal) ? 1 : 0;
}

// One row of an open polynomial net: t[l] = sum over j of N_l(v)[j] P[j] for l up to L, with
// the order fixed at compile time so that the sums unroll.
// With weights (rational) the weight sums go in t[l][3].
template <int L, bool Weighted>
[[gnu::always_inline]] inline void row_sums(const double (*row)[3], const double* w,
                                            const dir_basis& bv, double t[MAX_ORDER + 1][4]) {
    for (int j = 0; j <= bv.p; ++j) {
        const double* P = row[j];
        for (int l = 0; l <= L; ++l) {
            const double f = bv.N[l][j];
            t[l][0] += f * P[0];
            t[l][1] += f * P[1];
            t[l][2] += f * P[2];
            if constexpr (Weighted)
                t[l][3] += f * w[j];
        }
    }
}

template <bool Weighted>
inline void row_sums_to(int lmax, const double (*row)[3], const double* w, const dir_basis& bv,
                        double t[MAX_ORDER + 1][4]) {
    switch (lmax) {
    case 0:
        row_sums<0, Weighted>(row, w, bv, t);
        break;
    case 1:
        row_sums<1, Weighted>(row, w, bv, t);
        break;
    case 2:
        row_sums<2, Weighted>(row, w, bv, t);
        break;
    default:
        row_sums<3, Weighted>(row, w, bv, t);
        break;
    }
}

// The homogeneous sums A[k][l] (dim 3, or 4 with the weight last) over the span's control
// points, row by row of u: each row's v sums first, then its u basis. Only the entries with
// k + l <= nd are set; the callers read no others.
template <typename Net>
void homogeneous_sums(const Net& net, const dir_info d[2], const dir_basis& bu, const dir_basis& bv,
                      int nd, bool rational, double A[4][4][4]) {
    const int kmax = nd < bu.p ? nd : bu.p;
    const int lmax = nd < bv.p ? nd : bv.p;
    for (int k = 0; k <= nd; ++k)
        for (int l = 0; k + l <= nd; ++l)
            A[k][l][0] = A[k][l][1] = A[k][l][2] = A[k][l][3] = 0.0;
    const int nv = d[1].n;
    // An open net of growable arrays holds each row of the span's window contiguously.
    constexpr bool contiguous = std::is_same_v<Net, plain_net>;
    const bool open = !d[0].periodic && !d[1].periodic;
    for (int i = 0; i <= bu.p; ++i) {
        const int ui = control_index(d[0], bu.s, i);
        double t[MAX_ORDER + 1][4];
        for (int l = 0; l <= lmax; ++l)
            t[l][0] = t[l][1] = t[l][2] = t[l][3] = 0.0;
        if (contiguous && open) {
            const int first = ui * nv + bv.s;
            const double(*row)[3] = net.prim->c_pnts + first;
            if (rational)
                row_sums_to<true>(lmax, row, net.prim->weights + first, bv, t);
            else
                row_sums_to<false>(lmax, row, nullptr, bv, t);
        } else {
            for (int j = 0; j <= bv.p; ++j) {
                const int c = ui * nv + control_index(d[1], bv.s, j);
                const double* P = net.cp(c);
                const double w = rational ? net.w(c) : 0.0;
                for (int l = 0; l <= lmax; ++l) {
                    const double f = bv.N[l][j];
                    t[l][0] += f * P[0];
                    t[l][1] += f * P[1];
                    t[l][2] += f * P[2];
                    t[l][3] += f * w;
                }
            }
        }
        for (int k = 0; k <= kmax; ++k) {
            const double f = bu.N[k][i];
            for (int l = 0; l <= lmax && k + l <= nd; ++l)
                for (int e = 0; e < 4; ++e)
                    A[k][l][e] += f * t[l][e];
        }
    }
}

// Polynomial surface: the sums are the derivatives.
void bsrf_derivs(const double A[4][4][4], int nd, srf_derivs& out) {
    std::memset(out.S, 0, sizeof(out.S));
    for (int k = 0; k <= nd; ++k)
        for (int l = 0; k + l <= nd; ++l)
            for (int e = 0; e < 3; ++e)
                out.S[k][l][e] = A[k][l][e];
    out.w = 1.0;
}

// Rational surface: the quotient rule on the homogeneous sums (x w, y w, z w) and w.
// Status: 0, or 1 when the weight function vanishes (reported).
int RatSurfaceDerivs(const double A[4][4][4], int nd, srf_derivs& out) {
    std::memset(out.S, 0, sizeof(out.S));
    const double w00 = A[0][0][3];
    out.w = w00;
    if (!(std::fabs(w00) >= WEIGHT_MIN)) {
        dbg_print_info("RatSurfaceDerivs", " *** Check b-spline params ***");
        return K_WEIGHT_TOO_SMALL;
    }
    for (int k = 0; k <= nd; ++k) {
        for (int l = 0; k + l <= nd; ++l) {
            double v[3] = {A[k][l][0], A[k][l][1], A[k][l][2]};
            for (int i = 1; i <= k; ++i)
                for (int e = 0; e < 3; ++e)
                    v[e] -= BINOM[k][i] * A[i][0][3] * out.S[k - i][l][e];
            for (int j = 1; j <= l; ++j)
                for (int e = 0; e < 3; ++e)
                    v[e] -= BINOM[l][j] * A[0][j][3] * out.S[k][l - j][e];
            for (int i = 1; i <= k; ++i)
                for (int j = 1; j <= l; ++j)
                    for (int e = 0; e < 3; ++e)
                        v[e] -= BINOM[k][i] * BINOM[l][j] * A[i][j][3] * out.S[k - i][l - j][e];
            for (int e = 0; e < 3; ++e)
                out.S[k][l][e] = v[e] / w00;
        }
    }
    return K_OK;
}

// The derivative table at (K[0], K[1]) (periodic parameters already wrapped). Status: 0; 25 for
// degenerate knots or a vanishing weight.
template <typename Net>
int span_derivs(const Net& net, const dir_info d[2], const double K[2], const int side[2], int nd,
                srf_derivs& out) {
    dir_basis bu, bv;
    if (bu.compute(d[0], K[0], side[0], nd) != K_OK || bv.compute(d[1], K[1], side[1], nd) != K_OK)
        return K_DEGENERATE;
    const bool rational = net.prim->weights != nullptr;
    double A[4][4][4];
    homogeneous_sums(net, d, bu, bv, nd, rational, A);
    if (!rational) {
        bsrf_derivs(A, nd, out);
        return K_OK;
    }
    return RatSurfaceDerivs(A, nd, out) == K_OK ? K_OK : K_DEGENERATE;
}

// The span evaluators of the fast path: the same span search, basis and quotient rule as the
// general path, rational or periodic ones and polynomial open ones.
// (The fast path reads the growable arrays of B_SPLSRF only: the second code never takes it.)
int bsrf_span_eval(const prim_b_splsrf* prim, const dir_info d[2], const double K[2],
                   const int side[2], int nd, srf_derivs& out) {
    return span_derivs(plain_net{prim}, d, K, side, nd, out);
}
int bsrf_span_eval_poly(const prim_b_splsrf* prim, const dir_info d[2], const double K[2],
                        const int side[2], int nd, srf_derivs& out) {
    return span_derivs(plain_net{prim}, d, K, side, nd, out);
}

// Derivatives with respect to the outer parameter p of one direction from those with respect to
// the mapped parameter q, with phi_k = d^k p / dq^k: for each order of the other direction,
// Sp = Sq / phi1, Spp = Sqq / phi1^2 - Sq phi2 / phi1^3, and the third by the same rule.
void chain_rule(srf_derivs& t, int dir, int nd, const double phi[3]) {
    const double f1 = phi[0], f2 = phi[1], f3 = phi[2];
    const double p2 = f1 * f1, p3 = p2 * f1, p4 = p3 * f1, p5 = p4 * f1;
    for (int o = 0; o <= nd; ++o) {
        const int kmax = nd - o;
        double q[MAX_ORDER + 1][3];
        for (int k = 1; k <= kmax; ++k)
            std::memcpy(q[k], dir == 0 ? t.S[k][o] : t.S[o][k], sizeof(double) * 3);
        for (int k = 1; k <= kmax; ++k) {
            double r[3];
            for (int e = 0; e < 3; ++e) {
                if (k == 1)
                    r[e] = q[1][e] / f1;
                else if (k == 2)
                    r[e] = q[2][e] / p2 - q[1][e] * f2 / p3;
                else
                    r[e] = q[3][e] / p3 - 3.0 * q[2][e] * f2 / p4 +
                           q[1][e] * (3.0 * f2 * f2 / p5 - f3 / p4);
            }
            std::memcpy(dir == 0 ? t.S[k][o] : t.S[o][k], r, sizeof(double) * 3);
        }
    }
}

void write_outputs(const srf_derivs& t, double* point, double* der1, double* der2, double* der3,
                   double* normal, double* weight) {
    if (point)
        std::memcpy(point, t.S[0][0], sizeof(double) * 3);
    if (der1) {
        std::memcpy(der1, t.S[1][0], sizeof(double) * 3);
        std::memcpy(der1 + 3, t.S[0][1], sizeof(double) * 3);
    }
    if (der2) {
        std::memcpy(der2, t.S[2][0], sizeof(double) * 3);
        std::memcpy(der2 + 3, t.S[1][1], sizeof(double) * 3);
        std::memcpy(der2 + 6, t.S[0][2], sizeof(double) * 3);
    }
    if (der3) {
        std::memcpy(der3, t.S[3][0], sizeof(double) * 3);
        std::memcpy(der3 + 3, t.S[2][1], sizeof(double) * 3);
        std::memcpy(der3 + 6, t.S[1][2], sizeof(double) * 3);
        std::memcpy(der3 + 9, t.S[0][3], sizeof(double) * 3);
    }
    if (normal) {
        const double* a = t.S[1][0];
        const double* b = t.S[0][1];
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                             a[0] * b[1] - a[1] * b[0]};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int e = 0; e < 3; ++e)
            normal[e] = len > NORMAL_MIN ? n[e] / len : 0.0;
    }
    if (weight)
        *weight = t.w;
}

void zero_outputs(double* point, double* der1, double* der2, double* der3, double* normal,
                  double* weight) {
    if (point)
        std::memset(point, 0, sizeof(double) * 3);
    if (der1)
        std::memset(der1, 0, sizeof(double) * 6);
    if (der2)
        std::memset(der2, 0, sizeof(double) * 9);
    if (der3)
        std::memset(der3, 0, sizeof(double) * 12);
    if (normal)
        std::memset(normal, 0, sizeof(double) * 3);
    if (weight)
        *weight = 0.0;
}

// The general path. Status: 0, or 25 (reported for counts that do not fit; outputs zero).
template <typename Net>
int general_eval(const Net& net, const double uv[2], int u_side, int v_side, double* point,
                 double* der1, double* der2, double* der3, double* normal, double* weight) {
    dir_info d[2];
    if (!net_layout(net, d)) {
        dbg_print_info("eval_b_splsrf_and_weight", "*** Check n_params ! ***");
        zero_outputs(point, der1, der2, der3, normal, weight);
        return K_DEGENERATE;
    }
    double K[2];
    for (int k = 0; k < 2; ++k)
        K[k] = d[k].periodic ? wrap_periodic(uv[k], d[k].knots[0], d[k].knots[d[k].m - 1]) : uv[k];
    const int side[2] = {u_side, v_side};
    srf_derivs t;
    if (span_derivs(net, d, K, side, requested_order(der1, der2, der3, normal), t) != K_OK) {
        zero_outputs(point, der1, der2, der3, normal, weight);
        return K_DEGENERATE;
    }
    write_outputs(t, point, der1, der2, der3, normal, weight);
    return K_OK;
}

// The fast path: refuses what the general path reports, and runs a rational quadratic
// single-segment direction through the conic map when `conic` asks. Outputs are written only on
// success. Status: 0 or 25.
int bsrf_fast_eval(const prim_b_splsrf* prim, const double uv[2], int u_side, int v_side,
                   double* point, double* der1, double* der2, double* der3, double* normal,
                   double* weight, int conic) {
    dir_info d[2];
    if (!net_layout(plain_net{prim}, d))
        return K_DEGENERATE;
    if (bsrf_params_outside(prim, uv, d[0].periodic, d[1].periodic, d[1].m, d[0].m))
        return K_DEGENERATE;
    const bool rational = prim->weights != nullptr;
    const int nd = requested_order(der1, der2, der3, normal);
    double K[2];
    double phi[2][3] = {{1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}};
    bool mapped[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        K[k] = uv[k];
        if (d[k].periodic)
            K[k] = wrap_periodic(K[k], d[k].knots[0], d[k].knots[d[k].m - 1]);
        else if (rational && conic && d[k].p == 2 && d[k].m == 6) {
            double q, f[3];
            if (bsrf_conic_param_map(prim, k, K[k], &q, &f[0], &f[1], &f[2], 1) &&
                std::fabs(f[0]) > MAP_RATE_MIN) {
                K[k] = q;
                std::memcpy(phi[k], f, sizeof(f));
                mapped[k] = true;
            }
        }
    }
    const int side[2] = {u_side, v_side};
    srf_derivs t;
    const int status = rational || d[0].periodic || d[1].periodic
                           ? bsrf_span_eval(prim, d, K, side, nd, t)
                           : bsrf_span_eval_poly(prim, d, K, side, nd, t);
    if (status != K_OK)
        return status;
    for (int k = 0; k < 2; ++k)
        if (mapped[k])
            chain_rule(t, k, nd, phi[k]);
    write_outputs(t, point, der1, der2, der3, normal, weight);
    return K_OK;
}

bool is_b_spline_entity(const sec_entity* e) {
    return e && (e->type & SEC_TYPE_CODE_MASK) == SEC_ENT_B_SPLINE;
}

// Replaces the control points (and the weights) of a code-19 entity. False on a failed resize.
bool resize_entity(sec_b_spline* b, int n, bool with_weights) {
    if (!xar_alloc_or_resize(&b->c_pnts, n, sizeof(sec_vec3), n))
        return false;
    if (!with_weights) {
        xar_free(&b->weights);
        return true;
    }
    return xar_alloc_or_resize(&b->weights, n, sizeof(double), n) != nullptr;
}

template <typename Net>
int iso_curve(const Net& net, int dir, double param, sec_entity* curve, sec_entity* weight_curve,
              int order) {
    const prim_b_splsrf* prim = net.prim;
    if (!is_b_spline_entity(curve) || (dir != 0 && dir != 1) || order < 0 || order > MAX_ORDER ||
        (weight_curve && !is_b_spline_entity(weight_curve))) {
        dbg_err_crash("bsrf_iso_curve", "bad argument");
        return K_INVALID_INPUT;
    }
    dir_info d[2];
    if (!net_layout(net, d)) {
        dbg_print_info("bsrf_iso_curve", "*** Check n_params ! ***");
        return K_DEGENERATE;
    }
    const dir_info& run = d[dir];
    const dir_info& across = d[1 - dir];
    const double K =
        across.periodic ? wrap_periodic(param, across.knots[0], across.knots[across.m - 1]) : param;
    dir_basis b;
    if (b.compute(across, K, 0, order) != K_OK)
        return K_DEGENERATE;
    const bool rational = prim->weights != nullptr;

    auto* c = reinterpret_cast<sec_b_spline*>(curve);
    if (!xar_alloc_or_resize(&c->params, run.m, sizeof(double), run.m) ||
        !resize_entity(c, run.n, rational && order == 0))
        return K_FAILED;
    std::memcpy(c->params, run.knots, sizeof(double) * run.m);
    c->degree = run.p;
    c->tan_cond = run.periodic ? SEC_TAN_PERIODIC : 0;
    c->flip = 1;
    sec_b_spline* wc =
        rational && weight_curve ? reinterpret_cast<sec_b_spline*>(weight_curve) : nullptr;
    if (wc && (!bsrf_copy_knots(curve, weight_curve) || !resize_entity(wc, run.n, false)))
        return K_FAILED;
    if (wc)
        wc->flip = 1;

    // Control point r of the line: the across combination of the net's row (dir 0) or column
    // (dir 1) through r.
    const int nv = d[1].n;
    for (int r = 0; r < run.n; ++r) {
        double sum[4] = {};
        double w0 = 0.0;
        for (int j = 0; j <= b.p; ++j) {
            const int a = control_index(across, b.s, j);
            const int idx = dir == 0 ? r * nv + a : a * nv + r;
            const double f = b.N[order][j];
            const double* P = net.cp(idx);
            for (int e = 0; e < 3; ++e)
                sum[e] += f * P[e];
            if (rational) {
                const double w = net.w(idx);
                sum[3] += f * w;
                w0 += b.N[0][j] * w;
            }
        }
        std::memcpy(c->c_pnts[r], sum, sizeof(double) * 3);
        if (rational && order == 0)
            c->weights[r] = w0;
        if (wc) {
            wc->c_pnts[r][0] = sum[3];
            wc->c_pnts[r][1] = 0.0;
            wc->c_pnts[r][2] = 0.0;
        }
    }
    return K_OK;
}

// The entities of bsrf_der3_mixed, released on every return.
struct iso_entities {
    sec_entity* e[4] = {};
    iso_entities() = default;
    iso_entities(const iso_entities&) = delete;
    iso_entities& operator=(const iso_entities&) = delete;
    ~iso_entities() {
        for (sec_entity* x : e)
            release_b_spline(x);
    }
};

// One mixed derivative: the iso-line running in `dir` at the other parameter, differentiated
// once across (order 1), twice along: S[2][1] in the running direction's terms. `at` is the
// running parameter. Status 0, or 26.
template <typename Net>
int mixed_along(const Net& net, int dir, double across, double at, double out[3]) {
    const bool rational = net.prim->weights != nullptr;
    iso_entities ents;
    for (int k = 0; k < (rational ? 4 : 2); ++k)
        if (!(ents.e[k] = alloc_b_spline()))
            return K_FAILED;
    sec_entity* c0 = ents.e[0];
    sec_entity* c1 = ents.e[1];
    sec_entity* w0 = ents.e[2];
    sec_entity* w1 = ents.e[3];
    if (iso_curve(net, dir, across, c0, w0, 0) != K_OK ||
        iso_curve(net, dir, across, c1, w1, 1) != K_OK)
        return K_FAILED;

    // Along the line: T[k][l] the k-th derivative along of the l-th across.
    double S0[3][3], A1[3][3];
    if (eval_b_spline_limit(c1, at, 0, 0, A1[0], A1[1], A1[2], nullptr, nullptr) != K_OK)
        return K_FAILED;
    if (!rational) {
        std::memcpy(out, A1[2], sizeof(double) * 3);
        return K_OK;
    }
    double W0[3][3], W1[3][3];
    if (eval_b_spline_limit(w0, at, 0, 0, W0[0], W0[1], W0[2], nullptr, nullptr) != K_OK ||
        eval_b_spline_limit(w1, at, 0, 0, W1[0], W1[1], W1[2], nullptr, nullptr) != K_OK)
        return K_FAILED;
    const double w00 = W0[0][0];
    if (!(std::fabs(w00) >= MIXED_WEIGHT_MIN))
        return K_FAILED;
    // The rational iso-line gives the derivatives along the line of the surface itself.
    if (eval_b_spline_limit(c0, at, 0, 0, S0[0], S0[1], S0[2], nullptr, nullptr) != K_OK)
        return K_FAILED;
    // The weight's derivatives correct the homogeneous cross derivatives, order by order along.
    const double w10 = W0[1][0], w20 = W0[2][0];
    const double w01 = W1[0][0], w11 = W1[1][0], w21 = W1[2][0];
    for (int e = 0; e < 3; ++e) {
        const double s01 = (A1[0][e] - w01 * S0[0][e]) / w00;
        const double s11 = (A1[1][e] - w10 * s01 - w01 * S0[1][e] - w11 * S0[0][e]) / w00;
        out[e] = (A1[2][e] - 2.0 * w10 * s11 - w20 * s01 - w01 * S0[2][e] - 2.0 * w11 * S0[1][e] -
                  w21 * S0[0][e]) /
                 w00;
    }
    return K_OK;
}

// Suuv along u at the v of the point, Suvv along v at its u.
template <typename Net>
int der3_mixed(const Net& net, const double uv[2], double* out) {
    if (!out)
        return K_FAILED;
    std::memset(out, 0, sizeof(double) * 6);
    if (!net.prim || !uv) {
        dbg_err_crash("bsrf_der3_mixed", "NULL pointer");
        return K_FAILED;
    }
    double suuv[3], suvv[3];
    if (mixed_along(net, 0, uv[1], uv[0], suuv) != K_OK ||
        mixed_along(net, 1, uv[0], uv[1], suvv) != K_OK)
        return K_FAILED;
    std::memcpy(out, suuv, sizeof(suuv));
    std::memcpy(out + 3, suvv, sizeof(suvv));
    return K_OK;
}

} // namespace

int bsrf_params_outside(const prim_b_splsrf* prim, const double uv[2], int u_periodic,
                        int v_periodic, int nv, int nu) {
    if (!prim || !uv)
        return 0;
    auto outside = [](double t, const double* knots, int n) {
        return knots && n > 0 &&
               (t < knots[0] - OUTSIDE_MARGIN || t > knots[n - 1] + OUTSIDE_MARGIN);
    };
    return (!u_periodic && outside(uv[0], prim->u_params, nu)) ||
           (!v_periodic && outside(uv[1], prim->v_params, nv));
}

int bsrf_is_rational_quadratic_circle(const prim_b_splsrf* prim) {
    if (!prim || !prim->weights)
        return 0;
    return (prim->degree[0] == 2 && xar_count(&prim->u_params) == 6) ||
           (prim->degree[1] == 2 && xar_count(&prim->v_params) == 6);
}

int eval_b_splsrf_and_weight(const prim_b_splsrf* prim, const double uv[2], int u_side, int v_side,
                             double* point, double* der1, double* der2, double* der3,
                             double* normal, double* weight, int conic, int no_fast) {
    if (!prim || !uv) {
        dbg_err_crash("eval_b_splsrf_and_weight", "NULL pointer");
        zero_outputs(point, der1, der2, der3, normal, weight);
        return K_DEGENERATE;
    }
    if (params_not_finite("eval_b_splsrf_and_weight", uv))
        return K_DEGENERATE;
    if (!no_fast && prim->max_deg_fast_eval >= prim->degree[0] &&
        prim->max_deg_fast_eval >= prim->degree[1] &&
        bsrf_fast_eval(prim, uv, u_side, v_side, point, der1, der2, der3, normal, weight, conic) ==
            K_OK)
        return K_OK;
    return general_eval(plain_net{prim}, uv, u_side, v_side, point, der1, der2, der3, normal,
                        weight);
}

int eval_huge_b_splsrf_and_weight(const prim_b_splsrf* prim, const double uv[2], int u_side,
                                  int v_side, double* point, double* der1, double* der2,
                                  double* der3, double* normal, double* weight) {
    if (!prim || !uv) {
        dbg_err_crash("eval_b_splsrf_and_weight", "NULL pointer");
        zero_outputs(point, der1, der2, der3, normal, weight);
        return K_DEGENERATE;
    }
    if (params_not_finite("eval_b_splsrf_and_weight", uv))
        return K_DEGENERATE;
    return general_eval(huge_net{prim}, uv, u_side, v_side, point, der1, der2, der3, normal,
                        weight);
}

int eval_b_splsrf(const prim_b_splsrf* prim, const double uv[2], int u_side, int v_side,
                  double* point, double* der1, double* der2, double* normal, double* weight,
                  int conic, int no_fast) {
    return eval_b_splsrf_and_weight(prim, uv, u_side, v_side, point, der1, der2, nullptr, normal,
                                    weight, conic, no_fast);
}

int eval_b_splsrf_srf(const geom_record* srf, const double uv[2], int u_side, int v_side,
                      double* point, double* der1, double* der2, double* der3, double* normal) {
    if (!srf || !srf->srf_prim_ptr || !uv) {
        dbg_err_crash("eval_b_splsrf_srf", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (srf->geom_type != B_SPLSRF && srf->geom_type != HUGE_B_SPLSRF) {
        dbg_err_crash("eval_b_splsrf_srf", "surface of type %d is no B-spline surface",
                      srf->geom_type);
        return K_INVALID_INPUT;
    }
    if (params_not_finite("eval_b_splsrf_srf", uv))
        return K_INVALID_INPUT;
    const prim_b_splsrf* prim = &srf->srf_prim_ptr->b_splsrf;
    const int status = srf->geom_type == HUGE_B_SPLSRF
                           ? eval_huge_b_splsrf_and_weight(prim, uv, u_side, v_side, point, der1,
                                                           der2, der3, normal, nullptr)
                           : eval_b_splsrf_and_weight(prim, uv, u_side, v_side, point, der1, der2,
                                                      der3, normal, nullptr, 1, 0);
    if (normal && srf->orient < 0)
        for (int e = 0; e < 3; ++e)
            normal[e] = -normal[e];
    return status;
}

int bsrf_copy_knots(const sec_entity* source, sec_entity* target) {
    if (!is_b_spline_entity(source) || !is_b_spline_entity(target))
        return 0;
    const auto* s = reinterpret_cast<const sec_b_spline*>(source);
    auto* t = reinterpret_cast<sec_b_spline*>(target);
    const int n = xar_count(&s->params);
    if (!s->params)
        return 0;
    if (!t->params && !(t->params = static_cast<double*>(xar_alloc(0, sizeof(double), n))))
        return 0;
    if (xar_resize(&t->params, 0) != XAR_OK || !xar_append(&t->params, n, s->params))
        return 0;
    t->degree = s->degree;
    t->tan_cond = s->tan_cond;
    return 1;
}

int bsrf_iso_curve(const prim_b_splsrf* prim, int dir, double param, sec_entity* curve,
                   sec_entity* weight_curve, int order) {
    if (!prim) {
        dbg_err_crash("bsrf_iso_curve", "NULL pointer");
        return K_INVALID_INPUT;
    }
    return iso_curve(plain_net{prim}, dir, param, curve, weight_curve, order);
}

int bsrf_der3_mixed(const prim_b_splsrf* prim, const double uv[2], double* out) {
    return der3_mixed(plain_net{prim}, uv, out);
}

int bsrf_der3_mixed_huge(const prim_b_splsrf* prim, const double uv[2], double* out) {
    return der3_mixed(huge_net{prim}, uv, out);
}
