// Power-basis and Bezier conversions of one polynomial segment.
#include <sectools/bspline_power.h>

#include <cmath>

#include "bspline_access.h"
#include <qb/linalg.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

namespace {

// Up to this order the conversion matrix and the coefficient rows live on the stack.
constexpr int POWER_STACK_ORDER = 16;

} // namespace

void bezier_to_power(const sec_entity* entity, sec_vec3** out) {
    if (!out)
        return;
    *out = nullptr;
    bsp_ref r;
    if (!bsp_ref_of(const_cast<sec_entity*>(entity), &r) || bsp_rational(r))
        return;
    const int n = *r.degree;
    if (n < 0 || bsp_npnts(r) < n + 1)
        return;
    auto* a = static_cast<sec_vec3*>(xar_alloc(n + 1, sizeof(sec_vec3), 4));
    if (!a)
        return;
    // a_i = C(n,i) sum_{j<=i} (-1)^(i-j) C(i,j) P_j: the i-th forward difference scaled.
    for (int i = 0; i <= n; ++i) {
        double sum[3] = {0.0, 0.0, 0.0};
        for (int j = 0; j <= i; ++j) {
            const double f = ((i - j) % 2 ? -1.0 : 1.0) * binomial_coeff(i, j);
            const double* P = bsp_pnt(r, j);
            for (int c = 0; c < 3; ++c)
                sum[c] += f * P[c];
        }
        const double cn = binomial_coeff(n, i);
        for (int c = 0; c < 3; ++c)
            a[i][c] = cn * sum[c];
    }
    *out = a;
}

void power_to_bezier_matrix(int m, double* matrix, int transposed) {
    const int n = m - 1;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            const double v = i > j ? 0.0 : binomial_coeff(j, i) / binomial_coeff(n, i);
            matrix[transposed ? j * m + i : i * m + j] = v;
        }
}

void b_spline_from_polynomial(double* coefs, int stride, int ncoef, sec_entity* entity, int order,
                              double start, double end, double scale) {
    bsp_ref r;
    if (!coefs || ncoef < 1 || !bsp_ref_of(entity, &r)) {
        dbg_print_info("b_spline_from_polynomial", "no coefficients or no B-spline entity");
        return;
    }
    if (order < ncoef) {
        order = ncoef;
        if (get_run_mode() != 0)
            iqel_printf("Invalid order for b_spline from polynomial curve (small)\n");
    }
    *r.degree = order - 1;
    if (!bsp_resize_knots(r, 2 * order) || !bsp_resize_pnts(r, order))
        return;
    bsp_drop_wts(r);
    for (int c = 0; c < 3; ++c)
        for (int k = ncoef; k < order; ++k)
            coefs[c * stride + k] = 0.0;

    double m_stack[POWER_STACK_ORDER * POWER_STACK_ORDER];
    double row_stack[POWER_STACK_ORDER], bez_stack[POWER_STACK_ORDER];
    double *M = m_stack, *row = row_stack, *bez = bez_stack;
    if (order >= POWER_STACK_ORDER) {
        M = static_cast<double*>(getmem(sizeof(double) * order * (order + 2)));
        row = M + order * order;
        bez = row + order;
    }
    power_to_bezier_matrix(order, M, 0);
    const bool scaled = std::fabs(1.0 - scale) > 1e-9;
    for (int c = 0; c < 3; ++c) {
        double f = 1.0;
        for (int k = 0; k < order; ++k) {
            row[k] = scaled ? coefs[c * stride + k] * f : coefs[c * stride + k];
            f *= scale;
        }
        matrix_multiply(1, order, order, row, M, bez);
        for (int j = 0; j < order; ++j)
            bsp_pnt(r, j)[c] = bez[j];
    }
    for (int i = 0; i < order; ++i) {
        *bsp_knot(r, i) = start;
        *bsp_knot(r, order + i) = end;
    }
    if (M != m_stack)
        rlsmem(M);
}
