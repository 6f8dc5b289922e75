// Polar coordinates with derivatives: from a radius r(t) and an angle a(t) (radians), each given
// as its value and first three derivatives, the values and derivatives of r cos a and r sin a.
// Shared by the cylindrical spline and the curves given by equations.
#pragma once
#include <cmath>

namespace sectools_detail {

// f(g) for the derivatives f[0..3] of f at g[0] (the chain rule to the third order).
inline void jet_compose(const double f[4], const double g[4], double out[4]) {
    double g1 = g[1], g2 = g[2], g3 = g[3];
    out[0] = f[0];
    out[1] = f[1] * g1;
    out[2] = f[2] * g1 * g1 + f[1] * g2;
    out[3] = f[3] * g1 * g1 * g1 + 3.0 * f[2] * g1 * g2 + f[1] * g3;
}

// a * b with derivatives (Leibniz).
inline void jet_multiply(const double a[4], const double b[4], double out[4]) {
    double r[4];
    r[0] = a[0] * b[0];
    r[1] = a[1] * b[0] + a[0] * b[1];
    r[2] = a[2] * b[0] + 2.0 * a[1] * b[1] + a[0] * b[2];
    r[3] = a[3] * b[0] + 3.0 * (a[2] * b[1] + a[1] * b[2]) + a[0] * b[3];
    for (int k = 0; k < 4; ++k)
        out[k] = r[k];
}

// x = r cos a, y = r sin a with their first three derivatives.
inline void polar_jet(const double r[4], const double a[4], double x[4], double y[4]) {
    double s = std::sin(a[0]), c = std::cos(a[0]);
    const double fc[4] = {c, -s, -c, s};
    const double fs[4] = {s, c, -s, -c};
    double cj[4], sj[4];
    jet_compose(fc, a, cj);
    jet_compose(fs, a, sj);
    jet_multiply(r, cj, x);
    jet_multiply(r, sj, y);
}

} // namespace sectools_detail
