// Derivatives of the unit normal.
#include <geometry/unit_norm_ders.h>

#include <qb/vec.h>

#include <cmath>

namespace {

// Below this |Su x Sv| there is no normal whose turning could be measured.
constexpr double NO_NORMAL = 1e-9;

} // namespace

void unit_norm_ders(const double der1[6], const double der2[9], int orient, double nder[6]) {
    const double* su = der1;
    const double* sv = der1 + 3;
    const double* suu = der2;
    const double* suv = der2 + 3;
    const double* svv = der2 + 6;
    double n[3];
    cross(su, sv, n);
    const double length = vector_length(n);
    if (length < NO_NORMAL) {
        for (int k = 0; k < 6; ++k)
            nder[k] = 0.0;
        return;
    }
    double m[3];
    scvec(1.0 / length, n, m);
    // The derivatives of N = Su x Sv by the product rule.
    double nu[3], nv[3], t[3];
    cross(suu, sv, nu);
    cross(su, suv, t);
    vadd(nu, t, nu);
    cross(su, svv, nv);
    cross(suv, sv, t);
    vadd(nv, t, nv);
    // d(N/L) = (N' - (m . N') m) / L: only the part of N' across m turns the unit vector.
    const double scale = (orient < 0 ? -1.0 : 1.0) / length;
    const double mu = dot(m, nu), mv = dot(m, nv);
    for (int k = 0; k < 3; ++k) {
        nder[k] = scale * (nu[k] - mu * m[k]);
        nder[3 + k] = scale * (nv[k] - mv * m[k]);
    }
}
