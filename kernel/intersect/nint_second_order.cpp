// Second-order direction of the intersection curve at a tangential point.
#include <intersect/nint_second_order.h>

#include <intersect/nint_march.h>

#include <cmath>
#include <cstring>

namespace {

// Below this a pivot, a quadratic coefficient or a discriminant counts as zero.
constexpr double nsec_zero = 1e-9;

double nsec_dot4(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// h x for the symmetric 4 x 4 matrix h.
void nsec_mul(const double* h, const double* x, double* out) {
    for (int i = 0; i < 4; ++i)
        out[i] = nsec_dot4(h + 4 * i, x);
}

// Whether any ray (1, 2i / (n - 2i)), i odd below n, meets the conic.
bool nsec_fan_hits(const double quad[3], const double lin[2], double c, int n) {
    for (int i = 1; i < n; i += 2) {
        double s, t;
        if (conic_ray_root(quad, lin, 1.0, 2.0 * i / (n - 2.0 * i), c, &s, &t))
            return true;
    }
    return false;
}

} // namespace

extern "C" int tangent_rows_pivot(int32_t pivots[2], double rhs[3], double rows[3][4], int k) {
    if (pivots == nullptr || rhs == nullptr || rows == nullptr || (k != 0 && k != 1))
        return -1;
    double* row = rows[k];
    int p = pivots[k];
    for (int c = 0; c < 4; ++c)
        if (p < 0 || p > 3 || std::fabs(row[c]) > std::fabs(row[p]))
            p = c;
    if (!(std::fabs(row[p]) >= nsec_zero))
        return -1;
    const double piv = row[p];
    rhs[k] /= piv;
    for (int c = 0; c < 4; ++c)
        if (c != p)
            row[c] /= piv;
    row[p] = 1.0;
    pivots[k] = p;
    const int o = 1 - k;
    double* other = rows[o];
    const double f = other[p];
    for (int c = 0; c < 4; ++c)
        if (c != pivots[o])
            other[c] -= f * row[c];
    rhs[o] -= f * rhs[k];
    other[p] = 0.0;
    return 0;
}

extern "C" int conic_ray_root(const double quad[3], const double lin[2], double a, double b,
                              double c, double* s, double* t) {
    if (quad == nullptr || lin == nullptr || s == nullptr || t == nullptr)
        return 0;
    const double f = a * a * quad[0] + a * b * quad[1] + b * b * quad[2];
    const double g = lin[0] * a + lin[1] * b;
    double root;
    if (std::fabs(f) < nsec_zero) {
        if (std::fabs(g) < nsec_zero)
            return 0;
        root = -c / g;
    } else {
        double d = g * g - 4.0 * f * c;
        if (d < -nsec_zero)
            return 0;
        if (d < nsec_zero)
            d = 0.0;
        // The larger root without cancellation; the smaller one from the product of the roots.
        const double larger =
            g < 0.0 ? (std::sqrt(d) - g) / (2.0 * f) : (-g - std::sqrt(d)) / (2.0 * f);
        root = larger;
        if (std::fabs(larger) > nsec_zero)
            root = c / (f * larger);
    }
    if (!std::isfinite(root))
        return 0;
    *s = a * root;
    *t = b * root;
    return 1;
}

extern "C" int conic_level_dir(const double quad[3], const double lin[2], double c, double* k1,
                               double* k2, double tol) {
    if (quad == nullptr || lin == nullptr || k1 == nullptr || k2 == nullptr)
        return -1;
    const double rays[4][2] = {{1, 0}, {1, 1}, {0, 1}, {1, -1}};
    bool hit = false;
    for (const auto& r : rays) {
        double s, t;
        if (conic_ray_root(quad, lin, r[0], r[1], c, &s, &t)) {
            hit = true;
            break;
        }
    }
    for (int n = 8; !hit && n <= 32; n *= 2)
        hit = nsec_fan_hits(quad, lin, c, n);
    if (!hit)
        return -1;
    if (!(lin[0] * lin[0] + lin[1] * lin[1] >= tol * tol))
        return -1;
    *k1 = lin[0];
    *k2 = lin[1];
    return 0;
}

extern "C" int nint_second_order_step(const double resid[3], const double rows[3][4],
                                      const int32_t tangency[2], const double second[16],
                                      double dir[4], double tol) {
    if (resid == nullptr || rows == nullptr || tangency == nullptr || second == nullptr ||
        dir == nullptr || tangency[1] != NINT_ROWS_ROTATED)
        return -1;
    double rhs[3], r[3][4];
    std::memcpy(rhs, resid, sizeof rhs);
    std::memcpy(r, rows, sizeof r);
    int32_t piv[2] = {-1, -1};
    if (tangent_rows_pivot(piv, rhs, r, 0) != 0 || tangent_rows_pivot(piv, rhs, r, 1) != 0)
        return -1;
    int free_cols[2], nf = 0;
    for (int c = 0; c < 4 && nf < 2; ++c)
        if (c != piv[0] && c != piv[1])
            free_cols[nf++] = c;
    if (nf != 2)
        return -1;
    // x = x0 + s e1 + t e2 solves both tangent-plane rows for any (s, t).
    double x0[4] = {0, 0, 0, 0}, e[2][4];
    x0[piv[0]] = rhs[0];
    x0[piv[1]] = rhs[1];
    for (int k = 0; k < 2; ++k) {
        const int fc = free_cols[k];
        for (int c = 0; c < 4; ++c)
            e[k][c] = 0.0;
        e[k][fc] = 1.0;
        e[k][piv[0]] = -r[0][fc];
        e[k][piv[1]] = -r[1][fc];
    }
    const double* n = r[2];
    double hx0[4], he1[4], he2[4];
    nsec_mul(second, x0, hx0);
    nsec_mul(second, e[0], he1);
    nsec_mul(second, e[1], he2);
    const double c = nsec_dot4(n, x0) - rhs[2] + nsec_dot4(x0, hx0);
    const double lin[2] = {nsec_dot4(n, e[0]) + nsec_dot4(hx0, e[0]) + nsec_dot4(he1, x0),
                           nsec_dot4(n, e[1]) + nsec_dot4(hx0, e[1]) + nsec_dot4(he2, x0)};
    const double quad[3] = {nsec_dot4(e[0], he1), nsec_dot4(e[0], he2) + nsec_dot4(e[1], he1),
                            nsec_dot4(e[1], he2)};
    double k1, k2;
    if (conic_level_dir(quad, lin, c, &k1, &k2, tol) != 0)
        return -1;
    for (int i = 0; i < 4; ++i)
        dir[i] = k2 * e[0][i] - k1 * e[1][i];
    return 0;
}
