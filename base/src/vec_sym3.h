// Eigen-decomposition of a symmetric 3 x 3 matrix by cyclic Jacobi rotations, shared by the
// least-squares helpers and the mass helpers. On the stack, bounded sweeps, no state.
#pragma once
#include <math.h>

namespace qb_detail {

// a: symmetric input (only read). w: eigenvalues. q: eigenvectors as COLUMNS (q[i][k] is
// component i of eigenvector k), orthonormal and right-handed. Unsorted.
inline void sym3_eigen(const double a[3][3], double w[3], double q[3][3]) {
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            m[i][j] = 0.5 * (a[i][j] + a[j][i]);
            q[i][j] = i == j ? 1.0 : 0.0;
        }
    // Jacobi converges quadratically; 50 sweeps is far beyond what a 3 x 3 needs and only
    // bounds the loop against NaN input.
    for (int sweep = 0; sweep < 50; ++sweep) {
        double off = fabs(m[0][1]) + fabs(m[0][2]) + fabs(m[1][2]);
        double diag = fabs(m[0][0]) + fabs(m[1][1]) + fabs(m[2][2]);
        if (!(off > 1e-300) || off <= 1e-18 * diag)
            break;
        for (int p = 0; p < 2; ++p)
            for (int r = p + 1; r < 3; ++r) {
                if (m[p][r] == 0.0)
                    continue;
                // Rotation that zeroes m[p][r] (the stable form of the textbook update).
                double theta = (m[r][r] - m[p][p]) / (2.0 * m[p][r]);
                double t = (theta >= 0.0 ? 1.0 : -1.0) / (fabs(theta) + sqrt(theta * theta + 1.0));
                double c = 1.0 / sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < 3; ++k) {
                    double mkp = m[k][p], mkr = m[k][r];
                    m[k][p] = c * mkp - s * mkr;
                    m[k][r] = s * mkp + c * mkr;
                }
                for (int k = 0; k < 3; ++k) {
                    double mpk = m[p][k], mrk = m[r][k];
                    m[p][k] = c * mpk - s * mrk;
                    m[r][k] = s * mpk + c * mrk;
                }
                for (int k = 0; k < 3; ++k) {
                    double qkp = q[k][p], qkr = q[k][r];
                    q[k][p] = c * qkp - s * qkr;
                    q[k][r] = s * qkp + c * qkr;
                }
            }
    }
    for (int i = 0; i < 3; ++i)
        w[i] = m[i][i];
    // Keep the frame right-handed: rotations preserve it, so this only guards rounding.
    double d = q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
               q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
               q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
    if (d < 0.0)
        for (int i = 0; i < 3; ++i)
            q[i][2] = -q[i][2];
}

} // namespace qb_detail
