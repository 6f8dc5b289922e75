// Cubic B-spline interpolation, clamped (system portions) and periodic (solved).
#include <sectools/bspline_interp.h>

#include <cstring>

#include "bspline_access.h"
#include <kernel/status.h>
#include <qb/linalg.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

namespace {

// The three non-zero cubic basis values at the knot k[i+2] of the functions starting at
// k[i-1+1 .. i+1], from the five knots k[i] .. k[i+4].
void interp_basis_at_knot(const double* k, int i, double* sub, double* diag, double* super) {
    const double t = k[i + 2];
    const double e = (t - k[i + 1]) / (k[i + 3] - k[i + 1]);
    const double f = (t - k[i]) / (k[i + 3] - k[i]);
    const double c = (t - k[i + 1]) / (k[i + 4] - k[i + 1]);
    *sub = (1.0 - e) * (1.0 - f);
    *diag = e * (1.0 - c) + f * (1.0 - e);
    *super = e * c;
}

} // namespace

int interp_params_normalise(int k, const double* params, double* knots_out, int direction,
                            int normalise) {
    if (k < 2 || !params || !knots_out)
        return K_FAILED;
    const double t0 = params[0], t1 = params[k - 1], span = t1 - t0;
    const double lo = normalise ? 0.0 : t0, hi = normalise ? 1.0 : t1;
    for (int i = 0; i < 4; ++i) {
        knots_out[i] = lo;
        knots_out[k + 2 + i] = hi;
    }
    for (int j = 1; j <= k - 2; ++j) {
        double v = params[j];
        if (normalise)
            v = direction == -1 ? (t1 - params[k - 1 - j]) / span : (params[j] - t0) / span;
        knots_out[3 + j] = v;
    }
    return K_OK;
}

void interp_tridiag_coefs_typed(int a, int end_type, const double* knots, double* sub, double* diag,
                                double* super) {
    if (a < 2 || !knots || !sub || !diag || !super)
        return;
    for (int i = 2; i <= a - 3; ++i)
        interp_basis_at_knot(knots, i, &sub[i], &diag[i], &super[i]);
    auto identity = [&](int i) {
        sub[i] = super[i] = 0.0;
        diag[i] = 1.0;
    };
    identity(0);
    identity(a - 1);
    if (end_type == 1 || end_type == 3)
        identity(1);
    if (end_type == 2 || end_type == 3)
        identity(a - 2);
}

void interp_end_ctrl_points(int a, int count, int dim, const double* pnts, int along_first,
                            int end_type, const double* end_derivs, const double* knots,
                            double* out) {
    if (!pnts || !out || !knots || dim < 1)
        return;
    const int nlines = along_first ? count : a;
    const int m = along_first ? a : count;
    if (m < 4)
        return;
    const bool start_given = end_type == 1 || end_type == 3;
    const bool end_given = end_type == 2 || end_type == 3;
    if ((start_given || end_given) && !end_derivs)
        return;
    const double h0 = (knots[4] - knots[3]) / 3.0, h1 = (knots[m] - knots[m - 1]) / 3.0;
    for (int L = 0; L < nlines; ++L) {
        // Offsets (in doubles) of point i and result i of this line, and of its derivatives.
        auto P = [&](int i) { return pnts + (along_first ? L * (m - 2) + i : L + a * i) * dim; };
        auto O = [&](int i) { return out + (along_first ? L * m + i : L + a * i) * dim; };
        const double* T0 = end_derivs ? end_derivs + (along_first ? 2 * L : L) * dim : nullptr;
        const double* T1 =
            end_derivs ? end_derivs + (along_first ? 2 * L + 1 : a + L) * dim : nullptr;
        for (int c = 0; c < dim; ++c) {
            O(0)[c] = P(0)[c];
            O(m - 1)[c] = P(m - 3)[c];
            O(1)[c] = start_given ? P(0)[c] + h0 * T0[c] : 0.0;
            O(m - 2)[c] = end_given ? P(m - 3)[c] - h1 * T1[c] : 0.0;
            for (int i = 2; i <= m - 3; ++i)
                O(i)[c] = P(i - 1)[c];
        }
    }
}

void cubic_interp_b_spline(int count, int nlines, int dim, const double* knots, int along_first,
                           double period, const double* pnts, double* out) {
    const int n = along_first ? count : nlines;
    if (n < 3 || count < 1 || nlines < 1 || dim < 1 || !knots || !pnts || !out)
        return;
    const int total = count * nlines * dim;
    auto* work = static_cast<double*>(getmem(sizeof(double) * (3 * n + total)));
    if (!work)
        return;
    double *sub = work, *diag = work + n, *super = work + 2 * n, *grid = work + 3 * n;
    // U(j) on the periodically extended knots.
    auto U = [&](int j) {
        if (j < 0)
            return knots[j + n] - period;
        if (j >= n)
            return knots[j - n] + period;
        return knots[j];
    };
    // Row j: a_j c(j-3) + b_j c(j-2) + e_j c(j-1) = D_j. With x_j = c((j-2) mod n) this is the
    // cyclic tridiagonal row a_j x(j-1) + b_j x(j) + e_j x(j+1).
    for (int j = 0; j < n; ++j) {
        const double a =
            (U(j + 1) - U(j)) * (U(j + 1) - U(j)) / ((U(j + 1) - U(j - 2)) * (U(j + 1) - U(j - 1)));
        const double e =
            (U(j) - U(j - 1)) * (U(j) - U(j - 1)) / ((U(j + 1) - U(j - 1)) * (U(j + 2) - U(j - 1)));
        sub[j] = a;
        diag[j] = 1.0 - a - e;
        super[j] = e;
    }
    std::memcpy(grid, pnts, sizeof(double) * total);
    if (solve_3_diago_lin(count, nlines, dim, sub, diag, super, along_first, 0, grid) ==
        QB_SOLVE_OK) {
        // c_i = x((i+2) mod n), line by line.
        const int lines = along_first ? nlines : count;
        for (int L = 0; L < lines; ++L)
            for (int i = 0; i < n; ++i) {
                const int from = (i + 2) % n;
                const int gi = along_first ? L * count + i : i * count + L;
                const int gf = along_first ? L * count + from : from * count + L;
                std::memcpy(out + gi * dim, grid + gf * dim, sizeof(double) * dim);
            }
    } else {
        dbg_print_info("cubic_interp_b_spline", "singular periodic system");
    }
    rlsmem(work);
}

int periodic_spline_to_cubic_b_spline(const sec_entity* spline, sec_entity* bspline) {
    bsp_ref r;
    if (!bspline || !bsp_ref_of(bspline, &r) || r.huge || !spline ||
        (spline->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE)
        return K_FAILED;
    const auto* s = reinterpret_cast<const sec_spline*>(spline);
    if (s->tan_cond != SEC_TAN_PERIODIC)
        return K_FAILED;
    const int m = xar_count(&s->params);
    if (m < 4 || xar_count(&s->i_pnts) < m - 1)
        return K_FAILED;
    const double p0 = s->params[0], range = s->params[m - 1] - p0;
    if (!(range > 0.0))
        return K_FAILED;
    *r.tan_cond = SEC_TAN_PERIODIC;
    *r.degree = 3;
    if (!bsp_resize_knots(r, m) || !bsp_resize_pnts(r, m - 1))
        return K_FAILED;
    bsp_drop_wts(r);
    double* kn = *static_cast<double**>(r.knots);
    kn[0] = 0.0;
    for (int i = 1; i < m - 1; ++i)
        kn[i] = (s->params[i] - p0) / range;
    kn[m - 1] = 1.0;
    cubic_interp_b_spline(m - 1, 1, 3, kn, 1, 1.0, &s->i_pnts[0][0], bsp_pnt(r, 0));
    return K_OK;
}
