// Small nonlinear systems with known roots, in the callback form of newton_mn, shared by the
// solver tests and the benchmarks.
#pragma once
#include <cmath>

namespace qb_test {

// Circle x^2 + y^2 = 4 and line x = y: roots (sqrt 2, sqrt 2) and its negative.
inline int circle_line(const double* x, void*, int mode, int, double* step, double* f,
                       double* jac) {
    if (mode == 0)
        return std::fabs(step[0]) + std::fabs(step[1]) < 1e-14 ? 1 : 0;
    f[0] = x[0] * x[0] + x[1] * x[1] - 4.0;
    f[1] = x[0] - x[1];
    jac[0] = 2 * x[0];
    jac[1] = 2 * x[1];
    jac[2] = 1;
    jac[3] = -1;
    return 0;
}

// F_i = x_i^2 - c_i^2 + 0.1 (sum x - sum c): root x = c = (1, 2, 3, 4).
inline int poly4(const double* x, void*, int mode, int, double* step, double* f, double* jac) {
    const int n = 4;
    if (mode == 0) {
        double s = 0;
        for (int i = 0; i < n; ++i)
            s += std::fabs(step[i]);
        return s < 1e-14 ? 1 : 0;
    }
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += x[i] - (i + 1);
    for (int i = 0; i < n; ++i) {
        f[i] = x[i] * x[i] - (i + 1) * (i + 1) + 0.1 * sum;
        for (int j = 0; j < n; ++j)
            jac[i * n + j] = (i == j ? 2 * x[i] : 0.0) + 0.1;
    }
    return 0;
}

} // namespace qb_test
